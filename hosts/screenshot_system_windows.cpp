// Screenshot files on Windows: the Pictures known folder, names in UTF-8 opened through the
// wide calls, and the name claimed with _O_EXCL so an existing file is never written through.
#include "hosts/screenshot_system.h"

#include <fcntl.h>
#include <io.h>
#include <shlobj.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

namespace ringhunt {
namespace {

// Does the folder and file steps of a screenshot through Windows wide-character calls, while
// callers keep their paths in UTF-8. Paths go in through wide() and the known folder comes out
// through narrow(), each asking for the size first and then filling a string. Failures of
// createNewFile are told through errno, which its caller reads to tell a taken name from other
// errors.
std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(), size);
  return result;
}

std::string narrow(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The size counts the terminating NUL, so 1 means empty text and 0 a failed conversion.
  if (size <= 1) return {};
  std::string result(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
  result.pop_back();  // the terminating NUL
  return result;
}

}  // namespace

std::optional<std::string> systemPicturesFolder(const PicturesEnvironment&) {
  PWSTR folder = nullptr;
  std::optional<std::string> found;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &folder))) {
    found = narrow(folder);
  }
  // Freed on failure too; a null pointer is allowed here.
  CoTaskMemFree(folder);
  // An empty path becomes no folder, so the caller falls back to its own choice.
  if (found && found->empty()) found.reset();
  return found;
}

bool writableFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

std::FILE* createNewFile(const std::string& path) {
  const std::wstring name = wide(path);
  const int fd = _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                        _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) {
    // Kept aside because the cleanup calls may overwrite errno.
    const int error = errno;
    _close(fd);
    _wunlink(name.c_str());
    errno = error;
  }
  return file;
}

void removeFile(const std::string& path) { _wunlink(wide(path).c_str()); }

}  // namespace ringhunt
