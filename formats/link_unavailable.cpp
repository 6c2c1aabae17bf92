// Links in a build without libdeflate (the node build of the replay tool): both directions
// fail with a reason, so everything else still runs.
#include "formats/link.h"

namespace ringhunt {
namespace {

const char kNoLinks[] = "this build makes and reads no links (it has no libdeflate)";

}  // namespace

std::variant<std::string, LinkError> recordingLink(std::string_view) { return LinkError{kNoLinks}; }

std::variant<std::string, LinkError> recordingOfLink(std::string_view) {
  return LinkError{kNoLinks};
}

}  // namespace ringhunt
