// The picture files in a build without libpng and giflib (the node build of the replay
// tool): every request for one fails with a reason, so traces still replay whole.
#include "formats/gif.h"
#include "formats/png.h"

namespace ringhunt {
namespace {

const char kNoPictures[] = "this build writes no pictures (it has no libpng or giflib)";

}  // namespace

std::optional<std::string> writeScreenPng(const Screen&, std::FILE*, PixelBlock) {
  return kNoPictures;
}

std::optional<std::string> writeScaledScreenPng(const Screen&, std::FILE*, int) {
  return kNoPictures;
}

std::optional<std::string> writeIndexedPng(std::FILE*, int, int, const std::uint8_t*) {
  return kNoPictures;
}

struct GifWriter::Encoder {};

GifWriter::~GifWriter() = default;

std::variant<std::unique_ptr<GifWriter>, std::string> GifWriter::start(OutputFile&, int) {
  return std::string(kNoPictures);
}

std::optional<std::string> GifWriter::add(const Screen&, std::uint32_t) { return kNoPictures; }

std::optional<std::string> GifWriter::finish() { return kNoPictures; }

}  // namespace ringhunt
