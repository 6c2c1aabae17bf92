// Screenshot files on POSIX: the XDG pictures folder, and the name claimed with
// O_CREAT | O_EXCL, so an existing file, or a link planted under the name, is never written
// through.
#include "hosts/screenshot_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ringhunt {

std::optional<std::string> systemPicturesFolder(const PicturesEnvironment& environment) {
  return namedPicturesFolder(environment);
}

bool writableFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         access(path.c_str(), W_OK | X_OK) == 0;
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
