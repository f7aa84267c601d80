// The store layer: router, listener lists, statistics. See steam_layer.h.
#include "frontend/steam_layer.h"

#include <cstring>
#include <iterator>
#include <new>

#include "foundation/debug/assert.h"
#include "foundation/memory/heap.h"
#include "frontend/achievements.h"
#include "frontend/leaderboard_client.h"
#include "frontend/steam_layer_internal.h"

// [SECTION] State

int32_t steamUp = 0;
SteamGameId* steamGameId = nullptr;
ClSteamCallbackRerouter* steamRouter = nullptr;
int32_t steamStatsRequested = 0;
int32_t steamStatsReceived = 0;

// The lists are walked and searched even before steamInitialize; a count of 0 makes those loops
// end at once.
GrowArray<StatsListener> steamStatsListeners = steamListEmpty<StatsListener>();
GrowArray<StatsListener> steamAchievementListeners = steamListEmpty<StatsListener>();
GrowArray<OverlayListener> steamOverlayListeners = steamListEmpty<OverlayListener>();
ListenerList steamFindListeners = steamListEmpty<ListenerRow>();
ListenerList steamUploadListeners = steamListEmpty<ListenerRow>();
ListenerList steamDownloadListeners[STEAM_DOWNLOAD_LISTS] = {
    steamListEmpty<ListenerRow>(), steamListEmpty<ListenerRow>(), steamListEmpty<ListenerRow>()};

namespace {

// Every row of a ListenerList: store the head, then call a copy of the row.
void fanOut(ListenerList* list, const void* result, int32_t ioFailure) {
  int32_t head[2];
  // Copies the head bytewise, so the result may be of any record type, but it must hold at least 8
  // bytes.
  std::memcpy(head, result, sizeof head);
  for (int32_t i = 0; i < list->count; ++i) {
    list->data[i].head[0] = head[0];
    list->data[i].head[1] = head[1];
    // The callback may append to this list, and growth can move the rows, so a reference into data
    // could dangle during the call.
    const ListenerRow row = list->data[i];
    if (row.callback) row.callback(row.user, head[0], head[1], result, ioFailure);
  }
}

// Shared end of the three statistics handlers. The flag is set before the loop, so a listener that
// reads steamStatsReceived already finds 1.
void callStatsListeners() {
  steamStatsReceived = 1;
  for (int32_t i = 0; i < steamStatsListeners.count; ++i) {
    const StatsListener row = steamStatsListeners.data[i];
    if (row.fn) row.fn(row.user);
  }
}

// Compares both fields of SteamGameId as one 64-bit number. On a little-endian machine appId
// 0x1234 with zero 0 matches only gameId 0x1234; any bit set in the upper half makes it another
// game's. Without a steamGameId nothing matches.
bool isThisGame(uint64_t gameId) {
  if (!steamGameId) return false;
  uint64_t ours;
  std::memcpy(&ours, steamGameId, sizeof ours);
  return gameId == ours;
}

// Copies a store record into a properly typed local. A null or short buffer gives false and the
// caller drops the event; a longer one is accepted and its extra bytes are ignored.
template <typename T>
bool record(const void* data, uint32_t size, T* out) {
  if (size < sizeof(T) || !data) return false;
  std::memcpy(out, data, sizeof(T));
  return true;
}

} // namespace

// [SECTION] Router

namespace {

// Constructor and destructor both walk this table, so registration and removal stay paired. A new
// id that needs handling also needs a case in onCallback.
constexpr int32_t kRoutedCallbacks[] = {
    STORE_CALLBACK_USER_STATS_RECEIVED,     STORE_CALLBACK_USER_STATS_STORED,
    STORE_CALLBACK_GLOBAL_STATS_RECEIVED,   STORE_CALLBACK_USER_ACHIEVEMENT_STORED,
    STORE_CALLBACK_GAMEPAD_TEXT_DISMISSED,  STORE_CALLBACK_OVERLAY_ACTIVATED,
};

// Indexed by SteamCallKind, so the order must follow that enum. The three download kinds share one
// result id, which is why onCallResult tells them apart by call handle.
constexpr int32_t kCallResultIds[STEAM_CALL_KINDS] = {
    STORE_RESULT_LEADERBOARD_FIND, STORE_RESULT_SCORE_UPLOADED, STORE_RESULT_SCORES_DOWNLOADED,
    STORE_RESULT_SCORES_DOWNLOADED, STORE_RESULT_SCORES_DOWNLOADED,
};

} // namespace

ClSteamCallbackRerouter::ClSteamCallbackRerouter() {
  // `this` is handed over as context and must match again when unregistering, so the router has to
  // stay at one address while it lives.
  for (int32_t id : kRoutedCallbacks) storeRegisterCallback(id, onCallback, this);
}

ClSteamCallbackRerouter::~ClSteamCallbackRerouter() {
  for (int32_t k = 0; k < STEAM_CALL_KINDS; ++k) cancelCallResult(k);
  // The test lowers i before the body runs, so with 6 rows the body sees 5 down to 0 and the
  // unsigned index is never used after it wraps.
  for (size_t i = std::size(kRoutedCallbacks); i-- > 0;) storeUnregisterCallback(kRoutedCallbacks[i], onCallback, this);
}

int32_t ClSteamCallbackRerouter::bindCallResult(int32_t kind, StoreCall call) {
  PM_ASSERT(kind >= 0 && kind < STEAM_CALL_KINDS && "a SteamCallKind");
  if (kind < 0 || kind >= STEAM_CALL_KINDS) return 0;
  // The old call goes first, so a refused bind leaves the slot at 0 instead of holding a handle
  // that was already cancelled.
  cancelCallResult(kind);
  if (!storeBindCallResult(call, kCallResultIds[kind], onCallResult, this)) return 0;
  calls_[kind] = call;
  return 1;
}

void ClSteamCallbackRerouter::cancelCallResult(int32_t kind) {
  // Handle 0 marks a free slot, so cancelling twice, or after onCallResult has freed the slot,
  // does nothing.
  if (kind < 0 || kind >= STEAM_CALL_KINDS || !calls_[kind]) return;
  storeCancelCallResult(calls_[kind]);
  calls_[kind] = 0;
}

StoreCall ClSteamCallbackRerouter::boundCall(int32_t kind) const {
  return kind >= 0 && kind < STEAM_CALL_KINDS ? calls_[kind] : 0;
}

// The context is unused because the handlers work on the global lists; a record that fails the
// size check reaches no handler.
void ClSteamCallbackRerouter::onCallback(void*, int32_t callbackId, const void* data, uint32_t size) {
  switch (callbackId) {
  case STORE_CALLBACK_USER_STATS_RECEIVED: {
    StoreUserStatsReceived r;
    if (record(data, size, &r)) steamOnUserStatsReceived(r);
    break;
  }
  case STORE_CALLBACK_USER_STATS_STORED: {
    StoreUserStatsStored r;
    if (record(data, size, &r)) steamOnUserStatsStored(r);
    break;
  }
  case STORE_CALLBACK_GLOBAL_STATS_RECEIVED: {
    StoreGlobalStatsReceived r;
    if (record(data, size, &r)) steamOnGlobalStatsReceived(r);
    break;
  }
  case STORE_CALLBACK_OVERLAY_ACTIVATED: {
    StoreOverlayActivated r;
    if (record(data, size, &r)) steamOnOverlayActivated(r);
    break;
  }
  default: // achievement stored, text input dismissed: nothing to do
    break;
  }
}

void ClSteamCallbackRerouter::onCallResult(void* context, StoreCall call, const void* result, uint32_t size,
                                           int32_t ioFailure) {
  auto* self = static_cast<ClSteamCallbackRerouter*>(context);
  // Finds the slot by its handle. A call that no slot holds any more, such as one replaced by a
  // later bind, runs to STEAM_CALL_KINDS and its result is dropped.
  int32_t kind = 0;
  while (kind < STEAM_CALL_KINDS && self->calls_[kind] != call) ++kind;
  if (kind == STEAM_CALL_KINDS) return;
  self->calls_[kind] = 0; // free before the handlers run: they may bind the next call
  switch (kind) {
  case STEAM_CALL_FIND: {
    StoreFindResult r;
    if (record(result, size, &r)) steamOnLeaderboardFindResult(r, ioFailure);
    break;
  }
  case STEAM_CALL_UPLOAD: {
    StoreUploadResult r;
    if (record(result, size, &r)) steamOnScoreUploaded(r, ioFailure);
    break;
  }
  default: {
    StoreDownloadResult r;
    // Kinds 2, 3 and 4 become lists 0, 1 and 2, so SteamCallKind and SteamDownloadList must keep
    // their downloads in the same order.
    if (record(result, size, &r)) steamOnScoresDownloaded(kind - STEAM_CALL_DOWNLOAD_GLOBAL, r, ioFailure);
    break;
  }
  }
}

// [SECTION] Listener lists

void listenerListInit(ListenerList* list) { growArrayInit(list); }

int32_t listenerListAppend(ListenerList* list, const ListenerRow& row) {
  // Without the layer no list exists (steamInitialize creates them).
  return steamUp ? growArrayPush(list, row) : 0;
}

int32_t listenerListRemove(ListenerList* list, const ListenerRow* row) {
  // One past the end is refused too, so a list with storage but no rows, where data + count equals
  // data, removes nothing.
  if (!list->data || row < list->data || row >= list->data + list->count) return 0;
  steamListRemoveAt(list, static_cast<int32_t>(row - list->data));
  return 1;
}

int32_t listenerListRemoveCallback(ListenerList* list, ListenerCallback callback) {
  // Only the callback is compared, not the user value: with rows A, B, A, removing A takes the
  // third and leaves the first.
  return steamListRemoveLast(list, [callback](const ListenerRow& r) { return r.callback == callback; });
}

int32_t steamAddStatsListener(StatsListenerFn fn, int32_t user) {
  return steamUp ? growArrayPush(&steamStatsListeners, StatsListener{fn, user}) : 0;
}

int32_t steamRemoveStatsListener() {
  return steamListRemoveLast(&steamStatsListeners, [](const StatsListener& r) { return r.fn == steamReadAchievements; });
}

int32_t steamAddOverlayListener(OverlayListenerFn fn, int32_t user) {
  return steamUp ? growArrayPush(&steamOverlayListeners, OverlayListener{fn, 0, user}) : 0;
}

void steamOverlayPlaceholder(int32_t, int32_t) {}

int32_t steamRemoveOverlayPlaceholder() {
  return steamListRemoveLast(&steamOverlayListeners, [](const OverlayListener& r) { return r.fn == steamOverlayPlaceholder; });
}

void steamAddOverlayPlaceholder() {
  // Repeated atlas loads would otherwise add a row each time. Adding it anew also puts the
  // placeholder behind listeners appended since.
  steamRemoveOverlayPlaceholder();
  steamAddOverlayListener(steamOverlayPlaceholder, 0);
}

// [SECTION] Life cycle

int32_t steamInitialize() {
  if (steamUp) return 1;
  if (!storeInterfaceAvailable(STORE_INTERFACE_UTILS)) return 0;
  auto* gameId = static_cast<SteamGameId*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(SteamGameId)));
  void* routerBlock = heapAlloc(HEAP_SYSTEM_SLOW, sizeof(ClSteamCallbackRerouter));
  // Both blocks are checked before any global is set, so a failure leaves the layer as it was and
  // a later call can try again.
  if (!gameId || !routerBlock) {
    heapFree(HEAP_SYSTEM_SLOW, gameId);
    heapFree(HEAP_SYSTEM_SLOW, routerBlock);
    return 0;
  }
  *gameId = {storeGetAppId() & 0xFFFFFFu, 0};
  // Set before the router registers its callbacks, because isThisGame rejects every event while
  // this is null.
  steamGameId = gameId;
  // Built in place on a heapAlloc block, so steamShutdown must run the destructor by hand and then
  // heapFree; delete would not fit.
  steamRouter = new (routerBlock) ClSteamCallbackRerouter;
  growArrayInit(&steamStatsListeners);
  growArrayInit(&steamAchievementListeners);
  listenerListInit(&steamFindListeners);
  listenerListInit(&steamUploadListeners);
  for (ListenerList& list : steamDownloadListeners) listenerListInit(&list);
  growArrayInit(&steamOverlayListeners);
  leaderboardLayerReset();
  steamStatsReceived = 0;
  steamStatsRequested = 0;
  // Raised last: the append helpers and steamFrameTick test it, and by now the lists and router
  // they rely on exist.
  steamUp = 1;
  return 1;
}

void steamShutdown() {
  if (!steamUp) return;
  growArrayFree(&steamStatsListeners);
  growArrayFree(&steamAchievementListeners);
  growArrayFree(&steamFindListeners);
  growArrayFree(&steamUploadListeners);
  for (ListenerList& list : steamDownloadListeners) growArrayFree(&list);
  growArrayFree(&steamOverlayListeners);
  if (steamRouter) {
    // Must come before heapFree, since the destructor reads calls_ and passes this object's
    // address to the store.
    steamRouter->~ClSteamCallbackRerouter();
    heapFree(HEAP_SYSTEM_SLOW, steamRouter);
    steamRouter = nullptr;
  }
  heapFree(HEAP_SYSTEM_SLOW, steamGameId);
  steamGameId = nullptr;
  steamUp = 0;
}

void steamFrameTick() {
  if (!steamUp) return;
  leaderboardDeliverOwedFailures();
  storeRunCallbacks();
  // steamUp is tested again because a listener run by storeRunCallbacks may have shut the layer
  // down; no request should go out then.
  if (!steamUp || steamStatsRequested != 0) return;
  if (storeInterfaceAvailable(STORE_INTERFACE_USER) && storeInterfaceAvailable(STORE_INTERFACE_USER_STATS))
    steamStatsRequested = storeRequestCurrentStats() ? 1 : 0;
  else
    steamStatsRequested = 1;
}

void steamPreLoadRegister() {
  steamRegisterAchievementReader();
  leaderboardListenersCreate();
  leaderboardHandlersRegistered = steamRegisterLeaderboardHandlers();
}

// Undoes steamPreLoadRegister in reverse order. The removals come before steamShutdown because
// they search lists that it frees.
void steamLayerShutdown() {
  steamRemoveDownloadHandlers();
  steamRemoveUploadHandler();
  steamRemoveFindHandler();
  leaderboardListenersFree();
  leaderboardHandlersRegistered = 0;
  steamRemoveStatsListener();
  steamShutdown();
}

// [SECTION] Handlers

void steamOnUserStatsReceived(const StoreUserStatsReceived& data) {
  if (!storeInterfaceAvailable(STORE_INTERFACE_USER_STATS) || !isThisGame(data.gameId) ||
      data.result != STORE_RESULT_OK)
    return;
  callStatsListeners();
}

// The result test is the reverse of the other two handlers: a successful store returns early,
// since the values the game set still stand, while a rejected one makes the listeners run again.
void steamOnUserStatsStored(const StoreUserStatsStored& data) {
  if (!storeInterfaceAvailable(STORE_INTERFACE_USER_STATS) || !isThisGame(data.gameId) ||
      data.result != STORE_RESULT_INVALID_PARAM)
    return;
  callStatsListeners();
}

void steamOnGlobalStatsReceived(const StoreGlobalStatsReceived& data) {
  if (!storeInterfaceAvailable(STORE_INTERFACE_USER_STATS) || !isThisGame(data.gameId) ||
      data.result != STORE_RESULT_OK)
    return;
  callStatsListeners();
}

void steamOnOverlayActivated(const StoreOverlayActivated& data) {
  for (int32_t i = 0; i < steamOverlayListeners.count; ++i) {
    // Written to the list's own row before the copy is taken, so the state is kept there and the
    // index is not needed after the call.
    steamOverlayListeners.data[i].lastActive = data.active;
    const OverlayListener row = steamOverlayListeners.data[i];
    if (row.fn) row.fn(row.user, data.active);
  }
}

void steamOnLeaderboardFindResult(const StoreFindResult& result, int32_t ioFailure) {
  fanOut(&steamFindListeners, &result, ioFailure);
}

void steamOnScoreUploaded(const StoreUploadResult& result, int32_t ioFailure) {
  fanOut(&steamUploadListeners, &result, ioFailure);
}

void steamOnScoresDownloaded(int32_t list, const StoreDownloadResult& result, int32_t ioFailure) {
  PM_ASSERT(list >= 0 && list < STEAM_DOWNLOAD_LISTS && "a SteamDownloadList");
  // The router passes only 0 to 2, but the function is public, so a direct caller's bad index must
  // not reach the array.
  if (list < 0 || list >= STEAM_DOWNLOAD_LISTS) return;
  fanOut(&steamDownloadListeners[list], &result, ioFailure);
}
