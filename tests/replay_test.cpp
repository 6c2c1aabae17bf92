// The replay tool as a whole: command line, exit statuses, trace lines, virtual time rules
// and the screen PNG.
#include "app/replay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folder_fixture.h"
#include "formats/link.h"
#include "support/captured_replay.h"
#include "support/screen_png.h"

namespace ringhunt {
namespace {

namespace fs = std::filesystem;
using testing::ReplayRun;

// Runs the replay tool in process with given arguments and standard input, and checks its exit
// status, its two output streams and the files it leaves in the test's folder. A script line is a
// tick and a key, and the trace ends with "end" or "limit" and the tick reached. Status 0 stands
// for a run that ended or met its limit, 1 for an output that could not be written, 2 for refused
// arguments or scripts, and 128 plus the signal for a stopped run. SignalAfter plays the part of
// the signals.
class Replay : public testing::FolderFixture {
 protected:
  // The signals are passed only by tests that stop a run or count how often it asks.
  ReplayRun run(const std::vector<std::string>& args, const std::string& stdinText = "",
                StopSignals* signals = nullptr) {
    return testing::runReplayCaptured(args, stdinText, signals);
  }
};

// Counts how often the run asks, and answers with `signal` from the `after`-th time on.
struct SignalAfter : StopSignals {
  SignalAfter(int signalNumber, int asks) : signal(signalNumber), after(asks) {}
  // With after = 3 the first two asks get 0 and every later one the signal. With signal 0 the
  // answer stays 0, which makes the object a plain counter of asks.
  int pending() override { return ++asked >= after ? signal : 0; }
  void runStarting() override { started = true; }
  int signal, after, asked = 0;
  bool started = false;
};

// The opening, one game lost standing still, then the prompt until the tick limit: frame
// lines for a while, then a long stretch with none.
constexpr const char* kIdleAtThePrompt = "# the prompt never gets its key\n";

// The pause runs its full 910 ticks, and then the first frame reads the waiting Esc. A frame that
// is cut short writes no line, so the trace is the closing line alone.
TEST_F(Replay, EscDuringTheFirstFrameEndsWithoutAFrameLine) {
  const ReplayRun r = run({"-"}, "0 esc\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "end 910\n");  // the pause ignores keys queued before it
}

TEST_F(Replay, KeyEndsThePauseAndTheFirstFrameReadsItsKeys) {
  // The 6 ends the pause at tick 3 and both keys stay queued, so the first frame finds the Esc in
  // the same tick.
  const ReplayRun r = run({"-"}, "3 6\n3 esc\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "end 3\n");
  const ReplayRun moving = run({"-", "--max-ticks", "6"}, "3 6\n");
  const auto lines = moving.lines();
  ASSERT_EQ(lines.size(), 3u);  // the frame of tick 5 is in progress at the limit
  EXPECT_TRUE(lines[0].starts_with("frame 1 3 ")) << lines[0];
  // The fields are health 45, score 0, the 3 that the 6 key brings about, and C for a game that
  // goes on; without a key the third field is 0.
  EXPECT_NE(lines[0].find(" 45 0 3 C "), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("frame 2 4 "));
  EXPECT_EQ(lines[2], "limit 6");
}

// A limit of 0 comes before the first key and the first drawing, yet the picture is still written,
// with all its pixels black.
TEST_F(Replay, MaxTicksZeroRunsNothingAndWritesABlackPicture) {
  const std::string screen = path("black.png");
  const ReplayRun r = run({"--max-ticks", "0", "--screen", screen, "-"}, "0 esc\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "limit 0\n");
  const auto picture = testing::readPng(screen);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 320);
  EXPECT_EQ(picture->height, 200);
  for (auto p : picture->rgb) ASSERT_EQ(p, 0);
}

TEST_F(Replay, ScreenHoldsPaletteIndicesOfTheOpeningText) {
  const std::string screen = path("opening.png");
  // There are no keys on standard input, so tick 5 falls within the opening pause and its text is
  // on the screen.
  const ReplayRun r = run({"--max-ticks", "5", "--screen", screen, "-"});
  EXPECT_EQ(r.out, "limit 5\n");
  const auto picture = testing::readPng(screen);
  ASSERT_TRUE(picture);
  EXPECT_TRUE(picture->colourMapped);
  // Each text row's cells hold only black and that row's colour, in the palette's values.
  const auto colourInRow = [&](int textRow) {
    // Text rows count from 1 and are 8 pixels high, so row 3 covers pixel rows 16 to 23. The
    // search returns the first lit pixel's colour, or an empty vector for a row that is black
    // throughout.
    for (int y = 8 * (textRow - 1); y < 8 * textRow; ++y) {
      for (int x = 0; x < 320; ++x) {
        const std::uint8_t* p = picture->at(x, y);
        if (p[0] || p[1] || p[2]) return std::vector<int>{p[0], p[1], p[2]};
      }
    }
    return std::vector<int>{};
  };
  // Rows 1, 3, 7 and 13 begin the text's blocks in colours 9, 6, 7 and 12, row 17 is back in 7,
  // and row 18 lies below the text.
  EXPECT_EQ(colourInRow(1), (std::vector<int>{85, 85, 255}));
  EXPECT_EQ(colourInRow(3), (std::vector<int>{170, 85, 0}));
  EXPECT_EQ(colourInRow(7), (std::vector<int>{170, 170, 170}));
  EXPECT_EQ(colourInRow(13), (std::vector<int>{255, 85, 85}));
  EXPECT_EQ(colourInRow(17), (std::vector<int>{170, 170, 170}));
  EXPECT_EQ(colourInRow(18), std::vector<int>{});
}

TEST_F(Replay, ScaledScreenIsTheScreenInTheGifsBlocks) {
  // Stopped in play, where hunters and the ring make single lit pixels.
  const std::string script = file("play.txt", "0 space\n3 6\n");
  const std::string plain = path("plain.png");
  // The plain and the scaled run stop at the same tick of the same script, so they show the same
  // screen.
  ASSERT_EQ(run({"--max-ticks", "40", "--screen", plain, script}).status, 0);
  const auto screen = testing::readPng(plain);
  ASSERT_TRUE(screen);
  struct Case {
    std::string scale;
    int width, height;
    std::vector<int> rowStarts;  // of screen rows 0 to 5
  };
  // At scale 2 the 200 rows fill 480, or 2.4 each, so five rows take 2, 3, 2, 3 and 2 lines, 12 in
  // all. At scale 5 each row takes 6 lines.
  for (const Case& c :
       {Case{"2", 640, 480, {0, 2, 5, 7, 10, 12}}, Case{"5", 1600, 1200, {0, 6, 12, 18, 24, 30}}}) {
    const std::string scaled = path("scaled.png");
    const ReplayRun r =
        run({"--max-ticks", "40", "--screen", scaled, "--screen-scale", c.scale, script});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto picture = testing::readPng(scaled);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->colourMapped);
    ASSERT_EQ(picture->width, c.width);
    ASSERT_EQ(picture->height, c.height);
    const int blockWidth = c.width / 320;
    // Every picture pixel shows its screen pixel: rows by the pattern, repeating every 5.
    int mismatches = 0;
    for (int y = 0; y < c.height; ++y) {
      // The sixth entry is where the pattern repeats. For y = 17 at scale 2 the period is 12, so
      // the search starts at screen row 5 with 5 lines left over and steps past the starts 2 and 5
      // to row 7. It stops within the five rows because the remainder is always below the period.
      const int period = c.rowStarts[5];
      int screenRow = 5 * (y / period);
      while (c.rowStarts[static_cast<std::size_t>(screenRow % 5 + 1)] <= y % period) ++screenRow;
      for (int x = 0; x < c.width; ++x) {
        // Compares the three colour bytes of one pixel. Mismatches are counted, so a wrong pattern
        // gives one failure for the scale and not one for each pixel.
        if (!std::equal(picture->at(x, y), picture->at(x, y) + 3,
                        screen->at(x / blockWidth, screenRow))) {
          ++mismatches;
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << "scale " << c.scale;
  }
}

TEST_F(Replay, StartTickFromOptionOrHeader) {
  // The ring's start position depends on the seed, which depends on the start tick.
  const std::string script = "1 mod\n";
  // Cuts off "frame 1 ", eight characters, and leaves the tick and the state. Every run here
  // starts its first frame at tick 1, so a difference comes from the start tick's effect on the
  // game.
  const auto firstFrame = [](const ReplayRun& r) { return r.lines().at(0).substr(8); };
  const ReplayRun zero = run({"--max-ticks", "3", "-"}, script);
  const ReplayRun optioned = run({"--max-ticks", "3", "--start-tick", "500000", "-"}, script);
  const ReplayRun headed =
      run({"--max-ticks", "3", "-"}, "# ringhunt recording, start tick 500000\n" + script);
  const ReplayRun overridden = run({"--start-tick", "0", "--max-ticks", "3", "-"},
                                   "# ringhunt recording, start tick 500000\n" + script);
  // The header counts as much as the option, and the option wins where both are given. With
  // neither, the run behaves as with start tick 0.
  EXPECT_NE(firstFrame(zero), firstFrame(optioned));
  EXPECT_EQ(firstFrame(optioned), firstFrame(headed));
  EXPECT_EQ(firstFrame(zero), firstFrame(overridden));
}

TEST_F(Replay, UsageErrorsAndBadScriptsExitWith2AndOneLine) {
  const std::string good = file("good.txt", "0 esc\n");
  const std::string bad = file("bad.txt", "0 esc\n1 nokey\n");
  const std::string trace = path("trace.txt"), screen = path("screen.png");
  // Several cases sit just past an edge: 1573040 is the number of ticks in a day, one more than
  // the last valid tick; 9223372036854775808 is one above the largest limit; 18446744073709551619
  // is 2^64 + 3. An option's name is not taken as another option's value, and after "--" even
  // "--max-ticks" is a script name, here a second one. The scale needs a screen to apply to.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--max-ticks"},
      {"--max-ticks", "ten", good},
      {"--max-ticks", "-1", good},
      {"--start-tick", "1573040", good},
      {"--start-tick", "", good},
      {"--frobnicate", good},
      {good, good},
      {"--trace", trace, "--trace", trace, good},
      {path("missing.txt")},
      {"--trace", trace, "--screen", screen, bad},
      {"--max-ticks", "18446744073709551619", good},  // wrapped to 3 once
      {"--max-ticks", "9223372036854775808", good},
      {"--trace", "--max-ticks", good},
      {"--trace=" + trace, "--", good, "--max-ticks"},
      {"--screen", screen, "--screen-scale", "3", good},
      {"--screen", screen, "--screen-scale", "1", good},
      {"--screen-scale", "2", good},
  };
  for (const auto& args : cases) {
    const ReplayRun r = run(args);
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_EQ(r.status, 2) << joined;
    EXPECT_TRUE(r.err.starts_with("ringhunt-replay: ")) << joined << r.err;
    EXPECT_EQ(r.out, "") << joined;
  }
  const ReplayRun r = run({"--trace", trace, "--screen", screen, bad});
  // The message gives the script's name and the number of the bad line, counted from 1.
  EXPECT_EQ(r.err, "ringhunt-replay: " + bad + ":2: unknown key 'nokey'\n");
  // A name with a line feed in it still makes one line.
  const std::string badName = file("bad\nname.txt", "0 esc\n1 nokey\n");
  EXPECT_EQ(run({badName}).err,
            "ringhunt-replay: " + path("bad?name.txt") + ":2: unknown key 'nokey'\n");
  const ReplayRun range = run({"--max-ticks", "-1", good});
  EXPECT_EQ(range.err,
            "ringhunt-replay: --max-ticks takes a whole number from 0 to 9223372036854775807, "
            "not '-1' (see ringhunt-replay --help)\n");
  // Two cases name usable outputs together with a bad script, so the script has to be read and
  // checked before any output is made.
  EXPECT_FALSE(fs::exists(trace));
  EXPECT_FALSE(fs::exists(screen));
}

// The folder of the output does not exist, so opening it fails. The message must carry both the
// name and the system's reason.
TEST_F(Replay, UnwritableOutputsExitWith1NamingTheFile) {
  const std::string script = file("s.txt", "0 esc\n");
  const std::string nowhere = path("no/such/dir/out");
  for (const auto& option : {"--trace", "--screen"}) {
    const ReplayRun r = run({option, nowhere, script});
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_NE(r.err.find(nowhere), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
  }
  // Linux's /dev/full opens normally and fails each write for lack of space, which tests the write
  // and not the opening. Systems without it skip this part.
  if (fs::exists("/dev/full")) {
    const ReplayRun full = run({"--trace", "/dev/full", script});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("/dev/full"), std::string::npos) << full.err;
  }
}

TEST_F(Replay, TraceToAFileAndHelp) {
  const std::string trace = path("t.txt");
  // The y ends the pause and changes nothing in the frame, where the Esc at the same tick ends the
  // run. With the trace in a file, standard output stays empty.
  const ReplayRun r = run({"--trace", trace, file("s.txt", "2 y\n2 esc\n")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  std::ifstream in(trace);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "end 2\n");
  const std::string script = file("l.txt", "5 esc\n");
  // An option may be joined to its value by "=", and may also follow the script. The limit of 3
  // comes before the Esc at tick 5.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--max-ticks=3", "--", script},
        std::vector<std::string>{script, "--max-ticks", "3"}}) {
    EXPECT_EQ(run(args).out, "limit 3\n");
  }
  const ReplayRun help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: ringhunt-replay"));
  EXPECT_NE(help.out.find("  --max-ticks N  "), std::string::npos) << help.out;
}

}  // namespace
}  // namespace ringhunt

namespace ringhunt {
namespace {

TEST_F(Replay, OutputsOnOneFileOrOnTheScriptAreRefusedBeforeAnythingIsWritten) {
  const std::string script = file("s.txt", "0 esc\n");
  // These links give one file several names: the script by a second hard link, a folder by a
  // symbolic link, and a file that does not exist yet by a dangling link.
  fs::create_hard_link(script, path("hard.txt"));
  fs::create_directory(path("real"));
  fs::create_directory_symlink("real", path("link"));
  fs::create_symlink(path("a"), path("dangling"));
  // Comparing the names as typed would miss several of these pairs. A hard link shares only the
  // file itself with the script, "b/../a" passes through a folder that does not exist, and
  // "dangling" and "a" name one file before it is made. The screen alone on "-" clashes as well,
  // because the trace goes to standard output unless told otherwise.
  const std::vector<std::vector<std::string>> cases = {
      {"--trace", script, script},
      {"--trace", path("./s.txt"), script},
      {"--trace", path("hard.txt"), script},
      {"--screen", script, script},
      {"--trace", path("a"), "--screen", path("a"), script},
      {"--trace", path("a"), "--screen", path("b/../a"), script},
      {"--trace", path("real/a"), "--screen", path("link/a"), script},
      {"--trace", path("link/a"), "--gif", path("real/../real/a"), script},
      {"--screen", path("dangling"), "--gif", path("a"), script},
      {"--screen", "-", script},
      {"--trace", "-", "--screen", "-", script},
  };
  for (const auto& args : cases) {
    const ReplayRun r = run(args);
    EXPECT_EQ(r.status, 2) << args[1];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // A refusal has to come before any output is opened for writing, since that could empty the
    // script or leave a new file behind.
    EXPECT_EQ(contents("s.txt"), "0 esc\n");
    EXPECT_FALSE(fs::exists(path("a")));
    EXPECT_FALSE(fs::exists(path("real/a")));
  }
  // The screen on standard output, the trace in a file.
  const ReplayRun png = run({"--trace", path("t"), "--screen", "-", script});
  EXPECT_EQ(png.status, 0);
  EXPECT_TRUE(png.out.starts_with("\x89PNG\r\n")) << png.out.substr(0, 8);
  EXPECT_EQ(contents("t"), "end 910\n");
}

TEST_F(Replay, EveryOutputWritesThroughADanglingLinkAndKeepsIt) {
  const std::string script = file("s.txt", "0 esc\n");
  fs::create_directory(path("real"));
  for (const std::string option : {"--trace", "--screen", "--gif"}) {
    const std::string link = path(option.substr(2) + ".link");
    // The target is relative, so it is resolved from the link's own folder, and it does not exist
    // until the run writes it.
    fs::create_symlink("real/" + option.substr(2), link);
    // The runs for the screen and the GIF send their trace to /dev/null, so that only the output
    // under test goes through a link.
    const ReplayRun r = option == "--trace" ? run({option, link, script})
                                            : run({"--trace", "/dev/null", option, link, script});
    EXPECT_EQ(r.status, 0) << option << r.err;
    // An output that replaced the name by a finished file would turn the link into a plain file
    // and leave the folder "real" empty.
    EXPECT_TRUE(fs::is_symlink(link)) << option;
    EXPECT_GT(fs::file_size(path("real/" + option.substr(2))), 0u) << option;
  }
  EXPECT_EQ(contents("real/trace"), "end 910\n");
}

TEST_F(Replay, OutputsOpenBeforeTheRunAndAFailedWriteStopsIt) {
  const std::string script = file("s.txt", kIdleAtThePrompt);
  // A screen that cannot be made stops everything before the run: no trace is left.
  const ReplayRun early = run({"--trace", path("t"), "--screen", path("no/dir/p.png"), script});
  EXPECT_EQ(early.status, 1);
  EXPECT_FALSE(fs::exists(path("t")));
  if (!fs::exists("/dev/full")) return;
  // A trace that cannot be written stops the run at its first failed write.
  SignalAfter never(0, 1 << 30);
  const ReplayRun full =
      run({"--trace", "/dev/full", "--screen", path("p.png"), script}, "", &never);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "ringhunt-replay: cannot write trace '/dev/full': No space left on device\n");
  // A run that noticed the failure only at its end would have asked for signals all the way to the
  // limit.
  EXPECT_LT(never.asked, 10);  // the run would ask about 1000 times on its way to the limit
  EXPECT_FALSE(fs::exists(path("p.png")));
  // The one entry left is the script.
  EXPECT_EQ(entries(), 1u);  // no temporary left
}

TEST_F(Replay, AStopSignalKeepsTheTraceWrittenSoFarWhole) {
  const std::string script = file("s.txt", kIdleAtThePrompt);
  for (const int signal : {SIGINT, SIGTERM}) {
    // The run learns of the signal at its third ask, by which time the game is lost and the prompt
    // is waiting.
    SignalAfter stop(signal, 3);
    const ReplayRun r = run({"--trace", path("t"), "--screen", path("p.png"), script}, "", &stop);
    // The shell's convention for a process ended by a signal: 130 for SIGINT and 143 for SIGTERM.
    EXPECT_EQ(r.status, 128 + signal);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(stop.started);
    // Both signals write to the same file, so the line count below also shows that the second run
    // starts it afresh and does not append.
    const std::string trace = contents("t");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n');
    // Every frame of the game, up to the death that led to the prompt, and no closing line.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 147);
    // The last frame has health 0, score 1 and D for the death, followed by the screen's checksum.
    EXPECT_TRUE(trace.ends_with(" 0 1 0 D 7d7cff57\n")) << trace.substr(trace.size() - 40);
    EXPECT_FALSE(fs::exists(path("p.png")));  // the screen is written only by a run that ends
  }
}

}  // namespace
}  // namespace ringhunt

namespace ringhunt {
namespace {

TEST_F(Replay, LinkPrintsOneFragmentThatHoldsTheFileAndRunsNothing) {
  const std::string recording = "# ringhunt recording, start tick 5\n0 6\n40 esc\n";
  const ReplayRun fromFile = run({"--link", file("game.script", recording)});
  const ReplayRun fromInput = run({"--link", "-"}, recording);
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  ASSERT_EQ(fromFile.lines().size(), 1u);
  // The same recording gives the same link from a file and from standard input, so the file's name
  // has no part in it.
  EXPECT_EQ(fromInput.out, fromFile.out);
  auto read = recordingOfLink(fromFile.lines()[0]);
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  // The text comes back byte for byte, with the header line whose start tick the replay depends
  // on.
  EXPECT_EQ(std::get<std::string>(read), recording);

  // The recording is parsed before a link is made, so a bad key is reported with its line. In the
  // last two cases the named file does not exist either, yet the message is about the arguments:
  // they are checked before any file is read.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string_view says;
  } refused[] = {
      {{"--link", file("bad.script", "0 6\nnot a key\n")}, 2, "bad.script:2:"},
      {{"--link", path("missing")}, 2, "cannot read recording"},
      {{"--link", path("a"), path("b")}, 2, "takes no SCRIPT"},
      {{"--link", path("a"), "--max-ticks", "5"}, 2, "goes alone"},
  };
  for (const auto& r : refused) {
    const ReplayRun failed = run(r.args);
    EXPECT_EQ(failed.status, r.status);
    // A refusal prints no part of a link, so whatever reads standard output cannot take up a
    // broken one.
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find(r.says), std::string::npos) << failed.err;
  }
}

}  // namespace
}  // namespace ringhunt
