// The kept games' table: what the replay of each file says (games, scores, lengths, where a
// file was cut), the cache that spares replays and is re-made when a file changes, hostile
// files in the folder, the keep rule, and the keeper's closing of files a crash left open.
#include "app/kept_games.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/game_keeper.h"
#include "folder_fixture.h"
#include "hosts/native/games_folder.h"

namespace ringhunt {
namespace {

namespace fs = std::filesystem;
using std::chrono::sys_days;
using namespace std::chrono_literals;

std::string golden(const std::string& name) {
  std::ifstream in(std::string(RINGHUNT_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

RecordingSummary summaryOf(std::string_view text) {
  auto summary = summarizeRecording(text);
  EXPECT_TRUE(std::holds_alternative<RecordingSummary>(summary))
      << describe(std::get<Status>(summary));
  return std::get<RecordingSummary>(summary);
}

// The golden traces' own figures: midnight's games die at frames starting at ticks 298 and
// 1148 with scores 0 and 1, after first frames at 5 and (after "Y" at 1000) 1000.
TEST(KeptGames, TheReplayGivesEachGameItsScoreAndLength) {
  const RecordingSummary midnight = summaryOf(golden("midnight.script"));
  EXPECT_EQ(midnight.startTick, 1572900u);
  EXPECT_TRUE(midnight.ended);
  EXPECT_EQ(midnight.stopTick, 1400u);
  ASSERT_EQ(midnight.games.size(), 2u);
  EXPECT_EQ(midnight.games[0], (KeptGame{5, 293, 0, false}));
  EXPECT_EQ(midnight.games[1], (KeptGame{1000, 148, 1, false}));

  const RecordingSummary timeout = summaryOf(golden("timeout.script"));
  ASSERT_EQ(timeout.games.size(), 1u);
  EXPECT_EQ(timeout.games[0].score, 2);

  // Cut short during the second game: it counts to the tick the file names.
  std::string cut = golden("midnight.script");
  cut = cut.substr(0, cut.find("1400 n")) + "# cut short at tick 1100\n";
  const RecordingSummary cutShort = summaryOf(cut);
  EXPECT_FALSE(cutShort.ended);
  EXPECT_TRUE(cutShort.closed);
  ASSERT_EQ(cutShort.games.size(), 2u);
  EXPECT_EQ(cutShort.games[1], (KeptGame{1000, 100, cutShort.games[1].score, true}));

  // Left open by a crash: the file proves the tick after its last key, and is not closed.
  const RecordingSummary open = summaryOf(cut.substr(0, cut.find("# cut")));
  EXPECT_FALSE(open.closed);
  EXPECT_EQ(open.stopTick, 1001u);
  EXPECT_EQ(open.version, "");

  EXPECT_EQ(summaryOf("# ringhunt recording, start tick 7, version 1.0.0\n0 esc\n").version,
            "1.0.0");
  EXPECT_TRUE(
      std::holds_alternative<Status>(summarizeRecording(std::string_view("\x7f\x45LF\0\1", 6))));
}

TEST(KeptGames, NamesCarryTheStartInUtc) {
  const auto start = sys_days(std::chrono::year(2026) / 12 / 25) + 11h + 35min + 1s;
  EXPECT_EQ(keptFileName(start, 1), "20261225T113501Z.script");
  EXPECT_EQ(keptFileName(start, 3), "20261225T113501Z-3.script");
  EXPECT_EQ(keptFileStart(keptFileName(start, 3)), start);
  for (const char* foreign : {"notes.txt", "20261325T113501Z.script", "20261225T113501Z-.script",
                              "20261225T113501.script", "20261225T113501Zx.script"}) {
    EXPECT_FALSE(keptFileStart(foreign)) << foreign;
  }
}

TEST(KeptGames, RankMessages) {
  const std::pair<int, std::string> cases[] = {
      {1, "Your best game yet"},      {2, "2nd of your 57 games"},   {3, "3rd of your 57 games"},
      {11, "11th of your 57 games"},  {12, "12th of your 57 games"}, {21, "21st of your 57 games"},
      {112, "112th of your 57 games"}};
  for (const auto& [rank, message] : cases) EXPECT_EQ(rankMessage(rank, 57), message);
  EXPECT_EQ(rankLine(1, 1, 1), "1 point: Your best game yet");
  EXPECT_EQ(rankLine(92, 3, 57), "92 points: 3rd of your 57 games");
  EXPECT_EQ(rankLine(0, 2, 2), "0 points: 2nd of your 2 games");
  EXPECT_EQ(gameLength(1093), "1:00");
  EXPECT_EQ(gameLength(65544), "1:00:00");
}

TEST(KeptGames, TheCacheReadsBackAndRefusesWhatItDidNotWrite) {
  SummaryCache cache;
  cache["a\tb\n.script"] = {10, 20, 30, summaryOf(golden("midnight.script"))};
  cache["x.script"] = {1, 2, -3, summaryOf("0 esc\n")};
  const std::string text = cacheText(cache, "1.0.0");
  EXPECT_EQ(parseCache(text, "1.0.0"), cache);
  EXPECT_TRUE(parseCache(text, "1.0.1").empty());  // another program's replays may differ
  EXPECT_TRUE(parseCache(text.substr(0, text.size() - 5), "1.0.0").empty());
  EXPECT_TRUE(parseCache("junk", "1.0.0").empty());
}

class KeptFolderTest : public testing::FolderFixture {
 protected:
  std::string games() const { return path("games"); }
  std::string cache() const { return path("games.cache"); }
  void SetUp() override {
    FolderFixture::SetUp();
    fs::create_directories(games());
  }
  std::string keep(const std::string& name, const std::string& text) const {
    return file("games/" + name, text);
  }
  KeptFolder list() const {
    auto listed = listKeptGames({games(), cache(), "1.0.0", {}});
    EXPECT_TRUE(std::holds_alternative<KeptFolder>(listed));
    return std::get<KeptFolder>(listed);
  }
};

TEST_F(KeptFolderTest, ListsEveryGameBestFirstAndSkipsHostileFilesWithOneLineEach) {
  keep("20261225T100000Z.script", golden("midnight.script"));
  keep("20261225T110000Z.script", golden("timeout.script"));
  keep("junk.script", std::string("\x7f\x45LF\0\1\2\3", 8));
  ASSERT_EQ(symlink("/dev/zero", path("games/zero.script").c_str()), 0);
  ASSERT_EQ(mkfifo(path("games/fifo.script").c_str(), 0600), 0);
  keep("bell\a.script", "0 6\nnot a key\n");
  {
    const int fd = open(path("games/huge.script").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(ftruncate(fd, 1LL << 30), 0);
    close(fd);
  }
  const KeptFolder folder = list();
  ASSERT_EQ(folder.rows.size(), 3u);
  EXPECT_EQ(folder.rows[0].played.score, 2);
  EXPECT_EQ(folder.rows[0].name, "20261225T110000Z.script");
  EXPECT_EQ(folder.rows[1].played.score, 1);
  EXPECT_EQ(folder.rows[1].game, 2);
  EXPECT_EQ(folder.rows[2].rank, 3);
  EXPECT_EQ(folder.rows[1].when, sys_days(std::chrono::year(2026) / 12 / 25) + 10h + 54s);
  ASSERT_EQ(folder.skipped.size(), 5u);
  for (const std::string& line : folder.skipped) {
    EXPECT_EQ(line.find_first_of("\a\n"), std::string::npos) << line;
  }
  // Nothing unreadable or foreign is ever removed, however small the keep: only the
  // recording that is neither the best nor the latest.
  EXPECT_EQ(filesNotKept(folder, 1, ""), std::vector<std::string>{"20261225T100000Z.script"});

  const std::string text = keptTableText(folder, true);
  EXPECT_NE(text.find("{\"rank\":1,\"score\":2,\"ticks\":"), std::string::npos) << text;
  EXPECT_NE(text.find("\"cut_short\":false,\"version\":\"\"}"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST_F(KeptFolderTest, TheCacheIsUsedUntilAFileChanges) {
  const std::string recording = keep("20261225T100000Z.script", golden("midnight.script"));
  EXPECT_EQ(list().rows.size(), 2u);
  ASSERT_TRUE(fs::exists(cache()));
  // A cache that says otherwise of an unchanged file is believed: it is not replayed again.
  SummaryCache cached = parseCache(contents("games.cache"), "1.0.0");
  ASSERT_EQ(cached.size(), 1u);
  cached.begin()->second.summary.games[1].score = 77;
  file("games.cache", cacheText(cached, "1.0.0"));
  EXPECT_EQ(list().rows[0].played.score, 77);
  // Edited by hand, the file shows what it really plays to.
  std::string edited = golden("midnight.script");
  edited.replace(edited.find("1400 n"), 6, "1300 n");
  std::ofstream(recording, std::ios::binary | std::ios::trunc) << edited;
  const KeptFolder again = list();
  EXPECT_EQ(again.rows[0].played.score, 1);
  EXPECT_EQ(again.files.at("20261225T100000Z.script").summary.stopTick, 1300u);
}

TEST_F(KeptFolderTest, TheKeepRuleKeepsTheBestGamesAndTheLatestFiles) {
  // Scores: midnight's best game is 1, timeout's 2, an Esc at the opening has no game.
  keep("20261201T000000Z.script", golden("timeout.script"));   // best game, oldest
  keep("20261202T000000Z.script", golden("midnight.script"));  // second best
  keep("20261203T000000Z.script", "0 esc\n");
  keep("20261204T000000Z.script", "0 esc\n");
  keep("20261205T000000Z.script", "0 esc\n");  // latest
  keep("mine.script", "0 esc\n");              // the player's own, not the program's
  const KeptFolder folder = list();
  const struct {
    int keep;
    std::vector<std::string> removed;
  } cases[] = {
      {1, {"20261202T000000Z.script", "20261203T000000Z.script", "20261204T000000Z.script"}},
      {2, {"20261203T000000Z.script"}},
      {3, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(filesNotKept(folder, c.keep, ""), c.removed) << c.keep;
  EXPECT_EQ(filesNotKept(folder, 1, "20261203T000000Z.script"),
            (std::vector<std::string>{"20261202T000000Z.script", "20261204T000000Z.script"}));
}

TEST_F(KeptFolderTest, AFileLeftOpenIsClosedAtTheTickItProvesUnlessARunHoldsIt) {
  std::string open = golden("midnight.script");
  open = open.substr(0, open.find("1000 Y"));
  const std::string abandoned = keep("20261201T000000Z.script", open);
  auto held = HeldFile::create(path("games/20261202T000000Z.script"));
  ASSERT_TRUE(std::holds_alternative<HeldFile>(held));
  ASSERT_TRUE(std::get<HeldFile>(held).write(open).ok());
  // The name is taken now, which a second create tells from other failures.
  auto again = HeldFile::create(path("games/20261202T000000Z.script"));
  ASSERT_TRUE(std::holds_alternative<Status>(again));
  EXPECT_EQ(std::get<Status>(again).kind, Status::Kind::kExists);
  auto busy = HeldFile::takeOver(path("games/20261202T000000Z.script"));
  ASSERT_TRUE(std::holds_alternative<Status>(busy));
  EXPECT_EQ(std::get<Status>(busy).kind, Status::Kind::kBusy);
  EXPECT_TRUE(HeldFile::heldElsewhere(path("games/20261202T000000Z.script")));

  // A power cut mid-line: the unfinished line goes, the rest is closed as any other.
  keep("20261203T000000Z.script", open + "10");
  keep("20261204T000000Z.script", open + std::string(3, '\0'));
  keep("20261205T000000Z.script", "junk\n10");  // nothing whole to keep: left alone
  EXPECT_EQ(closeAbandoned(list(), games()),
            (std::vector<std::string>{"20261203T000000Z.script", "20261204T000000Z.script",
                                      "20261201T000000Z.script"}));
  EXPECT_EQ(contents("games/20261201T000000Z.script"), open + "# cut short at tick 401\n");
  EXPECT_EQ(contents("games/20261203T000000Z.script"), open + "# cut short at tick 401\n");
  EXPECT_EQ(contents("games/20261204T000000Z.script"), open + "# cut short at tick 401\n");
  EXPECT_EQ(contents("games/20261205T000000Z.script"), "junk\n10");
  EXPECT_EQ(contents("games/20261202T000000Z.script"), open);
  const KeptFolder after = list();
  EXPECT_TRUE(after.files.at("20261201T000000Z.script").summary.closed);
  EXPECT_TRUE(closeAbandoned(after, games()).empty());
}

}  // namespace
}  // namespace ringhunt
