// The board's HTTP server: the API and the site's files on one address, every connection
// bounded in time and size, the replays on a pool of workers no larger than the cores.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "board/api.h"

namespace ringhunt::board {

struct ServerSettings {
  std::string address = "127.0.0.1";
  std::uint16_t port = 8080;
  std::optional<std::filesystem::path> site;  // no site: the API alone
  // A request must arrive whole, and an idle connection say something, within this time.
  std::chrono::milliseconds requestTimeout{20000};
  std::size_t maxConnections = 10000;
  unsigned workers = 1;
  // Requests waiting for a worker beyond this many are answered 503 at once.
  std::size_t maxWaiting = 512;
  // The reverse proxy whose X-Forwarded-For names the client; no one else's is believed.
  std::optional<std::string> trustedProxy;
};

// The largest request body: a recording of the largest size, escaped in JSON, with room to
// spare; the recording's own bound is the verifier's.
inline constexpr std::size_t kLargestBody = std::size_t{2} << 20;

// Serves until SIGINT or SIGTERM; `ready` is told the address it listens on ("ADDR:PORT").
// Returns the exit status; a failure to listen is a message on standard error and 1.
int serve(Api& api, const ServerSettings& settings,
          const std::function<void(const std::string&)>& ready);

// The file under `root` (made canonical by the caller) that `target` names, or nothing:
// only plain names (letters, digits, '.', '_', '-'), no segment that begins with a dot, and
// nothing outside `root` after links are followed. "/" and "DIR/" are their index.html.
std::optional<std::filesystem::path> siteFile(const std::filesystem::path& root,
                                              std::string_view target);

}  // namespace ringhunt::board
