// The screenshots' files on Windows: the Pictures known folder, names in UTF-8 opened through
// the wide calls, configuration read only from a file on disk (never a pipe or a device), and
// a picture's name claimed with _O_EXCL so an existing file is never written through.
#include "hosts/native/screenshot.h"

#include <fcntl.h>
#include <io.h>
#include <shlobj.h>
#include <sys/stat.h>
#include <windows.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "formats/windows_text.h"
#include "hosts/native/screenshot_files.h"

namespace ringhunt {

std::optional<std::string> systemPicturesFolder(const PicturesEnvironment&) {
  PWSTR folder = nullptr;
  std::optional<std::string> found;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &folder))) {
    found = narrow(std::wstring_view(folder));
  }
  CoTaskMemFree(folder);
  if (found && found->empty()) found.reset();
  return found;
}

bool readRegularFile(const std::string& path,
                     const std::function<void(std::string_view bytes)>& consume) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open; a pipe or a device does, and is
  // let go unread.
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool readWhole = GetFileType(file) == FILE_TYPE_DISK;
  std::array<char, 64 * 1024> buffer{};
  while (readWhole) {
    DWORD got = 0;
    if (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) == 0) {
      readWhole = false;
      break;
    }
    if (got == 0) break;
    consume(std::string_view(buffer.data(), got));
  }
  CloseHandle(file);
  return readWhole;
}

std::string insideFolder(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '\\';
  path += name;
  return path;
}

std::FILE* createNewFile(const std::string& path) {
  const std::wstring name = wide(path);
  const int fd = _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                        _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    _close(fd);
    _wunlink(name.c_str());
    errno = error;
  }
  return file;
}

void removeFile(const std::string& path) { _wunlink(wide(path).c_str()); }

}  // namespace ringhunt
