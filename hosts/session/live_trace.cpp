// Trace lines from the host's notifications.
#include "hosts/session/live_trace.h"

#include "formats/trace.h"

namespace ringhunt {

LiveTrace::LiveTrace(Host& inner, std::function<void(std::string_view)> line)
    : RelayHost(inner), line_(std::move(line)) {}

void LiveTrace::frameStarting() {
  frames_.starting(ticks());
  RelayHost::frameStarting();
}

void LiveTrace::frameEnded(const FrameReport& report) {
  line_(frames_.line(report, screen()));
  RelayHost::frameEnded(report);
}

void LiveTrace::end() { line_(closingTraceLine("end", ticks())); }

void LiveTrace::cutShort() { line_(closingTraceLine("limit", ticks() + 1)); }

}  // namespace ringhunt
