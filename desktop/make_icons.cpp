// ringhunt-make-icons DIR NAME: writes the icon into DIR in the layout of the hicolor theme,
// DIR/NxN/apps/NAME.png for each size and DIR/scalable/apps/NAME.svg. Run by the build.
// ringhunt-make-icons --ico FILE: the same sizes as one Windows icon file, for the .exe.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "desktop/icon.h"
#include "formats/png.h"

namespace {

constexpr int kSizes[] = {16, 32, 48, 128, 256};

// The folder and any missing parents; false, with the reason told, when they cannot be made.
bool makeFolders(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "ringhunt-make-icons: cannot make %s: %s\n", folder.c_str(),
                 error.message().c_str());
  }
  return !error;
}

ringhunt::Status failed(std::string why) { return ringhunt::Status::message(std::move(why), 1); }

bool writeFile(const std::string& path, auto&& write) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "ringhunt-make-icons: cannot write %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return false;
  }
  ringhunt::Status written = write(file);
  if (std::fclose(file) != 0 && written.ok()) written = failed(std::strerror(errno));
  if (!written.ok()) {
    std::fprintf(stderr, "ringhunt-make-icons: cannot write %s: %s\n", path.c_str(),
                 written.reason.c_str());
  }
  return written.ok();
}

// The icon at `size` as PNG bytes.
ringhunt::Status pngBytes(int size, std::string& bytes) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return failed(std::strerror(errno));
  const auto pixels = ringhunt::iconPixels(size);
  ringhunt::Status failure = ringhunt::writeIndexedPng(file, size, size, pixels.data());
  if (failure.ok()) {
    std::rewind(file);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      bytes.append(buffer, got);
    }
    if (std::ferror(file) != 0) failure = failed(std::strerror(errno));
  }
  std::fclose(file);
  return failure;
}

void appendLittleEndian(std::string& bytes, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
}

// An ICO file whose images are PNG streams, as Windows reads them since Vista: a six-byte
// header, a sixteen-byte entry per image, then the images.
int writeIco(const std::string& path) {
  std::vector<std::string> images;
  for (const int size : kSizes) {
    std::string png;
    if (const ringhunt::Status drawn = pngBytes(size, png); !drawn.ok()) {
      std::fprintf(stderr, "ringhunt-make-icons: cannot draw the icon: %s\n", drawn.reason.c_str());
      return 1;
    }
    images.push_back(std::move(png));
  }
  std::string ico;
  appendLittleEndian(ico, 0, 2);  // reserved
  appendLittleEndian(ico, 1, 2);  // an icon, not a cursor
  appendLittleEndian(ico, static_cast<std::uint32_t>(images.size()), 2);
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = kSizes[i];
    ico += static_cast<char>(size >= 256 ? 0 : size);  // 0 stands for 256
    ico += static_cast<char>(size >= 256 ? 0 : size);
    ico += '\0';  // no palette count: the PNG carries its own
    ico += '\0';
    appendLittleEndian(ico, 1, 2);   // colour planes
    appendLittleEndian(ico, 32, 2);  // bits per pixel, as shown
    appendLittleEndian(ico, static_cast<std::uint32_t>(images[i].size()), 4);
    appendLittleEndian(ico, offset, 4);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const std::string& image : images) ico += image;
  return writeFile(path,
                   [&](std::FILE* file) {
                     if (std::fwrite(ico.data(), 1, ico.size(), file) != ico.size()) {
                       return failed(std::strerror(errno));
                     }
                     return ringhunt::Status();
                   })
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--ico") return writeIco(argv[2]);
  if (argc != 3) {
    std::fprintf(stderr, "usage: ringhunt-make-icons DIR NAME | --ico FILE\n");
    return 2;
  }
  const std::string dir = argv[1], name = argv[2];
  for (const int size : kSizes) {
    const std::string folder =
        dir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    if (!makeFolders(folder)) return 1;
    const auto pixels = ringhunt::iconPixels(size);
    if (!writeFile(folder + "/" + name + ".png", [&](std::FILE* file) {
          return ringhunt::writeIndexedPng(file, size, size, pixels.data());
        })) {
      return 1;
    }
  }
  const std::string folder = dir + "/scalable/apps";
  if (!makeFolders(folder)) return 1;
  const std::string svg = ringhunt::iconSvg();
  return writeFile(folder + "/" + name + ".svg",
                   [&](std::FILE* file) {
                     if (std::fwrite(svg.data(), 1, svg.size(), file) != svg.size()) {
                       return failed(std::strerror(errno));
                     }
                     return ringhunt::Status();
                   })
             ? 0
             : 1;
}
