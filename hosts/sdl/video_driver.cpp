// The video driver's choice and the no-display report, from SDL's list of drivers and the
// environment.
#include "hosts/sdl/video_driver.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/quoted.h"

namespace ringhunt {
namespace {

// Given when the list of usable drivers comes out empty, when SDL settles on a driver without a
// window, and by noDisplayReport when neither display variable is set.
constexpr std::string_view kNoWindowSystem =
    "no display: no window system found (is DISPLAY or WAYLAND_DISPLAY set?)";

// Wayland's library complains on standard error when it has nowhere to look for a display.
bool waylandReachable() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  // An absolute path names the Wayland socket itself, so it needs no runtime directory; a bare
  // name, or the default one, is looked up in XDG_RUNTIME_DIR.
  if (display != nullptr && display[0] == '/') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && *runtime != '\0';
}

std::vector<std::string> availableDrivers() {
  std::vector<std::string> drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    if (const char* driver = SDL_GetVideoDriver(i)) drivers.emplace_back(driver);
  }
  return drivers;
}

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for negative values, which a plain char above 127 can be,
           // hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Works by exclusion: an unknown name counts as showing a window and is left for SDL to refuse. An
// empty name passes too, so windowDriversNamed tests for that first.
bool showsWindow(std::string_view driver) {
  return !sameName(driver, "offscreen") && !sameName(driver, "dummy") && !sameName(driver, "evdev");
}

std::string windowDriversNamed(std::string_view list) {
  std::string shown;
  for (;;) {
    const std::size_t comma = list.find(',');
    // Without a comma the count is npos and the rest of the list is taken, so the last entry is
    // handled before the loop returns. "dummy,,x11,wayland" gives "x11,wayland".
    const std::string_view name = list.substr(0, comma);
    if (!name.empty() && showsWindow(name)) {
      if (!shown.empty()) shown += ',';
      shown += name;
    }
    if (comma == std::string_view::npos) return shown;
    list.remove_prefix(comma + 1);
  }
}

std::string visibleDriverList(const std::vector<std::string>& available, bool wayland) {
  std::string list;
  for (const std::string& driver : available) {
    if (!showsWindow(driver) || (driver == "wayland" && !wayland)) continue;
    if (!list.empty()) list += ',';
    list += driver;
  }
  return list;
}

std::string noDisplayReport(std::string_view xDisplay, std::string_view waylandDisplay, bool named,
                            std::string_view sdlError) {
  std::string report;
  // With a driver chosen by name, the display variables may have no part in the failure, so they
  // are not blamed.
  if (named) {
    report = "no display";
  } else if (!xDisplay.empty() && !waylandDisplay.empty()) {
    report = "no display: neither the X display " + quotedPath(xDisplay) +
             " nor the Wayland display " + quotedPath(waylandDisplay) + " could be opened";
  } else if (!xDisplay.empty()) {
    report = "no display: the X display " + quotedPath(xDisplay) + " could not be opened";
  } else if (!waylandDisplay.empty()) {
    report =
        "no display: the Wayland display " + quotedPath(waylandDisplay) + " could not be opened";
  } else {
    report = kNoWindowSystem;
  }
  // SDL's reason repeats the driver names the environment gave.
  return report + " (" + printable(sdlError) + ")";
}

Status startVideo() {
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  const bool named = requested != nullptr && *requested != '\0';
  if (named) {
    // A driver that shows nothing (dummy, offscreen) would run a game nobody sees until it
    // is killed: for this program it is no display.
    const std::string drivers = windowDriversNamed(requested);
    if (drivers.empty()) {
      return noDisplay("SDL_VIDEODRIVER names no video driver that shows a window (" +
                       printable(requested) + ")");
    }
    // At normal priority the environment variable would win over the hint. Overriding makes SDL
    // try the filtered list: with "dummy,x11" set, only "x11".
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  } else {
    const std::string drivers = visibleDriverList(availableDrivers(), waylandReachable());
    if (drivers.empty()) return Status::message(std::string(kNoWindowSystem), 1);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    // An unset variable becomes an empty view, which noDisplayReport reads as a display that was
    // not asked for.
    const auto variable = [](const char* name) {
      const char* value = std::getenv(name);
      return std::string_view(value != nullptr ? value : "");
    };
    return Status::message(
        noDisplayReport(variable("DISPLAY"), variable("WAYLAND_DISPLAY"), named, SDL_GetError()),
        1);
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view name = driver != nullptr ? driver : "";
  if (!showsWindow(name)) {
    // The caller notes SDL as started only after success, so its own close would not shut SDL down
    // after this failure.
    SDL_Quit();
    return Status::message(std::string(kNoWindowSystem), 1);
  }
  return {};
}

}  // namespace ringhunt
