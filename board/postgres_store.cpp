// The store in PostgreSQL, for several board processes behind one load balancer: the
// database orders their submissions (the hash's unique key keeps one entry per recording,
// whichever process took it) and each commit is durable before its answer.
#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/store_sql.h"

namespace ringhunt::board {
namespace {

struct FinishConnection {
  void operator()(PGconn* connection) const { PQfinish(connection); }
};
struct ClearResult {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

// ?N becomes $N: the shared SQL has no other question mark.
std::string postgresParameters(std::string sql) {
  for (char& c : sql) {
    if (c == '?') c = '$';
  }
  return sql;
}

// One statement's parameters, as text but for the recording's bytes.
class Parameters {
 public:
  Parameters& text(std::string value) {
    values_.push_back(std::move(value));
    formats_.push_back(0);
    return *this;
  }
  Parameters& number(std::int64_t value) { return text(std::to_string(value)); }
  Parameters& null() {
    values_.emplace_back();
    formats_.push_back(0);
    nulls_.push_back(values_.size() - 1);
    return *this;
  }
  Parameters& bytes(const std::string& value) {
    values_.push_back(value);
    formats_.push_back(1);
    return *this;
  }
  int count() const { return static_cast<int>(values_.size()); }
  std::vector<const char*> pointers() const {
    std::vector<const char*> pointers;
    for (std::size_t i = 0; i < values_.size(); ++i) {
      bool isNull = false;
      for (std::size_t n : nulls_) isNull = isNull || n == i;
      pointers.push_back(isNull ? nullptr : values_[i].data());
    }
    return pointers;
  }
  std::vector<int> lengths() const {
    std::vector<int> lengths;
    for (const std::string& value : values_) lengths.push_back(static_cast<int>(value.size()));
    return lengths;
  }
  const int* formats() const { return formats_.data(); }

 private:
  std::vector<std::string> values_;
  std::vector<int> formats_;
  std::vector<std::size_t> nulls_;
};

class PostgresStore final : public Store {
 public:
  explicit PostgresStore(const std::string& url) : connection_(PQconnectdb(url.c_str())) {
    if (!connection_ || PQstatus(connection_.get()) != CONNECTION_OK) {
      fail("cannot connect to PostgreSQL");
    }
    // Several processes may start at once; one creates the table while the others wait.
    run("SELECT pg_advisory_lock(72616)", {});
    run(createEntriesSql("BIGSERIAL", "BYTEA"), {});
    for (std::string_view index : kCreateIndexes) run(std::string(index), {});
    run("SELECT pg_advisory_unlock(72616)", {});
  }

  Added add(const Entry& entry, const std::string& recording) override {
    Parameters parameters;
    parameters.text(entry.hash).text(entry.name).number(entry.score);
    parameters.number(static_cast<std::int64_t>(entry.ticks)).number(entry.startTick);
    if (entry.day) {
      parameters.number(*entry.day);
    } else {
      parameters.null();
    }
    parameters.number(entry.submittedMillis).bytes(recording);
    const Result inserted = run(std::string(kInsertSql), parameters);
    const bool created = std::string_view(PQcmdTuples(inserted.get())) == "1";
    const Result found = run(std::string(kSelectEntry) + " FROM entries WHERE hash = ?1",
                             Parameters().text(entry.hash));
    if (PQntuples(found.get()) != 1) fail("the entry just added is missing");
    return {readEntry(found.get(), 0), created};
  }

  std::uint64_t rank(const Entry& entry, bool inDay) override {
    Parameters parameters;
    parameters.number(entry.score).number(entry.submittedMillis).number(entry.id);
    if (inDay) parameters.number(entry.day.value_or(0));
    const Result counted = run(rankSql(inDay), parameters);
    return std::strtoull(PQgetvalue(counted.get(), 0, 0), nullptr, 10) + 1;
  }

  std::vector<RankedEntry> top(std::optional<DayNumber> day, std::uint32_t limit) override {
    Parameters parameters;
    parameters.number(limit);
    if (day) parameters.number(*day);
    const Result rows = run(topSql(day.has_value()), parameters);
    std::vector<RankedEntry> entries;
    for (int row = 0; row < PQntuples(rows.get()); ++row) {
      entries.push_back({readEntry(rows.get(), row), entries.size() + 1});
    }
    return entries;
  }

  std::optional<std::string> recording(const std::string& hash) override {
    const Result rows =
        run("SELECT recording FROM entries WHERE hash = ?1", Parameters().text(hash));
    if (PQntuples(rows.get()) == 0) return std::nullopt;
    return bytesOf(rows.get(), 0, 0);
  }

  void forEach(const std::function<void(const Entry&, const std::string&)>& visit) override {
    // A batch at a time, so that a large board is never held whole in memory.
    std::int64_t after = 0;
    for (;;) {
      const Result rows = run(std::string(kSelectEntry) +
                                  ", recording FROM entries WHERE id > ?1 ORDER BY id LIMIT 100",
                              Parameters().number(after));
      if (PQntuples(rows.get()) == 0) return;
      for (int row = 0; row < PQntuples(rows.get()); ++row) {
        const Entry entry = readEntry(rows.get(), row);
        after = entry.id;
        visit(entry, bytesOf(rows.get(), row, kEntryColumns));
      }
    }
  }

  bool remove(const std::string& hash) override {
    const Result removed = run("DELETE FROM entries WHERE hash = ?1", Parameters().text(hash));
    return std::string_view(PQcmdTuples(removed.get())) == "1";
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    std::string reason = connection_ ? PQerrorMessage(connection_.get()) : "no memory";
    // libpq's messages run over several lines; the board's are one.
    for (char& c : reason) {
      if (c == '\n' || c == '\t') c = ' ';
    }
    while (!reason.empty() && reason.back() == ' ') reason.pop_back();
    for (std::size_t at = reason.find("  "); at != std::string::npos; at = reason.find("  ")) {
      reason.erase(at, 1);
    }
    throw StoreError(what + ": " + reason);
  }

  // The results come as text, the recording's bytes included (bytesOf). A connection the
  // server dropped (a restart, a failover) is made again and the statement tried once more:
  // every statement here may run twice (the insert does nothing the second time).
  Result run(const std::string& sql, const Parameters& parameters) {
    Result result = execute(sql, parameters);
    if (!succeeded(result) && PQstatus(connection_.get()) != CONNECTION_OK) {
      PQreset(connection_.get());
      result = execute(sql, parameters);
    }
    if (!succeeded(result)) fail("PostgreSQL");
    return result;
  }

  Result execute(const std::string& sql, const Parameters& parameters) {
    const auto pointers = parameters.pointers();
    const auto lengths = parameters.lengths();
    return Result(PQexecParams(connection_.get(), postgresParameters(sql).c_str(),
                               parameters.count(), nullptr, pointers.data(), lengths.data(),
                               parameters.formats(), 0));
  }

  static bool succeeded(const Result& result) {
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  }

  // A bytea column in text results: "\x" and two hexadecimal digits a byte.
  static std::string bytesOf(PGresult* result, int row, int column) {
    std::size_t size = 0;
    unsigned char* bytes = PQunescapeBytea(
        reinterpret_cast<const unsigned char*>(PQgetvalue(result, row, column)), &size);
    if (bytes == nullptr) throw StoreError("PostgreSQL: no memory for a recording");
    std::string text(reinterpret_cast<const char*>(bytes), size);
    PQfreemem(bytes);
    return text;
  }

  static Entry readEntry(PGresult* result, int row) {
    const auto number = [&](int column) {
      return std::strtoll(PQgetvalue(result, row, column), nullptr, 10);
    };
    Entry entry;
    entry.id = number(0);
    entry.hash = PQgetvalue(result, row, 1);
    entry.name = PQgetvalue(result, row, 2);
    entry.score = static_cast<std::int32_t>(number(3));
    entry.ticks = static_cast<std::uint64_t>(number(4));
    entry.startTick = static_cast<std::uint32_t>(number(5));
    if (PQgetisnull(result, row, 6) == 0) entry.day = number(6);
    entry.submittedMillis = number(7);
    return entry;
  }

  std::unique_ptr<PGconn, FinishConnection> connection_;
};

}  // namespace

std::unique_ptr<Store> openPostgresStore(const std::string& url) {
  return std::make_unique<PostgresStore>(url);
}

}  // namespace ringhunt::board
