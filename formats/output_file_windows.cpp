// Output files on Windows: names in UTF-8 opened through the wide calls, identity by volume
// serial number and file index (a new name by its folder's and the name), new files and
// temporaries made with CREATE_NEW semantics (_O_EXCL), truncation deferred to _chsize,
// MoveFileExW with write-through to put a whole file in place; and the standard streams
// reopened on NUL.
#include "formats/output_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <array>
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

// What two names are compared by: the file itself when it exists, else the folder it would
// be made in and its name there (in lower case: Windows' file systems ignore case); when that
// folder does not exist either, its spelling. A standard stream on a console, a pipe or NUL
// is no file of the player's and is compared with nothing.
struct FileIdentity {
  enum class Kind { kNone, kFile, kNameInFolder, kSpelling } kind = Kind::kNone;
  ULONGLONG volume = 0;
  std::array<BYTE, 16> index{};
  std::wstring name;
  std::wstring spelling;  // absolute, normalised, lower case
  bool operator==(const FileIdentity& other) const {
    if (kind == Kind::kNone || other.kind == Kind::kNone) return false;
    if (kind == Kind::kSpelling || other.kind == Kind::kSpelling) {
      return spelling == other.spelling;
    }
    return kind == other.kind && volume == other.volume && index == other.index &&
           name == other.name;
  }
};

std::wstring lowered(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// The volume and index of an open handle's file; false for anything that is not on a disk.
// The 128-bit index first: ReFS's indexes do not fit the older call's 64 bits.
bool identifyHandle(HANDLE handle, FileIdentity& identity) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      GetFileType(handle) != FILE_TYPE_DISK) {
    return false;
  }
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) != 0) {
    identity.volume = id.VolumeSerialNumber;
    std::memcpy(identity.index.data(), id.FileId.Identifier, identity.index.size());
    return true;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(handle, &information) == 0) return false;
  identity.volume = information.dwVolumeSerialNumber;
  const ULONGLONG index =
      (ULONGLONG{information.nFileIndexHigh} << 32) | ULONGLONG{information.nFileIndexLow};
  std::memcpy(identity.index.data(), &index, sizeof index);
  return true;
}

// The identity of the file or folder at `path`, when there is one on a disk.
bool identifyExisting(const std::wstring& path, FileIdentity& identity) {
  // No access asked for: only the file's identity is read, whoever else has it open.
  HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = identifyHandle(handle, identity);
  CloseHandle(handle);
  return known;
}

FileIdentity identify(const std::string& path) {
  const fs::path place(wide(path));
  std::error_code ignored;
  FileIdentity identity;
  identity.kind = FileIdentity::Kind::kSpelling;
  identity.spelling = lowered(fs::absolute(place, ignored).lexically_normal().wstring());
  const fs::path name = place.filename();
  const fs::path folder = place.has_parent_path() ? place.parent_path() : fs::path(L".");
  if (identifyExisting(place.wstring(), identity)) {
    identity.kind = FileIdentity::Kind::kFile;
  } else if (!name.empty() && name != L"." && name != L".." &&
             GetFileAttributesW(place.c_str()) == INVALID_FILE_ATTRIBUTES &&
             identifyExisting(folder.wstring(), identity)) {
    identity.kind = FileIdentity::Kind::kNameInFolder;
    identity.name = lowered(name.wstring());
  }
  return identity;
}

// The file behind a standard stream ("-"), which its own name may reach as well.
FileIdentity identifyStandard(DWORD which) {
  FileIdentity identity;
  if (identifyHandle(GetStdHandle(which), identity)) identity.kind = FileIdentity::Kind::kFile;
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

void keepStandardDescriptorsOpen() {
  for (const int fd : {0, 1, 2}) {
    // The C library marks a stream the process was started without by a handle of -2, and
    // one closed since by -1.
    const intptr_t handle = _get_osfhandle(fd);
    if (handle != -1 && handle != -2) continue;
    // Standard input is opened for writing only and the other two for reading only, so that
    // using a stream that was missing still fails as it would have.
    const int opened = _wopen(L"NUL", (fd == 0 ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
    if (opened < 0) continue;
    if (opened != fd) {
      _dup2(opened, fd);
      _close(opened);
    }
  }
}

std::optional<std::string> conflictingOutputs(std::span<const OutputRequest> outputs,
                                              std::span<const std::string> inputs) {
  std::vector<FileIdentity> identities;
  for (const OutputRequest& output : outputs) {
    identities.push_back(output.path == "-" ? identifyStandard(STD_OUTPUT_HANDLE)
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
      const FileIdentity read = input == "-" ? identifyStandard(STD_INPUT_HANDLE) : identify(input);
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
    // Bytes as they are: a PNG or a GIF through `>` must not gain a carriage return.
    _setmode(_fileno(standardOutput), _O_BINARY);
    OutputFile file(request, standardOutput, false);
    file.lineBuffered_ = showsAtOnce(_fileno(standardOutput));
    return file;
  }
  const std::wstring name = wide(request.path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && !overwrite) return std::string(std::strerror(EEXIST));
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::string(std::strerror(EISDIR));
  }

  constexpr int kWriting = _O_WRONLY | _O_BINARY | _O_NOINHERIT;
  int fd = -1;
  bool created = false;
  if (request.kind == OutputKind::kStream) {
    // A new file is made with _O_EXCL so that the file removed if the run never begins is
    // surely this run's; an existing one keeps its content until begin.
    if (!exists) {
      fd = _wopen(name.c_str(), kWriting | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
      created = fd >= 0;
      if (fd < 0 && errno == EEXIST && !overwrite) return reason();
      exists = fd < 0 && errno == EEXIST;
    }
    if (exists) fd = _wopen(name.c_str(), kWriting);
  } else if (exists) {
    // A device or a pipe is written in place, where a move would fail or put a plain file.
    fd = _wopen(name.c_str(), kWriting);
    if (fd >= 0 && fileType(fd) == FILE_TYPE_DISK) {
      _close(fd);
      fd = -1;
    } else if (fd < 0 && errno != EACCES) {
      return reason();
    }
  }
  std::string temporary;
  const bool inPlace = fd >= 0 || request.kind == OutputKind::kStream;
  if (!inPlace) fd = createTemporary(request.path, temporary);
  if (fd < 0) return reason();
  std::FILE* stream = _fdopen(fd, "wb");
  if (stream == nullptr) {
    const std::string why = reason();
    _close(fd);
    if (!temporary.empty()) _wunlink(wide(temporary).c_str());
    if (created) _wunlink(name.c_str());
    return why;
  }
  const bool onDisk = fileType(fd) == FILE_TYPE_DISK;
  OutputFile file(request, stream, true);
  file.overwrite_ = overwrite;
  file.removable_ = created || !temporary.empty();
  file.truncatePending_ = inPlace && !created && onDisk;
  file.begun_ = !inPlace || !onDisk;
  file.lineBuffered_ = showsAtOnce(fd);
  if (!file.lineBuffered_) std::setvbuf(stream, nullptr, _IOFBF, kFileBufferBytes);
  file.temporaryPath_ = std::move(temporary);
  file.finalPath_ = request.path;
  return file;
}

bool OutputFile::begin() {
  if (begun_) return error_.empty();
  begun_ = true;
  if (truncatePending_) {
    truncatePending_ = false;
    if (_chsize(_fileno(stream_), 0) != 0) return fail();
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
