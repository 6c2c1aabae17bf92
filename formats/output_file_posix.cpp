// Output files over POSIX: identity by device and inode, links followed by readlink, new files
// and temporaries created 0666 less the umask with O_EXCL, truncation deferred to ftruncate,
// rename (or link, when an existing file must be kept) to put them in place; and the
// standard descriptors reopened on /dev/null.
#include "formats/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <utility>

#include "formats/output_file_system.h"

namespace ringhunt {
namespace output_system {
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

// A new file beside `path`, made with O_EXCL so it is ours alone and the umask applies.
int createTemporary(const std::string& path, std::string& temporary) {
  const fs::path place(path);
  std::random_device entropy;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", entropy());
    temporary = (place.parent_path() / ("." + place.filename().string() + suffix)).string();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A terminal or a pipe, where a reader waits for each line; files are written in large blocks.
bool showsAtOnce(int fd) {
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0) return false;
  return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || ::isatty(fd) != 0;
}

}  // namespace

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

std::variant<OpenedOutput, std::string> openNamed(const OutputRequest& request, bool overwrite) {
  struct stat existing {};
  bool exists = ::stat(request.path.c_str(), &existing) == 0;
  // A loop of links, a folder that is a file, one not to be searched: said as it is, where the
  // O_EXCL below would call a looping link "File exists".
  if (!exists && errno != ENOENT) return reason();
  // A regular file is reached by its own name, so a whole file's temporary goes beside it, and
  // a dangling link by the name it points to. Anything else is opened as named: the links of
  // /dev/fd and /proc (a process substitution, /dev/stdout on a pipe) point to no path.
  const std::string place =
      exists && !S_ISREG(existing.st_mode) ? request.path : resolveLinks(request.path);
  if (exists && !overwrite) return std::string(std::strerror(EEXIST));
  if (exists && S_ISDIR(existing.st_mode)) return std::string(std::strerror(EISDIR));
  // A rename needs only the folder's permission; a file its owner protected from writing (or
  // that this user may not write) is not replaced behind its back, as a stream is not.
  if (exists && S_ISREG(existing.st_mode) && request.kind == OutputKind::kWhole &&
      ::faccessat(AT_FDCWD, place.c_str(), W_OK, AT_EACCESS) != 0) {
    return reason();
  }

  int fd = -1;
  std::string temporary;
  // Devices and pipes are written in place: a rename would put a plain file where they are.
  const bool inPlace =
      request.kind == OutputKind::kStream || (exists && !S_ISREG(existing.st_mode));
  bool created = false;
  if (inPlace) {
    // A new file is made with O_EXCL so that the file removed if the run never begins is
    // surely this run's; an existing one keeps its content until begin.
    fd = exists ? -1 : ::open(place.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = fd >= 0;
    if (fd < 0 && !exists && errno == EEXIST && !overwrite) return reason();
    if (fd < 0 && (exists || errno == EEXIST)) {
      exists = true;
      fd = ::open(place.c_str(), O_WRONLY | O_CLOEXEC);
    }
  } else {
    fd = createTemporary(place, temporary);
  }
  if (fd < 0) return reason();
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const std::string why = reason();
    ::close(fd);
    if (created) ::unlink(place.c_str());
    return why;
  }
  std::FILE* stream = ::fdopen(fd, "wb");
  if (stream == nullptr) {
    const std::string why = reason();
    ::close(fd);
    if (!temporary.empty()) ::unlink(temporary.c_str());
    if (created) ::unlink(place.c_str());
    return why;
  }
  OpenedOutput opened;
  opened.stream = stream;
  opened.created = created;
  opened.inPlace = inPlace;
  opened.regular = S_ISREG(status.st_mode);
  opened.showsAtOnce = showsAtOnce(fd);
  opened.temporary = std::move(temporary);
  opened.place = place;
  return opened;
}

bool prepareStandardOutput(std::FILE* standardOutput) {
  return showsAtOnce(fileno(standardOutput));
}

bool emptyFile(std::FILE* stream) { return ::ftruncate(fileno(stream), 0) == 0; }

bool putInPlace(const std::string& temporary, const std::string& place, bool overwrite) {
  if (overwrite) return ::rename(temporary.c_str(), place.c_str()) == 0;
  // link refuses to replace a file that appeared meanwhile; rename would not.
  if (::link(temporary.c_str(), place.c_str()) != 0) return false;
  ::unlink(temporary.c_str());
  return true;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace output_system

void keepStandardDescriptorsOpen() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free number, which is this one; anything else is not ours.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

}  // namespace ringhunt
