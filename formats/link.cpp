// The link's deflating in the programs: libdeflate's raw deflate at its strongest level, so
// that one recording has exactly one link, and its strict inflate.
#include "formats/link.h"

#include <libdeflate.h>

#include <memory>
#include <new>

namespace ringhunt {
namespace {

constexpr int kStrongest = 12;

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

std::variant<std::string, Status> recordingLink(std::string_view recording) {
  const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
      libdeflate_alloc_compressor(kStrongest));
  if (!compressor) throw std::bad_alloc();
  std::string deflated(libdeflate_deflate_compress_bound(compressor.get(), recording.size()), '\0');
  const std::size_t size = libdeflate_deflate_compress(
      compressor.get(), recording.data(), recording.size(), deflated.data(), deflated.size());
  deflated.resize(size);
  return linkOfDeflated(deflated);
}

std::variant<std::string, Status> recordingOfLink(std::string_view link) {
  auto decoded = deflatedOfLink(link);
  if (auto* error = std::get_if<Status>(&decoded)) return std::move(*error);
  const std::string& deflated = std::get<std::string>(decoded);

  const std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(
      libdeflate_alloc_decompressor());
  if (!decompressor) throw std::bad_alloc();
  // Most recordings are small: a first try in a small buffer, then one at the limit.
  for (const std::size_t room : {std::size_t{256} << 10, kLargestLinkedRecording}) {
    std::string recording(room, '\0');
    std::size_t used = 0;
    std::size_t size = 0;
    const libdeflate_result result =
        libdeflate_deflate_decompress_ex(decompressor.get(), deflated.data(), deflated.size(),
                                         recording.data(), recording.size(), &used, &size);
    if (result == LIBDEFLATE_SUCCESS && used != deflated.size()) {
      return linkInflateFailure(LinkInflateFailure::kBytesAfter);
    }
    if (result == LIBDEFLATE_SUCCESS) {
      recording.resize(size);
      return recording;
    }
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE) {
      return linkInflateFailure(LinkInflateFailure::kDamaged);
    }
  }
  return linkInflateFailure(LinkInflateFailure::kTooLarge);
}

}  // namespace ringhunt
