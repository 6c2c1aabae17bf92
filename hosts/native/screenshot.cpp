// Screenshots apart from the file system: the pictures folder's entry read from
// user-dirs.dirs, the names and the claiming of one, the picture written whole or removed, the
// lines that tell of them, and the writer's thread with its bounded wait at the end.
#include "hosts/native/screenshot.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "formats/file_system.h"
#include "platform/quoted.h"

namespace ringhunt {
namespace {

using file_system::insideFolder;
// Turns a copied screen into a new PNG file and a line telling how it went. A caller queues a copy
// under the mutex; the worker thread takes it out, picks the folders afresh from the environment,
// claims a name, writes the picture and reports the line with the mutex released. The folder
// search goes from the variables through a line-by-line reader to a default under home. The
// destructor and the worker share the queue's stage and flags, which settle who reports a
// screenshot that is still unfinished when the wait ends.
constexpr std::string_view kSaving = "save screenshot";

// Past this many screenshots in one second the folder is taken to be unusable.
constexpr int kMaxAttempts = 1000;

// A variable set to nothing counts as unset, so later choices never see an empty string from here.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

bool absolute(const std::optional<std::string>& path) {
  return path && !path->empty() && (*path)[0] == '/';
}

// The quoted value of one `XDG_PICTURES_DIR="..."` line, or nullopt.
std::optional<std::string> entryValue(std::string_view line, std::string_view home) {
  constexpr std::string_view kKey = "XDG_PICTURES_DIR";
  const auto skipBlanks = [&line] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skipBlanks();
  // Only the prefix is matched here; a longer key such as XDG_PICTURES_DIRS fails at the '=' test
  // below, where an 'S' is left over.
  if (!line.starts_with(kKey)) return std::nullopt;
  line.remove_prefix(kKey.size());
  skipBlanks();
  if (line.empty() || line.front() != '=') return std::nullopt;
  line.remove_prefix(1);
  skipBlanks();
  if (line.empty() || line.front() != '"') return std::nullopt;
  line.remove_prefix(1);
  std::string value;
  if (line.starts_with("$HOME")) {
    // Without a home, an entry built on $HOME is refused, while one with an absolute path still
    // counts.
    if (home.empty()) return std::nullopt;
    value = home;
    line.remove_prefix(5);
    // $HOME must end at a slash or the closing quote, so "$HOMER/x" is not taken as home followed
    // by "R/x".
    if (!line.empty() && line.front() != '/' && line.front() != '"') return std::nullopt;
    // A home written with a slash at its end ("/home/p/") still gives "/home/p/Pictures".
    while (!line.empty() && line.front() == '/' && !value.empty() && value.back() == '/')
      value.pop_back();
  } else if (line.empty() || line.front() != '/') {
    // A relative path is no entry, since nothing says what it would be relative to.
    return std::nullopt;
  }
  for (;;) {
    if (line.empty()) return std::nullopt;  // no closing quote
    const char c = line.front();
    line.remove_prefix(1);
    if (c == '"') break;
    // The character after a backslash is taken as it is, so an escaped quote does not end the
    // value.
    if (c == '\\') {
      if (line.empty()) return std::nullopt;
      value += line.front();
      line.remove_prefix(1);
    } else {
      value += c;
    }
  }
  skipBlanks();
  // Anything but blanks after the closing quote spoils the line, except the '\r' left by a CRLF
  // line end.
  if (!line.empty() && line != "\r") return std::nullopt;
  return value;
}

}  // namespace

PicturesEnvironment PicturesEnvironment::fromProcess() {
  return {variable("XDG_PICTURES_DIR"), variable("XDG_CONFIG_HOME"), variable("HOME")};
}

// A piece may end in the middle of a line; `line_` then keeps the start until a later call or
// finish() completes it.
void PicturesEntryReader::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    // Checked before appending, so `line_` never grows past the limit. The flag stays up until the
    // newline, which keeps the tail of a long line from being read as a line of its own.
    if (!overLong_ && line_.size() + piece.size() > kUserDirsLineLimit) {
      overLong_ = true;
      line_.clear();
    }
    if (!overLong_) line_ += piece;
    if (end == std::string_view::npos) return;
    endLine();
    bytes.remove_prefix(end + 1);
  }
}

void PicturesEntryReader::endLine() {
  if (!overLong_) {
    // Only a well-formed line replaces `found_`, so a broken one further down leaves an earlier
    // entry standing.
    if (auto value = entryValue(line_, home_)) found_ = std::move(value);
  }
  line_.clear();
  overLong_ = false;
}

std::optional<std::string> PicturesEntryReader::finish() {
  endLine();
  return found_;
}

std::optional<std::string> picturesEntry(std::string_view userDirs, std::string_view home) {
  PicturesEntryReader reader(home);
  reader.feed(userDirs);
  return reader.finish();
}

std::optional<std::string> namedPicturesFolder(const PicturesEnvironment& environment) {
  if (absolute(environment.picturesDir)) return environment.picturesDir;
  const bool haveHome = absolute(environment.home);
  std::optional<std::string> config;
  if (absolute(environment.configHome)) {
    config = environment.configHome;
  } else if (haveHome) {
    config = insideFolder(*environment.home, ".config");
  }
  if (config) {
    PicturesEntryReader reader(haveHome ? *environment.home : "");
    // The entry counts only after the whole file was read; on a failure the reader may hold a
    // partial text, and its result is not asked for.
    if (file_system::readRegularFile(insideFolder(*config, "user-dirs.dirs"),
                                     [&reader](std::string_view bytes) { reader.feed(bytes); })) {
      if (auto entry = reader.finish()) return entry;
    }
  }
  if (haveHome) return insideFolder(*environment.home, "Pictures");
  return std::nullopt;
}

std::vector<std::string> screenshotFolders(const PicturesEnvironment& environment) {
  std::vector<std::string> folders;
  if (auto named = systemPicturesFolder(environment)) folders.push_back(std::move(*named));
  folders.emplace_back(".");
  return folders;
}

std::string screenshotName(const tm& local, int attempt) {
  char suffix[16] = "";
  if (attempt > 1) std::snprintf(suffix, sizeof suffix, "-%d", attempt);
  char name[80];
  // tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 gives 202401.
  std::snprintf(name, sizeof name, "ringhunt-%04d%02d%02d-%02d%02d%02d%s.png", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, suffix);
  return name;
}

std::variant<SavedScreenshot, Status> saveScreenshot(const Screen& screen,
                                                     const std::string& folder, const tm& local) {
  return saveScreenshot(screen, std::span(&folder, 1), local);
}

std::variant<SavedScreenshot, Status> saveScreenshot(const Screen& screen,
                                                     std::span<const std::string> folders,
                                                     const tm& local) {
  std::string path;
  std::FILE* file = nullptr;
  // The answer when `folders` is empty; otherwise each folder that fails replaces it, so the last
  // failure is returned.
  Status unclaimed = Status::failed(std::string(kSaving), ".", "no folder to save in");
  for (const std::string& folder : folders) {
    for (int attempt = 1; file == nullptr; ++attempt) {
      if (attempt > kMaxAttempts) {
        unclaimed = Status::failed(std::string(kSaving), folder, "every name is taken");
        break;
      }
      const std::string name = screenshotName(local, attempt);
      // For the current folder the path stays the bare name, which is also how the report shows
      // it.
      path = folder == "." ? name : insideFolder(folder, name);
      const file_system::OpenedFile made = file_system::createExclusive(path);
      file = made.stream;
      // Only a taken name is worth another number. Any other error would meet the next name too,
      // so the search moves on to the next folder.
      if (file == nullptr && made.error != EEXIST) {
        unclaimed = Status::failed(std::string(kSaving), path, file_system::reason(made.error));
        break;
      }
    }
    if (file != nullptr) break;
  }
  if (file == nullptr) return unclaimed;
  std::string failure = writeScreenPng(screen, file, kScreenshotBlock).reason;
  // Buffered bytes may reach the disk only here, so a full disk can first show at the flush.
  if (failure.empty() && (std::fflush(file) != 0 || std::ferror(file))) {
    failure = std::strerror(errno);
  }
  // The file is closed even after a failure, and a close error is kept only when there is no
  // earlier reason to hide.
  if (std::fclose(file) != 0 && failure.empty()) failure = std::strerror(errno);
  if (!failure.empty()) {
    file_system::removeFile(path);  // no half-written picture is left behind
    return Status::failed(std::string(kSaving), path, failure);
  }
  return SavedScreenshot{path};
}

std::string describe(const std::variant<SavedScreenshot, Status>& outcome) {
  if (const auto* saved = std::get_if<SavedScreenshot>(&outcome)) {
    return "ringhunt: screenshot saved to " + quotedPath(saved->path);
  }
  return reportLine("ringhunt", std::get<Status>(outcome));
}

std::string describeAbandoned() {
  return reportLine(
      "ringhunt", Status::failed(std::string(kSaving), {}, "the game ended before it was written"));
}

// The mutex guards `jobs`, `stage` and both flags. `save` and `report` are const and are called
// without it.
struct ScreenshotWriter::Queue {
  enum class Stage { kIdle, kSaving, kReporting };
  struct Job {
    Screen screen;
    tm local;
  };

  Queue(Save s, Report r) : save(std::move(s)), report(std::move(r)) {}
  void run();

  const Save save;
  const Report report;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job> jobs;
  Stage stage = Stage::kIdle;
  bool stopping = false;
  bool abandoned = false;
};

// The line is written outside the lock, so a stuck standard error holds only this thread.
void ScreenshotWriter::Queue::run() {
  std::unique_lock lock(mutex);
  for (;;) {
    // Stopping alone does not end the loop: jobs still queued are worked off first, unless the
    // destructor has given up on them.
    changed.wait(lock, [this] { return stopping || !jobs.empty(); });
    if (jobs.empty() || abandoned) return;
    const Job job = std::move(jobs.front());
    jobs.pop_front();
    stage = Stage::kSaving;
    lock.unlock();
    const std::string line = save(job.screen, job.local);
    lock.lock();
    // The destructor has already counted this job and reports it as abandoned, so a line from here
    // would be a second one.
    if (abandoned) return;
    stage = Stage::kReporting;
    lock.unlock();
    report(line);
    lock.lock();
    stage = Stage::kIdle;
    // Wakes the destructor, which waits on the same condition variable for the idle stage.
    changed.notify_all();
  }
}

ScreenshotWriter::ScreenshotWriter(PicturesEnvironment environment, Report report)
    : ScreenshotWriter(
          [environment = std::move(environment)](const Screen& screen, const tm& local) {
            return describe(saveScreenshot(screen, screenshotFolders(environment), local));
          },
          std::move(report), kScreenshotEndWait) {}

// The thread's lambda holds its own shared_ptr, so the queue outlives the writer if the thread is
// detached.
ScreenshotWriter::ScreenshotWriter(Save save, Report report, std::chrono::milliseconds endWait)
    : queue_(std::make_shared<Queue>(std::move(save), std::move(report))),
      endWait_(endWait),
      worker_([queue = queue_] { queue->run(); }) {}

ScreenshotWriter::~ScreenshotWriter() {
  bool abandon = false;
  int left = 0;
  {
    std::unique_lock lock(queue_->mutex);
    queue_->stopping = true;
    queue_->changed.notify_all();
    const bool done = queue_->changed.wait_for(lock, endWait_, [this] {
      return queue_->jobs.empty() && queue_->stage == Queue::Stage::kIdle;
    });
    if (!done) {
      abandon = true;
      queue_->abandoned = true;
      // With three jobs waiting and one in kSaving this gives 4. A job in kReporting is not
      // counted, as its own line is already on its way.
      left =
          static_cast<int>(queue_->jobs.size()) + (queue_->stage == Queue::Stage::kSaving ? 1 : 0);
      queue_->jobs.clear();
    }
  }
  if (!abandon) {
    // The queue is empty and idle with `stopping` set, so the worker returns promptly and the join
    // is short.
    worker_.join();
    return;
  }
  // A std::thread destroyed while still joinable ends the program, so a stuck worker is let go.
  worker_.detach();
  for (int i = 0; i < left; ++i) queue_->report(describeAbandoned());
}

void ScreenshotWriter::save(const Screen& screen, const tm& local) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->jobs.push_back({screen, local});
  }
  queue_->changed.notify_all();
}

}  // namespace ringhunt
