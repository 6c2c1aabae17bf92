// The animated GIF, decoded again by giflib and checked against the run's own screens and
// clock: frame by frame the composed picture, its blocks, its rectangle and its delay.
#include "formats/gif.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <variant>

#include "fixture.h"
#include "folder_fixture.h"
#include "formats/output_file.h"
#include "formats/trace.h"
#include "formats/write_signals.h"
#include "game/program.h"
#include "hosts/scripted/gif_capture.h"
#include "hosts/scripted/scripted_host.h"
#include "platform/clock.h"
#include "platform/layer.h"
#include "support/captured_replay.h"
#include "support/gif_reading.h"

namespace ringhunt::testing {
namespace {

// The tests come at the GIF writer from three sides. Most play a script in virtual time, where a
// capture hands each screen and its length in hundredths to a callback; that callback feeds the
// writer and keeps a checksum and a length per picture, to hold against the decoded frames. Others
// give the writer screens made by hand, or run the replay tool with whole command lines. A GIF can
// be decoded only after both the writer and its output file are finished.
struct Picture {
  std::uint32_t crc;
  std::uint64_t hundredths;
};

// The GIF read back, what it should not hold reported as failures.
DecodedGif decode(const std::string& path, const GifGeometry& geometry) {
  DecodedGif gif = decodeGif(path, geometry);
  // These failures do not end the test: the decoded GIF is still returned, so the caller's own
  // checks run too.
  for (const std::string& problem : gif.problems) ADD_FAILURE() << path << ": " << problem;
  return gif;
}

// Each test of these suites in a folder of its own.
using Gif = FolderFixture;
using ReplayGif = FolderFixture;

// The files in `path`'s directory, to see that no temporary one is left behind.
std::vector<std::string> filesBeside(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no fixed order; sorted, two listings can be compared with ==.
  std::sort(names.begin(), names.end());
  return names;
}

// A GIF written whole into a file of its own.
struct GifFile {
  // Declared before the writer, so destroyed after it: the writer was started on this file. Empty
  // until the file has opened.
  std::optional<OutputFile> out;
  std::unique_ptr<GifWriter> writer;

  // A constructor returns no status, so a failure is reported here and leaves the writer null.
  // Tests must check the object with ASSERT_TRUE before they use the writer or call finish().
  GifFile(const std::string& path, int scale) {
    auto opened = OutputFile::open({"--gif", path, OutputKind::kWhole}, stdout);
    if (auto* failure = std::get_if<Status>(&opened)) {
      ADD_FAILURE() << describe(*failure);
      return;
    }
    // The file moves to its lasting place first, because the writer is started on *out and not on
    // the local variant.
    out.emplace(std::move(std::get<OutputFile>(opened)));
    auto started = GifWriter::start(*out, scale);
    if (auto* failure = std::get_if<Status>(&started)) {
      ADD_FAILURE() << describe(*failure);
      return;
    }
    writer = std::move(std::get<std::unique_ptr<GifWriter>>(started));
  }
  explicit operator bool() const { return writer != nullptr; }
  // The last frame and the trailer, then the file in its place.
  Status finish() {
    // The writer comes first, as it still has bytes to put into the file. If it fails, the file's
    // own finish() is not reached.
    if (Status written = writer->finish(); !written.ok()) return written;
    return out->finish();
  }
};

std::string scriptText(const std::string& name) {
  std::ifstream in(std::string(RINGHUNT_TEST_DATA) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a script in virtual time into `writer`, and returns the pictures the capture saw,
// equal neighbours merged, and the ticks the run took.
std::vector<Picture> runInto(GifFile& gif, const std::string& script, std::uint64_t maxTicks,
                             std::uint64_t& ticks) {
  // A script that does not parse makes std::get throw, which fails the test at once.
  auto parsed = std::get<Script>(parseScript(script));
  ScriptedHost host(parsed.events, parsed.startTick.value_or(0), maxTicks);
  std::vector<Picture> pictures;
  GifCapture capture(host, [&](const Screen& screen, std::uint32_t hundredths) {
    EXPECT_TRUE(gif.writer->add(screen, hundredths).ok());
    const std::uint32_t crc = screenCrc(screen);
    // Only the picture just before is compared, so a screen that comes back later counts as a new
    // one. Two calls of 5 and 3 hundredths with the same screen become one picture of 8, as the
    // writer is expected to make one frame of them.
    if (!pictures.empty() && pictures.back().crc == crc) {
      pictures.back().hundredths += hundredths;
    } else {
      pictures.push_back({crc, hundredths});
    }
  });
  // Reaching maxTicks throws, and here that is an ordinary end of the run: the pictures seen so
  // far are kept and the GIF is finished below.
  try {
    std::optional<Layer> layer;
    runToEnd(capture, layer, [](Layer& l) { runProgram(l); });
  } catch (const TickLimitReached&) {
  }
  ticks = host.ticks();
  EXPECT_TRUE(gif.finish().ok());
  return pictures;
}

TEST(GifGeometry, RowsRepeatTwoThreeTwoThreeTwoAtScaleTwoAndSixAtScaleFive) {
  const GifGeometry two{2}, five{5};
  // Five rows take 2+3+2+3+2 = 12 lines, so row 5 starts at 12 and row 7 at 12+2+3 = 17. The 200
  // rows are 40 such groups, 480 lines.
  const std::vector<int> starts{0, 2, 5, 7, 10, 12, 14, 17};
  for (int y = 0; y < static_cast<int>(starts.size()); ++y)
    EXPECT_EQ(two.rowStart(y), starts[static_cast<std::size_t>(y)]);
  EXPECT_EQ(two.width(), 640);
  EXPECT_EQ(two.height(), 480);
  EXPECT_EQ(five.rowStart(7), 42);
  EXPECT_EQ(five.width(), 1600);
  EXPECT_EQ(five.height(), 1200);
  for (int scale : {0, 1, 3, 4, 6, 10}) EXPECT_FALSE(GifGeometry::validScale(scale)) << scale;
}

TEST_F(Gif, WholeGamesDecodeToTheRunsScreensAndClockMidnightIncluded) {
  struct Run {
    std::string script;
    int deaths;
  };
  for (const Run& run : {Run{"timeout.script", 1}, Run{"midnight.script", 2}}) {
    SCOPED_TRACE(run.script);
    const std::string gifPath = path("whole.gif");
    GifFile file(gifPath, 2);
    ASSERT_TRUE(file);
    std::uint64_t ticks = 0;
    const std::string script = scriptText(run.script);
    const auto pictures = runInto(file, script, ScriptedHost::kDefaultMaxTicks, ticks);
    const DecodedGif gif = decode(gifPath, GifGeometry{2});
    EXPECT_EQ(gif.width, 640);
    EXPECT_EQ(gif.height, 480);
    EXPECT_TRUE(gif.loops);
    EXPECT_TRUE(gif.blocksWhole);
    EXPECT_TRUE(gif.rectsTight);
    // The first frame has nothing before it to build on, so it must cover the whole picture.
    EXPECT_EQ(gif.frames.front().width * gif.frames.front().height, 640 * 480);
    // An ASSERT, because the loop below indexes both lists by the same i.
    ASSERT_EQ(gif.frames.size(), pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      ASSERT_EQ(gif.frames[i].crc, pictures[i].crc) << "frame " << i;
      ASSERT_EQ(gif.frames[i].delay, static_cast<int>(pictures[i].hundredths)) << "frame " << i;
    }
    // The whole run at the clock's pace, midnight's fall back to 0 taken round, and a
    // second besides for each death sweep.
    const auto start = std::get<Script>(parseScript(script)).startTick.value_or(0);
    const auto end = static_cast<std::uint32_t>((start + ticks) % kTicksPerDay);
    const std::uint64_t total =
        std::accumulate(pictures.begin(), pictures.end(), std::uint64_t{0},
                        [](std::uint64_t sum, const Picture& p) { return sum + p.hundredths; });
    // 8640000 is a day in hundredths. Adding it before subtracting keeps the unsigned difference
    // from going below zero when the run passes midnight: from 8639000 to 1000 gives 2000. Without
    // midnight the remainder drops the added day again.
    EXPECT_EQ(total, (hundredthsForTick(end) + 8640000 - hundredthsForTick(start)) % 8640000 +
                         100u * static_cast<unsigned>(run.deaths));
  }
}

TEST_F(Gif, TheDeathSweepIsAPictureEveryEightRowsOverOneSecond) {
  const std::string script = scriptText("timeout.script");
  auto parsed = std::get<Script>(parseScript(script));
  // No tick limit is caught in this test: the script has to bring the program to its end by
  // itself.
  ScriptedHost host(parsed.events, 0);
  std::vector<std::uint32_t> sweep;
  bool inSweep = false;
  // Stands between the capture and the scripted host, and notes each sweep row the capture passes
  // on before relaying it.
  struct Watch final : RelayHost {
    using RelayHost::RelayHost;
    // A local class cannot use the test's own variables, and the inherited constructors do not set
    // this pointer. It must be set before the run starts.
    bool* inSweep;
    void sweepRowDone(int y) override {
      *inSweep = true;
      RelayHost::sweepRowDone(y);
    }
  } watch(host);
  watch.inSweep = &inSweep;
  GifCapture capture(watch, [&](const Screen&, std::uint32_t hundredths) {
    // A picture counts only if a sweep row was reported since the picture before it. The flag is
    // cleared each time, so pictures outside the sweep stay out.
    if (inSweep) sweep.push_back(hundredths);
    inSweep = false;
  });
  std::optional<Layer> layer;
  runToEnd(capture, layer, [](Layer& l) { runProgram(l); });
  // Rows 7, 15, ..., 199 and the last, 200.
  EXPECT_EQ(sweep.size(), 26u);
  // 100 does not divide evenly by 26, so single delays may differ and only their sum is fixed.
  EXPECT_EQ(std::accumulate(sweep.begin(), sweep.end(), 0u), 100u);
}

TEST_F(Gif, ScaleFiveHasEvenBlocksOfFiveBySix) {
  const std::string gifPath = path("five.gif");
  GifFile file(gifPath, 5);
  ASSERT_TRUE(file);
  std::uint64_t ticks = 0;
  // The run gets at most 940 ticks; runInto takes the limit as its end.
  const auto pictures = runInto(file, "0 6\n", 940, ticks);
  const DecodedGif gif = decode(gifPath, GifGeometry{5});
  EXPECT_EQ(gif.width, 1600);
  EXPECT_EQ(gif.height, 1200);
  EXPECT_TRUE(gif.blocksWhole);
  ASSERT_EQ(gif.frames.size(), pictures.size());
  EXPECT_EQ(gif.frames.back().crc, pictures.back().crc);
  // At this scale a game pixel is 5 wide and 6 high, so every rectangle must begin and end on
  // those multiples.
  for (const DecodedGifFrame& frame : gif.frames) {
    EXPECT_EQ(frame.left % 5, 0);
    EXPECT_EQ(frame.top % 6, 0);
    EXPECT_EQ(frame.width % 5, 0);
    EXPECT_EQ(frame.height % 6, 0);
  }
}

TEST_F(Gif, AStandLongerThanAFrameHoldsGoesOnInFramesThatChangeNothing) {
  const std::string gifPath = path("long.gif");
  GifFile file(gifPath, 2);
  ASSERT_TRUE(file);
  Screen screen;
  // With 320 pixels to a row, index 321 is column 1 of row 1.
  screen.pixels[321] = 14;
  // A GIF delay is a 16-bit number, 65535 at most. The two equal screens stand for 70000 + 30000 =
  // 100000 hundredths, split into 65535 and 34465.
  EXPECT_TRUE(file.writer->add(screen, 70000).ok());
  EXPECT_TRUE(file.writer->add(screen, 30000).ok());
  screen.pixels[321] = 1;
  EXPECT_TRUE(file.writer->add(screen, 5).ok());
  EXPECT_TRUE(file.finish().ok());
  const DecodedGif gif = decode(gifPath, GifGeometry{2});
  ASSERT_EQ(gif.frames.size(), 3u);
  EXPECT_EQ(gif.frames[0].delay, 65535);
  EXPECT_EQ(gif.frames[1].delay, 100000 - 65535);
  // A frame that changes nothing still needs a rectangle, here the smallest: one game pixel of a
  // two-line row.
  EXPECT_EQ(gif.frames[1].width * gif.frames[1].height, 2 * 2);
  EXPECT_EQ(gif.frames[1].crc, gif.frames[0].crc);
  EXPECT_EQ(gif.frames[2].delay, 5);
  EXPECT_EQ(gif.frames[2].left, 2);
  EXPECT_EQ(gif.frames[2].top, 2);
  EXPECT_EQ(gif.frames[2].width, 2);
  EXPECT_EQ(gif.frames[2].height, 3);
}

TEST_F(Gif, AnUnfinishedGifLeavesNothingAndOneWithoutPicturesIsBlack) {
  const std::string gifPath = path("partial.gif");
  const auto before = filesBeside(gifPath);
  {
    // Goes out of scope without finish(), which must leave the folder as it was.
    GifFile file(gifPath, 2);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file.writer->add(Screen{}, 5).ok());
  }
  EXPECT_EQ(filesBeside(gifPath), before);
  GifFile file(gifPath, 2);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file.finish().ok());
  const DecodedGif gif = decode(gifPath, GifGeometry{2});
  ASSERT_EQ(gif.frames.size(), 1u);
  EXPECT_EQ(gif.frames[0].crc, screenCrc(Screen{}));
  EXPECT_EQ(gif.frames[0].delay, 1);
}

TEST_F(Gif, AWriteThatFailsIsReportedAndRemovesTheTemporaryFile) {
  // In a child whose files may not grow past 4 KiB: the pictures cannot all go in.
  const std::string gifPath = path("full.gif");
  const auto before = filesBeside(gifPath);
  // The file size limit holds for a whole process, and a lowered hard limit is not easily raised
  // again, so only a child gets it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Writing past the limit raises SIGXFSZ, which by default kills the process before the error
    // can be returned and checked.
    reportFailedWritesInsteadOfSignals();
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    // A lambda, so that its locals are destroyed on return, before _exit, which would skip them.
    // The results 10 to 13 tell the parent which step went wrong.
    const auto tryToFill = [&] {
      GifFile file(gifPath, 2);
      if (!file) return 10;
      GifWriter& writer = *file.writer;
      Screen noise;
      Status failure;
      for (std::uint32_t frame = 0; frame < 50 && failure.ok(); ++frame) {
        for (std::size_t i = 0; i < noise.pixels.size(); ++i) {
          // Scatters the colours so that the pictures pack badly, and shifts them with each frame
          // so that no frame merely repeats the last.
          noise.pixels[i] = static_cast<std::uint8_t>(((i + frame) * 2654435761u) >> 28);
        }
        failure = writer.add(noise, 5);
      }
      // The error may also come out only when the rest is written at the end.
      if (failure.ok()) failure = file.finish();
      if (failure.ok()) return 11;
      // The same failure again, and nothing more is written.
      const std::string line = describe(failure);
      if (describe(writer.add(Screen{}, 5)) != line || describe(writer.finish()) != line) return 12;
      file.out->abandon();
      return line.find("cannot write gif '" + gifPath + "': File too large") == 0 ? 0 : 13;
    };
    // _exit leaves out the exit handlers and the flushing of output buffers copied from the
    // parent, which would otherwise act twice.
    _exit(tryToFill());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // False if a signal killed the child, in which case it has no exit status to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(filesBeside(gifPath), before);
}

TEST_F(ReplayGif, TheRunsGifBesideAnUnchangedTrace) {
  const std::string script = "3 6\n40 esc\n";
  // The same script without a GIF, as the measure for the trace.
  const ReplayRun plain = runReplayCaptured({"-"}, script);
  for (int scale : {2, 5}) {
    const std::string gifPath = path("run.gif");
    std::vector<std::string> args{"--gif", gifPath, "-"};
    // Scale 2 is run without the option, which checks that it is the default.
    if (scale == 5) args.insert(args.begin(), {"--gif-scale", "5"});
    const ReplayRun run = runReplayCaptured(args, script);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, plain.out);
    const DecodedGif gif = decode(gifPath, GifGeometry{scale});
    EXPECT_EQ(gif.width, 320 * scale);
    ASSERT_FALSE(gif.frames.empty());
    // The opening's three ticks, then a frame a tick up to the one Esc ended.
    EXPECT_EQ(gif.frames.front().delay, 16);
    // The opening is one frame, and ticks 3 to 39 give 40 - 3 = 37 more.
    EXPECT_EQ(gif.frames.size(), 1u + 37u);
  }
}

TEST_F(ReplayGif, CommandLineMistakesAndUnwritableFiles) {
  const std::string script = path("keys.script");
  // The temporary stream closes at the end of this statement, so the script is on disk before the
  // runs read it.
  std::ofstream(script) << "3 6\n";
  const std::string gif = path("out.gif");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string_view message;
  };
  // Mistakes in the command line end with status 2, a file that cannot be written with 1.
  const std::vector<Case> cases{
      {{"--gif", gif, "--gif-scale", "3", script}, 2, "--gif-scale takes 2 or 5"},
      {{"--gif-scale", "5", script}, 2, "--gif-scale needs --gif"},
      {{"--gif", gif, "--trace", gif, script}, 2, "name one file"},
      {{"--gif", script, script}, 2, "names the input"},
      {{"--gif", "-", script}, 2, "both go to standard output"},
      {{"--gif", path("no/such/dir.gif"), script}, 1, "cannot write gif"},
  };
  for (const Case& c : cases) {
    const ReplayRun run = runReplayCaptured(c.args);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // One newline means one line of error, with no usage text or second message after it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(gif)) << c.message;
  }
  // A bad script runs nothing and makes no GIF.
  const ReplayRun bad = runReplayCaptured({"--gif", gif, "-"}, "3 nokey\n");
  EXPECT_EQ(bad.status, 2);
  EXPECT_FALSE(std::filesystem::exists(gif));
}

}  // namespace
}  // namespace ringhunt::testing
