// The options screen over a started UI: volume steps reaching the groups and the
// emulator, the display mode's working copy, the display-mode step over injected lists,
// the once-per-run restart message and the profile written back to USR-DATA.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "foundation/text/name_hash.h"
#include "frontend/options_screen.h"
#include "game/app/language.h"
#include "game/host/emu_host.h"
#include "media/audio/audio_manager.h"
#include "platform/window/window.h"
#include "tests/frontend/screens_fixture.h"

namespace {

using screenstest::ScreensTest;

// Sets the option working copies, the restart latch and the emulator volume to known values before
// each test, as they are globals shared by the whole run. The extra widgets are the ones the
// option callbacks write to, plus the main menu button that supplies the focus colours.
class OptionsTest : public ScreensTest {
public:
  void SetUp() override {
    ScreensTest::SetUp();
    optionsFullscreen = 0;
    optionsVolume = 100;
    optionsRumble = 1;
    restartMessageShown = 0;
    emuHostSoundVolume = 1.0f;
    loadScreens({"MainMenu", "Options", "FullscreenRestartMessage", "Pause"},
                "  widget Options_VolumeValue\n  widget Options_fullscreenValue\n  widget Options_resolutionValue\n"
                "  widget Options_rumbleValue\n  widget options_volume_arrowLeft\n  widget options_volume_arrowRight\n"
                "  widget mainMenu_onePlayerButton\n    colour textColor_rollover 0xFF102030\n"
                "    colour textColor_on 0xFFA0B0C0\n");
  }
  void TearDown() override {
    // Removes an injected display list so that it does not reach the next test.
    windowSetFakeDisplays(nullptr);
    emuHostSoundVolume = 1.0f;
    for (int32_t g = 0; g < 4; ++g) ClAudioManager::volumeGroup(g)->volume = 1.0f;
    ScreensTest::TearDown();
  }
};

TEST_F(OptionsTest, VolumeStepsClampAndReachTheGroupsAndTheEmulator) {
  struct Row {
    int32_t start;
    bool up;
    int32_t expected;
  };
  // Steps are 10 wide and clamp at both ends: 95 up would be 105 and becomes 100, and 5 down would
  // be -5 and becomes 0. Starting values need not be multiples of 10.
  const Row rows[] = {{100, true, 100}, {95, true, 100}, {50, true, 60}, {50, false, 40},
                      {5, false, 0},    {0, false, 0},   {0, true, 10}};
  for (const Row& row : rows) {
    // Writing the value directly reaches no group; the step below has to pass it on.
    optionsVolume = row.start;
    (row.up ? ZANT_VolumeUp : ZANT_VolumeDown)(nullptr, nullptr);
    EXPECT_EQ(optionsVolume, row.expected) << row.start;
    // The percentage is scaled by the global gain: a volume of 60 gives 0.6 times that gain. The
    // emulator gets the same product as the groups.
    const float level = static_cast<float>(row.expected) * ClAudioManager::globalGain() * 0.01f;
    for (int32_t g = 0; g < 4; ++g) EXPECT_FLOAT_EQ(ClAudioManager::volumeGroup(g)->volume, level) << "group " << g;
    EXPECT_FLOAT_EQ(emuHostSoundVolume, level) << "the emulator's sound follows at once";
    // Taking the sounds empties the list, so each row sees only its own.
    EXPECT_EQ(takeSounds(), std::vector<std::string>{"UIMove"}) << "the move sound plays even at a limit";
  }
  EXPECT_FLOAT_EQ(ClAudioManager::volumeGroup(4)->volume, 1.0f) << "groups past 3 are not the options'";
}

// The profile's display mode is reduced to a yes or no, so the number does not survive the round
// trip: mode 1 is read as full screen and written back as 0, mode 3 is read as windowed and
// written back as 2.
TEST_F(OptionsTest, DisplayModeOneShowsYesAndIsWrittenBackAsFullScreen) {
  userProfile->displayMode = 1;
  userProfile->volume = 70;
  userProfile->rumble = 0;
  // Fills the working copies from the profile. It has to run before the values are shown, or the
  // widgets would still show the state from SetUp.
  ZANT_OptionsProfileToTemp(nullptr, nullptr);
  EXPECT_EQ(optionsFullscreen, 1);
  EXPECT_EQ(optionsVolume, 70);
  ZANT_SetOptionValues(nullptr, nullptr);
  // Yes and no are set as hashes of text names, to be shown in the current language, while the
  // volume is set as finished text.
  EXPECT_EQ(w("Options_fullscreenValue")->getInt("localizedID"), nameHash("options_yes"));
  EXPECT_EQ(w("Options_rumbleValue")->getInt("localizedID"), nameHash("options_no"));
  EXPECT_EQ(std::u16string(w("Options_VolumeValue")->getDynamicUnicodeText()), u"70%");
  ZANT_OptionsTempToProfile(nullptr, nullptr);
  EXPECT_EQ(userProfile->displayMode, 0);
  userProfile->displayMode = 3;
  ZANT_OptionsProfileToTemp(nullptr, nullptr);
  EXPECT_EQ(optionsFullscreen, 0) << "any other mode is windowed";
  ZANT_OptionsTempToProfile(nullptr, nullptr);
  EXPECT_EQ(userProfile->displayMode, 2);
}

TEST_F(OptionsTest, ResolutionShowsTheProfileSizeOrTheBackBuffer) {
  userProfile->width = 1280;
  userProfile->height = 720;
  ZANT_SetOptionValues(nullptr, nullptr);
  EXPECT_EQ(std::u16string(w("Options_resolutionValue")->getDynamicUnicodeText()), u"1280x720");
}

TEST_F(OptionsTest, RestartMessageOnlyAtTheFirstDisplayChangeOfTheRun) {
  ZANT_FullscreenDown(nullptr, nullptr);
  // The message replaces the options screen on the first change, and the latch checked next keeps
  // it from coming back.
  EXPECT_EQ(lastSwitch(), "FullscreenRestartMessage");
  EXPECT_EQ(restartMessageShown, 1);
  // Goes back by hand, so a second message would show up as a newer switch.
  screenSwitch("Options");
  ZANT_FullscreenUp(nullptr, nullptr);
  ZANT_ResolutionUp(nullptr, nullptr);
  ZANT_ResolutionDown(nullptr, nullptr);
  EXPECT_EQ(lastSwitch(), "Options") << "no second message in one run";
  EXPECT_EQ(optionsFullscreen, 1);
  // Each of the four presses plays the move sound, including the one that opened the message.
  EXPECT_EQ(takeSounds(), (std::vector<std::string>{"UIMove", "UIMove", "UIMove", "UIMove"}));
}

// The latch is shared by both display options, so the resolution needs a test in which it is
// pressed first.
TEST_F(OptionsTest, FirstResolutionPressAlsoShowsTheMessage) {
  ZANT_ResolutionUp(nullptr, nullptr);
  EXPECT_EQ(lastSwitch(), "FullscreenRestartMessage");
}

TEST_F(OptionsTest, FocusColoursComeFromTheMainMenuButton) {
  ZANT_VolumeOnFocus(nullptr, nullptr);
  // The colours have their top bit set, so they are compared as unsigned values. They equal the
  // two colours given to the button in SetUp, rollover for focus and on for the loss of it.
  EXPECT_EQ(static_cast<uint32_t>(w("options_volume_arrowLeft")->getInt("textColor")), 0xFF102030u);
  EXPECT_EQ(static_cast<uint32_t>(w("Options_VolumeValue")->getInt("textColor")), 0xFF102030u);
  ZANT_VolumeLoseFocus(nullptr, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(w("options_volume_arrowRight")->getInt("textColor")), 0xFFA0B0C0u);
}

TEST_F(OptionsTest, CancelGoesToTheNamedScreenOrThePause) {
  int32_t fromMainMenu = 1;
  // Registers a pointer and not a value: changing the local variable below changes the outcome
  // without registering again.
  screenSetOptionsOriginFlag(&fromMainMenu);
  callText(systemOptionsOnCancel, nullptr, "MainMenu");
  EXPECT_EQ(lastSwitch(), "MainMenu");
  fromMainMenu = 0;
  // The same screen name is passed as before, but with the flag at 0 the pause screen wins over
  // it.
  callText(systemOptionsOnCancel, nullptr, "MainMenu");
  EXPECT_EQ(lastSwitch(), "Pause");
  // The pointer refers to a local variable, so it is withdrawn before the test returns.
  screenSetOptionsOriginFlag(nullptr);
  EXPECT_EQ(takeSounds(), (std::vector<std::string>{"UICancel", "UICancel"}));
}

// Builds a display mode from its size and its refresh as a fraction; the denominator of 1 makes
// whole rates short to write.
WindowDisplayMode mode(int32_t w, int32_t h, uint32_t num, uint32_t den = 1) {
  return WindowDisplayMode{w, h, num, den, WINDOW_FORMAT_R8G8B8A8_UNORM, 0};
}

TEST(DisplayModeStep, NextAreaAtItsHighestRefresh) {
  // The list is deliberately unsorted. Steps go by area, so 1024x768 (786432 pixels) comes below
  // 1280x720 (921600) although it is taller.
  const WindowDisplayMode modes[] = {mode(1920, 1080, 60),   mode(1280, 720, 60), mode(1280, 720, 144),
                                     mode(1280, 720, 120),   mode(1024, 768, 75), mode(2560, 1440, 60000, 1001),
                                     mode(3840, 2160, 30),   mode(800, 600, 0, 0), mode(1600, 900, 0, 1)};
  // Start size, direction and windowed flag, then the expected size and refresh. A refresh of -1
  // means that there was no further step and the size stays.
  struct Row {
    int32_t w, h, direction;
    int32_t windowed;
    int32_t ew, eh;
    float refresh;
  };
  const Row rows[] = {
      {1920, 1080, -1, 0, 1600, 900, 60.0f},      // a refresh of 0 counts as 60 Hz
      {1600, 900, -1, 0, 1280, 720, 144.0f},      // the highest of three refreshes
      {1280, 720, -1, 0, 1024, 768, 75.0f},
      {1024, 768, -1, 0, 800, 600, 60.0f},        // 0 / 0 also counts as 60
      {800, 600, -1, 0, 800, 600, -1.0f},         // past the smallest: unchanged, -1
      {1920, 1080, 1, 0, 2560, 1440, 60000.0f / 1001.0f},
      {2560, 1440, 1, 0, 3840, 2160, 30.0f},
      {3840, 2160, 1, 0, 3840, 2160, -1.0f},
      {1920, 1080, 1, 1, 1920, 1080, -1.0f},      // windowed: nothing above the desktop
      {2560, 1440, -1, 1, 1920, 1080, 60.0f},
  };
  for (const Row& r : rows) {
    // The desktop is 1920x1080, which caps upward steps only when windowed. Stepping down from a
    // larger size still works, as the last row shows.
    const DisplayModeStepResult got = displayModeStepIn(modes, 9, 1920, 1080, r.windowed, r.w, r.h, r.direction);
    EXPECT_EQ(got.width, r.ew) << r.w << "x" << r.h << " dir " << r.direction;
    EXPECT_EQ(got.height, r.eh) << r.w << "x" << r.h << " dir " << r.direction;
    EXPECT_FLOAT_EQ(got.refresh, r.refresh) << r.w << "x" << r.h << " dir " << r.direction;
  }
}

TEST(DisplayModeStep, OfTwoShapesOfOneAreaTheFirstInListOrder) {
  // 1200x800 and 1600x600 both have 960000 pixels, so they form a single step. The size comes from
  // the first entry and the refresh from the best of the three, so the result may be a pair that
  // no single mode offers.
  const WindowDisplayMode modes[] = {mode(1200, 800, 60), mode(1600, 600, 75), mode(1200, 800, 50)};
  DisplayModeStepResult got = displayModeStepIn(modes, 3, 4000, 4000, 0, 1920, 1080, -1);
  EXPECT_EQ(got.width, 1200);
  EXPECT_EQ(got.height, 800);
  EXPECT_FLOAT_EQ(got.refresh, 75.0f) << "the refresh is the best of the area, whatever the shape";
  // Coming from below, the same entry is chosen, so the tie does not depend on the direction.
  got = displayModeStepIn(modes, 3, 4000, 4000, 0, 640, 480, 1);
  EXPECT_EQ(got.width, 1200);
}

TEST(DisplayModeStep, EmptyListAndTheModeLimit) {
  // A null list with a count of 5 has to be taken as empty and not read.
  EXPECT_FLOAT_EQ(displayModeStepIn(nullptr, 5, 1920, 1080, 0, 1280, 720, 1).refresh, -1.0f);
  std::vector<WindowDisplayMode> many(600, mode(640, 480, 60));
  // The modes that are seen are all 640x480, smaller than the start of 800x600. If entry 520 were
  // seen, the step up would give 1920x1080.
  many[520] = mode(1920, 1080, 60); // past the 511 modes asked for
  const DisplayModeStepResult got = displayModeStepIn(many.data(), 600, 4000, 4000, 0, 800, 600, 1);
  EXPECT_EQ(got.width, 800) << "modes past 511 are never seen";
  EXPECT_FLOAT_EQ(got.refresh, -1.0f);
}

TEST_F(OptionsTest, ResolutionStepsTheInjectedDisplayList) {
  // Starts from the default fake displays and replaces only the modes of the first output, so the
  // other fields stay usable.
  WindowDisplayList list = windowDefaultFakeDisplays();
  list[0].outputs[0].modes = {mode(1920, 1080, 60), mode(1280, 720, 60), mode(1280, 720, 100)};
  windowSetFakeDisplays(&list);
  optionsFullscreen = 1;
  userProfile->width = 1920;
  userProfile->height = 1080;
  ZANT_ResolutionDown(nullptr, nullptr);
  EXPECT_EQ(userProfile->width, 1280);
  EXPECT_EQ(userProfile->height, 720);
  // Of the two 1280x720 modes the one with 100 Hz wins and is stored in the profile.
  EXPECT_EQ(userProfile->refresh, 100);
  ZANT_ResolutionDown(nullptr, nullptr);
  EXPECT_EQ(userProfile->width, 1280) << "the smallest keeps its size";
  // The result without a step is stored as well, so the profile holds a refresh of -1 beside a
  // valid size.
  EXPECT_EQ(userProfile->refresh, -1);
}

TEST_F(OptionsTest, TempToProfileWritesTheSaveFile) {
  // The path is copied below without its terminating zero, so the cleared buffer has to supply it.
  std::memset(profileSaveFolder.narrow, 0, sizeof profileSaveFolder.narrow);
  const std::string saveFolder = dir + "/";
  std::memcpy(profileSaveFolder.narrow, saveFolder.data(), saveFolder.size());
  optionsVolume = 100;
  for (int i = 0; i < 3; ++i) ZANT_VolumeDown(nullptr, nullptr);
  ZANT_rumbleDown(nullptr, nullptr);
  ZANT_OptionsTempToProfile(nullptr, nullptr);
  // The save may still be running when the call returns; reading the file before this wait could
  // find it missing or incomplete.
  profileSaveWait();
  std::ifstream in(dir + "/USR-DATA", std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file is the plain memory image of the profile, which is why it can be copied straight into
  // the structure.
  ASSERT_EQ(bytes.size(), sizeof(UserProfile));
  UserProfile saved;
  std::memcpy(&saved, bytes.data(), sizeof saved);
  // Three steps from 100 give 70. The display mode of 2 comes from the windowed setting made in
  // SetUp.
  EXPECT_EQ(saved.volume, 70);
  EXPECT_EQ(saved.rumble, 0);
  EXPECT_EQ(saved.displayMode, 2);
  EXPECT_FLOAT_EQ(emuHostSoundVolume, 0.7f * ClAudioManager::globalGain());
}

} // namespace
