// The program's trace (see trace.h).

#include "game/app/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "foundation/debug/miss_report.h"
#include "foundation/text/name_hash.h"
#include "game/app/shots.h"
#include "media/audio/audio_manager.h"
#include "platform/store/store.h"
#include "ui/focus.h"
#include "ui/widget.h"

namespace {

std::FILE* g_file = nullptr;
bool g_ownsFile = false;
// Atomic: misses are reported from loader threads too.
std::atomic<int64_t> g_frame{0};
uint64_t g_storeNext = 0;

constexpr int32_t kTopLevelSwitcher = nameHash("TopLevelSwitcher");

void onSwitch(const ClWidget* switcher, const ClWidget* target) {
  if (!switcher || switcher->nameHash != kTopLevelSwitcher || !target) return;
  appTrace("screen", "%s", target->name ? target->name : "?");
  appShotsScreenSwitched(target->name, appTraceFrame());
}

void onSound(const char* name) { appTrace("sound", "%s", name ? name : "?"); }

// The first miss of each kind and name, any thread. The names seen are kept as 64-bit
// hashes in a fixed table: no heap (the program's heaps end before static storage does);
// past 4096 distinct misses every further one is written.
constexpr uint32_t kMissSlots = 8192;
std::mutex g_missLock;
uint64_t g_missed[kMissSlots];
uint32_t g_missedCount = 0;

bool firstMiss(uint64_t hash) {
  if (hash == 0) hash = 1; // 0 marks a free slot
  for (uint32_t i = static_cast<uint32_t>(hash) % kMissSlots;; i = (i + 1) % kMissSlots) {
    if (g_missed[i] == hash) return false;
    if (g_missed[i] == 0) {
      if (g_missedCount >= kMissSlots / 2) return true;
      g_missed[i] = hash;
      ++g_missedCount;
      return true;
    }
  }
}

void onMiss(const char* kind, const char* name) {
  char key[300];
  std::snprintf(key, sizeof key, "%s %s", kind, name);
  // A name is one trace word: blanks and controls become '_'.
  for (size_t i = std::strlen(kind) + 1; key[i]; ++i)
    if (static_cast<unsigned char>(key[i]) <= ' ') key[i] = '_';
  uint64_t hash = 14695981039346656037ull; // FNV-1a
  for (const char* c = key; *c; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
  std::lock_guard<std::mutex> hold(g_missLock);
  if (firstMiss(hash)) appTrace("miss", "%s", key);
}

const char* downloadKind(int64_t request) {
  switch (request) {
  case STORE_REQUEST_GLOBAL: return "global";
  case STORE_REQUEST_AROUND_USER: return "around";
  case STORE_REQUEST_FRIENDS: return "friends";
  default: return "other";
  }
}

void install() {
  uiSetSwitchObserver(onSwitch);
  ClAudioManager::setPlayObserver(onSound);
  {
    std::lock_guard<std::mutex> hold(g_missLock);
    std::memset(g_missed, 0, sizeof g_missed);
    g_missedCount = 0;
  }
  missSetObserver(onMiss);
  // Calls made before the trace opened are not this run's flow.
  g_storeNext = storeCallLogCount();
}

void uninstall() {
  uiSetSwitchObserver(nullptr);
  ClAudioManager::setPlayObserver(nullptr);
  missSetObserver(nullptr);
}

} // namespace

void appTraceOpen() {
  appShotsOpen();
  const char* path = std::getenv("PELLMORA_TRACE");
  if (path && path[0] && !g_file) {
    g_file = std::fopen(path, "w");
    if (g_file) {
      g_ownsFile = true;
      std::setvbuf(g_file, nullptr, _IOLBF, 0);
    } else {
      std::fprintf(stderr, "Pellmora: the trace file %s cannot be written; running untraced\n", path);
    }
  }
  // Shots follow the screen switches with or without a trace file.
  if (g_file || appShotsActive()) install();
}

void appTraceOpenStream(std::FILE* stream) {
  if (g_file && g_ownsFile) std::fclose(g_file);
  g_file = stream;
  g_ownsFile = false;
  if (g_file) install();
  else uninstall();
}

void appTraceClose() {
  appShotsClose();
  uninstall();
  if (!g_file) return;
  appTraceStoreCalls();
  if (g_ownsFile) std::fclose(g_file);
  g_file = nullptr;
  g_ownsFile = false;
}

int32_t appTraceActive() { return g_file ? 1 : 0; }

void appTraceSetFrame(int64_t frame) { g_frame.store(frame, std::memory_order_relaxed); }
int64_t appTraceFrame() { return g_frame.load(std::memory_order_relaxed); }

void appTrace(const char* kind, const char* detailFormat, ...) {
  if (!g_file) return;
  char detail[512];
  va_list args;
  va_start(args, detailFormat);
  std::vsnprintf(detail, sizeof detail, detailFormat, args);
  va_end(args);
  std::fprintf(g_file, "%lld %s %s\n", static_cast<long long>(appTraceFrame()), kind, detail);
}

void appTraceStoreCalls() {
  if (!g_file) return;
  const uint64_t count = storeCallLogCount();
  // A store restarted under the trace begins its log again.
  if (g_storeNext > count) g_storeNext = 0;
  for (; g_storeNext < count; ++g_storeNext) {
    StoreCallLogEntry e;
    if (!storeCallLogGet(g_storeNext, &e) || e.call == 0) continue;
    switch (e.kind) {
    case STORE_CALL_FIND: appTrace("store", "find %s", e.name); break;
    case STORE_CALL_UPLOAD: appTrace("store", "upload %s %lld", e.name, static_cast<long long>(e.args[0])); break;
    case STORE_CALL_DOWNLOAD:
      appTrace("store", "download %s %s %lld %lld", downloadKind(e.args[0]), e.name, static_cast<long long>(e.args[1]),
               static_cast<long long>(e.args[2]));
      break;
    default: break;
    }
  }
}
