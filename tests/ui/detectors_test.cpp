// Pointer detectors: the grid cells a rectangle takes, hits on edges, enter and leave
// events through uiTick, detectors destroyed mid-frame, screen switches, both pointers,
// bad device values, locked axes, exclusivity, and the tester aiming at detectors.
//
// The pointer's device values are written straight into a controller slot's controls,
// where in the program only the automatic tester writes them.
//
// Cases still wanted: a detector whose rectangle lies wholly outside the screen.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/data/datatree.h"
#include "foundation/data/datatree_writer.h"
#include "foundation/random/random.h"
#include "foundation/settings/settings.h"
#include "media/input/input.h"
#include "media/input/monkey.h"
#include "tests/ui/runtime_support.h"

namespace {

using uitest::Lines;
using uitest::RuntimeTest;
using uitest::take;

// The controller slot each case feeds. The tester case names the same number in its
// MonkeyControllerID setting, so the values monkeyUpdate writes land in the slot that uiTick
// reads.
constexpr int32_t kSlot = 1;

// The detector that the DestroyVictim handler destroys. It is a global because the handler is a
// plain function that receives a widget and an event call, neither of which names the detector. A
// case sets it before the tick in which Killer is entered.
PointerDetector* g_victim = nullptr;
// Runs inside uiTick, while enter events are still being sent, which is what makes the destroy
// happen mid-frame. Clearing the pointer turns a second call into a destroy of null, which is
// ignored.
void destroyVictim(ClWidget*, const UiEventCall*) {
  uiDetectorDestroy(g_victim);
  g_victim = nullptr;
}

// Fixture for the detector cases. They share global state (the input slots, g_victim, the handler
// registrations), so SetUp puts all of it into a known state before each case.
class Detectors : public RuntimeTest {
protected:
  void SetUp() override {
    std::memset(&inputSlots, 0, sizeof inputSlots);
    inputSlots.type[kSlot] = INPUT_SLOT_CONTROLLER;
    g_victim = nullptr;
    // The name must match the `call DestroyVictim` line under Killer in the text loaded below.
    uitest::registrations() = {uitest::Registration{"DestroyVictim", destroyVictim}};
    RuntimeTest::SetUp();
    // O1 and O2 declare both events, so entering and leaving them each show up as a line in
    // take(). Killer and Inner declare only onGetPointer, so leaving them leaves no line. Inner
    // sits inside Panel for the exclusivity case, and S1 and S2 are there for the screen switch.
    loadText("Owners", R"(widget Root
  widget TopLevelSwitcher
    switch S1 S2
    widget S1
      event onTransitionIn
        call systemImmediateTransitionIn
    widget S2
      event onTransitionIn
        call systemImmediateTransitionIn
  widget O1
    event onGetPointer
    event onLosePointer
  widget O2
    event onGetPointer
    event onLosePointer
  widget Killer
    event onGetPointer
      call DestroyVictim
  widget Panel
    widget Inner
      event onGetPointer
)");
  }
  // The slots are cleared again after the base class has shut down, so no controller type or
  // pointer value reaches a test that runs later in the same process.
  void TearDown() override {
    RuntimeTest::TearDown();
    std::memset(&inputSlots, 0, sizeof inputSlots);
  }
  // Pointer 0's device position for the next update.
  static void pointer(float x, float y) {
    // Each call marks the pointer active again. A case that wants an inactive pointer has to clear
    // this control after calling pointer(), not before.
    inputSlots.controls[kSlot][CONTROL_POINTER0_ACTIVE] = 1.0f;
    inputSlots.controls[kSlot][CONTROL_POINTER0_X] = x;
    inputSlots.controls[kSlot][CONTROL_POINTER0_Y] = y;
  }
};

// A corner at exactly 1.0 has to land in the last column and row. Each cell must count 1, so a
// cell taken twice or an index one past the grid would show here.
TEST_F(Detectors, AFullScreenDetectorTakesEveryCellAndFreesThemOnDestroy) {
  PointerDetector* d = uiDetectorCreate(w("O1"), 0.0f, 0.0f, 1.0f, 1.0f, 0);
  ASSERT_NE(d, nullptr);
  for (int c = 0; c < UI_DETECTOR_GRID_SIDE; ++c) {
    for (int r = 0; r < UI_DETECTOR_GRID_SIDE; ++r) ASSERT_EQ(uiDetectorCellCount(c, r), 1) << c << "," << r;
  }
  uiDetectorDestroy(d);
  for (int c = 0; c < UI_DETECTOR_GRID_SIDE; ++c) {
    for (int r = 0; r < UI_DETECTOR_GRID_SIDE; ++r) ASSERT_EQ(uiDetectorCellCount(c, r), 0) << c << "," << r;
  }
  EXPECT_EQ(uiDetectorsUsed(), 0);
}

TEST_F(Detectors, ThePoolHolds256AndCornersOutsideTheScreenStayInTheGrid) {
  std::vector<PointerDetector*> all;
  for (int i = 0; i < UI_DETECTOR_COUNT; ++i) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The three kinds take turns: one reaching in from beyond the top left, one from NaN to a huge
    // value, one running out past the bottom right. Of 256 detectors the first kind gets 86 (i =
    // 0, 3, ... 255) and the other two 85 each. A NaN corner is expected to count as the first
    // cell.
    const float corners[][4] = {{-5.0f, -5.0f, 0.01f, 0.01f}, {nan, nan, 1e30f, 1e30f}, {0.99f, 0.99f, 40.0f, 40.0f}};
    const float* c = corners[i % 3];
    all.push_back(uiDetectorCreate(w("O1"), c[0], c[1], c[2], c[3], 0));
    ASSERT_NE(all.back(), nullptr) << i;
  }
  // The refused detector would have covered the whole screen. The exact counts that follow
  // therefore also show that a failed create leaves nothing in the grid.
  EXPECT_EQ(uiDetectorCreate(w("O1"), 0.0f, 0.0f, 1.0f, 1.0f, 0), nullptr);
  EXPECT_EQ(uiDetectorCellCount(0, 0), 86 + 85) << "the first and second kind reach cell 0,0";
  EXPECT_EQ(uiDetectorCellCount(8, 8), 85) << "only the second kind spans the screen";
  EXPECT_EQ(uiDetectorCellCount(15, 15), 85 + 85);
  // A destroy has to leave the same cells that the create entered, out-of-range corners included,
  // or some counts would stay above zero.
  for (PointerDetector* d : all) uiDetectorDestroy(d);
  for (int c = 0; c < UI_DETECTOR_GRID_SIDE; ++c) {
    for (int r = 0; r < UI_DETECTOR_GRID_SIDE; ++r) ASSERT_EQ(uiDetectorCellCount(c, r), 0);
  }
}

TEST_F(Detectors, EdgesHit) {
  uiDetectorCreate(w("O1"), 0.25f, 0.25f, 0.5f, 0.5f, 0);
  struct Point {
    float x, y;
    bool hit;
  };
  // All four sides belong to the rectangle, the right and bottom ones too. The pointer moves by
  // differences of device values, so the edge points use 0.25, 0.375 and 0.5, which are exact in
  // binary and add up without rounding. The two near misses, which are not exact, come last.
  const Point points[] = {{0.25f, 0.25f, true}, {0.5f, 0.5f, true},  {0.5f, 0.25f, true},
                          {0.375f, 0.5f, true}, {0.50001f, 0.3f, false}, {0.3f, 0.24999f, false}};
  for (const Point& p : points) {
    pointer(p.x, p.y);
    uiTick();
    EXPECT_EQ(uiHitCount(), p.hit ? 1 : 0) << p.x << "," << p.y;
  }
}

TEST_F(Detectors, EnterAndLeaveFireOnTheOwners) {
  uiDetectorCreate(w("O1"), 0.0f, 0.0f, 0.5f, 0.5f, 0);
  uiDetectorCreate(w("O2"), 0.25f, 0.25f, 0.75f, 0.75f, 0);
  // 0.3 lies in both rectangles (0 to 0.5 and 0.25 to 0.75), while 0.6 further down lies only in
  // O2's. The enter events arrive in the order the detectors were created.
  pointer(0.3f, 0.3f);
  uiTick();
  EXPECT_EQ(take(), (Lines{"O1.onGetPointer", "O2.onGetPointer"}));
  uiTick();
  EXPECT_TRUE(take().empty()) << "still under the pointer: nothing new";
  pointer(0.6f, 0.6f);
  uiTick();
  EXPECT_EQ(take(), (Lines{"O1.onLosePointer"}));
}

TEST_F(Detectors, ADetectorCreatedAndDestroyedInOneFrameIsNeverEnteredOrLeft) {
  // This tick brings the pointer into place first, so the detector exists only between two ticks
  // and no tick ever sees it under the pointer.
  pointer(0.3f, 0.3f);
  uiTick();
  PointerDetector* d = uiDetectorCreate(w("O1"), 0.0f, 0.0f, 1.0f, 1.0f, 0);
  uiDetectorDestroy(d);
  uiTick();
  // A second tick, since a leave event could otherwise turn up one frame late.
  uiTick();
  EXPECT_TRUE(take().empty());
}

TEST_F(Detectors, ADetectorDestroyedByAnEarlierEnterEventGetsNone) {
  pointer(0.3f, 0.3f);
  uiDetectorCreate(w("Killer"), 0.0f, 0.0f, 1.0f, 1.0f, 0);
  // Has to be created after Killer's detector: enter events go out in creation order, so O1 is
  // still waiting for its event when Killer's handler destroys it.
  g_victim = uiDetectorCreate(w("O1"), 0.0f, 0.0f, 1.0f, 1.0f, 0);
  uiDetectorCreate(w("O2"), 0.0f, 0.0f, 1.0f, 1.0f, 0);
  uiTick();
  EXPECT_EQ(take(), (Lines{"Killer.onGetPointer", "O2.onGetPointer"}));
  // Three detectors were under the pointer, but the destroyed one is taken out of the entered list
  // as well, which leaves 2.
  EXPECT_EQ(uiEnteredCount(), 2);
  pointer(0.9f, 0.9f);
  uiTick();
  EXPECT_TRUE(take().empty()) << "O1's detector is gone; the others stay hit";
}

// The victim's event fired before the killer's: the entry after the killer still gets
// its event although the list closed up in front of it.
TEST_F(Detectors, ADetectorDestroyedAfterItsEnterEventDoesNotHideTheNext) {
  pointer(0.3f, 0.3f);
  g_victim = uiDetectorCreate(w("O1"), 0.0f, 0.0f, 1.0f, 1.0f, 0);
  uiDetectorCreate(w("Killer"), 0.0f, 0.0f, 1.0f, 1.0f, 0);
  uiDetectorCreate(w("O2"), 0.0f, 0.0f, 1.0f, 1.0f, 0);
  // The entered list starts as O1, Killer, O2. Killer's handler runs at index 1 and removes index
  // 0, so O2 slides from index 2 to 1. A loop that simply went on to index 2 would miss it.
  uiTick();
  EXPECT_EQ(take(), (Lines{"O1.onGetPointer", "Killer.onGetPointer", "O2.onGetPointer"}));
}

TEST_F(Detectors, AfterASwitchEveryDetectorUnderTheUnmovedPointerIsEnteredAgain) {
  uiDetectorCreate(w("O1"), 0.0f, 0.0f, 0.5f, 0.5f, 0);
  uiDetectorCreate(w("O2"), 0.0f, 0.0f, 0.5f, 0.5f, 0);
  pointer(0.2f, 0.2f);
  uiTick();
  take();
  ASSERT_NE(uiSwitchTopLevel("S2"), nullptr);
  // The switch drops the hits at once, without waiting for a tick. That is why the next tick
  // treats both detectors as new although the pointer has not moved.
  EXPECT_EQ(uiHitCount(), 0);
  // Discards what the switch itself logged, so the last expectation covers only the tick that
  // follows.
  take();
  uiTick();
  EXPECT_EQ(take(), (Lines{"O1.onGetPointer", "O2.onGetPointer"})) << "and no onLosePointer";
}

TEST_F(Detectors, PointerOneMovesButHitsNothing) {
  uiDetectorCreate(w("O1"), 0.6f, 0.6f, 0.9f, 0.9f, 0);
  pointer(0.1f, 0.1f);
  // Pointer 1 is put at (0.7, 0.8), inside O1's rectangle, while pointer 0 stays outside at (0.1,
  // 0.1). Only pointer 0 is tested against detectors.
  inputSlots.controls[kSlot][CONTROL_POINTER1_ACTIVE] = 1.0f;
  inputSlots.controls[kSlot][CONTROL_POINTER1_X] = 0.7f;
  inputSlots.controls[kSlot][CONTROL_POINTER1_Y] = 0.8f;
  uiTick();
  EXPECT_FLOAT_EQ(uiPointers[1].x, 0.7f);
  EXPECT_FLOAT_EQ(uiPointers[1].y, 0.8f);
  EXPECT_EQ(uiHitCount(), 0);
  EXPECT_TRUE(take().empty());
}

TEST_F(Detectors, PointersMoveByTheChangeOfTheirDeviceValues) {
  pointer(0.5f, 0.5f);
  uiTick();
  uiPointers[0].x = 0.1f; // somewhere else; the device value does not change
  uiTick();
  EXPECT_FLOAT_EQ(uiPointers[0].x, 0.1f);
  // The device value goes from 0.5 to 0.6, a change of 0.1, and this is added to the pointer's own
  // 0.1 to give 0.2. Taking over the device value would give 0.6.
  pointer(0.6f, 0.5f);
  uiTick();
  EXPECT_FLOAT_EQ(uiPointers[0].x, 0.2f);
  inputSlots.controls[kSlot][CONTROL_POINTER0_ACTIVE] = 0.0f;
  pointer(0.9f, 0.9f);
  // Needed a second time because pointer() has just set the control back to 1.
  inputSlots.controls[kSlot][CONTROL_POINTER0_ACTIVE] = 0.0f;
  uiTick();
  EXPECT_FLOAT_EQ(uiPointers[0].x, 0.2f) << "an inactive pointer stays";
  inputSlots.type[kSlot] = INPUT_SLOT_NONE;
  pointer(0.0f, 0.0f);
  uiTick();
  EXPECT_FLOAT_EQ(uiPointers[0].x, 0.2f) << "no preferred slot: nothing moves";
}

TEST_F(Detectors, BadDeviceValuesCauseNoFault) {
  uiDetectorCreate(w("O1"), 0.0f, 0.0f, 0.5f, 0.5f, 0);
  pointer(0.25f, 0.25f);
  uiTick();
  take();
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  // A value that is not finite is skipped: the pointer stays at 0.25 and O1 stays hit. None may be
  // kept as the base for the next difference either, because the move to 1e30 after the loop would
  // then not be finite and O1 would never be left.
  for (float v : bad) {
    pointer(v, v);
    uiTick();
    EXPECT_FLOAT_EQ(uiPointers[0].x, 0.25f) << v;
    EXPECT_EQ(uiHitCount(), 1) << v;
  }
  pointer(1e30f, -1e30f); // finite: the pointer goes far off screen, the border cell is looked in
  uiTick();
  EXPECT_EQ(uiHitCount(), 0);
  EXPECT_EQ(take(), (Lines{"O1.onLosePointer"}));
}

TEST_F(Detectors, ALockedAxisAccumulatesItsMovesAndThePositionStays) {
  pointer(0.5f, 0.5f);
  uiTick();
  uiPointerLock();
  EXPECT_FLOAT_EQ(uiPointerSavedPosition[0], 0.5f);
  pointer(0.6f, 0.45f);
  uiTick();
  pointer(0.8f, 0.4f);
  uiTick();
  EXPECT_FLOAT_EQ(uiPointers[0].x, 0.5f);
  EXPECT_FLOAT_EQ(uiPointers[0].y, 0.5f);
  // While locked, the changes add up here instead of moving the pointer: 0.1 + 0.2 = 0.3 across,
  // and twice -0.05 = -0.1 down.
  EXPECT_NEAR(uiPointers[0].lockedMoveX, 0.3f, 1e-6f);
  EXPECT_NEAR(uiPointers[0].lockedMoveY, -0.1f, 1e-6f);
  uiPointerUnlock();
  pointer(0.9f, 0.4f);
  uiTick();
  // Only the move made after unlocking counts, 0.8 to 0.9, so 0.5 becomes 0.6. The 0.3 gathered
  // under the lock is not added.
  EXPECT_NEAR(uiPointers[0].x, 0.6f, 1e-6f);
  // The flag is set just around the lock call. It is clear again when lockX is read, so the 0
  // shows that the call itself did nothing.
  uiPointerInputOff = 1;
  uiPointerLock();
  uiPointerInputOff = 0;
  EXPECT_EQ(uiPointers[0].lockX, 0) << "locking is off while pointer input is off";
}

TEST_F(Detectors, MutedDetectorsFireNothingAndAreNoTargets) {
  uiDetectorCreate(w("O1"), 0.0f, 0.0f, 1.0f, 1.0f, 1);
  uiDetectorCreate(w("O2"), 0.2f, 0.4f, 0.6f, 0.8f, 0);
  pointer(0.3f, 0.5f);
  uiTick();
  EXPECT_EQ(take(), (Lines{"O2.onGetPointer"}));
  // Muting holds back the events but not the hit test, so the muted detector is still counted.
  EXPECT_EQ(uiHitCount(), 2);
  EXPECT_EQ(uiDetectorTargetCount(), 1);
  float x = 0.0f, y = 0.0f;
  // Index 0 is O2 although O1 was created first, because targets are numbered over the unmuted
  // detectors only. The centre is (0.2 + 0.6) / 2 = 0.4 and (0.4 + 0.8) / 2 = 0.6.
  uiDetectorTargetCentre(0, &x, &y);
  EXPECT_FLOAT_EQ(x, 0.4f);
  EXPECT_FLOAT_EQ(y, 0.6f);
}

TEST_F(Detectors, ExclusivityLimitsWhoIsEntered) {
  uiDetectorCreate(w("O1"), 0.0f, 0.0f, 1.0f, 1.0f, 0);
  uiDetectorCreate(w("Inner"), 0.0f, 0.0f, 1.0f, 1.0f, 0);
  pointer(0.5f, 0.5f);
  // Limits entering to widgets inside Panel. Inner is its child and qualifies; O1 is outside and
  // gets nothing.
  uiPointerExclusive = w("Panel");
  uiTick();
  EXPECT_EQ(take(), (Lines{"Inner.onGetPointer"}));
  uiPointerExclusive = nullptr;
  uiExclusiveClickableAdd(w("O1"));
  // The pointer does not move between the two halves, so the hits must be forgotten for the next
  // tick to enter anything anew. Inner is then kept out by the list that holds only O1.
  uiPointerForgetHits();
  uiTick();
  EXPECT_EQ(take(), (Lines{"O1.onGetPointer"}));
}

TEST_F(Detectors, NothingFiresWhileTheWindowHasNoFocus) {
  uiDetectorCreate(w("O1"), 0.0f, 0.0f, 1.0f, 1.0f, 0);
  audioManagerResetFocus();
  pointer(0.5f, 0.5f);
  uiTick();
  // The detector is still entered without focus; only the event to its owner is held back.
  EXPECT_EQ(uiEnteredCount(), 1);
  EXPECT_TRUE(take().empty());
}

TEST_F(Detectors, DestroyIgnoresWhatIsNotADetectorInUse) {
  PointerDetector* d = uiDetectorCreate(w("O1"), 0.0f, 0.0f, 1.0f, 1.0f, 0);
  // Carries a valid pool index but is not part of the pool, so a destroy that went by the index
  // alone would free a real record.
  PointerDetector stranger{};
  stranger.poolIndex = 0;
  uiDetectorDestroy(&stranger);
  uiDetectorDestroy(nullptr);
  // Inside the pool but not at a record's start.
  uiDetectorDestroy(reinterpret_cast<PointerDetector*>(reinterpret_cast<char*>(d) + 4));
  EXPECT_EQ(uiDetectorsUsed(), 1);
  uiDetectorDestroy(d);
  uiDetectorDestroy(d);
  EXPECT_EQ(uiDetectorsUsed(), 0);
  // The pool may or may not hand out the same record again, so the last expectation allows both:
  // if e is d, the stale pointer destroys e and 0 remain; otherwise the call is ignored and 1
  // remains.
  PointerDetector* e = uiDetectorCreate(w("O2"), 0.0f, 0.0f, 0.1f, 0.1f, 0);
  uiDetectorDestroy(d); // the same record, in use again for O2: a real destroy
  EXPECT_EQ(uiDetectorsUsed(), e == d ? 0 : 1);
}

// The tester's pointer, aimed through the hook uiInit installs, lands on a detector's
// centre and the UI enters it.
TEST_F(Detectors, TheTesterSnapsToTheCentresOfUnmutedDetectors) {
  uiDetectorCreate(w("O1"), 0.0f, 0.0f, 1.0f, 1.0f, 1); // muted: not a target
  uiDetectorCreate(w("O2"), 0.7f, 0.1f, 0.9f, 0.3f, 0);
  // The settings are parsed before monkeyInit so that the controller number is already there when
  // the tester starts.
  ASSERT_EQ(settingsInit(), 1);
  const std::string ini = "MonkeyControllerID 1\n";
  settingsSetText(ini.data(), ini.size());
  ASSERT_EQ(settingsParse(), 1);
  ASSERT_EQ(monkeyInit(), 1);
  // A fixed seed makes the tester's random choices the same on each run.
  randomSeed(11);
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(edsWriterCompileText("Scheme_UI group\n"
                                   "  Aim group\n"
                                   "    Weight int 1\n"
                                   "    Duration float 60\n"
                                   "    Programs group\n"
                                   "      Pointing group\n"
                                   "        TimeBetweenPresses float 1000\n"
                                   "        Pointer group\n"
                                   "          TimeBetweenMoves float 0.01\n"
                                   "          MoveLengths float 0.1\n"
                                   "          FractionOfProgramSetTimeToSnapToDetectors float 1\n",
                                   &image, &error))
      << error;
  DataTreeNode* root = dataTreeParse(image.data(), image.size());
  ASSERT_NE(root, nullptr);
  monkeySetTree(root);
  ASSERT_EQ(monkeySelectScheme("Scheme_UI"), 1);
  monkeyStartProgram();
  for (int f = 0; f < 3; ++f) {
    // Clears only the controls, not the slot types, so the slot remains a controller and uiTick
    // sees just what the tester wrote in this frame. monkeyUpdate has to come first for the same
    // reason.
    std::memset(inputSlots.controls, 0, sizeof inputSlots.controls);
    monkeyUpdate(uitest::kFrame);
    uiTick();
  }
  // Only O2 can be a target, so the pointer must end at its centre: (0.7 + 0.9) / 2 = 0.8 and (0.1
  // + 0.3) / 2 = 0.2.
  EXPECT_FLOAT_EQ(uiPointers[0].x, 0.8f);
  EXPECT_FLOAT_EQ(uiPointers[0].y, 0.2f);
  EXPECT_EQ(take(), (Lines{"O2.onGetPointer"}));
  // The tester lets go of the tree before the tree is destroyed, so it never holds a pointer to
  // freed nodes.
  monkeySetTree(nullptr);
  monkeyShutdown();
  dataTreeNodeDestroy(root);
  settingsShutdown();
}

} // namespace
