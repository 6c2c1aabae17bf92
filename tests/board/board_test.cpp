// The board without its sockets: the verdicts against the replay tool's own traces, the
// refusals, the store's one entry per recording and its order, the API's answers, and the
// site's paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "board/api.h"
#include "board/server.h"
#include "board/store.h"
#include "board/verifier.h"
#include "formats/daily_game.h"
#include "support/captured_replay.h"

namespace ringhunt::board {
namespace {

using nlohmann::json;

// Checks the board from the verifier and the daily start ticks up to the API over a real store,
// then the rate limit, the store and the site's paths by themselves. Expected figures come from a
// second source where there is one, such as the replay tool's trace. The API and the rate limit
// are handed the time as an argument, so their results do not hang on the clock. Tests that need
// files work in a TempFolder, which is removed when it goes out of scope.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::filesystem::path kSource = RINGHUNT_SOURCE_DIR;

// A game that ends by Esc during play at `escTick`, at `startTick`.
std::string shortRecording(std::uint32_t startTick, std::uint32_t escTick = 300) {
  // The keys at ticks 40 and 90 are left out for an early Esc: with escTick 30 they would stand
  // before a smaller tick and break the rising order of the lines.
  return "# ringhunt recording, start tick " + std::to_string(startTick) +
         ", version 1.0.0\n1 space\n" + (escTick > 100 ? "40 6\n90 2\n" : "") +
         std::to_string(escTick) + " esc\n";
}

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp() writes the chosen name over the six X's, so the pattern must be a writable string
    // and not a literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "board-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The golden recordings, those that stop short with the tick the README's pictures stop
// them at, as a recorder marks a game cut short.
struct Golden {
  const char* file;
  std::uint64_t cutAt;  // 0: the game ends by itself
};
constexpr Golden kGolden[] = {{"tests/data/midnight.script", 0},
                              {"tests/web/short_game.script", 0},
                              {"docs/long_game.script", 1905},
                              {"docs/short_game.script", 225}};

std::string goldenText(const Golden& golden) {
  std::string text = readFile(kSource / golden.file);
  // The mark gives the verifier the same stopping tick that the replay tool gets through
  // --max-ticks, so both play the same stretch of the game.
  if (golden.cutAt != 0) text += "# cut short at tick " + std::to_string(golden.cutAt) + "\n";
  return text;
}

// Plays each golden recording twice, once through the replay tool and once through
// verifyRecording(), and compares the figures. The expected score and length are read from the
// trace, not written down here.
TEST(Verifier, GivesWhatTheReplayToolsTraceSays) {
  for (const Golden& golden : kGolden) {
    SCOPED_TRACE(golden.file);
    const std::string text = goldenText(golden);
    std::vector<std::string> args{"-"};
    if (golden.cutAt != 0) args = {"--max-ticks", std::to_string(golden.cutAt), "-"};
    const auto run = testing::runReplayCaptured(args, text);
    ASSERT_EQ(run.status, 0);
    // Starts below any score a frame can show, so a game whose scores are all negative still
    // yields its true best.
    std::int32_t best = INT32_MIN;
    std::uint64_t last = 0;
    for (const std::string& line : run.lines()) {
      std::istringstream fields(line);
      std::string word;
      fields >> word;
      if (word == "frame") {
        std::string f, t, x, y, h;
        std::int32_t s = 0;
        // Follows the order of the frame line: number, start tick, ring x and y, health, then
        // score. A field added before the score would shift what is read into `s`.
        fields >> f >> t >> x >> y >> h >> s;
        // The expected score is the highest one seen in any frame, not the one the game ends with.
        best = std::max(best, s);
      } else {
        // A line that is not a frame has its tick as the second word; the last such line leaves
        // the run's final tick in `last`.
        fields >> last;
      }
    }
    const Verdict verdict = verifyRecording(text, VerifyLimits{});
    // The message after << is evaluated only when the check fails, which is when the variant holds
    // a Refusal and the std::get is valid.
    ASSERT_TRUE(std::holds_alternative<Verified>(verdict)) << std::get<Refusal>(verdict).message;
    EXPECT_EQ(std::get<Verified>(verdict).score, best);
    EXPECT_EQ(std::get<Verified>(verdict).ticks, last);
  }
}

TEST(Verifier, ACutShortGameEndsAtItsTick) {
  const std::string text =
      "# ringhunt recording, start tick 5000, version 1.0.0\n1 space\n# cut short at tick 700\n";
  const Verdict verdict = verifyRecording(text, VerifyLimits{});
  ASSERT_TRUE(std::holds_alternative<Verified>(verdict));
  // The last key is at tick 1, so the 700 can come only from the cut mark.
  EXPECT_EQ(std::get<Verified>(verdict).ticks, 700u);
  EXPECT_EQ(std::get<Verified>(verdict).startTick, 5000u);
}

TEST(Verifier, Refusals) {
  // Limits low enough for tiny inputs to cross them: 201 bytes against 200, and a cut at tick 6000
  // against 5000.
  VerifyLimits small;
  small.maxBytes = 200;
  small.maxTicks = 5000;
  struct Case {
    std::string text;
    int status;
    std::string says;
  } cases[] = {
      {std::string(201, '#'), 413, "larger than"},
      {"1 space\n300 esc\n", 422, "not a recording"},
      {"# ringhunt recording, start tick 7\n1 space\n2 nokey\n", 422, "line 3:"},
      {"# ringhunt recording, start tick 9999999\n", 422, "line 1:"},
      {"# ringhunt recording, start tick 7, version 2.0.0\n1 space\n9 esc\n", 422, "version 2.0.0"},
      // Nothing ends the program: the prompt waits for ever.
      {"# ringhunt recording, start tick 7\n1 space\n", 422, "does not end"},
      {"# ringhunt recording, start tick 7\n1 space\n# cut short at tick 6000\n", 422, "longer"},
      {"# ringhunt recording, start tick 7\n1 esc\n", 422, "no game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Verdict verdict = verifyRecording(c.text, small);
    ASSERT_TRUE(std::holds_alternative<Refusal>(verdict));
    EXPECT_EQ(std::get<Refusal>(verdict).status, c.status);
    // Only a fragment of the message is compared, which leaves the rest of the wording free to
    // change.
    EXPECT_NE(std::get<Refusal>(verdict).message.find(c.says), std::string::npos)
        << std::get<Refusal>(verdict).message;
  }
}

TEST(Verifier, AReplayOverItsProcessorTimeIsCut) {
  VerifyLimits limits;
  // With no processor time allowed, a well-formed game has to be refused with 503, the status for
  // a limit of the server, where a faulty recording gets 422.
  limits.maxCpu = std::chrono::milliseconds(0);
  const Verdict verdict = verifyRecording(shortRecording(1, 2000), limits);
  ASSERT_TRUE(std::holds_alternative<Refusal>(verdict));
  EXPECT_EQ(std::get<Refusal>(verdict).status, 503);
}

TEST(DailyGame, DaysAndTheirTicks) {
  EXPECT_EQ(parseDay("1970-01-01"), 0);
  EXPECT_EQ(parseDay("2026-12-25"), 20812);
  EXPECT_EQ(dayText(20812), "2026-12-25");
  // One millisecond before 1970 belongs to day -1; a division that truncates towards zero would
  // give 0.
  EXPECT_EQ(dayOfMillis(-1), -1);
  // Covers a 29 February outside a leap year, a month 13, a missing leading zero, missing dashes,
  // a stray letter and an empty text.
  for (const char* bad : {"2026-02-29", "2026-13-01", "2026-1-01", "20261225", "2026-12-2x", ""}) {
    EXPECT_FALSE(parseDay(bad)) << bad;
  }
  // The page computes the same figures: tests/board/daily_page_test.js holds this table too.
  const std::pair<DayNumber, std::uint32_t> kTable[] = {
      {0, 12345}, {1, 77882}, {20812, 142709}, {20813, 208246}, {100000, 427705}, {-1, 1519848}};
  // The table steps by 65537 a day modulo 1573040: 12345 + 65537 = 77882 for day 1, and day -1
  // wraps round to 12345 - 65537 + 1573040 = 1519848.
  for (const auto& [day, tick] : kTable) EXPECT_EQ(dailyStartTick(day), tick) << day;
  for (DayNumber day = 20000; day < 21000; ++day) {
    EXPECT_LT(dailyStartTick(day), 1573040u);
    // Two neighbouring days must not share an opening, or one recording would count for both.
    EXPECT_NE(dailyStartTick(day), dailyStartTick(day + 1));
  }
}

// A board over one SQLite file, its API called directly.
class BoardApi : public ::testing::Test {
 protected:
  BoardApi() {
    std::vector<std::unique_ptr<Store>> stores;
    stores.push_back(openStore((folder_.path() / "board.sqlite").string()));
    pool_ = std::make_unique<StorePool>(std::move(stores));
    ApiSettings settings;
    // All calls here come from one address, often at the same instant, and the tests expect none
    // to be refused for its rate; zero has to mean no limit.
    settings.submissionsPerMinute = 0;
    api_ = std::make_unique<Api>(*pool_, settings);
  }
  ApiResponse call(const std::string& method, const std::string& target,
                   const std::string& body = "", std::int64_t now = kNoon) {
    return api_->handle({method, target, body, "127.0.0.1", now});
  }
  ApiResponse submit(const std::string& name, const std::string& recording,
                     std::int64_t now = kNoon) {
    return call("POST", "/api/games", json{{"name", name}, {"recording", recording}}.dump(), now);
  }
  // 2026-12-25 12:00 UTC.
  static constexpr std::int64_t kNoon = 20812LL * 86400000 + 43200000;

  // Declared first because members are destroyed in reverse: the API goes before the pool it
  // refers to, and the folder is deleted after the store in it is gone.
  TempFolder folder_;
  std::unique_ptr<StorePool> pool_;
  std::unique_ptr<Api> api_;
};

TEST_F(BoardApi, OneEntryPerRecordingWithTheReplaysFigures) {
  const std::string recording = shortRecording(4242);
  const ApiResponse first = submit("ann", recording);
  ASSERT_EQ(first.status, 201) << first.body;
  const json entry = json::parse(first.body);
  // The entry has to carry what a replay of the same bytes gives, so the figures are worked out
  // here a second time. The submitter sends only a name and a recording, never a score.
  const Verified verified = std::get<Verified>(verifyRecording(recording, VerifyLimits{}));
  EXPECT_EQ(entry["hash"], sha256Hex(recording));
  EXPECT_EQ(entry["score"], verified.score);
  EXPECT_EQ(entry["ticks"], verified.ticks);
  EXPECT_EQ(entry["start_tick"], 4242);
  EXPECT_EQ(entry["rank"], 1);

  // The same bytes again are the same entry, under its first name.
  const ApiResponse again = submit("bob", recording, kNoon + 1000);
  // 200 tells an entry that was already there from the 201 of a new one.
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(json::parse(again.body)["name"], "ann");

  const ApiResponse text = call("GET", "/api/games/" + entry["hash"].get<std::string>());
  EXPECT_EQ(text.status, 200);
  // The stored text comes back byte for byte, so it still matches the hash it is filed under.
  EXPECT_EQ(text.body, recording);
  EXPECT_EQ(text.contentType, "text/plain; charset=utf-8");
}

TEST_F(BoardApi, BestFirstAnEqualScoreByTheEarlierSubmission) {
  // Equal games from different start ticks, submitted in turn, and one better game last.
  std::vector<std::string> hashes;
  // The start tick differs in each round, which makes the bytes and so the hashes differ; a
  // repeated text would answer 200 and add nothing.
  for (std::uint32_t i = 0; i < 3; ++i) {
    const ApiResponse added =
        submit("p" + std::to_string(i), shortRecording(100 + i, 30), kNoon + i);
    ASSERT_EQ(added.status, 201) << added.body;
    hashes.push_back(json::parse(added.body)["hash"]);
  }
  const json board = json::parse(call("GET", "/api/board?list=all&limit=10").body);
  ASSERT_EQ(board["entries"].size(), 3u);
  std::vector<std::pair<std::int64_t, std::string>> seen;
  for (const json& row : board["entries"]) seen.emplace_back(row["score"], row["hash"]);
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GE(seen[i - 1].first, seen[i].first);
    // `hashes` is in order of submission, so for equal scores the place of a hash in it decides
    // which row must come first.
    if (seen[i - 1].first == seen[i].first) {
      // Submitted earlier: earlier in the list.
      EXPECT_LT(std::find(hashes.begin(), hashes.end(), seen[i - 1].second),
                std::find(hashes.begin(), hashes.end(), seen[i].second));
    }
  }
  for (std::size_t i = 0; i < board["entries"].size(); ++i) {
    // Ranks count rows from 1 without sharing: two equal scores still get different ranks.
    EXPECT_EQ(board["entries"][i]["rank"], i + 1);
  }
  EXPECT_EQ(json::parse(call("GET", "/api/board?limit=1").body)["entries"].size(), 1u);
}

// A game belongs to a day by its start tick, not by when it was sent: all three are submitted at
// noon on the 25th, yet the one with the previous day's tick is listed under the 24th. The third
// starts one tick beside today's opening and appears only in the list of all games.
TEST_F(BoardApi, ADayCountsOnlyItsOwnOpening) {
  const DayNumber today = 20812;
  ASSERT_EQ(submit("today", shortRecording(dailyStartTick(today))).status, 201);
  ASSERT_EQ(submit("yesterday", shortRecording(dailyStartTick(today - 1))).status, 201);
  ASSERT_EQ(submit("other", shortRecording(dailyStartTick(today) + 1)).status, 201);
  // Without a day in the query, the day comes from the request's time, here kNoon.
  const json daily = json::parse(call("GET", "/api/board?list=daily").body);
  EXPECT_EQ(daily["day"], "2026-12-25");
  EXPECT_EQ(daily["start_tick"], dailyStartTick(today));
  ASSERT_EQ(daily["entries"].size(), 1u);
  EXPECT_EQ(daily["entries"][0]["name"], "today");
  const json before = json::parse(call("GET", "/api/board?list=daily&day=2026-12-24").body);
  ASSERT_EQ(before["entries"].size(), 1u);
  EXPECT_EQ(before["entries"][0]["name"], "yesterday");
  EXPECT_EQ(json::parse(call("GET", "/api/board?list=all").body)["entries"].size(), 3u);
}

TEST_F(BoardApi, HostileNamesAreKeptAsTextAndEscaped) {
  const std::string names[] = {"'; DROP TABLE entries;--", "<img src=x onerror=f()>",
                               "  Zoë \u2603 "};
  std::uint32_t tick = 500;
  for (const std::string& name : names) {
    // A new tick for each name, since the same recording again would return the entry under its
    // first name.
    const ApiResponse added = submit(name, shortRecording(tick++));
    ASSERT_EQ(added.status, 201) << added.body;
    // Neither a raw '<' nor the byte 0xC3, which begins the UTF-8 form of "ë", may appear: the
    // body has to carry both as JSON escapes.
    EXPECT_EQ(added.body.find('<'), std::string::npos);
    EXPECT_EQ(added.body.find("\xc3"), std::string::npos) << "non-ASCII escaped";
  }
  const json board = json::parse(call("GET", "/api/board").body);
  ASSERT_EQ(board["entries"].size(), 3u);
  std::vector<std::string> kept;
  for (const json& row : board["entries"]) kept.push_back(row["name"]);
  EXPECT_NE(std::find(kept.begin(), kept.end(), "'; DROP TABLE entries;--"), kept.end());
  // Parsing undoes the escapes, so the name returns as it was sent, apart from the spaces at its
  // ends, which are trimmed.
  EXPECT_NE(std::find(kept.begin(), kept.end(), "Zo\u00eb \u2603"), kept.end());
}

TEST_F(BoardApi, RefusalsAreOneLineOfJson) {
  struct Case {
    std::string method, target, body;
    int status;
  } cases[] = {
      {"POST", "/api/games", "not json", 400},
      {"POST", "/api/games", "[1,2]", 400},
      {"POST", "/api/games", R"({"name": "x"})", 400},
      {"POST", "/api/games", R"({"name": 5, "recording": "x"})", 400},
      {"POST", "/api/games", json{{"name", ""}, {"recording", shortRecording(1)}}.dump(), 422},
      {"POST", "/api/games", json{{"name", std::string(25, 'a')}, {"recording", "x"}}.dump(), 422},
      {"POST", "/api/games", json{{"name", "a\nb"}, {"recording", "x"}}.dump(), 422},
      {"POST", "/api/games", json{{"name", "a\u202eb"}, {"recording", "x"}}.dump(), 422},
      {"POST", "/api/games", json{{"name", "ok"}, {"recording", "1 space\n"}}.dump(), 422},
      {"GET", "/api/games", "", 405},
      {"GET", "/api/board?list=weekly", "", 400},
      {"GET", "/api/board?limit=0", "", 400},
      {"GET", "/api/board?limit=101", "", 400},
      {"GET", "/api/board?list=daily&day=2026-02-30", "", 400},
      {"GET", "/api/games/" + std::string(64, 'a'), "", 404},
      {"GET", "/api/games/../../etc/passwd", "", 404},
      {"DELETE", "/api/games/" + std::string(64, 'a'), "", 405},
      {"GET", "/api/nothing", "", 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target + " " + c.body);
    const ApiResponse response = call(c.method, c.target, c.body);
    EXPECT_EQ(response.status, c.status);
    // The false turns off exceptions: a body that is not JSON gives a discarded value, which fails
    // the is_object() check below with the case's trace instead of ending the test by a throw.
    const json body = json::parse(response.body, nullptr, false);
    // Must stop the test here, as looking up "error" in something that is not an object would
    // throw.
    ASSERT_TRUE(body.is_object());
    ASSERT_TRUE(body["error"].is_string());
    EXPECT_EQ(body["error"].get<std::string>().find('\n'), std::string::npos);
  }
  // A refused submission must leave nothing behind in the store.
  EXPECT_EQ(json::parse(call("GET", "/api/board").body)["entries"].size(), 0u);
}

TEST(RateLimit, ABurstThenTheRefill) {
  // 60 a minute is one every 1000 ms, with a burst of 3. Three calls at time 0 use up the burst,
  // and by 1000 ms exactly one has come back, so the second call at that time is refused.
  RateLimit limit(60, 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.allow("a", 0));
  EXPECT_FALSE(limit.allow("a", 0));
  // Each key has its own allowance: "a" being used up does not touch "b".
  EXPECT_TRUE(limit.allow("b", 0));
  EXPECT_TRUE(limit.allow("a", 1000));
  EXPECT_FALSE(limit.allow("a", 1000));
}

TEST(Store, RemoveAndReplayEvery) {
  TempFolder folder;
  const std::string path = (folder.path() / "b.sqlite").string();
  {
    // The inner scope closes this store before the file is opened again, so the checks below read
    // what reached the disk.
    auto store = openStore(path);
    Entry entry;
    entry.hash = std::string(64, 'b');
    entry.name = "x";
    EXPECT_TRUE(store->add(entry, "bytes\0with a zero").created);
    entry.hash = std::string(64, 'c');
    // The length is given because a string built from the literal alone would end at the zero
    // byte.
    EXPECT_TRUE(store->add(entry, std::string("z\0z", 3)).created);
  }
  auto store = openStore(path);
  EXPECT_EQ(store->recording(std::string(64, 'c')), std::string("z\0z", 3));
  EXPECT_TRUE(store->remove(std::string(64, 'b')));
  // The result tells whether there was an entry to remove, so a second removal gives false.
  EXPECT_FALSE(store->remove(std::string(64, 'b')));
  int seen = 0;
  store->forEach([&](const Entry& entry, const std::string&) {
    ++seen;
    EXPECT_EQ(entry.hash, std::string(64, 'c'));
  });
  // Guards the check inside the callback, which would pass unnoticed if forEach() visited nothing.
  EXPECT_EQ(seen, 1);
}

TEST(SiteFile, OnlyTheSitesOwnFiles) {
  TempFolder folder;
  // The temporary folder may itself lie behind a symbolic link; resolved up front, the expected
  // paths hold even if siteFile() returns resolved ones.
  const auto root = std::filesystem::canonical(folder.path());
  std::filesystem::create_directories(root / "site" / "sub");
  std::ofstream(root / "site" / "index.html") << "page";
  std::ofstream(root / "site" / "sub" / "index.html") << "sub";
  std::ofstream(root / "site" / "ringhunt.js") << "js";
  std::ofstream(root / "site" / ".hidden") << "no";
  std::ofstream(root / "secret") << "no";
  // The name lies inside the site but leads outside it, so checking the text of the path alone
  // would not catch it.
  std::filesystem::create_symlink(root / "secret", root / "site" / "link");
  const auto site = root / "site";
  EXPECT_EQ(siteFile(site, "/"), site / "index.html");
  EXPECT_EQ(siteFile(site, "/?x=1"), site / "index.html");
  EXPECT_EQ(siteFile(site, "/ringhunt.js"), site / "ringhunt.js");
  EXPECT_EQ(siteFile(site, "/sub/"), site / "sub" / "index.html");
  EXPECT_EQ(siteFile(site, "/sub"), site / "sub" / "index.html");
  for (const char* climbing :
       {"/../secret", "/sub/../../secret", "/%2e%2e/secret", "/.hidden", "/link", "//etc/passwd",
        "secret", "/sub//index.html", "/missing.js", "/ringhunt.js\\..\\..\\secret"}) {
    // An empty result is expected for each: climbing by "..", plain or percent-encoded, a hidden
    // file, the link, doubled slashes, a path without its leading slash, a missing file and
    // backslashes.
    EXPECT_FALSE(siteFile(site, climbing)) << climbing;
  }
}

}  // namespace
}  // namespace ringhunt::board
