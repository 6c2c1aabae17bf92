// Animated GIFs of a run read back by giflib: each frame's rectangle and delay, and the
// composed picture as a screen, one value per block, with what a GIF of a run never holds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/gif.h"

namespace ringhunt::testing {

struct DecodedGifFrame {
  int left, top, width, height;
  int delay;
  std::uint32_t crc;  // of the composed picture read back at one value per block
};

struct DecodedGif {
  int width = 0, height = 0;
  bool loops = false;
  std::vector<DecodedGifFrame> frames;
  bool blocksWhole = true;  // every block of every composed picture is one colour
  bool rectsTight = true;   // each rectangle is the bounding box of what changed
  // What the file holds that a GIF of a run never should: none for a good one.
  std::vector<std::string> problems;
};

// The GIF in `path`, written with `geometry`.
DecodedGif decodeGif(const std::string& path, const GifGeometry& geometry);

}  // namespace ringhunt::testing
