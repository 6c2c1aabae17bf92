// The SQL both stores speak, written with SQLite's ?N parameters; the PostgreSQL store turns
// them into its $N. One table: the recording beside its entry, so that an entry is one row,
// written whole or not at all.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "board/store.h"

namespace ringhunt::board {

// The table, with the types each database gives the names: INTEGER is 64 bits in both
// (BIGINT), and the recording is bytes (comments may hold any).
inline std::string createEntriesSql(std::string_view idType, std::string_view bytesType) {
  return "CREATE TABLE IF NOT EXISTS entries (id " + std::string(idType) +
         " PRIMARY KEY, hash TEXT NOT NULL UNIQUE, name TEXT NOT NULL, score BIGINT NOT NULL, "
         "ticks BIGINT NOT NULL, start_tick BIGINT NOT NULL, day BIGINT, "
         "submitted BIGINT NOT NULL, recording " +
         std::string(bytesType) + " NOT NULL)";
}

// The board's order, best first: the higher score, then the earlier submission.
inline constexpr std::array<std::string_view, 2> kCreateIndexes{
    "CREATE INDEX IF NOT EXISTS entries_by_rank ON entries (score DESC, submitted, id)",
    "CREATE INDEX IF NOT EXISTS entries_by_day ON entries (day, score DESC, submitted, id)"};
inline constexpr std::string_view kBoardOrder = " ORDER BY score DESC, submitted, id";

// The columns readEntry takes, in its order.
inline constexpr std::string_view kSelectEntry =
    "SELECT id, hash, name, score, ticks, start_tick, day, submitted";
inline constexpr int kEntryColumns = 8;

// How many entries come before the one of score ?1, submitted at ?2 with id ?3: two counts
// over the rank index rather than one OR, which each database answers from the index.
inline std::string rankSql(bool inDay) {
  const std::string day = inDay ? " AND day = ?4" : "";
  return "SELECT (SELECT COUNT(*) FROM entries WHERE score > ?1" + day +
         ") + (SELECT COUNT(*) FROM entries WHERE score = ?1 AND (submitted < ?2 OR "
         "(submitted = ?2 AND id < ?3))" +
         day + ")";
}

inline std::string topSql(bool inDay) {
  return std::string(kSelectEntry) + " FROM entries" + (inDay ? " WHERE day = ?2" : "") +
         std::string(kBoardOrder) + " LIMIT ?1";
}

inline constexpr std::string_view kInsertSql =
    "INSERT INTO entries (hash, name, score, ticks, start_tick, day, submitted, recording) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (hash) DO NOTHING";

std::unique_ptr<Store> openSqliteStore(const std::string& path);
std::unique_ptr<Store> openPostgresStore(const std::string& url);

}  // namespace ringhunt::board
