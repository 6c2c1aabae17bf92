// Trace lines from the host's notifications.
#include "hosts/session/live_trace.h"

#include "formats/trace.h"

namespace ringhunt {

LiveTrace::LiveTrace(Host& inner, std::function<void(std::string_view)> line)
    : RelayHost(inner), line_(std::move(line)) {}

void LiveTrace::frameStarting() {
  ++frameNumber_;
  frameStartTick_ = ticks();
  RelayHost::frameStarting();
}

void LiveTrace::frameEnded(const FrameReport& report) {
  line_(frameTraceLine(frameNumber_, frameStartTick_, report,
                       screen() != nullptr ? screenCrc(*screen()) : 0u));
  RelayHost::frameEnded(report);
}

void LiveTrace::end() { line_(closingTraceLine("end", ticks())); }

}  // namespace ringhunt
