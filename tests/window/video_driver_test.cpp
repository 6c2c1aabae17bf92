// The video driver's choice: the drivers tried from SDL_VIDEODRIVER's list and when the
// player names none, and the no-display report.
#include "hosts/sdl/video_driver.h"

#include <gtest/gtest.h>

namespace ringhunt {
namespace {

// The filter keeps the player's order and spelling and joins what is left with single commas. An
// empty result means that no named driver is left to try.
TEST(VideoDriver, OfTheDriversThePlayerNamesOnlyThoseThatShowAWindowAreTried) {
  struct Case {
    const char* list;
    const char* tried;
  };
  // Names match whole and in any letter case: "DUMMY" is dropped, yet "dummy2" stays. Empty
  // entries vanish, so "x11,,offscreen,wayland" gives "x11,wayland" with no doubled comma.
  const Case cases[] = {
      {"x11", "x11"},
      {"wayland,x11", "wayland,x11"},
      {"dummy", ""},
      {"offscreen", ""},
      {"DUMMY", ""},
      {"Offscreen,dummy,evdev", ""},
      {"dummy,x11", "x11"},
      {"x11,,offscreen,wayland", "x11,wayland"},
      {",", ""},
      {"dummy2", "dummy2"},  // no such driver: SDL says so
  };
  // The rows share one assertion, so the quoted list in the message tells which one failed, even
  // for ",".
  for (const Case& c : cases)
    EXPECT_EQ(windowDriversNamed(c.list), c.tried) << "'" << c.list << "'";
}

TEST(VideoDriver, OnlyDriversThatShowAWindowAreTried) {
  const std::vector<std::string> available = {"x11",       "wayland", "KMSDRM",
                                              "offscreen", "dummy",   "evdev"};
  EXPECT_EQ(visibleDriverList(available, true), "x11,wayland,KMSDRM");
  // With the second argument false only wayland drops out; the others keep the order in which they
  // were available.
  EXPECT_EQ(visibleDriverList(available, false), "x11,KMSDRM");
  EXPECT_EQ(visibleDriverList({"offscreen", "dummy"}, true), "");
  EXPECT_FALSE(showsWindow("dummy"));
  EXPECT_TRUE(showsWindow("x11"));
}

TEST(VideoDriver, TheNoDisplayReportNamesTheDisplaysThatCouldNotBeOpened) {
  EXPECT_EQ(noDisplayReport(":97", "", false, "x11 not available"),
            "no display: the X display ':97' could not be opened (x11 not available)");
  EXPECT_EQ(noDisplayReport("", "wayland-3", false, "e"),
            "no display: the Wayland display 'wayland-3' could not be opened (e)");
  EXPECT_EQ(noDisplayReport(":1", "wayland-0", false, "e"),
            "no display: neither the X display ':1' nor the Wayland display 'wayland-0' could "
            "be opened (e)");
  EXPECT_EQ(noDisplayReport("", "", false, "e"),
            "no display: no window system found (is DISPLAY or WAYLAND_DISPLAY set?) (e)");
  // A true third argument leaves the display out of the report even though ':1' is given; only the
  // reason remains.
  EXPECT_EQ(noDisplayReport(":1", "", true, "nothing-here not available"),
            "no display (nothing-here not available)");
  // The environment's names stay on one line and are cut as file names are, SDL's reason
  // (which repeats them) too.
  EXPECT_EQ(noDisplayReport(":5\nfoo", "", true, "x\ny not available"),
            "no display (x?y not available)");
  // With false the display name itself is printed, so this checks its newline, where the case
  // above could check only the reason's.
  EXPECT_EQ(noDisplayReport(":5\nfoo", "", false, "e"),
            "no display: the X display ':5?foo' could not be opened (e)");
  // Of 5000 bytes the first 4096 are kept, and the note gives the full length, not the number
  // removed.
  const std::string longName(5000, 'b');
  EXPECT_EQ(noDisplayReport("", longName, false, "e"),
            "no display: the Wayland display '" + longName.substr(0, 4096) +
                "...' (cut from 5000 bytes) could not be opened (e)");
}

}  // namespace
}  // namespace ringhunt
