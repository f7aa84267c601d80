// The local store service. See store.h for the contract.
//
// Delivery: `run` counts storeRunCallbacks runs. An item queued while `run` is r is due
// at r + latency; a run first advances `run`, then takes every item that is due, in the
// order they were queued, and delivers them. Items queued by the functions it calls are
// due later still, so nothing arrives inside the call that caused it.
//
// [SECTION] State
// [SECTION] Messages and the database
// [SECTION] Queue and call log
// [SECTION] Life cycle
// [SECTION] Callbacks
// [SECTION] Client, utils and user
// [SECTION] Statistics
// [SECTION] Leaderboards
// [SECTION] Friends
// [SECTION] Call log
// [SECTION] Test hooks
#include "platform/store/store.h"
#include "platform/store/store_db.h"
#include "platform/store/store_internal.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

// [SECTION] State

namespace {

// Upper bound for a record's size. queueItem checks it at compile time, storeTestQueueCallback at
// run time.
constexpr uint32_t kItemBytes = 64;

struct QueueItem {
  uint64_t due;        // the run that delivers it
  StoreCall call;      // 0 for a callback
  int32_t id;          // callback or result id
  int32_t ioFailure;
  uint64_t entries;    // the entries set a download result carries, else 0
  uint32_t size;
  // Aligned to 8 because receivers get a pointer straight into this array and may read it as a
  // struct with 64-bit fields.
  alignas(8) unsigned char data[kItemBytes];
};

// The one listener of a call. Binding the same call again replaces it, and delivery removes it
// before fn runs, so it fires at most once.
struct Binding {
  StoreCall call;
  int32_t resultId;
  StoreCallResultFn fn;
  void* context;
};

struct Registration {
  int32_t id;
  StoreCallbackFn fn;
  void* context;
};

// The rows of one download. The set is created by the call, becomes readable when its result is
// delivered and is erased at the end of that same run.
struct EntrySet {
  uint64_t handle;
  uint64_t expiresAfterRun; // 0 until delivered
  StoreDbEntrySet set;
};

// Everything that lives from storeInit to storeShutdown. The message sink is kept outside it and
// so survives a restart of the service.
struct Service {
  StoreConfig config{};
  std::string databasePath; // from the config, or the folder's default once known
  std::string folder;
  std::string language;
  StoreDb* db = nullptr;
  // Set by the first attempt to open the database, whether it worked or not. It keeps a failed
  // open from being repeated on each call and locks the path against storeSetDatabaseFolder.
  bool databaseTried = false;
  // Becomes true when a successful stats callback is delivered, not when it is requested;
  // achievement reads give nothing before that.
  bool statsReceived = false;
  // 0 means no override: currentUser then asks the database who the user is.
  uint64_t currentUser = 0;
  uint64_t run = 0;
  uint64_t nextCall = 1;
  uint64_t nextEntries = 1;
  bool inRun = false;
  std::vector<QueueItem> queue;
  // Calls made and not yet delivered or dropped, whether bound or not.
  std::vector<StoreCall> undelivered;
  std::vector<Binding> bindings;
  std::vector<Registration> registrations;
  std::vector<EntrySet> sets;
  std::string personaText;
  std::string attributeText;
  StoreWarningHook warningHook = nullptr;
  int32_t overlayPosition = -1;
  std::vector<StoreCallLogEntry> log; // ring of STORE_CALL_LOG_KEPT
  uint64_t logCount = 0;
};

Service* gService = nullptr;
StoreMessageSink gSink = nullptr;

// Needs all bits of which. With which 0 it is true whenever the service is up, so
// storeInterfaceAvailable tests for 0 itself.
bool has(uint32_t which) { return gService && (gService->config.interfaces & which) == which; }

} // namespace

// [SECTION] Messages and the database

namespace {

[[gnu::format(printf, 1, 2)]] void message(const char* format, ...) {
  // Longer messages are cut to 511 characters and a terminator.
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (gSink)
    gSink(line);
  else
    std::fprintf(stderr, "store: %s\n", line);
}

// Opens the database on first use, which leaves time after storeInit to name a folder. A file that
// cannot be opened is replaced by a database in memory; the result is null when that fails too, so
// callers must test it. Needs a running service.
StoreDb* database() {
  Service& s = *gService;
  if (s.db || s.databaseTried) return s.db;
  s.databaseTried = true;
  const std::string persona = storeLoginName();
  std::string path = s.databasePath;
  if (path.empty()) {
    message("no save folder known; scores are kept in memory for this run");
    path = ":memory:";
  }
  std::string error;
  if (storeDbOpen(path.c_str(), persona.c_str(), &s.db, &error) == STORE_DB_OPEN_FAILED) {
    if (path != ":memory:") {
      message("database %s not used (%s); scores are kept in memory for this run", path.c_str(),
              error.c_str());
      storeDbOpen(":memory:", persona.c_str(), &s.db, &error);
    }
    if (!s.db) message("no database (%s)", error.c_str());
  }
  return s.db;
}

uint64_t currentUser() {
  if (gService->currentUser) return gService->currentUser;
  StoreDb* db = database();
  return db ? storeDbMe(db) : 0;
}

std::string boardName(uint64_t board) {
  std::string name;
  if (StoreDb* db = database()) storeDbBoardName(db, board, &name);
  return name;
}

} // namespace

// [SECTION] Queue and call log

namespace {

bool queueFull() { return gService->queue.size() >= static_cast<size_t>(STORE_QUEUE_MAX); }

// Copies record into the queue, due at the current run plus latency plus extraRuns: at run 5 with
// latency 2 it is delivered by run 7. It does not check for room, so callers do that first. A
// non-zero call is also listed as undelivered, which is what makes it bindable.
template <typename T>
void queueItem(StoreCall call, int32_t id, const T& record, int32_t ioFailure, uint64_t entries,
               uint64_t extraRuns = 0) {
  static_assert(sizeof(T) <= kItemBytes, "records fit a queue item");
  QueueItem item{};
  item.due = gService->run + static_cast<uint64_t>(gService->config.latencyRuns) + extraRuns;
  item.call = call;
  item.id = id;
  item.ioFailure = ioFailure;
  item.entries = entries;
  item.size = sizeof(T);
  std::memcpy(item.data, &record, sizeof(T));
  gService->queue.push_back(item);
  if (call) gService->undelivered.push_back(call);
}

void logCall(int32_t kind, const std::string& name, int64_t a, int64_t b, int64_t c, StoreCall call) {
  Service& s = *gService;
  StoreCallLogEntry e{};
  e.kind = kind;
  std::snprintf(e.name, sizeof e.name, "%s", name.c_str());
  e.args[0] = a;
  e.args[1] = b;
  e.args[2] = c;
  e.call = call;
  e.run = s.run;
  // Entry n sits at index n until the ring is full, then at n % STORE_CALL_LOG_KEPT, over the
  // oldest one. logCount is never reduced, so storeCallLogGet can work out the same slot.
  if (s.log.size() < STORE_CALL_LOG_KEPT)
    s.log.push_back(e);
  else
    s.log[s.logCount % STORE_CALL_LOG_KEPT] = e;
  ++s.logCount;
}

// The common gate of the leaderboard calls.
bool leaderboardCallsOpen() {
  return has(STORE_INTERFACE_USER_STATS) && !gService->config.offline && !queueFull();
}

// Counts from 1, which leaves 0 free to mean "no call" in results, queue items and the log.
StoreCall newCall() { return gService->nextCall++; }

} // namespace

// [SECTION] Life cycle

std::string storeLoginName() {
  char buffer[4096];
  struct passwd pw;
  struct passwd* found = nullptr;
  // getpwuid_r returns 0 with a null found when the user has no entry, so both are tested. The
  // name points into the local buffer; the returned string is a copy of it.
  if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name &&
      *found->pw_name)
    return found->pw_name;
  return "Player";
}

void storeConfigDefaults(StoreConfig* config) {
  *config = StoreConfig{};
  config->databasePath = nullptr;
  config->latencyRuns = STORE_DEFAULT_LATENCY_RUNS;
  config->offline = 0;
  config->failures = 0;
  config->interfaces = STORE_INTERFACE_ALL;
  config->appId = STORE_DEFAULT_APP_ID;
  config->language = "english";
}

namespace {

struct Word {
  const char* text;
  uint32_t bit;
};

// Comma-separated words into bits; an unknown word is reported and skipped.
uint32_t parseWords(const char* variable, const char* list, const Word* words, size_t count) {
  uint32_t bits = 0;
  std::string all(list);
  size_t at = 0;
  // at ends one past the size, which stops the loop. For "init, find" (10 characters) the words
  // are "init" and " find"; the second has no comma after it, so comma becomes 10 and at 11.
  while (at <= all.size()) {
    size_t comma = all.find(',', at);
    if (comma == std::string::npos) comma = all.size();
    std::string word = all.substr(at, comma - at);
    // For a word of blanks only, the search gives npos and this erase empties it; the next line
    // then computes npos + 1, which is 0, and erases nothing.
    word.erase(0, word.find_first_not_of(" \t"));
    word.erase(word.find_last_not_of(" \t") + 1);
    if (!word.empty()) {
      bool known = false;
      for (size_t i = 0; i < count; ++i) {
        if (word == words[i].text) {
          bits |= words[i].bit;
          known = true;
        }
      }
      if (!known) message("%s: unknown word \"%s\" ignored", variable, word.c_str());
    }
    at = comma + 1;
  }
  return bits;
}

} // namespace

// Starts from the defaults, so an unset variable changes nothing. The path and language taken from
// variables point into the environment itself and hold only while that is unchanged; storeInit
// makes its own copies.
void storeConfigFromEnvironment(StoreConfig* config) {
  storeConfigDefaults(config);
  if (const char* v = std::getenv("PELLMORA_STORE"); v && *v) config->databasePath = v;
  if (const char* v = std::getenv("PELLMORA_STORE_LATENCY"); v && *v) {
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    // The whole text has to be a number: "12" is taken, "3x" stops at the x and is refused. A
    // number too large for long comes back as its limit and fails the upper bound.
    if (end && *end == 0 && n >= 1 && n <= 1000000)
      config->latencyRuns = static_cast<int32_t>(n);
    else
      message("PELLMORA_STORE_LATENCY=\"%s\" is not a whole number of runs from 1; using %d", v,
              STORE_DEFAULT_LATENCY_RUNS);
  }
  // Only the exact text "0" means online; "no" or "00" switch offline on. An empty value counts as
  // unset.
  if (const char* v = std::getenv("PELLMORA_STORE_OFFLINE"); v && *v)
    config->offline = !(v[0] == '0' && v[1] == 0);
  static constexpr Word kFailures[] = {{"init", STORE_FAIL_INIT},
                                       {"stats", STORE_FAIL_STATS},
                                       {"find", STORE_FAIL_FIND},
                                       {"upload", STORE_FAIL_UPLOAD},
                                       {"download", STORE_FAIL_DOWNLOAD}};
  if (const char* v = std::getenv("PELLMORA_STORE_FAIL"))
    config->failures = parseWords("PELLMORA_STORE_FAIL", v, kFailures, std::size(kFailures));
  static constexpr Word kInterfaces[] = {{"utils", STORE_INTERFACE_UTILS},
                                         {"user", STORE_INTERFACE_USER},
                                         {"userstats", STORE_INTERFACE_USER_STATS},
                                         {"friends", STORE_INTERFACE_FRIENDS},
                                         {"apps", STORE_INTERFACE_APPS}};
  // The words name what to take away: "friends,apps" clears those two bits and leaves the rest
  // available.
  if (const char* v = std::getenv("PELLMORA_STORE_UNAVAILABLE"))
    config->interfaces &= ~parseWords("PELLMORA_STORE_UNAVAILABLE", v, kInterfaces, std::size(kInterfaces));
  if (const char* v = std::getenv("PELLMORA_STORE_LANGUAGE"); v && *v) config->language = v;
}

// Ends a running service first, with its queue, bindings and registrations. That happens before
// config is checked, so a null config or an injected init failure still leaves no service up.
int32_t storeInit(const StoreConfig* config) {
  if (gService) storeShutdown();
  if (!config || (config->failures & STORE_FAIL_INIT)) return 0;
  gService = new Service;
  Service& s = *gService;
  s.config = *config;
  // queueItem casts the latency to unsigned: -1 at run 0 would wrap to a due run that is never
  // reached.
  if (s.config.latencyRuns < 1) s.config.latencyRuns = 1;
  s.databasePath = config->databasePath ? config->databasePath : "";
  s.language = config->language ? config->language : "english";
  s.config.databasePath = nullptr; // the copies above are what is used
  s.config.language = nullptr;
  return 1;
}

namespace {
void warningIgnored(int32_t, const char*) {}
} // namespace

int32_t storeClientStartup() {
  StoreConfig config;
  storeConfigFromEnvironment(&config);
  if (!storeInit(&config)) return 0;
  // Both setters do nothing without a service, so they have to come after storeInit.
  storeSetWarningMessageHook(warningIgnored);
  storeSetOverlayNotificationPosition(1);
  return 1;
}

void storeClientShutdown() { storeShutdown(); }

// Drops queued items without delivering them. A callback may call this: storeRunCallbacks notices
// that gService changed and touches the old service no more.
void storeShutdown() {
  if (!gService) return;
  storeDbClose(gService->db);
  delete gService;
  gService = nullptr;
}

int32_t storeIsUp() { return gService ? 1 : 0; }

// Takes effect once, before the first use of the database, and only when the configuration named
// no path. "C:\saves" becomes "C:/saves/store.sqlite3"; an empty folder gives a path relative to
// the working directory.
int32_t storeSetDatabaseFolder(const char* folder) {
  if (!gService || !folder || gService->db || gService->databaseTried || !gService->databasePath.empty())
    return 0;
  std::string path(folder);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (!path.empty() && path.back() != '/') path += '/';
  gService->databasePath = path + "store.sqlite3";
  return 1;
}

int32_t storeInterfaceAvailable(uint32_t which) { return which && has(which) ? 1 : 0; }

// [SECTION] Callbacks

int32_t storeRegisterCallback(int32_t callbackId, StoreCallbackFn fn, void* context) {
  if (!gService || !fn) return 0;
  // An exact duplicate is refused, as it would run twice per item. The same function with another
  // context is a separate registration.
  for (const Registration& r : gService->registrations)
    if (r.id == callbackId && r.fn == fn && r.context == context) return 0;
  gService->registrations.push_back({callbackId, fn, context});
  return 1;
}

int32_t storeUnregisterCallback(int32_t callbackId, StoreCallbackFn fn, void* context) {
  if (!gService) return 0;
  auto& regs = gService->registrations;
  for (size_t i = 0; i < regs.size(); ++i) {
    if (regs[i].id == callbackId && regs[i].fn == fn && regs[i].context == context) {
      regs.erase(regs.begin() + static_cast<std::ptrdiff_t>(i));
      return 1;
    }
  }
  return 0;
}

int32_t storeBindCallResult(StoreCall call, int32_t resultId, StoreCallResultFn fn, void* context) {
  if (!gService || !call || !fn) return 0;
  Service& s = *gService;
  // A call leaves this list at delivery, even when nobody was bound, so a late bind gets 0 instead
  // of waiting for a result that has already gone.
  if (std::find(s.undelivered.begin(), s.undelivered.end(), call) == s.undelivered.end()) return 0;
  // Delivery hands over the record without comparing ids, so a listener that expects another kind
  // of result than the queued one is turned away here.
  for (const QueueItem& item : s.queue)
    if (item.call == call && item.id != resultId) return 0;
  for (Binding& b : s.bindings) {
    if (b.call == call) {
      b = {call, resultId, fn, context};
      return 1;
    }
  }
  s.bindings.push_back({call, resultId, fn, context});
  return 1;
}

// Removes only the listener. The item stays queued and is dropped when due, the work already done
// by the call stands, and the call can be bound again until then.
void storeCancelCallResult(StoreCall call) {
  if (!gService || !call) return;
  auto& b = gService->bindings;
  b.erase(std::remove_if(b.begin(), b.end(), [call](const Binding& x) { return x.call == call; }), b.end());
}

// Delivers what is due. A nested call from inside a callback returns at once, because inRun is
// still set.
void storeRunCallbacks() {
  if (!gService || gService->inRun) return;
  // Remembered to detect a shut-down from inside a callback. After one, s refers to a deleted
  // object, so gService is compared with self before s is used again.
  Service* const self = gService;
  Service& s = *self;
  s.inRun = true;
  ++s.run;
  const uint64_t run = s.run;
  std::vector<QueueItem> due;
  // Items not yet due move to the front and due ones to the back, both in queue order: at run 5,
  // due runs 5, 6, 5 become 6 | 5, 5.
  auto keep = std::stable_partition(s.queue.begin(), s.queue.end(), [run](const QueueItem& q) { return q.due > run; });
  due.assign(keep, s.queue.end());
  // The due items now live in a local vector, so functions called below can queue new ones without
  // disturbing the loop.
  s.queue.erase(keep, s.queue.end());
  for (const QueueItem& item : due) {
    if (gService != self) return; // shut down from inside a callback
    // Marks the set readable before the listener runs, since the listener is where the rows are
    // read. It happens without a listener too, so an unclaimed set is also erased below.
    if (item.entries) {
      for (EntrySet& set : s.sets)
        if (set.handle == item.entries) set.expiresAfterRun = run;
    }
    if (item.call) {
      auto& u = s.undelivered;
      u.erase(std::remove(u.begin(), u.end(), item.call), u.end());
      auto it = std::find_if(s.bindings.begin(), s.bindings.end(), [&](const Binding& b) { return b.call == item.call; });
      if (it == s.bindings.end()) continue; // nobody waits for it
      // Copied and erased before the call, because fn may bind another call and so move the
      // vector's storage.
      const Binding b = *it;
      s.bindings.erase(it);
      b.fn(b.context, item.call, item.data, item.size, item.ioFailure);
    } else {
      // Set before the registered functions run, so they can already read achievements. The size
      // test matters for records queued by storeTestQueueCallback, which may be shorter.
      if (item.id == STORE_CALLBACK_USER_STATS_RECEIVED && item.size >= sizeof(StoreUserStatsReceived)) {
        StoreUserStatsReceived r;
        std::memcpy(&r, item.data, sizeof r);
        if (r.result == STORE_RESULT_OK) s.statsReceived = true;
      }
      // By index, re-reading the count: a callback may register or unregister others.
      for (size_t i = 0; gService == self && i < s.registrations.size(); ++i) {
        // A copy, since fn may register others and reallocate the vector while it runs.
        const Registration r = s.registrations[i];
        if (r.id == item.id) r.fn(r.context, item.id, item.data, item.size);
      }
    }
  }
  if (gService != self) return;
  auto& sets = s.sets;
  // Sets delivered in this run end here, so their rows must be copied inside the callback. Sets
  // still waiting hold 0 and stay, as run is at least 1.
  sets.erase(std::remove_if(sets.begin(), sets.end(), [run](const EntrySet& e) { return e.expiresAfterRun == run; }),
             sets.end());
  s.inRun = false;
}

// [SECTION] Client, utils and user

void storeSetWarningMessageHook(StoreWarningHook hook) {
  if (gService) gService->warningHook = hook;
}

void storeSetOverlayNotificationPosition(int32_t position) {
  if (has(STORE_INTERFACE_UTILS)) gService->overlayPosition = position;
}

int32_t storeIsInBigPictureMode() { return 0; }

uint32_t storeGetAppId() { return has(STORE_INTERFACE_UTILS) ? gService->config.appId : 0; }

const char* storeGetCurrentGameLanguage() {
  // The pointer stays valid until storeShutdown; the text does not change after storeInit.
  return has(STORE_INTERFACE_APPS) ? gService->language.c_str() : "";
}

void storeSetMiniDumpComment(const char*) {}

void storeWriteMiniDump(uint32_t, void*, uint32_t) {}

int32_t storeLoggedOn() { return has(STORE_INTERFACE_USER) && !gService->config.offline ? 1 : 0; }

uint64_t storeGetUserId() { return has(STORE_INTERFACE_USER) ? currentUser() : 0; }

void storeSetCurrentUser(uint64_t user) {
  if (gService) gService->currentUser = user;
}

// [SECTION] Statistics

int32_t storeRequestCurrentStats() {
  if (!gService) return 0;
  const bool open = has(STORE_INTERFACE_USER) && has(STORE_INTERFACE_USER_STATS) && !gService->config.offline &&
                    !queueFull();
  StoreUserStatsReceived r{};
  if (open) {
    r.gameId = gService->config.appId & 0xFFFFFFu;
    r.user = currentUser();
    // A failure here does not refuse the request: the function still returns 1 and the failure
    // arrives in the callback's result. Only a closed gate returns 0 with nothing queued.
    const bool ok = !(gService->config.failures & STORE_FAIL_STATS) && database() && r.user;
    r.result = ok ? STORE_RESULT_OK : STORE_RESULT_FAIL;
    queueItem(0, STORE_CALLBACK_USER_STATS_RECEIVED, r, 0, 0);
  }
  logCall(STORE_CALL_REQUEST_STATS, "", open ? r.result : 0, 0, 0, 0);
  return open ? 1 : 0;
}

int32_t storeGetAchievement(const char* apiName, bool* achieved) {
  if (!has(STORE_INTERFACE_USER_STATS) || !apiName || !achieved) return 0;
  // Logged before the statsReceived test, so reads made too early show up in the log as well. On
  // each return of 0, achieved is left as it was.
  logCall(STORE_CALL_ACHIEVEMENT, apiName, 0, 0, 0, 0);
  if (!gService->statsReceived) return 0;
  StoreDb* db = database();
  StoreDbAchievement a;
  if (!db || !storeDbAchievement(db, apiName, &a)) return 0;
  *achieved = a.achieved != 0;
  return 1;
}

const char* storeGetAchievementDisplayAttribute(const char* apiName, const char* key) {
  if (!has(STORE_INTERFACE_USER_STATS) || !apiName || !key || !gService->statsReceived) return "";
  StoreDb* db = database();
  StoreDbAchievement a;
  if (!db || !storeDbAchievement(db, apiName, &a)) return "";
  // One buffer serves all attributes, so the next successful lookup overwrites the text returned
  // here. An unknown key gives an empty string.
  std::string& out = gService->attributeText;
  if (std::strcmp(key, "name") == 0)
    out = a.name;
  else if (std::strcmp(key, "desc") == 0)
    out = a.description;
  else if (std::strcmp(key, "hidden") == 0)
    out = a.hidden;
  else
    out.clear();
  return out.c_str();
}

// [SECTION] Leaderboards

StoreCall storeFindLeaderboard(const char* name) {
  if (!gService) return 0;
  const bool argsOk = name && *name && std::strlen(name) <= STORE_BOARD_NAME_MAX;
  StoreCall call = 0;
  if (argsOk && leaderboardCallsOpen()) {
    StoreFindResult r{};
    int32_t io = 0;
    // io reports that the lookup could not be made, while r.found carries the lookup's own answer.
    // Either way a call is returned and the listener hears of it.
    if (gService->config.failures & STORE_FAIL_FIND) {
      io = 1;
    } else if (StoreDb* db = database()) {
      r.found = storeDbBoardByName(db, name, &r.board);
    } else {
      io = 1;
    }
    call = newCall();
    queueItem(call, STORE_RESULT_LEADERBOARD_FIND, r, io, 0);
  }
  logCall(STORE_CALL_FIND, argsOk ? name : "", 0, 0, 0, call);
  return call;
}

StoreCall storeUploadLeaderboardScore(uint64_t board, int32_t method, int32_t score,
                                      const int32_t* details, int32_t detailCount) {
  if (!gService) return 0;
  // An id without a board gives an empty name, which fails argsOk below; the call is then logged
  // with 0 and nothing is queued.
  const std::string name = board ? boardName(board) : std::string();
  const bool argsOk = !name.empty() && (method == STORE_UPLOAD_KEEP_BEST || method == STORE_UPLOAD_FORCE) &&
                      detailCount >= 0 && detailCount <= STORE_DETAILS_MAX && (detailCount == 0 || details);
  StoreCall call = 0;
  if (argsOk && leaderboardCallsOpen()) {
    StoreUploadResult r{};
    r.board = board;
    r.score = score;
    int32_t io = 0;
    StoreDb* db = database();
    StoreDbUploadOutcome outcome{};
    // The upload is carried out now and only its result waits for a later run, so cancelling the
    // call does not undo it.
    if ((gService->config.failures & STORE_FAIL_UPLOAD) || !db) {
      io = 1;
    } else if (storeDbUpload(db, board, currentUser(), score, method, details, detailCount, &outcome)) {
      r.success = 1;
      r.changed = outcome.changed;
      r.newRank = outcome.newRank;
      r.previousRank = outcome.previousRank;
    } else {
      message("upload to %s failed: %s", name.c_str(), storeDbLastError(db));
      io = 1;
    }
    call = newCall();
    queueItem(call, STORE_RESULT_SCORE_UPLOADED, r, io, 0);
  }
  logCall(STORE_CALL_UPLOAD, name, score, method, detailCount, call);
  return call;
}

StoreCall storeDownloadLeaderboardEntries(uint64_t board, int32_t request, int32_t rangeStart,
                                          int32_t rangeEnd) {
  if (!gService) return 0;
  const std::string name = board ? boardName(board) : std::string();
  // The range is not checked here; a friends request ignores it apart from the log.
  const bool argsOk = !name.empty() && request >= STORE_REQUEST_GLOBAL && request <= STORE_REQUEST_FRIENDS;
  StoreCall call = 0;
  if (argsOk && leaderboardCallsOpen()) {
    StoreDownloadResult r{};
    r.board = board;
    int32_t io = 0;
    StoreDb* db = database();
    EntrySet set{};
    int32_t ok = 0;
    if (!(gService->config.failures & STORE_FAIL_DOWNLOAD) && db) {
      const uint64_t user = currentUser();
      if (request == STORE_REQUEST_GLOBAL)
        ok = storeDbDownloadGlobal(db, board, rangeStart, rangeEnd, &set.set);
      else if (request == STORE_REQUEST_AROUND_USER)
        ok = storeDbDownloadAround(db, board, user, rangeStart, rangeEnd, &set.set);
      else
        ok = storeDbDownloadFriends(db, board, user, &set.set);
      if (!ok) message("download from %s failed: %s", name.c_str(), storeDbLastError(db));
    }
    if (ok) {
      // Handles count from 1, so 0 in a result or queue item means that no rows came with it.
      set.handle = gService->nextEntries++;
      r.entries = set.handle;
      // Read before the set is moved into the service's list on the next line, which leaves the
      // local one without its rows.
      r.count = static_cast<int32_t>(std::min<size_t>(set.set.entries.size(), INT32_MAX));
      gService->sets.push_back(std::move(set));
    } else {
      io = 1;
    }
    call = newCall();
    // Passing r.entries along lets storeRunCallbacks find the set to open; it is 0 after a
    // failure, when no set was stored.
    queueItem(call, STORE_RESULT_SCORES_DOWNLOADED, r, io, r.entries);
  }
  logCall(STORE_CALL_DOWNLOAD, name, request, rangeStart, rangeEnd, call);
  return call;
}

int32_t storeGetDownloadedLeaderboardEntry(uint64_t entries, int32_t index, StoreLeaderboardEntry* out,
                                           int32_t* details, int32_t detailsMax) {
  if (!has(STORE_INTERFACE_USER_STATS) || !entries || !out || index < 0) return 0;
  for (const EntrySet& e : gService->sets) {
    if (e.handle != entries) continue;
    // A set exists from the call on, but reads only once its result was delivered.
    if (!e.expiresAfterRun || static_cast<size_t>(index) >= e.set.entries.size()) return 0;
    const StoreDbEntry& row = e.set.entries[static_cast<size_t>(index)];
    *out = {row.user, row.rank, row.score, row.detailCount, 0};
    if (details && detailsMax > 0) {
      // Copies no more than the caller has room for, while out keeps the full count: 5 details
      // with detailsMax 3 copy 3 and report 5.
      const int32_t n = std::min(detailsMax, row.detailCount);
      // The rows of a set share one details array, and detailsAt is where this row's part begins.
      std::copy_n(e.set.details.begin() + row.detailsAt, n, details);
    }
    return 1;
  }
  return 0;
}

// [SECTION] Friends

const char* storeGetFriendPersonaName(uint64_t user) {
  if (!has(STORE_INTERFACE_FRIENDS)) return "";
  // Shared by all name lookups, so a caller that needs two names must copy the first. It is
  // separate from the achievement text, so neither overwrites the other.
  std::string& out = gService->personaText;
  out.clear();
  if (StoreDb* db = database()) storeDbPersona(db, user, &out);
  return out.c_str();
}

void storeActivateGameOverlayToUser(const char* dialog, uint64_t user) {
  if (!has(STORE_INTERFACE_FRIENDS)) return;
  // Asks for room for both items, so an opening is never queued without its closing.
  const bool room = gService->queue.size() + 2 <= static_cast<size_t>(STORE_QUEUE_MAX);
  if (room) {
    queueItem(0, STORE_CALLBACK_OVERLAY_ACTIVATED, StoreOverlayActivated{1, 0}, 0, 0);
    // The extra run puts the closing after the opening: called at run 4 with latency 1, they
    // arrive at runs 5 and 6.
    queueItem(0, STORE_CALLBACK_OVERLAY_ACTIVATED, StoreOverlayActivated{0, 0}, 0, 0, 1);
  }
  logCall(STORE_CALL_OVERLAY, dialog ? dialog : "", static_cast<int64_t>(user), room ? 1 : 0, 0, 0);
}

// [SECTION] Call log

uint64_t storeCallLogCount() { return gService ? gService->logCount : 0; }

int32_t storeCallLogGet(uint64_t index, StoreCallLogEntry* out) {
  // With 10 calls logged and, say, 4 kept, indexes 6 to 9 can be read; 5 is refused because 10 - 5
  // exceeds 4. Testing index against logCount first keeps the subtraction from wrapping.
  if (!gService || !out || index >= gService->logCount || gService->logCount - index > STORE_CALL_LOG_KEPT)
    return 0;
  *out = gService->log[index % STORE_CALL_LOG_KEPT];
  return 1;
}

// [SECTION] Test hooks

int32_t storeTestQueueCallback(int32_t callbackId, const void* data, uint32_t size) {
  if (!gService || queueFull() || size > kItemBytes || (size && !data)) return 0;
  // call stays 0, so the item goes to the registered callbacks rather than to a binding.
  QueueItem item{};
  item.due = gService->run + static_cast<uint64_t>(gService->config.latencyRuns);
  item.id = callbackId;
  item.size = size;
  if (size) std::memcpy(item.data, data, size);
  gService->queue.push_back(item);
  return 1;
}

void storeTestSetOffline(int32_t offline) {
  // Affects later calls only; items already queued are still delivered.
  if (gService) gService->config.offline = offline ? 1 : 0;
}

// Opens the database if nothing has yet, after which storeSetDatabaseFolder is refused.
StoreDb* storeTestDatabase() { return gService ? database() : nullptr; }

uint64_t storeTestRuns() { return gService ? gService->run : 0; }

// Items taken by a run in progress have left the queue and are not counted.
int32_t storeTestPending() { return gService ? static_cast<int32_t>(gService->queue.size()) : 0; }

int32_t storeTestLiveEntrySets() { return gService ? static_cast<int32_t>(gService->sets.size()) : 0; }

StoreWarningHook storeTestWarningHook() { return gService ? gService->warningHook : nullptr; }

int32_t storeTestOverlayPosition() { return gService ? gService->overlayPosition : -1; }

// Returns the earlier sink so that a caller can put it back; null sends messages to stderr again.
StoreMessageSink storeSetMessageSink(StoreMessageSink sink) {
  StoreMessageSink previous = gSink;
  gSink = sink;
  return previous;
}
