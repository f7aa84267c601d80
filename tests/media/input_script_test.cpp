// The scripted timeline: what it reads, every way a script can be wrong (each failing
// with the file and line), replay frame by frame, and the program's own choice of
// devices through PELLMORA_INPUT_SCRIPT.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/input/input_backends.h"
#include "tests/media/input_fixture.h"
#include "tests/support/test_support.h"

namespace {

using inputtest::InputTest;

// Parses into a script that is thrown away, for tests that look only at the result and the
// message. The name "t.txt" is what the messages begin with.
bool parse(const std::string& text, bool toolWords, std::string* error) {
  ClInputScript script;
  return script.parse(text.data(), text.size(), "t.txt", toolWords, error);
}

// Needs the tool words switched on, because actionset, rumble and holdoff are unknown words
// otherwise. The text also mixes both line endings, a trailing comment and a last line without a
// newline.
TEST(InputScript, ReadsEveryWord) {
  ClInputScript script;
  std::string error;
  const std::string text =
      "# a comment line\r\n"
      "\n"
      "0 connect 0x10 ps4   # trailing comment\n"
      "0 connect 3\n"
      "2 button 16 start down\n"
      "2 axis 3 righty -0.25\n"
      "3 key Return up\n"
      "3 disconnect 3\n"
      "4 actionset 2\n"
      "4 rumble -1 9\n"
      "5 holdoff";
  ASSERT_TRUE(script.parse(text.data(), text.size(), "t.txt", true, &error)) << error;
  const std::vector<InputScriptEvent>& e = script.events();
  // Eleven lines give nine events: the comment and the blank line leave none behind.
  ASSERT_EQ(e.size(), 9u);
  EXPECT_EQ(e[0].kind, INPUT_SCRIPT_CONNECT);
  // Handles may be hexadecimal or decimal, so the later "button 16" addresses the pad connected as
  // 0x10.
  EXPECT_EQ(e[0].handle, 16u);
  // Lines are counted in the source text, skipped ones included, so that messages point at the
  // right place.
  EXPECT_EQ(e[0].line, 3);
  EXPECT_EQ(e[0].code, SDL_CONTROLLER_TYPE_PS4);
  EXPECT_EQ(e[1].code, SDL_CONTROLLER_TYPE_UNKNOWN);
  EXPECT_EQ(e[2].kind, INPUT_SCRIPT_BUTTON);
  EXPECT_EQ(e[2].code, SDL_CONTROLLER_BUTTON_START);
  // For buttons and keys arg is 1 for down and 0 for up.
  EXPECT_EQ(e[2].arg, 1);
  EXPECT_EQ(e[3].code, SDL_CONTROLLER_AXIS_RIGHTY);
  EXPECT_FLOAT_EQ(e[3].value, -0.25f);
  EXPECT_EQ(e[4].kind, INPUT_SCRIPT_KEY);
  EXPECT_EQ(e[4].code, SDL_SCANCODE_RETURN);
  EXPECT_EQ(e[4].arg, 0);
  EXPECT_EQ(e[5].kind, INPUT_SCRIPT_DISCONNECT);
  EXPECT_EQ(e[6].kind, INPUT_SCRIPT_ACTIONSET);
  EXPECT_EQ(e[6].code, 2);
  EXPECT_EQ(e[7].kind, INPUT_SCRIPT_RUMBLE);
  // A rumble event keeps the slot in code, where -1 is accepted, and the preset in arg.
  EXPECT_EQ(e[7].code, -1);
  EXPECT_EQ(e[7].arg, 9);
  EXPECT_EQ(e[8].kind, INPUT_SCRIPT_HOLDOFF);
  EXPECT_EQ(script.lastFrame(), 5);
}

// One faulty script. The name becomes part of the test's name, so it must be unique and made of
// letters and digits. The text is a std::string because one row holds a NUL byte.
struct BadScriptRow {
  const char* name;
  std::string text;
  const char* error; // expected message, after "t.txt:"
};

// Connects n pads in frame 0, numbered from 1 because handle 0 is refused.
std::string connects(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "0 connect " + std::to_string(i) + "\n";
  return s;
}

// Lengths matter in three rows. 0xFFFFFFFFFFFFFFFF still fits 64 bits and is refused as a reserved
// handle, while one digit more is no handle at all. "0 key Z down #" has 14 characters, so 1024 -
// 14 more make a line one too long. The NUL row passes its length, 27, since the text would
// otherwise end at the NUL.
const BadScriptRow kBadScripts[] = {
    {"HandleZero", "0 connect 0\n", "1: handle 0 and all-ones address no controller"},
    {"HandleAllOnes", "0 connect 0xFFFFFFFFFFFFFFFF\n", "1: handle 0 and all-ones address no controller"},
    {"HandleTooLarge", "0 connect 0x10000000000000000\n", "1: expected a controller handle"},
    {"NegativeHandle", "0 connect -4\n", "1: expected a controller handle"},
    {"SeventeenthPad", connects(17), "17: a 17th connected pad"},
    {"SameHandleTwice", "0 connect 4\n1 connect 4\n", "2: handle already connected"},
    {"UnknownWord", "0 connect 4\n# fine\n1 wiggle 4\n", "3: unknown word"},
    {"ToolWordWithoutTheTool", "0 actionset 1\n", "1: unknown word"},
    {"LineOver1023", "0 key Z down #" + std::string(1024 - 14, 'x') + "\n", "1: line over 1023 characters"},
    {"FramesGoBack", "5 key Z down\n4 key Z up\n", "2: frame lower than the line before"},
    {"NegativeFrame", "-1 key Z down\n", "1: expected a frame number"},
    {"FrameNotANumber", "1x key Z down\n", "1: expected a frame number"},
    {"FrameOnly", "3\n", "1: expected an event word after the frame"},
    {"UnknownKey", "0 key Zed down\n", "1: unknown scancode name"},
    {"KeyNeitherDownNorUp", "0 key Z pressed\n", "1: expected down or up"},
    {"UnknownButton", "0 connect 2\n0 button 2 q down\n", "2: unknown button name"},
    {"ButtonOfNoPad", "0 button 2 a down\n", "1: handle not connected"},
    {"AxisOfAGonePad", "0 connect 2\n1 disconnect 2\n2 axis 2 leftx 0.5\n", "3: handle not connected"},
    {"DisconnectOfNoPad", "0 disconnect 2\n", "1: handle not connected"},
    {"AxisPastOne", "0 connect 2\n0 axis 2 leftx 1.5\n", "2: expected an axis value from -1 to 1"},
    {"AxisNotFinite", "0 connect 2\n0 axis 2 leftx nan\n", "2: expected an axis value from -1 to 1"},
    {"UnknownAxis", "0 connect 2\n0 axis 2 twist 0\n", "2: unknown axis name"},
    {"UnknownType", "0 connect 2 gamecube\n", "1: unknown controller type"},
    {"ExtraWord", "0 disconnect 2 now\n", "1: disconnect HANDLE"},
    {"TooManyWords", "0 a b c d e f g h\n", "1: too many words"},
    {"NulInALine", std::string("0 key Z down\n0 key\0 X down\n", 27), "2: NUL byte in the line"},
};

class BadScript : public testing::TestWithParam<BadScriptRow> {};

// Compares the whole message, so a script that fails for another reason or on another line does
// not pass.
TEST_P(BadScript, FailsNamingTheLine) {
  std::string error;
  EXPECT_FALSE(parse(GetParam().text, false, &error));
  EXPECT_EQ(error, std::string("t.txt:") + GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Input, BadScript, testing::ValuesIn(kBadScripts),
                         [](const testing::TestParamInfo<BadScriptRow>& i) { return std::string(i.param.name); });

// With the tool words allowed, a bad argument gets a message with the word's usage instead of
// "unknown word".
TEST(InputScript, ToolWordsAreCheckedWhenAllowed) {
  std::string error;
  EXPECT_FALSE(parse("0 actionset 3\n", true, &error));
  EXPECT_EQ(error, "t.txt:1: actionset 0|1|2");
  EXPECT_FALSE(parse("0 rumble 1\n", true, &error));
  EXPECT_EQ(error, "t.txt:1: rumble SLOT PRESET");
  EXPECT_FALSE(parse("0 holdoff 2\n", true, &error));
  EXPECT_EQ(error, "t.txt:1: holdoff takes no value");
}

TEST(InputScript, LimitsHoldAtTheirEdges) {
  std::string error;
  EXPECT_TRUE(parse(connects(16), false, &error)) << error;
  // The limit of 16 applies to pads connected at the same time, not to all handles a script ever
  // names.
  EXPECT_TRUE(parse(connects(16) + "1 disconnect 3\n1 connect 17\n", false, &error)) << "a freed place may be taken";
  // 14 + 1009 characters make exactly 1023. The carriage return before the newline is not counted,
  // or this line would be too long.
  EXPECT_TRUE(parse("0 key Z down #" + std::string(1023 - 14, 'x') + "\r\n", false, &error)) << error;
  // The highest handle a script may use, one below the reserved all-ones value.
  EXPECT_TRUE(parse("0 connect 0xFFFFFFFFFFFFFFFE\n", false, &error)) << error;
  EXPECT_TRUE(parse("", false, &error));
  EXPECT_TRUE(parse("7 key Z down\n7 key Z up\n", false, &error)) << "one frame may hold many events";
}

TEST(InputScript, AMissingFileSaysSo) {
  ClInputScript script;
  std::string error;
  EXPECT_FALSE(script.load("/nonexistent/timeline.txt", false, &error));
  EXPECT_EQ(error, "/nonexistent/timeline.txt: cannot read");
}

// Each keyboard read starts the next script frame and applies that frame's pad events too. The
// test therefore reads the keyboard first and looks at the pads afterwards.
TEST(InputScript, FramesBeginAtKeyReadsAndThePadsRecordWhatTheyReceive) {
  ClInputScript script;
  std::string error;
  const std::string text = "0 connect 5\n1 key A down\n1 button 5 x down\n3 disconnect 5\n";
  ASSERT_TRUE(script.parse(text.data(), text.size(), "t", false, &error));
  ClScriptedInput input(&script);
  ASSERT_EQ(input.keyboard()->open(), 1);
  ControllerHandle handles[CONTROLLER_MAX];
  input.controllers()->runFrame(); // before the first read: plays nothing
  EXPECT_EQ(input.controllers()->connectedControllers(handles), 0);
  KeyEvent events[KEY_READ_MAX];
  int32_t n = 0;
  ASSERT_EQ(input.keyboard()->read(events, KEY_READ_MAX, &n), KEY_READ_OK); // frame 0
  EXPECT_EQ(n, 0);
  ASSERT_EQ(input.controllers()->connectedControllers(handles), 1);
  EXPECT_EQ(handles[0], 5u);
  input.keyboard()->read(events, KEY_READ_MAX, &n); // frame 1
  ASSERT_EQ(n, 1);
  // 0x1E is 30, the key number of A; data 0x80 marks a press.
  EXPECT_EQ(events[0].code, 0x1E);
  EXPECT_EQ(events[0].data, 0x80);
  const uint64_t inGame = input.controllers()->actionSetHandle("in_game_controls");
  // The X button has been down since frame 1 began, but it is read as in_game_a, so the set
  // holding that action is made active first.
  input.controllers()->activateActionSet(5, inGame);
  const ControllerDigitalData d = input.controllers()->digitalActionData(5, input.controllers()->digitalActionHandle("in_game_a"));
  EXPECT_EQ(d.state, 1);
  EXPECT_EQ(d.active, 1);
  // The all-controllers handle is good for sending but not for reading: the answer is inactive
  // even though a pad is connected.
  EXPECT_EQ(input.controllers()->digitalActionData(CONTROLLER_HANDLE_ALL, 12).active, 0);
  input.controllers()->triggerVibration(CONTROLLER_HANDLE_ALL, 7, 9);
  // Sending to all controllers leaves one record here because one pad is connected, stamped with
  // the current script frame.
  ASSERT_EQ(input.vibrations().size(), 1u);
  EXPECT_EQ(input.vibrations()[0].frame, 1);
  EXPECT_EQ(input.vibrations()[0].left, 7);
  EXPECT_EQ(input.vibrations()[0].right, 9);
  // Frame 2 has no events but still takes a read of its own; the disconnect waits for frame 3.
  input.keyboard()->read(events, KEY_READ_MAX, &n); // frame 2
  input.keyboard()->read(events, KEY_READ_MAX, &n); // frame 3
  EXPECT_EQ(input.controllers()->connectedControllers(handles), 0);
  // An unknown name and a null name both give handle 0.
  EXPECT_EQ(input.controllers()->digitalActionHandle("no_such_action"), 0u);
  EXPECT_EQ(input.controllers()->actionSetHandle(nullptr), 0u);
}

// A null script stands for one that failed to load: the keyboard does not open, and running the
// controllers finds no pad.
TEST(InputScript, AFailedScriptGivesNoDevices) {
  ClScriptedInput input(nullptr);
  EXPECT_EQ(input.keyboard()->open(), 0);
  input.controllers()->runFrame();
  ControllerHandle handles[CONTROLLER_MAX];
  EXPECT_EQ(input.controllers()->connectedControllers(handles), 0);
}

// [SECTION] The program's devices

class ProgramDevices : public InputTest {
protected:
  // Input is shut down before the controller layer under it, and only if the test got as far as
  // starting it. The variable is unset so that later tests in the process do not pick up this
  // script, and the error code keeps a failed removal from throwing.
  void TearDown() override {
    if (inputIsReady()) inputShutdown();
    steamInputShutdown();
    unsetenv("PELLMORA_INPUT_SCRIPT");
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    InputTest::TearDown();
  }
  std::string writeScript(const std::string& text) {
    dir_ = testsupport::makeScratchDir("input-script");
    const std::string path = dir_ + "/timeline.txt";
    // The stream is a temporary that closes at the end of this statement, so the text is complete
    // on disk before the path is returned.
    std::ofstream(path) << text;
    return path;
  }
  std::string dir_;
};

TEST_F(ProgramDevices, TheScriptNamedInTheEnvironmentDrivesInput) {
  // Must come before steamInputInit, which is where the script is read.
  setenv("PELLMORA_INPUT_SCRIPT", writeScript("0 connect 9\n0 key Return down\n").c_str(), 1);
  EXPECT_EQ(steamInputInit(), 1);
  ASSERT_EQ(inputInitialize(), 1);
  inputMapperPush(0, inputMapperMenus());
  frame();
  // Slot 0 belongs to the keyboard, so the first pad takes slot 1.
  EXPECT_EQ(inputSlots.handle[1], 9u);
  EXPECT_EQ(inputActionPressed(ACTION_SELECT), 1);
}

TEST_F(ProgramDevices, ABadScriptIsReportedAndLeavesNoDevices) {
  const std::string path = writeScript("0 connect 9\n0 shake 9\n");
  setenv("PELLMORA_INPUT_SCRIPT", path.c_str(), 1);
  testing::internal::CaptureStderr();
  steamInputInit();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "input script " + path + ":2: unknown word\n");
  // Input still starts after a bad script; it simply has no devices, which the slot types show.
  ASSERT_EQ(inputInitialize(), 1);
  frame();
  EXPECT_EQ(inputSlots.type[0], INPUT_SLOT_NONE) << "no keyboard";
  EXPECT_EQ(inputSlots.type[1], INPUT_SLOT_NONE) << "no pads";
}

} // namespace
