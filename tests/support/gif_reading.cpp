// Decoding with giflib's record-by-record reader, so that every frame's own rectangle and
// control block are seen, not only the composed pictures.
#include "support/gif_reading.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "formats/trace.h"
#include "platform/screen.h"

namespace ringhunt::testing {
namespace {

// Reads the composed picture back into a screen, one value per block.
Screen screenOf(const std::vector<std::uint8_t>& canvas, const GifGeometry& geometry,
                bool& blocksWhole) {
  Screen screen;
  const int width = geometry.width();
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // The block's top left pixel stands for the whole block, and the loops below compare the
      // rest with it. With a scale of 3, x = 2 covers columns 6 to 8; the block's height is the
      // gap between two row starts, so it may differ from row to row.
      const std::uint8_t value =
          canvas[static_cast<std::size_t>(geometry.rowStart(y) * width + x * geometry.scale)];
      screen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = value;
      for (int row = geometry.rowStart(y); row < geometry.rowStart(y + 1); ++row) {
        for (int column = x * geometry.scale; column < (x + 1) * geometry.scale; ++column) {
          // The flag is only ever cleared, so one mixed block in one frame stays on record through
          // the later frames.
          if (canvas[static_cast<std::size_t>(row * width + column)] != value) blocksWhole = false;
        }
      }
    }
  }
  return screen;
}

}  // namespace

DecodedGif decodeGif(const std::string& path, const GifGeometry& geometry) {
  DecodedGif out;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) {
    out.problems.push_back(std::string("cannot open: ") + GifErrorString(error));
    return out;
  }
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  if ((gif->SColorMap != nullptr ? gif->SColorMap->ColorCount : 0) != 16) {
    out.problems.push_back("the global colour table does not hold 16 colours");
  }
  for (int i = 0; gif->SColorMap != nullptr && i < 16; ++i) {
    const GifColorType c = gif->SColorMap->Colors[i];
    const Rgb want = kPalette[static_cast<std::size_t>(i)];
    if (c.Red != want.red || c.Green != want.green || c.Blue != want.blue) {
      out.problems.push_back("colour " + std::to_string(i) + " is not the palette's");
    }
  }
  // 255 lies outside the 16 colour indices, so a pixel that no frame has painted cannot pass for a
  // palette colour.
  std::vector<std::uint8_t> canvas(static_cast<std::size_t>(out.width * out.height), 255);
  // A control block comes before the image it applies to, so its delay is held here until that
  // image is read. It goes back to -1 after each frame, which marks a frame that had no control
  // block of its own.
  int delay = -1;
  GifRecordType record{};
  while (DGifGetRecordType(gif, &record) == GIF_OK && record != TERMINATE_RECORD_TYPE) {
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      DGifGetExtension(gif, &code, &block);
      bool first = true;
      // Each sub-block starts with its length in block[0], and its data follows from block + 1.
      // Only the first one carries the control fields or the application's name, hence `first`;
      // the loop ends when giflib hands back a null block.
      while (block != nullptr) {
        if (code == GRAPHICS_EXT_FUNC_CODE && first) {
          GraphicsControlBlock control{};
          DGifExtensionToGCB(block[0], block + 1, &control);
          delay = control.DelayTime;
          // The canvas below is built by plain overwriting, which gives the right picture only
          // when frames stay in place and have no transparent pixels, so anything else is
          // reported.
          if (control.DisposalMode != DISPOSE_DO_NOT) out.problems.push_back("a disposal mode");
          if (control.TransparentColor != NO_TRANSPARENT_COLOR) {
            out.problems.push_back("a transparent colour");
          }
        }
        if (code == APPLICATION_EXT_FUNC_CODE && first) {
          out.loops = block[0] == 11 && std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
        }
        first = false;
        DGifGetExtensionNext(gif, &block);
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK) break;
    const GifImageDesc& d = gif->Image;
    // Rows are copied from top to bottom as they are read, which is not the order an interlaced
    // frame stores them in.
    if (d.Interlace) out.problems.push_back("an interlaced frame");
    if (d.Left < 0 || d.Top < 0 || d.Left + d.Width > out.width || d.Top + d.Height > out.height) {
      out.problems.push_back("a frame outside the picture");
      // Leaving here keeps the copy below inside the canvas. The record is then still an image, so
      // "no trailer" is reported as well.
      break;
    }
    const std::vector<std::uint8_t> before = canvas;
    std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
    for (int row = 0; row < d.Height; ++row) {
      DGifGetLine(gif, line.data(), d.Width);
      std::copy(line.begin(), line.end(), canvas.begin() + (d.Top + row) * out.width + d.Left);
    }
    // The changed part, widened to whole blocks, must fill the rectangle's edges.
    if (!out.frames.empty()) {
      // The bounds start inside out, so the first changed pixel sets all four; a bottom still at
      // -1 means that nothing changed.
      int top = out.height, bottom = -1, left = out.width, right = -1;
      for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
          const auto i = static_cast<std::size_t>(y * out.width + x);
          if (before[i] == canvas[i]) continue;
          top = std::min(top, y), bottom = std::max(bottom, y);
          left = std::min(left, x), right = std::max(right, x);
        }
      }
      const bool unchanged = bottom < 0;
      // Changes can only lie inside the rectangle, so this asks how close they come to its edges.
      // Left and right must match exactly, while top and bottom may miss by two rows: with Top 10
      // and Height 20, the first changed row may be 10 to 12 and the last 27 to 29.
      if (!unchanged && (left != d.Left || right + 1 != d.Left + d.Width || top > d.Top + 2 ||
                         bottom + 1 < d.Top + d.Height - 2)) {
        out.rectsTight = false;
      }
      // A frame that changes nothing has no bounding box to compare, so only its area is limited:
      // at a scale of 2, to six pixels.
      if (unchanged && d.Width * d.Height > geometry.scale * 3) out.rectsTight = false;
    }
    const Screen screen = screenOf(canvas, geometry, out.blocksWhole);
    out.frames.push_back({d.Left, d.Top, d.Width, d.Height, delay, screenCrc(screen)});
    delay = -1;
  }
  if (record != TERMINATE_RECORD_TYPE) out.problems.push_back("no trailer");
  DGifCloseFile(gif, &error);
  return out;
}

}  // namespace ringhunt::testing
