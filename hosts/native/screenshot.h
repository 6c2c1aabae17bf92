// Screenshots: the pictures folder as the desktop names it, a file name that never
// overwrites, the 1600 x 1200 picture of the screen in the exact palette, and a worker
// thread that encodes and writes it while the game goes on.
#pragma once
#include <time.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "formats/png.h"
#include "platform/screen.h"
#include "platform/status.h"

namespace ringhunt {

// Each screen pixel 5 wide and 6 tall: 1600 x 1200, the 4:3 picture with crisp pixels.
inline constexpr PixelBlock kScreenshotBlock{5, 6};

// The environment's say on the pictures folder; an unset variable is nullopt.
struct PicturesEnvironment {
  std::optional<std::string> picturesDir;  // XDG_PICTURES_DIR
  std::optional<std::string> configHome;   // XDG_CONFIG_HOME
  std::optional<std::string> home;         // HOME

  static PicturesEnvironment fromProcess();
};

// A line of user-dirs.dirs longer than this (its newline not counted) is skipped whole: no
// folder the system can open is written that long, so it is no entry.
inline constexpr std::size_t kUserDirsLineLimit = 16 * 1024;

// Reads a user-dirs.dirs text as it comes, in pieces of any size, and finds the folder of its
// last well-formed XDG_PICTURES_DIR line (`XDG_PICTURES_DIR="$HOME/Pictures"` or an absolute
// path in quotes, backslash escaping the next character), $HOME replaced by `home`.
class PicturesEntryReader {
 public:
  explicit PicturesEntryReader(std::string_view home) : home_(home) {}
  void feed(std::string_view bytes);
  // The folder found, the last line taken even without its newline; nullopt when none.
  std::optional<std::string> finish();

 private:
  void endLine();

  std::string home_;
  std::string line_;
  bool overLong_ = false;
  std::optional<std::string> found_;
};

// PicturesEntryReader on a whole text.
std::optional<std::string> picturesEntry(std::string_view userDirs, std::string_view home);

// The folder the environment names: an absolute XDG_PICTURES_DIR, else the entry of
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config by default), else ~/Pictures; nullopt when it
// names none (no HOME). Only user-dirs.dirs is read, and only when it is a regular file: a
// pipe or a device there is never waited on.
std::optional<std::string> namedPicturesFolder(const PicturesEnvironment& environment);

// The folders a screenshot is tried in, in order: the pictures folder the system names, then
// the current one ("."), which is all there is when the system names none.
std::vector<std::string> screenshotFolders(const PicturesEnvironment& environment);

// ringhunt-YYYYMMDD-HHMMSS.png for `attempt` 1, with -2, -3 ... before .png after it.
std::string screenshotName(const tm& local, int attempt);

// The pictures folder the system names: on POSIX namedPicturesFolder's, on Windows the
// Pictures known folder (the environment is not asked there). One source a system.
std::optional<std::string> systemPicturesFolder(const PicturesEnvironment& environment);

struct SavedScreenshot {
  std::string path;
};

// Writes `screen` as a new file in `folder`, named for `local`, taking the next free
// suffix when a name is taken; an existing file is never opened. Permissions 0666 less
// the umask.
std::variant<SavedScreenshot, Status> saveScreenshot(const Screen& screen,
                                                     const std::string& folder, const tm& local);
// The same in the first of `folders` where the file can be made: whether a folder takes new
// files is known only by making one (Windows' read-only mark on a folder, for one, does not
// stop it). A failure once the file is made is not carried to the next folder; when no folder
// takes the file, the last one's failure ("save screenshot" on the file, or on the folder
// when no name could be had).
std::variant<SavedScreenshot, Status> saveScreenshot(const Screen& screen,
                                                     std::span<const std::string> folders,
                                                     const tm& local);

// One line for standard error on either outcome, the file's name in it quoted, cut when
// longer than any path the system takes, and its control bytes shown as '?'.
std::string describe(const std::variant<SavedScreenshot, Status>& outcome);

// The line of a screenshot the program ended without: still being written, or waiting its
// turn, when the wait at the end ran out.
std::string describeAbandoned();

// How long the end of the program waits for the screenshots asked for: room for a hundred
// at their usual pace, yet short enough that the end never looks hung.
inline constexpr std::chrono::milliseconds kScreenshotEndWait{2000};

// Saves copies of the screen on a thread of its own, in the order asked; `report` gets one
// line per screenshot. Destruction waits for the screenshots already asked for, at most
// `endWait`; those not done by then get describeAbandoned() each, and the thread, wherever
// it is stuck, is left behind to report nothing more.
class ScreenshotWriter {
 public:
  // Called on the writer's thread, and for the abandoned lines on the one destroying the
  // writer, perhaps while the writer's thread is still in it.
  using Report = std::function<void(std::string_view line)>;
  // Saves one screenshot and gives its line; called on the writer's thread.
  using Save = std::function<std::string(const Screen& screen, const tm& local)>;

  // Each into the folder `environment` names, looked at afresh for each one.
  ScreenshotWriter(PicturesEnvironment environment, Report report);
  ScreenshotWriter(Save save, Report report, std::chrono::milliseconds endWait);
  ~ScreenshotWriter();
  ScreenshotWriter(const ScreenshotWriter&) = delete;
  ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

  // Copies `screen` and returns at once; `local` is the moment to name it by.
  void save(const Screen& screen, const tm& local);

 private:
  // What the thread works on, shared with it so that a thread left behind still has it.
  struct Queue;

  std::shared_ptr<Queue> queue_;
  std::chrono::milliseconds endWait_;
  std::thread worker_;
};

}  // namespace ringhunt
