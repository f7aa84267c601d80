// The front-end screens over a started UI: the screens' callbacks registered (with the
// system and grid callbacks), the live profile, the sounds the screens play, and layouts
// compiled from text into the scratch folder. The switch history tells which screen the
// last switch showed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/concurrency/task_thread.h"
#include "frontend/front_screens.h"
#include "frontend/screen_support.h"
#include "game/profile/profile.h"
#include "tests/ui/ui_fixture.h"
#include "ui/focus.h"

namespace screenstest {

// The task threads the profile's save runs on.
class ThreadsEnvironment : public testing::Environment {
public:
  void SetUp() override { ASSERT_EQ(threadsInit(), 1); }
  void TearDown() override { threadsShutdown(); }
};
inline testing::Environment* const registeredThreads = testing::AddGlobalTestEnvironment(new ThreadsEnvironment);

inline std::vector<std::string>& sounds() {
  static std::vector<std::string> heard;
  return heard;
}
inline void hear(const char* event) { sounds().emplace_back(event); }

class ScreensTest : public uitest::UiTest {
public:
  void SetUp() override {
    ASSERT_EQ(profileCreateDefault(), 1);
    uitest::withSystemCallbacks() = true;
    for (const FrontScreenCallback& row : kFrontScreenCallbacks) uitest::registrations().push_back({row.name, row.fn});
    sounds().clear();
    previousObserver_ = screenSetSoundObserver(hear);
    uitest::UiTest::SetUp();
  }
  void TearDown() override {
    // Saves finish (they hold the file lock) and their buffers go before the UI's heap check.
    profileSaveWait();
    threadsJoinAll();
    threadsReap();
    profileFreeSaveBuffers();
    uitest::UiTest::TearDown();
    screenSetSoundObserver(previousObserver_);
    profileFree();
  }

  // Compiles and loads a layout; its load events fire.
  void loadLayout(const std::string& name, const std::string& text) {
    putText(name, text);
    ASSERT_EQ(load(name), 1) << (uitest::debugLines().empty() ? "" : uitest::debugLines().back());
  }
  // A switcher "TopLevelSwitcher" over the named screens (plain widgets), plus extra
  // lines at the root's indentation + 2.
  void loadScreens(const std::vector<std::string>& screens, const std::string& extra = "") {
    std::string text = "widget Front\n  widget TopLevelSwitcher\n";
    for (const std::string& s : screens) text += "    widget " + s + "\n";
    text += "    switch";
    for (const std::string& s : screens) text += " " + s;
    text += "\n" + extra;
    loadLayout("Screens", text);
  }
  static ClWidget* w(const char* name) {
    ClWidget* widget = uiFindWidget(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // The screen the last top-level switch showed ("-" before any).
  static std::string lastSwitch() {
    return uiSwitchHistory[0] && uiSwitchHistory[0]->name ? uiSwitchHistory[0]->name : "-";
  }
  static std::vector<std::string> takeSounds() {
    std::vector<std::string> s = sounds();
    sounds().clear();
    return s;
  }
  // Runs a callback as a layout call with one text argument.
  static void callText(UiCallback fn, ClWidget* self, const char* text) {
    UiEventArg arg{};
    arg.type = UI_ARG_TEXT;
    arg.text = text;
    UiEventCall call{&arg, 1, 0};
    fn(self, &call);
  }

  ScreenSoundObserver previousObserver_ = nullptr;
};

} // namespace screenstest
