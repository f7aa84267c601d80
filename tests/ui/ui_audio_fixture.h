// The UI over a running audio manager, for tests that listen to the UI's sounds: the
// audio manager's memory and package (tests/media/audio_manager_fixture.h) with a bank of
// "UIMove" and "OtherMove", the UI with the system and grid callbacks, the journal of
// dispatched events, and layouts compiled into the scratch folder. Heap 4 is checked
// back to where it was before set-up.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio_internal.h"
#include "tests/media/audio_manager_fixture.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_journal.h"
#include "ui/callbacks.h"
#include "ui/focus.h"
#include "ui/layout_writer.h"
#include "ui/ui.h"

namespace uitest {

inline void registerRuntime() {
  uiRegisterSystemCallbacks();
  uiRegisterGridCallbacks();
}

class AudioUiTest : public managertest::ManagerTest {
public:
  void SetUp() override {
    baseline = heapChunks();
    ManagerTest::SetUp();
    BankSpec spec;
    spec.buses.push_back(BankBusSpec{"bus:/", "", 1.0f});
    for (const char* path : {"event:/UIMove", "event:/OtherMove"}) {
      BankEventSpec event;
      event.path = path;
      spec.events.push_back(event);
    }
    BankSound sound;
    sound.frames.assign(2 * AUDIO_BLOCK_FRAMES, 8000);
    spec.sounds.push_back(sound);
    mountPackage({item("Audio\\Master Bank.bank", audiotest::buildBank(spec))});
    ASSERT_EQ(ClAudioManager::initialize(), 1);
    loadBanks();
    std::filesystem::create_directories(dir + "/UI");
    journal() = Journal{};
    uiSetCallbackRegistrar(registerRuntime);
    ASSERT_EQ(uiInit(), 1);
    ClAudioManager::resumeForFocusGain();
    uiSetClockSteps(kFrame, kFrame);
    uiSetDispatchObserver(observe);
    reported() = 0;
  }

  void TearDown() override {
    uiSetDispatchObserver(nullptr);
    uiShutdown();
    uiSetCallbackRegistrar(nullptr);
    ManagerTest::TearDown();
    EXPECT_EQ(heapChunks(), baseline) << "heap-4 blocks left behind";
  }

  static int32_t heapChunks() {
    HeapStats s{};
    heapGetStats(HEAP_SYSTEM_SLOW, &s);
    return s.usedChunks;
  }

  // Compiles text into UI/<name>.eui and loads it; the journal starts after the load.
  void loadText(const std::string& name, const std::string& text) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(euiWriterCompileText(text, &image, &error)) << error;
    std::ofstream(dir + "/UI/" + name + ".eui", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Layouts are found below the working folder (rooted names are refused).
    testsupport::ScopedWorkingFolder inside(dir);
    ASSERT_TRUE(inside.ok());
    ASSERT_EQ(uiLoadLayout(".\\", name.c_str()), 1);
    take();
  }

  // The paths of the events the mixer started since the last call (one block rendered).
  static std::vector<std::string> startedSounds() {
    audiotest::EngineTest::render(AUDIO_BLOCK_FRAMES);
    std::vector<std::string> paths;
    const uint64_t total = audioStartedEventTotal();
    for (uint64_t i = reported(); i < total; ++i) {
      AudioStartedEvent e{};
      if (audioStartedEventAt(static_cast<int32_t>(i), &e)) paths.emplace_back(e.path);
    }
    reported() = total;
    return paths;
  }
  static uint64_t& reported() {
    static uint64_t n = 0;
    return n;
  }

  static ClWidget* w(const char* name) {
    ClWidget* widget = uiFindWidget(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  static std::string focus() {
    const UiFocusEntry* e = uiFocusEntryAt(0);
    return e && e->widget->name ? e->widget->name : "-";
  }

  int32_t baseline = 0;
};

} // namespace uitest
