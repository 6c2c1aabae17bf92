// The page's screenshot file, put together around a zlib stream of its rows: read back by
// libpng, it is the picture the project's own PNG writer makes of the same screen.
#include "formats/png_parts.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "formats/png.h"
#include "platform/screen.h"
#include "support/screen_png.h"

namespace ringhunt::testing {
namespace {

std::vector<std::uint8_t> zlibOf(const std::vector<std::uint8_t>& bytes) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(compressor, bytes.size()));
  out.resize(
      libdeflate_zlib_compress(compressor, bytes.data(), bytes.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

std::optional<RgbPicture> readBack(const std::vector<std::uint8_t>& file, const char* name) {
  const std::string path = ::testing::TempDir() + name;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return std::nullopt;
  std::fwrite(file.data(), 1, file.size(), out);
  std::fclose(out);
  auto picture = readPng(path);
  std::remove(path.c_str());
  return picture;
}

std::optional<RgbPicture> writtenByLibpng(const Screen& screen, PixelBlock block) {
  const std::string path = ::testing::TempDir() + "png_parts_libpng.png";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr || !writeScreenPng(screen, out, block).ok()) return std::nullopt;
  std::fclose(out);
  auto picture = readPng(path);
  std::remove(path.c_str());
  return picture;
}

TEST(PngParts, TheFileAroundTheCompressedRowsIsThePictureOfTheScreen) {
  Screen screen;
  std::mt19937 random(26);
  for (std::uint8_t& pixel : screen.pixels) pixel = static_cast<std::uint8_t>(random() % 16);
  // The page's screenshot's blocks, and one pixel a pixel, whose rows end on a whole byte.
  for (const PixelBlock block : {PixelBlock{5, 6}, PixelBlock{1, 1}, PixelBlock{2, 2}}) {
    SCOPED_TRACE(std::to_string(block.width) + " x " + std::to_string(block.height));
    const std::vector<std::uint8_t> file =
        screenPngAround(zlibOf(screenPngRows(screen.pixels, block)), block);
    const auto made = readBack(file, "png_parts.png");
    const auto expected = writtenByLibpng(screen, block);
    ASSERT_TRUE(made && expected);
    EXPECT_TRUE(made->colourMapped);
    EXPECT_EQ(made->width, kScreenWidth * block.width);
    EXPECT_EQ(made->height, kScreenHeight * block.height);
    EXPECT_EQ(made->rgb, expected->rgb);
  }
}

TEST(PngParts, AChunkWithAWrongChecksumIsRefusedByTheReader) {
  // The chunks' CRCs are checked: a file with one byte of its palette changed is no PNG.
  Screen screen;
  const PixelBlock block{1, 1};
  std::vector<std::uint8_t> file =
      screenPngAround(zlibOf(screenPngRows(screen.pixels, block)), block);
  ASSERT_TRUE(readBack(file, "png_parts_good.png"));
  file[8 + 12 + 13 + 8 + 5] ^= 1;  // signature, IHDR, PLTE's length and type, a colour
  EXPECT_FALSE(readBack(file, "png_parts_bad.png"));
}

}  // namespace
}  // namespace ringhunt::testing
