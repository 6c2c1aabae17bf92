// ringhunt --submit URL GAME: a kept game sent to a score board, which replays it and
// answers with the entry. Only where the program was built with its network libraries.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace ringhunt {

// What the board answered, or why there is no answer: one line each.
struct SubmitOutcome {
  int status;           // 0 verified; 1 refused, or no answer
  std::string message;  // for standard output (0) or after "ringhunt: " on standard error
};

// POSTs the recording `text` under `name` to the board at `url` (http:// or https://, a
// path under which the board's api/ lies); certificates are checked against the system's.
SubmitOutcome submitGame(std::string_view url, const std::string& name, const std::string& text);

// False where this build has no network client (submitGame then says so).
bool canSubmit();

}  // namespace ringhunt
