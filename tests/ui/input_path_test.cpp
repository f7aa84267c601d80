// Pad events through the real input path: a scripted timeline of keys and pads, the
// platform poll, the menus mapper with the default key bindings and the action arrays,
// then uiTick; the grid's move sound reaches the audio manager and the mixer.
//
// Cases still wanted: a pad that disconnects while it holds focus for its own source.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "media/input/controllers.h"
#include "media/input/input.h"
#include "media/input/mapper.h"
#include "foundation/data/datatree.h"
#include "foundation/data/datatree_writer.h"
#include "media/input/monkey.h"
#include "platform/input/input_script.h"
#include "tests/ui/ui_audio_fixture.h"

namespace {

using uitest::Lines;

// Loop variable of frames(), kept global because the dispatch observer is a plain function and can
// reach no fixture member. After a frames() call it holds the end bound, so an event fired outside
// the loop is stamped with that number.
int64_t g_frame = 0;

// Turns each dispatched event into a journal line such as "5 B0.onDown". Tick and render are
// dropped so that the exact journals below hold only the events a test is about.
void observeWithFrame(const ClWidget* widget, int32_t hash) {
  if (hash == UI_EVENT_ON_TICK || hash == UI_EVENT_ON_RENDER) return;
  uitest::journal().lines.push_back(std::to_string(g_frame) + " " + widget->name + "." + uitest::eventName(hash));
}

// A menu of two buttons in a one-column grid; B1's click switches to Other.
const char* const kMenu = R"(widget Root
  widget TopLevelSwitcher
    switch Menu Other
    widget Menu
      event onTransitionIn
        call systemImmediateTransitionIn
      event onTransitionOut
        call systemImmediateTransitionOut
      event onTransitionInDoneAndIAmInFocus
        call systemSetFocus #B0
      widget Grid
        event onLoad
          call systemGridRegisterChildren
        event onDown
          call systemGridHandleDown
        event onUp
          call systemGridHandleUp
        widget B0
          intpair gridPos 0 0
          event onDown
            call systemForwardEventToParent
          event onUp
            call systemForwardEventToParent
          event onClick
          event onUnClick
          event onBack
          event onStart
          event onFocus
          event onLoseFocus
        widget B1
          intpair gridPos 0 1
          event onDown
            call systemForwardEventToParent
          event onUp
            call systemForwardEventToParent
          event onClick
            call systemSwitch #TopLevelSwitcher #Other
          event onUnClick
          event onBack
          event onStart
          event onFocus
          event onLoseFocus
    widget Other
      event onTransitionIn
        call systemImmediateTransitionIn
      event onFocus
      event onStart
)";

class InputPath : public uitest::AudioUiTest {
protected:
  void SetUp() override {
    AudioUiTest::SetUp();
    g_frame = 0;
    uiSetDispatchObserver(observeWithFrame);
    loadText("Menu", kMenu);
  }

  void TearDown() override {
    // A test whose script failed to parse never started input, hence the check. The backends are
    // uninstalled before devices is reset because input was given pointers that come from it.
    if (inputIsReady()) inputShutdown();
    inputMapperClearStacks();
    inputInstallBackends(nullptr, nullptr);
    devices.reset();
    AudioUiTest::TearDown();
  }

  // Starts input over the script, the menus mapper on every player, and switches to the
  // menu (frame 0's events).
  void start(const std::string& text) {
    // A failing ASSERT in here returns from start() only; the calling test goes on.
    std::string error;
    ASSERT_TRUE(script.parse(text.data(), text.size(), "test.script", false, &error)) << error;
    devices = std::make_unique<ClScriptedInput>(&script);
    inputInstallBackends(devices->keyboard(), devices->controllers());
    ASSERT_EQ(inputInitialize(), 1);
    steamInputActivateActionSet(INPUT_ACTION_SET_MENU);
    // A count left over from elsewhere would swallow the first scripted presses.
    inputHoldOffFrames = 0;
    for (int32_t p = 0; p < INPUT_PLAYER_COUNT; ++p) inputMapperPush(p, inputMapperMenus());
    ASSERT_NE(uiSwitchTopLevel("Menu"), nullptr);
    // Drops the transition and focus events of the switch, so a test's journal begins with its own
    // frames.
    uitest::take();
  }

  // Frames [from, to): the input frame, the mappers, then uiTick. beforeTick runs
  // between the two (where a game mode's own step would set the hold-off).
  template <typename Fn>
  void frames(int64_t from, int64_t to, Fn beforeTick) {
    // The poll must precede the mappers, and both must precede uiTick, for a press scripted at
    // frame 5 to be journalled under 5. A second call has to continue at the bound where the last
    // one stopped, as frames(0, 6) and frames(6, 22) do.
    for (g_frame = from; g_frame < to; ++g_frame) {
      uiSetClockSteps(uitest::kFrame, uitest::kFrame);
      inputFrameUpdate(uitest::kFrame);
      inputMapperRunAll();
      beforeTick(g_frame);
      uiTick();
      uiRender();
    }
  }
  void frames(int64_t from, int64_t to) {
    frames(from, to, [](int64_t) {});
  }

  // Declared before devices, which keeps its address: members are destroyed in reverse order, so
  // the script outlives its reader.
  ClInputScript script;
  std::unique_ptr<ClScriptedInput> devices;
};

TEST_F(InputPath, DownMovesFocusThroughTheGridWithOneMoveSound) {
  start("5 key Down down\n6 key Down up\n");
  EXPECT_EQ(focus(), "B0");
  frames(0, 8);
  // B0 forwards onDown to its parent, and the Grid's handler moves the focus from row 0 to row 1.
  // The old widget hears of the loss before the new one hears of the gain. The release at frame 6
  // adds no line.
  EXPECT_EQ(uitest::take(), (Lines{"5 B0.onDown", "5 Grid.onDown", "5 B0.onLoseFocus", "5 B1.onFocus"}));
  EXPECT_EQ(focus(), "B1");
  EXPECT_EQ(startedSounds(), (std::vector<std::string>{"event:/UIMove"}));
  // The block startedSounds rendered mixed the sound's start; it goes on in the next.
  EXPECT_GT(audiotest::rms(audiotest::EngineTest::render(AUDIO_BLOCK_FRAMES)), 1000.0) << "the move sound is heard";
}

TEST_F(InputPath, ReturnHeldThreeFramesClicksOnceAndReleases) {
  start("2 key Return down\n5 key Return up\n");
  frames(0, 8);
  // Click belongs to the press and unclick to the release; frames 3 and 4, with the key still
  // held, send nothing.
  EXPECT_EQ(uitest::take(), (Lines{"2 B0.onClick", "5 B0.onUnClick"}));
}

TEST_F(InputPath, MaskZeroStillReceivesStart) {
  // Four keys go down in one frame, standing for click, start, down and back. With a zero mask
  // only the start is left.
  start("2 key Return down\n2 key Space down\n2 key Down down\n2 key Backspace down\n");
  uiFindWidget("B0")->eventMask = 0;
  frames(0, 4);
  EXPECT_EQ(uitest::take(), (Lines{"2 B0.onStart"}));
}

TEST_F(InputPath, DelayHoldsSelectBackAndStartForThirtyFramesWhileDirectionsMove) {
  start("10 key Down down\n28 key Return down\n29 key Space down\n30 key Backspace down\n31 key Return up\n");
  // 0.49 s is 29.4 steps of 1/60 s, so the thirtieth step, in frame 29, uses it up. Space in frame
  // 29 is still held back and Backspace in frame 30 is the first to pass.
  uiGlobalValues.setFloat("delayMenuInputClickBack", 0.49f);
  frames(0, 33);
  EXPECT_EQ(uitest::take(), (Lines{"10 B0.onDown", "10 Grid.onDown", "10 B0.onLoseFocus", "10 B1.onFocus",
                                   "30 B1.onBack", "31 B1.onUnClick"}))
      << "frames 0-29 hold clicks back; the release fires although its press was held back";
  // Thirty steps make 0.5 s, more than the delay, and three more frames follow; exactly zero shows
  // that the countdown stops there and does not go negative.
  EXPECT_EQ(uiGlobalValues.getFloat("delayMenuInputClickBack"), 0.0f);
}

TEST_F(InputPath, TwoSourcesCountTheDelayDownTwiceAndClickTwice) {
  start("0 connect 7\n20 key Return down\n20 button 7 a down\n");
  // One source alone would take 12 frames and still have 0.09 s left after 6.
  uiGlobalValues.setFloat("delayMenuInputClickBack", 0.19f); // 12 steps of 1/60 s
  frames(0, 6);
  EXPECT_EQ(uiGlobalValues.getFloat("delayMenuInputClickBack"), 0.0f) << "two sources: 12 steps in 6 frames";
  frames(6, 22);
  EXPECT_EQ(uitest::take(), (Lines{"20 B0.onClick", "20 B0.onClick"})) << "the keyboard's and the pad's";
  // Both clicks leave the same journal line, so this is what tells that the pad was served after
  // the keyboard.
  EXPECT_EQ(uiLastEventSource, 1);
}

TEST_F(InputPath, ADisabledSourceSendsNothing) {
  start("0 connect 7\n3 key Return down\n3 button 7 a down\n");
  // Source 0 is the keyboard here, so of the two presses in frame 3 only the pad's arrives.
  uiSourceEnabled[0] = 0;
  frames(0, 5);
  EXPECT_EQ(uitest::take(), (Lines{"3 B0.onClick"}));
  EXPECT_EQ(uiLastEventSource, 1) << "the pad's slot";
}

TEST_F(InputPath, HoldOffSuppressesEveryPadEventForTwoFrames) {
  start("3 key Down down\n4 key Return down\n5 key Space down\n");
  frames(0, 7, [](int64_t f) {
    // Set after the mappers but before uiTick, so the count of 2 covers frames 3 and 4 and frame 5
    // is free again. Keys still held by then send no late event.
    if (f == 3) inputHoldOffFrames = 2; // as a game-mode change during frame 3's tick
  });
  EXPECT_EQ(uitest::take(), (Lines{"5 B0.onStart"})) << "Down and Return went down inside the hold-off";
}

TEST_F(InputPath, AClickThatSwitchesScreensSendsTheSameFramesStartToTheNewFocus) {
  // Down first moves the focus to B1, the button whose click switches screens. Return and Space
  // then go down together, and the click is handled before the start.
  start("2 key Down down\n5 key Return down\n5 key Space down\n");
  frames(0, 7);
  // take() empties the journal, so the lines are kept for three searches. The transition events
  // around them are left unpinned.
  const Lines lines = uitest::take();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "5 B1.onClick"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "5 Other.onStart"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "5 B1.onStart"), lines.end());
  EXPECT_EQ(focus(), "Other");
}

TEST_F(InputPath, AWidgetOutsideTheExclusiveClickableListLosesFocusAtItsFirstEvent) {
  start("2 key Return down\n");
  // With B1 as the only entry, the focused B0 is not allowed. It loses focus in frame 0, two
  // frames before Return, and nothing takes the focus over.
  uiExclusiveClickableAdd(uiFindWidget("B1"));
  frames(0, 4);
  EXPECT_EQ(uitest::take(), (Lines{"0 B0.onLoseFocus"})) << "dropped before any event reaches it";
  EXPECT_EQ(uiFocusCount(), 0);
}

// [Sound callbacks]

class SoundCallbacks : public uitest::AudioUiTest {};

TEST_F(SoundCallbacks, PlayByTextNameUnlessTheTesterRuns) {
  loadText("Sounds", R"(widget Player
  event onGo
    call systemPlayEventOneShot "UIMove"
    call systemPlayEventOneShot #UIMove
    call systemPlayOneShotSound "OtherMove"
    call systemPlayEventOneShot
    call systemPlayEventOneShot "OtherMove"
)");
  // Of the five calls the first and the last start a sound. The one without an argument must
  // neither play nor stop the calls after it.
  uiFindWidget("Player")->fireEventByName("onGo");
  EXPECT_EQ(startedSounds(), (std::vector<std::string>{"event:/UIMove", "event:/OtherMove"}))
      << "a hash is no name; cues find nothing";
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(edsWriterCompileText("Scheme_UI group\n  Idle group\n    Weight int 1\n    Duration float 60\n"
                                   "    Programs group\n",
                                   &image, &error))
      << error;
  DataTreeNode* root = dataTreeParse(image.data(), image.size());
  ASSERT_NE(root, nullptr);
  monkeySetTree(root);
  ASSERT_EQ(monkeySelectScheme("Scheme_UI"), 1);
  uiFindWidget("Player")->fireEventByName("onGo");
  EXPECT_TRUE(startedSounds().empty()) << "the tester plays silently";
  // The tester is stopped and its tree pointer cleared before the tree is destroyed; the test owns
  // the tree.
  monkeyStop();
  monkeySetTree(nullptr);
  dataTreeNodeDestroy(root);
}

} // namespace
