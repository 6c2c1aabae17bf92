// The animated GIF of a run: pictures of the screen with how long each stands, in the
// 16-colour palette, each screen pixel a whole block of the picture, only the changed
// rectangle stored per frame, encoded as the run goes into an output file (one written
// whole, so a failed or unfinished run leaves no partial GIF behind).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/screen.h"
#include "platform/status.h"

namespace ringhunt {

// A screen pixel's block in the picture. Scale 2 is 640 x 480: blocks 2 wide and 2 or 3
// tall, rows repeating 2, 3, 2, 3, 2 so that 5 screen rows make 12; scale 5 is 1600 x 1200
// with even 5 x 6 blocks. Both keep the screen's 4:3 shape.
struct GifGeometry {
  int scale;

  static bool validScale(int scale) { return scale == 2 || scale == 5; }
  int width() const { return kScreenWidth * scale; }
  int height() const { return rowStart(kScreenHeight); }
  // The first picture row of screen row y, 0 <= y <= 200 (200 gives the height).
  int rowStart(int y) const;
};

inline constexpr int kDefaultGifScale = 2;
// A GIF frame stands at most 65535 hundredths; a longer stand is split into several.
inline constexpr std::uint32_t kLongestGifDelay = 65535;

class OutputFile;

class GifWriter {
 public:
  // Starts the GIF in `out`, which must outlive the writer, at a valid `scale`. Every failure
  // is told as `out`'s.
  static std::variant<std::unique_ptr<GifWriter>, Status> start(OutputFile& out, int scale);
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // `screen` stands for `hundredths` (0 adds nothing). A picture equal to the one before
  // lengthens that one. After a failure every call returns the same failure.
  Status add(const Screen& screen, std::uint32_t hundredths);
  // Writes the last frame and the trailer; the output file is then the owner's to finish.
  // A GIF with no picture at all shows the black screen for one hundredth.
  Status finish();

 private:
  struct Encoder;
  GifWriter(int scale, std::unique_ptr<Encoder> encoder);
  Status writePending();
  Status fail(Status failure);

  GifGeometry geometry_;
  std::unique_ptr<Encoder> encoder_;
  // The picture waiting for its stand to end, and the one the viewer shows before it.
  std::unique_ptr<Screen> pending_, shown_;
  std::uint64_t pendingHundredths_ = 0;  // 0 while no picture waits
  std::uint64_t framesWritten_ = 0;
  Status failure_;
};

}  // namespace ringhunt
