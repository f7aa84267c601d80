// The front end as the game runs it, for the screen tests: a scratch package holding the
// game layout (compiled from content/ui at test time), a bank with the front end's sound
// events, the demo cartridge as the project's ROM and its two start states; the audio
// manager over a manual null sink with a record of every event it started; the UI with
// the real registrar; the local store in memory with the store layer registered as
// PreLoad and the atlas job do; a live profile; the emulator host ready. Devices are
// given to slots by hand and actions written into the slots' own arrays (the seam the
// mappers write), so each test says exactly what a player pressed.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/concurrency/task_thread.h"
#include "foundation/files/file.h"
#include "foundation/memory/allocator.h"
#include "foundation/memory/heap.h"
#include "foundation/settings/settings.h"
#include "frontend/callback_registry.h"
#include "frontend/leaderboard_client.h"
#include "frontend/screens.h"
#include "frontend/screens_internal.h"
#include "frontend/steam_layer.h"
#include "game/app/app.h"
#include "game/app/frame.h"
#include "game/host/emu_host.h"
#include "game/modes/game_modes.h"
#include "game/profile/profile.h"
#include "game/session/session.h"
#include "media/audio/audio_manager.h"
#include "media/audio/audio_manager_internal.h"
#include "media/input/controllers.h"
#include "media/input/input.h"
#include "platform/fatal.h"
#include "platform/store/store.h"
#include "platform/store/store_internal.h"
#include "tests/platform/audio/audio_test_support.h"
#include "tests/support/scratch_package.h"
#include "tests/support/test_support.h"
#include "ui/focus.h"
#include "ui/layout.h"
#include "ui/layout_writer.h"
#include "ui/ui.h"
#include "ui/widget.h"

namespace fetest {

class MemoryEnvironment : public testing::Environment {
public:
  void SetUp() override { ASSERT_EQ(memStartUp(96u << 20, 40u << 20), 1); }
  void TearDown() override { memShutDown(); }
};
inline testing::Environment* const registered = testing::AddGlobalTestEnvironment(new MemoryEnvironment);

inline void quietFatal(const char*, const char*) {}

inline std::vector<std::string>& sounds() {
  static std::vector<std::string> list;
  return list;
}
inline void recordSound(const char* name) { sounds().emplace_back(name); }

// The sound events of the screens, each one short sound.
inline constexpr const char* kEvents[] = {"UISelect", "UICancel", "UIMove", "UIM_CharacterSelectMusic",
                                          "IGM_Dorran", "IGM_Selvik", "IGM_Toboro"};

constexpr uint64_t kKeyboardHandle = INPUT_HANDLE_ALL;
constexpr uint64_t kPadA = 0xA1;
constexpr uint64_t kPadB = 0xB2;
constexpr uint64_t kPadC = 0xC3;

class FrontEndTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(package_.open("frontend"));
    ASSERT_EQ(settingsInit(), 1);
    setSettings("ROM pellmora_demo\n");
    previousFatal_ = platformSetFatalHook(quietFatal);
    std::vector<ArchiveWriterItem> items;
    BankSpec spec;
    spec.buses.push_back(BankBusSpec{"bus:/", "", 1.0f});
    for (const char* name : kEvents) {
      BankEventSpec event;
      event.path = std::string("event:/") + name;
      spec.events.push_back(event);
    }
    BankSound sound;
    sound.frames.assign(2 * AUDIO_BLOCK_FRAMES, 4000);
    spec.sounds.push_back(sound);
    items.push_back(testsupport::packageItem("Audio\\Master Bank.bank", audiotest::buildBank(spec)));
    items.push_back(testsupport::packageItem("Audio\\Master Bank.strings.bank", audiotest::buildBank(BankSpec{})));
    std::vector<uint8_t> layout;
    std::string error;
    ASSERT_TRUE(euiWriterCompileFile(std::string(PELLMORA_SOURCE_DIR) + "/content/ui/ZV_TheGame.txt", &layout, &error)) << error;
    items.push_back(testsupport::packageItem("UI\\ZV_TheGame.eui", layout));
    if (withCartridge()) {
      for (auto [name, path] : {std::pair{"ROMs\\pellmora_demo.bin", PELLMORA_DEMO_ROM},
                                {"ROMs\\E58TT983D", PELLMORA_START_STATE_1P},
                                {"ROMs\\FJDKWI834JK2F2", PELLMORA_START_STATE_2P}}) {
        items.push_back(testsupport::packageItem(name, testsupport::readFileBytes(path)));
        ASSERT_GT(items.back().content.size(), 0x200u) << path << " was not built";
      }
    }
    ASSERT_NO_FATAL_FAILURE(package_.mount(items));

    audioManagerSetSinkChoice(audiotest::manualNullSink);
    audioManagerResetFocus();
    ASSERT_EQ(ClAudioManager::initialize(), 1);
    ASSERT_EQ(ClAudioManager::loadMetadataContainer("Master Bank.strings"), 1);
    ASSERT_EQ(ClAudioManager::loadMetadataContainer("Master Bank"), 1);
    ClAudioManager::resumeForFocusGain();
    sounds().clear();
    ClAudioManager::setPlayObserver(recordSound);

    StoreConfig config;
    storeConfigDefaults(&config);
    config.databasePath = ":memory:";
    config.latencyRuns = 0;
    ASSERT_EQ(storeInit(&config), 1);
    ASSERT_EQ(steamInitialize(), 1);
    steamPreLoadRegister();

    ASSERT_EQ(threadsInit(), 1);
    ASSERT_EQ(profileCreateDefault(), 1);
    gameSessionAttachProfile(userProfile);
    gameLoadSessionData();

    uiSetCallbackRegistrar(uiRegisterAllCallbacks);
    ASSERT_EQ(uiInit(), 1);
    ASSERT_EQ(uiLoadGameLayout(), 1);
    uiSetClockSteps(1.0f / 60.0f, 1.0f / 60.0f);
    gameplayClock.dt = 1.0f / 60.0f;
    systemClock.dt = 1.0f / 60.0f;
    frontEndAtlasLoadRegister();

    std::memset(actions_, 0, sizeof actions_);
    inputSlots = DeviceSlotTable{};
    for (int32_t s = 0; s < INPUT_SLOT_COUNT; ++s) {
      inputActionArrays[s] = actions_[s];
      inputSlots.order[s] = static_cast<uint8_t>(s);
    }
    inputHoldOffFrames = 0;
    ASSERT_EQ(emuHostInit(), 1);
    resetFrontEndState();
    uiSwitchTopLevel("MainMenu");
  }

  void TearDown() override {
    emuHostShutdown();
    uiShutdown();
    uiSetCallbackRegistrar(nullptr);
    for (ActionEntry*& a : inputActionArrays) a = nullptr;
    inputSlots = DeviceSlotTable{};
    leaderboardScreenRelease();
    steamLayerShutdown();
    storeShutdown();
    leaderboardLayerState = 0;
    gameReleaseSessionData();
    gameSessionAttachProfile(nullptr);
    gameSessionPairs = GameSessionPairs{};
    gameSession = GameSession{};
    // A save the unlock asked for ends, and its thread is joined, before the record goes.
    profileSaveWait();
    threadsShutdown();
    profileFreeSaveBuffers();
    profileFree();
    ClAudioManager::setPlayObserver(nullptr);
    ClAudioManager::shutdown();
    audioManagerSetSinkChoice(nullptr);
    audioManagerResetFocus();
    resetFrontEndState();
    platformSetFatalHook(previousFatal_);
    settingsShutdown();
    package_.close();
  }

  // What the layout is: the game's own unless a test says otherwise.
  virtual bool withCartridge() { return true; }

  static void resetFrontEndState() {
    gamePlayerCount = 0;
    selectDeviceReason = 0;
    deviceSelectActive = 0;
    lostControllerPlayers[0] = lostControllerPlayers[1] = 0;
    deviceChoices[0] = deviceChoices[1] = DeviceChoice{};
    reselectPlayer = -1;
    for (int32_t& r : rememberedDevices) r = -1;
    rememberedDeviceCount = 0;
    menuEntryMainMenu = menuEntryOptions = -1;
    optionsFromMainMenu = quitFromMainMenu = 1;
    pauseMenuOpen = 0;
    appQuitRequested = 0;
    unlockedThisRun = 0;
    resultsUploadDone = resultsOwnEntryRanked = resultsAroundRequested = 0;
    debounceFramesSet(0);
    hdStage = HdStageState{};
  }

  void setSettings(const std::string& text) {
    settingsText_ = text;
    settingsInit();
    settingsSetText(settingsText_.data(), settingsText_.size());
    settingsParse();
  }

  // Slot `slot` holds a device: the keyboard (type 1, the all-ones handle) or a pad.
  static void plugKeyboard(int32_t slot) {
    inputSlots.type[slot] = INPUT_SLOT_KEYBOARD;
    inputSlots.handle[slot] = kKeyboardHandle;
    inputSlots.connected[slot] = 1;
  }
  static void plugPad(int32_t slot, uint64_t handle) {
    inputSlots.type[slot] = INPUT_SLOT_CONTROLLER;
    inputSlots.handle[slot] = handle;
    inputSlots.connected[slot] = 1;
  }
  static void unplug(int32_t slot) {
    inputSlots.type[slot] = INPUT_SLOT_NONE;
    inputSlots.handle[slot] = 0;
    inputSlots.connected[slot] = 0;
  }

  // Next input frame: the current values become the previous ones, nothing held.
  void nextInputFrame() {
    inputFrameIndex = static_cast<uint8_t>(1 - inputFrameIndex);
    for (auto& slot : actions_)
      for (ActionEntry& a : slot) a.frame[inputFrameIndex] = 0.0f;
  }
  // A press of `action` on `slot`: a frame of nothing, then a frame with it held.
  void press(int32_t slot, int32_t action) {
    nextInputFrame();
    nextInputFrame();
    actions_[slot][action].frame[inputFrameIndex] = 1.0f;
  }

  static std::vector<std::string> takeSounds() {
    std::vector<std::string> s = sounds();
    sounds().clear();
    return s;
  }

  // The screen "TopLevelSwitcher" shows, or "-".
  static std::string shown() {
    const ClWidget* sw = uiFindWidget("TopLevelSwitcher");
    if (!sw) return "-";
    for (int32_t i = 0; i < sw->switchEntries.count; ++i) {
      const UiSwitchEntry& e = sw->switchEntries.items[i];
      if (e.state == UI_SWITCH_SHOWN && e.child && e.child->name) return e.child->name;
    }
    return "-";
  }
  static ClWidget* w(const char* name) {
    ClWidget* widget = uiFindWidget(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  static std::string str(const char* widget, const char* value) {
    const ClWidget* x = w(widget);
    const char* s = x ? x->getString(value) : nullptr;
    return s ? s : "(none)";
  }
  static int32_t visible(const char* widget) {
    const ClWidget* x = w(widget);
    return x ? x->visible : -1;
  }
  static void call(UiCallback fn, std::vector<UiEventArg> args = {}) {
    UiEventCall c{args.data(), static_cast<int32_t>(args.size()), 0};
    fn(nullptr, &c);
  }
  static UiEventArg intArg(int32_t v) {
    UiEventArg a{UI_ARG_INT, {}, nullptr};
    std::memcpy(a.value, &v, 4);
    return a;
  }
  static UiEventArg textArg(const char* text) { return UiEventArg{UI_ARG_TEXT, {}, text}; }

  ActionEntry actions_[INPUT_SLOT_COUNT][INPUT_ACTION_COUNT];
  testsupport::ScratchPackage package_;
  PlatformFatalHook previousFatal_ = nullptr;
  std::string settingsText_;
};

} // namespace fetest
