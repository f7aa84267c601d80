// The intro pages and the title: scrolling steps, the darkeners' alphas, the switches to
// "IntroB" and "TitleScreen", the title's frame cycle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/splash_intro.h"
#include "game/session/session.h"
#include "media/audio/audio_manager.h"
#include "tests/frontend/screens_fixture.h"
#include "ui/ui.h"

namespace {

using screenstest::ScreensTest;

TEST(IntroDarkener, AlphasStayWithinAByte) {
  struct Row {
    float d;
    int32_t a, b;
  };
  // Page A: dark at 832, clear within 40 units, dark again in the last 40. Page B darkens
  // as y reaches 832. Layout values past 832 or far below 0 stay within 0..255.
  const Row rows[] = {{832, 255, 255}, {812, 127, 127}, {792, 0, 0},    {400, 0, 0},     {40, 0, 0},
                      {20, 127, 0},    {0, 255, 0},     {900, 255, 255}, {5000, 255, 255}, {-300, 255, 0}};
  for (const Row& r : rows) {
    EXPECT_EQ(introDarkenerAlphaA(r.d), r.a) << r.d;
    EXPECT_EQ(introDarkenerAlphaB(r.d), r.b) << r.d;
  }
}

TEST(IntroScroll, SixtyUnitsASecondInStepsOfEighty) {
  introStateReset();
  introScrollStep(0.5f); // no step left, no pause: a new step of 80
  EXPECT_FLOAT_EQ(introState.stepLeft, 80.0f);
  EXPECT_FLOAT_EQ(introState.scroll, 0.0f);
  introScrollStep(0.5f);
  EXPECT_FLOAT_EQ(introState.scroll, -30.0f) << "a 0.5 s frame scrolls 30 units";
  introScrollStep(2.0f);
  EXPECT_FLOAT_EQ(introState.scroll, -80.0f) << "never more than the step holds";
  EXPECT_FLOAT_EQ(introState.stepLeft, 0.0f);
  introStateReset();
}

class IntroTest : public ScreensTest {
public:
  void SetUp() override {
    ScreensTest::SetUp();
    introStateReset();
    loadScreens({"IntroA", "IntroB", "TitleScreen"},
                "  widget intro_darkener_image2\n  widget introb_darkener_image2\n  widget PageA\n"
                "  widget PageB\n    layout widgetLayout 0 0 120 0\n  widget titleScreen_image\n");
  }
  void TearDown() override {
    introStateReset();
    debounceFramesSet(0);
    ScreensTest::TearDown();
  }
  static uint32_t colour(const char* name) { return static_cast<uint32_t>(w(name)->getInt("textColor")); }
};

TEST_F(IntroTest, PageAReachesIntroBWhenTheScrollPassesItsHeight) {
  uiSetClockSteps(1.0f / 60.0f, 1.0f / 60.0f);
  systemScrollIntroA(w("PageA"), nullptr);
  EXPECT_FLOAT_EQ(w("PageA")->getFloat("refY"), 832.0f);
  EXPECT_EQ(colour("intro_darkener_image2"), 0xFF000000u) << "dark at the start";
  int frames = 1;
  while (lastSwitch() != "IntroB" && frames < 2000) {
    systemScrollIntroA(w("PageA"), nullptr);
    ++frames;
  }
  EXPECT_EQ(lastSwitch(), "IntroB");
  // One unit a frame, and a frame between two steps of 80 units (11 steps).
  EXPECT_NEAR(frames, 832 + 11 + 1, 1);
  EXPECT_LT(introState.scroll, 0.0f) << "reset to 0, then the frame's step";
  EXPECT_GE(introState.scroll, -1.01f);
}

TEST_F(IntroTest, ALayoutReferenceFarDownKeepsTheDarkenerInRange) {
  w("PageA")->setFloat("refY", 900.0f);
  w("PageA")->setFlagByHash(nameHash("layoutRefYSet"), 1);
  systemScrollIntroA(w("PageA"), nullptr);
  EXPECT_EQ(colour("intro_darkener_image2"), 0xFF000000u) << "255, not a value spilling past the alpha";
}

TEST_F(IntroTest, PageBFollowsItsLayoutAndStopsThreeHundredUp) {
  uiSetClockSteps(0.5f, 0.5f);
  for (int i = 0; i < 40; ++i) systemScrollIntroB(w("PageB"), nullptr);
  EXPECT_FLOAT_EQ(introState.scroll, -300.0f);
  EXPECT_FLOAT_EQ(w("PageB")->getFloat("refY"), 120.0f) << "the layout y became the reference";
  const WidgetValueCell* layout = w("PageB")->findValue(nameHash("widgetLayout"));
  float y = 0;
  std::memcpy(&y, static_cast<const uint8_t*>(layout->data) + WIDGET_LAYOUT_Y_AT, 4);
  EXPECT_NEAR(y, 120.0f - 300.0f, 30.0f);
}

TEST_F(IntroTest, SkipGoesToTheTitleUnlessDebounced) {
  ClAudioManager::focusInstances().introMusic = AudioInstance{77};
  debounceFramesSet(3);
  systemSkipIntro(nullptr, nullptr);
  EXPECT_FALSE(ClAudioManager::focusInstances().introMusic) << "the music stops even when the switch is refused";
  EXPECT_EQ(lastSwitch(), "-");
  EXPECT_TRUE(takeSounds().empty());
  debounceFramesSet(0);
  systemSkipIntro(nullptr, nullptr);
  EXPECT_EQ(lastSwitch(), "TitleScreen");
  EXPECT_EQ(takeSounds(), std::vector<std::string>{"UISelect"});
}

TEST_F(IntroTest, TitleCycleLastsThreePointOneSeconds) {
  systemInitTitleScreen(nullptr, nullptr);
  constexpr float kStep = 0.05f;
  uiSetClockSteps(kStep, kStep);
  std::vector<std::string> shown;
  std::vector<int> changedAtStep;
  std::string last;
  for (int step = 1; step <= 124; ++step) { // 6.2 s: two cycles
    systemTickTitleScreen(nullptr, nullptr);
    const char* now = w("titleScreen_image")->getString("TextureName");
    const std::string name = now ? now : "";
    if (name != last) { // no entry shows the frame of the entry before it
      shown.push_back(name);
      changedAtStep.push_back(step);
      last = name;
    }
  }
  ASSERT_FALSE(changedAtStep.empty());
  EXPECT_EQ(changedAtStep[0], 20) << "the first change after 1 s";
  EXPECT_EQ(shown[0], "IM-TitleScreenFrame1");
  // One cycle later the same frame comes again: 3.1 s = 62 steps.
  size_t again = 0;
  for (size_t i = 1; i < shown.size(); ++i) {
    if (shown[i] == shown[0]) {
      again = i;
      break;
    }
  }
  ASSERT_GT(again, 0u);
  // 3.1 s = 62 steps; an entry whose time is not a whole number of steps in floats waits
  // for one more (at most one per entry).
  EXPECT_GE(changedAtStep[again] - changedAtStep[0], 62);
  EXPECT_LE(changedAtStep[again] - changedAtStep[0], 62 + TITLE_FRAMES);
  int fours = 0;
  for (size_t i = 0; i < again; ++i) fours += shown[i] == "IM-TitleScreenFrame4" ? 1 : 0;
  EXPECT_EQ(fours, 2) << "frame 4 after frame 3, and again after frame 12";
  EXPECT_EQ(introState.titleFrame >= 0 && introState.titleFrame < TITLE_FRAMES, true);
}

TEST(TitleTables, DurationsSumToACycle) {
  float total = 0;
  int fours = 0;
  for (int i = 0; i < TITLE_FRAMES; ++i) {
    total += kTitleFrameSeconds[i];
    fours += kTitleFrameNumbers[i] == 4 ? 1 : 0;
  }
  EXPECT_NEAR(total, 3.1f, 1e-5f);
  EXPECT_EQ(fours, 2) << "frame 4 twice per cycle";
}

} // namespace
