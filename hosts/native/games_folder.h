// The folder of kept games as the system gives it: where it is, its entries as they stand
// (links and devices named, never followed), a recording's file created and held under a
// lock while its session writes it, and files read only when they are regular and small
// enough. One source a system. Names are joined, folders told and files removed by the file
// system's primitives (formats/file_system.h).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/status.h"

namespace ringhunt {

// The environment's say on the data folder; an unset variable is nullopt.
struct DataEnvironment {
  std::optional<std::string> dataHome;      // XDG_DATA_HOME
  std::optional<std::string> home;          // HOME
  std::optional<std::string> localAppData;  // LOCALAPPDATA

  static DataEnvironment fromProcess();
};

// The program's data folder: $XDG_DATA_HOME/ringhunt (an absolute XDG_DATA_HOME only, as the
// XDG rules say), else ~/.local/share/ringhunt on POSIX; %LOCALAPPDATA%\ringhunt on Windows.
// Nullopt when the environment names none.
std::optional<std::string> dataFolderOf(const DataEnvironment& environment);

// Makes `path` and the folders above it that are missing (new ones for this user only).
// Every failure here carries only its reason, in the system's or this file's words.
Status makeFolders(const std::string& path);

struct FolderEntry {
  std::string name;
  bool regular = false;  // a regular file itself, not a link to one
  std::uint64_t size = 0;
  // Which file it is and when it last changed: the cache's test of "the same file".
  std::uint64_t identity = 0;
  std::int64_t modified = 0;         // nanoseconds since 1970 (or the system's own count)
  std::int64_t modifiedSeconds = 0;  // seconds since 1970
};

// The entries of `folder` but "." and "..", as they stand, in no order; the reason when the
// folder cannot be read.
std::variant<std::vector<FolderEntry>, Status> folderEntries(const std::string& folder);

// The bytes of the regular file at `path`, up to `limit` bytes; a link, a pipe, a device or
// a folder is never opened for reading, a larger file is not read. The reason otherwise.
std::variant<std::string, Status> readSmallRegularFile(const std::string& path,
                                                       std::uint64_t limit);

// How many of `written`'s bytes follow its last line feed: what a failed write left of a line.
inline std::size_t tornTail(std::string_view written) {
  const std::size_t lastEnd = written.rfind('\n');
  return lastEnd == std::string_view::npos ? written.size() : written.size() - lastEnd - 1;
}

// A recording's file while its session writes it: created new (never an existing name or a
// planted link), or an abandoned one taken over, and held under a lock that tells other
// runs of the program it is in use. The lock goes with the object.
class HeldFile {
 public:
  // Creates `path`; a failure of Kind::kExists when a file of that name exists already.
  static std::variant<HeldFile, Status> create(const std::string& path);
  // Opens the existing regular file at `path` to add to its end when no other run holds it;
  // a file held elsewhere is Kind::kBusy, told from one that cannot be opened.
  static std::variant<HeldFile, Status> takeOver(const std::string& path);
  // True when another run of the program holds the file at `path` now.
  static bool heldElsewhere(const std::string& path);

  HeldFile(HeldFile&&) noexcept;
  HeldFile& operator=(HeldFile&&) noexcept;
  ~HeldFile();

  // Adds `bytes` at the end. A write that fails after part of a line reached the file cuts
  // that part off again, so the file still ends on its last whole line.
  Status write(std::string_view bytes);
  // Cuts the file to its first `size` bytes (what follows is written after them).
  Status truncate(std::uint64_t size);
  // Asks the system to put what was written on the disk, so a power cut keeps it.
  Status sync();

 private:
  struct Handle;
  explicit HeldFile(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace ringhunt
