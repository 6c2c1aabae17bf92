// Links in a build without libdeflate (the node build of the replay tool): both directions
// fail with a reason, so everything else still runs.
#include "formats/link.h"

namespace ringhunt {
namespace {

const char kNoLinks[] = "this build makes and reads no links (it has no libdeflate)";

}  // namespace

std::variant<std::string, Status> recordingLink(std::string_view) { return linkFailure(kNoLinks); }

std::variant<std::string, Status> recordingOfLink(std::string_view) {
  return linkFailure(kNoLinks);
}

}  // namespace ringhunt
