// Choosing SDL's video driver: only the drivers that show a window are tried, those the
// player names (SDL_VIDEODRIVER) included, so a game nobody can see never runs; and the
// report when none finds a display.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace ringhunt {

// Whether a driver (named in any case) shows a window: offscreen, dummy and evdev do not.
bool showsWindow(std::string_view driver);

// The entries of `list`, comma-separated as SDL_VIDEODRIVER holds it, that show a window, in
// their order; empty when none does.
std::string windowDriversNamed(std::string_view list);

// Of `available`, in their order, those that show a window and may find a display here,
// comma-separated; Wayland only when `waylandReachable`.
std::string visibleDriverList(const std::vector<std::string>& available, bool waylandReachable);

// The no-display report when SDL's video could not start: the displays that were asked for
// (DISPLAY and WAYLAND_DISPLAY, empty when unset) and could not be opened, and SDL's reason.
// `named` is true when the player chose the driver (SDL_VIDEODRIVER).
std::string noDisplayReport(std::string_view xDisplay, std::string_view waylandDisplay, bool named,
                            std::string_view sdlError);

// The window's failure when it can show nothing: "no display: " and why.
inline Status noDisplay(std::string why) { return Status::message("no display: " + why, 1); }

// Starts SDL's video on a driver that shows a window. The no-display report when none can.
Status startVideo();

}  // namespace ringhunt
