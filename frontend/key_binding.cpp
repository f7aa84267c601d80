/*
 * Lets the player give each action another keyboard key and keeps the on-screen labels in step
 * with the profile. A click stores the action's name in keyCaptureAction, the tick then polls the
 * key states until a new key goes down, and bindKey writes it to the profile. An empty
 * keyCaptureAction means no capture is running. Two tick counters guard the edges: one delays the
 * capture and the next click, the other holds off the back button. ZANT_SetKeysValues redraws all
 * labels and also ends any capture.
 */
#include "frontend/key_binding.h"

#include <cstdio>
#include <cstring>

#include "foundation/data/loc.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text.h"
#include "frontend/prompts.h"
#include "frontend/screen_support.h"
#include "game/profile/profile.h"
#include "media/audio/audio_manager.h"
#include "media/input/input.h"
#include "ui/widget.h"

// The position is the index into the profile's keys, and the key groups in bindKey are ranges of
// it, so the order must not change. The names also form the "val_" widget names and the "name_"
// caption keys.
const char* const kKeyActionNames[KEY_ACTION_COUNT] = {
    "E_GSSIDIGA_MENU_UP",           "E_GSSIDIGA_MENU_DOWN",        "E_GSSIDIGA_MENU_LEFT",
    "E_GSSIDIGA_MENU_RIGHT",        "E_GSSIDIGA_MENU_START_BUTTON", "E_GSSIDIGA_MENU_SELECT",
    "E_GSSIDIGA_MENU_CANCEL",       "E_GSSIDIGA_IN_GAME_UP",       "E_GSSIDIGA_IN_GAME_DOWN",
    "E_GSSIDIGA_IN_GAME_LEFT",      "E_GSSIDIGA_IN_GAME_RIGHT",    "E_GSSIDIGA_IN_GAME_A",
    "E_GSSIDIGA_IN_GAME_B",         "E_GSSIDIGA_IN_GAME_C",        "E_GSSIDIGA_IN_GAME_PAUSE",
    "E_GSSIDIGA_LEADERBOARD_UP",    "E_GSSIDIGA_LEADERBOARD_DOWN", "E_GSSIDIGA_LEADERBOARD_LEFT",
    "E_GSSIDIGA_LEADERBOARD_RIGHT", "E_GSSIDIGA_LEADERBOARD_CANCEL", "E_GSSIDIGA_LEADERBOARD_MODE",
    "E_GSSIDIGA_LEADERBOARD_SELECT",
};
static_assert(PROFILE_KEY_COUNT == KEY_ACTION_COUNT, "one profile key per action");
static_assert(INPUT_KEY_COUNT == KEY_CODE_NAMES, "one name per compact key index");

namespace {

// Indexed directly by key code, so entries such as "other" must stay to keep the later names in
// place.
const char* const kKeyNames[KEY_CODE_NAMES] = {
    "", "esc", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "Minus", "Equal", "Backspace", "Tab", "Q", "W",
    "E", "R", "T", "Y", "U", "I", "O", "P", "Left Bracket", "Right Bracket", "Return", "Left Ctrl", "A", "S", "D",
    "F", "G", "H", "J", "K", "L", "Semicolon", "Apostrophe", "Grave", "Left Shift", "Backslash", "Z", "X", "C", "V",
    "B", "N", "M", "Comma", "Period", "Slash", "Right Shift", "Multiply", "Left Alt", "Space", "Caps Locks", "F1",
    "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "Num Lock", "Scroll Lock", "7 Number Pad",
    "8 Number Pad", "9 Number Pad", "Minus Number Pad", "4 Number Pad", "5 Number Pad", "6 Number Pad",
    "Plus Number Pad", "1 Number Pad", "2 Number Pad", "3 Number Pad", "0 Number Pad", "Period Number Pad",
    "Vertical Bar", "F11", "F12", "F13", "F14", "F15", "other", "other", "other", "", "other", "other",
    "Equals Number Pad", "Previous Track", "At", "Colon", "Underline", "misc", "Stop", "other", "other",
    "Next Track", "Enter Number Pad", "Right Ctrl", "Mute", "Calculator", "Play Pause", "Media Stop",
    "Volume Down", "Volume Up", "Web Home", "Comma Number Pad", "Divide Number Pad", "other", "Right Alt", "Pause",
    "Home", "Arrow Up", "Page Up", "Arrow Left", "Arrow Right", "End", "Arrow Down", "Page Down", "Insert",
    "Delete", "Left Windows", "Right Windows", "Application Menu", "Power", "Sleep", "Wake", "Web Search",
    "Web Favorites", "Web Refresh", "Web Stop", "Web Forward", "Web Back", "My Computer", "Mail", "Media Select",
};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == KEY_CODE_NAMES);

UiCallback g_backHandler = nullptr;

// "prefix" + name into out (cut to the buffer).
void joined(char* out, size_t size, const char* prefix, const char* name) {
  std::snprintf(out, size, "%s%s", prefix, name);
}

ClWidget* valueWidget(const char* action) {
  char name[64];
  joined(name, sizeof name, "val_", action);
  return uiFindWidget(name);
}

void setKeyText(ClWidget* widget, int32_t code) {
  if (widget) widget->setDynamicText(keyCodeName(code));
}

ClWidget* yellowPrompt() { return uiFindWidget("ZANT_Options_KeyYellow"); }

// Gives the action a new key and swaps within its group, so no other action there keeps the same
// key. If up has code 17 and down has 31, binding up to 31 gives down 17.
void bindKey(int32_t action, int32_t code) {
  if (!userProfile || action < 0 || action >= KEY_ACTION_COUNT) return;
  int32_t* keys = userProfile->keys;
  const int32_t old = keys[action];
  keys[action] = code;
  // Actions after the in-game group keep first at -1, so the loop does not run and no swap is made
  // for them. Keys shared between different groups are left alone too.
  int32_t first = -1;
  int32_t last = -1;
  if (action <= KEY_GROUP_MENU_LAST) {
    first = KEY_GROUP_MENU_FIRST;
    last = KEY_GROUP_MENU_LAST;
  } else if (action <= KEY_GROUP_IN_GAME_LAST) {
    first = KEY_GROUP_IN_GAME_FIRST;
    last = KEY_GROUP_IN_GAME_LAST;
  }
  for (int32_t other = first; first >= 0 && other <= last; ++other) {
    if (other != action && keys[other] == code) keys[other] = old;
  }
}

} // namespace

char keyCaptureAction[KEY_CAPTURE_NAME_CHARS] = {};
int32_t keyCaptureHoldOff = 0;
// Codes already down when a capture starts listening. Each is ignored until it is released; -1
// marks a free slot.
int32_t keysHeldAtCapture[4] = {-1, -1, -1, -1};
int32_t keyBackBlock = -1;

void keyBindingReset() {
  keyCaptureAction[0] = 0;
  keyCaptureHoldOff = 0;
  for (int32_t& held : keysHeldAtCapture) held = -1;
  keyBackBlock = -1;
}

int32_t keyActionIndex(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < KEY_ACTION_COUNT; ++i) {
    if (std::strcmp(name, kKeyActionNames[i]) == 0) return i;
  }
  return -1;
}

const char* keyCodeName(int32_t code) {
  // The unsigned comparison also catches negative codes, so they read "Not Set".
  return static_cast<uint32_t>(code) < static_cast<uint32_t>(KEY_CODE_NAMES) ? kKeyNames[code] : "Not Set";
}

void keyBindingSetBackHandler(UiCallback back) { g_backHandler = back; }

void ZANT_SetKeysValues(ClWidget*, const UiEventCall*) {
  for (int32_t i = 0; i < KEY_ACTION_COUNT; ++i) {
    setKeyText(valueWidget(kKeyActionNames[i]), userProfile ? userProfile->keys[i] : PROFILE_KEY_NOT_SET);
  }
  keyCaptureAction[0] = 0;
  if (ClWidget* yellow = yellowPrompt()) yellow->setVisible(0);
}

void ZANT_OnClickSetKey(ClWidget*, const UiEventCall* call) {
  // Refuses a click during a capture or while the hold-off runs, so the key just bound cannot open
  // a new capture at once.
  if (keyCaptureHoldOff > 0 || keyCaptureAction[0]) return;
  const char* action = uiArgText(call, 0);
  if (keyActionIndex(action) < 0) return; // an unknown name would bind action 0
  char16_t text[LOC_TEXT_UNITS];
  // Keeps the text a valid empty string for wideAppend if the prompt is not found.
  text[0] = 0;
  if (const char16_t* prompt = locGetText("options_keys_press_key_for")) wideCopyBounded(text, prompt);
  char captionKey[64];
  joined(captionKey, sizeof captionKey, "name_", action);
  if (const char16_t* caption = locGetText(captionKey)) wideAppend(text, caption);
  ClWidget* value = valueWidget(action);
  if (value) value->setDynamicText(" ");
  if (ClWidget* yellow = yellowPrompt()) {
    yellow->setDynamicUnicodeText(text);
    // The yellow prompt takes over the layout of the value it replaces, so it appears at that
    // action's place. Without a usable block it stays where it was.
    const WidgetValueCell* layout = value ? value->findValue(nameHash("textLayout")) : nullptr;
    if (layout && layout->data && layout->size >= WIDGET_LAYOUT_BLOCK_BYTES) {
      uint8_t block[WIDGET_LAYOUT_BLOCK_BYTES];
      std::memcpy(block, layout->data, WIDGET_LAYOUT_BLOCK_BYTES);
      yellow->setLayoutByHash(nameHash("textLayout"), block);
    }
    yellow->setVisible(1);
  }
  strCopyBounded(keyCaptureAction, action, sizeof keyCaptureAction);
  screenSound("UIMove");
  keyCaptureHoldOff = 2;
}

void ZANT_OnTickOptionsKeys(ClWidget*, const UiEventCall*) {
  // Both counters drop by one each tick, also when idle. After a click sets the hold-off to 2, h
  // is 1, 0, then -1, so the keys are first read on the third tick.
  const int32_t h = keyCaptureHoldOff - 1;
  keyBackBlock -= 1;
  if (keyBackBlock < -1) keyBackBlock = -1; // stays below 0 while idle, never wraps
  keyCaptureHoldOff = h;
  if (!keyCaptureAction[0]) return;
  // Renewed on each tick of a capture. After the last one it takes three more ticks to reach -1,
  // when the back button works again.
  keyBackBlock = 2;
  if (h >= 0) return;
  const int32_t* states = inputSlots.keyStates[0];
  int32_t candidate = -1;
  for (int32_t code = 0; code < KEY_CODE_NAMES; ++code) {
    bool skipped = false;
    // A held key that is still down is skipped; once it is up its slot is freed, so pressing it
    // again counts as a new key.
    for (int32_t& held : keysHeldAtCapture) {
      if (held != code) continue;
      if (states[code] == 1) {
        skipped = true;
      } else {
        held = -1;
      }
    }
    // With several new keys down, the highest code wins.
    if (!skipped && states[code] == 1) candidate = code;
  }
  if (candidate < 0) return;
  // A key already down on the first reading, such as the one used for the click, is noted as held
  // and the wait starts again. Only a key first seen at h -2 or lower is bound.
  if (h == -1) {
    for (int32_t& held : keysHeldAtCapture) {
      if (held < 0) {
        held = candidate;
        break;
      }
    }
    keyCaptureHoldOff = 2;
    return;
  }
  setKeyText(valueWidget(keyCaptureAction), candidate);
  // Must come before keyCaptureAction is cleared, as the name is what finds the action.
  bindKey(keyActionIndex(keyCaptureAction), candidate);
  keyCaptureHoldOff = 2;
  keyCaptureAction[0] = 0;
  if (ClWidget* yellow = yellowPrompt()) yellow->setVisible(0);
  // Redraws all values, because bindKey may also have changed another action's key.
  ZANT_SetKeysValues(nullptr, nullptr);
  frontEndRefreshButtonPrompts();
}

void ZANT_OnClickDefaultKeys(ClWidget*, const UiEventCall*) {
  if (userProfile) profileSetDefaultKeys(reinterpret_cast<uint8_t*>(userProfile) + 4);
  // Runs without a profile as well; the labels then show PROFILE_KEY_NOT_SET.
  ZANT_SetKeysValues(nullptr, nullptr);
  frontEndRefreshButtonPrompts();
}

void ZANT_OnBackButtonSetKeys(ClWidget* self, const UiEventCall* call) {
  // Ignores the back button during a capture and shortly after, so a cancel key can be bound
  // without leaving the screen.
  if (keyBackBlock >= 0) return;
  // An installed handler replaces the sounds and the screen switch below entirely.
  if (g_backHandler) {
    g_backHandler(self, call);
    return;
  }
  ClAudioManager::playCue("UICancel");
  screenSound("UICancel");
  screenSwitch(uiArgText(call, 0));
}
