// The kept games' folder on a POSIX system: the XDG data folder, entries by lstat so a link
// is seen as a link, reads through O_NOFOLLOW | O_NONBLOCK and fstat so a link, a pipe or a
// device is never read or waited on, and a recording held by flock, which readers ignore.
#include "hosts/native/games_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "formats/file_system.h"

namespace ringhunt {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing comes back as an empty string, not nullopt, so dataFolderOf has to
  // test for emptiness itself.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Reads errno at the moment of the call, so it has to run before any cleanup that could set errno
// anew.
std::string reason() { return file_system::reason(errno); }

// A failure told by the system's or this file's words alone.
Status failed(std::string why) { return Status::message(std::move(why), 1); }

}  // namespace

DataEnvironment DataEnvironment::fromProcess() {
  return {variable("XDG_DATA_HOME"), variable("HOME"), std::nullopt};
}

std::optional<std::string> dataFolderOf(const DataEnvironment& environment) {
  if (environment.dataHome && environment.dataHome->starts_with('/')) {
    return file_system::insideFolder(*environment.dataHome, "ringhunt");
  }
  if (!environment.home || environment.home->empty()) return std::nullopt;
  return file_system::insideFolder(file_system::insideFolder(*environment.home, ".local/share"),
                                   "ringhunt");
}

// Works upwards by recursion: for a missing /a/b/c it first sees to /a/b, which first sees to /a,
// and it stops at the first folder that exists. stat follows links, so a link to a folder counts
// as a folder.
Status makeFolders(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {};
    return failed("it is not a folder");
  }
  const std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (Status made = makeFolders(path.substr(0, slash)); !made.ok()) return made;
  }
  // EEXIST is no failure here: another run may have made the folder between the stat above and
  // this call.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return failed(reason());
  return {};
}

std::variant<std::vector<FolderEntry>, Status> folderEntries(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return failed(reason());
  std::vector<FolderEntry> entries;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry found;
    found.name = name;
    struct stat info {};
    // An entry whose details cannot be read, for example one deleted since readdir named it, is
    // still listed, with regular false and zeros for the rest.
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      found.regular = S_ISREG(info.st_mode);
      found.size = static_cast<std::uint64_t>(info.st_size);
      found.identity = static_cast<std::uint64_t>(info.st_ino);
      found.modified =
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
      found.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    }
    entries.push_back(std::move(found));
  }
  closedir(dir);
  return entries;
}

std::variant<std::string, Status> readSmallRegularFile(const std::string& path,
                                                       std::uint64_t limit) {
  // O_NONBLOCK keeps the open from waiting for a pipe's other end. The checks below ask the opened
  // descriptor, not the path, so they judge the very file that is read even if the name passes to
  // another meanwhile.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return failed(errno == ELOOP ? "a symbolic link" : reason());
  }
  struct stat info {};
  std::string failure;
  std::string bytes;
  if (fstat(fd, &info) != 0) {
    failure = reason();
  } else if (!S_ISREG(info.st_mode)) {
    failure = "not a regular file";
  } else if (static_cast<std::uint64_t>(info.st_size) > limit) {
    failure = "larger than a recording may be (" + std::to_string(limit >> 20) + " MB)";
  } else {
    std::array<char, 64 * 1024> buffer{};
    for (;;) {
      const ssize_t got = read(fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failure = reason();
      if (got <= 0) break;
      bytes.append(buffer.data(), static_cast<std::size_t>(got));
      // The file may have grown since its size was checked; counting again keeps at most one 64
      // KiB buffer beyond the limit in memory.
      if (bytes.size() > limit) {
        failure = "larger than a recording may be";
        break;
      }
    }
  }
  close(fd);
  if (!failure.empty()) {
    return failed(std::move(failure));
  }
  return bytes;
}

// flock's lock belongs to the open file, so closing the descriptor here also releases the lock, on
// the early returns of create and takeOver as well.
struct HeldFile::Handle {
  int fd = -1;
  ~Handle() {
    if (fd >= 0) close(fd);
  }
};

HeldFile::HeldFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
// Defaulted here because unique_ptr needs the complete Handle to delete it. A moved-from HeldFile
// has a null handle, which write, truncate and sync would dereference.
HeldFile::HeldFile(HeldFile&&) noexcept = default;
HeldFile& HeldFile::operator=(HeldFile&&) noexcept = default;
HeldFile::~HeldFile() = default;

std::variant<HeldFile, Status> HeldFile::create(const std::string& path) {
  auto handle = std::make_unique<Handle>();
  // O_EXCL refuses any existing name, even a dangling link. O_APPEND puts each write at the file's
  // current end, so writing carries on correctly after truncate.
  handle->fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
  if (handle->fd < 0) {
    Status failure = failed(reason());
    if (errno == EEXIST) failure.kind = Status::Kind::kExists;
    return failure;
  }
  // A file made a moment ago cannot be held elsewhere; the lock still fails on a file
  // system without locks, where the file must not look abandoned to the next run.
  if (flock(handle->fd, LOCK_EX | LOCK_NB) != 0) {
    Status failure = failed(reason());
    unlink(path.c_str());
    return failure;
  }
  return HeldFile(std::move(handle));
}

std::variant<HeldFile, Status> HeldFile::takeOver(const std::string& path) {
  auto handle = std::make_unique<Handle>();
  handle->fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (handle->fd < 0) return failed(reason());
  struct stat info {};
  if (fstat(handle->fd, &info) != 0 || !S_ISREG(info.st_mode)) return failed("not a regular file");
  if (flock(handle->fd, LOCK_EX | LOCK_NB) != 0) {
    Status failure = failed(reason());
    if (errno == EWOULDBLOCK) failure.kind = Status::Kind::kBusy;
    return failure;
  }
  return HeldFile(std::move(handle));
}

bool HeldFile::heldElsewhere(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // A shared lock clashes only with an exclusive one, so two runs asking at once do not take each
  // other for a holder. A lock granted here goes again with the close.
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

Status HeldFile::write(std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = ::write(handle_->fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // The reason is taken before fstat and truncate can change errno; a return of 0 sets no
      // errno, hence the fixed words.
      Status failure = failed(wrote < 0 ? reason() : "nothing written");
      struct stat status {};
      if (::fstat(handle_->fd, &status) == 0) {
        const auto size = static_cast<std::uint64_t>(status.st_size);
        // If 4 bytes of "a\nbcd\n" were written, "a\nbc" has a torn tail of 2, so "bc" is cut and
        // "a\n" stays. Only this call's bytes are looked at, so the file ends on a whole line only
        // if it did so before the call.
        const std::uint64_t torn = tornTail(bytes.substr(0, done));
        if (torn > 0 && torn <= size) truncate(size - torn);
      }
      return failure;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return {};
}

Status HeldFile::truncate(std::uint64_t size) {
  if (ftruncate(handle_->fd, static_cast<off_t>(size)) == 0) return {};
  return failed(reason());
}

Status HeldFile::sync() {
  // EINVAL means the file is of a kind that cannot be synced, which is not counted as a failure.
  if (fdatasync(handle_->fd) == 0 || errno == EINVAL) return {};
  return failed(reason());
}

}  // namespace ringhunt
