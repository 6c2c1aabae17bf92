// The system's side of the output files, one source a system (output_file_posix.cpp,
// output_file_windows.cpp): what names a file, how a file is opened, emptied, put in place and
// removed. The rules built on these (which outputs conflict, when a file begins, is kept or is
// removed) are output_file.cpp's. Every failure leaves its reason in errno.
#pragma once
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>

#include "formats/output_file.h"

namespace ringhunt::output_system {

inline std::string reason() { return std::strerror(errno); }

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

// A named output as the system opened it.
struct OpenedOutput {
  std::FILE* stream = nullptr;
  bool created = false;      // a new file, made by this open
  bool inPlace = false;      // written where it is named, not through a temporary
  bool regular = false;      // a file on disk, not a device or a pipe
  bool showsAtOnce = false;  // a terminal or a pipe, where a reader waits for each line
  std::string temporary;     // a whole file's temporary, when there is one
  std::string place;         // the name the file is put at or written through
};

// Opens `request.path` as OutputFile::open describes; with `overwrite` false an existing file
// is refused. Nothing is left behind on failure, whose reason is returned.
std::variant<OpenedOutput, std::string> openNamed(const OutputRequest& request, bool overwrite);

// Standard output as an output: its bytes go out as they are, and whether it shows at once.
bool prepareStandardOutput(std::FILE* standardOutput);

// Cuts an open file to nothing.
bool emptyFile(std::FILE* stream);
// Renames `temporary` to `place`; with `overwrite` false, a file that appeared at `place`
// meanwhile is kept and the move fails.
bool putInPlace(const std::string& temporary, const std::string& place, bool overwrite);
void removeFile(const std::string& path);

}  // namespace ringhunt::output_system
