// The page's loop over the web host: the games the page asks for, one after another, each
// with its recording (and trace under ?trace) kept by the page, or the playback of a
// recording it opened; a recording refused or unreadable is a line on the page.
#pragma once
#include <functional>

#include "game/program.h"
#include "platform/layer.h"

namespace ringhunt {

// Runs until a game ends with a fatal error, whose report stays on the page, and returns
// its status. `program`, when set, runs in place of the game (the fatal error test's).
int playOnPage(std::function<void(Layer&, GameObserver&)> program = {});

}  // namespace ringhunt
