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

}  // namespace
}  // namespace ringhunt
