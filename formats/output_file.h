// The tools' output files: checked against one another and against the inputs before anything
// is written, opened before the run, written with every failure noticed at once, and ended so
// that no cut-off picture is left behind and no failed stream remains looking complete.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace ringhunt {

enum class OutputKind {
  // Written as the run goes (a trace): truncated at open; removed if its writing fails, kept
  // when the run is cut short otherwise.
  kStream,
  // Written whole at the end (a picture): goes to a temporary file beside it, renamed into
  // place once complete, so the file is either the old one or the whole new one.
  kWhole,
};

// What opening does with a file that exists already.
enum class ExistingFile : std::uint8_t { kReplace, kRefuse };

struct OutputRequest {
  std::string option;  // how messages name it, e.g. "--trace"
  std::string path;    // "-" is standard output
  OutputKind kind = OutputKind::kStream;
};

// Why these outputs may not be opened together, as a usage error: two outputs on one file,
// an output on one of `inputs`, or two outputs on standard output. Existing files are
// compared by device and inode (links and other spellings included), others by their
// normalised absolute path. An input of "-" (standard input) conflicts with nothing.
std::optional<std::string> conflictingOutputs(std::span<const OutputRequest> outputs,
                                              std::span<const std::string> inputs);

class OutputFile {
 public:
  // Opens `request.path` (created 0666 less the umask), or `standardOutput` for "-"; with
  // kRefuse an existing file is refused. Returns the system's reason on failure.
  static std::variant<OutputFile, std::string> open(const OutputRequest& request,
                                                    std::FILE* standardOutput,
                                                    ExistingFile ifExists = ExistingFile::kReplace);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  ~OutputFile();  // an unfinished stream is flushed and kept, an unfinished whole file dropped

  std::FILE* stream() const { return stream_; }
  // The path, or "standard output".
  std::string name() const;
  const OutputRequest& request() const { return request_; }

  // Writes all of `bytes`; false at the first failure, whose reason error() then gives. To a
  // terminal or a pipe, each write reaches it at once.
  bool write(std::string_view bytes);
  bool flush();
  const std::string& error() const { return error_; }

  // Flushes and closes; a whole file is renamed into place. Returns the failure's reason (and
  // then removes what was written, as abandon does).
  std::optional<std::string> finish();
  // Closes and removes what was written: the temporary, or the stream's file when it is a
  // regular file; standard output and devices stay.
  void abandon();

 private:
  OutputFile(OutputRequest request, std::FILE* stream, bool owned);
  bool fail();
  void close();

  OutputRequest request_;
  std::FILE* stream_;
  bool owned_;
  bool removable_ = false;     // a regular file this object created or truncated
  bool lineBuffered_ = false;  // a terminal or a pipe
  bool overwrite_ = true;
  std::string temporaryPath_;  // a whole file's temporary, renamed at finish
  std::string finalPath_;
  std::string error_;
};

}  // namespace ringhunt
