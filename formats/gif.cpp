// The GIF encoding through giflib: one global 16-colour table, an endless loop, and per
// frame a graphics control block (its delay, "leave in place") and the changed rectangle.
#include "formats/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "formats/output_file.h"

namespace ringhunt {

// Both scales make a screen pixel 1.2 times as tall as it is wide: 6 by 5, or on average 2.4 by 2.
// At scale 2, row 7 starts at 12 + 5 = 17 and row 8 at 12 + 7 = 19. An exclusive end may be passed
// as y, since it gives the picture row just past the last one.
int GifGeometry::rowStart(int y) const {
  if (scale == 5) return 6 * y;
  // Screen rows 0..4 start at picture rows 0, 2, 5, 7, 10; five rows make twelve.
  constexpr std::array<int, 5> kWithinFive{0, 2, 5, 7, 10};
  return (y / 5) * 12 + kWithinFive[static_cast<std::size_t>(y % 5)];
}

namespace {

// The changed part of the screen, in screen pixels, ends exclusive.
struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left; }
};

// Finds the smallest rectangle holding each differing pixel. Changes at x 3, y 10 and x 8, y 12
// give left 3, top 10, right 9, bottom 13.
ScreenRect changedRect(const Screen& before, const Screen& after) {
  // Starts inside out, so that the first differing row sets the edges through min and max; a right
  // still at 0 afterwards means the screens are equal.
  ScreenRect rect{kScreenWidth, kScreenHeight, 0, 0};
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* a = before.pixels.data() + y * kScreenWidth;
    const std::uint8_t* b = after.pixels.data() + y * kScreenWidth;
    if (std::memcmp(a, b, kScreenWidth) == 0) continue;
    // Neither scan needs a bound: memcmp has just shown that this row holds a difference.
    int first = 0;
    while (a[first] == b[first]) ++first;
    int last = kScreenWidth - 1;
    while (a[last] == b[last]) --last;
    rect.left = std::min(rect.left, first);
    rect.right = std::max(rect.right, last + 1);
    rect.top = std::min(rect.top, y);
    rect.bottom = y + 1;
  }
  if (rect.right == 0) return {};
  return rect;
}

}  // namespace

// Ties one giflib handle to the output it writes to. The output is held by reference and must
// outlive this object, because closing the handle writes the GIF's last byte through it.
struct GifWriter::Encoder {
  explicit Encoder(OutputFile& o) : out(o) {}
  ~Encoder() {
    // Reached with a handle only when finish did not close it, as after a failed start or an
    // abandoned animation.
    if (gif != nullptr) EGifCloseFile(gif, nullptr);
  }

  OutputFile& out;
  GifFileType* gif = nullptr;
  std::vector<int> sourceRow;  // the screen row of each picture row
  std::vector<GifPixelType> line;

  // giflib's write callback. A count short of the length is how giflib learns that the write
  // failed, and it then fails the call in progress.
  static int output(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* self = static_cast<Encoder*>(gif->UserData);
    const std::string_view data(reinterpret_cast<const char*>(bytes),
                                static_cast<std::size_t>(length));
    return self->out.write(data).ok() ? length : 0;
  }

  // The output's own failure, else the encoder's told as the output's.
  Status failure(int gifError) const {
    if (!out.status().ok()) return out.status();
    return out.failed(std::string("the GIF encoder failed: ") + GifErrorString(gifError));
  }
  Status failure() const { return failure(gif != nullptr ? gif->Error : 0); }

  // Writes one frame from a rectangle that must not be empty. The control block goes first because
  // it applies to the image that follows it.
  bool putFrame(const Screen& screen, const ScreenRect& rect, const GifGeometry& geometry,
                std::uint32_t delay) {
    GraphicsControlBlock control{};
    // Later frames hold only what changed, so the earlier picture has to stay underneath.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(delay);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const auto size = static_cast<int>(EGifGCBToExtension(&control, extension));
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, size, extension) != GIF_OK) return false;
    const int left = rect.left * geometry.scale;
    const int width = (rect.right - rect.left) * geometry.scale;
    const int top = geometry.rowStart(rect.top);
    // The end is the next screen row's start, which keeps uneven row heights right: rows 7 and 8
    // at scale 2 run from 17 to 22.
    const int bottom = geometry.rowStart(rect.bottom);
    if (EGifPutImageDesc(gif, left, top, width, bottom - top, false, nullptr) != GIF_OK) {
      return false;
    }
    line.resize(static_cast<std::size_t>(width));
    // No screen row is -1, so the first pass builds the line. It is then reused for the picture
    // rows that repeat the same screen row, six of them at scale 5.
    int builtFor = -1;
    for (int row = top; row < bottom; ++row) {
      const int y = sourceRow[static_cast<std::size_t>(row)];
      if (y != builtFor) {
        const std::uint8_t* pixels = screen.pixels.data() + y * kScreenWidth;
        auto block = line.begin();
        for (int x = rect.left; x < rect.right; ++x) {
          block = std::fill_n(block, geometry.scale, pixels[x]);
        }
        builtFor = y;
      }
      if (EGifPutLine(gif, line.data(), width) != GIF_OK) return false;
    }
    return true;
  }
};

GifWriter::GifWriter(int scale, std::unique_ptr<Encoder> encoder)
    : geometry_{scale},
      encoder_(std::move(encoder)),
      pending_(std::make_unique<Screen>()),
      shown_(std::make_unique<Screen>()) {}

// Defined here because destroying the unique_ptr needs Encoder's full definition.
GifWriter::~GifWriter() = default;

std::variant<std::unique_ptr<GifWriter>, Status> GifWriter::start(OutputFile& out, int scale) {
  if (!GifGeometry::validScale(scale)) {
    return out.failed("a GIF's scale is 2 or 5, not " + std::to_string(scale));
  }
  std::unique_ptr<GifWriter> writer(new GifWriter(scale, std::make_unique<Encoder>(out)));
  Encoder& e = *writer->encoder_;
  const GifGeometry& geometry = writer->geometry_;
  // At scale 2 the table begins 0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4.
  for (int y = 0; y < kScreenHeight; ++y) {
    e.sourceRow.insert(e.sourceRow.end(),
                       static_cast<std::size_t>(geometry.rowStart(y + 1) - geometry.rowStart(y)),
                       y);
  }
  int error = 0;
  e.gif = EGifOpen(&e, &Encoder::output, &error);
  if (e.gif == nullptr) return e.failure(error);
  // Selects GIF89a, which the extension blocks need; it must precede the screen description, which
  // writes the version.
  EGifSetGifVersion(e.gif, true);
  std::array<GifColorType, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {kPalette[i].red, kPalette[i].green, kPalette[i].blue};
  }
  ColorMapObject* map = GifMakeMapObject(16, colours.data());
  if (map == nullptr) return e.failure(E_GIF_ERR_NOT_ENOUGH_MEM);
  // The result is kept so that the map is freed on success and failure alike; giflib works from
  // its own copy.
  const bool described =
      EGifPutScreenDesc(e.gif, geometry.width(), geometry.height(), 8, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  // The application block that makes viewers loop the animation: loop count 0, for ever.
  constexpr std::array<GifByteType, 3> kLoopForever{1, 0, 0};
  if (!described || EGifPutExtensionLeader(e.gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(e.gif, 11, "NETSCAPE2.0") != GIF_OK ||
      EGifPutExtensionBlock(e.gif, 3, kLoopForever.data()) != GIF_OK ||
      EGifPutExtensionTrailer(e.gif) != GIF_OK) {
    return e.failure();
  }
  return writer;
}

// Keeps the failure, so that later calls to add and finish return it without touching the encoder
// again.
Status GifWriter::fail(Status failure) {
  failure_ = std::move(failure);
  return failure_;
}

// A frame's delay is written before its pixels, so a screen waits in pending_ until a different
// one arrives or finish is called. Screen A for 4 and again for 6, then B for 5, writes A with a
// delay of 10 and leaves B pending.
Status GifWriter::add(const Screen& screen, std::uint32_t hundredths) {
  if (!failure_.ok()) return failure_;
  // A pending time of 0 stands for nothing pending, so a screen shown for no time must not be
  // stored.
  if (hundredths == 0) return {};
  if (pendingHundredths_ != 0 && pending_->pixels == screen.pixels) {
    pendingHundredths_ += hundredths;
    return {};
  }
  if (pendingHundredths_ != 0) {
    if (Status written = writePending(); !written.ok()) return written;
  }
  *pending_ = screen;
  pendingHundredths_ = hundredths;
  return {};
}

// Writes the pending screen as one frame, or several when its time exceeds kLongestGifDelay. Twice
// that limit plus 5 makes three frames, the last with a delay of 5.
Status GifWriter::writePending() {
  // The first frame covers the whole picture: a viewer's canvas starts in no known state.
  ScreenRect rect = framesWritten_ == 0 ? ScreenRect{0, 0, kScreenWidth, kScreenHeight}
                                        : changedRect(*shown_, *pending_);
  std::uint64_t left = pendingHundredths_;
  while (left > 0) {
    // A stand too long for one frame goes on in frames that change nothing but one pixel's
    // worth of the picture, drawn as it already is.
    if (rect.empty()) rect = {0, 0, 1, 1};
    const auto delay = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kLongestGifDelay));
    if (!encoder_->putFrame(*pending_, rect, geometry_, delay)) return fail(encoder_->failure());
    ++framesWritten_;
    left -= delay;
    // The change is now drawn, so any further frame for this screen falls back to the single
    // pixel.
    rect = {};
  }
  // What was just written becomes the base for the next comparison; the older buffer is
  // overwritten by the next screen added.
  std::swap(shown_, pending_);
  pendingHundredths_ = 0;
  return {};
}

Status GifWriter::finish() {
  if (!failure_.ok()) return failure_;
  // With nothing added, one frame of a hundredth is written so that the file still holds an image.
  if (pendingHundredths_ == 0 && framesWritten_ == 0) {
    clearPixels(*pending_);
    pendingHundredths_ = 1;
  }
  if (pendingHundredths_ != 0) {
    if (Status written = writePending(); !written.ok()) return written;
  }
  int error = 0;
  // The handle is cleared first because giflib frees it while closing, and the Encoder's
  // destructor would otherwise close it again. The error therefore comes back through the separate
  // variable.
  const bool closed = EGifCloseFile(std::exchange(encoder_->gif, nullptr), &error) == GIF_OK;
  if (!closed) return fail(encoder_->failure(error));
  return {};
}

}  // namespace ringhunt
