// The store layer over the real local store (in memory), stepped frame by frame through
// the frame tick's two store steps.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/memory/heap.h"
#include "frontend/achievements.h"
#include "frontend/leaderboard_client.h"
#include "frontend/steam_layer.h"
#include "platform/store/store.h"
#include "platform/store/store_db.h"
#include "platform/store/store_internal.h"

namespace layertest {

// The listener lists live on heap 4.
class MemoryEnvironment : public testing::Environment {
public:
  void SetUp() override { ASSERT_EQ(memStartUp(32u << 20, 1u << 20), 1); }
  void TearDown() override { memShutDown(); }
};
inline testing::Environment* const registeredMemory = testing::AddGlobalTestEnvironment(new MemoryEnvironment);

// What a leaderboard listener heard, and whether it was inside one of the test's calls.
struct Heard {
  int32_t op;
  LeaderboardResult data;
  bool insideCall;
  uint64_t run;
};

inline std::vector<Heard>& heard() {
  static std::vector<Heard> h;
  return h;
}
inline bool& insideCall() {
  static bool inside = false;
  return inside;
}

inline int32_t recordListener(LeaderboardListener* row, int32_t) {
  heard().push_back({row->op, *row->data, insideCall(), storeTestRuns()});
  return 1;
}

inline LeaderboardListener plainListener(LeaderboardListenerFn fn, int32_t user = 0) {
  LeaderboardListener row{};
  row.fn = fn;
  row.user = user;
  row.plainFunction = 1;
  return row;
}

// A call made by the test: no listener may run inside it.
template <typename F>
auto call(F f) {
  insideCall() = true;
  auto r = f();
  insideCall() = false;
  return r;
}

inline StoreConfig memoryConfig(int32_t latency) {
  StoreConfig c;
  storeConfigDefaults(&c);
  c.databasePath = ":memory:";
  c.latencyRuns = latency;
  return c;
}

class StoreLayerTest : public testing::Test {
protected:
  // Store, layer start-up and PreLoad's registrations, with the recording listener.
  void start(const StoreConfig& config, bool preLoad = true) {
    heard().clear();
    ASSERT_EQ(storeInit(&config), 1);
    if (steamInitialize() && preLoad) {
      steamPreLoadRegister();
      leaderboardAddListener(plainListener(recordListener));
    }
  }

  void TearDown() override {
    steamLayerShutdown();
    storeShutdown();
    achievementTableReset();
    lbBoard = 0;
    leaderboardLayerState = 0;
  }

  // The frame tick's store steps (5 and 7), n times.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      leaderboardFrameTick();
      steamFrameTick();
    }
  }

  // Frames until the listener heard `count` results (at most `limit` frames).
  void framesUntilHeard(size_t count, int limit = 50) {
    for (int i = 0; i < limit && heard().size() < count; ++i) frames(1);
  }

  // The store calls logged from `from` on.
  static std::vector<StoreCallLogEntry> callsSince(uint64_t from) {
    std::vector<StoreCallLogEntry> out;
    for (uint64_t i = from; i < storeCallLogCount(); ++i) {
      StoreCallLogEntry e;
      if (storeCallLogGet(i, &e)) out.push_back(e);
    }
    return out;
  }

  // Only the leaderboard calls (find, upload, download).
  static std::vector<StoreCallLogEntry> leaderboardCallsSince(uint64_t from) {
    std::vector<StoreCallLogEntry> out;
    for (const StoreCallLogEntry& e : callsSince(from))
      if (e.kind == STORE_CALL_FIND || e.kind == STORE_CALL_UPLOAD || e.kind == STORE_CALL_DOWNLOAD) out.push_back(e);
    return out;
  }

};

} // namespace layertest
