// Screenshots: the pictures folder as the desktop names it, a file name that never
// overwrites, the 1600 x 1200 picture of the screen in the exact palette, and a worker
// thread that encodes and writes it while the game goes on.
#pragma once
#include <time.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "formats/png.h"
#include "platform/screen.h"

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

// The folder of the last well-formed XDG_PICTURES_DIR line of a user-dirs.dirs text
// (`XDG_PICTURES_DIR="$HOME/Pictures"` or an absolute path in quotes, backslash escaping the
// next character), $HOME replaced by `home`; nullopt when there is none.
std::optional<std::string> picturesEntry(std::string_view userDirs, std::string_view home);

// The folder the environment names: an absolute XDG_PICTURES_DIR, else the entry of
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config by default), else ~/Pictures; nullopt when it
// names none (no HOME). Only user-dirs.dirs is read, and only its first 64 KiB.
std::optional<std::string> namedPicturesFolder(const PicturesEnvironment& environment);

// namedPicturesFolder when it is a folder this process may write to, else ".".
std::string screenshotFolder(const PicturesEnvironment& environment);

// ringhunt-YYYYMMDD-HHMMSS.png for `attempt` 1, with -2, -3 ... before .png after it.
std::string screenshotName(const tm& local, int attempt);

struct SavedScreenshot {
  std::string path;
};
struct ScreenshotFailure {
  std::string path;  // the folder when no name could be had
  std::string reason;
};

// Writes `screen` as a new file in `folder`, named for `local`, taking the next free
// suffix when a name is taken; an existing file is never opened. Permissions 0666 less
// the umask.
std::variant<SavedScreenshot, ScreenshotFailure> saveScreenshot(const Screen& screen,
                                                                const std::string& folder,
                                                                const tm& local);

// One line for standard error on either outcome.
std::string describe(const std::variant<SavedScreenshot, ScreenshotFailure>& outcome);

// Saves copies of the screen on a thread of its own, in the order asked, each into the
// folder `environment` names (looked at afresh for each one); `report` gets one line per
// screenshot, on that thread. Destruction waits for the screenshots already asked for.
class ScreenshotWriter {
 public:
  using Report = std::function<void(std::string_view line)>;
  ScreenshotWriter(PicturesEnvironment environment, Report report);
  ~ScreenshotWriter();
  ScreenshotWriter(const ScreenshotWriter&) = delete;
  ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

  // Copies `screen` and returns at once; `local` is the moment to name it by.
  void save(const Screen& screen, const tm& local);

 private:
  struct Job {
    Screen screen;
    tm local;
  };
  void run();

  PicturesEnvironment environment_;
  Report report_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace ringhunt
