// The key binding page of the options: the 22 keyboard actions with their keys, and the
// capture that binds the next newly pressed key to the clicked action.
//  - A click starts a capture (2 frames hold-off); keys found held when the hold-off ends
//    are ignored until released, then 2 more frames pass; the highest newly down key code
//    is bound. A key another action of the same group (menu, in game) holds is swapped to
//    the old key; leaderboard keys are stored without swapping.
//  - A click naming no action of the enumeration starts no capture.
//  - The back button does nothing while a capture runs and for two frames after it.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/event.h"

class ClWidget;

constexpr int32_t KEY_ACTION_COUNT = 22;
constexpr int32_t KEY_CODE_NAMES = 145;
constexpr int32_t KEY_GROUP_MENU_FIRST = 0, KEY_GROUP_MENU_LAST = 6;
constexpr int32_t KEY_GROUP_IN_GAME_FIRST = 7, KEY_GROUP_IN_GAME_LAST = 14;
constexpr int32_t KEY_CAPTURE_NAME_CHARS = 32;

// The action names, in the profile's key order ("E_GSSIDIGA_MENU_UP" ...).
extern const char* const kKeyActionNames[KEY_ACTION_COUNT];
// The action's index, or -1 for a name that is none of them (null too).
int32_t keyActionIndex(const char* name);
// The key's name; "Not Set" for any code outside 0..144.
const char* keyCodeName(int32_t code);

// Capture state.
extern char keyCaptureAction[KEY_CAPTURE_NAME_CHARS]; // empty: no capture
extern int32_t keyCaptureHoldOff;
extern int32_t keysHeldAtCapture[4];
extern int32_t keyBackBlock;
// Back to the start-up state (no capture, nothing held, back unblocked).
void keyBindingReset();

void ZANT_SetKeysValues(ClWidget* self, const UiEventCall* call);
void ZANT_OnClickSetKey(ClWidget* self, const UiEventCall* call); // text action name
void ZANT_OnTickOptionsKeys(ClWidget* self, const UiEventCall* call);
void ZANT_OnClickDefaultKeys(ClWidget* self, const UiEventCall* call);
void ZANT_OnBackButtonSetKeys(ClWidget* self, const UiEventCall* call); // text screen

// What ZANT_OnBackButtonSetKeys calls once the back is allowed (the main menu's
// ZANT_OnBackButton); null: a "UICancel" and the switch to the named screen.
void keyBindingSetBackHandler(UiCallback back);
