// The output files' rules, the same on every system: which outputs may not go together, when
// a stream's old content goes, what is kept or removed when a run fails or is cut short, and
// how a whole file is put in place, and which of the file system's primitives each open takes.
// The system calls are file_system.h's.
#include "formats/output_file.h"

#include <utility>
#include <vector>

#include "formats/file_system.h"
#include "platform/quoted.h"

namespace ringhunt {
namespace {

namespace file_system = ringhunt::file_system;
using file_system::FileIdentity;
using file_system::FoundFile;
using file_system::OpenedFile;
using file_system::StandardStream;

constexpr std::size_t kFileBufferBytes = 1 << 16;

// "write trace" for --trace.
std::string writing(const OutputRequest& request) {
  const std::size_t dashes = request.option.find_first_not_of('-');
  return "write " + request.option.substr(dashes == std::string::npos ? 0 : dashes);
}

Status refusedForExisting(const OutputRequest& request) {
  Status refused = Status::failed(writing(request), request.path, file_system::reason(EEXIST));
  refused.kind = Status::Kind::kExists;
  return refused;
}

}  // namespace

Status conflictingOutputs(std::span<const OutputRequest> outputs,
                          std::span<const std::string> inputs) {
  constexpr int kUsage = 2;
  std::vector<FileIdentity> identities;
  for (const OutputRequest& output : outputs) {
    identities.push_back(output.path == "-" ? file_system::identifyStandard(StandardStream::kOutput)
                                            : file_system::identify(output.path));
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const bool bothStandard = outputs[i].path == "-" && outputs[j].path == "-";
      if (bothStandard) {
        return Status::message(
            outputs[j].option + " and " + outputs[i].option + " both go to standard output",
            kUsage);
      }
      if (identities[i] == identities[j]) {
        const std::string& named = outputs[i].path == "-" ? outputs[j].path : outputs[i].path;
        return Status::message(outputs[j].option + " and " + outputs[i].option +
                                   " name one file, " + quotedPath(named),
                               kUsage);
      }
    }
    for (const std::string& input : inputs) {
      const FileIdentity read = input == "-" ? file_system::identifyStandard(StandardStream::kInput)
                                             : file_system::identify(input);
      if (read == identities[i]) {
        return Status::message(
            outputs[i].option + " names the input " +
                (input == "-" ? std::string("on standard input") : quotedPath(input)),
            kUsage);
      }
    }
  }
  return {};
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
      ifExists_(other.ifExists_),
      temporaryPath_(std::move(other.temporaryPath_)),
      finalPath_(std::move(other.finalPath_)),
      failure_(std::move(other.failure_)),
      endsOnLines_(other.endsOnLines_),
      handed_(other.handed_),
      lineEndWritten_(other.lineEndWritten_),
      lineEndsHanded_(std::move(other.lineEndsHanded_)) {}

OutputFile::~OutputFile() {
  if (stream_ == nullptr) return;
  if (!temporaryPath_.empty() || !begun_) {
    abandon();
  } else {
    flush();
    close();
  }
}

std::variant<OutputFile, Status> OutputFile::open(const OutputRequest& request,
                                                  std::FILE* standardOutput,
                                                  ExistingFile ifExists) {
  if (request.path == "-") {
    OutputFile file(request, standardOutput, false);
    file.lineBuffered_ = file_system::prepareStandardOutput(standardOutput);
    return file;
  }
  const auto failed = [&request](int error) {
    return Status::failed(writing(request), request.path, file_system::reason(error));
  };
  const FoundFile found = file_system::lookUp(request.path);
  if (found.error != 0) return failed(found.error);
  const bool exists = found.kind != FoundFile::Kind::kNothing;
  const bool refused =
      ifExists == ExistingFile::kRefuse ||
      (ifExists == ExistingFile::kRefuseRegular && found.kind == FoundFile::Kind::kRegular);
  if (exists && refused) return refusedForExisting(request);
  if (found.kind == FoundFile::Kind::kFolder) return failed(EISDIR);
  // A rename asks only the folder: a file its owner protected from writing (or that this user
  // may not write) is not replaced behind its back, as a stream is not.
  if (exists && found.writeRefused != 0) return failed(found.writeRefused);

  // Devices and pipes are written in place: a rename would put a plain file where they are.
  const bool inPlace = request.kind == OutputKind::kStream || found.kind == FoundFile::Kind::kOther;
  OpenedFile opened;
  std::string temporary;
  bool created = false;
  if (!inPlace) {
    opened = file_system::createTemporaryBeside(found.place, temporary);
  } else if (exists) {
    opened = file_system::openExisting(found.place);
  } else {
    // A new file is made exclusively so that the file removed if the run never begins is
    // surely this run's; one that appeared meanwhile is an existing file.
    opened = file_system::createExclusive(found.place);
    created = opened.stream != nullptr;
    if (opened.error == EEXIST) {
      if (ifExists != ExistingFile::kReplace) return refusedForExisting(request);
      opened = file_system::openExisting(found.place);
    }
  }
  if (opened.stream == nullptr) return failed(opened.error);
  OutputFile file(request, opened.stream, true);
  file.ifExists_ =
      ifExists == ExistingFile::kReplace ? ExistingFile::kReplace : ExistingFile::kRefuse;
  file.removable_ = created || !temporary.empty();
  file.truncatePending_ = inPlace && !created && opened.regular;
  file.begun_ = !inPlace || !opened.regular;
  file.lineBuffered_ = opened.showsAtOnce;
  file.endsOnLines_ = inPlace && opened.regular;
  if (!file.lineBuffered_) std::setvbuf(opened.stream, nullptr, _IOFBF, kFileBufferBytes);
  file.temporaryPath_ = std::move(temporary);
  file.finalPath_ = found.place;
  return file;
}

Status OutputFile::begin() {
  if (begun_) return failure_;
  begun_ = true;
  if (truncatePending_) {
    truncatePending_ = false;
    if (const int error = file_system::truncateTo(stream_, 0)) return fail(error);
    removable_ = true;
  }
  return {};
}

std::string OutputFile::name() const {
  return request_.path == "-" ? "standard output" : request_.path;
}

Status OutputFile::failed(std::string reason) const {
  return Status::failed(writing(request_), request_.path, std::move(reason));
}

Status OutputFile::fail(int error) {
  if (failure_.ok()) failure_ = failed(file_system::reason(error));
  // Nothing more is written once a write has failed: a file that is kept is closed at once,
  // on its last whole line, whatever becomes of the run.
  if (endsOnLines_ && removable_) close();
  return failure_;
}

Status OutputFile::write(std::string_view bytes) {
  if (!failure_.ok()) return failure_;
  if (stream_ == nullptr) return fail(EBADF);  // finished or abandoned already
  if (Status begun = begin(); !begun.ok()) return begun;
  if (endsOnLines_) {
    // The stream holds no more than its buffer: what was handed over before that has reached
    // the file, or a write would have failed already.
    const std::uint64_t written = handed_ > kFileBufferBytes ? handed_ - kFileBufferBytes : 0;
    while (!lineEndsHanded_.empty() && lineEndsHanded_.front() <= written) {
      lineEndWritten_ = lineEndsHanded_.front();
      lineEndsHanded_.pop_front();
    }
    for (std::size_t at = bytes.find('\n'); at != std::string_view::npos;
         at = bytes.find('\n', at + 1)) {
      lineEndsHanded_.push_back(handed_ + at + 1);
    }
    handed_ += bytes.size();
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) return fail(errno);
  if (lineBuffered_ && std::fflush(stream_) != 0) return fail(errno);
  return {};
}

Status OutputFile::flush() {
  if (!failure_.ok() || stream_ == nullptr) return failure_;
  if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) return fail(errno);
  if (!lineEndsHanded_.empty()) lineEndWritten_ = lineEndsHanded_.back();
  lineEndsHanded_.clear();
  return {};
}

std::uint64_t OutputFile::lastWholeLine(std::uint64_t size) const {
  std::uint64_t kept = lineEndWritten_;
  for (const std::uint64_t end : lineEndsHanded_) {
    if (end > size) break;
    kept = end;
  }
  return kept <= size ? kept : size;
}

void OutputFile::close() {
  if (stream_ == nullptr || !owned_) {
    stream_ = nullptr;
    return;
  }
  // A failed write leaves part of a line wherever the system stopped it; the file this run
  // made is cut back to the line before, so that it still reads as far as it goes.
  const bool cut = endsOnLines_ && removable_ && !failure_.ok();
  const int error = cut ? file_system::closeAndCut(
                              stream_, [this](std::uint64_t size) { return lastWholeLine(size); })
                        : (std::fclose(stream_) == 0 ? 0 : errno);
  stream_ = nullptr;
  if (error != 0) fail(error);
}

Status OutputFile::finish() {
  if (stream_ != nullptr) begin();
  flush();
  close();
  if (failure_.ok() && !temporaryPath_.empty()) {
    if (const int error = file_system::putInPlace(temporaryPath_, finalPath_, ifExists_)) {
      fail(error);
    } else {
      temporaryPath_.clear();
    }
  }
  if (failure_.ok()) return {};
  abandon();
  return failure_;
}

void OutputFile::abandon() {
  if (stream_ != nullptr && owned_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporaryPath_.empty()) {
    file_system::removeFile(temporaryPath_);
    temporaryPath_.clear();
  } else if (removable_ && owned_) {
    file_system::removeFile(finalPath_);
    removable_ = false;
  }
}

}  // namespace ringhunt
