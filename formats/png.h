// Indexed PNGs in the screen's palette: the screen buffer (as it is, or each pixel a block
// of whole pixels) and any picture of colour indices. The palette is the 16 colours in index
// order, so each pixel's stored value is its colour index.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/status.h"

namespace ringhunt {

struct Screen;

// Each screen pixel becomes `width` x `height` pixels of the file.
struct PixelBlock {
  int width = 1;
  int height = 1;
};

// Writes to `file`, which stays open and is flushed; the caller closes it. A failure carries
// only the system's or the encoder's reason (the caller knows the file); the encoder itself
// prints nothing.
Status writeScreenPng(const Screen& screen, std::FILE* file, PixelBlock block = {});

// The screen as the replay tool's pictures show it at `scale` 2 or 5: the GIF's blocks
// (GifGeometry), 640 x 480 or 1600 x 1200.
Status writeScaledScreenPng(const Screen& screen, std::FILE* file, int scale);

// `indices`: width x height colour indices 0 to 15, row by row from the top.
Status writeIndexedPng(std::FILE* file, int width, int height, const std::uint8_t* indices);

}  // namespace ringhunt
