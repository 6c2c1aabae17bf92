// Holds a picture kept in docs/ against one just made: the replay tool's PNGs and GIFs by
// what they show (every pixel, and each GIF frame with its delay), the page's screenshots,
// which depend on the browser, by size and main colours only (the colours each covers
// much of, found in the other).
//   ringhunt-picture-check same KEPT MADE       status 0 when they show the same
//   ringhunt-picture-check colours KEPT MADE    status 0 when size and main colours agree
// Any difference is one line on standard error and status 1; a usage error is status 2.
#include <gif_lib.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/screen_png.h"

namespace {

using ringhunt::testing::readPng;
using ringhunt::testing::RgbPicture;

// One composed picture of an animation, three bytes a pixel, and how long it stands.
struct Frame {
  std::vector<std::uint8_t> rgb;
  int delay = 0;
};
struct Animation {
  int width = 0, height = 0;
  std::vector<Frame> frames;
};

// Frames drawn over one another, as the replay tool's GIFs are (nothing disposed, no
// transparency); nothing when the file is not a GIF giflib can read.
std::optional<Animation> readGif(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return std::nullopt;
  std::optional<Animation> out;
  if (DGifSlurp(gif) == GIF_OK && gif->SWidth > 0 && gif->SHeight > 0) {
    Animation animation;
    animation.width = gif->SWidth;
    animation.height = gif->SHeight;
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(3 * gif->SWidth * gif->SHeight));
    bool whole = true;
    for (int i = 0; i < gif->ImageCount && whole; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      const GifImageDesc& d = image.ImageDesc;
      const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
      if (map == nullptr || d.Left < 0 || d.Top < 0 || d.Left + d.Width > gif->SWidth ||
          d.Top + d.Height > gif->SHeight) {
        whole = false;
        break;
      }
      for (int y = 0; y < d.Height; ++y) {
        for (int x = 0; x < d.Width; ++x) {
          const int index = image.RasterBits[y * d.Width + x];
          if (index >= map->ColorCount) whole = false;
          if (!whole) break;
          const GifColorType c = map->Colors[index];
          std::uint8_t* p =
              &canvas[static_cast<std::size_t>(3 * ((d.Top + y) * gif->SWidth + d.Left + x))];
          p[0] = c.Red;
          p[1] = c.Green;
          p[2] = c.Blue;
        }
      }
      GraphicsControlBlock control{};
      DGifSavedExtensionToGCB(gif, i, &control);
      animation.frames.push_back({canvas, control.DelayTime});
    }
    if (whole) out = std::move(animation);
  }
  DGifCloseFile(gif, &error);
  return out;
}

bool isGif(std::string_view path) { return path.ends_with(".gif"); }

// The first pixel where two pictures of one size differ, as "x, y".
std::optional<std::string> firstDifference(const std::vector<std::uint8_t>& a,
                                           const std::vector<std::uint8_t>& b, int width) {
  for (std::size_t i = 0; i < a.size(); i += 3) {
    if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) {
      const auto pixel = static_cast<int>(i / 3);
      return std::to_string(pixel % width) + ", " + std::to_string(pixel / width);
    }
  }
  return std::nullopt;
}

std::string size(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

std::optional<std::string> differenceOfGifs(const std::string& kept, const std::string& made) {
  const auto a = readGif(kept), b = readGif(made);
  if (!a) return kept + " is not a GIF";
  if (!b) return made + " is not a GIF";
  if (a->width != b->width || a->height != b->height) {
    return "the size is " + size(b->width, b->height) + ", not " + size(a->width, a->height);
  }
  if (a->frames.size() != b->frames.size()) {
    return std::to_string(b->frames.size()) + " frames, not " + std::to_string(a->frames.size());
  }
  for (std::size_t i = 0; i < a->frames.size(); ++i) {
    const std::string frame = "frame " + std::to_string(i + 1);
    if (a->frames[i].delay != b->frames[i].delay) {
      return frame + " stands " + std::to_string(b->frames[i].delay) + " hundredths, not " +
             std::to_string(a->frames[i].delay);
    }
    if (auto at = firstDifference(a->frames[i].rgb, b->frames[i].rgb, a->width)) {
      return frame + " differs at pixel " + *at;
    }
  }
  return std::nullopt;
}

std::optional<std::string> differenceOfPngs(const std::string& kept, const std::string& made) {
  const auto a = readPng(kept), b = readPng(made);
  if (!a) return kept + " is not a PNG";
  if (!b) return made + " is not a PNG";
  if (a->width != b->width || a->height != b->height) {
    return "the size is " + size(b->width, b->height) + ", not " + size(a->width, a->height);
  }
  if (auto at = firstDifference(a->rgb, b->rgb, a->width)) return "differs at pixel " + *at;
  return std::nullopt;
}

// How many pixels each colour covers.
std::map<std::uint32_t, std::size_t> colourCounts(const RgbPicture& picture) {
  std::map<std::uint32_t, std::size_t> counts;
  for (std::size_t i = 0; i < picture.rgb.size(); i += 3) {
    ++counts[static_cast<std::uint32_t>(picture.rgb[i] << 16 | picture.rgb[i + 1] << 8 |
                                        picture.rgb[i + 2])];
  }
  return counts;
}

// A main colour covers at least one pixel in 1,000: the page's own fills and text, never the
// game's few lit pixels, nor the shades that smoothing and font rendering make, which vary with
// the moment of play, the browser and the processor it draws with. A main colour of either
// picture must cover at least one pixel in 10,000 of the other: the gap between the two
// bounds keeps a shade that sits near one bound from tipping the check over it, while a
// colour that comes or goes (a fill, a text's colour, a new element) still fails it.
constexpr std::size_t kMainShare = 1000, kPresentShare = 10000;

// The main colours of `one` that `other` lacks.
std::set<std::uint32_t> missingMainColours(const std::map<std::uint32_t, std::size_t>& one,
                                           const std::map<std::uint32_t, std::size_t>& other,
                                           std::size_t pixels) {
  std::set<std::uint32_t> missing;
  for (const auto& [colour, count] : one) {
    if (count * kMainShare < pixels) continue;
    const auto found = other.find(colour);
    if (found == other.end() || found->second * kPresentShare < pixels) missing.insert(colour);
  }
  return missing;
}

std::string listed(const std::set<std::uint32_t>& colours) {
  std::string out;
  for (const std::uint32_t colour : colours) {
    char hex[9];
    std::snprintf(hex, sizeof hex, " #%06x", static_cast<unsigned>(colour));
    out += hex;
  }
  return out;
}

std::optional<std::string> differenceOfColours(const std::string& kept, const std::string& made) {
  const auto a = readPng(kept), b = readPng(made);
  if (!a) return kept + " is not a PNG";
  if (!b) return made + " is not a PNG";
  if (a->width != b->width || a->height != b->height) {
    return "the size is " + size(b->width, b->height) + ", not " + size(a->width, a->height);
  }
  const auto keptCounts = colourCounts(*a), madeCounts = colourCounts(*b);
  const std::size_t pixels = a->rgb.size() / 3;
  const auto gone = missingMainColours(keptCounts, madeCounts, pixels);
  const auto added = missingMainColours(madeCounts, keptCounts, pixels);
  if (gone.empty() && added.empty()) return std::nullopt;
  std::string why = "its main colours differ:";
  if (!added.empty()) why += " it has" + listed(added) + " where the kept one has next to none;";
  if (!gone.empty()) why += " it has next to none of" + listed(gone) + ";";
  why.pop_back();
  return why;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() != 3 || (args[0] != "same" && args[0] != "colours")) {
    std::fputs("usage: ringhunt-picture-check same|colours KEPT MADE\n", stderr);
    return 2;
  }
  const std::string &kept = args[1], &made = args[2];
  std::optional<std::string> difference;
  if (args[0] == "colours") {
    difference = differenceOfColours(kept, made);
  } else if (isGif(kept)) {
    difference = differenceOfGifs(kept, made);
  } else {
    difference = differenceOfPngs(kept, made);
  }
  if (!difference) return 0;
  std::fprintf(stderr, "%s: %s\n", kept.c_str(), difference->c_str());
  return 1;
}
