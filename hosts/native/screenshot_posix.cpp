// The screenshots' files on a POSIX system: the XDG pictures folder, configuration opened
// with O_NONBLOCK and read only when fstat calls it a regular file, so a pipe planted as
// user-dirs.dirs cannot hold the writer's thread; a picture's name is claimed with O_CREAT |
// O_EXCL, so an existing file, or a link planted under the name, is never written through.
#include "hosts/native/screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "hosts/native/screenshot_files.h"

namespace ringhunt {

std::optional<std::string> systemPicturesFolder(const PicturesEnvironment& environment) {
  return namedPicturesFolder(environment);
}

bool readRegularFile(const std::string& path,
                     const std::function<void(std::string_view bytes)>& consume) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool readWhole = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  std::array<char, 64 * 1024> buffer{};
  while (readWhole) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      readWhole = got == 0;
      break;
    }
    consume(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
  close(fd);
  return readWhole;
}

std::string insideFolder(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

std::FILE* createNewFile(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    unlink(path.c_str());
    errno = error;
  }
  return file;
}

void removeFile(const std::string& path) { unlink(path.c_str()); }

}  // namespace ringhunt
