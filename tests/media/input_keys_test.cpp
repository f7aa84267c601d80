// Key tables: the compact index over the 256 key codes, and SDL scancodes to key codes
// checked against the kernel's key numbers (which are the set-1 make codes for 1-88).
#include <gtest/gtest.h>

#include <SDL.h>
#include <linux/input-event-codes.h>

#include "media/input/keyboard.h"
#include "platform/input/key_codes.h"

namespace {

// Walks the codes upward and expects the non-zero indices to be 1, 2, 3 and so on, with no gap and
// no repeat. Together with the final count this fixes the shape of the whole table; the
// CompactIndex rows below then pin particular codes.
TEST(KeyTables, CompactIndicesNumberTheDefinedCodesFromOneInOrder) {
  int32_t next = 1;
  int32_t nonZero = 0;
  for (int32_t code = 0; code < KEYBOARD_CODE_COUNT; ++code) {
    const int32_t index = keyboardCompactIndex(code);
    if (index == 0) continue;
    ++nonZero;
    EXPECT_EQ(index, next) << "code " << code;
    // Resumes from the index just seen rather than from the old expectation, so one wrong entry is
    // reported where it stands and does not make every later code fail too.
    next = index + 1;
  }
  EXPECT_EQ(nonZero, 144);
  // One step outside each end of 0 to 255: a code out of range answers 0, just as an undefined one
  // does.
  EXPECT_EQ(keyboardCompactIndex(-1), 0);
  EXPECT_EQ(keyboardCompactIndex(256), 0);
}

// A key code and the compact index expected for it; index 0 means that no key is defined for the
// code.
struct CompactRow {
  int32_t code;
  int32_t index;
};

class CompactIndex : public testing::TestWithParam<CompactRow> {};
TEST_P(CompactIndex, Matches) { EXPECT_EQ(keyboardCompactIndex(GetParam().code), GetParam().index); }
// The rows sit at the edges of the runs of defined codes. Up to 0x53 (83) code and index are
// equal. 0x54 and 0x55 are undefined, so 0x56 (86) falls back to 84 and 0x58 (88) to 86. As 0x64
// is 87, nothing between 0x58 and 0x64 is defined. 0xED ends the numbering at 144, the count
// checked above.
INSTANTIATE_TEST_SUITE_P(Keys, CompactIndex,
                         testing::Values(CompactRow{0x01, 1}, CompactRow{0x2E, 46}, CompactRow{0x53, 83},
                                         CompactRow{0x54, 0}, CompactRow{0x55, 0}, CompactRow{0x56, 84},
                                         CompactRow{0x58, 86}, CompactRow{0x59, 0}, CompactRow{0x64, 87},
                                         CompactRow{0xC8, 121}, CompactRow{0xD0, 126}, CompactRow{0xED, 144},
                                         CompactRow{0xEE, 0}, CompactRow{0xFF, 0}, CompactRow{0x00, 0}));

// SDL scancodes beside the kernel's number for the same key.
struct LinuxRow {
  SDL_Scancode sdl;
  int32_t kernel;
};

// Every number from 1 to 83 must stand in exactly one row. The last three rows, KEY_102ND, KEY_F11
// and KEY_F12, are 86 to 88, past the two codes the compact index leaves out.
constexpr LinuxRow kLinuxKeys[] = {
    {SDL_SCANCODE_ESCAPE, KEY_ESC},       {SDL_SCANCODE_1, KEY_1},
    {SDL_SCANCODE_2, KEY_2},              {SDL_SCANCODE_3, KEY_3},
    {SDL_SCANCODE_4, KEY_4},              {SDL_SCANCODE_5, KEY_5},
    {SDL_SCANCODE_6, KEY_6},              {SDL_SCANCODE_7, KEY_7},
    {SDL_SCANCODE_8, KEY_8},              {SDL_SCANCODE_9, KEY_9},
    {SDL_SCANCODE_0, KEY_0},              {SDL_SCANCODE_MINUS, KEY_MINUS},
    {SDL_SCANCODE_EQUALS, KEY_EQUAL},     {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
    {SDL_SCANCODE_TAB, KEY_TAB},          {SDL_SCANCODE_Q, KEY_Q},
    {SDL_SCANCODE_W, KEY_W},              {SDL_SCANCODE_E, KEY_E},
    {SDL_SCANCODE_R, KEY_R},              {SDL_SCANCODE_T, KEY_T},
    {SDL_SCANCODE_Y, KEY_Y},              {SDL_SCANCODE_U, KEY_U},
    {SDL_SCANCODE_I, KEY_I},              {SDL_SCANCODE_O, KEY_O},
    {SDL_SCANCODE_P, KEY_P},              {SDL_SCANCODE_LEFTBRACKET, KEY_LEFTBRACE},
    {SDL_SCANCODE_RIGHTBRACKET, KEY_RIGHTBRACE}, {SDL_SCANCODE_RETURN, KEY_ENTER},
    {SDL_SCANCODE_LCTRL, KEY_LEFTCTRL},   {SDL_SCANCODE_A, KEY_A},
    {SDL_SCANCODE_S, KEY_S},              {SDL_SCANCODE_D, KEY_D},
    {SDL_SCANCODE_F, KEY_F},              {SDL_SCANCODE_G, KEY_G},
    {SDL_SCANCODE_H, KEY_H},              {SDL_SCANCODE_J, KEY_J},
    {SDL_SCANCODE_K, KEY_K},              {SDL_SCANCODE_L, KEY_L},
    {SDL_SCANCODE_SEMICOLON, KEY_SEMICOLON}, {SDL_SCANCODE_APOSTROPHE, KEY_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, KEY_GRAVE},      {SDL_SCANCODE_LSHIFT, KEY_LEFTSHIFT},
    {SDL_SCANCODE_BACKSLASH, KEY_BACKSLASH}, {SDL_SCANCODE_Z, KEY_Z},
    {SDL_SCANCODE_X, KEY_X},              {SDL_SCANCODE_C, KEY_C},
    {SDL_SCANCODE_V, KEY_V},              {SDL_SCANCODE_B, KEY_B},
    {SDL_SCANCODE_N, KEY_N},              {SDL_SCANCODE_M, KEY_M},
    {SDL_SCANCODE_COMMA, KEY_COMMA},      {SDL_SCANCODE_PERIOD, KEY_DOT},
    {SDL_SCANCODE_SLASH, KEY_SLASH},      {SDL_SCANCODE_RSHIFT, KEY_RIGHTSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, KEY_KPASTERISK}, {SDL_SCANCODE_LALT, KEY_LEFTALT},
    {SDL_SCANCODE_SPACE, KEY_SPACE},      {SDL_SCANCODE_CAPSLOCK, KEY_CAPSLOCK},
    {SDL_SCANCODE_F1, KEY_F1},            {SDL_SCANCODE_F2, KEY_F2},
    {SDL_SCANCODE_F3, KEY_F3},            {SDL_SCANCODE_F4, KEY_F4},
    {SDL_SCANCODE_F5, KEY_F5},            {SDL_SCANCODE_F6, KEY_F6},
    {SDL_SCANCODE_F7, KEY_F7},            {SDL_SCANCODE_F8, KEY_F8},
    {SDL_SCANCODE_F9, KEY_F9},            {SDL_SCANCODE_F10, KEY_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, KEY_NUMLOCK}, {SDL_SCANCODE_SCROLLLOCK, KEY_SCROLLLOCK},
    {SDL_SCANCODE_KP_7, KEY_KP7},         {SDL_SCANCODE_KP_8, KEY_KP8},
    {SDL_SCANCODE_KP_9, KEY_KP9},         {SDL_SCANCODE_KP_MINUS, KEY_KPMINUS},
    {SDL_SCANCODE_KP_4, KEY_KP4},         {SDL_SCANCODE_KP_5, KEY_KP5},
    {SDL_SCANCODE_KP_6, KEY_KP6},         {SDL_SCANCODE_KP_PLUS, KEY_KPPLUS},
    {SDL_SCANCODE_KP_1, KEY_KP1},         {SDL_SCANCODE_KP_2, KEY_KP2},
    {SDL_SCANCODE_KP_3, KEY_KP3},         {SDL_SCANCODE_KP_0, KEY_KP0},
    {SDL_SCANCODE_KP_PERIOD, KEY_KPDOT},  {SDL_SCANCODE_NONUSBACKSLASH, KEY_102ND},
    {SDL_SCANCODE_F11, KEY_F11},          {SDL_SCANCODE_F12, KEY_F12},
};

TEST(KeyTables, ScancodesOfTheMainBlockGiveTheKernelsKeyNumbers) {
  // Indexed by kernel number, so 88 needs KEY_F12 + 1 = 89 places. A row for a higher key would
  // need a larger array.
  int32_t checked[KEY_F12 + 1] = {};
  for (const LinuxRow& row : kLinuxKeys) {
    EXPECT_EQ(inputScanCodeFromSdl(row.sdl), row.kernel) << SDL_GetScancodeName(row.sdl);
    // Counts the table's own number, not the returned one, so a row left out or entered twice
    // shows up even when every mapping is right.
    ++checked[row.kernel];
  }
  // Every number from 1 to 83 (the whole unprefixed main block) is covered once.
  for (int32_t k = 1; k <= 83; ++k) EXPECT_EQ(checked[k], 1) << "key number " << k;
}

// A key whose set-1 code follows an E0 prefix, and the single code that stands for it: the same
// low seven bits with bit 7 set. Right Ctrl shares 0x1D with left Ctrl and becomes 0x1D + 0x80 =
// 0x9D.
struct E0Row {
  SDL_Scancode sdl;
  int32_t code;
};

class E0Keys : public testing::TestWithParam<E0Row> {};
TEST_P(E0Keys, CarryBitSeven) { EXPECT_EQ(inputScanCodeFromSdl(GetParam().sdl), GetParam().code); }
// The last two rows are the opposite case: a scancode without a key code gives 0.
INSTANTIATE_TEST_SUITE_P(Keys, E0Keys,
                         testing::Values(E0Row{SDL_SCANCODE_KP_ENTER, 0x9C}, E0Row{SDL_SCANCODE_RCTRL, 0x9D},
                                         E0Row{SDL_SCANCODE_KP_DIVIDE, 0xB5}, E0Row{SDL_SCANCODE_RALT, 0xB8},
                                         E0Row{SDL_SCANCODE_HOME, 0xC7}, E0Row{SDL_SCANCODE_UP, 0xC8},
                                         E0Row{SDL_SCANCODE_PAGEUP, 0xC9}, E0Row{SDL_SCANCODE_LEFT, 0xCB},
                                         E0Row{SDL_SCANCODE_RIGHT, 0xCD}, E0Row{SDL_SCANCODE_END, 0xCF},
                                         E0Row{SDL_SCANCODE_DOWN, 0xD0}, E0Row{SDL_SCANCODE_PAGEDOWN, 0xD1},
                                         E0Row{SDL_SCANCODE_INSERT, 0xD2}, E0Row{SDL_SCANCODE_DELETE, 0xD3},
                                         E0Row{SDL_SCANCODE_LGUI, 0xDB}, E0Row{SDL_SCANCODE_RGUI, 0xDC},
                                         E0Row{SDL_SCANCODE_APPLICATION, 0xDD}, E0Row{SDL_SCANCODE_UNKNOWN, 0},
                                         E0Row{SDL_SCANCODE_F16, 0}));

TEST(KeyTables, EveryScancodeGivesNoCodeOrADefinedOne) {
  // Runs from two below the first row to two past the last, so values outside the table go through
  // the lookup as well.
  for (int32_t sc = -2; sc < INPUT_SCANCODE_ROWS + 2; ++sc) {
    const int32_t code = inputScanCodeFromSdl(sc);
    // Code 0 is accepted for any scancode. What must not happen is a code that the compact index
    // does not know, because such a key would have no index to be stored under.
    if (code != 0) {
      EXPECT_NE(keyboardCompactIndex(code), 0) << SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
    }
  }
}

TEST(KeyTables, TheDefaultKeysLandOnTheirBindingIndices) {
  // Chains the two tables: SDL scancode to key code, then key code to compact index.
  const auto compact = [](SDL_Scancode sc) { return keyboardCompactIndex(inputScanCodeFromSdl(sc)); };
  // Undefined codes make the arrow indices closer together than their codes: 0xC8, 0xC9, 0xCB,
  // 0xCD, 0xCF and 0xD0 are 121 to 126, so left (0xCB) is 123 and right (0xCD) is 124.
  EXPECT_EQ(compact(SDL_SCANCODE_UP), 121);
  EXPECT_EQ(compact(SDL_SCANCODE_DOWN), 126);
  EXPECT_EQ(compact(SDL_SCANCODE_LEFT), 123);
  EXPECT_EQ(compact(SDL_SCANCODE_RIGHT), 124);
  // These keys lie below 0x54, where the index equals the code: Return is 0x1C, which is 28.
  EXPECT_EQ(compact(SDL_SCANCODE_RETURN), 28);
  EXPECT_EQ(compact(SDL_SCANCODE_Z), 44);
  EXPECT_EQ(compact(SDL_SCANCODE_C), 46);
  EXPECT_EQ(compact(SDL_SCANCODE_SPACE), 57);
  EXPECT_EQ(compact(SDL_SCANCODE_TAB), 15);
  EXPECT_EQ(compact(SDL_SCANCODE_BACKSPACE), 14);
}

} // namespace
