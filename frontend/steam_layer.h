// The store layer: one router that registers the store callbacks and call results the
// game needs, listener lists that fan each of them out, and the statistics state.
//  - Main thread only; every handler runs inside storeRunCallbacks (steamFrameTick).
//  - Listener lists are GrowArrays on heap 4 (8 rows, doubling; a growth failure drops
//    the new row). A fan-out walks its list by index and re-reads the count after each
//    call, so a listener may append rows (called in the same pass) or remove rows; no
//    row pointer is held across a call.
//  - Nothing here works before steamInitialize succeeded (`steamUp`); every entry point
//    is safe to call then and does nothing.
//
// The application shell's store rows:
//   appMain step 2 (client start-up)  storeClientStartup (platform/store/store.h)
//   appMain step 9 (client shut-down) storeClientShutdown
//   start-up step 13                  steamInitialize
//   frame tick step 5                 leaderboardFrameTick (leaderboard_client.h)
//   frame tick step 7                 steamFrameTick
//   shut-down step 11                 steamLayerShutdown
// and of the game modes: PreLoad's start of loading calls steamPreLoadRegister, the UI
// atlas load steamAddOverlayPlaceholder (after adding the leaderboard screen's listener).
//
// [SECTION] State            steamUp, steamGameId, steamRouter, statistics flags
// [SECTION] Router           ClSteamCallbackRerouter
// [SECTION] Listener lists   row types, lists, listenerList*, add and remove helpers
// [SECTION] Life cycle       steamInitialize, steamShutdown, steamFrameTick,
//                            steamPreLoadRegister, steamLayerShutdown
// [SECTION] Handlers         steamOn*
#pragma once

#include <cstdint>

#include "foundation/containers/grow_array.h"
#include "platform/store/store.h"

// [SECTION] State

// 1 once steamInitialize succeeded; the frame tick's store step runs only then.
extern int32_t steamUp;

// The game id that statistics callbacks must carry (heap 4, 8 bytes).
struct SteamGameId {
  uint32_t appId; // the store's app id AND 0xFFFFFF
  uint32_t zero;
};
extern SteamGameId* steamGameId;

class ClSteamCallbackRerouter;
extern ClSteamCallbackRerouter* steamRouter;

// 1 once a statistics request was accepted (or given up for want of interfaces).
extern int32_t steamStatsRequested;
// 1 once the user's statistics arrived.
extern int32_t steamStatsReceived;

// [SECTION] Router

// The call-result objects, one per pending call kind.
enum SteamCallKind : int32_t {
  STEAM_CALL_FIND = 0,
  STEAM_CALL_UPLOAD = 1,
  STEAM_CALL_DOWNLOAD_GLOBAL = 2,
  STEAM_CALL_DOWNLOAD_AROUND_USER = 3,
  STEAM_CALL_DOWNLOAD_FRIENDS = 4,
  STEAM_CALL_KINDS = 5,
};

class ClSteamCallbackRerouter {
public:
  // Registers the six callbacks (statistics received, stored, global statistics,
  // achievement stored, text input dismissed, overlay) in that order.
  ClSteamCallbackRerouter();
  // Cancels the bound call results and unregisters the callbacks in reverse order.
  ~ClSteamCallbackRerouter();
  ClSteamCallbackRerouter(const ClSteamCallbackRerouter&) = delete;
  ClSteamCallbackRerouter& operator=(const ClSteamCallbackRerouter&) = delete;

  // Binds `call` to the object of `kind`, cancelling the call it held. 1, or 0 when the
  // store refused (the object is then free).
  int32_t bindCallResult(int32_t kind, StoreCall call);
  void cancelCallResult(int32_t kind);
  // The call the object of `kind` waits for (0: none).
  StoreCall boundCall(int32_t kind) const;

private:
  static void onCallback(void* context, int32_t callbackId, const void* data, uint32_t size);
  static void onCallResult(void* context, StoreCall call, const void* result, uint32_t size, int32_t ioFailure);
  StoreCall calls_[STEAM_CALL_KINDS] = {};
};

// [SECTION] Listener lists

using StatsListenerFn = void (*)(int32_t user);
struct StatsListener {
  StatsListenerFn fn;
  int32_t user;
};

using OverlayListenerFn = void (*)(int32_t user, int32_t active);
struct OverlayListener {
  OverlayListenerFn fn;
  int32_t lastActive;
  int32_t user;
};

// Called with the row's user value, the result's first 8 bytes as two i32 (the board
// handle for every leaderboard result), the result record and the I/O-failure flag.
using ListenerCallback = void (*)(int32_t user, int32_t head0, int32_t head1, const void* result,
                                  int32_t ioFailure);
struct ListenerRow {
  ListenerCallback callback;
  int32_t head[2]; // the first 8 bytes of the last result delivered to the row
  int32_t user;
};
using ListenerList = GrowArray<ListenerRow>;

enum SteamDownloadList : int32_t {
  STEAM_DOWNLOAD_GLOBAL = 0,
  STEAM_DOWNLOAD_AROUND_USER = 1,
  STEAM_DOWNLOAD_FRIENDS = 2,
  STEAM_DOWNLOAD_LISTS = 3,
};

extern GrowArray<StatsListener> steamStatsListeners;
extern GrowArray<StatsListener> steamAchievementListeners;
extern GrowArray<OverlayListener> steamOverlayListeners;
extern ListenerList steamFindListeners;
extern ListenerList steamUploadListeners;
extern ListenerList steamDownloadListeners[STEAM_DOWNLOAD_LISTS];

// 8 rows from heap 4 (an empty list that grows on its first append when refused).
void listenerListInit(ListenerList* list);
// Appends a copy of row. 1, or 0 when it was dropped for want of memory.
int32_t listenerListAppend(ListenerList* list, const ListenerRow& row);
// Removes the row at address `row` (inside the list); the rows after it move down. 1, or
// 0 when row is not one of the list's rows.
int32_t listenerListRemove(ListenerList* list, const ListenerRow* row);
// Removes the last row whose callback is `callback`. 1 when found.
int32_t listenerListRemoveCallback(ListenerList* list, ListenerCallback callback);

// Appends {fn, user} to the statistics listeners. 1, or 0 when dropped (or the layer is
// not up; the same holds for the other appends).
int32_t steamAddStatsListener(StatsListenerFn fn, int32_t user);
// Removes the steamReadAchievements row from steamStatsListeners (searching from the
// end). 1 when found.
int32_t steamRemoveStatsListener();
// Appends {fn, 0, user} to the overlay listeners. 1, or 0 when dropped.
int32_t steamAddOverlayListener(OverlayListenerFn fn, int32_t user);
// The overlay listener that does nothing.
void steamOverlayPlaceholder(int32_t user, int32_t active);
// Removes the placeholder row from steamOverlayListeners. 1 when found.
int32_t steamRemoveOverlayPlaceholder();
// The UI atlas load's step: steamRemoveOverlayPlaceholder, then add the placeholder
// (user 0), so the list holds one.
void steamAddOverlayPlaceholder();

// [SECTION] Life cycle

// Start-up step 13. Returns 0 and does nothing else when the utils interface is missing
// (or the store is down, or heap 4 refused the two records). Otherwise builds
// steamGameId and steamRouter, the listener lists, clears the leaderboard handles and
// the pending lookup, clears the statistics flags, sets steamUp; 1. A second call while
// up returns 1 and changes nothing.
int32_t steamInitialize();
// Frees every list, the router (its destructor unregisters it) and steamGameId, and
// clears steamUp. Does nothing when the layer is not up.
void steamShutdown();
// Frame tick step 7, only while steamUp: leaderboard failures owed since the last run,
// the store's callback run, then the statistics request while none was accepted: with
// the user and statistics interfaces, steamStatsRequested = whether the store took the
// request (asked again next frame when not); without them 1 (asking is given up).
void steamFrameTick();
// PreLoad's registrations, in order: the achievement reader on the statistics list
// (steamRegisterAchievementReader), the leaderboard listener list (8 rows), and
// leaderboardHandlersRegistered = steamRegisterLeaderboardHandlers().
void steamPreLoadRegister();
// Shut-down step 11: removes the leaderboard layer's three download handlers and its
// upload and find handlers, frees the leaderboard listener list, clears
// leaderboardHandlersRegistered, steamRemoveStatsListener, steamShutdown.
void steamLayerShutdown();

// [SECTION] Handlers
// Called by the router inside the store's callback run; public for the layer's tests.

// With the statistics interface, this game's id and result 1: steamStatsReceived = 1
// and every statistics listener, in order.
void steamOnUserStatsReceived(const StoreUserStatsReceived& data);
// This game's id and result 8 (values reverted): as a reception. Other results: nothing.
void steamOnUserStatsStored(const StoreUserStatsStored& data);
void steamOnGlobalStatsReceived(const StoreGlobalStatsReceived& data);
// Every overlay listener: the row keeps `active`, then fn(user, active).
void steamOnOverlayActivated(const StoreOverlayActivated& data);
// Every row of the find, upload or download list `list`: the row keeps the result's
// first 8 bytes, then its callback.
void steamOnLeaderboardFindResult(const StoreFindResult& result, int32_t ioFailure);
void steamOnScoreUploaded(const StoreUploadResult& result, int32_t ioFailure);
void steamOnScoresDownloaded(int32_t list, const StoreDownloadResult& result, int32_t ioFailure);
