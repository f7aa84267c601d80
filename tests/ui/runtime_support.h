// Shared pieces of the UI runtime tests: a journal of every event dispatched on a widget
// that has it (the UI's dispatch observer), and the fixture that starts the UI with the
// system and grid callbacks, the window focused and both clocks at 1/60 s.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/audio/audio_manager.h"
#include "media/audio/audio_manager_internal.h"
#include "tests/ui/ui_fixture.h"
#include "tests/ui/ui_journal.h"
#include "ui/callbacks.h"
#include "ui/focus.h"
#include "ui/grid.h"
#include "ui/pointer.h"

namespace uitest {

class RuntimeTest : public UiTest {
public:
  void SetUp() override {
    withSystemCallbacks() = true;
    journal() = Journal{};
    UiTest::SetUp();
    ClAudioManager::resumeForFocusGain();
    uiSetDispatchObserver(observe);
    uiSetClockSteps(kFrame, kFrame);
  }
  void TearDown() override {
    uiSetDispatchObserver(nullptr);
    audioManagerResetFocus();
    UiTest::TearDown();
  }

  // Compiles text as layout `name`, loads it and forgets the journal of the load.
  void loadText(const std::string& name, const std::string& text) {
    putText(name, text);
    ASSERT_EQ(load(name), 1) << (debugLines().empty() ? "" : debugLines().back());
    take();
  }
  static ClWidget* w(const char* name) {
    ClWidget* widget = uiFindWidget(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  static void ticks(int n) {
    for (int i = 0; i < n; ++i) uiTick();
  }
  // The widget of the first focus entry's name, or "-".
  static std::string focusName() {
    const UiFocusEntry* e = uiFocusEntryAt(0);
    return e && e->widget->name ? e->widget->name : "-";
  }
};

} // namespace uitest
