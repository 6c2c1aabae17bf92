// Output files over POSIX: identity by device and inode, links followed by readlink, new files
// and temporaries created 0666 less the umask with O_EXCL, truncation deferred to ftruncate,
// rename (or link, when an existing file must be kept) to put them in place; and the
// standard descriptors reopened on /dev/null.
#include "formats/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>
#include <vector>

#include "formats/quoted.h"

namespace ringhunt {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileBufferBytes = 1 << 16;

std::string reason() { return std::strerror(errno); }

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

// What two names are compared by: the file itself when it exists, else the folder it would
// be made in and its name there; when that folder does not exist either (the name cannot be
// created), its spelling, which is also what such a name is compared with. A standard stream
// on a terminal or another device is no file of the player's and is compared with nothing.
struct FileIdentity {
  enum class Kind { kNone, kFile, kNameInFolder, kSpelling } kind = Kind::kNone;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  std::string spelling;  // absolute, normalised, links in the last part followed
  bool operator==(const FileIdentity& other) const {
    if (kind == Kind::kNone || other.kind == Kind::kNone) return false;
    if (kind == Kind::kSpelling || other.kind == Kind::kSpelling) {
      return spelling == other.spelling;
    }
    return kind == other.kind && device == other.device && inode == other.inode &&
           name == other.name;
  }
};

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
    identity.kind = FileIdentity::Kind::kFile;
  } else if (!name.empty() && name != "." && name != ".." && ::stat(folder.c_str(), &status) == 0) {
    identity.kind = FileIdentity::Kind::kNameInFolder;
    identity.name = name.string();
  } else {
    return identity;
  }
  identity.device = status.st_dev;
  identity.inode = status.st_ino;
  return identity;
}

// The file behind a standard stream ("-"), which another name (/dev/stdout, /proc/self/fd/0,
// the file's own path) may reach as well.
FileIdentity identifyStandard(int fd) {
  FileIdentity identity;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISCHR(status.st_mode)) return identity;
  identity.kind = FileIdentity::Kind::kFile;
  identity.device = status.st_dev;
  identity.inode = status.st_ino;
  return identity;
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

void keepStandardDescriptorsOpen() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free number, which is this one; anything else is not ours.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

std::optional<std::string> conflictingOutputs(std::span<const OutputRequest> outputs,
                                              std::span<const std::string> inputs) {
  std::vector<FileIdentity> identities;
  for (const OutputRequest& output : outputs) {
    identities.push_back(output.path == "-" ? identifyStandard(STDOUT_FILENO)
                                            : identify(output.path));
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const bool bothStandard = outputs[i].path == "-" && outputs[j].path == "-";
      if (bothStandard) {
        return outputs[j].option + " and " + outputs[i].option + " both go to standard output";
      }
      if (identities[i] == identities[j]) {
        const std::string& named = outputs[i].path == "-" ? outputs[j].path : outputs[i].path;
        return outputs[j].option + " and " + outputs[i].option + " name one file, " +
               quotedPath(named);
      }
    }
    for (const std::string& input : inputs) {
      const FileIdentity read = input == "-" ? identifyStandard(STDIN_FILENO) : identify(input);
      if (read == identities[i]) {
        return outputs[i].option + " names the input " +
               (input == "-" ? std::string("on standard input") : quotedPath(input));
      }
    }
  }
  return std::nullopt;
}

OutputFile::OutputFile(OutputRequest request, std::FILE* stream, bool owned)
    : request_(std::move(request)), stream_(stream), owned_(owned) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : request_(std::move(other.request_)),
      stream_(std::exchange(other.stream_, nullptr)),
      owned_(other.owned_),
      removable_(other.removable_),
      truncatePending_(other.truncatePending_),
      begun_(other.begun_),
      lineBuffered_(other.lineBuffered_),
      overwrite_(other.overwrite_),
      temporaryPath_(std::move(other.temporaryPath_)),
      finalPath_(std::move(other.finalPath_)),
      error_(std::move(other.error_)) {}

OutputFile::~OutputFile() {
  if (stream_ == nullptr) return;
  if (!temporaryPath_.empty() || !begun_) {
    abandon();
  } else {
    flush();
    close();
  }
}

std::variant<OutputFile, std::string> OutputFile::open(const OutputRequest& request,
                                                       std::FILE* standardOutput,
                                                       ExistingFile ifExists) {
  const bool overwrite = ifExists == ExistingFile::kReplace;
  if (request.path == "-") {
    OutputFile file(request, standardOutput, false);
    file.lineBuffered_ = showsAtOnce(fileno(standardOutput));
    return file;
  }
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
  OutputFile file(request, stream, true);
  file.overwrite_ = overwrite;
  file.removable_ = created || !temporary.empty();
  file.truncatePending_ = inPlace && !created && S_ISREG(status.st_mode);
  file.begun_ = !inPlace || !S_ISREG(status.st_mode);
  file.lineBuffered_ = showsAtOnce(fd);
  if (!file.lineBuffered_) std::setvbuf(stream, nullptr, _IOFBF, kFileBufferBytes);
  file.temporaryPath_ = std::move(temporary);
  file.finalPath_ = place;
  return file;
}

bool OutputFile::begin() {
  if (begun_) return error_.empty();
  begun_ = true;
  if (truncatePending_) {
    truncatePending_ = false;
    if (::ftruncate(fileno(stream_), 0) != 0) return fail();
    removable_ = true;
  }
  return true;
}

std::string OutputFile::name() const {
  return request_.path == "-" ? "standard output" : request_.path;
}

bool OutputFile::fail() {
  if (error_.empty()) error_ = reason();
  return false;
}

bool OutputFile::write(std::string_view bytes) {
  if (!error_.empty() || stream_ == nullptr || !begin()) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) return fail();
  if (lineBuffered_ && std::fflush(stream_) != 0) return fail();
  return true;
}

bool OutputFile::flush() {
  if (!error_.empty() || stream_ == nullptr) return error_.empty();
  if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) return fail();
  return true;
}

void OutputFile::close() {
  if (stream_ != nullptr && owned_ && std::fclose(stream_) != 0) fail();
  stream_ = nullptr;
}

std::optional<std::string> OutputFile::finish() {
  if (stream_ != nullptr) begin();
  flush();
  close();
  if (error_.empty() && !temporaryPath_.empty()) {
    bool placed;
    if (overwrite_) {
      placed = ::rename(temporaryPath_.c_str(), finalPath_.c_str()) == 0;
    } else {
      // link refuses to replace a file that appeared meanwhile; rename would not.
      placed = ::link(temporaryPath_.c_str(), finalPath_.c_str()) == 0;
      if (placed) ::unlink(temporaryPath_.c_str());
    }
    if (!placed)
      fail();
    else
      temporaryPath_.clear();
  }
  if (error_.empty()) return std::nullopt;
  abandon();
  return error_;
}

void OutputFile::abandon() {
  if (stream_ != nullptr && owned_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporaryPath_.empty()) {
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
  } else if (removable_ && owned_) {
    ::unlink(finalPath_.c_str());
    removable_ = false;
  }
}

}  // namespace ringhunt
