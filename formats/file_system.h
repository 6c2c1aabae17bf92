// The file system's primitives, one source a system (file_system_posix.cpp,
// file_system_windows.cpp), for the output files and the screenshots alike: what names a file,
// what is found at a name, a file created exclusively, an existing one opened, a temporary
// beside a name, emptying, cutting after a close, putting in place, removing, and reading a regular
// file. They decide nothing: which to call, and what to keep or remove when one fails, is
// output_file.cpp's and screenshot.cpp's. A failure is the system's error number, told the same on
// every system.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "formats/output_file.h"

namespace ringhunt::file_system {

// The reason a system error number gives, in the C library's words.
std::string reason(int error);

// What two names are compared by: the file itself when it exists (its device or volume and its
// inode or file index), else the folder it would be made in and its name there; when that
// folder does not exist either (the name cannot be created), its spelling, which is also what
// such a name is compared with. A device (a terminal, the null device), named or as a standard
// stream, is no file of the player's and is compared with nothing. `name` and `spelling` are as
// the system compares them, in whatever bytes it keeps them.
struct FileIdentity {
  enum class Kind { kNone, kFile, kNameInFolder, kSpelling } kind = Kind::kNone;
  std::uint64_t device = 0;
  // False when the system would not tell the device or volume (a standard handle under some
  // systems): the index alone is compared then, which may take two files for one but never
  // one file for two.
  bool deviceKnown = true;
  std::array<std::uint8_t, 16> index{};
  std::string name;
  std::string spelling;  // absolute, normalised, as the system resolves it
  bool operator==(const FileIdentity& other) const {
    if (kind == Kind::kNone || other.kind == Kind::kNone) return false;
    if (kind == Kind::kSpelling || other.kind == Kind::kSpelling) {
      return spelling == other.spelling;
    }
    const bool sameDevice = device == other.device || !deviceKnown || !other.deviceKnown;
    return kind == other.kind && sameDevice && index == other.index && name == other.name;
  }
};

enum class StandardStream { kInput, kOutput };

FileIdentity identify(const std::string& path);
// The file behind a standard stream ("-"), which another name may reach as well.
FileIdentity identifyStandard(StandardStream which);

// What a name reaches before anything is opened.
struct FoundFile {
  enum class Kind : std::uint8_t { kNothing, kRegular, kFolder, kOther } kind = Kind::kNothing;
  int error = 0;         // looking failed for another reason than there being nothing
  int writeRefused = 0;  // an existing file this user may not write, and why
  // The name a write lands on: for a symbolic link to a regular file, or one that dangles, the
  // name it points to (a temporary goes beside that); anything else as named.
  std::string place;
};
FoundFile lookUp(const std::string& path);

// A file opened for binary writing; `error` when there is no stream.
struct OpenedFile {
  std::FILE* stream = nullptr;
  int error = 0;
  bool regular = false;      // a file on disk, not a device or a pipe
  bool showsAtOnce = false;  // a terminal or a pipe, where a reader waits for each line
};

// A new file at `path`, made so that no existing file or planted link is ever written
// through: EEXIST when the name is taken. Nothing is left behind on failure.
OpenedFile createExclusive(const std::string& path);
// The file that exists at `path`, its content kept.
OpenedFile openExisting(const std::string& path);
// A new file beside `path` under a name of its own, which `temporary` is set to.
OpenedFile createTemporaryBeside(const std::string& path, std::string& temporary);

// Standard output as an output: its bytes go out as they are, and whether it shows at once.
bool prepareStandardOutput(std::FILE* standardOutput);

// Cuts an open file to nothing, or to its first `size` bytes; the error number, 0 when done.
int truncateTo(std::FILE* stream, std::uint64_t size);
// Closes `stream` and then cuts its file, as the close left it, to the first `keep(size)`
// bytes of the `size` it has then; whatever the stream still held is written or dropped
// before the size is taken. The close's error number, 0 when it closed cleanly; a cut that
// fails leaves the file as the close left it.
int closeAndCut(std::FILE* stream, const std::function<std::uint64_t(std::uint64_t size)>& keep);
// Renames `temporary` to `place`; with kRefuse, a file that appeared at `place` meanwhile is
// kept and the move fails. The error number, 0 when done.
int putInPlace(const std::string& temporary, const std::string& place, ExistingFile ifExists);
void removeFile(const std::string& path);

// Gives `consume` the bytes of the regular file at `path` (a link to one is followed), piece
// by piece. False, with nothing given or what was given to be thrown away, when there is no
// such file or reading it failed; a pipe, a device or a folder there is not read at all.
bool readRegularFile(const std::string& path,
                     const std::function<void(std::string_view bytes)>& consume);

// `name` inside `folder`, with one separator between them however `folder` ends.
std::string insideFolder(const std::string& folder, std::string_view name);

}  // namespace ringhunt::file_system
