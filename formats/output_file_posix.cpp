// Output files over POSIX: identity by device and inode, temporaries created 0666 less the
// umask with O_EXCL, rename (or link, when an existing file must be kept) to put them in place.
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

namespace ringhunt {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileBufferBytes = 1 << 16;

std::string reason() { return std::strerror(errno); }

// What two names are compared by: the file itself when it exists, else its spelling.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;
  bool operator==(const FileIdentity& other) const {
    return exists == other.exists &&
           (exists ? device == other.device && inode == other.inode : path == other.path);
  }
};

FileIdentity identify(const std::string& path) {
  FileIdentity identity;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    return identity;
  }
  std::error_code ignored;
  identity.path = fs::absolute(path, ignored).lexically_normal().string();
  return identity;
}

// The file a rename must replace: a symbolic link's target, so the link stays a link.
std::string placeOf(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  std::error_code error;
  const fs::path target = fs::weakly_canonical(path, error);
  return error ? path : target.string();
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

std::optional<std::string> conflictingOutputs(std::span<const OutputRequest> outputs,
                                              std::span<const std::string> inputs) {
  std::vector<FileIdentity> identities;
  for (const OutputRequest& output : outputs) {
    identities.push_back(output.path == "-" ? FileIdentity{} : identify(output.path));
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const bool bothStandard = outputs[i].path == "-" && outputs[j].path == "-";
      if (bothStandard) {
        return outputs[j].option + " and " + outputs[i].option + " both go to standard output";
      }
      if (outputs[i].path != "-" && outputs[j].path != "-" && identities[i] == identities[j]) {
        return outputs[j].option + " and " + outputs[i].option + " name one file, '" +
               outputs[i].path + "'";
      }
    }
    if (outputs[i].path == "-") continue;
    for (const std::string& input : inputs) {
      if (input != "-" && identify(input) == identities[i]) {
        return outputs[i].option + " names the input '" + input + "'";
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
      lineBuffered_(other.lineBuffered_),
      overwrite_(other.overwrite_),
      temporaryPath_(std::move(other.temporaryPath_)),
      finalPath_(std::move(other.finalPath_)),
      error_(std::move(other.error_)) {}

OutputFile::~OutputFile() {
  if (stream_ == nullptr) return;
  if (!temporaryPath_.empty()) {
    abandon();
  } else {
    flush();
    close();
  }
}

std::variant<OutputFile, std::string> OutputFile::open(const OutputRequest& request,
                                                       std::FILE* standardOutput, bool overwrite) {
  if (request.path == "-") {
    OutputFile file(request, standardOutput, false);
    file.lineBuffered_ = showsAtOnce(fileno(standardOutput));
    return file;
  }
  struct stat existing {};
  const bool exists = ::stat(request.path.c_str(), &existing) == 0;
  if (exists && !overwrite) return std::string(std::strerror(EEXIST));
  if (exists && S_ISDIR(existing.st_mode)) return std::string(std::strerror(EISDIR));

  int fd = -1;
  std::string temporary;
  // Devices and pipes are written in place: a rename would put a plain file where they are.
  const bool inPlace =
      request.kind == OutputKind::kStream || (exists && !S_ISREG(existing.st_mode));
  if (inPlace) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    fd = ::open(request.path.c_str(), flags, 0666);
  } else {
    fd = createTemporary(placeOf(request.path), temporary);
  }
  if (fd < 0) return reason();
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const std::string why = reason();
    ::close(fd);
    return why;
  }
  std::FILE* stream = ::fdopen(fd, "wb");
  if (stream == nullptr) {
    const std::string why = reason();
    ::close(fd);
    if (!temporary.empty()) ::unlink(temporary.c_str());
    return why;
  }
  OutputFile file(request, stream, true);
  file.overwrite_ = overwrite;
  file.removable_ = S_ISREG(status.st_mode);
  file.lineBuffered_ = showsAtOnce(fd);
  if (!file.lineBuffered_) std::setvbuf(stream, nullptr, _IOFBF, kFileBufferBytes);
  file.temporaryPath_ = std::move(temporary);
  file.finalPath_ = placeOf(request.path);
  return file;
}

std::string OutputFile::name() const {
  return request_.path == "-" ? "standard output" : request_.path;
}

bool OutputFile::fail() {
  if (error_.empty()) error_ = reason();
  return false;
}

bool OutputFile::write(std::string_view bytes) {
  if (!error_.empty() || stream_ == nullptr) return false;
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
