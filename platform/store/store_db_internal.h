// Internals of the store database for its own files and tests. No promise to anyone else.
#pragma once

#include <cstdint>

#include "platform/store/store_db.h"

struct sqlite3;

// The connection itself (tests read the schema and run their own checks through it).
sqlite3* storeDbConnection(StoreDb* db);

// Rewrites one achievement's row (tests give it other texts or an unlock). 0 on error.
int32_t storeDbSetAchievement(StoreDb* db, const char* apiName, const StoreDbAchievement& value);

// The radix levels of `score_counts`: level k counts the entries whose biased score
// (the score's bits with the sign bit flipped, so unsigned order is score order) shifted
// right by 8k equals `prefix`.
constexpr int32_t STORE_DB_COUNT_LEVELS = 4;
inline uint32_t storeDbBiasedScore(int32_t score) {
  return static_cast<uint32_t>(score) ^ 0x80000000u;
}
