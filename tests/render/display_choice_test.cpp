// Display choice, the back-buffer size, the window's place, the resolution table and the
// full-screen decision, on injected display lists with the null device (no GL).
// Still wanted: an output attached only through a remote session (no counterpart here).
#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/device_fixture.h"

namespace {

using namespace devicetest;

// [SECTION] The choice of display and mode

struct ChoiceRow {
  // Becomes the test's suffix through the lambda that closes the suite, so it must be unique there
  // and hold nothing but letters, digits and underscores.
  const char* name;
  WindowDisplayList list;
  std::vector<std::string> args;
  // Compared with the adapter's number, which is its position in the injected list; dropped
  // adapters still count towards it.
  int32_t adapter;
  // Position of the output within its adapter: the first row expects 1 because the side output is
  // listed ahead of the primary one.
  int32_t outputIndex;
  int32_t width, height;
  float hz;
};

class DisplayChoice : public DeviceTest, public testing::WithParamInterface<ChoiceRow> {};

// The choice works on what the enumeration kept and on the parsed options, so the list, the
// arguments and the enumeration all come before it.
TEST_P(DisplayChoice, ChoosesTheDocumentedMode) {
  const ChoiceRow& row = GetParam();
  displays(row.list);
  args(row.args);
  ASSERT_GT(renderEnumerateDisplays(0), 0);
  // Zeroed, so its pointers start as null. The assertion on the next line ends the test before a
  // failed choice could lead to following them.
  DisplayModeChoice c{};
  ASSERT_EQ(renderChooseDisplayMode(0, &c), 1);
  EXPECT_EQ(c.adapter->number, row.adapter);
  EXPECT_EQ(c.choice->output, row.outputIndex);
  EXPECT_EQ(c.width, row.width);
  EXPECT_EQ(c.height, row.height);
  // The tolerance lets the row's 59.94 stand for 60000/1001 = 59.9401 while still telling it from
  // 59 and 60.
  EXPECT_NEAR(c.refreshHz, row.hz, 0.01f);
  // The renderer's own record of the best rate has to agree with the mode that was handed back.
  EXPECT_NEAR(renderBestRefreshRate(), row.hz, 0.01f);
}

// Sits to the right of a 1920-wide primary output and offers the asked-for 1280 x 720 at a rate
// above every primary mode of that size, so a choice by rate alone would land here.
const WindowOutput kSideOutput = output(1920, 1080, false, {mode(1280, 720, 120)}, 1920);

// In the first row the 144 Hz mode is passed over because its size is not the one asked for, and
// the 50 Hz mode listed last does not replace 75 Hz, so list order does not decide between modes
// of one output. In the stretched row the 60 Hz centred mode stays eligible and wins over 144 Hz.
// In the fractional row a whole-number division would make both rates 59; the quotient 59.94 has
// to be kept for the second mode to win.
INSTANTIATE_TEST_SUITE_P(
    Lists, DisplayChoice,
    testing::Values(
        // The side output's 120 Hz is found first; the primary output's modes then win,
        // the faster of them last.
        ChoiceRow{"primary_output_highest_refresh",
                  {adapter("A", 4, {kSideOutput, output(1920, 1080, true, {mode(1280, 720, 60), mode(1280, 720, 75),
                                                                             mode(1920, 1080, 144), mode(1280, 720, 50)})})},
                  {"-w", "1280", "-h", "720"},
                  0, 1, 1280, 720, 75.0f},
        // An adapter with less video memory than the chosen one is not looked at, however
        // fast; one with more cannot replace a primary choice from a side output.
        ChoiceRow{"less_video_memory_skipped",
                  {adapter("big", 4u << 30, {output(1920, 1080, true, {mode(1920, 1080, 60)})}),
                   adapter("small", 1u << 30, {output(1920, 1080, true, {mode(1920, 1080, 240)})}),
                   adapter("bigger", 8u << 30, {output(1920, 1080, false, {mode(1920, 1080, 240)})})},
                  {},
                  0, 0, 1920, 1080, 60.0f},
        ChoiceRow{"stretched_modes_skipped",
                  {adapter("A", 0, {output(1920, 1080, true, {mode(1920, 1080, 144, 1, WINDOW_SCALING_STRETCHED),
                                                             mode(1920, 1080, 60, 1, WINDOW_SCALING_CENTERED)})})},
                  {},
                  0, 0, 1920, 1080, 60.0f},
        // Nothing asked: the output's desktop size is looked for.
        ChoiceRow{"desktop_size_without_a_request",
                  {adapter("A", 0, {output(2560, 1440, true, {mode(1920, 1080, 144), mode(2560, 1440, 60)})})},
                  {},
                  0, 0, 2560, 1440, 60.0f},
        ChoiceRow{"fractional_refresh",
                  {adapter("A", 0, {output(1920, 1080, true, {mode(1920, 1080, 59, 1), mode(1920, 1080, 60000, 1001)})})},
                  {},
                  0, 0, 1920, 1080, 59.94f}),
    [](const testing::TestParamInfo<ChoiceRow>& i) { return std::string(i.param.name); });

// A suffix is added where two adapters share a description, and then to both of them, counting
// from 0.
TEST_F(DeviceTest, EqualDescriptionsAreNumberedAndOthersAreNot) {
  const WindowOutput o = output(1920, 1080, true, {mode(1920, 1080)});
  displays({adapter("Mesa", 0, {o}), adapter("Mesa", 0, {o})});
  ASSERT_EQ(renderEnumerateDisplays(0), 2);
  EXPECT_EQ(std::u16string(renderDisplayAdapters()[0].name), u"Mesa (#0)");
  EXPECT_EQ(std::u16string(renderDisplayAdapters()[1].name), u"Mesa (#1)");
  // Enumerating again replaces the earlier result: the count is 2 rather than 4, and the name Mesa
  // has lost its number.
  displays({adapter("Mesa", 0, {o}), adapter("Other", 0, {o})});
  ASSERT_EQ(renderEnumerateDisplays(0), 2);
  EXPECT_EQ(std::u16string(renderDisplayAdapters()[0].name), u"Mesa");
  EXPECT_EQ(std::u16string(renderDisplayAdapters()[1].name), u"Other");
}

// Three adapters each fail for one reason and the fourth is sound, so a wrong count points at a
// filter that let something through or took too much.
TEST_F(DeviceTest, AdaptersWithoutProbeOutputsOrModesAreDropped) {
  // Has a usable output and mode, which leaves the cleared probe flag as the sole reason to drop
  // it.
  WindowAdapter noProbe = adapter("no probe", 0, {output(1920, 1080, true, {mode(1920, 1080)})});
  noProbe.probeOk = 0;
  // A rotated output does not count as usable, and it is this adapter's single output, so the
  // adapter goes with it.
  WindowOutput rotated = output(1920, 1080, true, {mode(1920, 1080)});
  rotated.rotation = WINDOW_ROTATION_ROTATE90;
  displays({noProbe, adapter("no outputs", 0, {}), adapter("rotated", 0, {rotated}),
            adapter("kept", 0, {output(1920, 1080, true, {mode(1920, 1080)})})});
  ASSERT_EQ(renderEnumerateDisplays(1), 1);
  EXPECT_EQ(std::u16string(renderDisplayAdapters()[0].name), u"kept");
  // The number is the place in the injected list, where three dropped adapters come first,
  // although the survivor sits at index 0 of the kept ones.
  EXPECT_EQ(renderDisplayAdapters()[0].number, 3);
}

// [SECTION] Device creation: sizes and placement

struct DeviceRow {
  const char* name;
  std::string settingsText;
  std::vector<std::string> args;
  int32_t resX, resY; // engine variables, 0: absent
  // Kept apart from the placement because the two can differ: with a window divisor of 2 the back
  // buffer stays 1280 x 720 while the window is 640 x 360.
  int32_t backWidth, backHeight;
  // In order: x, y, width, height and the full-screen flag.
  RenderWindowPlacement placement;
};

class DeviceSizes : public DeviceTest, public testing::WithParamInterface<DeviceRow> {};

// Settings, options and engine variables all feed the device creation, so they are in place before
// it. The list has a mode larger than the desktop, which lets the rows tell a limited size from an
// unlimited one.
TEST_P(DeviceSizes, BackBufferAndWindowAsDocumented) {
  const DeviceRow& row = GetParam();
  displays({adapter("A", 0, {output(1920, 1080, true, {mode(1280, 720), mode(1920, 1080), mode(2560, 1440), mode(800, 600)})})});
  // A fatal assertion inside settings() or args() returns from that helper alone; the test body
  // would carry on with the failure recorded.
  settings(row.settingsText);
  args(row.args);
  // The variables are left untouched when the row has 0, since writing through the returned
  // pointer is what would make them present.
  if (row.resX) {
    *engineVarGetInt("RES_X") = row.resX;
    *engineVarGetInt("RES_Y") = row.resY;
  }
  renderDeviceCreate();
  ASSERT_EQ(renderDeviceExists(), 1);
  EXPECT_EQ(renderBackBuffer().width, row.backWidth);
  EXPECT_EQ(renderBackBuffer().height, row.backHeight);
  // A window is centred across and put a quarter of the spare height down: 1280 x 720 on 1920 x
  // 1080 gives x = (1920 - 1280) / 2 = 320 and y = (1080 - 720) / 4 = 90.
  const RenderWindowPlacement& p = renderWindowPlacement();
  EXPECT_EQ(p.x, row.placement.x);
  EXPECT_EQ(p.y, row.placement.y);
  EXPECT_EQ(p.width, row.placement.width);
  EXPECT_EQ(p.height, row.placement.height);
  EXPECT_EQ(p.fullscreen, row.placement.fullscreen);
  // The fixture's hook keeps messages instead of showing them, so a complaint during creation
  // would otherwise go unnoticed.
  EXPECT_TRUE(messages().empty());
  // The desktop size stays that of the output, even in the row whose full-screen mode is 2560 x
  // 1440.
  int32_t dw = 0, dh = 0;
  renderDesktopSize(&dw, &dh);
  EXPECT_EQ(dw, 1920);
  EXPECT_EQ(dh, 1080);
}

// The width row looks like the reverse of the Resolution suite below, where HARD_FORCED_WIDTH
// beats -w. That suite checks the size looked for; here -w 800 is applied to the back buffer
// afterwards, and the height 1080 comes from the mode found. In the divisor row 1280 x 720 becomes
// a 640 x 360 window, and the placement is worked out from the smaller size: x = (1920 - 640) / 2
// = 640, y = (1080 - 360) / 4 = 180. INITIAL_WINDOW_Y_POS replaces y and leaves x centred.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceSizes,
    testing::Values(
        // The profile asks for more than the desktop: a window is limited to it.
        DeviceRow{"large_choice_limited_to_desktop", "FULLSCREEN 0\n", {}, 2560, 1440, 1920, 1080, {0, 0, 1920, 1080, 0}},
        // Full screen takes the mode as it is.
        DeviceRow{"full_screen_keeps_the_mode", "FULLSCREEN 1\n", {}, 2560, 1440, 2560, 1440, {0, 0, 2560, 1440, 1}},
        // Here the command line wins over HARD_FORCED_WIDTH (the looked-for size has no
        // height, so the desktop's mode is found).
        DeviceRow{"w_beats_hard_forced_width", "HARD_FORCED_WIDTH 1280\n", {"-fullscreen", "0", "-w", "800"}, 0, 0, 800,
                  1080, {560, 0, 800, 1080, 0}},
        DeviceRow{"window_centred_a_quarter_down", "", {"-fullscreen", "0", "-w", "1280", "-h", "720"}, 0, 0, 1280, 720,
                  {320, 90, 1280, 720, 0}},
        DeviceRow{"resolution_setting_places_at_initial_y", "RESOLUTION 720\nINITIAL_WINDOW_Y_POS 40\nFULLSCREEN 0\n", {}, 0,
                  0, 1280, 720, {320, 40, 1280, 720, 0}},
        DeviceRow{"window_divisor_shrinks_the_window", "HARD_FORCED_WINDOW_DIVISOR 2\n",
                  {"-fullscreen", "0", "-w", "1280", "-h", "720"}, 0, 0, 1280, 720, {640, 180, 640, 360, 0}},
        // A negative divisor once divided unsigned into a near-zero window.
        DeviceRow{"negative_divisor_ignored", "HARD_FORCED_WINDOW_DIVISOR -2\n",
                  {"-fullscreen", "0", "-w", "1280", "-h", "720"}, 0, 0, 1280, 720, {320, 90, 1280, 720, 0}},
        // No 1000 x 500 mode: windowed looks again with any size; -w/-h still give the
        // back buffer.
        DeviceRow{"windowed_retries_any_size", "", {"-fullscreen", "0", "-w", "1000", "-h", "500"}, 0, 0, 1000, 500,
                  {460, 145, 1000, 500, 0}}),
    [](const testing::TestParamInfo<DeviceRow>& i) { return std::string(i.param.name); });

// [SECTION] Failures that end the process

struct FailureRow {
  const char* name;
  WindowDisplayList list;
  std::vector<std::string> args;
  // A regular expression searched for in the child's stderr, so part of the message is enough.
  const char* message;
};

class DeviceFailures : public DeviceTest, public testing::WithParamInterface<FailureRow> {};

// In the threadsafe style the child starts the test binary afresh and runs this test up to the
// death statement, so SetUp, the displays and the arguments are all repeated there.
TEST_P(DeviceFailures, ShowTheAdapterMessageAndExitOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const FailureRow& row = GetParam();
  displays(row.list);
  args(row.args);
  // The stderr hook is installed inside the statement, hence in the child. Messages kept in the
  // child's memory by the fixture's usual hook would be lost when it exits.
  EXPECT_EXIT(
      {
        platformSetFatalHook(messageToStderr);
        renderDeviceCreate();
      },
      testing::ExitedWithCode(1), row.message);
}

// Differs from a usable adapter in the probe flag alone, so the failure cannot come from its
// output or mode.
WindowAdapter unprobed() {
  WindowAdapter a = adapter("A", 0, {output(1920, 1080, true, {mode(1920, 1080)})});
  a.probeOk = 0;
  return a;
}

// The full-screen row asks for the same 1000 x 500 that succeeds in a window in the suite above.
// The last row is windowed, so the missing mode does not stop it; the width of 20000 does, and it
// ends in the same adapter message.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceFailures,
    testing::Values(FailureRow{"no_adapter", {}, {}, "DirectX Issue: Could not find an appropriate DirectX 11 hardware adapter"},
                    FailureRow{"probe_failed", {unprobed()}, {}, "Could not find an appropriate DirectX 11 hardware adapter"},
                    // Full screen never retries with any size.
                    FailureRow{"full_screen_without_the_size",
                               {adapter("A", 0, {output(1920, 1080, true, {mode(1920, 1080)})})},
                               {"-fullscreen", "1", "-w", "1000", "-h", "500"},
                               "DirectX 11 Issue: Issue finding adapter for DirectX 11."},
                    // A forced size past what the device makes was never checked.
                    FailureRow{"forced_size_past_the_device_limit",
                               {adapter("A", 0, {output(1920, 1080, true, {mode(1920, 1080)})})},
                               {"-fullscreen", "0", "-w", "20000"},
                               "Issue finding adapter for DirectX 11."}),
    [](const testing::TestParamInfo<FailureRow>& i) { return std::string(i.param.name); });

// [SECTION] The resolution looked for and full screen

struct ResolutionRow {
  const char* name;
  std::string settingsText;
  std::vector<std::string> args;
  int32_t resX, resY;   // engine variables, 0: absent
  int32_t forced;       // FORCED_RESOLUTION, 0: absent
  // The result is 1 where both sides come out above zero. A width alone is still written but
  // returns 0, as in 1000 x 0, so the return value must be checked before the size is used.
  int32_t width, height, result;
};

class Resolution : public DeviceTest, public testing::WithParamInterface<ResolutionRow> {};

// No display list is injected, because the size looked for follows from settings, options and
// engine variables.
TEST_P(Resolution, FollowsTheSteps) {
  const ResolutionRow& row = GetParam();
  settings(row.settingsText);
  args(row.args);
  if (row.resX) {
    *engineVarGetInt("RES_X") = row.resX;
    *engineVarGetInt("RES_Y") = row.resY;
  }
  if (row.forced) *engineVarGetInt("FORCED_RESOLUTION") = row.forced;
  // No row expects -7, so a side the call failed to write shows up, also in the rows that return
  // 0.
  int32_t w = -7, h = -7;
  EXPECT_EQ(renderChooseResolution(&w, &h), row.result);
  EXPECT_EQ(w, row.width);
  EXPECT_EQ(h, row.height);
}

// Each source overrides single sides or the whole size. With RESOLUTION 720, HARD_FORCED_WIDTH
// 1500 and -w 1000, the code gives 1280 x 720 and the forced width then replaces just the 1280,
// ending at 1500 x 720. Without a code, -w 900 and a forced height of 700 combine to 900 x 700. An
// unknown code changes nothing, so the engine variables' 1600 x 900 survives it.
INSTANTIATE_TEST_SUITE_P(
    Rows, Resolution,
    testing::Values(ResolutionRow{"nothing", "", {}, 0, 0, 0, 0, 0, 0},
                    ResolutionRow{"engine_variables", "", {}, 1600, 900, 0, 1600, 900, 1},
                    ResolutionRow{"option_1366_ignored", "", {"-resolution", "1366"}, 0, 0, 0, 0, 0, 0},
                    ResolutionRow{"option_1080_beats_setting", "RESOLUTION 720\n", {"-resolution", "1080"}, 0, 0, 0, 1920,
                                  1080, 1},
                    ResolutionRow{"code_beats_w", "RESOLUTION 720\n", {"-w", "1000"}, 0, 0, 0, 1280, 720, 1},
                    ResolutionRow{"hard_forced_beats_code_and_w", "RESOLUTION 720\nHARD_FORCED_WIDTH 1500\n",
                                  {"-w", "1000"}, 0, 0, 0, 1500, 720, 1},
                    ResolutionRow{"code_456_wide", "RESOLUTION 456\nEMULATE_WIDE_SCREEN 1\n", {}, 0, 0, 0, 832, 456, 1},
                    ResolutionRow{"code_456", "RESOLUTION 456\n", {}, 0, 0, 0, 608, 456, 1},
                    ResolutionRow{"unknown_code_leaves_size", "RESOLUTION 1366\n", {}, 1600, 900, 0, 1600, 900, 1},
                    ResolutionRow{"forced_resolution_without_code", "", {}, 0, 0, 1050, 1680, 1050, 1},
                    ResolutionRow{"forced_resolution_after_a_code", "RESOLUTION 600\n", {}, 0, 0, 1050, 800, 600, 1},
                    ResolutionRow{"w_alone_is_half", "", {"-w", "1000"}, 0, 0, 0, 1000, 0, 0},
                    // A decimal setting is its integer part, never float bits.
                    ResolutionRow{"decimal_hard_forced", "HARD_FORCED_HEIGHT 700.9\n", {"-w", "900"}, 0, 0, 0, 900, 700, 1}),
    [](const testing::TestParamInfo<ResolutionRow>& i) { return std::string(i.param.name); });

// Codes are looked up, not computed: 1080 happens to be a height, but 1025 means 768 x 1024 and
// 9001 means 1440 x 900.
TEST_F(DeviceTest, ResolutionCodesTable) {
  const std::pair<int32_t, std::pair<int32_t, int32_t>> spot[] = {
      {69, {320, 480}}, {483, {854, 480}}, {1025, {768, 1024}}, {2048, {1536, 2048}}, {9001, {1440, 900}}};
  for (const auto& [code, size] : spot) {
    std::string text = "RESOLUTION " + std::to_string(code) + "\n";
    // Settings are initialised anew on each pass, so every code is read on its own.
    settings(text);
    int32_t w = 0, h = 0;
    EXPECT_EQ(renderChooseResolution(&w, &h), 1) << code;
    EXPECT_EQ(w, size.first) << code;
    EXPECT_EQ(h, size.second) << code;
  }
}

struct FullscreenRow {
  const char* name;
  std::string settingsText;
  std::vector<std::string> args;
  // Zero is a real value here, windowed, so absence needs a negative marker.
  int32_t engineVar; // -1: absent
  int32_t expected;
};

class Fullscreen : public DeviceTest, public testing::WithParamInterface<FullscreenRow> {};

// The answer is brought down to 0 or 1 whatever number the source held: 5 gives 1 and -3 gives 0.
TEST_P(Fullscreen, OptionThenSettingThenEngineVariable) {
  const FullscreenRow& row = GetParam();
  settings(row.settingsText);
  args(row.args);
  if (row.engineVar >= 0) *engineVarGetInt("FULLSCREEN") = row.engineVar;
  EXPECT_EQ(renderIsFullscreen(), row.expected);
}

// In the rows where an option or setting decides, the lower sources that are present say the
// opposite, so reading them in the wrong order changes the result.
INSTANTIATE_TEST_SUITE_P(Rows, Fullscreen,
                         testing::Values(FullscreenRow{"option_0_beats_setting", "FULLSCREEN 1\n", {"-fullscreen", "0"}, 1, 0},
                                         FullscreenRow{"option_5_is_1", "FULLSCREEN 0\n", {"-fullscreen", "5"}, 0, 1},
                                         FullscreenRow{"option_negative_is_0", "", {"-fullscreen", "-3"}, 1, 0},
                                         FullscreenRow{"setting_beats_variable", "FULLSCREEN 0\n", {}, 1, 0},
                                         FullscreenRow{"setting_above_0_is_1", "FULLSCREEN 2\n", {}, 0, 1},
                                         FullscreenRow{"variable_last", "", {}, 1, 1},
                                         FullscreenRow{"nothing_is_windowed", "", {}, -1, 0}),
                         [](const testing::TestParamInfo<FullscreenRow>& i) { return std::string(i.param.name); });

// [SECTION] Graphics start-up

int g_uiInits = 0;
// The hook lambdas capture nothing and reach the test through globals. The value is read when the
// hook runs, so a test may set it after SetUp.
int g_bigPicture = 0;

class Startup : public DeviceTest {
protected:
  // The base set-up comes first; its TearDown takes the hooks out again, so no override is needed
  // for that.
  void SetUp() override {
    DeviceTest::SetUp();
    // Globals outlive a test, so the counts of an earlier one have to be wiped here.
    g_uiInits = 0;
    g_bigPicture = 0;
    GraphicsStartupHooks hooks{};
    hooks.uiInit = [] {
      ++g_uiInits;
      return int32_t{1};
    };
    hooks.bigPictureMode = [] { return int32_t{g_bigPicture}; };
    graphicsSetStartupHooks(&hooks);
  }
};

TEST_F(Startup, ProfileWithoutSizeLeavesResAloneAndGetsTheBackBufferSize) {
  displays({adapter("A", 0, {output(1920, 1080, true, {mode(1920, 1080), mode(1280, 720)})})});
  GraphicsProfileFields profile = GRAPHICS_PROFILE_DEFAULTS;
  graphicsStartup(&profile);
  // Looks in the map directly, because other tests use engineVarGetInt to reach variables that
  // were not there before.
  EXPECT_EQ(hashMapFind(engineVarMap(), nameHash("RES_X")), nullptr) << "height -1 leaves RES_X untouched";
  EXPECT_EQ(*engineVarGetInt("FULLSCREEN"), 1) << "display mode 0 is full screen";
  EXPECT_EQ(*engineVarGetInt("VSYNC"), 1);
  EXPECT_EQ(profile.width, 1920) << "the desktop size was looked for and written back";
  EXPECT_EQ(profile.height, 1080);
  EXPECT_EQ(renderDeviceReady(), 1);
  EXPECT_EQ(g_uiInits, 1);
  EXPECT_TRUE(messages().empty());
  // It runs once: the pre-load mode may call it again on later ticks.
  profile.height = 77;
  // A second full run would raise the count and write the back-buffer height over the 77.
  graphicsStartup(&profile);
  EXPECT_EQ(g_uiInits, 1);
  EXPECT_EQ(profile.height, 77);
}

TEST_F(Startup, WindowedProfileSizeBecomesTheEngineVariables) {
  displays({adapter("A", 0, {output(1920, 1080, true, {mode(1920, 1080), mode(1280, 720)})})});
  // Display mode 2 is windowed, followed by vertical sync off and the size.
  GraphicsProfileFields profile{2, 0, 1280, 720};
  graphicsStartup(&profile);
  EXPECT_EQ(*engineVarGetInt("FULLSCREEN"), 0);
  EXPECT_EQ(*engineVarGetInt("RES_X"), 1280);
  EXPECT_EQ(*engineVarGetInt("RES_Y"), 720);
  EXPECT_EQ(*engineVarGetInt("VSYNC"), 0);
  EXPECT_EQ(renderBackBuffer().width, 1280);
  EXPECT_EQ(renderWindowPlacement().fullscreen, 0);
}

// The profile asks for a window, yet big picture turns it into full screen. An explicit
// -fullscreen 0 ranks above big picture, and the second half shows it.
TEST_F(Startup, BigPictureIsFullScreenUnlessAskedBeforeTheEngineVariable) {
  displays({adapter("A", 0, {output(1920, 1080, true, {mode(1920, 1080), mode(1280, 720)})})});
  g_bigPicture = 1;
  args({"-w", "1280", "-h", "720"});
  GraphicsProfileFields profile{2, 1, -1, -1};
  graphicsStartup(&profile);
  EXPECT_EQ(renderWindowPlacement().fullscreen, 1);
  // Start-up does nothing while its first run still stands; shutting the device down lets the next
  // call create one with the new arguments.
  renderDeviceShutdown();
  args({"-fullscreen", "0", "-w", "1280", "-h", "720"});
  graphicsStartup(&profile);
  EXPECT_EQ(renderWindowPlacement().fullscreen, 0);
}

struct RefreshRow {
  const char* name;
  uint32_t numerator, denominator;
  // The rate as the message prints it, with one decimal: 589/10 is 58.9 and 30/1 is 30.0.
  const char* shown; // null: no message
};

class Refresh : public Startup, public testing::WithParamInterface<RefreshRow> {};

TEST_P(Refresh, BelowFiftyNineHertzIsReportedAndStartUpGoesOn) {
  const RefreshRow& row = GetParam();
  displays({adapter("A", 0, {output(1920, 1080, true, {mode(1920, 1080, row.numerator, row.denominator)})})});
  // A null profile is accepted; there is then nothing to read a size from or write one back to.
  graphicsStartup(nullptr);
  EXPECT_EQ(g_uiInits, 1) << "the steps after the check ran";
  if (!row.shown) {
    EXPECT_TRUE(messages().empty());
    return;
  }
  // An assertion rather than an expectation, because the lines below index the first message.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].caption, "Refresh-rate Issue");
  EXPECT_EQ(messages()[0].text, std::string("The current display refresh-rate is ") + row.shown +
                                    " Hz. A refresh-rate of under 59.97 Hz will result in a poor game experience. This "
                                    "game operates correctly with monitors of 59.97 Hz or greater.");
}

// The limit lies at 59: that rate passes and 58.9 is reported, so the 59.97 in the text is not the
// figure compared against.
INSTANTIATE_TEST_SUITE_P(Rates, Refresh,
                         testing::Values(RefreshRow{"hz_59_94_passes", 60000, 1001, nullptr},
                                         RefreshRow{"hz_59_passes", 59, 1, nullptr},
                                         RefreshRow{"hz_58_9_reported", 589, 10, "58.9"},
                                         RefreshRow{"hz_30_reported", 30, 1, "30.0"}),
                         [](const testing::TestParamInfo<RefreshRow>& i) { return std::string(i.param.name); });

} // namespace
