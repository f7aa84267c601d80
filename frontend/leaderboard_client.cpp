// The leaderboard client. See leaderboard_client.h.
//
// Lookup state: `leaderboardPendingOp` is not NONE exactly while the router's find call
// is bound for it. The operations set it (leaderboardLookUpFor), steamOnBoardFound clears
// it before it resumes or fails the operation, and a replacement fails the one it
// replaces through the owed list, delivered by the next steamFrameTick.
#include "frontend/leaderboard_client.h"

#include <cstring>
#include <iterator>

#include "foundation/debug/assert.h"
#include "frontend/steam_layer.h"
#include "frontend/steam_layer_internal.h"

// [SECTION] Boards and state

const LeaderboardDef leaderboardDefs[LEADERBOARD_BOARDS] = {
    {0, "SCORE_ATTACK_ONE_PLAYER"},
    {1, "SCORE_ATTACK_TWO_PLAYERS"},
};

LeaderboardHandleRow leaderboardHandles[LEADERBOARD_BOARDS] = {};
int32_t leaderboardPendingOp = LEADERBOARD_OP_NONE;
int32_t leaderboardPendingBoard = 0;
int32_t leaderboardPendingArgs[2] = {};
int32_t leaderboardBusy[4] = {};
int32_t leaderboardLayerState = 0;
int32_t leaderboardHandlersRegistered = 0;
int32_t lbBoard = 0;
GrowArray<LeaderboardListener> leaderboardListeners = steamListEmpty<LeaderboardListener>();

namespace {

// The board whose name the find call in flight asked for (-1: another name).
int32_t gLookupBoard = -1;
// Operations replaced while they waited for a lookup; failed in the next callback run.
int32_t gOwedFailures[16];
// Stays within 0 to 16: a replacement adds only while there is room, and the delivery or a layer
// reset sets it back to 0.
int32_t gOwedCount = 0;

// Operations and busy flags are numbered differently: op 0 (upload) maps to flag 3, op 3 (friends)
// to flag 0. LEADERBOARD_OP_NONE is 4, past the end of the table, so an op is range-checked before
// it indexes here.
constexpr int32_t kBusyOfOp[4] = {LEADERBOARD_BUSY_UPLOAD, LEADERBOARD_BUSY_GLOBAL, LEADERBOARD_BUSY_AROUND_USER,
                                  LEADERBOARD_BUSY_FRIENDS};
static_assert(LEADERBOARD_OP_UPLOAD == 0 && LEADERBOARD_OP_FRIENDS == 3, "kBusyOfOp is indexed by LeaderboardOp");

// Both halves are needed: the calls go to the statistics interface, and their answers are bound
// through steamRouter, which is dereferenced after this test.
bool layerOpen() { return storeInterfaceAvailable(STORE_INTERFACE_USER_STATS) && steamRouter; }

// The range is tested again for the return value, so a bad index is refused before it reaches
// leaderboardHandles or leaderboardDefs wherever the assert lets execution go on.
bool validBoard(int32_t board) {
  PM_ASSERT(board >= 0 && board < LEADERBOARD_BOARDS && "board 0 (one player) or 1 (two players)");
  return board >= 0 && board < LEADERBOARD_BOARDS;
}

// Apart from the flag the record is all zero, so a listener has to look at failed before it reads
// the handle or the union. The record lives in this stack frame, which is why a row's data is good
// only during the call.
void notifyFailed(int32_t op) {
  LeaderboardResult failed;
  std::memset(&failed, 0, sizeof failed);
  failed.failed = 1;
  leaderboardNotifyListeners(op, &failed);
}

// The lookup an operation waits for. The remembered operation changes only once the
// lookup started; the one it replaces is failed (flag now, listeners next run).
int32_t leaderboardLookUpFor(int32_t op, int32_t board, int32_t a, int32_t b) {
  // The earlier request is set aside because the find call can still be refused; it is then put
  // back whole and remains the one that waits.
  const int32_t replacedOp = leaderboardPendingOp;
  const int32_t savedBoard = leaderboardPendingBoard;
  const int32_t savedArgs[2] = {leaderboardPendingArgs[0], leaderboardPendingArgs[1]};
  leaderboardPendingOp = op;
  leaderboardPendingBoard = board;
  leaderboardPendingArgs[0] = a;
  leaderboardPendingArgs[1] = b;
  if (!steamFindLeaderboard(leaderboardDefs[board].name)) {
    leaderboardPendingOp = replacedOp;
    leaderboardPendingBoard = savedBoard;
    leaderboardPendingArgs[0] = savedArgs[0];
    leaderboardPendingArgs[1] = savedArgs[1];
    return 0;
  }
  // Without an earlier request replacedOp is NONE and nothing is owed. Example: a friends download
  // waits for its lookup when an upload needs one too; leaderboardBusy[0] is cleared, op 3 is owed
  // a failure, and the upload waits in its place.
  if (replacedOp >= LEADERBOARD_OP_UPLOAD && replacedOp <= LEADERBOARD_OP_FRIENDS) {
    // Cleared before returning: if the new request is of the same kind, its caller sets the flag
    // again after it gets the 1.
    leaderboardBusy[kBusyOfOp[replacedOp]] = 0;
    if (gOwedCount < static_cast<int32_t>(std::size(gOwedFailures))) gOwedFailures[gOwedCount++] = replacedOp;
  }
  return 1;
}

// The store call of an operation on a found board, bound to its call-result object.
int32_t leaderboardCall(int32_t op, int32_t board, int32_t a, int32_t b) {
  // leaderboardRequest gets here only with found set, so this is a handle the store answered with.
  const uint64_t handle = leaderboardHandles[board].handle;
  StoreCall call = 0;
  int32_t kind = STEAM_CALL_UPLOAD;
  switch (op) {
  case LEADERBOARD_OP_UPLOAD:
    // The score travels in a; no detail values go with it, hence the null pointer and the count 0.
    call = storeUploadLeaderboardScore(handle, STORE_UPLOAD_KEEP_BEST, a, nullptr, 0);
    break;
  case LEADERBOARD_OP_GLOBAL:
    call = storeDownloadLeaderboardEntries(handle, STORE_REQUEST_GLOBAL, a, b);
    kind = STEAM_CALL_DOWNLOAD_GLOBAL;
    break;
  case LEADERBOARD_OP_AROUND_USER:
    // The store takes offsets from the user's own rank, so the rows before become negative: a = 6
    // and b = 6 ask for -6 to 6, which is 13 ranks with the user in the middle.
    call = storeDownloadLeaderboardEntries(handle, STORE_REQUEST_AROUND_USER, -a, b);
    kind = STEAM_CALL_DOWNLOAD_AROUND_USER;
    break;
  default:
    call = storeDownloadLeaderboardEntries(handle, STORE_REQUEST_FRIENDS, 0, 0);
    kind = STEAM_CALL_DOWNLOAD_FRIENDS;
    break;
  }
  // A refused call will have no answer, so nothing is bound for it.
  if (!call) return 0;
  return steamRouter->bindCallResult(kind, call);
}

// The shared path of the four steam operations. The board is checked before it indexes an array.
// While its handle is unknown the request waits for a lookup, afterwards it goes straight to the
// store; the returned 1 does not tell the two apart.
int32_t leaderboardRequest(int32_t op, int32_t board, int32_t a, int32_t b) {
  if (!layerOpen() || !validBoard(board)) return 0;
  if (!leaderboardHandles[board].found) return leaderboardLookUpFor(op, board, a, b);
  return leaderboardCall(op, board, a, b);
}

// Resumes an operation whose board was just found. A call the store refuses now would
// leave its listeners waiting for an answer that never comes: they get failed = 1.
void leaderboardResume(int32_t op, int32_t board, int32_t a, int32_t b) {
  int32_t started = 0;
  switch (op) {
  case LEADERBOARD_OP_GLOBAL:
    // steamDownloadGlobal neither tests nor sets the busy flag, so it is handled here.
    // leaderboardDownloadFromRank would not do: it reads lbBoard, which may have changed since the
    // request was remembered, instead of the board passed in.
    leaderboardBusy[LEADERBOARD_BUSY_GLOBAL] = 0;
    started = steamDownloadGlobal(board, a, b);
    if (started) leaderboardBusy[LEADERBOARD_BUSY_GLOBAL] = 1;
    break;
  case LEADERBOARD_OP_UPLOAD:
    // The flag may still be set from when the request began to wait, and leaderboardUploadOnce
    // refuses while it is. The two cases below clear theirs for the same reason.
    leaderboardBusy[LEADERBOARD_BUSY_UPLOAD] = 0;
    started = leaderboardUploadOnce(board, a);
    break;
  case LEADERBOARD_OP_AROUND_USER:
    leaderboardBusy[LEADERBOARD_BUSY_AROUND_USER] = 0;
    started = leaderboardDownloadAroundUserOnce(board, a, b);
    break;
  case LEADERBOARD_OP_FRIENDS:
    leaderboardBusy[LEADERBOARD_BUSY_FRIENDS] = 0;
    started = leaderboardDownloadFriendsOnce(board);
    break;
  default:
    return;
  }
  if (!started) notifyFailed(op);
}

// Everything is zeroed first because the upload and download results share a union and the caller
// fills only one of them.
void resultOf(int32_t head0, int32_t head1, int32_t ioFailure, LeaderboardResult* out) {
  std::memset(out, 0, sizeof *out);
  out->head[0] = static_cast<uint32_t>(head0);
  out->head[1] = static_cast<uint32_t>(head1);
  out->failed = ioFailure ? 1 : 0;
}

// Common end of the three downloads. The busy flag drops before the listeners run, so a listener
// may ask for the next page from inside its call. The payload is copied on an I/O failure as well,
// so failed decides whether it counts.
void downloaded(int32_t op, int32_t busy, int32_t head0, int32_t head1, const void* result, int32_t ioFailure) {
  leaderboardBusy[busy] = 0;
  LeaderboardResult r;
  resultOf(head0, head1, ioFailure, &r);
  std::memcpy(&r.download, result, sizeof r.download);
  leaderboardNotifyListeners(op, &r);
}

int32_t removeHandler(ListenerList* list, ListenerCallback callback) { return listenerListRemoveCallback(list, callback); }

// Removing the callback first keeps a repeated registration from stacking a second row, which
// would deliver each result twice.
void addHandler(ListenerList* list, ListenerCallback callback) {
  removeHandler(list, callback);
  listenerListAppend(list, ListenerRow{callback, {0, 0}, 0});
}

} // namespace

// [SECTION] Results and listeners

void leaderboardListenersCreate() { growArrayInit(&leaderboardListeners); }

void leaderboardListenersFree() { growArrayFree(&leaderboardListeners); }

int32_t leaderboardAddListener(const LeaderboardListener& row) { return growArrayPush(&leaderboardListeners, row); }

// Object rows are passed over, so they cannot be removed this way. One call removes one row: a
// function added twice needs two calls.
int32_t leaderboardRemoveListener(LeaderboardListenerFn fn) {
  GrowArray<LeaderboardListener>& list = leaderboardListeners;
  for (int32_t i = 0; i < list.count; ++i) {
    if (list.data[i].plainFunction && list.data[i].fn == fn) {
      steamListRemoveAt(&list, i);
      return 1;
    }
  }
  return 0;
}

// The count is read again on each pass, so a row that a listener appends is called within the same
// delivery. A row whose function or object is null counts as a result of 0.
int32_t leaderboardNotifyListeners(int32_t op, const LeaderboardResult* record) {
  int32_t last = 0;
  for (int32_t i = 0; i < leaderboardListeners.count; ++i) {
    leaderboardListeners.data[i].op = op;
    leaderboardListeners.data[i].data = record;
    // The call gets a copy: a listener that adds rows may move the list.
    LeaderboardListener row = leaderboardListeners.data[i];
    if (row.plainFunction)
      last = row.fn ? row.fn(&row, row.user) : 0;
    else
      last = row.object ? row.object->onLeaderboardResult(&row, row.user) : 0;
  }
  return last;
}

// [SECTION] Operations

int32_t steamFindLeaderboard(const char* name) {
  if (!layerOpen()) return 0;
  const StoreCall call = storeFindLeaderboard(name);
  if (!call) return 0;
  if (!steamRouter->bindCallResult(STEAM_CALL_FIND, call)) return 0;
  // Touched only once the new call is bound, so a refused call keeps the board recorded for the
  // earlier lookup. A name outside leaderboardDefs leaves -1, and its answer then stores no
  // handle.
  gLookupBoard = -1;
  for (const LeaderboardDef& def : leaderboardDefs)
    if (name && std::strcmp(name, def.name) == 0) gLookupBoard = def.board;
  return 1;
}

int32_t steamUploadScore(int32_t board, int32_t score) { return leaderboardRequest(LEADERBOARD_OP_UPLOAD, board, score, 0); }

int32_t steamDownloadGlobal(int32_t board, int32_t firstRank, int32_t lastRank) {
  return leaderboardRequest(LEADERBOARD_OP_GLOBAL, board, firstRank, lastRank);
}

int32_t steamDownloadAroundUser(int32_t board, int32_t rowsBefore, int32_t rowsAfter) {
  return leaderboardRequest(LEADERBOARD_OP_AROUND_USER, board, rowsBefore, rowsAfter);
}

int32_t steamDownloadFriends(int32_t board) { return leaderboardRequest(LEADERBOARD_OP_FRIENDS, board, 0, 0); }

// The flag also covers the time spent waiting for a lookup, since that returns 1 too.
// steamUploadScore itself does not look at the flag, so calling it directly goes round this limit.
int32_t leaderboardUploadOnce(int32_t board, int32_t score) {
  if (leaderboardBusy[LEADERBOARD_BUSY_UPLOAD]) return 0;
  const int32_t started = steamUploadScore(board, score);
  if (started) leaderboardBusy[LEADERBOARD_BUSY_UPLOAD] = 1;
  return started;
}

// rowsBefore is passed as a positive count; leaderboardCall turns the sign.
int32_t leaderboardDownloadAroundUserOnce(int32_t board, int32_t rowsBefore, int32_t rowsAfter) {
  if (leaderboardBusy[LEADERBOARD_BUSY_AROUND_USER]) return 0;
  const int32_t started = steamDownloadAroundUser(board, rowsBefore, rowsAfter);
  if (started) leaderboardBusy[LEADERBOARD_BUSY_AROUND_USER] = 1;
  return started;
}

int32_t leaderboardDownloadFriendsOnce(int32_t board) {
  if (leaderboardBusy[LEADERBOARD_BUSY_FRIENDS]) return 0;
  const int32_t started = steamDownloadFriends(board);
  if (started) leaderboardBusy[LEADERBOARD_BUSY_FRIENDS] = 1;
  return started;
}

// Offset 0 asks for ranks 1 to 13, offset 26 for 27 to 39, and a negative one for the first page.
// The largest page is INT32_MAX - 12 to INT32_MAX, so adding 12 to the first rank cannot overflow.
int32_t leaderboardDownloadFromRank(int64_t rankOffset) {
  if (leaderboardBusy[LEADERBOARD_BUSY_GLOBAL]) return 0;
  // Ranks are i32 at the store; an offset past them asks for the last possible page.
  const int64_t first = rankOffset < 0 ? 1 : (rankOffset > INT32_MAX - 13 ? INT32_MAX - 12 : rankOffset + 1);
  const int32_t started = steamDownloadGlobal(lbBoard, static_cast<int32_t>(first), static_cast<int32_t>(first + 12));
  if (started) leaderboardBusy[LEADERBOARD_BUSY_GLOBAL] = 1;
  return started;
}

// [SECTION] Registration and frame tick

int32_t steamRegisterLeaderboardHandlers() {
  if (!layerOpen()) {
    leaderboardLayerState = 5;
    return 0;
  }
  // Frees the guarded calls to start again. A pending lookup and the handles already found are
  // left as they are.
  for (int32_t& busy : leaderboardBusy) busy = 0;
  addHandler(&steamFindListeners, steamOnBoardFound);
  addHandler(&steamUploadListeners, leaderboardOnUploaded);
  addHandler(&steamDownloadListeners[STEAM_DOWNLOAD_GLOBAL], leaderboardOnGlobalDownloaded);
  addHandler(&steamDownloadListeners[STEAM_DOWNLOAD_AROUND_USER], leaderboardOnAroundUserDownloaded);
  addHandler(&steamDownloadListeners[STEAM_DOWNLOAD_FRIENDS], leaderboardOnFriendsDownloaded);
  // leaderboardHandlersRegistered is not set here, and leaderboardFrameTick moves on to 4 only
  // when that flag is set as well.
  leaderboardLayerState = 1;
  return 1;
}

int32_t steamRemoveFindHandler() { return removeHandler(&steamFindListeners, steamOnBoardFound); }

int32_t steamRemoveUploadHandler() { return removeHandler(&steamUploadListeners, leaderboardOnUploaded); }

void steamRemoveDownloadHandlers() {
  removeHandler(&steamDownloadListeners[STEAM_DOWNLOAD_GLOBAL], leaderboardOnGlobalDownloaded);
  removeHandler(&steamDownloadListeners[STEAM_DOWNLOAD_AROUND_USER], leaderboardOnAroundUserDownloaded);
  removeHandler(&steamDownloadListeners[STEAM_DOWNLOAD_FRIENDS], leaderboardOnFriendsDownloaded);
}

// States 0 and 5 are left alone, so a registration that could not be made keeps its 5.
void leaderboardFrameTick() {
  if (leaderboardHandlersRegistered && (leaderboardLayerState == 1 || leaderboardLayerState == 3))
    leaderboardLayerState = 4;
}

void steamOnBoardFound(int32_t, int32_t, int32_t, const void* result, int32_t ioFailure) {
  StoreFindResult found;
  std::memcpy(&found, result, sizeof found);
  const int32_t board = gLookupBoard;
  // The board and the pending op are emptied before anything is resumed or notified: either may
  // start a new lookup, and clearing them afterwards would wipe its state.
  gLookupBoard = -1;
  const int32_t op = leaderboardPendingOp;
  leaderboardPendingOp = LEADERBOARD_OP_NONE;
  const int32_t args[2] = {leaderboardPendingArgs[0], leaderboardPendingArgs[1]};
  if (!ioFailure && found.found) {
    // Stored before the resume, because the resumed request checks found again and would otherwise
    // begin another lookup.
    if (board >= 0) leaderboardHandles[board] = {1, found.board};
    leaderboardResume(op, leaderboardPendingBoard, args[0], args[1]);
    return;
  }
  // With found at 0 the next request for this board tries the lookup again.
  if (board >= 0) leaderboardHandles[board].found = 0;
  // A lookup started through steamFindLeaderboard alone has no operation waiting, so there is
  // nothing to fail. Otherwise the flag is cleared first, which lets a listener repeat its request
  // at once.
  if (op >= LEADERBOARD_OP_UPLOAD && op <= LEADERBOARD_OP_FRIENDS) {
    leaderboardBusy[kBusyOfOp[op]] = 0;
    notifyFailed(op);
  }
}

void leaderboardOnUploaded(int32_t, int32_t head0, int32_t head1, const void* result, int32_t ioFailure) {
  // Cleared ahead of the listeners, so one of them can upload again during its call.
  leaderboardBusy[LEADERBOARD_BUSY_UPLOAD] = 0;
  LeaderboardResult r;
  resultOf(head0, head1, ioFailure, &r);
  std::memcpy(&r.upload, result, sizeof r.upload);
  leaderboardNotifyListeners(LEADERBOARD_OP_UPLOAD, &r);
}

void leaderboardOnGlobalDownloaded(int32_t, int32_t head0, int32_t head1, const void* result, int32_t ioFailure) {
  downloaded(LEADERBOARD_OP_GLOBAL, LEADERBOARD_BUSY_GLOBAL, head0, head1, result, ioFailure);
}

void leaderboardOnAroundUserDownloaded(int32_t, int32_t head0, int32_t head1, const void* result, int32_t ioFailure) {
  downloaded(LEADERBOARD_OP_AROUND_USER, LEADERBOARD_BUSY_AROUND_USER, head0, head1, result, ioFailure);
}

void leaderboardOnFriendsDownloaded(int32_t, int32_t head0, int32_t head1, const void* result, int32_t ioFailure) {
  downloaded(LEADERBOARD_OP_FRIENDS, LEADERBOARD_BUSY_FRIENDS, head0, head1, result, ioFailure);
}

// The pending board and arguments may stay, since they matter only together with a pending op.
// Failures still owed are dropped without a call to the listeners.
void leaderboardLayerReset() {
  for (LeaderboardHandleRow& row : leaderboardHandles) row = {0, 0};
  leaderboardPendingOp = LEADERBOARD_OP_NONE;
  gLookupBoard = -1;
  gOwedCount = 0;
}

void leaderboardDeliverOwedFailures() {
  // Taken first: a listener that asks again may owe new failures, due next run.
  int32_t owed[std::size(gOwedFailures)];
  const int32_t n = gOwedCount;
  std::memcpy(owed, gOwedFailures, sizeof(int32_t) * static_cast<size_t>(n));
  gOwedCount = 0;
  // Delivered in the order in which the requests were replaced. The record names no board, so a
  // listener learns only which operation failed.
  for (int32_t i = 0; i < n; ++i) notifyFailed(owed[i]);
}
