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
#include <cstring>

#include "hosts/native/screenshot_files.h"

namespace ringhunt {
namespace {

// Past this many screenshots in one second the folder is taken to be unusable.
constexpr int kMaxAttempts = 1000;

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
  if (size <= 1) return {};
  std::string result(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
  result.pop_back();  // the terminating NUL
  return result;
}

// A new file at `path` open for binary writing, created exclusively; nullptr with errno set
// when it exists or cannot be made.
std::FILE* createNewFile(const std::wstring& path) {
  const int fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                        _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    _close(fd);
    _wunlink(path.c_str());
    errno = error;
  }
  return file;
}

}  // namespace

std::optional<std::string> systemPicturesFolder(const PicturesEnvironment&) {
  PWSTR folder = nullptr;
  std::optional<std::string> found;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &folder))) {
    found = narrow(folder);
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

bool writableFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

std::string insideFolder(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '\\';
  path += name;
  return path;
}

std::variant<SavedScreenshot, ScreenshotFailure> saveScreenshot(const Screen& screen,
                                                                const std::string& folder,
                                                                const tm& local) {
  std::string path;
  std::FILE* file = nullptr;
  for (int attempt = 1; file == nullptr; ++attempt) {
    if (attempt > kMaxAttempts) return ScreenshotFailure{folder, "every name is taken"};
    const std::string name = screenshotName(local, attempt);
    path = folder == "." ? name : insideFolder(folder, name);
    file = createNewFile(wide(path));
    if (file == nullptr && errno != EEXIST) return ScreenshotFailure{path, std::strerror(errno)};
  }
  std::optional<std::string> failure = writeScreenPng(screen, file, kScreenshotBlock);
  if (!failure && (std::fflush(file) != 0 || std::ferror(file))) failure = std::strerror(errno);
  if (std::fclose(file) != 0 && !failure) failure = std::strerror(errno);
  if (failure) {
    _wunlink(wide(path).c_str());  // no half-written picture is left behind
    return ScreenshotFailure{path, *failure};
  }
  return SavedScreenshot{path};
}

}  // namespace ringhunt
