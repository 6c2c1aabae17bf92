// Output files on Windows: names in UTF-8 opened through the wide calls, identity by volume
// serial number and file index, temporaries made with CREATE_NEW semantics (_O_EXCL), and
// MoveFileExW with write-through to put a whole file in place.
#include "formats/output_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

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

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(), size);
  return result;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size,
                      nullptr, nullptr);
  return result;
}

// The C library's numbers for the failures a move can meet, so that messages read as the
// same failures read on other systems.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    default:
      return EIO;
  }
}

// What two names are compared by: the file itself when it exists, else its spelling.
struct FileIdentity {
  bool exists = false;
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  std::wstring path;
  bool operator==(const FileIdentity& other) const {
    return exists == other.exists &&
           (exists ? volume == other.volume && indexHigh == other.indexHigh &&
                         indexLow == other.indexLow
                   : path == other.path);
  }
};

FileIdentity identify(const std::string& path) {
  FileIdentity identity;
  const std::wstring name = wide(path);
  // No access asked for: only the file's identity is read, whoever else has it open.
  HANDLE handle =
      CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    if (known) {
      identity.exists = true;
      identity.volume = information.dwVolumeSerialNumber;
      identity.indexHigh = information.nFileIndexHigh;
      identity.indexLow = information.nFileIndexLow;
      return identity;
    }
  }
  std::error_code ignored;
  // Names differ in case alone on Windows' file systems.
  identity.path = fs::absolute(fs::path(name), ignored).lexically_normal().wstring();
  CharLowerBuffW(identity.path.data(), static_cast<DWORD>(identity.path.size()));
  return identity;
}

// A new file beside `path`, made with _O_EXCL so it is ours alone.
int createTemporary(const std::string& path, std::string& temporary) {
  const fs::path place(wide(path));
  std::random_device entropy;
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t suffix[24];
    std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%08x.tmp", entropy());
    const fs::path name = place.parent_path() / (L"." + place.filename().wstring() + suffix);
    temporary = narrow(name.wstring());
    const int fd = _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

DWORD fileType(int fd) {
  const intptr_t handle = _get_osfhandle(fd);
  if (handle == -1) return FILE_TYPE_UNKNOWN;
  return GetFileType(reinterpret_cast<HANDLE>(handle));
}

// A console or a pipe, where a reader waits for each line; files are written in large blocks.
bool showsAtOnce(int fd) {
  const DWORD type = fileType(fd);
  return type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR;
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
    // Bytes as they are: a PNG or a GIF through `>` must not gain a carriage return.
    _setmode(_fileno(standardOutput), _O_BINARY);
    OutputFile file(request, standardOutput, false);
    file.lineBuffered_ = showsAtOnce(_fileno(standardOutput));
    return file;
  }
  const std::wstring name = wide(request.path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && !overwrite) return std::string(std::strerror(EEXIST));
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::string(std::strerror(EISDIR));
  }

  int fd = -1;
  std::string temporary;
  if (request.kind == OutputKind::kStream) {
    const int flags =
        _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | (overwrite ? _O_TRUNC : _O_EXCL);
    fd = _wopen(name.c_str(), flags, _S_IREAD | _S_IWRITE);
  } else {
    fd = createTemporary(request.path, temporary);
  }
  if (fd < 0) return reason();
  std::FILE* stream = _fdopen(fd, "wb");
  if (stream == nullptr) {
    const std::string why = reason();
    _close(fd);
    if (!temporary.empty()) _wunlink(wide(temporary).c_str());
    return why;
  }
  OutputFile file(request, stream, true);
  file.overwrite_ = overwrite;
  file.removable_ = fileType(fd) == FILE_TYPE_DISK;
  file.lineBuffered_ = showsAtOnce(fd);
  if (!file.lineBuffered_) std::setvbuf(stream, nullptr, _IOFBF, kFileBufferBytes);
  file.temporaryPath_ = std::move(temporary);
  file.finalPath_ = request.path;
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
    // Without MOVEFILE_REPLACE_EXISTING the move refuses a file that appeared meanwhile.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (overwrite_ ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(wide(temporaryPath_).c_str(), wide(finalPath_).c_str(), flags) != 0) {
      temporaryPath_.clear();
    } else {
      errno = errnoOf(GetLastError());
      fail();
    }
  }
  if (error_.empty()) return std::nullopt;
  abandon();
  return error_;
}

void OutputFile::abandon() {
  if (stream_ != nullptr && owned_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporaryPath_.empty()) {
    _wunlink(wide(temporaryPath_).c_str());
    temporaryPath_.clear();
  } else if (removable_ && owned_) {
    _wunlink(wide(finalPath_).c_str());
    removable_ = false;
  }
}

}  // namespace ringhunt
