// Button prompts over the scripted devices: key names for the keyboard, origin names and
// glyph textures for a pad, one load per prompt until its path changes; the controller
// backend's origins and glyph paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "foundation/settings/settings.h"
#include "frontend/prompts.h"
#include "media/input/controllers.h"
#include "media/input/input.h"
#include "media/input/input_internal.h"
#include "media/input/mapper.h"
#include "platform/input/controller_backend.h"
#include "platform/input/input_script.h"
#include "render/png_decoder.h"
#include "tests/frontend/screens_fixture.h"

namespace {

using screenstest::ScreensTest;

// The loader is a plain function without a place for state, so the paths it receives are kept in a
// static list. Tests share that list, and SetUp clears it.
std::vector<std::string>& loads() {
  static std::vector<std::string> paths;
  return paths;
}
// A texture record per alias, as the texture map keeps one per name.
ClTexture* countingLoader(const char* path, const char* alias) {
  // A map keeps the addresses of its elements when others are added, so an alias gives the same
  // pointer for the whole run.
  static std::map<std::string, int> textures;
  loads().emplace_back(path);
  int& slot = textures[alias];
  // The pointer serves only as an identity to compare. There is no texture behind it, so nothing
  // may read through it.
  return reinterpret_cast<ClTexture*>(&slot);
}

int32_t padSlot() { return 1; }

// Sets up the prompts with a counting glyph loader and a fixed glyph folder. Tests that need
// devices call start with a script; the others run without any input system.
class PromptsTest : public ScreensTest {
public:
  void SetUp() override {
    ScreensTest::SetUp();
    ASSERT_EQ(settingsInit(), 1);
    loads().clear();
    frontEndPromptsClear();
    frontEndPromptsSetGlyphLoader(countingLoader);
    ASSERT_EQ(controllerSetGlyphFolder("/opt/pellmora/glyphs"), 1);
    loadScreens({"MainMenu"}, "  widget Prompt\n    int pointSize 8\n");
  }
  void TearDown() override {
    // Not every test starts the input system, so it is shut down only where it runs.
    if (inputIsReady()) inputShutdown();
    inputMapperClearStacks();
    // The installed backends belong to the scripted devices, so they are taken out before those
    // are destroyed below.
    inputInstallBackends(nullptr, nullptr);
    inputSetCurrentActionSet(0);
    devices_.reset();
    frontEndPromptsSetGlyphLoader(nullptr);
    frontEndPromptsSetSlotSource(nullptr);
    frontEndPromptsClear();
    controllerSetGlyphFolder(nullptr);
    settingsShutdown();
    ScreensTest::TearDown();
  }
  // Parses the script and installs its devices. The script is a member because the devices keep
  // working from it after this call returns.
  void start(const std::string& script) {
    std::string error;
    ASSERT_TRUE(script_.parse(script.data(), script.size(), "pads.script", false, &error)) << error;
    devices_ = std::make_unique<ClScriptedInput>(&script_);
    inputInstallBackends(devices_->keyboard(), devices_->controllers());
    ASSERT_EQ(inputInitialize(), 1);
    // Tests look at the slots right after this call, so a few frames run first to let the
    // connections at the script's start take effect.
    for (int i = 0; i < 3; ++i) inputFrameUpdate(1.0f / 60.0f);
  }

  ClInputScript script_;
  std::unique_ptr<ClScriptedInput> devices_;
};

TEST_F(PromptsTest, APadShowsOriginNamesAndLoadsEachGlyphOnce) {
  start("0 connect 0x51 xboxone\n");
  ASSERT_EQ(inputSlots.type[1], INPUT_SLOT_CONTROLLER);
  frontEndPromptsSetSlotSource(padSlot);
  frontEndRefreshButtonPrompts();
  EXPECT_STREQ(promptName[0], "A Button") << "select";
  EXPECT_STREQ(promptName[1], "B Button") << "back";
  EXPECT_STREQ(promptName[2], "A Button") << "leaderboard select";
  EXPECT_STREQ(promptName[4], "Y Button") << "leaderboard mode";
  EXPECT_STREQ(promptName[5], "Start Button");
  EXPECT_STREQ(promptGlyphPath[0], "/opt/pellmora/glyphs/button_a.png");
  EXPECT_STREQ(promptGlyphPath[5], "/opt/pellmora/glyphs/button_start.png");
  EXPECT_EQ(loads().size(), 6u) << "each prompt loads its glyph the first time";
  // The six paths in prompt order are a, b, a, b, y and start, so four of them are distinct.
  // Repeated paths are still loaded once per prompt.
  EXPECT_EQ(std::set<std::string>(loads().begin(), loads().end()).size(), 4u);
  EXPECT_EQ(promptGlyph(0), promptGlyph(2)) << "one texture per distinct path";
  EXPECT_NE(promptGlyph(0), promptGlyph(1));
  loads().clear();
  frontEndRefreshButtonPrompts();
  EXPECT_TRUE(loads().empty()) << "unchanged paths keep their textures";
  // Overwriting the remembered path makes prompt 3 look changed. The refresh has to put the right
  // path back and load that one glyph.
  std::snprintf(promptGlyphPath[3], PROMPT_PATH_CHARS, "%s", "/elsewhere/old.png");
  frontEndRefreshButtonPrompts();
  EXPECT_EQ(loads(), std::vector<std::string>{"/opt/pellmora/glyphs/button_b.png"}) << "only the changed prompt";
}

TEST_F(PromptsTest, KeyboardNamesAndNoGlyphs) {
  start("0 connect 0x51\n");
  // The pad's prompts come first so that glyphs exist. Otherwise the check that the keyboard
  // clears them would prove nothing.
  frontEndRefreshButtonPromptsForSlot(1);
  ASSERT_NE(promptGlyph(0), nullptr);
  frontEndRefreshButtonPromptsForSlot(0);
  EXPECT_STREQ(promptName[0], "Return");
  EXPECT_STREQ(promptName[3], "Backspace") << "leaderboard cancel";
  EXPECT_STREQ(promptName[4], "Tab");
  for (int i = 0; i < PROMPT_COUNT; ++i) EXPECT_EQ(promptGlyph(i), nullptr) << i;
  callText(ZANTSetTextToButtonName, w("Prompt"), "select");
  EXPECT_STREQ(w("Prompt")->getString("dynamicText"), "Return");
  callText(ZANTSetTextToButtonName, w("Prompt"), "Select");
  EXPECT_STREQ(w("Prompt")->getString("dynamicText"), "Return") << "names compare exactly";
}

TEST_F(PromptsTest, SlotsOutsideTheTableAndEmptySlotsRefreshNothing) {
  start("");
  // A marker text: a refresh that went through would overwrite it.
  std::snprintf(promptName[0], PROMPT_NAME_CHARS, "%s", "kept");
  // The first three lie outside the slot table. Slot 5 is inside it but has no device.
  for (int32_t slot : {-1, 16, 1000, 5}) frontEndRefreshButtonPromptsForSlot(slot);
  frontEndRefreshButtonPrompts(); // no source: -1
  EXPECT_STREQ(promptName[0], "kept");
  EXPECT_TRUE(loads().empty());
}

TEST_F(PromptsTest, AGlyphPathThatDoesNotFitGivesNoGlyph) {
  // The refusal must not damage the folder already set. It reads back with a slash at its end,
  // although SetUp gave it without one.
  EXPECT_EQ(controllerSetGlyphFolder(std::string(700, 'g').c_str()), 0) << "refused, the old folder stays";
  EXPECT_STREQ(controllerGlyphFolder(), "/opt/pellmora/glyphs/");
  // The folder alone takes 21 characters, so 24 bytes cannot hold a file name as well. The result
  // is an empty string and not a path cut short.
  char small[24];
  EXPECT_EQ(controllerOriginGlyphPath(controllerOriginOfButton(0), small, sizeof small), 0);
  EXPECT_STREQ(small, "");
  char path[PROMPT_PATH_CHARS];
  // The value for no origin and the first one past the last are both refused.
  EXPECT_EQ(controllerOriginGlyphPath(CONTROLLER_ORIGIN_NONE, path, sizeof path), 0);
  EXPECT_EQ(controllerOriginGlyphPath(CONTROLLER_ORIGIN_COUNT, path, sizeof path), 0);
  ASSERT_EQ(controllerOriginGlyphPath(controllerOriginOfButton(11), path, sizeof path), 1);
  EXPECT_STREQ(path, "/opt/pellmora/glyphs/dpad_up.png");
  EXPECT_STREQ(controllerOriginName(controllerOriginOfButton(11)), "D-Pad Up");
  EXPECT_STREQ(controllerOriginName(0), "");
}

TEST_F(PromptsTest, OriginsComeFromTheActionsOwnSet) {
  start("0 connect 0x51\n");
  ClControllerBackend* pads = inputPlatform()->controllerBackend();
  int32_t origins[8] = {};
  const uint64_t menu = pads->actionSetHandle("menu_controls");
  const uint64_t board = pads->actionSetHandle("leaderboard_controls");
  EXPECT_EQ(pads->digitalActionOrigins(0x51, menu, pads->digitalActionHandle("menu_select"), origins, 8), 1);
  EXPECT_STREQ(pads->originName(origins[0]), "A Button");
  // The action exists and the pad is connected, but the action belongs to another set, so there
  // are no origins.
  EXPECT_EQ(pads->digitalActionOrigins(0x51, board, pads->digitalActionHandle("menu_select"), origins, 8), 0)
      << "not an action of that set";
  EXPECT_EQ(pads->digitalActionOrigins(0x99, menu, pads->digitalActionHandle("menu_select"), origins, 8), 0)
      << "an unknown pad";
  // An action handle of 0 and an output array with no room both give 0 origins.
  EXPECT_EQ(pads->digitalActionOrigins(0x51, menu, 0, origins, 8), 0);
  EXPECT_EQ(pads->digitalActionOrigins(0x51, menu, pads->digitalActionHandle("menu_select"), origins, 0), 0);
  // The leaderboard set does answer for its own action, so the 0 above came from the action and
  // not from the set.
  EXPECT_EQ(pads->digitalActionOrigins(0x51, board, pads->digitalActionHandle("leaderboard_mode"), origins, 8), 1);
  EXPECT_STREQ(pads->originName(origins[0]), "Y Button");
}

} // namespace

namespace {

// The glyphs the build draws beside the program: one 48 x 48 image per origin.
TEST(PromptGlyphFiles, EveryOriginHasItsImage) {
  // Starts at 1 because origin 0 stands for none and has an empty name. A new origin without an
  // image in the glyph folder fails here.
  for (int32_t origin = 1; origin < CONTROLLER_ORIGIN_COUNT; ++origin) {
    const std::string path = std::string(PELLMORA_GLYPH_DIR) + "/" + controllerOriginGlyphFile(origin);
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ClPngPixels pixels;
    uint32_t width = 0, height = 0;
    // Decoding the whole file also catches an image that exists but is damaged. The sizes below
    // are checked only once this has succeeded.
    ASSERT_EQ(pngDecode(&pixels, &width, &height, bytes.data(), bytes.size()), PNG_OK) << path;
    EXPECT_EQ(width, 48u) << path;
    EXPECT_EQ(height, 48u) << path;
  }
}

} // namespace
