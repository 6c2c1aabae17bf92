// The file system on Windows: names in UTF-8 opened through the wide calls, identity by volume
// serial number and file index (a new name by its folder's and the name), new files and
// temporaries made with CREATE_NEW semantics (_O_EXCL), truncation by _chsize_s (after a close,
// on a second descriptor), MoveFileExW with write-through to put a whole file in place,
// configuration read only from a file on disk (never a pipe or a device); and the standard
// streams reopened on NUL.
#include "formats/file_system.h"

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

#include "formats/wide_text_windows.h"

namespace ringhunt {
namespace file_system {
namespace {

namespace fs = std::filesystem;

// The C library's numbers for the failures a move or an open can meet, so that messages read
// as the same failures read on other systems.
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

// A name or a spelling as it is compared: in lower case (Windows' file systems ignore case),
// kept as the bytes of its wide text so that two compare equal exactly when those do.
std::string comparedForm(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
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
    identity.device = id.VolumeSerialNumber;
    std::memcpy(identity.index.data(), id.FileId.Identifier, identity.index.size());
  } else {
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle, &information) == 0) return false;
    identity.device = information.dwVolumeSerialNumber;
    const ULONGLONG index =
        (ULONGLONG{information.nFileIndexHigh} << 32) | ULONGLONG{information.nFileIndexLow};
    std::memcpy(identity.index.data(), &index, sizeof index);
  }
  // Wine gives the handles it makes of its own process's descriptors (the standard streams
  // redirected by a Unix shell) the right index but a volume of 0.
  identity.deviceKnown = identity.device != 0;
  return true;
}

enum class Existing { kNothing, kOnDisk, kDevice };

// What is at `path`: a file or folder on a disk (its identity then in `identity`), a device or
// a pipe, or nothing that opens.
Existing identifyExisting(const std::wstring& path, FileIdentity& identity) {
  // No access asked for: only the file's identity is read, whoever else has it open.
  HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Existing::kNothing;
  Existing found = Existing::kNothing;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    found = Existing::kDevice;
  } else if (identifyHandle(handle, identity)) {
    found = Existing::kOnDisk;
  }
  CloseHandle(handle);
  return found;
}

// The name as Windows opens it: absolute, "." and ".." gone, and the dots and spaces that end
// it dropped ("out.txt. " opens out.txt); a device's name (NUL, CON) as \\.\NUL.
std::wstring fullPath(const std::wstring& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  while (size != 0) {
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length < size) {
      full.resize(length);
      return length == 0 ? path : full;
    }
    size = length;  // the current folder changed in between; try with the new length
  }
  return path;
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

constexpr int kWriting = _O_WRONLY | _O_BINARY | _O_NOINHERIT;

// `fd` as a stream; on failure it is closed and `made`, when this open made it, removed.
OpenedFile streamOf(int fd, const std::wstring& made) {
  OpenedFile opened;
  if (fd >= 0) opened.stream = _fdopen(fd, "wb");
  if (opened.stream == nullptr) {
    opened.error = errno;
    if (fd >= 0) _close(fd);
    if (fd >= 0 && !made.empty()) _wunlink(made.c_str());
    return opened;
  }
  opened.regular = fileType(fd) == FILE_TYPE_DISK;
  opened.showsAtOnce = showsAtOnce(fd);
  return opened;
}

}  // namespace

std::string reason(int error) { return std::strerror(error); }

FileIdentity identify(const std::string& path) {
  // Every part of the identity from the name Windows will open, never the one typed.
  const fs::path place(fullPath(wide(path)));
  FileIdentity identity;
  identity.kind = FileIdentity::Kind::kSpelling;
  identity.spelling = comparedForm(place.wstring());
  const fs::path name = place.filename();
  const fs::path folder = place.parent_path();
  switch (identifyExisting(place.wstring(), identity)) {
    case Existing::kOnDisk:
      identity.kind = FileIdentity::Kind::kFile;
      return identity;
    case Existing::kDevice:
      return {};  // NUL, the console: written side by side without harm
    case Existing::kNothing:
      break;
  }
  if (!name.empty() && GetFileAttributesW(place.c_str()) == INVALID_FILE_ATTRIBUTES &&
      identifyExisting(folder.wstring(), identity) == Existing::kOnDisk) {
    identity.kind = FileIdentity::Kind::kNameInFolder;
    identity.name = comparedForm(name.wstring());
  }
  return identity;
}

FileIdentity identifyStandard(StandardStream which) {
  // Its own name may reach it as well.
  FileIdentity identity;
  const DWORD handle = which == StandardStream::kInput ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE;
  if (identifyHandle(GetStdHandle(handle), identity)) identity.kind = FileIdentity::Kind::kFile;
  return identity;
}

FoundFile lookUp(const std::string& path) {
  FoundFile found;
  found.place = path;
  const std::wstring name = wide(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return found;
  using Kind = FoundFile::Kind;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    found.kind = Kind::kFolder;
    return found;
  }
  // Told by its attribute: Wine, run as root, would open a read-only file for writing where
  // Windows refuses.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) found.writeRefused = EACCES;
  FileIdentity ignored;
  found.kind = identifyExisting(name, ignored) == Existing::kDevice ? Kind::kOther : Kind::kRegular;
  if (found.kind != Kind::kRegular || found.writeRefused != 0) return found;
  // A file this user may not write; one that another program holds open without sharing it
  // may still be written or moved over, if that program allows it.
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
  } else if (const DWORD error = GetLastError(); error != ERROR_SHARING_VIOLATION) {
    found.writeRefused = errnoOf(error);
  }
  return found;
}

OpenedFile createExclusive(const std::string& path) {
  const std::wstring name = wide(path);
  return streamOf(_wopen(name.c_str(), kWriting | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE), name);
}

OpenedFile openExisting(const std::string& path) {
  return streamOf(_wopen(wide(path).c_str(), kWriting), {});
}

OpenedFile createTemporaryBeside(const std::string& path, std::string& temporary) {
  const fs::path place(wide(path));
  std::random_device entropy;
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    wchar_t suffix[24];
    std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%08x.tmp", entropy());
    const fs::path name = place.parent_path() / (L"." + place.filename().wstring() + suffix);
    temporary = narrow(name.wstring());
    OpenedFile opened = createExclusive(temporary);
    if (opened.error != EEXIST) {
      if (opened.stream == nullptr) temporary.clear();
      return opened;
    }
  }
  temporary.clear();
  return {nullptr, EEXIST};
}

bool prepareStandardOutput(std::FILE* standardOutput) {
  // Bytes as they are: a PNG or a GIF through `>` must not gain a carriage return.
  _setmode(_fileno(standardOutput), _O_BINARY);
  return showsAtOnce(_fileno(standardOutput));
}

int truncateTo(std::FILE* stream, std::uint64_t size) {
  return _chsize_s(_fileno(stream), static_cast<__int64>(size));
}

int closeAndCut(std::FILE* stream, const std::function<std::uint64_t(std::uint64_t size)>& keep) {
  // A second descriptor outlives the stream, so the cut comes after anything its close writes.
  const int held = _dup(_fileno(stream));
  const int closed = std::fclose(stream) == 0 ? 0 : errno;
  if (held < 0) return closed;
  if (fileType(held) == FILE_TYPE_DISK) {
    const __int64 size = _filelengthi64(held);
    if (size >= 0) {
      const std::uint64_t kept = keep(static_cast<std::uint64_t>(size));
      if (kept < static_cast<std::uint64_t>(size)) _chsize_s(held, static_cast<__int64>(kept));
    }
  }
  _close(held);
  return closed;
}

int putInPlace(const std::string& temporary, const std::string& place, ExistingFile ifExists) {
  // Without MOVEFILE_REPLACE_EXISTING the move refuses a file that appeared meanwhile.
  const DWORD flags =
      MOVEFILE_WRITE_THROUGH | (ifExists == ExistingFile::kReplace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(wide(temporary).c_str(), wide(place).c_str(), flags) != 0) return 0;
  return errnoOf(GetLastError());
}

void removeFile(const std::string& path) { _wunlink(wide(path).c_str()); }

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

}  // namespace file_system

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

}  // namespace ringhunt
