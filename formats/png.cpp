// The PNG encoding through libpng: 4-bit palette indices, 16 entries, rows packed two
// pixels a byte as they are written.
#include "formats/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/gif.h"
#include "platform/screen.h"

namespace ringhunt {
namespace {

// What the encoder's callbacks leave behind: the first failure's reason.
struct EncoderState {
  // Borrowed from the caller: the encoder writes and flushes it but never closes it.
  std::FILE* file;
  // Zero means no write or flush has failed; encodeTo tests it to choose between the system's
  // reason and the encoder's.
  int writeErrno = 0;
  // An empty string means no error is recorded yet, which is how quietError tells the first
  // failure from later ones.
  char message[200] = "";
};

// Works only once encode has called png_set_write_fn, which stores the pointer. quietError reads
// the same state through the error pointer instead, since that one is set when the struct is
// created and errors can come earlier.
EncoderState& stateOf(png_structp png) { return *static_cast<EncoderState*>(png_get_io_ptr(png)); }

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
  EncoderState& state = stateOf(png);
  if (std::fwrite(data, 1, length, state.file) != length) {
    // A short write need not set errno, so EIO stands in: a zero here would make encodeTo report
    // an encoder failure instead of a write failure.
    state.writeErrno = errno != 0 ? errno : EIO;
    // Does not return: png_error calls quietError, which jumps back to the setjmp in encode.
    png_error(png, "write failed");
  }
}

void flushBytes(png_structp png) {
  EncoderState& state = stateOf(png);
  // Flushing can be the first point where buffered bytes fail to reach the file, so it records a
  // failure just as writeBytes does.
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
  // The 1 is what setjmp returns in encode, sending control into its cleanup branch. Returning
  // normally is not allowed for a libpng error handler.
  png_longjmp(png, 1);
}

// Passed in place of libpng's default, which would print warnings to stderr.
void ignoreWarning(png_structp, png_const_charp) {}

// The picture to encode, one row of colour indices at a time.
class RowSource {
 public:
  // Fills `row` with one byte a pixel for picture row `y`, counted from 0 at the top; `row` must
  // have room for the picture's full width.
  virtual void indices(int y, std::uint8_t* row) const = 0;

 protected:
  // Protected and not virtual, so no source can be deleted through this base; each one here is a
  // temporary that outlives the encodeTo call it is passed to.
  ~RowSource() = default;
};

// Kept apart from any object with a destructor: libpng reports errors by longjmp.
bool encode(EncoderState& state, int width, int height, const RowSource& source,
            std::uint8_t* indexRow, std::uint8_t* packedRow) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, quietError, ignoreWarning);
  if (png == nullptr) {
    std::snprintf(state.message, sizeof state.message, "the PNG encoder could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // Any libpng error after this point lands here a second time with a nonzero result. `png` and
  // `info` are not assigned between the setjmp and such a jump, so both still hold what must be
  // freed; a null `info` is accepted by the destroy call.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &state, writeBytes, flushBytes);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i] = {kPalette[static_cast<std::size_t>(i)].red,
                  kPalette[static_cast<std::size_t>(i)].green,
                  kPalette[static_cast<std::size_t>(i)].blue};
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    source.indices(y, indexRow);
    for (int x = 0; x < width; x += 2) {
      // The left pixel takes the high four bits: indices 3 and 12 pack to 0x3C. With an odd width
      // the last pixel has no right neighbour, and its low bits are 0.
      const int right = x + 1 < width ? indexRow[x + 1] & 15 : 0;
      packedRow[x / 2] = static_cast<std::uint8_t>(((indexRow[x] & 15) << 4) | right);
    }
    png_write_row(png, packedRow);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

Status encodeTo(std::FILE* file, int width, int height, const RowSource& source) {
  // Both buffers hold a single row and are reused for every row. The packed one rounds up, so a
  // width of 5 needs 3 bytes.
  std::vector<std::uint8_t> indexRow(static_cast<std::size_t>(width) + 1);
  std::vector<std::uint8_t> packedRow(static_cast<std::size_t>(width + 1) / 2);
  EncoderState state{file};
  if (!encode(state, width, height, source, indexRow.data(), packedRow.data())) {
    // Checked first because a failed write also leaves a message, the less telling "write failed".
    if (state.writeErrno != 0) return Status::message(std::strerror(state.writeErrno), 1);
    return Status::message("the PNG encoder failed: " + std::string(state.message), 1);
  }
  // Bytes that fwrite accepted may still sit in the stream's buffer, so success is reported only
  // after they have been flushed.
  if (std::fflush(file) != 0 || std::ferror(file)) return Status::message(std::strerror(errno), 1);
  return {};
}

class IndexRows final : public RowSource {
 public:
  IndexRows(int width, const std::uint8_t* indices) : width_(width), indices_(indices) {}
  void indices(int y, std::uint8_t* row) const override {
    // Widened before multiplying, as the offset into a large picture can exceed an int: 50000 rows
    // of 50000 pixels is 2.5 billion.
    std::memcpy(row, indices_ + static_cast<std::ptrdiff_t>(y) * width_,
                static_cast<std::size_t>(width_));
  }

 private:
  int width_;
  const std::uint8_t* indices_;
};

class ScreenRows final : public RowSource {
 public:
  ScreenRows(const Screen& screen, PixelBlock block) : screen_(screen), block_(block) {}
  void indices(int y, std::uint8_t* row) const override {
    // Integer division repeats each screen row: with a block height of 3, picture rows 0 to 2 read
    // screen row 0 and rows 3 to 5 read row 1. The height must therefore not be zero.
    const std::uint8_t* source = screen_.pixels.data() + (y / block_.height) * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) {
      std::memset(row + x * block_.width, source[x], static_cast<std::size_t>(block_.width));
    }
  }

 private:
  const Screen& screen_;
  PixelBlock block_;
};

// Rows of the replay tool's scaled pictures, whose blocks may differ in height.
class ScaledScreenRows final : public RowSource {
 public:
  ScaledScreenRows(const Screen& screen, GifGeometry geometry)
      : screen_(screen), scale_(geometry.scale) {
    for (int y = 0; y < kScreenHeight; ++y) {
      // Growing the vector to where the next screen row starts fills just the new entries with
      // `y`. If rows 0, 1 and 2 started at 0, 2 and 5, the map would begin 0, 0, 1, 1, 1. The
      // starts must not decrease, or entries would be cut off.
      screenRowOf_.resize(static_cast<std::size_t>(geometry.rowStart(y + 1)), y);
    }
  }
  void indices(int y, std::uint8_t* row) const override {
    const std::uint8_t* source =
        screen_.pixels.data() + screenRowOf_[static_cast<std::size_t>(y)] * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) {
      std::memset(row + x * scale_, source[x], static_cast<std::size_t>(scale_));
    }
  }

 private:
  const Screen& screen_;
  int scale_;
  std::vector<int> screenRowOf_;  // for each picture row
};

}  // namespace

Status writeIndexedPng(std::FILE* file, int width, int height, const std::uint8_t* indices) {
  return encodeTo(file, width, height, IndexRows(width, indices));
}

Status writeScreenPng(const Screen& screen, std::FILE* file, PixelBlock block) {
  return encodeTo(file, kScreenWidth * block.width, kScreenHeight * block.height,
                  ScreenRows(screen, block));
}

Status writeScaledScreenPng(const Screen& screen, std::FILE* file, int scale) {
  // Refused before the geometry is built, so nothing has been written to the file.
  if (!GifGeometry::validScale(scale)) {
    return Status::message("no picture scale " + std::to_string(scale), 1);
  }
  const GifGeometry geometry{scale};
  return encodeTo(file, geometry.width(), geometry.height(), ScaledScreenRows(screen, geometry));
}

}  // namespace ringhunt
