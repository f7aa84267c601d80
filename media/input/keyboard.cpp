#include "media/input/keyboard.h"

#include <array>
#include <cstring>

#include "foundation/settings/settings.h"
#include "media/input/input.h"
#include "media/input/text_entry.h"
#include "platform/input/keyboard_backend.h"

namespace {

// The key codes a keyboard defines, ascending: their position + 1 is the compact index.
constexpr uint8_t kDefinedCodes[] = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11,
    0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22,
    0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33,
    0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x56, 0x57,
    0x58, 0x64, 0x65, 0x66, 0x70, 0x73, 0x79, 0x7B, 0x7D, 0x7E, 0x8D, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95,
    0x96, 0x97, 0x99, 0x9C, 0x9D, 0xA0, 0xA1, 0xA2, 0xA4, 0xAE, 0xB0, 0xB2, 0xB3, 0xB5, 0xB7, 0xB8, 0xC5,
    0xC7, 0xC8, 0xC9, 0xCB, 0xCD, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE3, 0xE5,
    0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED,
};
static_assert(sizeof kDefinedCodes == KEYBOARD_COMPACT_KEY_COUNT, "144 defined key codes");
static_assert(KEYBOARD_COMPACT_KEY_COUNT + 1 == INPUT_KEY_COUNT, "slot key blocks hold index 0 and 1-144");

constexpr bool codesAscend() {
  for (size_t i = 1; i < sizeof kDefinedCodes; ++i)
    if (kDefinedCodes[i] <= kDefinedCodes[i - 1]) return false;
  return true;
}
static_assert(codesAscend(), "compact indices follow the codes' order");

constexpr std::array<uint8_t, KEYBOARD_CODE_COUNT> makeCompact() {
  std::array<uint8_t, KEYBOARD_CODE_COUNT> table{};
  for (size_t i = 0; i < sizeof kDefinedCodes; ++i) table[kDefinedCodes[i]] = static_cast<uint8_t>(i + 1);
  return table;
}
constexpr std::array<uint8_t, KEYBOARD_CODE_COUNT> kCompact = makeCompact();
static_assert(kCompact[0x01] == 1 && kCompact[0x2E] == 46 && kCompact[0x56] == 84 && kCompact[0xC8] == 121 &&
              kCompact[0xED] == 144 && kCompact[0x54] == 0);

struct KeyboardState {
  ClKeyboardBackend* device = nullptr;  // opened, or null: no keyboard
  ClKeyboardBackend* backend = nullptr; // the one being created or in use (Caps Lock)
  int32_t cooperativeLevelSet = 0;
  int32_t ignore = 0;
  int32_t routing = 0;
};
KeyboardState g_keyboard;

void emptySlotZero() {
  inputSlots.connected[0] = 0;
  inputSlots.type[0] = INPUT_SLOT_NONE;
  inputSlots.handle[0] = 0;
}

} // namespace

int32_t keyboardCompactIndex(int32_t code) {
  if (code < 0 || code >= KEYBOARD_CODE_COUNT) return 0;
  return kCompact[static_cast<size_t>(code)];
}

void keyboardSetIgnore(int32_t ignore) { g_keyboard.ignore = ignore ? 1 : 0; }
int32_t keyboardIgnore() { return g_keyboard.ignore; }
void keyboardSetTextEntryRouting(int32_t routing) { g_keyboard.routing = routing ? 1 : 0; }
int32_t keyboardTextEntryRouting() { return g_keyboard.routing; }
int32_t keyboardCooperativeLevelSet() { return g_keyboard.cooperativeLevelSet; }
int32_t keyboardExists() { return g_keyboard.device ? 1 : 0; }
int32_t keyboardCapsLock() { return g_keyboard.backend && g_keyboard.backend->capsLock() ? 1 : 0; }

int32_t keyboardCreateDevice(ClKeyboardBackend* backend) {
  g_keyboard.device = nullptr;
  g_keyboard.backend = backend;
  g_keyboard.cooperativeLevelSet = 0;
  textEntryBegin(nullptr, 0, nullptr, 0, nullptr, 0, TEXT_ENTRY_REPEAT_DELAY, TEXT_ENTRY_REPEAT_INTERVAL);
  if (!backend || !backend->open()) return 0;
  g_keyboard.device = backend;
  return 1;
}

void keyboardPoll() {
  // The exclusive and non-exclusive levels (MOUSE_EXCLUSIVE, KEYBOARD_EXCLUSIVE) have no
  // counterpart: the level counts as set from the first poll on.
  g_keyboard.cooperativeLevelSet = 1;
  if (!g_keyboard.device) {
    emptySlotZero();
    return;
  }
  KeyEvent events[KEY_READ_MAX];
  int32_t count = 0;
  if (g_keyboard.device->read(events, KEY_READ_MAX, &count) != KEY_READ_OK) {
    // Events were lost: no key may stay down on a release that never came.
    std::memset(inputSlots.keyStates, 0, sizeof inputSlots.keyStates);
    return;
  }
  inputSlots.connected[0] = 1;
  inputSlots.type[0] = INPUT_SLOT_KEYBOARD;
  inputSlots.handle[0] = INPUT_HANDLE_ALL;
  int32_t* states = inputSlots.keyStates[0];
  for (int32_t i = 0; i < INPUT_KEY_COUNT; ++i)
    if (states[i] == 2) states[i] = 0;
  if (g_keyboard.ignore) {
    // Out of focus: the releases of keys held now arrive while this flag is set and are
    // dropped, so nothing may stay down.
    std::memset(states, 0, sizeof inputSlots.keyStates[0]);
    return;
  }
  if (settingsGetInt("IGNORE_KEYBOARD_INPUTS", 0) != 0) return;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t down = (events[i].data & 0x80) ? 1 : 0;
    if (g_keyboard.routing) {
      textEntryKey(down, events[i].code, 1);
    } else {
      states[keyboardCompactIndex(events[i].code)] = down ? 1 : 2;
    }
  }
}

void keyboardShutdown() {
  textEntryEnd();
  if (g_keyboard.device) g_keyboard.device->close();
  g_keyboard.device = nullptr;
  g_keyboard.backend = nullptr;
  g_keyboard.cooperativeLevelSet = 0;
}
