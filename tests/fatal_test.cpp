// Fatal errors: bad cursor and colour arguments and a missing display reach the report and
// end the program with status 1.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hosts/scripted/scripted_host.h"
#include "platform/layer.h"

namespace ringhunt {
namespace {

// Drives the layer to its fatal errors and its normal end over a scripted host that keeps the
// report text and counts display closings instead of performing them. Both ends leave by throwing
// ProgramExit, which exitStatusOf turns into a number to compare. A refusal to open the display
// has to be set up before openScreen, which is when the host is asked for it.
class RecordingHost : public ScriptedHost {
 public:
  RecordingHost() : ScriptedHost({}, 0) {}
  void reportFatal(std::string_view report) override { reports += report; }
  Status openDisplay(const Screen& screen) override {
    if (noDisplay) return Status::message("no display here", 1);
    return ScriptedHost::openDisplay(screen);
  }
  void closeDisplay() override { ++closed; }
  std::string reports;
  bool noDisplay = false;
  int closed = 0;
};

// A call that returns is recorded as a failure and yields -1, which matches neither expected
// status, 0 or 1. Other exceptions pass through to the test framework.
int exitStatusOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  ADD_FAILURE() << "the call returned";
  return -1;
}

TEST(Fatal, BadCursorAndColourArgumentsEndWithTheReport) {
  struct Case {
    const char* name;
    std::function<void(Layer&)> call;
  };
  const Case cases[] = {
      {"row 0", [](Layer& l) { setCursor(l, 0, 1); }},
      {"row 26", [](Layer& l) { setCursor(l, 26, 1); }},
      {"column 0", [](Layer& l) { setCursor(l, 1, 0); }},
      {"column 41", [](Layer& l) { setCursor(l, 1, 41); }},
      {"negative row", [](Layer& l) { setCursor(l, -1, 5); }},
      {"colour -1", [](Layer& l) { setTextColour(l, -1); }},
      {"colour 16", [](Layer& l) { setTextColour(l, 16); }},
  };
  for (const Case& c : cases) {
    // Each case needs its own host, because reports are appended and closings counted across
    // calls.
    RecordingHost host;
    Layer layer(host);
    openScreen(layer);
    EXPECT_EQ(exitStatusOf([&] { c.call(layer); }), 1) << c.name;
    EXPECT_TRUE(host.reports.starts_with("\nIllegal function call in module RINGHUNT at address "))
        << host.reports;
    EXPECT_TRUE(host.reports.ends_with("\n"));
    // The address in the report names the source file of the bad call, which is this one.
    EXPECT_NE(host.reports.find("fatal_test.cpp:"), std::string::npos) << host.reports;
    EXPECT_EQ(host.closed, 1) << c.name;
  }
}

TEST(Fatal, ValidEdgesAreAccepted) {
  RecordingHost host;
  Layer layer(host);
  openScreen(layer);
  setCursor(layer, 25, 40);
  setCursor(layer, 1, 1);
  setTextColour(layer, 0);
  setTextColour(layer, 15);
  EXPECT_TRUE(host.reports.empty());
}

TEST(Fatal, NoDisplayIsIllegalFunctionCallWithoutClosingAnything) {
  RecordingHost host;
  host.noDisplay = true;
  Layer layer(host);
  EXPECT_EQ(exitStatusOf([&] { openScreen(layer); }), 1);
  EXPECT_TRUE(host.reports.starts_with("\nIllegal function call in module RINGHUNT"));
  // Opening failed, so there is no display to close.
  EXPECT_EQ(host.closed, 0);
}

TEST(Fatal, EndProgramClosesTheDisplayAndExitsWithZero) {
  RecordingHost host;
  Layer layer(host);
  openScreen(layer);
  EXPECT_EQ(exitStatusOf([&] { endProgram(layer); }), 0);
  EXPECT_EQ(host.closed, 1);
  EXPECT_TRUE(host.reports.empty());
}

}  // namespace
}  // namespace ringhunt
