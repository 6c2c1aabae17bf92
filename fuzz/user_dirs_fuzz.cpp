// The reader of user-dirs.dirs on any bytes: it finds a folder or none, a folder it finds is
// absolute, so a screenshot never lands somewhere relative to where the game runs, and the
// text read in pieces, as it comes from the file, finds what the whole text finds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "hosts/screenshot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets the size of the pieces; the rest is the text.
  const std::size_t piece = data[0] % 64 + 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  for (const std::string_view home : {"/home/player", "/home/player/", ""}) {
    const auto folder = ringhunt::picturesEntry(text, home);
    if (folder && (folder->empty() || (*folder)[0] != '/')) std::abort();
    if (folder && folder->size() > text.size() + home.size()) std::abort();
    ringhunt::PicturesEntryReader reader(home);
    for (std::size_t at = 0; at < text.size(); at += piece) reader.feed(text.substr(at, piece));
    if (reader.finish() != folder) std::abort();
  }
  return 0;
}
