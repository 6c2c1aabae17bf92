// The PNG encoding of the screen through libpng: 4-bit palette indices, 16 entries.
#include "formats/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/screen.h"

namespace ringhunt {
namespace {

constexpr int kRowBytes = kScreenWidth / 2;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Kept apart from any object with a destructor: libpng reports errors by longjmp.
bool encode(std::FILE* file, const std::uint8_t* packed, char* error, std::size_t errorSize) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    std::snprintf(error, errorSize, "the PNG encoder could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::snprintf(error, errorSize, "the PNG encoder failed: %s", std::strerror(errno));
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i] = {kPalette[static_cast<std::size_t>(i)].red,
                  kPalette[static_cast<std::size_t>(i)].green,
                  kPalette[static_cast<std::size_t>(i)].blue};
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < kScreenHeight; ++y) {
    png_write_row(png, packed + y * kRowBytes);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::optional<std::string> writeScreenPng(const Screen& screen, const std::string& path) {
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(kRowBytes * kScreenHeight));
  for (std::size_t i = 0; i < packed.size(); ++i) {
    packed[i] = static_cast<std::uint8_t>((screen.pixels[2 * i] << 4) | screen.pixels[2 * i + 1]);
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return std::string(std::strerror(errno));
  char error[256];
  if (!encode(file.get(), packed.data(), error, sizeof error)) return std::string(error);
  if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
    return std::string(std::strerror(errno));
  }
  if (std::fclose(file.release()) != 0) return std::string(std::strerror(errno));
  return std::nullopt;
}

}  // namespace ringhunt
