// ringhunt-board: the command line, then one of serving, re-verifying every stored game, or
// removing one entry.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/version.h"
#include "board/api.h"
#include "board/descriptor_limit.h"
#include "board/server.h"
#include "board/store.h"
#include "board/verifier.h"
#include "formats/file_system.h"
#include "formats/script.h"
#include "hosts/native/games_folder.h"
#include "platform/quoted.h"

namespace ringhunt::board {
namespace {

// What the command line sets, with the defaults in place. The optional fields are those for which
// "not given" must stay distinguishable: the database and the worker count get their defaults in
// run, and an absent `remove` means that no removal was asked for.
struct Options {
  std::optional<std::string> site;
  std::optional<std::string> db;
  std::optional<std::string> listen;
  std::optional<unsigned> workers;
  std::uint32_t rate = 30;
  std::uint64_t requestTimeoutMillis = 20000;
  std::size_t maxConnections = 10000;
  std::optional<std::string> trustedProxy;
  std::optional<std::string> remove;
  bool verify = false;
  bool help = false;
  bool version = false;
};

using Row = OptionRow<Options>;

Status storeText(std::optional<std::string>& field, std::string_view value) {
  field = std::string(value);
  return Status();
}

// Each row pairs an option's form, from which run makes the usage and help texts, with the
// function that stores its value in Options. A new option needs a row here and a field there; the
// parsing and the help follow from the table.
const std::array kRows{
    Row{valueOption("site", OptionValue::kFile, "DIR", "serve the page's files from DIR"),
        [](Options& o, std::string_view v) { return storeText(o.site, v); }},
    Row{valueOption("db", OptionValue::kFile, "FILE|URL",
                    "the database: an SQLite FILE, or postgresql://... (default\n"
                    "board.sqlite in $XDG_DATA_HOME/ringhunt, ~/.local/share/ringhunt)"),
        [](Options& o, std::string_view v) { return storeText(o.db, v); }},
    Row{valueOption("listen", OptionValue::kFile, "ADDR:PORT",
                    "the address to serve on (default 127.0.0.1:8080; port 0 picks one)"),
        [](Options& o, std::string_view v) { return storeText(o.listen, v); }},
    Row{valueOption("workers", OptionValue::kNumber, "N",
                    "replay at most N games at once (default: the number of cores)"),
        [](Options& o, std::string_view v) {
          // hardware_concurrency may return 0 when the number is unknown; the max keeps the range
          // from becoming 1 to 0, which no value could meet. Asking for more workers than cores is
          // refused.
          return storeNumber<unsigned>(o.workers, "workers", v, 1,
                                       std::max(1u, std::thread::hardware_concurrency()));
        }},
    Row{valueOption("rate", OptionValue::kNumber, "N",
                    "submissions a minute from one address, after a burst of 10\n"
                    "(default 30; 0 is no limit)"),
        [](Options& o, std::string_view v) {
          // Zero is let through on purpose: RateLimit takes it as no limit.
          return storeNumber<std::uint32_t>(o.rate, "rate", v, 0, 1000000);
        }},
    Row{valueOption("request-timeout", OptionValue::kNumber, "MS",
                    "the time a request has to arrive whole, and an idle connection\n"
                    "to send one (default 20000)"),
        [](Options& o, std::string_view v) {
          return storeNumber<std::uint64_t>(o.requestTimeoutMillis, "request-timeout", v, 100,
                                            3600000);
        }},
    Row{valueOption("max-connections", OptionValue::kNumber, "N",
                    "connections open at once (default 10000)"),
        [](Options& o, std::string_view v) {
          return storeNumber<std::size_t>(o.maxConnections, "max-connections", v, 1, 1000000);
        }},
    Row{valueOption("trusted-proxy", OptionValue::kFile, "ADDR",
                    "the reverse proxy's address: its X-Forwarded-For names the client"),
        [](Options& o, std::string_view v) { return storeText(o.trustedProxy, v); }},
    Row{switchOption("verify",
                     "replay every stored game and list those whose score or length\n"
                     "differ; the status is 1 when any does"),
        [](Options& o, std::string_view) {
          o.verify = true;
          return Status();
        }},
    Row{valueOption("remove", OptionValue::kFile, "HASH", "remove the entry of game HASH"),
        [](Options& o, std::string_view v) { return storeText(o.remove, v); }},
    Row{finalOption("help", "this text", 'h'),
        [](Options& o, std::string_view) {
          o.help = true;
          return Status();
        }},
    Row{finalOption("version", "the version"),
        [](Options& o, std::string_view) {
          o.version = true;
          return Status();
        }},
};

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "ringhunt-board: %s\n", message.c_str());
  return status;
}

// The data folder's board.sqlite (the folder the window keeps its games in), the folder
// made (for this user alone) when missing.
std::variant<std::string, std::string> defaultDatabase() {
  using Found = std::variant<std::string, std::string>;
  // Both alternatives of the result are strings, so only the index tells them apart: 0 is the
  // database's path, 1 the reason there is none. That is why each return names its index; a bare
  // string would be ambiguous.
  const auto folder = dataFolderOf(DataEnvironment::fromProcess());
  if (!folder) return Found(std::in_place_index<1>, "no data folder: set HOME or use --db FILE");
  if (const Status made = makeFolders(*folder); !made.ok()) {
    return Found(std::in_place_index<1>, "cannot make " + quotedPath(*folder) + ": " + made.reason);
  }
  return Found(std::in_place_index<0>, file_system::insideFolder(*folder, "board.sqlite"));
}

// A database name for messages: a URL's password is not repeated.
std::string shownDatabase(const std::string& where) {
  // Anything that begins with "postgres" is replaced as a whole, so neither user, host nor
  // password reaches the output. An SQLite file whose relative name begins that way is shown as
  // PostgreSQL too.
  if (!where.starts_with("postgres")) return quotedPath(where);
  return "PostgreSQL";
}

// Replays each stored recording and compares the outcome with its entry, without changing the
// store. Differences go to standard output as they are found, the totals come last, and the result
// is the process's exit status.
int verifyAll(Store& store) {
  std::uint64_t checked = 0, differing = 0;
  VerifyLimits limits;
  // The limits are those of a plain VerifyLimits but for the CPU time, so this run's allowance is
  // set here and not by the server's settings.
  limits.maxCpu = std::chrono::minutes(10);
  store.forEach([&](const Entry& entry, const std::string& recording) {
    ++checked;
    const Verdict verdict = verifyRecording(recording, limits);
    // A recording that verifyRecording refuses counts as differing, whatever the reason, and so
    // makes the exit status 1. The return leaves only the callback; forEach goes on with the next
    // game.
    if (const auto* refused = std::get_if<Refusal>(&verdict)) {
      ++differing;
      std::printf("%s %s: refused now: %s\n", entry.hash.c_str(),
                  ringhunt::quoted(entry.name).c_str(), refused->message.c_str());
      return;
    }
    const Verified& now = std::get<Verified>(verdict);
    // Only the score and the length are compared; a changed start tick alone is not reported.
    if (now.score != entry.score || now.ticks != entry.ticks) {
      ++differing;
      std::printf("%s %s: stored score %d in %llu ticks, now score %d in %llu ticks\n",
                  entry.hash.c_str(), ringhunt::quoted(entry.name).c_str(), entry.score,
                  static_cast<unsigned long long>(entry.ticks), now.score,
                  static_cast<unsigned long long>(now.ticks));
    }
  });
  std::printf("%llu games replayed, %llu differ\n", static_cast<unsigned long long>(checked),
              static_cast<unsigned long long>(differing));
  return differing == 0 ? 0 : 1;
}

// "ADDR:PORT" or "[ADDR]:PORT".
std::optional<std::pair<std::string, std::uint16_t>> listenAddress(std::string_view text) {
  // The last colon is the one before the port, since an IPv6 address has colons of its own:
  // "[::1]:8080" splits into "[::1]" and "8080", and the brackets are then taken off.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  const auto port = parseDecimal(text.substr(colon + 1), 65535);
  // Port 0 passes, as it asks for a port to be picked. An empty host does not, so ":8080" and
  // "[]:8080" are both refused.
  if (host.empty() || !port) return std::nullopt;
  return std::pair{std::string(host), static_cast<std::uint16_t>(*port)};
}

// The order matters: the command line is checked and --help and --version answered before a
// database is opened; then --verify or --remove does its work and returns; only what is left goes
// on to serve. The status is 2 for a mistake on the command line and 1 for a run that failed or,
// with --verify, found differences.
int run(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::string> operands;
  const std::vector<OptionForm> forms = formsOf<Options>(kRows);
  if (const Status error = applyCommandLine<Options>(kRows, args, options, operands); !error.ok()) {
    return fail(2, error.reason + " (see ringhunt-board --help)");
  }
  if (options.help) {
    std::printf(
        "%s\n\nServes the score board: every game submitted is replayed before it is an "
        "entry.\n\nOptions:\n%s",
        usageText("ringhunt-board", forms, "").c_str(), optionsHelp(forms).c_str());
    return 0;
  }
  if (options.version) {
    std::printf("ringhunt-board %.*s\n", static_cast<int>(kVersion.size()), kVersion.data());
    return 0;
  }
  if (!operands.empty()) return fail(2, "no operands are taken (see ringhunt-board --help)");
  // Tested before the stores are opened; otherwise --verify would simply win below and the removal
  // would be dropped without a word.
  if (options.verify && options.remove) return fail(2, "--verify and --remove are two runs");

  std::string database;
  if (options.db) {
    database = *options.db;
  } else {
    auto found = defaultDatabase();
    if (found.index() == 1) return fail(1, std::get<1>(found));
    database = std::get<0>(found);
  }
  const unsigned workers =
      options.workers.value_or(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::unique_ptr<Store>> stores;
  try {
    // Verifying and removing work on one thread and need one store. The server opens one for each
    // worker, so that a worker need not wait in StorePool::borrow for another's. All are opened
    // before serving starts, so a database that cannot be opened ends the program here.
    for (unsigned i = 0; i < (options.verify || options.remove ? 1 : workers); ++i) {
      stores.push_back(openStore(database));
    }
  } catch (const StoreError& error) {
    return fail(1, error.what());
  }
  // Both maintenance runs return from this block, so the serving options below are not looked at
  // for them: a malformed --listen is reported only when the program is to serve.
  try {
    if (options.verify) return verifyAll(*stores.front());
    if (options.remove) {
      // A hash without an entry is a failure with status 1, so a script can tell it from a removal
      // that took place.
      if (stores.front()->remove(*options.remove)) return 0;
      return fail(1, "no entry has the hash " + ringhunt::quoted(*options.remove));
    }
  } catch (const StoreError& error) {
    return fail(1, error.what());
  }

  ServerSettings settings;
  if (options.listen) {
    const auto address = listenAddress(*options.listen);
    if (!address)
      return fail(2, "--listen takes ADDR:PORT, not " + ringhunt::quoted(*options.listen));
    settings.address = address->first;
    settings.port = address->second;
  }
  if (options.site) settings.site = *options.site;
  settings.workers = workers;
  settings.requestTimeout = std::chrono::milliseconds(options.requestTimeoutMillis);
  settings.maxConnections = options.maxConnections;
  settings.trustedProxy = options.trustedProxy;
  raiseDescriptorLimit();

  // The pool takes over the stores, and `stores` is not to be used after this. Api keeps a
  // reference to the pool, so the pool is declared first and is destroyed after it.
  StorePool pool(std::move(stores));
  ApiSettings apiSettings;
  // Only the rate comes from the command line; the burst stays at ApiSettings' default of 10, the
  // number that the help text for --rate gives.
  apiSettings.submissionsPerMinute = options.rate;
  Api api(pool, apiSettings);
  return serve(api, settings, [&](const std::string& where) {
    std::printf("ringhunt-board: serving http://%s/ with %s\n", where.c_str(),
                shownDatabase(database).c_str());
    // Standard output is buffered in full when it is not a terminal; without the flush, a program
    // that waits for this line to learn the address would not see it while the server runs.
    std::fflush(stdout);
  });
}

}  // namespace
}  // namespace ringhunt::board

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return ringhunt::board::run(args);
}
