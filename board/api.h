// The board's API, from a request's method, target and body to its answer, with no sockets
// in sight: the server hands it requests, the fuzz target and the tests call it directly.
//   POST /api/games          {"name", "recording"}: verify, store, answer the entry and rank
//   GET  /api/board?list=all|daily&day=YYYY-MM-DD&limit=N
//   GET  /api/games/HASH     the recording as text
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/store.h"
#include "board/verifier.h"

namespace ringhunt::board {

struct ApiRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // the path and its query
  std::string body;
  std::string client;  // the client's address, for the rate limit
  std::int64_t nowMillis = 0;
};

struct ApiResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
};

// True for the targets the API answers (everything under /api/); the rest is the site.
bool isApiTarget(std::string_view target);

// Stores lent to one caller at a time: SQLite's and libpq's connections each serve one
// thread, and the server has one per worker.
class StorePool {
 public:
  explicit StorePool(std::vector<std::unique_ptr<Store>> stores);
  class Lease {
   public:
    Lease(StorePool& pool, std::unique_ptr<Store> store) : pool_(pool), store_(std::move(store)) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { pool_.giveBack(std::move(store_)); }
    Store& operator*() const { return *store_; }
    Store* operator->() const { return store_.get(); }

   private:
    StorePool& pool_;
    std::unique_ptr<Store> store_;
  };
  Lease borrow();

 private:
  void giveBack(std::unique_ptr<Store> store);
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<Store>> idle_;
};

// Submissions per client address: a bucket of `burst` that refills at `perMinute`.
class RateLimit {
 public:
  RateLimit(std::uint32_t perMinute, std::uint32_t burst) : perMinute_(perMinute), burst_(burst) {}
  // True when `client` may submit now (and the submission is counted).
  bool allow(const std::string& client, std::int64_t nowMillis);

 private:
  struct Bucket {
    double tokens;
    std::int64_t lastMillis;
  };
  std::uint32_t perMinute_, burst_;  // perMinute_ 0: no limit
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

struct ApiSettings {
  VerifyLimits limits;
  std::uint32_t submissionsPerMinute = 30;
  std::uint32_t submissionBurst = 10;
};

class Api {
 public:
  Api(StorePool& stores, const ApiSettings& settings);
  ApiResponse handle(const ApiRequest& request);

 private:
  ApiResponse submit(const ApiRequest& request);
  ApiResponse board(const ApiRequest& request, std::string_view query);
  ApiResponse recording(std::string_view hash);

  StorePool& stores_;
  ApiSettings settings_;
  RateLimit rateLimit_;
};

// The name as the board keeps it: trimmed of blanks, 1 to 24 characters, none of them a
// control character or one that reorders the text around it; or nothing.
std::optional<std::string> boardName(std::string_view given);

// The SHA-256 of `bytes` in lower-case hexadecimal.
std::string sha256Hex(std::string_view bytes);

}  // namespace ringhunt::board
