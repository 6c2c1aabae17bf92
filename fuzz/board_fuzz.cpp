// The board's request-to-verdict path on any body: the API over an SQLite database in
// memory answers every body with a status and one JSON object, an entry whose figures are
// the replay's and whose hash is the body's recording's, or a refusal of one line; the
// input's first line as a board query is answered as well. Games are bounded short.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board/api.h"
#include "board/store.h"
#include "board/verifier.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void requireAnswer(const ringhunt::board::ApiResponse& response) {
  require(response.status >= 200 && response.status < 600);
  const auto body = nlohmann::json::parse(response.body, nullptr, false);
  require(body.is_object());
  if (response.status >= 400) {
    require(body.size() == 1 && body["error"].is_string());
    require(body["error"].get<std::string>().find('\n') == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ringhunt::board;
  std::vector<std::unique_ptr<Store>> stores;
  stores.push_back(openStore(":memory:"));
  StorePool pool(std::move(stores));
  ApiSettings settings;
  settings.limits.maxTicks = 3000;
  settings.submissionsPerMinute = 0;
  Api api(pool, settings);

  const std::string body(reinterpret_cast<const char*>(data), size);
  const ApiResponse submitted = api.handle({"POST", "/api/games", body, "fuzz", 0});
  requireAnswer(submitted);
  if (submitted.status == 201) {
    const auto sent = nlohmann::json::parse(body);
    const std::string& recording = sent["recording"].get_ref<const std::string&>();
    const auto entry = nlohmann::json::parse(submitted.body);
    require(entry["hash"] == sha256Hex(recording));
    const Verdict verdict = verifyRecording(recording, settings.limits);
    require(std::holds_alternative<Verified>(verdict));
    require(entry["score"] == std::get<Verified>(verdict).score);
    require(entry["ticks"] == std::get<Verified>(verdict).ticks);
    const ApiResponse kept = api.handle({"GET", "/api/games/" + entry["hash"].get<std::string>(),
                                         "", "fuzz", 0});
    require(kept.status == 200 && kept.body == recording);
  }
  const ApiResponse listed =
      api.handle({"GET", "/api/board?" + body.substr(0, body.find('\n')), "", "fuzz", 0});
  requireAnswer(listed);
  return 0;
}
