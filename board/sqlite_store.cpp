// The store in one SQLite file, in write-ahead-log mode: readers never wait for the writer,
// and a commit survives the process being killed at any moment. One Store is one connection;
// the server opens one per worker.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <utility>

#include "board/store_sql.h"
#include "platform/quoted.h"

namespace ringhunt::board {
namespace {

// The _v2 form puts off the real close while a statement is still open, instead of refusing.
struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// The methods follow one pattern: prepare a statement, bind its values, step it, copy out what is
// needed, and let the Statement finalize itself on return or on a throw. Errors surface as
// StoreError through fail().
class SqliteStore final : public Store {
 public:
  explicit SqliteStore(const std::string& path) {
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's own locking of the connection, so one store must not be used by
    // two threads at the same time.
    const int opened =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Taken over before the check: a failed open usually still yields a handle, which must be
    // closed and which holds the message fail() reads.
    db_.reset(db);
    if (opened != SQLITE_OK) fail("cannot open the database " + quotedPath(path));
    // Several connections (workers, and other processes such as --verify) share the file;
    // a writer waits for another rather than failing.
    sqlite3_busy_timeout(db_.get(), 10000);
    execute("PRAGMA journal_mode=WAL");
    // FULL: a commit is on the disk before the client hears of it, which also survives the
    // machine's power going; NORMAL would survive only the process's death.
    execute("PRAGMA synchronous=FULL");
    // Run at every opening, so this SQL has to do nothing when the table and indexes already
    // exist.
    execute(createEntriesSql("INTEGER", "BLOB"));
    for (std::string_view index : kCreateIndexes) execute(std::string(index));
  }

  // Stores the entry unless its hash is already there, and returns what the table then holds: for
  // a duplicate that is the earlier entry, with its own name and id, and created is false.
  Added add(const Entry& entry, const std::string& recording) override {
    Statement insert = prepare(std::string(kInsertSql));
    bindText(insert, 1, entry.hash);
    bindText(insert, 2, entry.name);
    sqlite3_bind_int64(insert.get(), 3, entry.score);
    sqlite3_bind_int64(insert.get(), 4, static_cast<sqlite3_int64>(entry.ticks));
    sqlite3_bind_int64(insert.get(), 5, entry.startTick);
    if (entry.day) {
      sqlite3_bind_int64(insert.get(), 6, *entry.day);
    } else {
      // NULL keeps "no day" apart from day 0; readEntry makes the same distinction.
      sqlite3_bind_null(insert.get(), 6);
    }
    sqlite3_bind_int64(insert.get(), 7, entry.submittedMillis);
    // SQLITE_STATIC spares a copy of the recording; the caller's string outlives the statement.
    sqlite3_bind_blob64(insert.get(), 8, recording.data(), recording.size(), SQLITE_STATIC);
    // No transaction is open, so the insert commits by itself, and reaching SQLITE_DONE means that
    // it has.
    step(insert, SQLITE_DONE);
    // The count belongs to this connection's latest write, so it is read before another one can
    // replace it.
    const bool created = sqlite3_changes(db_.get()) > 0;
    std::optional<Entry> stored = find(entry.hash);
    if (!stored) fail("the entry just added is missing");
    return {std::move(*stored), created};
  }

  std::uint64_t rank(const Entry& entry, bool inDay) override {
    Statement count = prepare(rankSql(inDay));
    sqlite3_bind_int64(count.get(), 1, entry.score);
    sqlite3_bind_int64(count.get(), 2, entry.submittedMillis);
    sqlite3_bind_int64(count.get(), 3, entry.id);
    // The fourth parameter exists only in the day's form of the query.
    if (inDay) sqlite3_bind_int64(count.get(), 4, entry.day.value_or(0));
    step(count, SQLITE_ROW);
    // The query counts entries, so a count of 0 is rank 1.
    return static_cast<std::uint64_t>(sqlite3_column_int64(count.get(), 0)) + 1;
  }

  std::vector<RankedEntry> top(std::optional<DayNumber> day, std::uint32_t limit) override {
    Statement query = prepare(topSql(day.has_value()));
    sqlite3_bind_int64(query.get(), 1, limit);
    if (day) sqlite3_bind_int64(query.get(), 2, *day);
    // Ranks come from the order of the rows: the third finds two entries in the list and gets 2 +
    // 1 = 3.
    std::vector<RankedEntry> entries;
    while (next(query)) entries.push_back({readEntry(query), entries.size() + 1});
    return entries;
  }

  // Nothing means an unknown hash; a recording stored empty comes back as an empty string.
  std::optional<std::string> recording(const std::string& hash) override {
    Statement query = prepare("SELECT recording FROM entries WHERE hash = ?1");
    bindText(query, 1, hash);
    if (!next(query)) return std::nullopt;
    return blobText(query, 0);
  }

  void forEach(const std::function<void(const Entry&, const std::string&)>& visit) override {
    // Rows are read one by one from a single open query, so only the current recording is in
    // memory; the read lasts until the last visit returns. The recording is the column right after
    // the entry's own, hence the index kEntryColumns.
    Statement query = prepare(std::string(kSelectEntry) + ", recording FROM entries ORDER BY id");
    while (next(query)) visit(readEntry(query), blobText(query, kEntryColumns));
  }

  bool remove(const std::string& hash) override {
    Statement statement = prepare("DELETE FROM entries WHERE hash = ?1");
    bindText(statement, 1, hash);
    step(statement, SQLITE_DONE);
    return sqlite3_changes(db_.get()) > 0;
  }

 private:
  // The message is the connection's latest, so this must be called before any other SQLite call on
  // it.
  [[noreturn]] void fail(const std::string& what) const {
    throw StoreError(what + ": " + (db_ ? sqlite3_errmsg(db_.get()) : "no memory"));
  }
  void execute(const std::string& sql) {
    if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      fail("SQLite");
    }
  }
  Statement prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql.c_str(), static_cast<int>(sql.size()), &statement,
                           nullptr) != SQLITE_OK) {
      fail("SQLite");
    }
    return Statement(statement);
  }
  // The text is not copied: it must stay alive and unchanged until the statement has been stepped,
  // so never pass a temporary.
  static void bindText(Statement& statement, int index, const std::string& text) {
    sqlite3_bind_text64(statement.get(), index, text.data(), text.size(), SQLITE_STATIC,
                        SQLITE_UTF8);
  }
  // For statements with one possible good outcome: SQLITE_DONE for a write, SQLITE_ROW for a
  // count. Queries that may have no row use next().
  void step(Statement& statement, int expected) {
    if (sqlite3_step(statement.get()) != expected) fail("SQLite");
  }
  bool next(Statement& statement) {
    const int stepped = sqlite3_step(statement.get());
    if (stepped == SQLITE_ROW) return true;
    if (stepped != SQLITE_DONE) fail("SQLite");
    return false;
  }
  static std::string columnText(Statement& statement, int column) {
    // The text is fetched before its size, because fetching may convert the value and the size
    // must be that of the converted form.
    const auto* text = sqlite3_column_text(statement.get(), column);
    return text == nullptr
               ? std::string()
               : std::string(
                     reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), column)));
  }
  static std::string blobText(Statement& statement, int column) {
    const void* blob = sqlite3_column_blob(statement.get(), column);
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), column));
    // SQLite gives a null pointer for an empty blob as well as for NULL; both become an empty
    // string.
    return blob == nullptr ? std::string() : std::string(static_cast<const char*>(blob), size);
  }
  // The indexes 0 to 7 follow the column order of kSelectEntry, and have to change with it.
  // Strings are copied, since SQLite's pointers last only until the next step.
  static Entry readEntry(Statement& query) {
    sqlite3_stmt* row = query.get();
    Entry entry;
    entry.id = sqlite3_column_int64(row, 0);
    entry.hash = columnText(query, 1);
    entry.name = columnText(query, 2);
    entry.score = static_cast<std::int32_t>(sqlite3_column_int64(row, 3));
    // Undoes the cast made in add(): a value above the signed range is stored as negative and
    // comes back unchanged.
    entry.ticks = static_cast<std::uint64_t>(sqlite3_column_int64(row, 4));
    entry.startTick = static_cast<std::uint32_t>(sqlite3_column_int64(row, 5));
    if (sqlite3_column_type(row, 6) != SQLITE_NULL) entry.day = sqlite3_column_int64(row, 6);
    entry.submittedMillis = sqlite3_column_int64(row, 7);
    return entry;
  }
  std::optional<Entry> find(const std::string& hash) {
    Statement query = prepare(std::string(kSelectEntry) + " FROM entries WHERE hash = ?1");
    bindText(query, 1, hash);
    if (!next(query)) return std::nullopt;
    return readEntry(query);
  }

  std::unique_ptr<sqlite3, CloseDatabase> db_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path) {
  return std::make_unique<SqliteStore>(path);
}

}  // namespace ringhunt::board
