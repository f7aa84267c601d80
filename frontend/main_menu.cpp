// The main menu and the quit dialog.

#include <strings.h>

#include "frontend/screens.h"
#include "game/app/app.h"
#include "game/app/frame.h"
#include "game/app/trace.h"
#include "game/session/session.h"
#include "media/audio/audio_manager.h"
#include "media/input/input.h"
#include "ui/focus.h"
#include "ui/widget.h"

// -1 means no entry has been stored yet. Both indices outlive a single callback, and
// systemSwitchToPrevSelectedIndex turns -1 into entry 0.
int32_t menuEntryMainMenu = -1;
int32_t menuEntryOptions = -1;

// The position in this table is the index a layout stores under "MM", so reordering the names
// changes which button regains focus.
const char* const kMainMenuButtons[FRONTEND_MAIN_MENU_BUTTONS] = {
    "mainMenu_onePlayerButton", "mainMenu_twoPlayersButton", "mainMenu_optionsButton",
    "mainMenu_leaderboardsButton", "mainMenu_quitButton"};
const char* const kOptionsButtons[FRONTEND_OPTIONS_BUTTONS] = {
    "Options_VolumeButton", "Options_fullscreenButton", "Options_resolutionButton", "Options_rumbleButton",
    "options_keysButton",   "options_creditsButton",    "options_backButton"};

namespace {

// Must stay the position of "mainMenu_twoPlayersButton" in kMainMenuButtons, since both the
// enabling and the focus rule depend on it.
constexpr int32_t kTwoPlayersEntry = 1;

// A null code matches nothing. Case is ignored, so "mm" selects the same branch as "MM".
bool codeIs(const char* code, const char* wanted) { return code && strcasecmp(code, wanted) == 0; }

int32_t slotsOfType(bool (*wanted)(int32_t type)) {
  int32_t n = 0;
  for (int32_t slot = 0; slot < INPUT_SLOT_COUNT; ++slot)
    if (wanted(inputSlots.type[slot])) ++n;
  return n;
}

// A stored entry is any integer a layout gave: outside the table it counts as the first.
int32_t entryInTable(int32_t entry, int32_t count) { return entry >= 0 && entry < count ? entry : 0; }

} // namespace

void systemInitMainMenu(ClWidget*, const UiEventCall*) { frontEndStopInstance(frontEndMusic()); }

// Recounts the devices on each call, so the two-player button follows a device that is connected
// or removed while the menu is up.
void systemTickMainMenu(ClWidget*, const UiEventCall*) {
  const int32_t devices = slotsOfType([](int32_t type) { return type != INPUT_SLOT_NONE; });
  ClWidget* button = uiFindWidget(kMainMenuButtons[kTwoPlayersEntry]);
  if (devices < 2) frontEndDisableButton(button);
  else frontEndEnableButton(button);
}

void systemMainMenuSetNumPlayers(ClWidget*, const UiEventCall* call) {
  const int32_t players = uiArgInt(call, 0);
  // Every reader of the count knows one or two players.
  if (players == 1 || players == 2) gamePlayerCount = players;
}

// Argument 0 picks the menu and argument 1 is the index. The index is stored unchecked, because
// the range test happens when focus is restored; an unknown code stores nothing.
void systemStoreAsPrevSelectedIndex(ClWidget*, const UiEventCall* call) {
  const char* code = uiArgText(call, 0);
  const int32_t entry = uiArgInt(call, 1);
  if (codeIs(code, "MM")) menuEntryMainMenu = entry;
  else if (codeIs(code, "OP")) menuEntryOptions = entry;
}

void systemSwitchToPrevSelectedIndex(ClWidget*, const UiEventCall* call) {
  const char* code = uiArgText(call, 0);
  if (codeIs(code, "MM")) {
    // Controllers only: the keyboard and one pad make two devices, but only one pad.
    const int32_t controllers = slotsOfType([](int32_t type) { return type == INPUT_SLOT_CONTROLLER; });
    // The two-player entry is not restored with fewer than two pads: a stored 1 with one pad
    // becomes 0, the one-player button. The result is written back, so later calls start from it.
    if (menuEntryMainMenu == -1 || (menuEntryMainMenu == kTwoPlayersEntry && controllers < 2)) menuEntryMainMenu = 0;
    menuEntryMainMenu = entryInTable(menuEntryMainMenu, FRONTEND_MAIN_MENU_BUTTONS);
    uiSetFocus(uiFindWidget(kMainMenuButtons[menuEntryMainMenu]), UI_SOURCE_ANY);
  } else if (codeIs(code, "OP")) {
    // No device condition applies here; the range check alone turns -1 or a too large index into
    // 0.
    menuEntryOptions = entryInTable(menuEntryOptions, FRONTEND_OPTIONS_BUTTONS);
    uiSetFocus(uiFindWidget(kOptionsButtons[menuEntryOptions]), UI_SOURCE_ANY);
  }
}

void ZANT_OnBackButton(ClWidget*, const UiEventCall* call) {
  ClAudioManager::playCue(FRONTEND_SOUND_CANCEL);
  frontEndSound(FRONTEND_SOUND_CANCEL);
  frontEndSwitch(uiArgText(call, 0));
}

// The flag is set before the switch because systemCancelQuitDialog reads it to decide where
// cancelling leads.
void systemMainMenuOnQuitButton(ClWidget*, const UiEventCall*) {
  quitFromMainMenu = 1;
  frontEndSwitch("QuitDialog");
}

void systemMainMenuOnOptionsButton(ClWidget*, const UiEventCall*) {
  optionsFromMainMenu = 1;
  frontEndSwitch("Options");
}

// A mode outside 0 to 2 is ignored entirely: the reason keeps its value and the screen stays.
void systemMainMenuHandleSwitchToControlDeviceSelection(ClWidget*, const UiEventCall* call) {
  const int32_t mode = uiArgInt(call, 0);
  if (mode < 0 || mode > 2) return;
  selectDeviceReason = mode;
  frontEndSwitch("SelectControlDevice");
}

// The trace is written only on the first request; repeated calls just leave the flag at 1.
void systemQuit(ClWidget*, const UiEventCall*) {
  // The main loop ends after this frame; no screen changes.
  if (!appQuitRequested) appTrace("quit", "dialog");
  appQuitRequested = 1;
}

void systemCancelQuitDialog(ClWidget*, const UiEventCall*) { frontEndSwitch(quitFromMainMenu == 1 ? "MainMenu" : "Pause"); }

void systemSetDebounceFrameCount(ClWidget*, const UiEventCall* call) { debounceFramesSet(uiArgInt(call, 0)); }
