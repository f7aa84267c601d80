// The local store service: the calls the game makes of the store client (statistics,
// achievements, leaderboards, friends' names, overlay state, language), answered from a
// local database (store_db.h).
//  - Main thread only. storeInit .. storeShutdown brackets everything; every call made
//    while the service is down returns its failure value.
//  - Asynchronous calls return a non-zero StoreCall, or 0 when they cannot start (logged
//    off, bad arguments, an interface switched off, STORE_QUEUE_MAX items pending). The
//    result is computed at the call and delivered by the storeRunCallbacks run that comes
//    `latencyRuns` runs later, in call order, to the function bound to the call with
//    storeBindCallResult; a result whose call is not bound then is dropped. No result and
//    no callback is ever delivered inside the call that caused it.
//  - Callbacks (statistics, overlay) travel in the same queue and go to every function
//    registered for their id, in registration order.
//  - Injected failure (StoreConfig::failures): STORE_FAIL_INIT makes storeInit fail; the
//    others deliver their result with the I/O-failure flag (statistics: result
//    STORE_RESULT_FAIL) and write nothing.
//  - Logged off: storeLoggedOn 0, storeRequestCurrentStats 0, leaderboard calls 0;
//    persona names still answer.
//  - The database opens at the first call that needs it: StoreConfig::databasePath, else
//    "store.sqlite3" in the folder given to storeSetDatabaseFolder. One that cannot be
//    used is left untouched; the run then uses an in-memory database (one message line).
//
// [SECTION] Records            result and callback records, ids
// [SECTION] Life cycle         storeConfigDefaults, storeConfigFromEnvironment, storeInit,
//                              storeShutdown, storeClientStartup, storeClientShutdown,
//                              storeIsUp,
//                              storeSetDatabaseFolder, storeInterfaceAvailable
// [SECTION] Callbacks          storeRegisterCallback, storeUnregisterCallback,
//                              storeBindCallResult, storeCancelCallResult, storeRunCallbacks
// [SECTION] Client and utils   storeSetWarningMessageHook, storeSetOverlayNotificationPosition,
//                              storeIsInBigPictureMode, storeGetAppId,
//                              storeGetCurrentGameLanguage, storeSetMiniDumpComment,
//                              storeWriteMiniDump
// [SECTION] User               storeLoggedOn, storeGetUserId, storeSetCurrentUser
// [SECTION] Statistics         storeRequestCurrentStats, storeGetAchievement,
//                              storeGetAchievementDisplayAttribute
// [SECTION] Leaderboards       storeFindLeaderboard, storeUploadLeaderboardScore,
//                              storeDownloadLeaderboardEntries,
//                              storeGetDownloadedLeaderboardEntry
// [SECTION] Friends            storeGetFriendPersonaName, storeActivateGameOverlayToUser
// [SECTION] Call log           storeCallLogCount, storeCallLogGet
#pragma once

#include <cstdint>

using StoreCall = uint64_t;

// [SECTION] Records
// Our own fixed-width records. Every result starts with its board handle (a callback with
// its game id), so the first 8 bytes of a record identify what it is about.

constexpr int32_t STORE_CALLBACK_OVERLAY_ACTIVATED = 331;
constexpr int32_t STORE_CALLBACK_GAMEPAD_TEXT_DISMISSED = 714;
constexpr int32_t STORE_CALLBACK_USER_STATS_RECEIVED = 1101;
constexpr int32_t STORE_CALLBACK_USER_STATS_STORED = 1102;
constexpr int32_t STORE_CALLBACK_USER_ACHIEVEMENT_STORED = 1103;
constexpr int32_t STORE_CALLBACK_GLOBAL_STATS_RECEIVED = 1112;
constexpr int32_t STORE_RESULT_LEADERBOARD_FIND = 1104;
constexpr int32_t STORE_RESULT_SCORES_DOWNLOADED = 1105;
constexpr int32_t STORE_RESULT_SCORE_UPLOADED = 1106;

// Result codes of the statistics callbacks.
constexpr int32_t STORE_RESULT_OK = 1;
constexpr int32_t STORE_RESULT_FAIL = 2;
constexpr int32_t STORE_RESULT_INVALID_PARAM = 8; // stored values were reverted

enum StoreUploadMethod : int32_t {
  STORE_UPLOAD_KEEP_BEST = 1, // replaces only a strictly better score
  STORE_UPLOAD_FORCE = 2,     // always replaces
};

// Requests of storeDownloadLeaderboardEntries.
constexpr int32_t STORE_REQUEST_GLOBAL = 0;
constexpr int32_t STORE_REQUEST_AROUND_USER = 1;
constexpr int32_t STORE_REQUEST_FRIENDS = 2;

struct StoreFindResult {
  uint64_t board; // 0 when not found
  int32_t found;
  int32_t reserved;
};
struct StoreUploadResult {
  uint64_t board;
  int32_t success;
  int32_t score;
  int32_t changed;
  int32_t newRank;
  int32_t previousRank; // 0 without an earlier entry
  int32_t reserved;
};
struct StoreDownloadResult {
  uint64_t board;
  uint64_t entries; // for storeGetDownloadedLeaderboardEntry; valid during the delivering run
  int32_t count;
  int32_t reserved;
};
struct StoreUserStatsReceived {
  uint64_t gameId; // the app id in the low 24 bits
  int32_t result;
  int32_t reserved;
  uint64_t user;
};
struct StoreUserStatsStored {
  uint64_t gameId;
  int32_t result;
  int32_t reserved;
};
struct StoreGlobalStatsReceived {
  uint64_t gameId;
  int32_t result;
  int32_t reserved;
};
struct StoreOverlayActivated {
  int32_t active; // 1 shown, 0 hidden
  int32_t reserved;
};
struct StoreLeaderboardEntry {
  uint64_t user;
  int32_t globalRank;
  int32_t score;
  int32_t detailCount; // details held; at most the caller's detailsMax were copied
  int32_t reserved;
};

// [SECTION] Life cycle

constexpr int32_t STORE_DEFAULT_LATENCY_RUNS = 2;
constexpr int32_t STORE_QUEUE_MAX = 256;
constexpr uint32_t STORE_DEFAULT_APP_ID = 0x1D9A2;

enum StoreFailure : uint32_t {
  STORE_FAIL_INIT = 1u << 0,
  STORE_FAIL_STATS = 1u << 1,
  STORE_FAIL_FIND = 1u << 2,
  STORE_FAIL_UPLOAD = 1u << 3,
  STORE_FAIL_DOWNLOAD = 1u << 4,
};

// The client's interfaces, each of which the game may find missing.
enum StoreInterface : uint32_t {
  STORE_INTERFACE_UTILS = 1u << 0,
  STORE_INTERFACE_USER = 1u << 1,
  STORE_INTERFACE_USER_STATS = 1u << 2,
  STORE_INTERFACE_FRIENDS = 1u << 3,
  STORE_INTERFACE_APPS = 1u << 4,
  STORE_INTERFACE_ALL = (1u << 5) - 1,
};

struct StoreConfig {
  const char* databasePath; // null or "": store.sqlite3 in the storeSetDatabaseFolder folder
  int32_t latencyRuns;      // at least 1
  int32_t offline;          // 1: not logged on
  uint32_t failures;        // StoreFailure bits
  uint32_t interfaces;      // StoreInterface bits that are available
  uint32_t appId;
  const char* language;     // the game language the client reports
};

// Defaults: no path, latency 2, logged on, no failure, every interface, "english".
void storeConfigDefaults(StoreConfig* config);
// Defaults, then the environment: PELLMORA_STORE (database path, ":memory:" allowed),
// PELLMORA_STORE_LATENCY (runs, at least 1), PELLMORA_STORE_OFFLINE (non-zero: logged
// off), PELLMORA_STORE_FAIL (comma list of init, stats, find, upload, download),
// PELLMORA_STORE_UNAVAILABLE (comma list of utils, user, userstats, friends, apps),
// PELLMORA_STORE_LANGUAGE. A bad value is ignored with one message line. The strings
// point into the environment.
void storeConfigFromEnvironment(StoreConfig* config);

// Starts the service (the strings are copied). Returns 1, or 0 when STORE_FAIL_INIT is
// set; a running service is shut down first.
int32_t storeInit(const StoreConfig* config);
// Drops every pending result, entries set and registration and closes the database.
void storeShutdown();
// The program's client start-up (before the settings are read): storeConfigFromEnvironment,
// storeInit, a warning hook that does nothing, overlay notifications at the top right
// (1). 0 when the client did not start: the program then exits with code 1.
int32_t storeClientStartup();
// The program's client shut-down: storeShutdown.
void storeClientShutdown();
int32_t storeIsUp();
// Where the default database lives ("store.sqlite3" is appended; engine paths with '\'
// are accepted). Ignored once the database is open or when StoreConfig gave a path.
// Returns 1 when taken.
int32_t storeSetDatabaseFolder(const char* folder);
// 1 when the service is up and `which` (one StoreInterface bit) is available.
int32_t storeInterfaceAvailable(uint32_t which);

// [SECTION] Callbacks

using StoreCallbackFn = void (*)(void* context, int32_t callbackId, const void* data, uint32_t size);
using StoreCallResultFn = void (*)(void* context, StoreCall call, const void* result, uint32_t size,
                                   int32_t ioFailure);

// Adds fn(context) for callbacks with `callbackId`. 0 when the same pair is registered.
int32_t storeRegisterCallback(int32_t callbackId, StoreCallbackFn fn, void* context);
// 1 when the registration existed.
int32_t storeUnregisterCallback(int32_t callbackId, StoreCallbackFn fn, void* context);
// Binds the result of `call` (whose result id must be `resultId`) to fn(context),
// replacing an earlier binding of that call. 0 for an unknown, delivered or mismatched call.
int32_t storeBindCallResult(StoreCall call, int32_t resultId, StoreCallResultFn fn, void* context);
// Unbinds `call`; its result will be dropped. Unknown calls are ignored.
void storeCancelCallResult(StoreCall call);
// One callback run: delivers every result and callback that is due, then frees the
// entries sets delivered in it. A run started from inside a run does nothing.
void storeRunCallbacks();

// [SECTION] Client and utils

using StoreWarningHook = void (*)(int32_t severity, const char* text);
void storeSetWarningMessageHook(StoreWarningHook hook); // recorded; the service never warns
void storeSetOverlayNotificationPosition(int32_t position); // recorded
int32_t storeIsInBigPictureMode();                      // always 0
uint32_t storeGetAppId();                               // 0 without the utils interface
// The language the client reports ("" without the apps interface). Static until shut-down.
const char* storeGetCurrentGameLanguage();
void storeSetMiniDumpComment(const char* comment);      // no-op
void storeWriteMiniDump(uint32_t code, void* exceptionInfo, uint32_t buildId); // no-op

// [SECTION] User

int32_t storeLoggedOn();
// The current user's id (the database's `me`, or storeSetCurrentUser's); 0 on failure.
uint64_t storeGetUserId();
// Tools and tests: act as `user` from now on (0 returns to `me`).
void storeSetCurrentUser(uint64_t user);

// [SECTION] Statistics

// Asks for the current user's statistics: 1 and a StoreUserStatsReceived callback later,
// or 0 (logged off, no user or statistics interface, queue full).
int32_t storeRequestCurrentStats();
// Once statistics have been received: *achieved and 1; else 0 (*achieved untouched).
int32_t storeGetAchievement(const char* apiName, bool* achieved);
// "name", "desc" or "hidden" of an achievement once statistics have been received; ""
// for anything unknown. The text stays valid until the next call of this function.
const char* storeGetAchievementDisplayAttribute(const char* apiName, const char* key);

// [SECTION] Leaderboards

// Result StoreFindResult (STORE_RESULT_LEADERBOARD_FIND).
StoreCall storeFindLeaderboard(const char* name);
// Result StoreUploadResult (STORE_RESULT_SCORE_UPLOADED). method STORE_UPLOAD_KEEP_BEST
// (1) or STORE_UPLOAD_FORCE (2); at most 64 details.
StoreCall storeUploadLeaderboardScore(uint64_t board, int32_t method, int32_t score,
                                      const int32_t* details, int32_t detailCount);
// Result StoreDownloadResult (STORE_RESULT_SCORES_DOWNLOADED). Global: ranks [start, end];
// around the user: [rank + start, rank + end]; friends: the range is ignored.
StoreCall storeDownloadLeaderboardEntries(uint64_t board, int32_t request, int32_t rangeStart,
                                          int32_t rangeEnd);
// Row `index` of a delivered entries set into *out and up to detailsMax details. 1, or 0
// for an expired or unknown set or an index out of range.
int32_t storeGetDownloadedLeaderboardEntry(uint64_t entries, int32_t index, StoreLeaderboardEntry* out,
                                           int32_t* details, int32_t detailsMax);

// [SECTION] Friends

// The persona name of `user` as stored (UTF-8 as given, no NUL); "" when unknown. The
// text stays valid until the next call of this function.
const char* storeGetFriendPersonaName(uint64_t user);
// Recorded; the overlay then reports itself shown and hidden again (StoreOverlayActivated
// 1, then 0, `latencyRuns` and `latencyRuns` + 1 runs later).
void storeActivateGameOverlayToUser(const char* dialog, uint64_t user);

// [SECTION] Call log
// Every asynchronous call and statistics read, refused ones included (call 0), for tests
// and the front end's diagnostic trace. The last STORE_CALL_LOG_KEPT entries are held.

constexpr uint32_t STORE_CALL_LOG_KEPT = 1024;

enum StoreCallKind : int32_t {
  STORE_CALL_FIND = 0,
  STORE_CALL_UPLOAD = 1,        // args: score, method, detail count
  STORE_CALL_DOWNLOAD = 2,      // args: request, range start, range end
  STORE_CALL_REQUEST_STATS = 3,
  STORE_CALL_ACHIEVEMENT = 4,   // name: the API name
  STORE_CALL_OVERLAY = 5,       // name: the dialog; args[0]: the user's id bits
};

struct StoreCallLogEntry {
  int32_t kind;
  char name[136]; // the board's name (find: the name asked for), or as noted above
  int64_t args[3];
  StoreCall call;  // 0 when refused
  uint64_t run;    // callback runs so far when the call was made
};

// Calls logged since storeInit.
uint64_t storeCallLogCount();
// Entry `index` (0-based since storeInit) into *out; 0 when it is no longer held.
int32_t storeCallLogGet(uint64_t index, StoreCallLogEntry* out);
