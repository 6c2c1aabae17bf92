// The PNG encoding of the screen through libpng: 4-bit palette indices, 16 entries.
#include "formats/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/screen.h"

namespace ringhunt {
namespace {

constexpr int kRowBytes = kScreenWidth / 2;

// What the encoder's callbacks leave behind: the first failure's reason.
struct EncoderState {
  std::FILE* file;
  int writeErrno = 0;
  char message[200] = "";
};

EncoderState& stateOf(png_structp png) { return *static_cast<EncoderState*>(png_get_io_ptr(png)); }

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
  EncoderState& state = stateOf(png);
  if (std::fwrite(data, 1, length, state.file) != length) {
    state.writeErrno = errno != 0 ? errno : EIO;
    png_error(png, "write failed");
  }
}

void flushBytes(png_structp png) {
  EncoderState& state = stateOf(png);
  if (std::fflush(state.file) != 0) {
    state.writeErrno = errno != 0 ? errno : EIO;
    png_error(png, "write failed");
  }
}

// Replaces libpng's own handler, which prints a line of its own before giving up.
[[noreturn]] void quietError(png_structp png, png_const_charp message) {
  auto* state = static_cast<EncoderState*>(png_get_error_ptr(png));
  if (state->message[0] == '\0')
    std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Kept apart from any object with a destructor: libpng reports errors by longjmp.
bool encode(EncoderState& state, const std::uint8_t* packed) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, quietError, ignoreWarning);
  if (png == nullptr) {
    std::snprintf(state.message, sizeof state.message, "the PNG encoder could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &state, writeBytes, flushBytes);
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

std::optional<std::string> writeScreenPng(const Screen& screen, std::FILE* file) {
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(kRowBytes * kScreenHeight));
  for (std::size_t i = 0; i < packed.size(); ++i) {
    packed[i] = static_cast<std::uint8_t>((screen.pixels[2 * i] << 4) | screen.pixels[2 * i + 1]);
  }
  EncoderState state{file};
  if (!encode(state, packed.data())) {
    if (state.writeErrno != 0) return std::string(std::strerror(state.writeErrno));
    return "the PNG encoder failed: " + std::string(state.message);
  }
  if (std::fflush(file) != 0 || std::ferror(file)) return std::string(std::strerror(errno));
  return std::nullopt;
}

}  // namespace ringhunt
