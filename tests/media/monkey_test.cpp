// The automatic input tester on Monkey trees written at test time, with a fixed seed.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <set>

#include "foundation/archive/archive.h"
#include "foundation/data/datatree.h"
#include "foundation/data/datatree_writer.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/random/random.h"
#include "tests/media/input_fixture.h"

namespace {

using inputtest::InputTest;
using inputtest::kFrame;

// A scheme "Scheme_UI" with one program set holding the given programs (indented text,
// at two levels below "Programs").
std::string schemeWith(const std::string& programs, const std::string& duration = "Duration float 60") {
  // The duration is passed as a whole line so that a test can replace it. The set is alone in its
  // scheme with weight 1, so there is no other to choose.
  return "Scheme_UI group\n"
         "  Browse group\n"
         "    Weight int 1\n"
         "    " + duration + "\n"
         "    Programs group\n" + programs;
}

// A program that presses one button about every half second and holds it for 0.2 s. The button is
// the sole entry, so each draw picks it. Lines in extra stand beside TimeHeld and need the same
// eight spaces and a newline.
std::string buttonsProgram(const std::string& button, const std::string& extra = "") {
  return "      Presses group\n"
         "        TimeBetweenPresses float 0.5\n"
         "        TimeHeld float 0.2\n" + extra +
         "        Buttons group\n"
         "          - group\n"
         "            - text \"" + button + "\"\n"
         "            Weight int 1\n";
}

// Gives each test a tester with a known random sequence and a tree built from text. The fixture
// owns the tree, and the tester merely points at it.
class Monkey : public InputTest {
protected:
  void SetUp() override {
    InputTest::SetUp();
    // Fixes the draws, so the statistical checks below give the same result on every run.
    randomSeed(20240611);
  }
  void TearDown() override {
    // The tester must let go of the tree before the nodes are destroyed, since its active program
    // set is a node of that tree.
    monkeySetTree(nullptr);
    dataTreeNodeDestroy(root_);
    root_ = nullptr;
    InputTest::TearDown();
  }
  // Builds the tree and selects Scheme_UI (and starts a program set).
  void load(const std::string& text, bool startProgram = true) {
    // Compiles the text to the binary form and parses that, so tests go through the same parser as
    // stored trees. It overwrites root_, so a test that loads twice must detach and destroy the
    // first tree itself. A failed ASSERT leaves this helper, not the calling test.
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(edsWriterCompileText(text, &image, &error)) << error;
    root_ = dataTreeParse(image.data(), image.size());
    ASSERT_NE(root_, nullptr);
    monkeySetTree(root_);
    ASSERT_EQ(monkeySelectScheme("Scheme_UI"), 1);
    if (startProgram) monkeyStartProgram();
  }
  // One tester frame on its own (controls zeroed first, as the platform object does).
  static void tick(float dt = kFrame) {
    // The tests read each frame's controls on their own; without the clearing, a control written
    // in an earlier frame could still look held.
    std::memset(inputSlots.controls, 0, sizeof inputSlots.controls);
    monkeyUpdate(dt);
  }
  // The tester keeps the remaining time as a node inside the active program set. A set must be
  // active when this is called; -1 means that the node is not there.
  static float timeLeft() {
    const DataTreeNode* n = monkeyActiveProgramSet()->findChild("TimeLeftToProgramSet");
    return n ? n->floatValue() : -1.0f;
  }
  DataTreeNode* root_ = nullptr;
};

// The weights are 1 and 3, so Heavy should be drawn 3 / (1 + 3) = 0.75 of the time. The two sets
// write weights and durations as int and as float, and both forms must be read.
TEST_F(Monkey, ProgramSetsAreChosenByWeightAndLastTheirDuration) {
  load("Scheme_UI group\n"
       "  Light group\n"
       "    Weight int 1\n"
       "    Duration group\n"
       "      Min float 5\n"
       "      Max float 10\n"
       "  Heavy group\n"
       "    Weight float 3\n"
       "    Duration group\n"
       "      Min int 5\n"
       "      Max int 10\n",
       false);
  int heavy = 0;
  for (int i = 0; i < 2000; ++i) {
    // Each call draws a new set and a new duration, with no need to let time pass.
    monkeyStartProgram();
    ASSERT_NE(monkeyActiveProgramSet(), nullptr);
    const float d = timeLeft();
    ASSERT_GE(d, 5.0f);
    // The upper end is excluded: a duration is at least Min and below Max.
    ASSERT_LT(d, 10.0f);
    heavy += std::string(monkeyActiveProgramSet()->name) == "Heavy";
  }
  // With 2000 draws the standard deviation is about 0.01, so the tolerance of 0.05 is wide enough
  // for any reasonable seed and still tells 0.75 from an even choice.
  EXPECT_NEAR(heavy / 2000.0, 0.75, 0.05);

  // Run on real time: each set lasts its drawn duration, then another is chosen.
  std::vector<double> switches;
  float previous = timeLeft();
  for (int f = 1; f <= 60 * 120; ++f) {
    tick();
    const float now = timeLeft();
    // Within a set the time left only falls. A rise means that a new set has started, since the
    // old one ends near 0 and the new one begins at 5 or more.
    if (now > previous) switches.push_back(f * static_cast<double>(kFrame));
    previous = now;
  }
  ASSERT_GE(switches.size(), 10u);
  for (size_t i = 1; i < switches.size(); ++i) {
    // A switch is noticed on a frame boundary, which can shift a measured length by one frame
    // either way.
    EXPECT_GE(switches[i] - switches[i - 1], 5.0 - kFrame);
    EXPECT_LE(switches[i] - switches[i - 1], 10.0 + kFrame);
  }
}

TEST_F(Monkey, AComboPressesItsStepsInOrderThenWaits) {
  load(schemeWith("      Combo group\n"
                  "        TimeBetweenPresses float 0.5\n"
                  "        TimeHeld float 0.1\n"
                  "        TimeBetweenCombos float 2\n"
                  "        Combos group\n"
                  "          - group\n"
                  "            Weight int 1\n"
                  "            - text \"A\"\n"
                  "            - text \"B\"\n"
                  "            - group\n"
                  "              - text \"X\"\n"
                  "              TimeHeld float 0.3\n"));
  struct Edge {
    double time;
    int control;
  };
  std::vector<Edge> edges;
  // Watches controls 0 to 2, so CONTROL_A, CONTROL_B and CONTROL_X must all lie in that range for
  // the six presses to be found.
  bool wasDown[3] = {};
  // Six seconds hold exactly two combos: the sixth press comes at about 4.9 s and the seventh
  // would follow 2 s later.
  for (int f = 1; f <= 60 * 6; ++f) {
    tick();
    for (int c = 0; c < 3; ++c) {
      // Records the frame in which a control goes down, not the frames in which it stays down.
      const bool down = inputSlots.controls[0][c] == 1.0f;
      if (down && !wasDown[c]) edges.push_back({f * static_cast<double>(kFrame), c});
      wasDown[c] = down;
    }
  }
  // A at 0.5 s; B 0.5 + 0.1 later; X 0.5 + 0.1 later; then TimeBetweenCombos (2 s)
  // before the next combo's A, and the pattern again. Each wait starts afresh in the
  // frame its press happens, so a wait may end up to a frame late.
  const int expectedControl[] = {CONTROL_A, CONTROL_B, CONTROL_X, CONTROL_A, CONTROL_B, CONTROL_X};
  // Measured from press to press. The wait after X is 2.0 and not 2.3: the 0.3 s for which X is
  // held runs within the time between combos.
  const double expectedWait[] = {0.5, 0.6, 0.6, 2.0, 0.6, 0.6};
  ASSERT_EQ(edges.size(), 6u);
  double previous = 0.0;
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(edges[i].control, expectedControl[i]) << i;
    EXPECT_GE(edges[i].time - previous, expectedWait[i] - 0.5 * kFrame) << i;
    EXPECT_LE(edges[i].time - previous, expectedWait[i] + 1.5 * kFrame) << i;
    previous = edges[i].time;
  }
}

// A button name from a tree and the control it should write. For DPAD, LA and RA the control
// stands for the whole group, and -1 marks a name the tester does not know.
struct ButtonRow {
  const char* button;
  int32_t control;
};

class MonkeyButtons : public Monkey, public testing::WithParamInterface<ButtonRow> {};

TEST_P(MonkeyButtons, WriteTheirControls) {
  load(schemeWith(buttonsProgram(GetParam().button)));
  int framesHeld = 0;
  for (int f = 0; f < 600; ++f) {
    // Presses are written before their timers run down, so the press written in this
    // frame is the one held before it, else one the frame itself started.
    MonkeyPress before{};
    // State 0 is a press that is being held. It is copied because tick may move it on or remove
    // it, which would change what the pointer shows.
    const bool held = monkeyPressCount() > 0 && monkeyPressAt(0)->state == 0;
    if (held) before = *monkeyPressAt(0);
    tick();
    const MonkeyPress* p = held ? &before : (monkeyPressCount() > 0 ? monkeyPressAt(0) : nullptr);
    const float* c = inputSlots.controls[0];
    // The pointer is marked active in every frame, pressed button or not, so it is left out of the
    // count below.
    EXPECT_EQ(c[CONTROL_POINTER0_ACTIVE], 1.0f);
    int written = 0;
    // Counts every control that is not zero outside the pointer's own range, which catches a press
    // that writes to a wrong place as well as the right one.
    for (int32_t i = 0; i < INPUT_CONTROL_COUNT; ++i)
      if (i < CONTROL_POINTER0_ACTIVE || i > CONTROL_POINTER0_X) written += c[i] != 0.0f;
    // An unknown name still makes presses, but they must leave no mark on the controls.
    if (!p || GetParam().control == -1) {
      EXPECT_EQ(written, 0) << "frame " << f;
      continue;
    }
    ++framesHeld;
    switch (GetParam().control) {
    // Each axis of the direction becomes one of two opposite buttons, so a diagonal writes two
    // controls and a straight direction writes one.
    case CONTROL_DPAD_UP:
      EXPECT_EQ(c[CONTROL_DPAD_LEFT], p->directionX < 0 ? 1.0f : 0.0f);
      EXPECT_EQ(c[CONTROL_DPAD_RIGHT], p->directionX > 0 ? 1.0f : 0.0f);
      EXPECT_EQ(c[CONTROL_DPAD_DOWN], p->directionY < 0 ? 1.0f : 0.0f);
      EXPECT_EQ(c[CONTROL_DPAD_UP], p->directionY > 0 ? 1.0f : 0.0f);
      EXPECT_EQ(written, (p->directionX != 0) + (p->directionY != 0));
      break;
    case CONTROL_LEFT_Y:
    case CONTROL_RIGHT_Y: {
      // Relies on each stick's X control coming directly after its Y control.
      const int32_t y = GetParam().control, x = y + 1;
      EXPECT_EQ(c[x], p->directionX);
      EXPECT_EQ(c[y], p->directionY);
      // A stick direction has length 1, whatever its angle.
      EXPECT_NEAR(c[x] * c[x] + c[y] * c[y], 1.0f, 1e-5f);
      EXPECT_EQ(written, (c[x] != 0.0f) + (c[y] != 0.0f));
      break;
    }
    default:
      EXPECT_EQ(c[GetParam().control], 1.0f);
      EXPECT_EQ(written, 1);
    }
  }
  if (GetParam().control != -1) {
    // Without this the loop would also pass if no press were ever held.
    EXPECT_GT(framesHeld, 50);
  }
}

INSTANTIATE_TEST_SUITE_P(Input, MonkeyButtons,
                         testing::Values(ButtonRow{"A", CONTROL_A}, ButtonRow{"Y", CONTROL_Y},
                                         ButtonRow{"RB", CONTROL_RB}, ButtonRow{"LTRIG", CONTROL_LEFT_TRIGGER},
                                         ButtonRow{"R3", CONTROL_R3}, ButtonRow{"SELECT", CONTROL_SELECT},
                                         ButtonRow{"START", CONTROL_START}, ButtonRow{"P2", CONTROL_EXTRA2},
                                         ButtonRow{"DPAD", CONTROL_DPAD_UP}, ButtonRow{"LA", CONTROL_LEFT_Y},
                                         ButtonRow{"RA", CONTROL_RIGHT_Y}, ButtonRow{"TURBO", -1}),
                         [](const testing::TestParamInfo<ButtonRow>& i) { return std::string(i.param.button); });

TEST_F(Monkey, RepetitionsPressAgainAfterTheGapAndNoOverlapWaitsForThemAll) {
  load(schemeWith("      Repeats group\n"
                  "        TimeBetweenPresses group\n"
                  "          Min float 0.2\n"
                  "          Max float 0.2\n"
                  "        TimeHeld float 0.1\n"
                  "        AllowButtonPressOverlap text \"no\"\n"
                  "        Buttons group\n"
                  "          - group\n"
                  "            - text \"B\"\n"
                  "            Weight int 1\n"
                  "            Repetitions group\n"
                  "              - int 3\n"));
  // Start times of B. A group is one press and its three repeats, so the groups begin at about
  // 0.2, 1.4 and 2.6 s, and three seconds are enough for the nine presses needed below.
  std::vector<double> presses;
  bool was = false;
  for (int f = 1; f <= 60 * 3; ++f) {
    tick();
    const bool down = inputSlots.controls[0][CONTROL_B] == 1.0f;
    if (down && !was) presses.push_back(f * static_cast<double>(kFrame));
    was = down;
  }
  // The first press at 0.2 s: held 0.1, released 0.2 (the Min), three more times. The
  // next press waits for all of it (0.1 + 3 x 0.3) plus 0.2, so presses start 1.2 s
  // apart. Each held or released stretch may end a frame late.
  ASSERT_GE(presses.size(), 9u);
  EXPECT_NEAR(presses[0], 0.2, 1.5 * kFrame);
  for (size_t i = 1; i < 9; ++i) {
    // Every fourth press opens a new group and is compared with the opening of the group before;
    // the others are compared with their direct neighbour.
    if (i % 4 == 0) {
      EXPECT_NEAR(presses[i] - presses[i - 4], 1.2, 1.5 * kFrame) << i;
    } else {
      EXPECT_GE(presses[i] - presses[i - 1], 0.3 - 0.5 * kFrame) << i;
      // Two stretches, one held and one released, lie between neighbours, and each may end a frame
      // late. Half a frame is added for rounding.
      EXPECT_LE(presses[i] - presses[i - 1], 0.3 + 2.5 * kFrame) << i;
    }
  }
}

// The Dead program has one entry of weight 0 and one that is bare text and not a group. Neither
// may be chosen, so A stays up for the whole run.
TEST_F(Monkey, WeightsOfZeroPressNothingAndTheLastPositiveEntryWins) {
  load(schemeWith("      Presses group\n"
                  "        TimeBetweenPresses float 0.1\n"
                  "        TimeHeld float 0.05\n"
                  "        Buttons group\n"
                  "          - group\n"
                  "            - text \"X\"\n"
                  "            Weight float 2\n"
                  "          - group\n"
                  "            - text \"Y\"\n"
                  "            Weight float 0\n"
                  "          - group\n"
                  "            - text \"B\"\n"
                  "            Weight float -5\n"
                  "      Dead group\n"
                  "        TimeBetweenPresses float 0.1\n"
                  "        Buttons group\n"
                  "          - group\n"
                  "            - text \"A\"\n"
                  "            Weight int 0\n"
                  "          - text \"A\"\n"));
  int x = 0;
  for (int f = 0; f < 600; ++f) {
    tick();
    ASSERT_EQ(inputSlots.controls[0][CONTROL_A], 0.0f);
    ASSERT_EQ(inputSlots.controls[0][CONTROL_Y], 0.0f);
    // The boolean counts as 0 or 1, so x is the number of frames in which X was held.
    x += inputSlots.controls[0][CONTROL_X] == 1.0f;
  }
  // Weights 2, 0, -5 sum to -3: no draw finds an entry, so the last positive one (X)
  // is taken every time.
  EXPECT_GT(x, 100);
}

// Presses are 1000 s apart, so this run of 100 s shows the pointer alone. The set lasts 60 s and
// its snap time comes after half of that, so the run also covers the stretch in which the pointer
// would look for detectors.
TEST_F(Monkey, ThePointerWandersInsideTheScreen) {
  load(schemeWith("      Pointing group\n"
                  "        TimeBetweenPresses float 1000\n"
                  "        Pointer group\n"
                  "          TimeBetweenMoves float 0.05\n"
                  "          MoveLengths group\n"
                  "            Min float 0.2\n"
                  "            Max float 0.6\n"
                  "          FractionOfProgramSetTimeToSnapToDetectors float 0.5\n"));
  // Collects distinct positions. A move every 0.05 s makes about 2000 in 6000 frames, so 500
  // leaves plenty of room for repeats.
  std::set<std::pair<float, float>> seen;
  for (int f = 0; f < 6000; ++f) {
    tick();
    const float* c = inputSlots.controls[0];
    ASSERT_EQ(c[CONTROL_POINTER0_ACTIVE], 1.0f);
    ASSERT_GE(c[CONTROL_POINTER0_X], 0.0f);
    ASSERT_LE(c[CONTROL_POINTER0_X], 1.0f);
    ASSERT_GE(c[CONTROL_POINTER0_Y], 0.0f);
    ASSERT_LE(c[CONTROL_POINTER0_Y], 1.0f);
    seen.insert({c[CONTROL_POINTER0_X], c[CONTROL_POINTER0_Y]});
  }
  EXPECT_GT(seen.size(), 500u) << "with no detectors it keeps wandering, also after the snap time";
}

// Places detector 0 at (0.25, 0.75) and the other at (0.6, 0.4). The test below compares with
// these exact values, so both places must change together.
void twoDetectorCentre(int32_t index, float* x, float* y) {
  *x = index == 0 ? 0.25f : 0.6f;
  *y = index == 0 ? 0.75f : 0.4f;
}

TEST_F(Monkey, AfterTheSnapTimeThePointerJumpsToDetectors) {
  // The first hook gives the number of detectors, the second the centre of each by index.
  monkeySetDetectorHook([] { return 2; }, twoDetectorCentre);
  load(schemeWith("      Pointing group\n"
                  "        TimeBetweenPresses float 1000\n"
                  "        Pointer group\n"
                  "          TimeBetweenMoves float 0.1\n"
                  "          MoveLengths float 0.1\n"
                  "          FractionOfProgramSetTimeToSnapToDetectors float 0.5\n",
                  "Duration float 10"));
  int atCentre = 0;
  // Half of the 10 s set is 5 s; the loop stops two frames short of it so that rounding cannot let
  // a snap in.
  for (int f = 0; f < 60 * 5 - 2; ++f) {
    tick();
    const float x = monkeyPointerX(), y = monkeyPointerY();
    atCentre += (x == 0.25f && y == 0.75f) || (x == 0.6f && y == 0.4f);
  }
  EXPECT_LT(atCentre, 5) << "the first half of the set wanders";
  int later = 0;
  // These four seconds run from about 5 to 9 s and stay inside the same set, so no new wandering
  // half begins.
  for (int f = 0; f < 60 * 4; ++f) {
    tick();
    const float x = monkeyPointerX(), y = monkeyPointerY();
    later += (x == 0.25f && y == 0.75f) || (x == 0.6f && y == 0.4f);
  }
  // The pointer moves every 0.1 s, or six frames, so the first snap may come a few frames into
  // this stretch; ten are allowed.
  EXPECT_GT(later, 60 * 4 - 10) << "then it sits on detector centres";
}

// 99 is past the last slot. The tester keeps running, and nothing may be written to any slot, not
// even the pointer's active flag.
TEST_F(Monkey, AControllerIdOutsideTheSlotsWritesNothing) {
  settings("MonkeyControllerID 99\n");
  load(schemeWith(buttonsProgram("A")));
  int pressing = 0;
  for (int f = 0; f < 300; ++f) {
    tick();
    pressing += monkeyPressCount() > 0;
    for (int32_t s = 0; s < INPUT_SLOT_COUNT; ++s)
      for (int32_t i = 0; i < INPUT_CONTROL_COUNT; ++i) ASSERT_EQ(inputSlots.controls[s][i], 0.0f);
  }
  EXPECT_GT(pressing, 50) << "the presses still run; only their controls go nowhere";
}

TEST_F(Monkey, TheControllerIdPicksTheSlot) {
  settings("MonkeyControllerID 3\n");
  load(schemeWith(buttonsProgram("A")));
  bool pressed = false;
  for (int f = 0; f < 120; ++f) {
    tick();
    pressed = pressed || inputSlots.controls[3][CONTROL_A] == 1.0f;
    // The pointer flag is written in every frame for the chosen slot, so a zero here shows that
    // slot 0 is not touched at all.
    ASSERT_EQ(inputSlots.controls[0][CONTROL_POINTER0_ACTIVE], 0.0f);
  }
  EXPECT_TRUE(pressed);
}

// The script offers a pad in frame 0 and Return as well, yet neither may appear while the tester
// is running.
TEST_F(Monkey, WhileItRunsNoRealDeviceIsRead) {
  start("0 connect 5\n0 key Return down\n1 button 5 a down\n");
  load(schemeWith(buttonsProgram("A")));
  for (int f = 0; f < 3; ++f) frame();
  EXPECT_EQ(inputSlots.connected[0], 0);
  EXPECT_EQ(inputSlots.connected[1], 0);
  EXPECT_EQ(inputActionValue(0, ACTION_SELECT), 0.0f);
  monkeyStop();
  frame();
  EXPECT_EQ(inputSlots.handle[1], 5u) << "devices are read again once it stops";
}

// The tester's controls reach the game as a pad's would: through the menus mapper and the
// controller's default mapping of the current action set.
struct MappedRow {
  const char* button;
  int32_t set;
  int32_t action;
};

// Runs whole frames rather than tick, so that the controls pass through the mapping.
class MonkeyMapped : public Monkey, public testing::WithParamInterface<MappedRow> {};

TEST_P(MonkeyMapped, PressesBecomeTheCurrentSetsActions) {
  const MappedRow& row = GetParam();
  start("", 1);
  steamInputActivateActionSet(row.set);
  load(schemeWith(buttonsProgram(row.button)));
  int32_t pressedFrames = 0;
  for (int f = 0; f < 300; ++f) {
    frame();
    const bool down = inputActionValue(0, row.action) > 0.5f;
    pressedFrames += down ? 1 : 0;
    // Nothing else moves.
    for (int32_t a : {ACTION_UP, ACTION_DOWN, ACTION_LEFT, ACTION_RIGHT, ACTION_START, ACTION_SELECT, ACTION_CANCEL,
                      ACTION_GAME_A, ACTION_GAME_B, ACTION_GAME_C, ACTION_MODE}) {
      // When the row's action is -1 nothing is skipped here, and all eleven actions must stay at
      // 0.
      if (a == row.action) continue;
      EXPECT_EQ(inputActionValue(0, a), 0.0f) << "action " << a << " frame " << f;
    }
  }
  // A row without an action has already been checked in full by the loop; there is nothing to
  // count.
  if (row.action < 0) return;
  EXPECT_GT(pressedFrames, 20) << "the presses never reached action " << row.action;
  monkeyStop();
  frame();
  EXPECT_EQ(inputActionValue(0, row.action), 0.0f) << "a stopped tester presses nothing";
}

INSTANTIATE_TEST_SUITE_P(Input, MonkeyMapped,
                         testing::Values(MappedRow{"A", INPUT_ACTION_SET_MENU, ACTION_SELECT},
                                         MappedRow{"B", INPUT_ACTION_SET_MENU, ACTION_CANCEL},
                                         MappedRow{"START", INPUT_ACTION_SET_MENU, ACTION_START},
                                         MappedRow{"X", INPUT_ACTION_SET_IN_GAME, ACTION_GAME_A},
                                         MappedRow{"A", INPUT_ACTION_SET_IN_GAME, ACTION_GAME_B},
                                         MappedRow{"Y", INPUT_ACTION_SET_LEADERBOARD, ACTION_MODE},
                                         MappedRow{"Y", INPUT_ACTION_SET_MENU, -1}),
                         [](const testing::TestParamInfo<MappedRow>& i) {
                           // The same button appears under more than one set, so the set number is
                           // added to keep the test names unique.
                           return std::string(i.param.button) + "_in_set_" + std::to_string(i.param.set);
                         });

// Works out the expected menu direction from the controls of the same frame, so the test holds for
// whatever directions the seed draws.
TEST_F(Monkey, DirectionsOfThePadAndTheStickMoveTheMenu) {
  start("", 1);
  steamInputActivateActionSet(INPUT_ACTION_SET_MENU);
  for (const char* button : {"DPAD", "LA"}) {
    load(schemeWith(buttonsProgram(button)));
    int32_t moved = 0;
    for (int f = 0; f < 600; ++f) {
      frame();
      const float* c = inputSlots.controls[0];
      // Up comes from the pad button or from the stick beyond half way. Positive is up here, the
      // reverse of SDL's raw axis.
      const float up = std::max(c[CONTROL_DPAD_UP], c[CONTROL_LEFT_Y] > 0.5f ? 1.0f : 0.0f);
      const float down = std::max(c[CONTROL_DPAD_DOWN], c[CONTROL_LEFT_Y] < -0.5f ? 1.0f : 0.0f);
      EXPECT_EQ(inputActionValue(0, ACTION_UP), up) << button << " frame " << f;
      EXPECT_EQ(inputActionValue(0, ACTION_DOWN), down) << button << " frame " << f;
      moved += up + down > 0.0f ? 1 : 0;
    }
    EXPECT_GT(moved, 20) << button;
    // load replaces root_, so the first button's tree is detached and destroyed before the second
    // one is built.
    monkeySetTree(nullptr);
    dataTreeNodeDestroy(root_);
    root_ = nullptr;
  }
}

TEST_F(Monkey, SchemesComeFromTheSettingAndAMissingOneTurnsItOff) {
  // The second scheme is appended without indentation, which makes it a sibling of Scheme_UI.
  load(schemeWith(buttonsProgram("A")) + "Scheme_InGame group\n  Play group\n    Weight int 1\n", false);
  monkeyStop();
  EXPECT_EQ(monkeyStartFromSettings(), 0) << "no MONKEY_SCHEME";
  settings("MONKEY_SCHEME Scheme_UI\n");
  EXPECT_EQ(monkeyStartFromSettings(), 1);
  EXPECT_NE(monkeyActiveProgramSet(), nullptr);
  // A scheme can be changed while another runs; its first program set is then drawn by the next
  // start.
  EXPECT_EQ(monkeySelectScheme("Scheme_InGame"), 1);
  monkeyStartProgram();
  EXPECT_STREQ(monkeyActiveProgramSet()->name, "Play");
  // Asking for a scheme that is not in the tree does not keep the old one going: it returns 0 and
  // the tester goes off.
  EXPECT_EQ(monkeySelectScheme("Scheme_Credits"), 0);
  EXPECT_EQ(monkeyIsActive(), 0);
  settings("MONKEY_SCHEME Scheme_Nowhere\n");
  EXPECT_EQ(monkeyStartFromSettings(), 0);
}

TEST_F(Monkey, WithoutATreeItStaysOff) {
  // No Scripts/Monkey.eds in the working folder or a package: dataTreeLoad finds nothing.
  filePoolInit();
  // No tree has been set, so selecting a scheme tries to load one from files and archives, and
  // those need their pools and the lock first.
  ASSERT_EQ(fileLockCreate(), 1);
  pathsInit();
  archivePoolInit();
  archiveEntryPoolInit();
  archiveMountRequestPoolInit();
  EXPECT_EQ(monkeySelectScheme("Scheme_UI"), 0);
  tick();
  // Even the pointer's active flag stays 0, which is how a tester that is off differs from an idle
  // one.
  for (int32_t i = 0; i < INPUT_CONTROL_COUNT; ++i) EXPECT_EQ(inputSlots.controls[0][i], 0.0f);
  dataTreeCacheClear();
  fileLockRelease();
}

// [SECTION] Damaged trees

std::string fuzzSource() {
  // An undamaged tree that touches as many readers as possible: ranges and plain values, repeats,
  // a combo, both sticks, the pointer with snapping, and a set with no programs. Times are short,
  // so that a run of 1000 frames passes through many presses and several changes of set.
  return "Scheme_UI group\n"
         "  Menus group\n"
         "    Weight int 2\n"
         "    Duration group\n"
         "      Min float 0.5\n"
         "      Max float 2\n"
         "    Programs group\n"
         "      Presses group\n"
         "        TimeBetweenPresses group\n"
         "          Min float 0.05\n"
         "          Max float 0.2\n"
         "        TimeHeld float 0.1\n"
         "        AllowButtonPressOverlap text \"no\"\n"
         "        Buttons group\n"
         "          - group\n"
         "            - text \"DPAD\"\n"
         "            Weight int 3\n"
         "            Repetitions group\n"
         "              - int 1\n"
         "              - int 2\n"
         "          - group\n"
         "            - text \"LA\"\n"
         "            Weight float 1\n"
         "            TimeHeld group\n"
         "              Min float 0.1\n"
         "              Max float 0.3\n"
         "      Combo group\n"
         "        TimeBetweenPresses float 0.1\n"
         "        TimeHeld float 0.05\n"
         "        TimeBetweenCombos float 0.3\n"
         "        Combos group\n"
         "          - group\n"
         "            Weight int 1\n"
         "            - text \"A\"\n"
         "            - text \"RA\"\n"
         "      Pointing group\n"
         "        TimeBetweenPresses float 5\n"
         "        Pointer group\n"
         "          TimeBetweenMoves float 0.05\n"
         "          MoveLengths float 0.3\n"
         "          FractionOfProgramSetTimeToSnapToDetectors float 0.5\n"
         "  Idle group\n"
         "    Weight int 1\n"
         "    Duration float 0.3\n";
}

// Damages the compiled image, not the text, so that the parser and the tester both meet values the
// writer would not produce. Every image that still parses has to run without breaking the limits
// checked inside the loop.
TEST_F(Monkey, AThousandDamagedTreesRunAThousandFramesEach) {
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(edsWriterCompileText(fuzzSource(), &image, &error)) << error;
  monkeySetDetectorHook([] { return 2; }, twoDetectorCentre);
  // A fixed seed makes the same damage each time, so the attempt number in a failure is enough to
  // find the case again.
  std::mt19937 rng(7);
  int run = 0;
  for (int attempt = 0; attempt < 20000 && run < 1000; ++attempt) {
    std::vector<uint8_t> bytes = image;
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < flips; ++i) {
      const size_t at = rng() % bytes.size();
      // Whole words of value bits now and then: NaN, infinity, huge counts.
      if (rng() % 4 == 0 && at + 4 <= bytes.size()) {
        const uint32_t words[] = {0x7FC00000u, 0x7F800000u, 0xFF800000u, 0x7F7FFFFFu, 0xFFFFFFFFu, 0x80000000u};
        // The position is rounded down to a multiple of four: 10 becomes 8, and bytes 8 to 11 are
        // replaced. The bound tested before the rounding therefore still holds.
        std::memcpy(bytes.data() + (at & ~size_t{3}), &words[rng() % 6], 4);
      } else {
        bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
      }
    }
    DataTreeNode* tree = dataTreeParse(bytes.data(), bytes.size());
    // The parser refused the image. That is a fair outcome, but it does not count towards the 1000
    // runs.
    if (!tree) continue;
    ++run;
    monkeySetTree(tree);
    // The result is ignored because the damage may have hit the scheme's name. The tester is then
    // off, and the frames below must still run.
    monkeySelectScheme("Scheme_UI");
    monkeyStartProgram();
    for (int f = 0; f < 1000; ++f) {
      tick();
      ASSERT_LE(monkeyPressCount(), MONKEY_MAX_PRESSES);
      const float x = monkeyPointerX(), y = monkeyPointerY();
      // Written as what must be true and not as what must be false: a NaN fails every comparison,
      // so it is caught here as well.
      ASSERT_TRUE(x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f) << "attempt " << attempt;
    }
    // Detached first, so that the tester is not left pointing into a destroyed tree before the
    // next one is set.
    monkeySetTree(nullptr);
    dataTreeNodeDestroy(tree);
  }
  EXPECT_EQ(run, 1000) << "too few damaged images still parse";
}

} // namespace
