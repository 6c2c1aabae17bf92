// Builds without the network libraries (the Windows build): --submit says where to submit.
#include "app/submit_game.h"

namespace ringhunt {

SubmitOutcome submitGame(std::string_view, const std::string&, const std::string&) {
  return {1, "this build cannot submit games; the page's Submit button can"};
}

bool canSubmit() { return false; }

}  // namespace ringhunt
