// Key binding through the scripted keyboard: the capture's hold-offs, keys held from the
// click, swaps within a group, the back block, and the prompts after a binding.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/settings/settings.h"
#include "foundation/text/name_hash.h"
#include "frontend/key_binding.h"
#include "frontend/prompts.h"
#include "media/input/input.h"
#include "media/input/input_internal.h"
#include "media/input/mapper.h"
#include "platform/input/input_script.h"
#include "tests/frontend/screens_fixture.h"

namespace {

using screenstest::ScreensTest;

// Positions in userProfile->keys. They must agree with what keyActionIndex returns for the
// matching names, or a test would read another action's key.
constexpr int32_t kIndexInGameA = 11;
constexpr int32_t kIndexInGameC = 13;
constexpr int32_t kIndexLbMode = 20;
constexpr int32_t kIndexLbSelect = 21;
constexpr int32_t kIndexMenuSelect = 5;
// Key codes as the profile stores them, the same numbers keyCodeName takes.
constexpr int32_t kKeyReturn = 28;
constexpr int32_t kKeyZ = 44;
constexpr int32_t kKeyX = 45;

// Slot source for the prompt test: slot 0 is the one expected to show key names and no glyph.
int32_t keyboardSlot() { return 0; }

// Capture state, settings, input backends and prompts are globals, so SetUp and TearDown both
// reset the capture; one left open by a test would carry on into the next.
class KeysTest : public ScreensTest {
public:
  void SetUp() override {
    ScreensTest::SetUp();
    keyBindingReset();
    ASSERT_EQ(settingsInit(), 1);
    std::string text = "  widget ZANT_Options_KeyYellow\n";
    for (const char* name : kKeyActionNames) {
      // Longer than a record name may be: the layout names the widget by its hash.
      text += "  widget v" + std::to_string(keyActionIndex(name)) + " hash=val_" + name + "\n    layout textLayout 0 40 " +
              std::to_string(static_cast<int>(keyActionIndex(name)) * 10) + " 3\n";
    }
    loadScreens({"Options", "OptionsKeys", "MainMenu"}, text);
  }
  // Input closes first, and only if a test opened it through startKeys. The backends are
  // uninstalled before devices_ is reset because they point into that object.
  void TearDown() override {
    if (inputIsReady()) inputShutdown();
    inputMapperClearStacks();
    inputInstallBackends(nullptr, nullptr);
    inputSetCurrentActionSet(0);
    devices_.reset();
    frontEndPromptsSetSlotSource(nullptr);
    frontEndPromptsClear();
    keyBindingReset();
    settingsShutdown();
    ScreensTest::TearDown();
  }
  // Installs the scripted devices before inputInitialize. The first frame() after this plays
  // script frame 0, so a script line "6 key X down" takes effect in the sixth frame after that
  // one. devices_ keeps a pointer to script_, which therefore has to outlive it.
  void startKeys(const std::string& script) {
    std::string error;
    ASSERT_TRUE(script_.parse(script.data(), script.size(), "keys.script", false, &error)) << error;
    devices_ = std::make_unique<ClScriptedInput>(&script_);
    inputInstallBackends(devices_->keyboard(), devices_->controllers());
    ASSERT_EQ(inputInitialize(), 1);
  }
  // One frame: the keyboard poll, then the page's tick.
  void frame() {
    inputFrameUpdate(1.0f / 60.0f);
    ZANT_OnTickOptionsKeys(nullptr, nullptr);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void click(const char* action) { callText(ZANT_OnClickSetKey, nullptr, action); }
  // A missing widget fails the test here; a widget without text gives "(none)", which can't be
  // mistaken for the single space shown during a capture.
  static std::string valueText(const char* action) {
    const ClWidget* widget = uiFindWidgetByHash(nameHash((std::string("val_") + action).c_str()));
    EXPECT_NE(widget, nullptr) << action;
    const char* text = widget ? widget->getString("dynamicText") : nullptr;
    return text ? text : "(none)";
  }

  ClInputScript script_;
  std::unique_ptr<ClScriptedInput> devices_;
};

TEST_F(KeysTest, BindingInGameAOnXSwapsInGameCToZ) {
  startKeys("6 key X down\n7 key X up\n");
  frame();
  click("E_GSSIDIGA_IN_GAME_A");
  EXPECT_TRUE(w("ZANT_Options_KeyYellow")->visible) << "the prompt shows while capturing";
  EXPECT_EQ(valueText("E_GSSIDIGA_IN_GAME_A"), " ");
  EXPECT_EQ(takeSounds(), std::vector<std::string>{"UIMove"});
  // Runs script frames 1 to 8, so the press at 6 and the release at 7 both fall inside.
  frames(8);
  EXPECT_EQ(userProfile->keys[kIndexInGameA], kKeyX);
  EXPECT_EQ(userProfile->keys[kIndexInGameC], kKeyZ) << "the other in-game action gets the old key";
  EXPECT_EQ(valueText("E_GSSIDIGA_IN_GAME_A"), "X");
  EXPECT_EQ(valueText("E_GSSIDIGA_IN_GAME_C"), "Z");
  EXPECT_FALSE(w("ZANT_Options_KeyYellow")->visible);
  EXPECT_EQ(keyCaptureAction[0], 0);
}

// Leaderboard select already holds Return. Binding mode to the same key leaves both entries at 28,
// unlike the in-game group, where the other action receives the old key.
TEST_F(KeysTest, LeaderboardKeysAreStoredWithoutSwapping) {
  startKeys("6 key Return down\n7 key Return up\n");
  frame();
  click("E_GSSIDIGA_LEADERBOARD_MODE");
  frames(8);
  EXPECT_EQ(userProfile->keys[kIndexLbMode], kKeyReturn);
  EXPECT_EQ(userProfile->keys[kIndexLbSelect], kKeyReturn) << "select keeps Return too";
}

TEST_F(KeysTest, AKeyHeldFromTheClickBindsOnlyAfterAReleaseAndANewPress) {
  startKeys("0 key Return down\n12 key Return up\n16 key Return down\n17 key Return up\n");
  frame();
  click("E_GSSIDIGA_MENU_SELECT");
  frames(14); // to frame 14: Return held, then released
  EXPECT_NE(keyCaptureAction[0], 0) << "the held key was not taken";
  EXPECT_EQ(keysHeldAtCapture[0], -1) << "its release was seen";
  // Return is also the default for this action, so another code is written first; otherwise the
  // last check would pass even if the second press stored nothing.
  userProfile->keys[kIndexMenuSelect] = 57;
  frames(4);
  EXPECT_EQ(keyCaptureAction[0], 0);
  EXPECT_EQ(userProfile->keys[kIndexMenuSelect], kKeyReturn);
}

// Z is 44 and X is 45. Both go down in script frame 6, and 45 is the one stored.
TEST_F(KeysTest, TwoKeysInOneFrameBindTheHigherCode) {
  startKeys("6 key Z down\n6 key X down\n7 key Z up\n7 key X up\n");
  frame();
  click("E_GSSIDIGA_IN_GAME_B");
  frames(8);
  EXPECT_EQ(userProfile->keys[12], kKeyX);
}

TEST_F(KeysTest, BackIsBlockedDuringACaptureAndForTwoFramesAfter) {
  startKeys("8 key X down\n9 key X up\n");
  frame();
  screenSwitch("OptionsKeys");
  callText(ZANT_OnBackButtonSetKeys, nullptr, "Options");
  EXPECT_EQ(lastSwitch(), "Options") << "idle: back works";
  // Overwrites the recorded switch, so a later "Options" can come only from the back handler
  // called in the loop.
  screenSwitch("OptionsKeys");
  click("E_GSSIDIGA_IN_GAME_B");
  int boundAt = -1;
  // Back is tried after each frame's tick. If the capture is seen closed at f = 8, the tries at 8,
  // 9 and 10 are refused and the one at 11 goes through.
  for (int f = 1; f <= 14; ++f) {
    frame();
    if (boundAt < 0 && keyCaptureAction[0] == 0) boundAt = f;
    callText(ZANT_OnBackButtonSetKeys, nullptr, "Options");
    const bool allowed = lastSwitch() == "Options";
    if (allowed) {
      EXPECT_GE(boundAt, 1) << "frame " << f;
      EXPECT_EQ(f - boundAt, 3) << "back returns in the third frame after the binding";
      break;
    }
  }
  // Catches the case where back is refused in all 14 frames, which would leave the loop without
  // checking anything.
  EXPECT_EQ(lastSwitch(), "Options");
}

// An unknown name must not fall back to index 0, so the test also plays a key press and checks
// that entry 0 is unchanged afterwards.
TEST_F(KeysTest, AnUnknownActionStartsNoCapture) {
  startKeys("4 key X down\n5 key X up\n");
  frame();
  const int32_t before = userProfile->keys[0];
  click("E_GSSIDIGA_NOT_AN_ACTION");
  click("");
  EXPECT_EQ(keyCaptureAction[0], 0);
  EXPECT_FALSE(w("ZANT_Options_KeyYellow")->visible);
  frames(8);
  EXPECT_EQ(userProfile->keys[0], before) << "action 0 keeps its key";
  EXPECT_TRUE(takeSounds().empty());
}

TEST_F(KeysTest, KeyNamesAndNotSet) {
  struct Row {
    int32_t code;
    const char* name;
  };
  // 144 and 145 sit on either side of the last named code; from there on, and for negative codes,
  // the name is "Not Set".
  const Row rows[] = {{0, ""},           {1, "esc"},         {28, "Return"},         {44, "Z"},
                      {57, "Space"},     {93, ""},           {121, "Arrow Up"},      {144, "Media Select"},
                      {145, "Not Set"},  {200, "Not Set"},   {-1, "Not Set"}};
  for (const Row& r : rows) EXPECT_STREQ(keyCodeName(r.code), r.name) << r.code;
  userProfile->keys[3] = PROFILE_KEY_NOT_SET;
  ZANT_SetKeysValues(nullptr, nullptr);
  EXPECT_EQ(valueText("E_GSSIDIGA_MENU_RIGHT"), "Not Set");
  EXPECT_EQ(valueText("E_GSSIDIGA_MENU_UP"), "Arrow Up");
}

TEST_F(KeysTest, KeyboardPromptsNameTheNewKey) {
  startKeys("6 key X down\n7 key X up\n");
  frame();
  frontEndPromptsSetSlotSource(keyboardSlot);
  frontEndRefreshButtonPrompts();
  EXPECT_STREQ(promptName[0], "Return") << "select";
  EXPECT_EQ(promptGlyph(0), nullptr) << "no glyph for a keyboard";
  click("E_GSSIDIGA_MENU_SELECT");
  // No second call to frontEndRefreshButtonPrompts is made: the new name has to reach the prompts
  // through the binding itself.
  frames(8);
  EXPECT_STREQ(promptName[0], "X");
  EXPECT_STREQ(promptName[1], "Backspace") << "back";
  EXPECT_STREQ(promptName[5], "Space") << "start";
}

TEST_F(KeysTest, DefaultKeysRestoreTheTable) {
  userProfile->keys[kIndexInGameA] = 99;
  ZANT_OnClickDefaultKeys(nullptr, nullptr);
  EXPECT_EQ(userProfile->keys[kIndexInGameA], kKeyZ);
  EXPECT_EQ(valueText("E_GSSIDIGA_IN_GAME_A"), "Z");
}

} // namespace
