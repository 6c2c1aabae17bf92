// Screenshots: the pictures folder from the environment and user-dirs.dirs, the names that
// never overwrite, and the 1600 x 1200 picture read back pixel by pixel.
#include "hosts/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace ringhunt {
namespace {

namespace fs = std::filesystem;

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ringhunt-shot-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string dir;
};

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
}

TEST_F(ScreenshotTest, TheFolderComesFromTheVariableThenUserDirsThenPictures) {
  const std::string home = dir + "/home";
  write(dir + "/config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Shots\"\n");
  write(home + "/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"/from/default/config\"\n");
  struct Case {
    PicturesEnvironment environment;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {{"/env/pics", dir + "/config", home}, "/env/pics"},
      {{"relative/pics", dir + "/config", home}, home + "/Shots"},
      {{std::nullopt, dir + "/config", home}, home + "/Shots"},
      {{std::nullopt, std::nullopt, home}, "/from/default/config"},
      {{std::nullopt, dir + "/nothing-here", home}, home + "/Pictures"},
      {{std::nullopt, dir + "/nothing-here", std::nullopt}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(namedPicturesFolder(c.environment), c.folder)
        << c.environment.picturesDir.value_or("-") << " " << c.environment.configHome.value_or("-");
  }
}

TEST_F(ScreenshotTest, AMissingOrUnusableFolderFallsBackToTheCurrentOne) {
  fs::create_directories(dir + "/pics");
  write(dir + "/a-file", "");
  EXPECT_EQ(screenshotFolder({dir + "/pics", std::nullopt, std::nullopt}), dir + "/pics");
  EXPECT_EQ(screenshotFolder({dir + "/missing", std::nullopt, std::nullopt}), ".");
  EXPECT_EQ(screenshotFolder({dir + "/a-file", std::nullopt, std::nullopt}), ".");
  EXPECT_EQ(screenshotFolder({std::nullopt, std::nullopt, std::nullopt}), ".");
  if (geteuid() != 0) {  // root may write anywhere
    fs::create_directories(dir + "/locked");
    chmod((dir + "/locked").c_str(), 0500);
    EXPECT_EQ(screenshotFolder({dir + "/locked", std::nullopt, std::nullopt}), ".");
  }
}

TEST(ScreenshotName, DateTimeAndSuffix) {
  EXPECT_EQ(screenshotName(moment(2026, 12, 22, 18, 5, 9), 1), "ringhunt-20261222-180509.png");
  EXPECT_EQ(screenshotName(moment(2026, 1, 2, 0, 0, 0), 2), "ringhunt-20260102-000000-2.png");
  EXPECT_EQ(screenshotName(moment(1999, 12, 31, 23, 59, 59), 10),
            "ringhunt-19991231-235959-10.png");
}

// The file's pixels as colour indices, through the palette, so a colour outside it shows.
std::vector<int> readIndices(const std::string& path, int& width, int& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  std::vector<int> indices(rgb.size() / 3, -1);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    for (std::size_t c = 0; c < kPalette.size(); ++c) {
      if (kPalette[c].red == rgb[3 * i] && kPalette[c].green == rgb[3 * i + 1] &&
          kPalette[c].blue == rgb[3 * i + 2]) {
        indices[i] = static_cast<int>(c);
      }
    }
  }
  return indices;
}

TEST_F(ScreenshotTest, TheFileIsTheScreenInFiveBySixBlocks) {
  Screen screen;
  for (int i = 0; i < kScreenPixels; ++i) {
    screen.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7 + i / 320) % 16);
  }
  const mode_t mask = umask(022);
  const auto outcome = saveScreenshot(screen, dir, moment(2026, 12, 22, 18, 5, 9));
  umask(mask);
  ASSERT_TRUE(std::holds_alternative<SavedScreenshot>(outcome)) << describe(outcome);
  const std::string path = std::get<SavedScreenshot>(outcome).path;
  EXPECT_EQ(path, dir + "/ringhunt-20261222-180509.png");
  EXPECT_EQ(describe(outcome), "ringhunt: screenshot saved to " + path);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  int width = 0, height = 0;
  const std::vector<int> indices = readIndices(path, width, height);
  ASSERT_EQ(width, 1600);
  ASSERT_EQ(height, 1200);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int want = screen.pixels[static_cast<std::size_t>(y / 6 * 320 + x / 5)];
      ASSERT_EQ(indices[static_cast<std::size_t>(y * width + x)], want) << x << "," << y;
    }
  }
}

TEST_F(ScreenshotTest, ATakenNameGetsTheNextSuffixAndIsNeverWritten) {
  const tm when = moment(2026, 12, 22, 18, 5, 9);
  write(dir + "/ringhunt-20261222-180509.png", "mine");
  fs::create_symlink(dir + "/target", dir + "/ringhunt-20261222-180509-2.png");
  const Screen screen;
  const auto outcome = saveScreenshot(screen, dir, when);
  ASSERT_TRUE(std::holds_alternative<SavedScreenshot>(outcome)) << describe(outcome);
  EXPECT_EQ(std::get<SavedScreenshot>(outcome).path, dir + "/ringhunt-20261222-180509-3.png");
  std::ifstream kept(dir + "/ringhunt-20261222-180509.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
  EXPECT_FALSE(fs::exists(dir + "/target"));  // the link was not followed
  const auto next = saveScreenshot(screen, dir, when);
  ASSERT_TRUE(std::holds_alternative<SavedScreenshot>(next));
  EXPECT_EQ(std::get<SavedScreenshot>(next).path, dir + "/ringhunt-20261222-180509-4.png");
}

TEST_F(ScreenshotTest, AFailureNamesTheFileAndLeavesNothing) {
  const auto outcome = saveScreenshot(Screen{}, dir + "/missing", moment(2026, 1, 1, 0, 0, 0));
  ASSERT_TRUE(std::holds_alternative<ScreenshotFailure>(outcome));
  EXPECT_EQ(describe(outcome),
            "ringhunt: cannot save screenshot " + dir +
                "/missing/ringhunt-20260101-000000.png: " + std::strerror(ENOENT));
  // A write cut short after the name was claimed: the half-written file is removed.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  const auto cut = saveScreenshot(Screen{}, dir, moment(2026, 1, 1, 0, 0, 0));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(std::holds_alternative<ScreenshotFailure>(cut));
  EXPECT_EQ(std::get<ScreenshotFailure>(cut).path, dir + "/ringhunt-20260101-000000.png");
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ScreenshotTest, TheWriterSavesEveryScreenshotAskedForBeforeItGoes) {
  std::vector<std::string> lines;
  std::mutex mutex;
  {
    ScreenshotWriter writer({dir, std::nullopt, std::nullopt}, [&](std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    });
    Screen screen;
    screen.pixels[0] = 15;
    for (int i = 0; i < 3; ++i) writer.save(screen, moment(2026, 12, 22, 18, 5, 9));
    screen.pixels[0] = 4;  // the copy was taken when asked
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "ringhunt: screenshot saved to " + dir + "/ringhunt-20261222-180509-3.png");
  int width = 0, height = 0;
  EXPECT_EQ(readIndices(dir + "/ringhunt-20261222-180509.png", width, height).at(0), 15);
}

}  // namespace
}  // namespace ringhunt
