// The program's trace (see trace.h).

#include "game/app/trace.h"

#include <cstdarg>
#include <cstdlib>

#include "foundation/text/name_hash.h"
#include "media/audio/audio_manager.h"
#include "platform/store/store.h"
#include "ui/focus.h"
#include "ui/widget.h"

namespace {

std::FILE* g_file = nullptr;
bool g_ownsFile = false;
int64_t g_frame = 0;
uint64_t g_storeNext = 0;

constexpr int32_t kTopLevelSwitcher = nameHash("TopLevelSwitcher");

void onSwitch(const ClWidget* switcher, const ClWidget* target) {
  if (!switcher || switcher->nameHash != kTopLevelSwitcher || !target) return;
  appTrace("screen", "%s", target->name ? target->name : "?");
}

void onSound(const char* name) { appTrace("sound", "%s", name ? name : "?"); }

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
  // Calls made before the trace opened are not this run's flow.
  g_storeNext = storeCallLogCount();
}

void uninstall() {
  uiSetSwitchObserver(nullptr);
  ClAudioManager::setPlayObserver(nullptr);
}

} // namespace

void appTraceOpen() {
  const char* path = std::getenv("PELLMORA_TRACE");
  if (!path || !path[0] || g_file) return;
  g_file = std::fopen(path, "w");
  if (!g_file) {
    std::fprintf(stderr, "Pellmora: the trace file %s cannot be written; running untraced\n", path);
    return;
  }
  g_ownsFile = true;
  std::setvbuf(g_file, nullptr, _IOLBF, 0);
  install();
}

void appTraceOpenStream(std::FILE* stream) {
  if (g_file && g_ownsFile) std::fclose(g_file);
  g_file = stream;
  g_ownsFile = false;
  if (g_file) install();
  else uninstall();
}

void appTraceClose() {
  if (!g_file) return;
  appTraceStoreCalls();
  uninstall();
  if (g_ownsFile) std::fclose(g_file);
  g_file = nullptr;
  g_ownsFile = false;
}

int32_t appTraceActive() { return g_file ? 1 : 0; }

void appTraceSetFrame(int64_t frame) { g_frame = frame; }
int64_t appTraceFrame() { return g_frame; }

void appTrace(const char* kind, const char* detailFormat, ...) {
  if (!g_file) return;
  char detail[512];
  va_list args;
  va_start(args, detailFormat);
  std::vsnprintf(detail, sizeof detail, detailFormat, args);
  va_end(args);
  std::fprintf(g_file, "%lld %s %s\n", static_cast<long long>(g_frame), kind, detail);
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
