// Screenshots on disk. The name is claimed exclusively (screenshot_system.h), so an existing
// file, or a link planted under the name, is never written through.
#include "hosts/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosts/screenshot_system.h"

namespace ringhunt {
namespace {

// Picks a folder for screenshots, names each file by the local time and writes it as a PNG on a
// worker thread. save() queues a job under mutex_ and wakes the worker; run() takes the jobs in
// order, looks up the folder, saves and passes report_ one line about the outcome. The helpers
// above the class's methods read the pictures folder from environment variables and the desktop's
// user-dirs.dirs, each unusable answer falling through to the next choice.
constexpr std::size_t kUserDirsLimit = 64 * 1024;
// Past this many screenshots in one second the folder is taken to be unusable.
constexpr int kMaxAttempts = 1000;

// A variable set to nothing counts as unset, so callers go on to their next choice.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// A relative path counts as none given: its meaning would change with the working directory.
bool absolute(const std::optional<std::string>& path) {
  return path && !path->empty() && (*path)[0] == '/';
}

std::string readHead(const std::string& path, std::size_t limit) {
  std::string text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  text.resize(limit);
  // Cut to the bytes really read, so a short file leaves no zero bytes at the end.
  text.resize(std::fread(text.data(), 1, limit, file));
  std::fclose(file);
  return text;
}

// The quoted value of one `XDG_PICTURES_DIR="..."` line, or nullopt.
std::optional<std::string> entryValue(std::string_view line, std::string_view home) {
  constexpr std::string_view kKey = "XDG_PICTURES_DIR";
  const auto skipBlanks = [&line] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skipBlanks();
  if (!line.starts_with(kKey)) return std::nullopt;
  line.remove_prefix(kKey.size());
  skipBlanks();
  // A longer name that begins with the key, such as XDG_PICTURES_DIR2, passes the prefix test and
  // is refused here.
  if (line.empty() || line.front() != '=') return std::nullopt;
  line.remove_prefix(1);
  skipBlanks();
  if (line.empty() || line.front() != '"') return std::nullopt;
  line.remove_prefix(1);
  std::string value;
  if (line.starts_with("$HOME")) {
    if (home.empty()) return std::nullopt;
    value = home;
    line.remove_prefix(5);
    // With home /home/u, $HOME/Pics becomes /home/u/Pics, but $HOMEDIR/Pics is refused, as it
    // names another variable.
    if (!line.empty() && line.front() != '/' && line.front() != '"') return std::nullopt;
  } else if (line.empty() || line.front() != '/') {
    return std::nullopt;
  }
  for (;;) {
    if (line.empty()) return std::nullopt;  // no closing quote
    const char c = line.front();
    line.remove_prefix(1);
    if (c == '"') break;
    // A backslash makes the next character literal, so an escaped quote does not end the value.
    if (c == '\\') {
      if (line.empty()) return std::nullopt;
      value += line.front();
      line.remove_prefix(1);
    } else {
      value += c;
    }
  }
  skipBlanks();
  if (!line.empty() && line != "\r") return std::nullopt;
  return value;
}

}  // namespace

PicturesEnvironment PicturesEnvironment::fromProcess() {
  return {variable("XDG_PICTURES_DIR"), variable("XDG_CONFIG_HOME"), variable("HOME")};
}

std::optional<std::string> picturesEntry(std::string_view userDirs, std::string_view home) {
  std::optional<std::string> found;
  while (!userDirs.empty()) {
    const std::size_t end = userDirs.find('\n');
    // A later valid entry replaces an earlier one, as when a shell runs the file; an invalid line
    // leaves the earlier one standing.
    if (auto value = entryValue(userDirs.substr(0, end), home)) found = std::move(value);
    // Without this stop, npos + 1 would wrap to 0, remove nothing and loop forever on the last
    // line.
    if (end == std::string_view::npos) break;
    userDirs.remove_prefix(end + 1);
  }
  return found;
}

std::optional<std::string> namedPicturesFolder(const PicturesEnvironment& environment) {
  if (absolute(environment.picturesDir)) return environment.picturesDir;
  const bool haveHome = absolute(environment.home);
  std::optional<std::string> config;
  if (absolute(environment.configHome)) {
    config = environment.configHome;
  } else if (haveHome) {
    config = *environment.home + "/.config";
  }
  if (config) {
    const std::string text = readHead(*config + "/user-dirs.dirs", kUserDirsLimit);
    // Without an absolute home the empty string is passed, which makes entryValue refuse entries
    // that start with $HOME.
    if (auto entry = picturesEntry(text, haveHome ? *environment.home : "")) return entry;
  }
  if (haveHome) return *environment.home + "/Pictures";
  return std::nullopt;
}

std::string screenshotFolder(const PicturesEnvironment& environment) {
  const auto named = systemPicturesFolder(environment);
  return named && writableFolder(*named) ? *named : ".";
}

// The first attempt has no suffix: at 14:07:09 the name ends in -140709.png, and the second
// attempt's in -140709-2.png.
std::string screenshotName(const tm& local, int attempt) {
  char suffix[16] = "";
  if (attempt > 1) std::snprintf(suffix, sizeof suffix, "-%d", attempt);
  char name[80];
  std::snprintf(name, sizeof name, "ringhunt-%04d%02d%02d-%02d%02d%02d%s.png", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, suffix);
  return name;
}

std::variant<SavedScreenshot, ScreenshotFailure> saveScreenshot(const Screen& screen,
                                                                const std::string& folder,
                                                                const tm& local) {
  std::string path;
  std::FILE* file = nullptr;
  for (int attempt = 1; file == nullptr; ++attempt) {
    if (attempt > kMaxAttempts) return ScreenshotFailure{folder, "every name is taken"};
    path = (folder == "." ? "" : folder + "/") + screenshotName(local, attempt);
    file = createNewFile(path);
    // Only a taken name is worth another attempt; other errors end the save at once.
    if (file == nullptr && errno != EEXIST) return ScreenshotFailure{path, std::strerror(errno)};
  }
  std::optional<std::string> failure = writeScreenPng(screen, file, kScreenshotBlock);
  // Flushing brings out errors on bytes still buffered, which would otherwise pass as a saved
  // picture.
  if (!failure && (std::fflush(file) != 0 || std::ferror(file))) failure = std::strerror(errno);
  if (std::fclose(file) != 0 && !failure) failure = std::strerror(errno);
  if (failure) {
    removeFile(path);  // no half-written picture is left behind
    return ScreenshotFailure{path, *failure};
  }
  return SavedScreenshot{path};
}

std::string describe(const std::variant<SavedScreenshot, ScreenshotFailure>& outcome) {
  if (const auto* saved = std::get_if<SavedScreenshot>(&outcome)) {
    return "ringhunt: screenshot saved to " + saved->path;
  }
  const auto& failed = std::get<ScreenshotFailure>(outcome);
  return "ringhunt: cannot save screenshot " + failed.path + ": " + failed.reason;
}

// The thread starts in the initializer list, so the members run() uses must be declared before
// worker_ in the class.
ScreenshotWriter::ScreenshotWriter(PicturesEnvironment environment, Report report)
    : environment_(std::move(environment)),
      report_(std::move(report)),
      worker_([this] { run(); }) {}

// Jobs already queued are still written before join returns, since run() leaves only once the
// queue is empty.
ScreenshotWriter::~ScreenshotWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void ScreenshotWriter::save(const Screen& screen, const tm& local) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({screen, local});
  }
  wake_.notify_one();
}

void ScreenshotWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // The wait ends with an empty queue only when stopping_ is set.
    if (jobs_.empty()) return;
    const Job job = jobs_.front();
    jobs_.pop_front();
    // Unlocked while the file is written, so save() does not wait for the disk.
    lock.unlock();
    const std::string folder = screenshotFolder(environment_);
    report_(describe(saveScreenshot(job.screen, folder, job.local)));
    lock.lock();
  }
}

}  // namespace ringhunt
