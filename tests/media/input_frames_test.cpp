// Frames through the whole stack: scripted keyboard and pads, the platform object's poll,
// the mappers and the readers, as the shell runs them each frame.
// Still wanted: a real focus change once the window layer reports one.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/media/input_fixture.h"
#include "tests/support/test_support.h"
#include "tools/inputrun/inputrun.h"

namespace {

using inputtest::InputTest;
using inputtest::kFrame;

// [SECTION] Transcripts

// The inputrun transcript of a script run for `frames` frames; for a script that fails,
// "error " and the message with the script's path written as "@".
std::string transcript(const std::string& script, int64_t frames) {
  const std::string dir = testsupport::makeScratchDir("inputrun");
  const std::string path = dir + "/timeline.txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file. A named stream still open during the run could leave the script partly unwritten when it
  // is read back.
  std::ofstream(path) << script;
  char* outText = nullptr;
  size_t outSize = 0;
  char* errText = nullptr;
  size_t errSize = 0;
  // open_memstream allocates and grows the buffers itself. Pointer and size are only dependable
  // after a flush or close, so both streams are closed before the texts are read, and the buffers
  // are then released with free, not delete.
  std::FILE* out = open_memstream(&outText, &outSize);
  std::FILE* err = open_memstream(&errText, &errSize);
  const int32_t status = inputRunScriptFile(path.c_str(), frames, out, err);
  std::fclose(out);
  std::fclose(err);
  // Built in steps: g++ 12 misreports a literal + std::string here.
  std::string result;
  if (status != 0) result = "error ";
  // Just one of the two texts is kept: a run that succeeds shows nothing of its error stream, and
  // a failed one nothing of its output. Appending by size also keeps any zero byte that a plain C
  // string would stop at.
  result.append(status == 0 ? outText : errText, status == 0 ? outSize : errSize);
  std::free(outText);
  std::free(errText);
  std::string shown;
  // Copies the text piece by piece and puts "@" where the path stood, since the scratch directory
  // would otherwise end up in the expected strings. In "inputrun: <path>:2: unknown word" the
  // first pass copies "inputrun: " and adds "@", the second finds no further path and copies ":2:
  // unknown word" to the end.
  for (size_t from = 0;;) {
    const size_t at = result.find(path, from);
    shown.append(result, from, at == std::string::npos ? std::string::npos : at - from);
    if (at == std::string::npos) break;
    shown += '@';
    from = at + path.size();
  }
  std::filesystem::remove_all(dir);
  return shown;
}

// One scripted run and the whole text it must give. The name becomes part of the test's name, so
// it has to be unique in the table and made of letters, digits and underscores, or gtest refuses
// it.
struct TranscriptRow {
  const char* name;
  const char* script;
  int64_t frames;
  const char* expected;
};

// Derives straight from gtest's parameter class, not from InputTest: no fixture starts input here,
// since inputRunScriptFile is handed just a file, a frame count and two streams.
class Transcript : public testing::TestWithParam<TranscriptRow> {};

TEST_P(Transcript, MatchesTheRun) {
  const TranscriptRow& row = GetParam();
  // Does for these runs what the fixture's TearDown does for the others: a run that keeps a block
  // of the slow system heap fails here, under the name of its own row.
  const int32_t before = inputtest::heapChunks();
  EXPECT_EQ(transcript(row.script, row.frames), row.expected);
  EXPECT_EQ(inputtest::heapChunks(), before);
}

// Frames count from 0, and the last line gives how many were run. A "pressed" line marks an action
// going from zero to nonzero, not a key going down: in InGameKeyActsOnceTheSetChanges, Z is held
// from frame 0, the set changes in frame 1, and the press is reported in frame 2, the first frame
// mapped with the new set. A change of action set or a rumble request made in one frame therefore
// shows in the next.
const TranscriptRow kTranscripts[] = {
    {"HeldKeyReportsInItsFirstFrameOnly", "0 key Return down\n", 4, "0 pressed ACTION_SELECT slot 0\nframes 4\n"},
    {"PressAndReleaseBetweenPollsGivesNoAction", "1 key Return down\n1 key Return up\n", 3, "frames 3\n"},
    {"ReleaseAndPressAgainReportsTwice", "0 key Space down\n2 key Space up\n3 key Space down\n", 5,
     "0 pressed ACTION_START slot 0\n3 pressed ACTION_START slot 0\nframes 5\n"},
    // Set during frame 0's tick: frames 0 and 1 report nothing new (frame 0's press was
    // already reported before the tick set it); a key first down in frame 2 reports, the
    // one held since frame 1 does not.
    {"HoldOffSkipsTwoFrames", "0 key Left down\n0 holdoff\n1 key Right down\n2 key Up down\n", 3,
     "0 pressed ACTION_LEFT slot 0\n2 pressed ACTION_UP slot 0\nframes 3\n"},
    // The d-pad and the stick both feed ACTION_UP (2.0); releasing one leaves 1.0.
    {"TwoSourcesThenOneReportsOnce", "0 connect 7\n1 button 7 dpup down\n1 axis 7 lefty -1\n3 button 7 dpup up\n",
     5, "0 slot 1 connect 7\n1 pressed ACTION_UP slot 1\nframes 5\n"},
    {"InGameKeyIsDeadInTheMenuSet", "0 key Z down\n", 3, "frames 3\n"},
    {"InGameKeyActsOnceTheSetChanges", "0 key Z down\n1 actionset 1\n", 3, "2 pressed ACTION_GAME_A slot 0\nframes 3\n"},
    {"MenuKeyIsDeadInTheInGameSet", "0 actionset 1\n1 key Return down\n", 3, "frames 3\n"},
    {"PadSelectThenInGameSet", "0 connect 3\n1 button 3 a down\n2 button 3 a up\n2 actionset 1\n4 button 3 a down\n",
     6, "0 slot 1 connect 3\n1 pressed ACTION_SELECT slot 1\n4 pressed ACTION_GAME_B slot 1\nframes 6\n"},
    {"StickAtHalfFeedsNothingJustPastFeedsRight", "0 connect 4\n1 axis 4 leftx 0.5\n2 axis 4 leftx 0.51\n", 3,
     "0 slot 1 connect 4\n2 pressed ACTION_RIGHT slot 1\nframes 3\n"},
    {"DiagonalFeedsTwoDirections", "0 connect 4\n1 axis 4 leftx -0.8\n1 axis 4 lefty 0.8\n", 2,
     "0 slot 1 connect 4\n1 pressed ACTION_DOWN slot 1\n1 pressed ACTION_LEFT slot 1\nframes 2\n"},
    {"UnplugKeepsTheOtherSlotAndANewPadTakesTheGap",
     "0 connect 10\n0 connect 20\n2 disconnect 10\n4 connect 30\n", 5,
     "0 slot 1 connect 10\n0 slot 2 connect 20\n2 slot 1 disconnect 10\n4 slot 1 connect 30\nframes 5\n"},
    {"ARePluggedPadTakesTheLowestFreeSlot", "0 connect 10\n0 connect 20\n1 disconnect 10\n1 disconnect 20\n2 connect 20\n",
     3, "0 slot 1 connect 10\n0 slot 2 connect 20\n1 slot 1 disconnect 10\n1 slot 2 disconnect 20\n2 slot 1 connect 20\nframes 3\n"},
    // Preset 3: both motors full for 0.1 s, no attack; its release of 0 s sends level 0,
    // then the stop. Six 1/60 s steps in float leave a hair of the 0.1 s timer, so full
    // strength lasts seven frames.
    {"RumblePresetReachesThePadOfTheSlot", "0 connect 8\n0 rumble 1 3\n", 10,
     "0 slot 1 connect 8\n1 rumble 8 65535 65535\n2 rumble 8 65535 65535\n3 rumble 8 65535 65535\n"
     "4 rumble 8 65535 65535\n5 rumble 8 65535 65535\n6 rumble 8 65535 65535\n7 rumble 8 65535 65535\n"
     "8 rumble 8 0 0\n9 rumble 8 0 0\nframes 10\n"},
    // Slot 0 holds the keyboard's all-controllers handle: nothing may vibrate through it.
    {"RumbleOnTheKeyboardSlotVibratesNothing", "0 connect 8\n0 rumble 0 3\n", 4, "0 slot 1 connect 8\nframes 4\n"},
    {"RumbleOutsideTheTablesIsIgnored", "0 connect 8\n0 rumble 1 10\n0 rumble 16 1\n0 rumble -2 1\n0 rumble 1 -1\n", 3,
     "0 slot 1 connect 8\nframes 3\n"},
    {"BadScriptNamesTheLine", "0 connect 5\n1 wiggle 5\n", 3, "error inputrun: @:2: unknown word\n"},
};

// Without the name generator gtest would number the rows, and a failure or a test filter would
// have to be matched to the table by counting.
INSTANTIATE_TEST_SUITE_P(Input, Transcript, testing::ValuesIn(kTranscripts),
                         [](const testing::TestParamInfo<TranscriptRow>& i) { return std::string(i.param.name); });

// [SECTION] Values and key states

const int32_t kReturn = keyboardCompactIndex(0x1C);

// Key states are 1 for down, 2 for released in this frame and 0 for up. Up goes down and up
// between two polls of frame 3, so its state passes straight to 2 and drops to 0 in frame 4,
// without a frame in which it counts as held.
TEST_F(InputTest, HeldKeyStaysDownAndAQuickTapEndsReleasedThenUp) {
  start("0 key Return down\n3 key Up down\n3 key Up up\n");
  for (int f = 0; f < 3; ++f) {
    frame();
    EXPECT_EQ(inputSlots.keyStates[0][kReturn], 1) << "frame " << f;
    // A press is reported in the first frame, while the value stays 1.0 for as long as the key is
    // held. Code that wants a held key has to read the value.
    EXPECT_EQ(inputActionPressed(ACTION_SELECT), f == 0 ? 1 : 0) << "frame " << f;
    EXPECT_FLOAT_EQ(inputActionValue(0, ACTION_SELECT), 1.0f);
  }
  frame();
  // 121 is the compact index of the Up key, the same kind of index as kReturn.
  EXPECT_EQ(inputSlots.keyStates[0][121], 2);
  EXPECT_EQ(inputActionValue(0, ACTION_UP), 0.0f) << "a key released this frame adds nothing";
  frame();
  EXPECT_EQ(inputSlots.keyStates[0][121], 0);
}

// The script puts one new key in each of frames 0 to 2, so each step of the hold-off has a press
// of its own to hide or let through.
TEST_F(InputTest, HoldOffSetDuringATickCoversTheRestOfThatFrameAndTheNext) {
  start("0 key Left down\n1 key Right down\n2 key Up down\n");
  frame();
  ASSERT_EQ(inputActionPressed(ACTION_LEFT), 1);
  // The count includes the frame in which it is set, so 2 covers the rest of frame 0 and all of
  // frame 1. With 1, the Right press of frame 1 would get through.
  inputHoldOffFrames = 2; // a mode switch inside frame 0's tick
  EXPECT_EQ(inputActionPressed(ACTION_LEFT), 0);
  frame();
  EXPECT_EQ(inputActionPressed(ACTION_RIGHT), 0) << "first down in the held-off frame";
  frame();
  EXPECT_EQ(inputActionPressed(ACTION_UP), 1) << "first down once the hold-off ran out";
  // The hold-off hides the report, not the value: Right already had a nonzero value in frame 1, so
  // in frame 2 it is an old press and is lost for good, not delivered late.
  EXPECT_EQ(inputActionPressed(ACTION_RIGHT), 0) << "held since the held-off frame";
  EXPECT_EQ(inputActionPressed(ACTION_LEFT), 0);
}

TEST_F(InputTest, TwoSourcesSumToTwoAndReleasingOneIsNoNewPress) {
  // The pad is connected a frame before its first input. Button and stick then move in the same
  // frame, which makes two sources of 1.0 each for one action.
  start("0 connect 7\n1 button 7 dpup down\n1 axis 7 lefty -1\n2 button 7 dpup up\n");
  frame();
  frame();
  EXPECT_FLOAT_EQ(inputActionValue(1, ACTION_UP), 2.0f);
  EXPECT_EQ(inputActionPressed(ACTION_UP), 1);
  frame();
  EXPECT_FLOAT_EQ(inputActionValue(1, ACTION_UP), 1.0f);
  // The value falls from 2.0 to 1.0 without passing zero, so there is no new press. A test for any
  // change of value would report one here.
  EXPECT_EQ(inputActionPressed(ACTION_UP), 0);
}

TEST_F(InputTest, IgnoreKeyboardInputsKeepsAConnectedKeyboardThatNeverGoesDown) {
  // The settings text has to be parsed before start(), so that the value is there when input is
  // initialized and the first frame runs.
  settings("IGNORE_KEYBOARD_INPUTS 1\n");
  start("0 key Return down\n2 key Return up\n");
  for (int f = 0; f < 4; ++f) {
    frame();
    // The slot has to stay a connected keyboard with the all-controllers handle although its keys
    // are ignored. Had the setting removed the device, slot 0 would look empty to code that goes
    // by the slot's type.
    EXPECT_EQ(inputSlots.connected[0], 1);
    EXPECT_EQ(inputSlots.type[0], INPUT_SLOT_KEYBOARD);
    EXPECT_EQ(inputSlots.handle[0], INPUT_HANDLE_ALL);
    EXPECT_EQ(inputSlots.keyStates[0][kReturn], 0);
  }
}

// Covers a release that is lost while input is ignored. Return is down in frame 0, its release
// arrives in frame 2 with the flag set and is dropped, and no later event would bring the key up.
TEST_F(InputTest, IgnoreFlagDropsEventsAndLeavesNoKeyDownForTheMissedRelease) {
  start("0 key Return down\n1 key Space down\n2 key Return up\n");
  frame();
  ASSERT_EQ(inputSlots.keyStates[0][kReturn], 1);
  keyboardSetIgnore(1); // focus lost: Return's release (frame 2) arrives while ignored
  frame();
  EXPECT_EQ(inputSlots.connected[0], 1);
  // The key is cleared in the first ignored frame, before its release is even due. Keeping the old
  // states until the flag is lifted would leave Return down from then on.
  EXPECT_EQ(inputSlots.keyStates[0][kReturn], 0);
  // Index 57 is Space, whose press arrived during the ignored frame and must leave no trace.
  EXPECT_EQ(inputSlots.keyStates[0][57], 0);
  frame();
  keyboardSetIgnore(0);
  frame();
  EXPECT_EQ(inputSlots.keyStates[0][kReturn], 0) << "no key stays down after the focus comes back";
  EXPECT_EQ(inputActionValue(0, ACTION_SELECT), 0.0f);
}

TEST_F(InputTest, KeyBoundTwiceFeedsBothAndBindingsOutsideTheBlockAreUnbound) {
  int32_t bindings[INPUT_KEY_BINDING_COUNT];
  // Starts from the defaults so that the entries not changed below, Select on Return among them,
  // keep working bindings.
  for (int32_t i = 0; i < INPUT_KEY_BINDING_COUNT; ++i) bindings[i] = kInputDefaultKeyBindings[i];
  // Two entries now name key 28, so one key must feed two actions. A lookup that stopped at the
  // first match would leave Select at zero.
  bindings[E_GSSIDIGA_MENU_UP] = 28;      // Return: up and select
  bindings[E_GSSIDIGA_MENU_DOWN] = 500;   // a damaged profile
  // Together with 500 and 145 this tries both sides of the block of key states. Such an index must
  // count as unbound, since using it would read memory outside the array.
  bindings[E_GSSIDIGA_MENU_LEFT] = -3;
  bindings[E_GSSIDIGA_MENU_RIGHT] = 145;
  inputSetKeyBindings(bindings);
  start("0 key Return down\n");
  frame();
  EXPECT_FLOAT_EQ(inputActionValue(0, ACTION_UP), 1.0f);
  EXPECT_FLOAT_EQ(inputActionValue(0, ACTION_SELECT), 1.0f);
  EXPECT_EQ(inputActionValue(0, ACTION_DOWN), 0.0f);
  EXPECT_EQ(inputActionValue(0, ACTION_LEFT), 0.0f);
  EXPECT_EQ(inputActionValue(0, ACTION_RIGHT), 0.0f);
}

// The menus mapper is on each player's stack here, so keys reaching another slot would show up as
// nonzero actions there.
TEST_F(InputTest, OnlyPlayerZeroGetsKeys) {
  start("0 key Return down\n0 key Up down\n0 key Space down\n");
  frame();
  for (int32_t s = 1; s < INPUT_SLOT_COUNT; ++s)
    for (int32_t a = 0; a < INPUT_ACTION_COUNT; ++a) ASSERT_EQ(inputActionValue(s, a), 0.0f) << s << " " << a;
  // Guards against an empty pass: without it, a keyboard that delivered nothing at all would
  // satisfy the loop above.
  EXPECT_FLOAT_EQ(inputActionValue(0, ACTION_START), 1.0f);
}

TEST_F(InputTest, ThirtyThirdPushIsIgnoredAndTheThirtySecondStaysOnTop) {
  // With 0 players start() pushes no mapper, so player 3's stack is empty and the count below is
  // exact: 31 menus and one gameplay mapper make 32.
  start("", 0);
  ClInputMapperBase* menus = inputMapperMenus();
  ClInputMapperBase* gameplay = inputMapperGameplay();
  for (int32_t i = 0; i < 31; ++i) ASSERT_EQ(inputMapperPush(3, menus), 1);
  // The last entry differs from the rest so that the top shows whether the refused push overwrote
  // it. With 32 equal mappers the two outcomes would look the same.
  ASSERT_EQ(inputMapperPush(3, gameplay), 1);
  EXPECT_EQ(inputMapperPush(3, menus), 0);
  EXPECT_EQ(inputMapperTop(3), gameplay);
  EXPECT_EQ(inputMapperStacks[3].count, 32);
  EXPECT_EQ(inputMapperPop(3), 1);
  EXPECT_EQ(inputMapperTop(3), menus);
}

TEST_F(InputTest, WithNoDeviceEveryActionStaysZero) {
  // Installs no backends and skips start(), so devices_ stays null and devices() must not be
  // called in this test. frame() is usable because it does not touch devices_.
  inputInstallBackends(nullptr, nullptr);
  ASSERT_EQ(inputInitialize(), 1);
  for (int32_t p = 0; p < INPUT_PLAYER_COUNT; ++p) inputMapperPush(p, inputMapperMenus());
  for (int f = 0; f < 3; ++f) frame();
  for (int32_t s = 0; s < INPUT_SLOT_COUNT; ++s) {
    EXPECT_EQ(inputSlots.type[s], INPUT_SLOT_NONE);
    for (int32_t a = 0; a < INPUT_ACTION_COUNT; ++a) ASSERT_EQ(inputActionValue(s, a), 0.0f);
  }
  // -1 means that no slot qualifies; 0 could not serve for that, as it is a valid slot.
  EXPECT_EQ(inputFindPreferredSlot(), -1);
  EXPECT_EQ(keyboardExists(), 0);
}

// The keys must all differ because downCount counts keys, not events. The first poll takes 32 of
// the 40 and the second the remaining 8, so a burst arrives late but complete.
TEST_F(InputTest, APollTakesThirtyTwoEventsAndLeavesTheRestForTheNext) {
  // 40 distinct keys down in one frame: Q..P, A..L, Z..M, 1..0 and a few more.
  const char* keys[] = {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "A", "S", "D", "F",
                        "G", "H", "J", "K", "L", "Z", "X", "C", "V", "B", "N", "M", "1", "2",
                        "3", "4", "5", "6", "7", "8", "9", "0", "F1", "F2", "F3", "F4"};
  std::string script;
  for (const char* k : keys) script += std::string("0 key ") + k + " down\n";
  start(script);
  const auto downCount = [] {
    int n = 0;
    // Compares with 1 instead of testing for nonzero, so a key in state 2, released this frame, is
    // not counted as down.
    for (int32_t k = 0; k < INPUT_KEY_COUNT; ++k) n += inputSlots.keyStates[0][k] == 1;
    return n;
  };
  frame();
  EXPECT_EQ(downCount(), 32);
  frame();
  EXPECT_EQ(downCount(), 40);
}

// After an overflow it is unknown which releases were lost, so every key is cleared, including
// Return, which was held before the burst and has no event in it. Return then stays up until it is
// pressed again.
TEST_F(InputTest, AnOverflowingQueueClearsEveryKeyAndTheKeyboardGoesOn) {
  std::string script = "0 key Return down\n";
  // 258 events in frame 1: more than the queue holds.
  for (int i = 0; i < 129; ++i) script += "1 key A down\n1 key A up\n";
  script += "2 key Space down\n";
  start(script);
  frame();
  ASSERT_EQ(inputSlots.keyStates[0][kReturn], 1);
  frame();
  for (int32_t k = 0; k < INPUT_KEY_COUNT; ++k) ASSERT_EQ(inputSlots.keyStates[0][k], 0) << k;
  frame();
  EXPECT_EQ(inputSlots.keyStates[0][57], 1) << "the keyboard reads again after the loss";
  EXPECT_EQ(inputSlots.keyStates[0][kReturn], 0);
}

// With NOGFX set the poll does not run, so not even the keyboard slot becomes connected, unlike
// with IGNORE_KEYBOARD_INPUTS, where it stays.
TEST_F(InputTest, NoGfxStopsThePoll) {
  settings("NOGFX 1\n");
  start("0 connect 5\n0 key Return down\n");
  frame();
  EXPECT_EQ(inputSlots.connected[0], 0);
  EXPECT_EQ(inputSlots.connected[1], 0);
  EXPECT_EQ(inputActionValue(0, ACTION_SELECT), 0.0f);
}

// [SECTION] Controller slots

TEST_F(InputTest, SixteenPadsFillFifteenSlotsAndTheLastWaitsForAFreeOne) {
  std::string script;
  // Handles 101 to 116 connect in order. Slot 0 belongs to the keyboard, so slots 1 to 15 take 101
  // to 115, which makes the handle 100 plus the slot, and 116 finds no room.
  for (int h = 1; h <= 16; ++h) script += "0 connect " + std::to_string(100 + h) + "\n";
  script += "2 disconnect 104\n";
  start(script);
  frame();
  for (int32_t s = 1; s < INPUT_SLOT_COUNT; ++s) {
    EXPECT_EQ(inputSlots.handle[s], static_cast<uint64_t>(100 + s)) << s;
    EXPECT_EQ(inputSlots.type[s], INPUT_SLOT_CONTROLLER);
  }
  EXPECT_EQ(inputSlots.handle[0], INPUT_HANDLE_ALL);
  // Frame 1 changes nothing; frame 2 disconnects 104 and so frees slot 4. By the end of that frame
  // 116 holds the slot, without a connect event of its own in the script.
  frame();
  frame();
  EXPECT_EQ(inputSlots.handle[4], 116u) << "the waiting pad takes the freed slot";
}

// Slot 0 holds the handle that stands for all controllers, so reading pad actions through it would
// give player 0 every pad's input. The two pads use different actions so that either one leaking
// would show.
TEST_F(InputTest, NoPadInputReachesTheKeyboardSlot) {
  start("0 connect 5\n0 connect 6\n1 button 5 a down\n1 button 6 dpup down\n1 axis 6 leftx 1\n");
  frame();
  frame();
  EXPECT_FLOAT_EQ(inputActionValue(1, ACTION_SELECT), 1.0f);
  EXPECT_FLOAT_EQ(inputActionValue(2, ACTION_UP), 1.0f);
  EXPECT_FLOAT_EQ(inputActionValue(2, ACTION_RIGHT), 1.0f);
  for (int32_t a = 0; a < INPUT_ACTION_COUNT; ++a) ASSERT_EQ(inputActionValue(0, a), 0.0f) << a;
}

TEST_F(InputTest, LeaderboardSetMapsModeAndTheInputTypeFollowsTheScript) {
  start("0 connect 5 ps4\n0 connect 6 xbox360\n0 connect 7\n2 button 5 y down\n2 button 6 b down\n");
  frame();
  // The set is changed between frames and one more frame runs before the buttons go down in frame
  // 2, so the presses are mapped with the new set from the start.
  steamInputActivateActionSet(INPUT_ACTION_SET_LEADERBOARD);
  frame();
  frame();
  EXPECT_FLOAT_EQ(inputActionValue(1, ACTION_MODE), 1.0f);
  EXPECT_FLOAT_EQ(inputActionValue(2, ACTION_CANCEL), 1.0f);
  EXPECT_EQ(steamInputGetInputType(1), CONTROLLER_INPUT_TYPE_PS4);
  EXPECT_EQ(steamInputGetInputType(2), CONTROLLER_INPUT_TYPE_XBOX360);
  // The third pad was connected without a model name and reads as unknown, which is not the same
  // answer as the 0 of a slot without a pad.
  EXPECT_EQ(steamInputGetInputType(3), CONTROLLER_INPUT_TYPE_UNKNOWN);
  EXPECT_EQ(steamInputGetInputType(0), 0) << "the keyboard has no input type";
}

// Three records come from two calls: one for pad 5 alone, then one for each connected pad, 5
// before 6, because the all-controllers handle is spread over the pads.
TEST_F(InputTest, LightColoursReachOnePadOrEvery) {
  start("0 connect 5\n0 connect 6\n");
  frame();
  steamInputSetLedColor(5, 0, 0, 255, 0);
  steamInputSetLedColor(INPUT_HANDLE_ALL, 255, 255, 0, 0);
  const std::vector<ClScriptedInput::Light>& lights = devices().lights();
  ASSERT_EQ(lights.size(), 3u);
  EXPECT_EQ(lights[0].handle, 5u);
  EXPECT_EQ(lights[0].blue, 255);
  EXPECT_EQ(lights[1].handle, 5u);
  EXPECT_EQ(lights[2].handle, 6u);
  EXPECT_EQ(lights[2].green, 255);
}

TEST(InputNames, EveryNameTheGameLooksUpIsInTheControllerConfiguration) {
  // A name missing from the configuration would silently read as no action at all.
  for (const char* name : kInputDigitalActionNames) {
    bool found = false;
    for (const char* c : kControllerDigitalNames) found = found || std::string(c) == name;
    EXPECT_TRUE(found) << name;
  }
  for (int32_t i = 0; i < INPUT_ANALOG_ACTION_COUNT; ++i)
    EXPECT_STREQ(kInputAnalogActionNames[i], kControllerAnalogNames[i]);
  for (int32_t i = 0; i < INPUT_ACTION_SET_COUNT; ++i)
    EXPECT_STREQ(kInputActionSetNames[i], kControllerActionSetNames[i]);
}

// [SECTION] Refused calls and readers

TEST_F(InputTest, CallsOutsideTheTablesAreRefused) {
  start("0 key Return down\n");
  frame();
  // The counter is a static shared by the whole program, so it is reset before use. The handler
  // goes in after start() and frame() so that just the refused calls are counted; TearDown takes
  // it out again.
  inputtest::assertHits() = 0;
  pmAssertSetHandler(inputtest::countAssert);
  EXPECT_EQ(inputActionPressed(62), 0);
  EXPECT_EQ(inputActionPressed(-1), 0);
  inputActionAdd(16, ACTION_UP, 1.0f);
  inputActionAdd(0, 62, 1.0f);
  EXPECT_EQ(inputMapperPush(16, inputMapperMenus()), 0);
  EXPECT_EQ(inputMapperPush(0, nullptr), 0);
  EXPECT_EQ(inputMapperPop(-1), 0);
  // Activating a set that does not exist must leave the current one in place, which the next line
  // checks.
  steamInputActivateActionSet(3);
  EXPECT_EQ(steamInputCurrentActionSet(), INPUT_ACTION_SET_MENU);
  // Each refused call asserts once: two reads, two adds, two pushes, one pop and one action set
  // make 8. With asserts disabled the count is 0, but the calls must still be refused, so the
  // other checks hold in both builds.
  EXPECT_EQ(inputtest::assertHits(), pmAssertsEnabled ? 8 : 0);
  EXPECT_EQ(inputActionValue(0, ACTION_UP), 0.0f);
}

TEST_F(InputTest, ConnectedSlotsAndThePreferredSlotFollowTheTypes) {
  // No frame runs in this test, so no poll can overwrite the slot types written by hand.
  start("", 0);
  GrowArray<int32_t> list;
  growArrayInit(&list);
  // Slot 7 is filled before slot 3 to show that the list comes out in slot order, not in order of
  // connection.
  inputSlots.type[7] = INPUT_SLOT_CONTROLLER;
  inputSlots.type[3] = INPUT_SLOT_CONTROLLER;
  inputSlots.type[9] = INPUT_SLOT_TYPE4;
  inputListConnectedSlots(&list);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.data[0], 3);
  EXPECT_EQ(list.data[1], 7);
  EXPECT_EQ(list.data[2], 9);
  // The type decides before the slot number: type 4 in slot 9 beats the controllers in lower
  // slots, type 5 then beats type 4, and type 2 beats type 5.
  EXPECT_EQ(inputFindPreferredSlot(), 9);
  inputSlots.type[12] = INPUT_SLOT_TYPE5;
  EXPECT_EQ(inputFindPreferredSlot(), 12);
  inputSlots.type[14] = INPUT_SLOT_TYPE2;
  EXPECT_EQ(inputFindPreferredSlot(), 14);
  // Leaves just the controllers in slots 3 and 7. Between equal types the lowest slot wins, so the
  // answer is 3.
  inputSlots.type[14] = inputSlots.type[12] = inputSlots.type[9] = INPUT_SLOT_NONE;
  EXPECT_EQ(inputFindPreferredSlot(), 3);
  growArrayFree(&list);
  // The slot table is global, so the invented devices are removed before the shutdown in TearDown
  // and the next test can see them.
  for (int32_t& t : inputSlots.type) t = INPUT_SLOT_NONE;
}

// Slot types and device kinds are numbered differently. In the rows below kind 1 is a controller,
// 2 a keyboard or pointer and 3 a type 4 device.
struct KindRow {
  const char* name;
  int32_t kindBefore;
  int32_t activeType; // the slot type with a nonzero action this frame (0: none)
  int32_t kindAfter;
};

class LastDeviceKind : public InputTest, public testing::WithParamInterface<KindRow> {};

TEST_P(LastDeviceKind, FollowsTheActiveDevice) {
  const KindRow& row = GetParam();
  start("", 0);
  inputSlots.type[2] = INPUT_SLOT_KEYBOARD;
  inputSlots.type[3] = INPUT_SLOT_CONTROLLER;
  inputSlots.type[4] = INPUT_SLOT_TYPE4;
  inputSlots.type[5] = INPUT_SLOT_TYPE2;
  // Turns a slot type into the slot given that type above: type 1 is in slot 2, type 2 in slot 5,
  // type 3 in slot 3 and type 4 in slot 4. Entry 0 is a filler, as type 0 adds no action.
  const int32_t slotOf[] = {0, 2, 5, 3, 4};
  // The action is added directly because no mapper is on a stack and no frame runs; the tracking
  // then reads it as input of this frame.
  if (row.activeType) inputActionAdd(slotOf[row.activeType], ACTION_GAME_C, 1.0f);
  inputLastDeviceKind = row.kindBefore;
  inputTrackLastDeviceKind();
  EXPECT_EQ(inputLastDeviceKind, row.kindAfter);
  for (int32_t& t : inputSlots.type) t = INPUT_SLOT_NONE;
}

// The first row has no active device and must keep the kind it had. Most of the others start from
// a different kind, so tracking that did nothing would fail them.
const KindRow kKinds[] = {
    {"KeyboardStaysKeyboard", 2, 0, 2},      {"ControllerTakesOver", 2, INPUT_SLOT_CONTROLLER, 1},
    {"TypeFourTakesOver", 0, INPUT_SLOT_TYPE4, 3}, {"KeyboardTakesBackFromController", 1, INPUT_SLOT_KEYBOARD, 2},
    {"PointerDeviceCountsAsKeyboard", 1, INPUT_SLOT_TYPE2, 2}, {"ControllerTakesBackFromTypeFour", 3, INPUT_SLOT_CONTROLLER, 1},
    {"KeyboardTakesBackFromTypeFour", 3, INPUT_SLOT_KEYBOARD, 2}, {"ControllerKeepsController", 1, INPUT_SLOT_CONTROLLER, 1},
};
INSTANTIATE_TEST_SUITE_P(Input, LastDeviceKind, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<KindRow>& i) { return std::string(i.param.name); });

TEST_F(InputTest, AMovedPointerCountsAsKeyboardOrPointer) {
  start("", 0);
  inputSlots.type[5] = INPUT_SLOT_TYPE2;
  inputLastDeviceKind = 1;
  inputTrackLastDeviceKind();
  EXPECT_EQ(inputLastDeviceKind, 1) << "the pointer has not moved from the remembered (0, 0)";
  // The actions stay zero, so movement is the one thing that can change the kind. The new position
  // is remembered in the same call; otherwise a pointer at rest would take the kind back from a
  // controller in each frame.
  inputSlots.controls[5][CONTROL_POINTER0_X] = 0.25f;
  inputTrackLastDeviceKind();
  EXPECT_EQ(inputLastDeviceKind, 2);
  EXPECT_FLOAT_EQ(inputRememberedPointer[0], 0.25f);
  inputLastDeviceKind = 1;
  inputTrackLastDeviceKind();
  EXPECT_EQ(inputLastDeviceKind, 1) << "remembered: no movement since";
  inputSlots.type[5] = INPUT_SLOT_NONE;
  inputSlots.controls[5][CONTROL_POINTER0_X] = 0.0f;
  // The remembered position is global too. Left at 0.25, it would make a pointer at 0 in a later
  // test count as moved.
  inputRememberedPointer[0] = inputRememberedPointer[1] = 0.0f;
}

TEST_F(InputTest, DebugCameraMapperReadsTheSlotsControls) {
  start("0 key C down\n", 0);
  // The frame comes first so that the C key is down in the key states. The controls are written
  // afterwards, directly into slot 2, where no pad is connected.
  frame();
  float* c = inputSlots.controls[2];
  c[CONTROL_LEFT_X] = -0.5f;
  c[CONTROL_LEFT_Y] = 0.75f;
  c[CONTROL_DPAD_UP] = 1.0f;
  c[CONTROL_LEFT_TRIGGER] = 1.0f;
  c[CONTROL_RIGHT_TRIGGER] = 0.6f;
  c[CONTROL_RB] = 1.0f;
  c[CONTROL_RIGHT_X] = 0.5f;
  c[CONTROL_RIGHT_Y] = -1.0f;
  c[CONTROL_SELECT] = 1.0f;
  // Called directly, since start() left the stacks empty and frame() runs just the mappers on
  // them.
  inputMapperDebugCamera()->map(2);
  // Looks up the frame index at each call, so after the later frame() the same lambda reads that
  // frame's values.
  const auto e = [](int i) { return inputDebugCameraControls[i].frame[inputFrameIndex]; };
  EXPECT_FLOAT_EQ(e(0), 0.5f);
  EXPECT_FLOAT_EQ(e(1), 0.0f);
  EXPECT_FLOAT_EQ(e(4), 0.75f);
  EXPECT_FLOAT_EQ(e(5), 0.0f);
  EXPECT_FLOAT_EQ(e(2), 1.0f);
  EXPECT_FLOAT_EQ(e(3), 0.0f);
  EXPECT_FLOAT_EQ(e(9), 2.0f);
  EXPECT_FLOAT_EQ(e(10), 0.0f);
  EXPECT_FLOAT_EQ(e(11), 1.0f);
  // The right stick is scaled by 3 and keeps its sign: 0.5 gives 1.5 and -1.0 gives -3.0.
  EXPECT_FLOAT_EQ(e(6), 1.5f);
  EXPECT_FLOAT_EQ(e(7), -3.0f);
  EXPECT_FLOAT_EQ(e(13), 1.0f);
  // C is read from the keyboard although slot 2 was mapped, so this control does not depend on the
  // slot passed in.
  EXPECT_FLOAT_EQ(e(14), 1.0f) << "the C key on the keyboard";
  frame();
  EXPECT_EQ(e(0), 0.0f) << "each frame starts from zero";
  std::memset(inputSlots.controls, 0, sizeof inputSlots.controls);
}

} // namespace

// [SECTION] The inputrun program

namespace {

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// The arguments pass through the shell unchanged, so one string can carry several of them. Both
// streams go to files because std::system returns just a status.
RunResult runInputrun(const std::string& args) {
  const std::string dir = testsupport::makeScratchDir("inputrun-exe");
  const std::string command = std::string(INPUTRUN_EXE) + " " + args + " >" + dir + "/out 2>" + dir + "/err";
  const int raw = std::system(command.c_str());
  // std::system returns a wait status, not the exit code, so it has to be unpacked first. -1
  // stands for a run that did not exit normally and cannot be mistaken for a real code, which is
  // never negative.
  RunResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", ""};
  const std::vector<uint8_t> out = testsupport::readFileBytes(dir + "/out");
  const std::vector<uint8_t> err = testsupport::readFileBytes(dir + "/err");
  r.out.assign(out.begin(), out.end());
  r.err.assign(err.begin(), err.end());
  std::filesystem::remove_all(dir);
  return r;
}

TEST(InputrunProgram, RunsAScriptAndExitsOneNamingTheBadLine) {
  const std::string dir = testsupport::makeScratchDir("inputrun-scripts");
  std::ofstream(dir + "/good.txt") << "# a pad and a key\n0 connect 3 ps4\n1 button 3 start down\n2 key Escape down\n";
  std::ofstream(dir + "/bad.txt") << "0 connect 3\n0 connect 3\n";
  // The status tells the outcomes apart: 0 for a finished run, 1 for a bad script and 2 for a
  // wrong command line, as with no script or a frame count that is not a number.
  const RunResult good = runInputrun(dir + "/good.txt --frames 4");
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out, "0 slot 1 connect 3\n1 pressed ACTION_START slot 1\nframes 4\n");
  // Without --frames the last event sets the length: Escape goes down in frame 2, so frames 0 to 2
  // run, three in all. Escape itself adds no line to the output.
  const RunResult whole = runInputrun(dir + "/good.txt");
  EXPECT_EQ(whole.out, "0 slot 1 connect 3\n1 pressed ACTION_START slot 1\nframes 3\n") << "up to the last event";
  const RunResult bad = runInputrun(dir + "/bad.txt");
  EXPECT_EQ(bad.status, 1);
  // The first line of the bad script is valid, yet nothing is printed for it: an error anywhere in
  // the script stops the run before its first frame.
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "inputrun: " + dir + "/bad.txt:2: handle already connected\n");
  EXPECT_EQ(runInputrun("").status, 2);
  EXPECT_EQ(runInputrun(dir + "/good.txt --frames x").status, 2);
  std::filesystem::remove_all(dir);
}

} // namespace
