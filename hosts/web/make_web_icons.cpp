// ringhunt-make-web-icons DIR: the page's icons, DIR/icon-192.png and DIR/icon-512.png, from
// the same drawing as the desktop's (desktop/icon.cpp), as indexed PNGs in the game's
// palette. Built for node and run by the web build, which has no libpng: node's own zlib
// compresses the pixels.
#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "desktop/icon.h"
#include "platform/screen.h"

// Compresses `size` bytes at `bytes` into a zlib stream; returns its bytes in `out` (at most
// `capacity`), or -1 when they do not fit.
EM_JS(int, ringhunt_node_deflate,
      (const std::uint8_t* bytes, int size, std::uint8_t* out, int capacity), {
        const packed =
            require('zlib').deflateSync(HEAPU8.subarray(bytes, bytes + size), {level : 9});
        if (packed.length > capacity) return -1;
        HEAPU8.set(packed, out);
        return packed.length;
      });

namespace {

constexpr int kSizes[] = {192, 512};

std::uint32_t crc32(const std::uint8_t* bytes, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

void putUint32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putChunk(std::vector<std::uint8_t>& png, const char* type,
              const std::vector<std::uint8_t>& data) {
  putUint32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  putUint32(png, crc32(png.data() + start, png.size() - start));
}

// An indexed PNG of 4 bits a pixel, its palette the game's 16 colours in index order.
std::vector<std::uint8_t> iconPng(int size) {
  const std::vector<std::uint8_t> pixels = ringhunt::iconPixels(size);
  const auto width = static_cast<std::size_t>(size);
  const std::size_t rowBytes = 1 + width / 2;
  std::vector<std::uint8_t> rows(rowBytes * width, 0);
  for (std::size_t y = 0; y < width; ++y) {
    for (std::size_t x = 0; x < width; x += 2) {
      rows[y * rowBytes + 1 + x / 2] =
          static_cast<std::uint8_t>(pixels[y * width + x] << 4 | pixels[y * width + x + 1]);
    }
  }
  std::vector<std::uint8_t> packed(rows.size() + rows.size() / 100 + 64);
  const int packedSize = ringhunt_node_deflate(rows.data(), static_cast<int>(rows.size()),
                                               packed.data(), static_cast<int>(packed.size()));
  if (packedSize < 0) return {};
  packed.resize(static_cast<std::size_t>(packedSize));

  std::vector<std::uint8_t> header;
  putUint32(header, static_cast<std::uint32_t>(size));
  putUint32(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(), {4, 3, 0, 0, 0});  // depth 4, indexed, no interlace
  std::vector<std::uint8_t> palette;
  for (const ringhunt::Rgb& colour : ringhunt::kPalette) {
    palette.insert(palette.end(), {colour.red, colour.green, colour.blue});
  }
  std::vector<std::uint8_t> png{137, 80, 78, 71, 13, 10, 26, 10};
  putChunk(png, "IHDR", header);
  putChunk(png, "PLTE", palette);
  putChunk(png, "IDAT", packed);
  putChunk(png, "IEND", {});
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ringhunt-make-web-icons DIR\n");
    return 2;
  }
  for (const int size : kSizes) {
    const std::string path = std::string(argv[1]) + "/icon-" + std::to_string(size) + ".png";
    const std::vector<std::uint8_t> png = iconPng(size);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = !png.empty() && file != nullptr &&
                         std::fwrite(png.data(), 1, png.size(), file) == png.size();
    if ((file != nullptr && std::fclose(file) != 0) || !written) {
      std::fprintf(stderr, "ringhunt-make-web-icons: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
