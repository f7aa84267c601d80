// The local store's database: users, friends, the two leaderboards, achievements.
//  - One SQLite connection per StoreDb, every statement prepared once at open, every
//    value bound as a parameter. Main thread only (no locking of our own).
//  - Each write is one transaction that is rolled back on any error; inside an explicit
//    storeDbBegin .. storeDbCommit the writes join that transaction instead.
//  - Ranks: score descending, then `seq` ascending (the order of the last change); 1..n,
//    no gaps, no equal ranks. A rank costs a handful of index searches, whatever the
//    board's size: `score_counts` keeps the entry count per prefix of the score (its top
//    8, 16, 24 and all 32 bits), updated in the same transaction as the entry.
//  - Ids and handles are u64 stored as their signed 64-bit pattern. Persona names are
//    bytes without NUL, at most STORE_PERSONA_MAX_BYTES, kept exactly.
//  - The file is outside input: values read back are range-checked (a persona or details
//    blob that breaks the limits reads as empty).
//
// [SECTION] Open and close     storeDbOpen, storeDbClose, storeDbLastError
// [SECTION] Transactions       storeDbBegin, storeDbCommit, storeDbRollback
// [SECTION] Users and friends  storeDbMe, storeDbSetMe, storeDbPersona, storeDbSetPersona,
//                              storeDbAddFriend
// [SECTION] Boards             storeDbBoardByName, storeDbBoardName, storeDbBoards,
//                              storeDbBest
// [SECTION] Scores             storeDbUpload, storeDbDownloadGlobal,
//                              storeDbDownloadAround, storeDbDownloadFriends
// [SECTION] Achievements       storeDbAchievement
// [SECTION] Checks             storeDbQuickCheck, storeDbIntegrityCheck,
//                              storeDbCheckCounts, storeDbQueryPlans
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/store/store.h" // StoreUploadMethod

struct StoreDb;

constexpr int32_t STORE_DB_SCHEMA_VERSION = 1;
constexpr uint32_t STORE_PERSONA_MAX_BYTES = 4096;
constexpr int32_t STORE_DETAILS_MAX = 64;
constexpr uint32_t STORE_BOARD_NAME_MAX = 128;

// The two boards every new database holds; their row ids are the board handles.
constexpr const char* STORE_BOARD_ONE_PLAYER = "SCORE_ATTACK_ONE_PLAYER";
constexpr const char* STORE_BOARD_TWO_PLAYERS = "SCORE_ATTACK_TWO_PLAYERS";

// [SECTION] Open and close

enum StoreDbOpenStatus : int32_t {
  STORE_DB_OPEN_FAILED = 0,   // *error says why; the file was not changed
  STORE_DB_OPEN_EXISTING = 1, // a valid database of this schema
  STORE_DB_OPEN_CREATED = 2,  // an empty or new file got the schema and its first rows
};

// Opens path (":memory:" for a private in-memory database). A file that cannot be
// opened, is not a database, fails `PRAGMA quick_check`, has another schema version or
// lacks a table or column of ours is left untouched and gives STORE_DB_OPEN_FAILED.
// Otherwise: WAL journal (files), synchronous=FULL, foreign keys on; a new database gets
// the schema, both boards, the achievement "DUMMY" and a user marked `me` (random
// non-zero id, persona `defaultPersona`). *out owns the connection (storeDbClose).
StoreDbOpenStatus storeDbOpen(const char* path, const char* defaultPersona, StoreDb** out,
                              std::string* error);
// Closes the connection (null is ignored). An open explicit transaction is rolled back.
void storeDbClose(StoreDb* db);
// The text of the last failure of a call on db ("" when none).
const char* storeDbLastError(const StoreDb* db);

// [SECTION] Transactions

// An explicit transaction (BEGIN IMMEDIATE) that the writes below join. 1, or 0 when
// one is already open or SQLite refused.
int32_t storeDbBegin(StoreDb* db);
int32_t storeDbCommit(StoreDb* db);
int32_t storeDbRollback(StoreDb* db);

// [SECTION] Users and friends

// The user marked `me` (0 when the database has none, which open never leaves).
uint64_t storeDbMe(StoreDb* db);
// Marks `user` as `me` (creating it with the empty persona) and clears the mark
// elsewhere. 1, or 0 on a database error or user 0.
int32_t storeDbSetMe(StoreDb* db, uint64_t user);
// The persona of `user` into *out. 1 when the user exists, 0 when not (or on error);
// *out is then empty.
int32_t storeDbPersona(StoreDb* db, uint64_t user, std::string* out);
// Creates or renames `user`. 0 for user 0, a persona over the limit or containing NUL,
// or a database error.
int32_t storeDbSetPersona(StoreDb* db, uint64_t user, const void* persona, size_t size);
// Makes a and b friends of each other (creating missing users with the empty persona).
// 0 when a == b, either is 0, or on error.
int32_t storeDbAddFriend(StoreDb* db, uint64_t a, uint64_t b);

// [SECTION] Boards

// The handle of the board named `name` into *board. 1 when found, else 0 (*board 0).
int32_t storeDbBoardByName(StoreDb* db, const char* name, uint64_t* board);
// The name of board `board` into *out; 1 when it exists.
int32_t storeDbBoardName(StoreDb* db, uint64_t board, std::string* out);
struct StoreDbBoardInfo {
  uint64_t board;
  std::string name;
  int64_t entries;
};
// Every board in handle order with its entry count. 0 on error.
int32_t storeDbBoards(StoreDb* db, std::vector<StoreDbBoardInfo>* out);
// The best score on the board into *score; 1, or 0 when the board has no entry.
int32_t storeDbBest(StoreDb* db, uint64_t board, int32_t* score);

// [SECTION] Scores

struct StoreDbUploadOutcome {
  int32_t changed;      // 1 when the entry was written
  int32_t newRank;      // the entry's rank afterwards
  int32_t previousRank; // its rank before, 0 without an earlier entry
};

// Uploads `score` with up to STORE_DETAILS_MAX details for `user` (created with the
// empty persona when missing). A change takes the next `seq`. Returns 1 with *outcome,
// or 0 for an unknown board, bad arguments or a database error (nothing written).
int32_t storeDbUpload(StoreDb* db, uint64_t board, uint64_t user, int32_t score,
                      int32_t method, const int32_t* details, int32_t detailCount,
                      StoreDbUploadOutcome* outcome);

struct StoreDbEntry {
  uint64_t user;
  int32_t rank;
  int32_t score;
  int32_t detailCount;
  int32_t detailsAt; // index of the first detail in StoreDbEntrySet::details
};
struct StoreDbEntrySet {
  std::vector<StoreDbEntry> entries; // in rank order
  std::vector<int32_t> details;
};

// Global ranks [first, last] clamped to 1..n; empty when first > n or last < first.
// Returns 1 (also for an empty result), 0 on error. *out is replaced.
int32_t storeDbDownloadGlobal(StoreDb* db, uint64_t board, int64_t first, int64_t last,
                              StoreDbEntrySet* out);
// The ranks [r + start, r + end] around the rank r of `user`, keeping the window's
// length where the board is long enough (moved down at the top, up at the bottom).
// Empty when the user has no entry or start > end. Rows are read in index order from
// the user's position, never by offset.
int32_t storeDbDownloadAround(StoreDb* db, uint64_t board, uint64_t user, int64_t start,
                              int64_t end, StoreDbEntrySet* out);
// The entries of `user` and of his friends in rank order, with their global ranks.
int32_t storeDbDownloadFriends(StoreDb* db, uint64_t board, uint64_t user,
                               StoreDbEntrySet* out);

// [SECTION] Achievements

struct StoreDbAchievement {
  std::string name;
  std::string description;
  std::string hidden;
  int32_t achieved;
  int64_t unlockTime;
};
// The achievement `apiName` into *out; 1 when it exists.
int32_t storeDbAchievement(StoreDb* db, const char* apiName, StoreDbAchievement* out);

// [SECTION] Checks

// `PRAGMA quick_check` / `PRAGMA integrity_check`: 1 when the answer is "ok", else 0
// with the first problem in *problem.
int32_t storeDbQuickCheck(StoreDb* db, std::string* problem);
int32_t storeDbIntegrityCheck(StoreDb* db, std::string* problem);
// 1 when `score_counts` agrees with `entries` on every board, else 0 with the first
// difference in *problem.
int32_t storeDbCheckCounts(StoreDb* db, std::string* problem);

struct StoreDbQueryPlan {
  std::string sql;
  std::vector<std::string> steps; // the detail column of EXPLAIN QUERY PLAN
};
// The query plan of every prepared statement. 0 on error.
int32_t storeDbQueryPlans(StoreDb* db, std::vector<StoreDbQueryPlan>* out);
