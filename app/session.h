// A session of the windowed game with its extras put together: the playback of a
// recording, the live trace and the recording, stacked over the host the player sees.
#pragma once
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/script.h"
#include "platform/host.h"

namespace ringhunt {

struct SessionExtras {
  // Each receives its lines without the line feed, as the session goes; unset, none is made.
  std::function<void(std::string_view)> recordingLine;
  std::function<void(std::string_view)> traceLine;
  // Called once, when the display first opens: the game is under way.
  std::function<void()> displayOpened;
  // A recording's events, handed over at their ticks before the player's keys count.
  std::optional<ScriptEvents> playback;
};

// Runs the program on `host` with the extras; returns the program's exit status.
int runSession(Host& host, SessionExtras extras);

}  // namespace ringhunt
