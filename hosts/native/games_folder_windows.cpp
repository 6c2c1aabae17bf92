// The kept games' folder on Windows: %LOCALAPPDATA%, names in UTF-8 through the wide calls,
// reparse points (links) seen and never followed, only disk files read, and a recording held
// by a lock on a byte far past its end, so that readers still read all of it.
#include "hosts/native/games_folder.h"

#include <windows.h>

#include <array>
#include <cstdlib>

#include "formats/file_system.h"
#include "formats/wide_text_windows.h"

namespace ringhunt {
namespace {

// Reads the wide environment, so characters outside the process's code page survive the conversion
// by narrow. As on POSIX, a variable that is set but empty is not nullopt.
std::optional<std::string> variable(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  if (value == nullptr) return std::nullopt;
  return narrow(value);
}

// The default argument is evaluated where reason is called, so a bare reason() must follow the
// failing call before another system call replaces the last error. Where something comes between,
// the caller saves the code and passes it in.
std::string reason(DWORD code = GetLastError()) {
  wchar_t* text = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = text != nullptr ? narrow(text) : "error " + std::to_string(code);
  LocalFree(text);
  // System messages end in a full stop and a line break; "Access is denied.\r\n" becomes "Access
  // is denied", fit to stand inside a longer sentence.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

// The lock that marks a file in use: one byte far past any recording's end.
constexpr DWORD kLockOffsetHigh = 0x40000000;

// Tries for the lock without waiting and returns true when this handle now has it. OffsetHigh
// counts in units of 4 GiB, so the byte lies at 2^62. Windows denies reads of a range another
// handle has locked exclusively, which is why the lock must stay clear of the recording's own
// bytes; locking past the end of a file is allowed and does not lengthen it.
bool lockHeld(HANDLE file, bool exclusive) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  return LockFileEx(file, (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY, 0,
                    1, 0, &at) != 0;
}

// Each open here shares everything, because Windows would otherwise refuse a reader while a
// session has the file open for writing. Whether a file is in use is therefore told by the lock
// alone, not by a failed open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// FILETIME comes as two 32-bit halves, joined here into one count of 100 ns ticks. A count
// 10000000 above the 1970 offset gives 1000000000 ns, one second; times before 1970 come out
// negative.
std::int64_t fileTimeNanoseconds(FILETIME time) {
  const std::int64_t ticks = static_cast<std::int64_t>(
      static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
  // 100 ns since 1601 to ns since 1970.
  return (ticks - 116444736000000000LL) * 100;
}

// A failure told by the system's or this file's words alone.
Status failed(std::string why) { return Status::message(std::move(why), 1); }

}  // namespace

DataEnvironment DataEnvironment::fromProcess() {
  return {std::nullopt, std::nullopt, variable(L"LOCALAPPDATA")};
}

std::optional<std::string> dataFolderOf(const DataEnvironment& environment) {
  if (!environment.localAppData || environment.localAppData->empty()) return std::nullopt;
  return file_system::insideFolder(*environment.localAppData, "ringhunt");
}

// Makes missing parents first, by recursion. For C:\a\b with neither folder there, it goes up to
// C:\a, makes that, then makes C:\a\b.
Status makeFolders(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
    return failed("it is not a folder");
  }
  const std::size_t separator = path.find_last_of("\\/");
  // A separator right after a colon follows a drive, as in C:\a; the drive cannot be created, so
  // the climb stops there.
  if (separator != std::string::npos && separator > 0 && path[separator - 1] != ':') {
    if (Status made = makeFolders(path.substr(0, separator)); !made.ok()) return made;
  }
  // Another run may have made the folder since the attributes were read, so finding it there
  // already is success.
  if (CreateDirectoryW(wide(path).c_str(), nullptr) == 0 &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    return failed(reason());
  }
  return {};
}

std::variant<std::vector<FolderEntry>, Status> folderEntries(const std::string& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(wide(file_system::insideFolder(folder, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return failed(reason());
  std::vector<FolderEntry> entries;
  // FindFirstFileW has already filled in the first entry, so the body runs before FindNextFileW is
  // asked for another. The continue below jumps to the loop's condition and so still moves on to
  // the next entry.
  do {
    const std::string name = narrow(found.cFileName);
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    entry.name = name;
    // A symbolic link or a junction carries the reparse-point attribute, so it is listed but not
    // as a regular file, whatever it points to.
    entry.regular =
        (found.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
    entry.size = static_cast<std::uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
    entry.modified = fileTimeNanoseconds(found.ftLastWriteTime);
    entry.modifiedSeconds = entry.modified / 1000000000;
    // The write time and the creation time stand for the file's identity, which Windows
    // only gives an open file.
    entry.identity = static_cast<std::uint64_t>(fileTimeNanoseconds(found.ftCreationTime));
    entries.push_back(std::move(entry));
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
  return entries;
}

std::variant<std::string, Status> readSmallRegularFile(const std::string& path,
                                                       std::uint64_t limit) {
  using Result = std::variant<std::string, Status>;
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, and the attributes
  // read from the handle below then give it away. Checking the handle rather than the path means
  // the file judged is the file read.
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Result(failed(reason()));
  std::string failure;
  std::string bytes;
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK || GetFileInformationByHandle(file, &info) == 0 ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    failure = "not a regular file";
  } else if (GetFileSizeEx(file, &size) == 0 || static_cast<std::uint64_t>(size.QuadPart) > limit) {
    // The shift by 20 turns bytes into whole MB for the message: a limit of 8388608 shows as 8 MB.
    failure = "larger than a recording may be (" + std::to_string(limit >> 20) + " MB)";
  } else {
    std::array<char, 64 * 1024> buffer{};
    for (;;) {
      DWORD got = 0;
      if (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) == 0) {
        failure = reason();
        break;
      }
      // A successful read of 0 bytes is the end of the file.
      if (got == 0) break;
      bytes.append(buffer.data(), got);
      // Other handles may write while this one reads, so the file can outgrow the size checked
      // above; the count stops the loop within one buffer past the limit.
      if (bytes.size() > limit) {
        failure = "larger than a recording may be";
        break;
      }
    }
  }
  CloseHandle(file);
  if (!failure.empty()) return Result(failed(std::move(failure)));
  return Result(std::move(bytes));
}

// Closing the handle also gives up the lock taken through it, so the lock lasts as long as the
// HeldFile that owns this.
struct HeldFile::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

HeldFile::HeldFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
HeldFile::HeldFile(HeldFile&&) noexcept = default;
HeldFile& HeldFile::operator=(HeldFile&&) noexcept = default;
HeldFile::~HeldFile() = default;

std::variant<HeldFile, Status> HeldFile::create(const std::string& path) {
  auto handle = std::make_unique<Handle>();
  // CREATE_NEW fails when the name exists, so an earlier recording is not overwritten. With append
  // access alone, Windows puts each write at the file's end, wherever the pointer stands.
  handle->file = CreateFileW(wide(path).c_str(), FILE_APPEND_DATA, kShareAll, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  // Saved at once, since the calls that build the message may replace the last error before it is
  // compared below.
  const DWORD error = GetLastError();
  if (handle->file == INVALID_HANDLE_VALUE) {
    Status failure = failed(reason(error));
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      failure.kind = Status::Kind::kExists;
    }
    return failure;
  }
  if (!lockHeld(handle->file, true)) {
    Status failure = failed(reason());
    // The handle is closed before the deletion because an open handle can keep the name in the
    // folder until it closes. The reason was already taken, as both calls may change the last
    // error.
    handle.reset();
    DeleteFileW(wide(path).c_str());
    return failure;
  }
  return HeldFile(std::move(handle));
}

std::variant<HeldFile, Status> HeldFile::takeOver(const std::string& path) {
  auto handle = std::make_unique<Handle>();
  handle->file =
      CreateFileW(wide(path).c_str(), FILE_APPEND_DATA | FILE_WRITE_DATA, kShareAll, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle->file == INVALID_HANDLE_VALUE) return failed(reason());
  if (GetFileType(handle->file) != FILE_TYPE_DISK) return failed("not a regular file");
  // Written where the file ends: this handle may also cut the file (truncate), so it writes
  // at its pointer rather than always at the end.
  if (SetFilePointerEx(handle->file, LARGE_INTEGER{}, nullptr, FILE_END) == 0) {
    return failed(reason());
  }
  if (!lockHeld(handle->file, true)) {
    const DWORD error = GetLastError();
    Status failure = failed(reason(error));
    if (error == ERROR_LOCK_VIOLATION) failure.kind = Status::Kind::kBusy;
    return failure;
  }
  return HeldFile(std::move(handle));
}

bool HeldFile::heldElsewhere(const std::string& path) {
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // The shared lock is refused only while an exclusive one stands, so runs that ask at the same
  // time do not count as holders. Another error from the lock call gives false, as does a file
  // that cannot be opened.
  const bool held = !lockHeld(file, false) && GetLastError() == ERROR_LOCK_VIOLATION;
  CloseHandle(file);
  return held;
}

Status HeldFile::write(std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    DWORD wrote = 0;
    const std::size_t left = bytes.size() - done;
    // WriteFile takes a 32-bit count, so larger input goes in pieces of at most 1 GiB: 2.5 GiB
    // takes at least three calls.
    const DWORD size = static_cast<DWORD>(left < (1u << 30) ? left : (1u << 30));
    // Writing 0 bytes counts as a failure too, or the loop would go round without advancing.
    if (WriteFile(handle_->file, bytes.data() + done, size, &wrote, nullptr) == 0 || wrote == 0) {
      Status failure = failed(reason());
      LARGE_INTEGER length{};
      if (GetFileSizeEx(handle_->file, &length) != 0) {
        const auto fileSize = static_cast<std::uint64_t>(length.QuadPart);
        // If 4 bytes of "ab\ncd\n" went out, "ab\nc" leaves a torn tail of 1 and only the "c" is
        // to go. The test against fileSize keeps the unsigned subtraction from wrapping round.
        const std::uint64_t torn = tornTail(bytes.substr(0, done));
        if (torn > 0 && torn <= fileSize) truncate(fileSize - torn);
      }
      return failure;
    }
    done += wrote;
  }
  return {};
}

Status HeldFile::truncate(std::uint64_t size) {
  // The file pointer stays at the new end, where the next writes go.
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile cuts at the file pointer, so the pointer has to be moved first.
  if (SetFilePointerEx(handle_->file, at, nullptr, FILE_BEGIN) != 0 &&
      SetEndOfFile(handle_->file) != 0) {
    return {};
  }
  return failed(reason());
}

Status HeldFile::sync() {
  if (FlushFileBuffers(handle_->file) != 0) return {};
  return failed(reason());
}

}  // namespace ringhunt
