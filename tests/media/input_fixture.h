// Shared set-up of the input tests: memory, settings, the timer pool, and the input stack
// over scripted devices. A frame runs as the shell runs it: the input poll, rumble, the
// clocks' step (timers on the game clock), then every player's mapper.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/memory/allocator.h"
#include "foundation/memory/heap.h"
#include "foundation/settings/settings.h"
#include "foundation/time/timers.h"
#include "media/input/controllers.h"
#include "media/input/input.h"
#include "media/input/input_internal.h"
#include "media/input/keyboard.h"
#include "media/input/mapper.h"
#include "media/input/monkey.h"
#include "media/input/rumble.h"
#include "media/input/text_entry.h"
#include "platform/input/input_script.h"
#include "tests/foundation/memory_environment.h"

namespace inputtest {

constexpr float kFrame = 1.0f / 60.0f;

inline int32_t heapChunks() {
  HeapStats s{};
  heapGetStats(HEAP_SYSTEM_SLOW, &s);
  return s.usedChunks;
}

// Counts PM_ASSERT failures instead of aborting.
inline int& assertHits() {
  static int hits = 0;
  return hits;
}
inline void countAssert(const char*, const char*, int) { ++assertHits(); }

class InputTest : public ::testing::Test {
protected:
  void SetUp() override {
    baseline_ = heapChunks();
    ASSERT_EQ(settingsInit(), 1);
    timerPoolInit();
    monkeyInit();
    rumbleInit();
  }

  void TearDown() override {
    stop();
    monkeySetTree(nullptr);
    monkeySetDetectorHook(nullptr, nullptr);
    monkeyShutdown();
    rumbleShutdown();
    timerPoolInit();
    keyboardSetIgnore(0);
    keyboardSetTextEntryRouting(0);
    inputSetKeyBindings(nullptr);
    settingsShutdown();
    pmAssertSetHandler(nullptr);
    EXPECT_EQ(heapChunks(), baseline_) << "input left heap-4 blocks behind";
  }

  // project.ini text for this test (before start()).
  void settings(const std::string& text) {
    settingsText_ = text;
    settingsSetText(settingsText_.data(), settingsText_.size());
    ASSERT_EQ(settingsParse(), 1);
  }

  // Starts input over scripted devices playing `script`; the menus mapper goes on the
  // first `players` players' stacks. The rumble gate opens.
  void start(const std::string& script, int32_t players = INPUT_PLAYER_COUNT) {
    std::string error;
    ASSERT_TRUE(script_.parse(script.data(), script.size(), "test.script", true, &error)) << error;
    devices_ = std::make_unique<ClScriptedInput>(&script_);
    inputInstallBackends(devices_->keyboard(), devices_->controllers());
    ASSERT_EQ(inputInitialize(), 1);
    for (int32_t p = 0; p < players; ++p) inputMapperPush(p, inputMapperMenus());
    rumbleSetGate(1);
  }

  void stop() {
    if (inputIsReady()) inputShutdown();
    inputMapperClearStacks();
    inputInstallBackends(nullptr, nullptr);
    inputSetCurrentActionSet(INPUT_ACTION_SET_MENU);
    devices_.reset();
  }

  void frame(float dt = kFrame, float speed = 1.0f) {
    inputFrameUpdate(dt);
    rumbleUpdate();
    timersAdvance(dt, speed);
    inputMapperRunAll();
  }

  ClScriptedInput& devices() { return *devices_; }
  // The vibrations received so far as (handle, left, right), then forgotten.
  std::vector<ClScriptedInput::Vibration> takeVibrations() {
    std::vector<ClScriptedInput::Vibration> v = devices_->vibrations();
    devices_->clearRecords();
    return v;
  }

  ClInputScript script_;
  std::unique_ptr<ClScriptedInput> devices_;
  std::string settingsText_;
  int32_t baseline_ = 0;
};

} // namespace inputtest
