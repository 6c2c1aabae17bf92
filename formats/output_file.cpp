// The output files' rules, the same on every system: which outputs may not go together, when
// a stream's old content goes, what is kept or removed when a run fails or is cut short, and
// how a whole file is put in place. The system calls are output_file_system.h's.
#include "formats/output_file.h"

#include <utility>
#include <vector>

#include "formats/output_file_system.h"
#include "formats/quoted.h"

namespace ringhunt {
namespace {

using output_system::FileIdentity;
using output_system::StandardStream;

constexpr std::size_t kFileBufferBytes = 1 << 16;

}  // namespace

std::optional<std::string> conflictingOutputs(std::span<const OutputRequest> outputs,
                                              std::span<const std::string> inputs) {
  std::vector<FileIdentity> identities;
  for (const OutputRequest& output : outputs) {
    identities.push_back(output.path == "-"
                             ? output_system::identifyStandard(StandardStream::kOutput)
                             : output_system::identify(output.path));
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
      const FileIdentity read = input == "-"
                                    ? output_system::identifyStandard(StandardStream::kInput)
                                    : output_system::identify(input);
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
    OutputFile file(request, standardOutput, false);
    file.lineBuffered_ = output_system::prepareStandardOutput(standardOutput);
    return file;
  }
  std::variant<output_system::OpenedOutput, std::string> opening =
      output_system::openNamed(request, overwrite);
  if (auto* why = std::get_if<std::string>(&opening)) return std::move(*why);
  auto& opened = std::get<output_system::OpenedOutput>(opening);
  OutputFile file(request, opened.stream, true);
  file.overwrite_ = overwrite;
  file.removable_ = opened.created || !opened.temporary.empty();
  file.truncatePending_ = opened.inPlace && !opened.created && opened.regular;
  file.begun_ = !opened.inPlace || !opened.regular;
  file.lineBuffered_ = opened.showsAtOnce;
  if (!file.lineBuffered_) std::setvbuf(opened.stream, nullptr, _IOFBF, kFileBufferBytes);
  file.temporaryPath_ = std::move(opened.temporary);
  file.finalPath_ = std::move(opened.place);
  return file;
}

bool OutputFile::begin() {
  if (begun_) return error_.empty();
  begun_ = true;
  if (truncatePending_) {
    truncatePending_ = false;
    if (!output_system::emptyFile(stream_)) return fail();
    removable_ = true;
  }
  return true;
}

std::string OutputFile::name() const {
  return request_.path == "-" ? "standard output" : request_.path;
}

bool OutputFile::fail() {
  if (error_.empty()) error_ = output_system::reason();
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
    if (output_system::putInPlace(temporaryPath_, finalPath_, overwrite_)) {
      temporaryPath_.clear();
    } else {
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
    output_system::removeFile(temporaryPath_);
    temporaryPath_.clear();
  } else if (removable_ && owned_) {
    output_system::removeFile(finalPath_);
    removable_ = false;
  }
}

}  // namespace ringhunt
