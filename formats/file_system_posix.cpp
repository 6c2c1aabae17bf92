// The file system over POSIX: identity by device and inode, links followed by readlink, new
// files and temporaries created 0666 less the umask with O_EXCL, truncation by ftruncate (after
// a close, on a second descriptor), rename (or link, when an existing file must be kept) to put
// them in place, configuration read with O_NONBLOCK and only when fstat calls it a regular
// file; and the standard descriptors reopened on /dev/null.
#include "formats/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace ringhunt {
namespace file_system {
namespace {

namespace fs = std::filesystem;

// The name a write to `path` lands on: symbolic links in its last part followed to their end,
// so the result is either a file that is no link or a name still free. A loop of links is
// left as it is, for the open to report.
std::string resolveLinks(const std::string& path) {
  constexpr int kMostLinks = 40;  // the kernel's own limit on a path's links
  fs::path place(path);
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat status {};
    if (::lstat(place.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return place.string();
    std::error_code error;
    const fs::path target = fs::read_symlink(place, error);
    if (error) return place.string();
    place = target.is_absolute() ? target : place.parent_path() / target;
  }
  return path;
}

// A terminal or a pipe, where a reader waits for each line; files are written in large blocks.
bool showsAtOnce(int fd) {
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0) return false;
  return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || ::isatty(fd) != 0;
}

// `fd` as a stream; on failure it is closed and `made`, when this open made it, removed.
OpenedFile streamOf(int fd, const std::string& made) {
  OpenedFile opened;
  if (fd < 0) {
    opened.error = errno;
    return opened;
  }
  struct stat status {};
  if (::fstat(fd, &status) == 0) opened.stream = ::fdopen(fd, "wb");
  if (opened.stream == nullptr) {
    opened.error = errno;
    ::close(fd);
    if (!made.empty()) ::unlink(made.c_str());
    return opened;
  }
  opened.regular = S_ISREG(status.st_mode);
  opened.showsAtOnce = showsAtOnce(fd);
  return opened;
}

}  // namespace

std::string reason(int error) { return std::strerror(error); }

FileIdentity identify(const std::string& path) {
  const fs::path place(resolveLinks(path));
  std::error_code ignored;
  FileIdentity identity;
  identity.kind = FileIdentity::Kind::kSpelling;
  identity.spelling = fs::absolute(place, ignored).lexically_normal().string();
  struct stat status {};
  const fs::path name = place.filename();
  const fs::path folder = place.has_parent_path() ? place.parent_path() : fs::path(".");
  // The kernel's own lookup first: the links of /dev/fd and /proc name a pipe or a socket by
  // no path that readlink gives.
  if (::stat(path.c_str(), &status) == 0 || ::stat(place.c_str(), &status) == 0) {
    // /dev/null, a terminal: written side by side without harm, as "-" on one is.
    if (S_ISCHR(status.st_mode)) return {};
    identity.kind = FileIdentity::Kind::kFile;
  } else if (!name.empty() && name != "." && name != ".." && ::stat(folder.c_str(), &status) == 0) {
    identity.kind = FileIdentity::Kind::kNameInFolder;
    identity.name = name.string();
  } else {
    return identity;
  }
  identity.device = status.st_dev;
  static_assert(sizeof status.st_ino <= sizeof identity.index);
  std::memcpy(identity.index.data(), &status.st_ino, sizeof status.st_ino);
  return identity;
}

FileIdentity identifyStandard(StandardStream which) {
  // Another name (/dev/stdout, /proc/self/fd/0, the file's own path) may reach it as well.
  const int fd = which == StandardStream::kInput ? STDIN_FILENO : STDOUT_FILENO;
  FileIdentity identity;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISCHR(status.st_mode)) return identity;
  identity.kind = FileIdentity::Kind::kFile;
  identity.device = status.st_dev;
  std::memcpy(identity.index.data(), &status.st_ino, sizeof status.st_ino);
  return identity;
}

FoundFile lookUp(const std::string& path) {
  FoundFile found;
  struct stat existing {};
  if (::stat(path.c_str(), &existing) != 0) {
    // A loop of links, a folder that is a file, one not to be searched: said as it is, where
    // an O_EXCL create would call a looping link "File exists".
    if (errno != ENOENT) found.error = errno;
    found.place = resolveLinks(path);  // a dangling link: the name it points to
    return found;
  }
  using Kind = FoundFile::Kind;
  found.kind = S_ISREG(existing.st_mode)   ? Kind::kRegular
               : S_ISDIR(existing.st_mode) ? Kind::kFolder
                                           : Kind::kOther;
  // A regular file is reached by its own name; anything else is opened as named: the links of
  // /dev/fd and /proc (a process substitution, /dev/stdout on a pipe) point to no path.
  found.place = found.kind == Kind::kRegular ? resolveLinks(path) : path;
  if (found.kind == Kind::kRegular &&
      ::faccessat(AT_FDCWD, found.place.c_str(), W_OK, AT_EACCESS) != 0) {
    found.writeRefused = errno;
  }
  return found;
}

OpenedFile createExclusive(const std::string& path) {
  return streamOf(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666), path);
}

OpenedFile openExisting(const std::string& path) {
  return streamOf(::open(path.c_str(), O_WRONLY | O_CLOEXEC), {});
}

OpenedFile createTemporaryBeside(const std::string& path, std::string& temporary) {
  const fs::path place(path);
  std::random_device entropy;
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", entropy());
    temporary = (place.parent_path() / ("." + place.filename().string() + suffix)).string();
    OpenedFile opened = createExclusive(temporary);
    if (opened.error != EEXIST) {
      if (opened.stream == nullptr) temporary.clear();
      return opened;
    }
  }
  temporary.clear();
  return {nullptr, EEXIST};
}

bool prepareStandardOutput(std::FILE* standardOutput) {
  return showsAtOnce(fileno(standardOutput));
}

int truncateTo(std::FILE* stream, std::uint64_t size) {
  return ::ftruncate(fileno(stream), static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int closeAndCut(std::FILE* stream, const std::function<std::uint64_t(std::uint64_t size)>& keep) {
  // A second descriptor outlives the stream, so the cut comes after anything its close writes.
  const int held = ::fcntl(fileno(stream), F_DUPFD_CLOEXEC, 0);
  const int closed = std::fclose(stream) == 0 ? 0 : errno;
  if (held < 0) return closed;
  struct stat status {};
  if (::fstat(held, &status) == 0 && S_ISREG(status.st_mode)) {
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const std::uint64_t kept = keep(size);
    if (kept < size) ::ftruncate(held, static_cast<off_t>(kept));
  }
  ::close(held);
  return closed;
}

int putInPlace(const std::string& temporary, const std::string& place, ExistingFile ifExists) {
  if (ifExists == ExistingFile::kReplace) {
    return ::rename(temporary.c_str(), place.c_str()) == 0 ? 0 : errno;
  }
  // link refuses to replace a file that appeared meanwhile; rename would not.
  if (::link(temporary.c_str(), place.c_str()) != 0) return errno;
  ::unlink(temporary.c_str());
  return 0;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

bool readRegularFile(const std::string& path,
                     const std::function<void(std::string_view bytes)>& consume) {
  // O_NONBLOCK: a pipe planted under the name cannot hold the reader.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool readWhole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  std::array<char, 64 * 1024> buffer{};
  while (readWhole) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      readWhole = got == 0;
      break;
    }
    consume(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
  ::close(fd);
  return readWhole;
}

std::string insideFolder(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace file_system

void keepStandardDescriptorsOpen() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free number, which is this one; anything else is not ours.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

}  // namespace ringhunt
