// The picture files in a build without libpng and giflib (the node build of the replay
// tool): every request for one fails with a reason, so traces still replay whole.
#include "formats/gif.h"
#include "formats/output_file.h"
#include "formats/png.h"

namespace ringhunt {
namespace {

const char kNoPictures[] = "this build writes no pictures (it has no libpng or giflib)";

}  // namespace

Status writeScreenPng(const Screen&, std::FILE*, PixelBlock) {
  return Status::message(kNoPictures, 1);
}

Status writeScaledScreenPng(const Screen&, std::FILE*, int) {
  return Status::message(kNoPictures, 1);
}

Status writeIndexedPng(std::FILE*, int, int, const std::uint8_t*) {
  return Status::message(kNoPictures, 1);
}

struct GifWriter::Encoder {};

GifWriter::~GifWriter() = default;

std::variant<std::unique_ptr<GifWriter>, Status> GifWriter::start(OutputFile& out, int) {
  return out.failed(kNoPictures);
}

Status GifWriter::add(const Screen&, std::uint32_t) { return Status::message(kNoPictures, 1); }

Status GifWriter::finish() { return Status::message(kNoPictures, 1); }

}  // namespace ringhunt
