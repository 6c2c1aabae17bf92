// The tools' output files: checked against one another and against the inputs before anything
// is written, opened before the run and replacing nothing until it starts, written with every
// failure noticed at once, and ended so that no cut-off picture is left behind and no failed
// stream remains looking complete. Also the standard descriptors the programs start with.
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/status.h"

namespace ringhunt {

enum class OutputKind {
  // Written as the run goes (a trace): an existing file is truncated when the run begins (the
  // first write at the latest), a new one created at open and removed again if the run never
  // begins; removed if its writing fails, kept when the run is cut short otherwise. A failed
  // write closes a regular file at once, cut back to its last whole line, so that it reads as
  // far as it goes if it is kept.
  kStream,
  // Written whole at the end (a picture): goes to a temporary file beside it, renamed into
  // place once complete, so the file is either the old one or the whole new one.
  kWhole,
};

// What opening does with a file that exists already.
enum class ExistingFile : std::uint8_t {
  kReplace,
  kRefuse,
  // A regular file is refused; a device or a pipe is written in place.
  kRefuseRegular,
};

struct OutputRequest {
  std::string option;  // how messages name it, e.g. "--trace"
  std::string path;    // "-" is standard output
  OutputKind kind = OutputKind::kStream;
};

// Makes sure descriptors 0, 1 and 2 are open, on /dev/null where they were closed, so that no
// file the program opens later takes one of their numbers. Standard input is opened for
// writing only and the other two for reading only: using a stream that was closed still
// fails as it would have, and nothing reaches another file. Called first thing in main.
void keepStandardDescriptorsOpen();

// Why these outputs may not be opened together, as a usage error: two outputs on one file,
// an output on one of `inputs`, or two outputs on standard output. A symbolic link names the
// file it points to, followed to its end; a file that exists is compared by device and inode
// (hard links included), one that does not by its folder's device and inode and its name.
// "-" is the file standard output (for an input, standard input) is open on, so /dev/stdout or
// the file's own name beside "-" is one file too. A name is taken as the system will open it
// (on Windows without the dots and spaces that end it). A terminal, the null device or another
// device, named or as a standard stream, conflicts with nothing. The failure's exit status
// is 2 and its words are all it says.
Status conflictingOutputs(std::span<const OutputRequest> outputs,
                          std::span<const std::string> inputs);

class OutputFile {
 public:
  // Opens `request.path` (created 0666 less the umask), or `standardOutput` for "-"; with
  // kRefuse an existing file is refused, and so is always one the user may not write (a whole
  // file would otherwise replace it by a rename, which asks only the folder). A symbolic link
  // is followed, a dangling one included: the file it names is written and the link stays. An
  // existing stream is not truncated yet (see begin). A failure is "write OPTION" (the option
  // without its dashes) on the path; a file refused for existing is Status::Kind::kExists.
  static std::variant<OutputFile, Status> open(const OutputRequest& request,
                                               std::FILE* standardOutput,
                                               ExistingFile ifExists = ExistingFile::kReplace);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  // An unfinished stream that has begun is flushed and kept; one that has not, and an
  // unfinished whole file, are dropped as abandon does.
  ~OutputFile();

  std::FILE* stream() const { return stream_; }
  // The path, or "standard output".
  std::string name() const;
  const OutputRequest& request() const { return request_; }

  // The run has begun: an existing stream's old content goes now. Writing and finishing begin
  // as well; until then, abandoning leaves an existing file as it was.
  Status begin();

  // Writes all of `bytes`, failing from the first failure on, which status() then gives. To a
  // terminal or a pipe, each write reaches it at once.
  Status write(std::string_view bytes);
  Status flush();
  const Status& status() const { return failure_; }
  // A failure of this file's for `reason`, as its own failures are told.
  Status failed(std::string reason) const;

  // Flushes and closes; a whole file is renamed into place. On failure, what was written is
  // removed, as abandon does.
  Status finish();
  // Closes and removes what was written: the temporary, or the stream's file when it is a
  // regular file that this run created or has begun to replace; standard output, devices and
  // a file not yet begun on stay.
  void abandon();

 private:
  OutputFile(OutputRequest request, std::FILE* stream, bool owned);
  Status fail(int error);
  void close();
  std::uint64_t lastWholeLine(std::uint64_t size) const;

  OutputRequest request_;
  std::FILE* stream_;
  bool owned_;
  bool removable_ = false;        // a regular file this object created or truncated
  bool truncatePending_ = false;  // an existing regular file, truncated at begin
  bool begun_ = true;
  bool lineBuffered_ = false;  // a terminal or a pipe
  ExistingFile ifExists_ = ExistingFile::kReplace;
  std::string temporaryPath_;  // a whole file's temporary, renamed at finish
  std::string finalPath_;
  Status failure_;
  // Where the lines end in a regular stream, counted from where the run began, so that a
  // failed one is closed on a whole line: the last end known to be on the disk, and the ends
  // handed over since that may not be yet.
  bool endsOnLines_ = false;
  std::uint64_t handed_ = 0;
  std::uint64_t lineEndWritten_ = 0;
  std::deque<std::uint64_t> lineEndsHanded_;
};

}  // namespace ringhunt
