// The video driver's choice: SDL_VIDEODRIVER's list read as SDL reads it, and the drivers
// tried when the player names none.
#include "hosts/sdl/video_driver.h"

#include <gtest/gtest.h>

namespace ringhunt {
namespace {

TEST(VideoDriver, AListNamesADriverAsAWholeEntryInAnyCase) {
  struct Case {
    const char* list;
    const char* driver;
    bool named;
  };
  const Case cases[] = {
      {"x11", "x11", true},
      {"X11", "x11", true},
      {"wayland,x11", "x11", true},
      {"x11,wayland", "wayland", true},
      {"wayland,,x11", "x11", true},
      {"", "x11", false},
      {"x1", "x11", false},
      {"x111", "x11", false},
      {"x11wayland", "x11", false},
      {"dummy,", "dummy", true},
      {",", "", true},
      {"offscreen", "dummy", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(driverListNames(c.list, c.driver), c.named) << "'" << c.list << "' " << c.driver;
  }
}

TEST(VideoDriver, OnlyDriversThatShowAWindowAreTried) {
  const std::vector<std::string> available = {"x11",       "wayland", "KMSDRM",
                                              "offscreen", "dummy",   "evdev"};
  EXPECT_EQ(visibleDriverList(available, true), "x11,wayland,KMSDRM");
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
  EXPECT_EQ(noDisplayReport(":1", "", true, "nothing-here not available"),
            "no display (nothing-here not available)");
}

}  // namespace
}  // namespace ringhunt
