// The names the programs give the files they name themselves: the window's screenshots and
// the page's downloads, after the local time they were made.
#pragma once
#include <ctime>
#include <string>
#include <string_view>

namespace ringhunt {

// ringhunt-YYYYMMDD-HHMMSS and `ending` (".png") for `attempt` 1, with -2, -3 ... before the
// ending after it.
std::string timeStampedName(const tm& local, std::string_view ending, int attempt = 1);

}  // namespace ringhunt
