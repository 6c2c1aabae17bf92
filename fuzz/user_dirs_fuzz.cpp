// The reader of user-dirs.dirs on any bytes: it finds a folder or none, and a folder it
// finds is absolute, so a screenshot never lands somewhere relative to where the game runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "hosts/native/screenshot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string_view home : {"/home/player", ""}) {
    const auto folder = ringhunt::picturesEntry(text, home);
    if (folder && (folder->empty() || (*folder)[0] != '/')) std::abort();
    if (folder && folder->size() > text.size() + home.size()) std::abort();
  }
  return 0;
}
