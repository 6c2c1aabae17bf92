// The board's entries behind one small interface, kept in SQLite or PostgreSQL (chosen by
// the --db argument). An entry is written whole or not at all, once per recording: the
// recording's SHA-256 is its key.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/daily_game.h"

namespace ringhunt::board {

struct Entry {
  std::string hash;  // SHA-256 of the recording, lower-case hex
  std::string name;
  std::int32_t score = 0;
  std::uint64_t ticks = 0;
  std::uint32_t startTick = 0;
  std::optional<DayNumber> day;  // the daily list it counts for, if any
  std::int64_t submittedMillis = 0;
  std::int64_t id = 0;  // the order of submission, which breaks ties of score
};

struct RankedEntry {
  Entry entry;
  std::uint64_t rank;
};

// The database failed (not a refusal of the client's: the server's trouble).
struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Store {
 public:
  virtual ~Store() = default;

  struct Added {
    Entry entry;   // the stored entry (the first submission's, when it was there already)
    bool created;  // false when the recording was there already
  };
  // Adds `entry` (its id is given by the store) with `recording`, unless the hash is there.
  virtual Added add(const Entry& entry, const std::string& recording) = 0;
  // The entry's rank in the all-time list, or in its day's list.
  virtual std::uint64_t rank(const Entry& entry, bool inDay) = 0;
  // The best `limit` entries of all time, or of `day`, best first.
  virtual std::vector<RankedEntry> top(std::optional<DayNumber> day, std::uint32_t limit) = 0;
  virtual std::optional<std::string> recording(const std::string& hash) = 0;
  // Every entry with its recording, in submission order, for re-verification.
  virtual void forEach(const std::function<void(const Entry&, const std::string&)>& visit) = 0;
  // True when the entry was there.
  virtual bool remove(const std::string& hash) = 0;
};

// Opens the store `where` names: "postgresql://..." or "postgres://..." for PostgreSQL,
// anything else the path of an SQLite file; the tables are created when missing.
std::unique_ptr<Store> openStore(const std::string& where);

}  // namespace ringhunt::board
