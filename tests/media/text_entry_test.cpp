// Text entry, fed directly and through the keyboard with the routing flag set.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/media/input_fixture.h"

namespace {

using inputtest::InputTest;

// Set-1 codes.
constexpr int32_t kA = 0x1E, kB = 0x30, kC = 0x2E, kShift = 0x2A, kCaps = 0x3A, kLeft = 0xCB, kRight = 0xCD,
                  kHome = 0xC7, kEnd = 0xCF, kBackspace = 0x0E, kDelete = 0xD3, kInsert = 0xD2, kReturn = 0x1C,
                  kOne = 0x02;

// The "!" is there for Shift with the 1 key; a character missing from the allowed list would not
// be added.
std::u16string letters() {
  std::u16string s;
  for (char16_t c = u'a'; c <= u'z'; ++c) s += c;
  for (char16_t c = u'A'; c <= u'Z'; ++c) s += c;
  for (char16_t c = u'0'; c <= u'9'; ++c) s += c;
  return s + u"!";
}

class TextEntry : public InputTest {
protected:
  // The lists are passed as pointer and length, so an empty one is simply length 0. A failed
  // ASSERT leaves only this helper, and the calling test goes on.
  void begin(const std::u16string& allowed, const std::u16string& terminators = u"",
             const std::u16string& callbacks = u"") {
    ASSERT_EQ(textEntryBegin(reinterpret_cast<const uint16_t*>(allowed.data()), static_cast<int32_t>(allowed.size()),
                             reinterpret_cast<const uint16_t*>(terminators.data()),
                             static_cast<int32_t>(terminators.size()),
                             reinterpret_cast<const uint16_t*>(callbacks.data()), static_cast<int32_t>(callbacks.size()),
                             TEXT_ENTRY_REPEAT_DELAY, TEXT_ENTRY_REPEAT_INTERVAL),
              1);
  }
  // The release ends the repeat that the press started, so a tap leaves none running.
  void tap(int32_t code) {
    textEntryKey(1, code, 1);
    textEntryKey(0, code, 1);
  }
  static std::u16string text() {
    // One unit longer than the longest text, for the terminator; the returned count does not
    // include it.
    uint16_t out[TEXT_ENTRY_MAX_LENGTH + 1];
    const int32_t n = textEntryCopy(out, TEXT_ENTRY_MAX_LENGTH + 1);
    return std::u16string(reinterpret_cast<const char16_t*>(out), static_cast<size_t>(n));
  }
  // Text entry and its callback are global, so both are cleared here before the next test can meet
  // them.
  void TearDown() override {
    textEntryEnd();
    textEntrySetCallback(nullptr);
    InputTest::TearDown();
  }
};

TEST_F(TextEntry, CapsLockTurnsTheCaseOfLettersOnly) {
  begin(letters());
  tap(kCaps);
  tap(kA);
  // With Caps Lock on, Shift turns B back to a small b, while the 1 key follows Shift alone and
  // gives "!".
  textEntryKey(1, kShift, 1);
  tap(kB);
  tap(kOne);
  textEntryKey(0, kShift, 1);
  tap(kC);
  EXPECT_EQ(text(), u"Ab!C");
}

TEST_F(TextEntry, HeldLeftMovesAtOnceThenAfterTheDelayThenEveryInterval) {
  begin(letters());
  for (int i = 0; i < 10; ++i) tap(kA);
  textEntryKey(1, kLeft, 1);
  // The 0.0 is the move made by the press itself, before any update has run.
  std::vector<double> moves = {0.0};
  int32_t cursor = textEntryCursor();
  ASSERT_EQ(cursor, 9);
  constexpr double kStep = 1.0 / 240.0;
  // Runs to 0.75 s, between the move due at 0.7 s and the one at 0.8 s, so exactly four are
  // expected. Times are compared within two steps, about 8 ms, as the float steps add up
  // inexactly.
  for (int f = 1; f <= static_cast<int>(0.75 / kStep); ++f) {
    textEntryRepeatUpdate(static_cast<float>(kStep));
    if (textEntryCursor() != cursor) {
      moves.push_back(f * kStep);
      cursor = textEntryCursor();
    }
  }
  const double expected[] = {0.0, 0.5, 0.6, 0.7};
  ASSERT_EQ(moves.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(moves[i], expected[i], 2 * kStep) << i;
  textEntryKey(0, kLeft, 1);
  EXPECT_EQ(textEntryRepeatState(), 0);
  // 100 steps are about 0.42 s, four repeat intervals, so a repeat still running would show.
  for (int f = 0; f < 100; ++f) textEntryRepeatUpdate(static_cast<float>(kStep));
  EXPECT_EQ(textEntryCursor(), cursor) << "released: no more moves";
}

TEST_F(TextEntry, TheTwoHundredFiftySixthCharacterIsDropped) {
  begin(letters());
  for (int i = 0; i < 256; ++i) tap(kA);
  EXPECT_EQ(textEntryLength(), 255);
  EXPECT_EQ(textEntryCursor(), 255);
  // Insert switches to overwriting and Home puts the cursor on the first a, where b would not
  // lengthen the text; it is refused all the same.
  textEntryKey(1, kInsert, 1);
  textEntryKey(1, kHome, 1);
  tap(kB);
  EXPECT_EQ(textEntryCharAt(0), u'a') << "full: even overwriting takes no character";
}

TEST_F(TextEntry, AnEmptyAllowedListAddsNothingButEditingKeysStillWork) {
  begin(u"");
  tap(kA);
  tap(kOne);
  // On an empty text each of these keys meets an edge, and none may move the cursor off 0.
  tap(kLeft);
  tap(kRight);
  tap(kBackspace);
  tap(kDelete);
  tap(kEnd);
  EXPECT_EQ(textEntryLength(), 0);
  EXPECT_EQ(textEntryCursor(), 0);
}

TEST_F(TextEntry, ATerminatorIsRecordedNotTypedAndStopsTheRepeat) {
  begin(letters(), u"\n");
  textEntryKey(1, kA, 1);
  EXPECT_EQ(textEntryRepeatState(), 1);
  textEntryKey(1, kReturn, 1);
  EXPECT_EQ(textEntryTerminator(), u'\n');
  EXPECT_EQ(textEntryRepeatState(), 0);
  EXPECT_EQ(text(), u"a");
  // Two seconds, far past the repeat delay, with A never released.
  for (int f = 0; f < 120; ++f) textEntryRepeatUpdate(1.0f / 60);
  EXPECT_EQ(text(), u"a") << "the held a does not repeat any more";
}

// Collects the callback's characters, since its lambda captures nothing. The list outlives a test,
// so it is cleared before use.
std::vector<uint16_t>& called() {
  static std::vector<uint16_t> list;
  return list;
}

TEST_F(TextEntry, CallbackCharactersCallTheCallbackAndAreAddedWhenAllowed) {
  called().clear();
  // The lists overlap in b only: a is typed, b is typed and reported, c is reported but not typed.
  begin(u"ab", u"", u"bc");
  textEntrySetCallback([](uint16_t c) { called().push_back(c); });
  tap(kA);
  tap(kB);
  tap(kC);
  EXPECT_EQ(called(), (std::vector<uint16_t>{u'b', u'c'}));
  EXPECT_EQ(text(), u"ab");
}

struct EditRow {
  const char* name;
  std::vector<int32_t> keys; // taps, on "abc" with the cursor at its end
  const char16_t* text;
  int32_t cursor;
};

class Editing : public TextEntry, public testing::WithParamInterface<EditRow> {};

TEST_P(Editing, GivesTheTextAndCursor) {
  begin(letters());
  tap(kA);
  tap(kB);
  tap(kC);
  for (int32_t k : GetParam().keys) tap(k);
  EXPECT_EQ(text(), GetParam().text);
  EXPECT_EQ(textEntryCursor(), GetParam().cursor);
}

// OverwriteInTheMiddle, for example: two Lefts move the cursor from 3 to 1, Insert switches to
// overwriting, and c replaces the b, giving "acc" with the cursor at 2. Names go to GoogleTest
// unchanged, so they must be unique and without spaces.
const EditRow kEdits[] = {
    {"Typed", {}, u"abc", 3},
    {"InsertInTheMiddle", {kLeft, kA}, u"abac", 3},
    {"OverwriteInTheMiddle", {kLeft, kLeft, kInsert, kC}, u"acc", 2},
    {"OverwriteAtTheEndAppends", {kInsert, kA}, u"abca", 4},
    {"InsertTogglesBack", {kHome, kInsert, kInsert, kC}, u"cabc", 1},
    {"Backspace", {kBackspace}, u"ab", 2},
    {"BackspaceAtTheStartDoesNothing", {kHome, kBackspace}, u"abc", 0},
    {"Delete", {kHome, kDelete}, u"bc", 0},
    {"DeleteAtTheEndDoesNothing", {kDelete}, u"abc", 3},
    {"HomeAndEnd", {kHome, kEnd, kLeft}, u"abc", 2},
    {"LeftStopsAtTheStart", {kLeft, kLeft, kLeft, kLeft}, u"abc", 0},
    {"RightStopsAtTheEnd", {kRight}, u"abc", 3},
};
INSTANTIATE_TEST_SUITE_P(Input, Editing, testing::ValuesIn(kEdits),
                         [](const testing::TestParamInfo<EditRow>& i) { return std::string(i.param.name); });

TEST_F(TextEntry, NothingHappensWhileNotActive) {
  begin(letters());
  textEntryKey(1, kA, 1); // a repeat is running
  textEntryEnd();
  EXPECT_EQ(textEntryActive(), 0);
  tap(kB);
  for (int f = 0; f < 60; ++f) textEntryRepeatUpdate(1.0f / 60);
  // The a typed before the end is gone as well, and reading position 0 of the empty text gives 0.
  EXPECT_EQ(textEntryLength(), 0);
  EXPECT_EQ(textEntryCharAt(0), 0);
}

TEST_F(TextEntry, KeyboardEventsReachTextEntryWhileRoutedAndLeaveTheKeyStates) {
  // Caps Lock toggles the scripted keyboard's lock and, routed, text entry's state.
  start("0 key CapsLock down\n0 key CapsLock up\n1 key A down\n1 key A up\n2 key Left_Shift down\n"
        "2 key B down\n2 key B up\n2 key Left_Shift up\n3 key Left down\n");
  // Routing is on and text entry begun before the first frame, so the script's Caps Lock reaches
  // text entry as a key press.
  keyboardSetTextEntryRouting(1);
  begin(letters());
  for (int f = 0; f < 4; ++f) frame();
  EXPECT_EQ(text(), u"Ab");
  EXPECT_EQ(textEntryCursor(), 1) << "Left moved the cursor";
  // While routed, keys go to text entry only; even Left, still held, must not show as pressed in
  // the key states.
  for (int32_t k = 0; k < INPUT_KEY_COUNT; ++k) EXPECT_EQ(inputSlots.keyStates[0][k], 0) << k;
  // Left is still held: the frame tick's repeat moves it after 0.5 s.
  for (int f = 0; f < 40; ++f) frame();
  EXPECT_EQ(textEntryCursor(), 0);
}

TEST_F(TextEntry, BeginTakesCapsLockFromTheKeyboard) {
  start("0 key CapsLock down\n");
  // Caps Lock is handled before text entry begins and without routing, so the capital A can come
  // only from the keyboard's lock as begin found it.
  frame();
  begin(letters());
  tap(kA);
  EXPECT_EQ(text(), u"A");
}

} // namespace
