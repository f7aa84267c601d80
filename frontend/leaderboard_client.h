// The leaderboard client: the game's two boards, looked up by name on first use, score
// uploads (keep best), downloads of global ranks, of the ranks around the user and of the
// friends, and the fan-out of every result to the game's leaderboard listeners.
//  - An operation asked for before its board's handle is known is remembered
//    (`leaderboardPendingOp`), the board is looked up, and the operation resumes when
//    the lookup answers; the remembered operation is cleared when it resumes or fails.
//  - Only one operation waits for a lookup. A second one that needs a lookup replaces
//    it: the replaced operation's busy flag clears at once and its listeners get
//    failed = 1 in the next callback run (never inside the call).
//  - Every call returns 0 and does nothing when the statistics interface or steamRouter
//    is missing; 0 also when the store refused the call, which leaves the busy flag clear.
//  - Results reach the listeners only inside the store's callback run (steamFrameTick).
//
// [SECTION] Boards and state
// [SECTION] Results and listeners
// [SECTION] Operations
// [SECTION] Registration and frame tick
#pragma once

#include <cstdint>

#include "foundation/containers/grow_array.h"
#include "platform/store/store.h"

// [SECTION] Boards and state

constexpr int32_t LEADERBOARD_BOARDS = 2;

struct LeaderboardDef {
  int32_t board;
  const char* name;
};
// Board 0 "SCORE_ATTACK_ONE_PLAYER", board 1 "SCORE_ATTACK_TWO_PLAYERS".
extern const LeaderboardDef leaderboardDefs[LEADERBOARD_BOARDS];

struct LeaderboardHandleRow {
  int32_t found;
  uint64_t handle;
};
// Cleared by steamInitialize; a found handle is kept for the rest of the run.
extern LeaderboardHandleRow leaderboardHandles[LEADERBOARD_BOARDS];

enum LeaderboardOp : int32_t {
  LEADERBOARD_OP_UPLOAD = 0,
  LEADERBOARD_OP_GLOBAL = 1,
  LEADERBOARD_OP_AROUND_USER = 2,
  LEADERBOARD_OP_FRIENDS = 3,
  LEADERBOARD_OP_NONE = 4,
};

extern int32_t leaderboardPendingOp;    // LEADERBOARD_OP_NONE while no lookup is waited for
extern int32_t leaderboardPendingBoard;
extern int32_t leaderboardPendingArgs[2]; // upload: score; global: first, last rank; around: before, after

// The in-flight flags, indexed as below; cleared by the registration.
enum LeaderboardBusy : int32_t {
  LEADERBOARD_BUSY_FRIENDS = 0,
  LEADERBOARD_BUSY_AROUND_USER = 1,
  LEADERBOARD_BUSY_GLOBAL = 2,
  LEADERBOARD_BUSY_UPLOAD = 3,
};
extern int32_t leaderboardBusy[4];

// 0; 1 after the registration; 4 once the frame tick saw it; 5 when the registration
// could not register (store layer unavailable). PreLoad waits for 4 or 5.
extern int32_t leaderboardLayerState;
extern int32_t leaderboardHandlersRegistered;

// The leaderboard screen's current board (0 or 1); the screen owns its value, the page
// download below reads it.
extern int32_t lbBoard;

// [SECTION] Results and listeners

// What a listener reads through its row.
struct LeaderboardResult {
  uint32_t head[2]; // the result's first 8 bytes: the board handle
  union {
    StoreUploadResult upload;     // op 0
    StoreDownloadResult download; // ops 1-3
  };
  int32_t failed; // the I/O-failure flag, or 1 when the board could not be found
};

struct LeaderboardListener;
// An object listener: its first virtual operation gets (row, user).
class ClLeaderboardListenerTarget {
public:
  virtual int32_t onLeaderboardResult(LeaderboardListener* row, int32_t user) = 0;

protected:
  ~ClLeaderboardListenerTarget() = default;
};
using LeaderboardListenerFn = int32_t (*)(LeaderboardListener* row, int32_t user);

struct LeaderboardListener {
  LeaderboardListenerFn fn;            // plainFunction 1
  ClLeaderboardListenerTarget* object; // plainFunction 0
  int32_t user;
  int32_t plainFunction;
  int32_t op;                     // the LeaderboardOp being delivered
  const LeaderboardResult* data;  // valid during the call only
};
extern GrowArray<LeaderboardListener> leaderboardListeners;

// Creates the listener list (8 rows, heap 4); PreLoad.
void leaderboardListenersCreate();
// Frees the listener list.
void leaderboardListenersFree();
// Appends a copy of row. 1, or 0 when dropped for want of memory.
int32_t leaderboardAddListener(const LeaderboardListener& row);
// Removes the first plain-function row with `fn` (the rows after it move up). 1 when found.
int32_t leaderboardRemoveListener(LeaderboardListenerFn fn);
// For every row in order: row.op = op, row.data = record, then its call (on a copy of
// the row). Returns the last call's result (0 without rows).
int32_t leaderboardNotifyListeners(int32_t op, const LeaderboardResult* record);

// [SECTION] Operations
// Each returns 1 when the operation started (or waits for its board's lookup), else 0.

// The store lookup of `name`, replacing a lookup in flight.
int32_t steamFindLeaderboard(const char* name);
int32_t steamUploadScore(int32_t board, int32_t score);
int32_t steamDownloadGlobal(int32_t board, int32_t firstRank, int32_t lastRank);
int32_t steamDownloadAroundUser(int32_t board, int32_t rowsBefore, int32_t rowsAfter);
int32_t steamDownloadFriends(int32_t board);

// Only while their busy flag is clear; set it when the call returned 1.
int32_t leaderboardUploadOnce(int32_t board, int32_t score);
int32_t leaderboardDownloadAroundUserOnce(int32_t board, int32_t rowsBefore, int32_t rowsAfter);
int32_t leaderboardDownloadFriendsOnce(int32_t board);
// Global ranks offset + 1 .. offset + 13 of board lbBoard (one screen page).
int32_t leaderboardDownloadFromRank(int64_t rankOffset);

// [SECTION] Registration and frame tick

// Clears the busy flags, (re)adds the layer's find, upload and three download handlers,
// leaderboardLayerState = 1; returns 1. Without the statistics interface or the router:
// leaderboardLayerState = 5, returns 0.
int32_t steamRegisterLeaderboardHandlers();
int32_t steamRemoveFindHandler();
int32_t steamRemoveUploadHandler();
// Removes the three download handlers, each from its own list.
void steamRemoveDownloadHandlers();
// Frame tick step 5: registered and state 1 or 3 -> 4.
void leaderboardFrameTick();

// The layer's handlers on the store layer's lists (public for tests).
void steamOnBoardFound(int32_t user, int32_t head0, int32_t head1, const void* result, int32_t ioFailure);
void leaderboardOnUploaded(int32_t user, int32_t head0, int32_t head1, const void* result, int32_t ioFailure);
void leaderboardOnGlobalDownloaded(int32_t user, int32_t head0, int32_t head1, const void* result, int32_t ioFailure);
void leaderboardOnAroundUserDownloaded(int32_t user, int32_t head0, int32_t head1, const void* result,
                                       int32_t ioFailure);
void leaderboardOnFriendsDownloaded(int32_t user, int32_t head0, int32_t head1, const void* result, int32_t ioFailure);

// Internal to the store layer: steamInitialize's reset of handles and lookup state, and
// steamFrameTick's delivery of the failures owed to replaced operations.
void leaderboardLayerReset();
void leaderboardDeliverOwedFailures();
