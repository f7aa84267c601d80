// The registry, the menu auto-repeat and prompt device, the main menu and the quit dialog.
#include "tests/frontend/frontend_fixture.h"

#include <set>

#include "game/modes/game_modes_internal.h"
#include "media/input/mapper.h"
#include "ui/callbacks.h"

namespace {

using fetest::FrontEndTest;

// [SECTION] Registry

using Registry = FrontEndTest;

// The names come from three lists and are looked up by hash, the way the rest of the test does it.
// System and grid callbacks enter only the total count, not the name set.
TEST_F(Registry, EveryNameOfBothListsResolvesAndThePairsShareOneFunction) {
  EXPECT_EQ(uiCallbackCount(), UI_SYSTEM_CALLBACK_COUNT + FRONTEND_WIDGET_TYPE_CALLBACKS + UI_GRID_CALLBACK_COUNT +
                                   FRONTEND_CALLBACKS);
  // A set drops duplicates, so a name that stands in two lists makes its size fall short of the
  // sum expected below.
  std::set<std::string> names;
  for (const char* n : kUiWidgetCallbackNames) names.insert(n);
  for (const char* n : kUiSplashCallbackNames) names.insert(n);
  for (const FrontEndCallbackRow& row : kFrontEndCallbacks) names.insert(row.name);
  EXPECT_EQ(names.size(), size_t(FRONTEND_WIDGET_TYPE_CALLBACKS + FRONTEND_CALLBACKS)) << "a name is listed twice";
  for (const std::string& n : names) {
    const UiCallbackEntry* e = uiFindCallback(nameHash(n.c_str()));
    // A fatal check, because the next line reads through the pointer.
    ASSERT_NE(e, nullptr) << n;
    EXPECT_NE(e->fn, nullptr) << n;
  }
  // Two names of a pair are separate entries, so the function pointers are compared and not the
  // entries.
  for (const auto& pair : kFrontEndSharedPairs) {
    const UiCallbackEntry* a = uiFindCallback(nameHash(pair[0]));
    const UiCallbackEntry* b = uiFindCallback(nameHash(pair[1]));
    ASSERT_TRUE(a && b) << pair[0];
    EXPECT_EQ(a->fn, b->fn) << pair[0] << " and " << pair[1];
  }
  // The alignment constants have to equal the hashes of the one-letter strings. If the hash
  // function changed without them, text alignment given by letter would stop matching.
  EXPECT_EQ(textAlignLeftHash, nameHash("L"));
  EXPECT_EQ(textAlignRightHash, nameHash("R"));
  EXPECT_EQ(textAlignCentreHash, nameHash("C"));
  // The screens of this issue are wired to their own functions.
  for (const char* n : {"systemInGameTick", "systemInitMainMenu", "systemOnClickSelectControlDevice",
                        "systemTickSelectCharactersMenu", "systemInitResults", "systemQuit"})
    EXPECT_NE(uiFindCallback(nameHash(n))->fn, frontEndEmptyCallback) << n;
}

// Each name has to resolve to the shared empty function, and calling it must leave the shown
// screen, the sounds and the quit request as they were. A name that gains real behaviour has to
// leave this list.
TEST_F(Registry, TheNamesThatDoNothingChangeNothing) {
  for (const char* n : {"systemTickPause", "systemInitPreGame", "systemTickPreGame", "systemInitOptionsMenu",
                        "systemTickOptionsMenu", "systemInitQuitDialog", "systemTickQuitDialog", "systemTickIntroA",
                        "systemInitIntroB", "systemTickIntroB", "systemTerminateIntroA", "systemTerminateIntroB",
                        "systemSetSplashSkippingForNonFinal"}) {
    const UiCallbackEntry* e = uiFindCallback(nameHash(n));
    ASSERT_NE(e, nullptr) << n;
    EXPECT_EQ(e->fn, frontEndEmptyCallback) << n;
    // Taken anew for each name, so a failure is reported against the callback that changed the
    // screen.
    const std::string before = shown();
    e->fn(w("MainMenu"), nullptr);
    EXPECT_EQ(shown(), before) << n;
    EXPECT_TRUE(takeSounds().empty()) << n;
    EXPECT_EQ(appQuitRequested, 0) << n;
  }
}

// [SECTION] Auto-repeat and the prompt device

TEST(MenuRepeat, HeldCountAtTheBreakpoints) {
  // 0 to 0.366 s; just after, the sum of the 5-a-second segment to 3 s (13.17) plus 10 a
  // second; past 3 s the 10-a-second segment to 3000 s as well (about 29983).
  const std::pair<float, int32_t> rows[] = {{0.0f, 0},   {0.366f, 0}, {0.367f, 13},
                                            {1.0f, 19},  {3.0f, 39},  {3.01f, 29983}};
  // The expected counts are cut down to whole numbers. At 1.0 s the sum is 13.17 + (1.0 - 0.366) *
  // 10 = 19.51, giving 19; at 3.0 s it is 13.17 + 26.34 = 39.51, giving 39.
  for (auto [t, expected] : rows) EXPECT_EQ(menuHeldRepeatCount(t), expected) << t;
  // A negative hold time counts as no hold and does not give a negative count.
  EXPECT_EQ(menuHeldRepeatCount(-1.0f), 0);
}

TEST_F(FrontEndTest, DownHeldOneSecondAt60HzGivesThePressAndSevenRepeats) {
  plugKeyboard(0);
  uiLastEventSource = 0;
  // The repeat state is global. Clearing it removes any hold left by an earlier test, so frame 0
  // counts as a fresh press.
  std::memset(&menuRepeatState, 0, sizeof menuRepeatState);
  // The hold time grows by this step each frame. The expected frame numbers below hold only for 60
  // Hz.
  systemClock.dt = 1.0f / 60.0f;
  std::vector<int32_t> pressFrames;
  for (int32_t f = 0; f < 60; ++f) {
    nextInputFrame();
    // Written after nextInputFrame, so the value lands in the frame that the auto-repeat reads
    // next. The action stays at 1 in all 60 frames, as a key held down.
    actions_[0][ACTION_DOWN].frame[inputFrameIndex] = 1.0f;
    menuAutoRepeatVertical();
    // Read after the auto-repeat has run. As the action is never released, a press after frame 0
    // can only be a repeat. For example, the count reaches 14 at 0.366 + 0.083 = 0.449 s, and
    // frame 26 is the first past it with 27/60 = 0.45 s.
    if (inputActionPressedInSlot(0, ACTION_DOWN)) pressFrames.push_back(f);
  }
  // The press, then a repeat once the hold passes 0.366 s (frame 21: 22/60 s), and each
  // time the count passes the next whole number: every 0.1 s from 0.449 s on.
  EXPECT_EQ(pressFrames, (std::vector<int32_t>{0, 21, 26, 32, 38, 44, 50, 56}));
}

TEST_F(FrontEndTest, PromptDeviceCandidates) {
  // Players with a mapper: only the stack's depth is read.
  for (int32_t p : {1, 3, 5}) inputMapperStacks[p].count = 1;
  struct Row {
    std::vector<int32_t> withInput;
    int32_t shown;
    int32_t expected;
  };
  // With several slots giving input the choice is neither simply the lowest nor the highest: 5
  // wins over 1, yet 1 wins over 3 when 3 is shown. With no input the shown slot stays.
  for (const Row& r : {Row{{1, 5}, -1, 5}, Row{{1, 3}, 3, 1}, Row{{3, 5}, 3, 3}, Row{{}, 5, 5}}) {
    nextInputFrame();
    for (int32_t s : r.withInput) actions_[s][ACTION_SELECT].frame[inputFrameIndex] = 1.0f;
    // Set before each update, because the outcome can depend on the slot already shown, as the row
    // without input proves.
    promptDeviceSlot = r.shown;
    frontEndUpdatePromptDevice();
    EXPECT_EQ(promptDeviceSlot, r.expected) << r.withInput.size();
  }
  // The counts claim mappers that were never pushed, so they return to 0 before other code in this
  // process uses the stacks.
  for (int32_t p : {1, 3, 5}) inputMapperStacks[p].count = 0;
  promptDeviceSlot = -1;
}

// [SECTION] Main menu and quit dialog

TEST_F(FrontEndTest, TheTwoPlayerButtonFollowsTheSlotCount) {
  plugKeyboard(0);
  call(systemTickMainMenu);
  // The fallback is 0, so reading 1 proves that the tick really wrote the property.
  EXPECT_EQ(w("mainMenu_twoPlayersButton")->getIntOr("disabled", 0), 1);
  plugPad(1, fetest::kPadA);
  call(systemTickMainMenu);
  EXPECT_EQ(w("mainMenu_twoPlayersButton")->getIntOr("disabled", 0), 0);
  // The button has to be disabled again when a device goes, so the tick must work out the state
  // anew and not just enable it once.
  unplug(1);
  call(systemTickMainMenu);
  EXPECT_EQ(w("mainMenu_twoPlayersButton")->getIntOr("disabled", 0), 1);
}

TEST_F(FrontEndTest, RememberedEntriesCountControllersAndComparesCodesWithoutCase) {
  plugKeyboard(0);
  plugPad(1, fetest::kPadA);
  // Stored under a lower-case code and recalled under upper case. The stored index stays 1, but
  // with a single pad connected the focus goes to the one-player button.
  call(systemStoreAsPrevSelectedIndex, {textArg("mm"), intArg(1)});
  EXPECT_EQ(menuEntryMainMenu, 1);
  call(systemSwitchToPrevSelectedIndex, {textArg("MM")});
  EXPECT_EQ(uiFocusFor(UI_SOURCE_ANY), w("mainMenu_onePlayerButton")) << "one pad: the one-player entry";
  call(systemStoreAsPrevSelectedIndex, {textArg("MM"), intArg(3)});
  call(systemSwitchToPrevSelectedIndex, {textArg("MM")});
  EXPECT_EQ(uiFocusFor(UI_SOURCE_ANY), w("mainMenu_leaderboardsButton"));
  // Any stored integer: outside the tables it counts as the first entry.
  for (int32_t bad : {7, 99, -7}) {
    // The main menu gets 5 in the first round and the options get 7, while the failure text prints
    // 7 for both. The other two rounds use the same value for both menus.
    call(systemStoreAsPrevSelectedIndex, {textArg("MM"), intArg(bad == 7 ? 5 : bad)});
    call(systemSwitchToPrevSelectedIndex, {textArg("MM")});
    EXPECT_EQ(uiFocusFor(UI_SOURCE_ANY), w("mainMenu_onePlayerButton")) << bad;
    call(systemStoreAsPrevSelectedIndex, {textArg("op"), intArg(bad)});
    call(systemSwitchToPrevSelectedIndex, {textArg("OP")});
    // The remembered options entry itself reads 0 after the store and the switch, so the bad value
    // does not linger.
    EXPECT_EQ(menuEntryOptions, 0) << bad;
  }
  // If an unknown code fell through to the main menu, the 2 would show up in its entry, which the
  // loop above left at 0.
  call(systemStoreAsPrevSelectedIndex, {textArg("XX"), intArg(2)});
  EXPECT_EQ(menuEntryMainMenu, 0) << "other codes: nothing";
}

TEST_F(FrontEndTest, PlayerCountAndDeviceModeTakeOnlyTheirValues) {
  call(systemMainMenuSetNumPlayers, {intArg(2)});
  EXPECT_EQ(gamePlayerCount, 2);
  // The 2 set before makes the refusal visible: a count of 3 is ignored and not clamped or reset.
  call(systemMainMenuSetNumPlayers, {intArg(3)});
  EXPECT_EQ(gamePlayerCount, 2);
  // An unknown mode must leave the screen alone. The valid mode 1 then both records the reason and
  // switches the screen.
  call(systemMainMenuHandleSwitchToControlDeviceSelection, {intArg(7)});
  EXPECT_EQ(shown(), "MainMenu");
  call(systemMainMenuHandleSwitchToControlDeviceSelection, {intArg(1)});
  EXPECT_EQ(selectDeviceReason, 1);
  EXPECT_EQ(shown(), "SelectControlDevice");
}

TEST_F(FrontEndTest, TheQuitDialogReturnsToItsOriginAndQuitOnlyLatches) {
  call(systemMainMenuOnQuitButton);
  EXPECT_EQ(shown(), "QuitDialog");
  call(systemCancelQuitDialog);
  EXPECT_EQ(shown(), "MainMenu");
  // The second round starts from another screen, so a cancel that went to a fixed screen would
  // fail one of the two rounds.
  uiSwitchTopLevel("Pause");
  call(systemOnPauseQuitGame);
  EXPECT_EQ(shown(), "QuitDialog");
  call(systemCancelQuitDialog);
  EXPECT_EQ(shown(), "Pause");
  call(systemOnPauseQuitGame);
  // Quitting only raises the request flag. The dialog stays up, and the frame tick reports the end
  // by returning 0.
  call(systemQuit);
  EXPECT_EQ(appQuitRequested, 1);
  EXPECT_EQ(shown(), "QuitDialog") << "no screen changes";
  EXPECT_EQ(appFrameTick(1.0f / 60.0f), 0) << "the loop ends after this frame";
}

TEST_F(FrontEndTest, BackButtonPlaysCancelAndSwitches) {
  call(systemMainMenuOnOptionsButton);
  EXPECT_EQ(shown(), "Options");
  // Drops the sounds made while opening the options, so the list checked below holds only what the
  // back button played.
  takeSounds();
  call(ZANT_OnBackButton, {textArg("MainMenu")});
  EXPECT_EQ(shown(), "MainMenu");
  EXPECT_EQ(takeSounds(), std::vector<std::string>{"UICancel"});
  call(ZANT_OnBackButton, {textArg("NoSuchScreen")});
  EXPECT_EQ(shown(), "MainMenu") << "a missing target switches nothing";
}

} // namespace
