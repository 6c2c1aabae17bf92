// Screenshots: the pictures folder from the environment and user-dirs.dirs, the names that
// never overwrite, and the 1600 x 1200 picture read back pixel by pixel.
#include "hosts/native/screenshot.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <vector>

#include "folder_fixture.h"
#include "formats/write_signals.h"
#include "platform/quoted.h"
#include "support/screen_png.h"

namespace ringhunt {
namespace {

namespace fs = std::filesystem;

class ScreenshotTest : public testing::FolderFixture {
 protected:
  // The parent folders are made first because an ofstream does not create them. Writing to the
  // same path again replaces the old text.
  void write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
};

// Builds the local time by hand, so file names do not depend on the clock. tm counts years from
// 1900 and months from 0: December 2026 is stored as 126 and 11. Fields not set here stay 0.
tm moment(int year, int month, int day, int hour, int minute, int second) {
  tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  return local;
}

TEST(PicturesEntry, ReadsTheLinesXdgUserDirsWrites) {
  struct Case {
    const char* text;
    std::optional<std::string> folder;
  };
  // The last good entry wins, and a bad one after it does not undo it: "/good" survives a later
  // "relative". $HOME counts only as a whole name, so $HOMEWORK is refused. Blanks around the
  // equals sign and at the line's end are accepted, but other text after the closing quote spoils
  // the entry.
  const Case cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/p/Pictures"},
      {"XDG_PICTURES_DIR=\"/srv/pics\"", "/srv/pics"},
      {"  XDG_PICTURES_DIR = \"$HOME/Bilder\"  \r\n", "/home/p/Bilder"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"Shots\\\"\"\n", "/home/p/My \"Shots\""},
      {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/p"},
      {"# XDG_PICTURES_DIR=\"/commented\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"/first\"\nXDG_PICTURES_DIR=\"/second\"\n", "/second"},
      {"XDG_PICTURES_DIR=\"/good\"\nXDG_PICTURES_DIR=\"relative\"\n", "/good"},
      {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"/no/closing/quote\n", std::nullopt},
      {"XDG_PICTURES_DIR=/unquoted\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"/a\" trailing\n", std::nullopt},
      {"XDG_PICTURES_DIRS=\"/other\"\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(picturesEntry(c.text, "/home/p"), c.folder) << c.text;
  }
  // Without a home, $HOME means nothing.
  EXPECT_EQ(picturesEntry("XDG_PICTURES_DIR=\"$HOME/Pictures\"", ""), std::nullopt);
  // A home written with a slash at its end gives no doubled slash.
  EXPECT_EQ(picturesEntry("XDG_PICTURES_DIR=\"$HOME/Pictures\"", "/home/p/"), "/home/p/Pictures");
  // Here the home is nothing but its slash, which must not be doubled in front of Pictures.
  EXPECT_EQ(picturesEntry("XDG_PICTURES_DIR=\"$HOME/Pictures\"", "/"), "/Pictures");
}

TEST(PicturesEntry, ALineOverTheLimitIsSkippedWholeAndTheRestStillRead) {
  const std::string entry = "XDG_PICTURES_DIR=\"/edge\"";
  // Blanks after the closing quote are allowed, so this pads the entry to exactly the limit
  // without changing its meaning. The line feed is not counted, and one more blank makes the line
  // too long.
  const std::string atLimit = entry + std::string(kUserDirsLineLimit - entry.size(), ' ');
  const std::string longComment = "#" + std::string(kUserDirsLineLimit, 'x');
  // Apart from its length this is a good entry. If it were cut instead of skipped, its folder
  // would replace "/before".
  const std::string longEntry =
      "XDG_PICTURES_DIR=\"/" + std::string(kUserDirsLineLimit, 'x') + "\"";
  struct Case {
    std::string text;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {atLimit + "\n", "/edge"},
      {atLimit + " \n", std::nullopt},
      {longComment + "\nXDG_PICTURES_DIR=\"/after\"\n", "/after"},
      {"XDG_PICTURES_DIR=\"/before\"\n" + longEntry + "\n", "/before"},
      {"XDG_PICTURES_DIR=\"/before\"\n" + longEntry, "/before"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(picturesEntry(c.text, "/home/p"), c.folder) << c.text.substr(0, 40);
    // The same text in pieces of any size reads the same.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, kUserDirsLineLimit}) {
      // Each piece size gets a new reader, because a reader carries a half-read line from one feed
      // to the next. With pieces of one byte, each name, quote and escape is split; substr
      // shortens the last piece by itself.
      PicturesEntryReader reader("/home/p");
      for (std::size_t at = 0; at < c.text.size(); at += piece) {
        reader.feed(std::string_view(c.text).substr(at, piece));
      }
      // finish is needed for a last line without a line feed, which no feed can know to be
      // complete. The case ending in the long entry checks that such a line is still dropped.
      EXPECT_EQ(reader.finish(), c.folder) << c.text.substr(0, 40) << " in pieces of " << piece;
    }
  }
}

TEST_F(ScreenshotTest, TheFolderComesFromTheVariableThenUserDirsThenPictures) {
  const std::string home = path("home");
  // The two files name different folders, so the result shows which of them was read.
  write(path("config/user-dirs.dirs"), "XDG_PICTURES_DIR=\"$HOME/Shots\"\n");
  write(home + "/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"/from/default/config\"\n");
  struct Case {
    PicturesEnvironment environment;
    std::optional<std::string> folder;
  };
  // A relative variable is passed over as if it were not set. A configuration folder that is given
  // but has no file leads to Pictures under the home, not to the file in the home's .config,
  // although that one exists here. Without a home there is no folder to name.
  const Case cases[] = {
      {{"/env/pics", path("config"), home}, "/env/pics"},
      {{"relative/pics", path("config"), home}, home + "/Shots"},
      {{std::nullopt, path("config"), home}, home + "/Shots"},
      {{std::nullopt, std::nullopt, home}, "/from/default/config"},
      {{std::nullopt, path("nothing-here"), home}, home + "/Pictures"},
      {{std::nullopt, path("nothing-here"), std::nullopt}, std::nullopt},
      {{std::nullopt, path("nothing-here"), home + "/"}, home + "/Pictures"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(namedPicturesFolder(c.environment), c.folder)
        << c.environment.picturesDir.value_or("-") << " " << c.environment.configHome.value_or("-");
  }
}

TEST_F(ScreenshotTest, UserDirsIsReadToItsEnd) {
  const std::string home = path("home");
  const std::string entry = "XDG_PICTURES_DIR=\"$HOME/Last\"\n";
  std::string shortLines;
  while (shortLines.size() < 100'000) shortLines += "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n";
  // The wanted entry comes after 100,000 bytes, once as many short lines and once as a single long
  // comment. A reader that stops after a first block, or gives up at a long line, would miss it.
  for (const std::string& before : {shortLines, "# " + std::string(100'000, 'x') + "\n"}) {
    write(path("config/user-dirs.dirs"), before + entry);
    EXPECT_EQ(namedPicturesFolder({std::nullopt, path("config"), home}), home + "/Last");
  }
}

TEST_F(ScreenshotTest, APipeAsUserDirsIsNotWaitedOnAndALinkToAFileIsRead) {
  const std::string home = path("home");
  fs::create_directories(path("config"));
  const std::string pipe = path("config/user-dirs.dirs");
  // Opening a pipe for reading normally blocks until some writer opens it, so a plain open would
  // hang here for good.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Should the reader wait on the pipe, a writer comes after 5 s to let it go, and says so.
  std::promise<void> returned;
  std::atomic<bool> rescued = false;
  // Waits up to 5 s for the call under test to return and ends quietly if it does. Otherwise it
  // sets the flag and acts as the missing writer, so a failure is reported instead of hanging the
  // whole run.
  std::thread rescuer([&pipe, &rescued, done = returned.get_future()] {
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return;
    rescued = true;
    for (int tries = 0; tries < 50; ++tries) {
      // A write-only open that does not block fails while nobody has the pipe open for reading,
      // hence up to 50 tries, 0.1 s apart. Closing at once gives the reader an end of file.
      const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) return static_cast<void>(close(fd));
      usleep(100'000);
    }
  });
  const auto folder = namedPicturesFolder({std::nullopt, path("config"), home});
  // This has to come before the join: the rescuer would otherwise sit out its 5 s and set the flag
  // even though the reader had returned.
  returned.set_value();
  rescuer.join();
  EXPECT_FALSE(rescued) << "the reader waited on the pipe";
  EXPECT_EQ(folder, home + "/Pictures");

  // The link takes the pipe's name, and a link cannot be made over an existing entry.
  fs::remove(pipe);
  write(path("elsewhere/dirs"), "XDG_PICTURES_DIR=\"/linked\"\n");
  fs::create_symlink(path("elsewhere/dirs"), pipe);
  EXPECT_EQ(namedPicturesFolder({std::nullopt, path("config"), home}), "/linked");
}

TEST_F(ScreenshotTest, TheNextFolderIsTriedOnlyWhenNoFileCanBeMadeInOne) {
  // The current folder is the last resort and is listed even when a pictures folder is known.
  EXPECT_EQ(screenshotFolders({path("pics"), std::nullopt, std::nullopt}),
            (std::vector<std::string>{path("pics"), "."}));
  EXPECT_EQ(screenshotFolders({std::nullopt, std::nullopt, std::nullopt}),
            std::vector<std::string>{"."});

  fs::create_directories(path("pics"));
  fs::create_directories(path("fallback"));
  write(path("a-file"), "");
  const std::string fallback = path("fallback/ringhunt-20260101-000000.png");
  struct Case {
    std::string first;
    std::string saved;
  };
  std::vector<Case> cases = {
      {path("pics"), path("pics/ringhunt-20260101-000000.png")},
      {path("missing"), fallback},
      {path("a-file"), fallback},
  };
  fs::create_directories(path("locked"));
  // Mode 0500 lets the owner list and enter the folder but not create a file in it.
  chmod(path("locked").c_str(), 0500);
  // Root makes files in a folder without write permission, and is let to.
  cases.push_back(
      {path("locked"), geteuid() == 0 ? path("locked/ringhunt-20260101-000000.png") : fallback});
  for (const Case& c : cases) {
    const std::vector<std::string> folders{c.first, path("fallback")};
    const auto outcome = saveScreenshot(Screen{}, folders, moment(2026, 1, 1, 0, 0, 0));
    ASSERT_TRUE(std::holds_alternative<SavedScreenshot>(outcome)) << describe(outcome);
    EXPECT_EQ(std::get<SavedScreenshot>(outcome).path, c.saved) << c.first;
    // The cases share one moment and so one file name. A picture left in the fallback folder would
    // push the next case to the suffix -2.
    fs::remove(c.saved);
  }
  chmod(path("locked").c_str(), 0700);

  // Nowhere to go: the last folder's failure is the one told.
  const std::vector<std::string> nowhere{path("missing"), path("a-file")};
  // The two folders fail in different ways, the missing one with ENOENT and the plain file with
  // ENOTDIR, so the message shows whose failure was kept.
  EXPECT_EQ(describe(saveScreenshot(Screen{}, nowhere, moment(2026, 1, 1, 0, 0, 0))),
            "ringhunt: cannot save screenshot '" + path("a-file/ringhunt-20260101-000000.png") +
                "': " + std::strerror(ENOTDIR));
}

TEST(ScreenshotName, DateTimeAndSuffix) {
  // Number 1 is the plain name without a suffix; the suffixes begin at -2. Month, day and time are
  // padded to two digits.
  EXPECT_EQ(screenshotName(moment(2026, 12, 22, 18, 5, 9), 1), "ringhunt-20261222-180509.png");
  EXPECT_EQ(screenshotName(moment(2026, 1, 2, 0, 0, 0), 2), "ringhunt-20260102-000000-2.png");
  EXPECT_EQ(screenshotName(moment(1999, 12, 31, 23, 59, 59), 10),
            "ringhunt-19991231-235959-10.png");
}

TEST_F(ScreenshotTest, TheFileIsTheScreenInFiveBySixBlocks) {
  Screen screen;
  for (int i = 0; i < kScreenPixels; ++i) {
    // Neighbours in a row differ by 7, so a picture shifted sideways is noticed. Without i / 320
    // all rows would be alike, since 320 * 7 is a multiple of 16; with it, each row is one colour
    // further than the row above.
    screen.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7 + i / 320) % 16);
  }
  // The mask is set so that the expected mode, 0644, does not depend on who runs the test. It
  // belongs to the whole process, so it is put back before any assertion can leave the test.
  const mode_t mask = umask(022);
  const auto outcome = saveScreenshot(screen, dir_.string(), moment(2026, 12, 22, 18, 5, 9));
  umask(mask);
  ASSERT_TRUE(std::holds_alternative<SavedScreenshot>(outcome)) << describe(outcome);
  const std::string saved = std::get<SavedScreenshot>(outcome).path;
  EXPECT_EQ(saved, path("ringhunt-20261222-180509.png"));
  EXPECT_EQ(describe(outcome), "ringhunt: screenshot saved to '" + saved + "'");
  EXPECT_EQ(fs::status(saved).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  // Through the palette, so a colour outside it shows.
  const std::optional<testing::RgbPicture> picture = testing::readPng(saved);
  ASSERT_TRUE(picture.has_value());
  ASSERT_EQ(picture->width, 1600);
  ASSERT_EQ(picture->height, 1200);
  for (int y = 0; y < picture->height; ++y) {
    for (int x = 0; x < picture->width; ++x) {
      // Each screen pixel is a block 5 wide and 6 high: picture column 1599 comes from 1599 / 5 =
      // 319 and row 1199 from 1199 / 6 = 199.
      const int want = screen.pixels[static_cast<std::size_t>(y / 6 * 320 + x / 5)];
      // An assertion that stops the test, because a wrong picture could otherwise print up to
      // 1,920,000 failures.
      ASSERT_EQ(testing::paletteIndexOf(picture->at(x, y)), want) << x << "," << y;
    }
  }
}

TEST_F(ScreenshotTest, AFolderEndingInASlashGivesOneSlashBeforeTheName) {
  const auto outcome = saveScreenshot(Screen{}, dir_.string() + "/", moment(2026, 1, 1, 0, 0, 0));
  EXPECT_EQ(describe(outcome),
            "ringhunt: screenshot saved to '" + path("ringhunt-20260101-000000.png") + "'");
}

TEST(ScreenshotLine, ANameInItStaysOneLineOfBoundedLength) {
  // The slash makes this 100,001 bytes, the count expected in the message below.
  const std::string longPath = "/" + std::string(100'000, 'x');
  const std::string saved = describe(SavedScreenshot{"/pics/new\nline\tand\x7f.png"});
  EXPECT_EQ(saved, "ringhunt: screenshot saved to '/pics/new?line?and?.png'");
  const std::string failed = describe(std::variant<SavedScreenshot, Status>(
      Status::failed("save screenshot", longPath, "File name too long")));
  // The quoted path has its own limit, and the 100 leaves room for the words around it. The reason
  // after the path must survive the cut.
  EXPECT_LT(failed.size(), kQuotedPathLimit + 100);
  EXPECT_TRUE(failed.starts_with("ringhunt: cannot save screenshot '/xxx")) << failed.substr(0, 60);
  EXPECT_TRUE(failed.ends_with("...' (cut from 100001 bytes): File name too long"))
      << failed.substr(failed.size() - 60);
}

TEST_F(ScreenshotTest, ATakenNameGetsTheNextSuffixAndIsNeverWritten) {
  const tm when = moment(2026, 12, 22, 18, 5, 9);
  write(path("ringhunt-20261222-180509.png"), "mine");
  // The link points at nothing, so a check that follows links would take the name as free, and an
  // ordinary create would write through it to the target. The name must count as taken, which
  // moves the picture on to -3.
  fs::create_symlink(path("target"), path("ringhunt-20261222-180509-2.png"));
  const Screen screen;
  const auto outcome = saveScreenshot(screen, dir_.string(), when);
  ASSERT_TRUE(std::holds_alternative<SavedScreenshot>(outcome)) << describe(outcome);
  EXPECT_EQ(std::get<SavedScreenshot>(outcome).path, path("ringhunt-20261222-180509-3.png"));
  std::ifstream kept(path("ringhunt-20261222-180509.png"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
  EXPECT_FALSE(fs::exists(path("target")));  // the link was not followed
  // Same moment again: -3 is now taken by the first save, so the search goes one further.
  const auto next = saveScreenshot(screen, dir_.string(), when);
  ASSERT_TRUE(std::holds_alternative<SavedScreenshot>(next));
  EXPECT_EQ(std::get<SavedScreenshot>(next).path, path("ringhunt-20261222-180509-4.png"));
}

TEST_F(ScreenshotTest, AFailureNamesTheFileAndLeavesNothing) {
  const auto outcome = saveScreenshot(Screen{}, path("missing"), moment(2026, 1, 1, 0, 0, 0));
  ASSERT_TRUE(std::holds_alternative<Status>(outcome));
  EXPECT_EQ(describe(outcome), "ringhunt: cannot save screenshot '" +
                                   path("missing/ringhunt-20260101-000000.png") +
                                   "': " + std::strerror(ENOENT));
  // A write cut short after the name was claimed: the half-written file is removed. The file
  // size limit's signal is turned off as the programs turn it off.
  reportFailedWritesInsteadOfSignals();
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered, so the old value can be restored. At 1000 bytes the file can
  // still be created but not written in full, which is the failure wanted here.
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  const auto cut = saveScreenshot(Screen{}, dir_.string(), moment(2026, 1, 1, 0, 0, 0));
  // The limit holds for the whole process, so it is lifted before the checks, which might write
  // files or reports themselves.
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_TRUE(std::holds_alternative<Status>(cut));
  EXPECT_EQ(std::get<Status>(cut).path, path("ringhunt-20260101-000000.png"));
  // Neither a partial picture nor any helper file may remain.
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(ScreenshotTest, TheWriterSavesEveryScreenshotAskedForBeforeItGoes) {
  std::vector<std::string> lines;
  std::mutex mutex;
  {
    // The writer lives in an inner block because its destructor waits for the saves asked for. The
    // lines and files are read only after that block, when all three are done.
    ScreenshotWriter writer({dir_.string(), std::nullopt, std::nullopt},
                            [&](std::string_view line) {
                              std::lock_guard lock(mutex);
                              lines.emplace_back(line);
                            });
    Screen screen;
    screen.pixels[0] = 15;
    // All three share one second, so they get the plain name, then -2 and -3 in the order asked.
    // The third line is checked for -3.
    for (int i = 0; i < 3; ++i) writer.save(screen, moment(2026, 12, 22, 18, 5, 9));
    screen.pixels[0] = 4;  // the copy was taken when asked
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2],
            "ringhunt: screenshot saved to '" + path("ringhunt-20261222-180509-3.png") + "'");
  const std::optional<testing::RgbPicture> first =
      testing::readPng(path("ringhunt-20261222-180509.png"));
  ASSERT_TRUE(first.has_value());
  // The first file shows 15 in its corner, not the 4 set after the calls, so later drawing cannot
  // reach a screenshot already asked for.
  EXPECT_EQ(testing::paletteIndexOf(first->at(0, 0)), 15);
}

// A save that never returns must not hold up the writer's destructor past the 100 ms given here.
// Each screenshot not finished by then still gets a line.
TEST(ScreenshotWriterEnd, AScreenshotStuckAtTheEndIsLeftBehindWithItsLine) {
  struct Lines {
    std::mutex mutex;
    std::vector<std::string> lines;
  };
  // Shared ownership, because the thread left behind can outlive both the writer and this test's
  // locals. The callback holds its own pointer for the same reason.
  const auto lines = std::make_shared<Lines>();
  auto release = std::make_shared<std::promise<void>>();
  {
    ScreenshotWriter writer(
        [stuck = release->get_future().share()](const Screen&, const tm&) {
          stuck.wait();
          return std::string("saved after all");
        },
        [lines](std::string_view line) {
          std::lock_guard lock(lines->mutex);
          lines->lines.emplace_back(line);
        },
        std::chrono::milliseconds(100));
    // The first is stuck on the writer's thread, the two after it wait their turn.
    for (int i = 0; i < 3; ++i) writer.save(Screen{}, tm{});
  }
  {
    // The lock is still needed after the writer is gone, since its stuck thread is still there.
    // Three equal lines are expected: one for the stuck save and two for those that never started.
    std::lock_guard lock(lines->mutex);
    EXPECT_EQ(lines->lines, std::vector<std::string>(3, describeAbandoned()));
  }
  release->set_value();  // the thread left behind ends and reports nothing more
}

}  // namespace
}  // namespace ringhunt
