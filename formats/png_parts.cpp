// The PNG's rows and chunks; see png_parts.h.
#include "formats/png_parts.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "formats/crc32.h"
#include "platform/screen.h"

namespace ringhunt {
namespace {

// PNG stores its integers most significant byte first: 320 becomes 0, 0, 1, 64.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendChunk(std::vector<std::uint8_t>& out, std::string_view type,
                 std::span<const std::uint8_t> data) {
  // The length counts the data alone, while the checksum below covers the type and the data.
  appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The checksum is computed before appendBigEndian adds its bytes, so the span ends with the
  // chunk's data and is no longer in use if the vector reallocates.
  appendBigEndian(out, crc32(std::span(out).subspan(typeAt)));
}

// One filter byte, then two pixels a byte rounded up: a width of 320 gives 161.
std::size_t rowBytes(int width) { return 1 + (static_cast<std::size_t>(width) + 1) / 2; }

}  // namespace

std::vector<std::uint8_t> screenPngRows(std::span<const std::uint8_t> indices, PixelBlock block) {
  const int width = kScreenWidth * block.width, height = kScreenHeight * block.height;
  const std::size_t stride = rowBytes(width);
  // The zeros matter twice: the first byte of each row stays 0, the "none" filter, and the pixels
  // below are merged in with |=.
  std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = rows.data() + stride * static_cast<std::size_t>(y) + 1;
    const std::size_t source = static_cast<std::size_t>(y / block.height) * kScreenWidth;
    for (int x = 0; x < width; ++x) {
      const std::size_t at = source + static_cast<std::size_t>(x / block.width);
      // Input shorter than a whole screen is padded with colour 0 rather than read past its end,
      // and the mask keeps an index from spilling into its neighbour's four bits.
      const auto index = static_cast<std::uint8_t>(at < indices.size() ? indices[at] & 15 : 0);
      row[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
    }
  }
  return rows;
}

// `block` must be the one given to screenPngRows for these rows, since the header's size is taken
// from it and the compressed data is not checked against it.
std::vector<std::uint8_t> screenPngAround(std::span<const std::uint8_t> zlibRows,
                                          PixelBlock block) {
  constexpr std::array<std::uint8_t, 8> kSignature{137, 80, 78, 71, 13, 10, 26, 10};
  std::vector<std::uint8_t> file(kSignature.begin(), kSignature.end());
  std::vector<std::uint8_t> header;
  appendBigEndian(header, static_cast<std::uint32_t>(kScreenWidth * block.width));
  appendBigEndian(header, static_cast<std::uint32_t>(kScreenHeight * block.height));
  // 4 bits a pixel, indexed colour, deflate, the standard filters, no interlacing.
  header.insert(header.end(), {4, 3, 0, 0, 0});
  appendChunk(file, "IHDR", header);
  std::vector<std::uint8_t> palette;
  for (const Rgb& colour : kPalette)
    palette.insert(palette.end(), {colour.red, colour.green, colour.blue});
  appendChunk(file, "PLTE", palette);
  appendChunk(file, "IDAT", zlibRows);
  // The closing chunk has no data, so its length is 0 and its checksum covers the type alone.
  appendChunk(file, "IEND", {});
  return file;
}

}  // namespace ringhunt
