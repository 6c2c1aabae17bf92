// ringhunt-make-icons DIR: writes the icon into DIR in the layout of the hicolor theme,
// DIR/NxN/apps/NAME.png for each size and DIR/scalable/apps/NAME.svg. Run by the build.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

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

bool writeFile(const std::string& path, auto&& write) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "ringhunt-make-icons: cannot write %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return false;
  }
  std::optional<std::string> failure = write(file);
  if (std::fclose(file) != 0 && !failure) failure = std::strerror(errno);
  if (failure) {
    std::fprintf(stderr, "ringhunt-make-icons: cannot write %s: %s\n", path.c_str(),
                 failure->c_str());
  }
  return !failure;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ringhunt-make-icons DIR NAME\n");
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
                       return std::optional<std::string>(std::strerror(errno));
                     }
                     return std::optional<std::string>();
                   })
             ? 0
             : 1;
}
