// The front-end screens: the children of "TopLevelSwitcher" and the callbacks their
// layout events call (registered by uiRegisterAllCallbacks, frontend/callback_registry.h).
// What a screen shows and which callback each event calls is layout data; what the
// callbacks do is here.
//
// Conventions of every screen callback:
//  - Signature (widget, call) as every UI callback; arguments are read by position, a
//    missing one reads as 0 / "" (ui/event.h), a named widget that does not exist makes
//    the callback skip that widget.
//  - A screen changes through the switch of "TopLevelSwitcher" (frontEndSwitch); a
//    missing switcher or target switches nothing, the callback's other effects happen.
//  - Sounds: "UISelect" a confirmed choice, "UICancel" back or a refused move, "UIMove"
//    a changed selection or value.
//  - Input action sets: 0 menus, 1 in game.
//  - Callbacks that start, pause or leave a game refuse while debounceFrames() is above 0
//    and leave 30 (start), 20 (pause) or 15 (resume, return after a controller change).
//
// Changes from the historical screens, each pinned by a test:
//  - A game whose ROM does not start or whose start state is missing or refused is not
//    started (gameStartSession returns 0): the screen stays, "UICancel" plays, one line
//    on stderr. A start state that cannot be restored at a loop end lets the cartridge go
//    on into its own next round (one line).
//  - With ZV_IGNORE_STARTING_REWIND_STATE set, every start on a machine that already runs
//    resets it (it would otherwise continue the old game).
//  - systemSwitchToPrevSelectedIndex takes a remembered entry outside its table as 0.
//  - Device selection without any device keeps every row at 0 and a click only plays its
//    sound; every skipping move stops after one round of the devices; re-selection with
//    nobody to re-select completes at once; a choice keeps its device's handle from its
//    first row on, so a device arriving does not unlock a player who chose without moving.
//  - The two-player score is summed in 64 bits and uploaded as at most INT32_MAX.
//  - systemMainMenuSetNumPlayers takes only 1 or 2; systemMainMenuHandleSwitchTo-
//    ControlDeviceSelection only modes 0-2.
//
// Main thread only; nothing here takes a lock.
//
// [SECTION] Shared state   the front end's flags, the music slots, frontEndSwitch, sounds
// [SECTION] Main menu      (main_menu.cpp)
// [SECTION] Device select  (device_select.cpp)
// [SECTION] Characters     game start and character select (char_select.cpp)
// [SECTION] In game        in-game tick, pause and results (ingame.cpp)
#pragma once

#include <cstdint>

#include "platform/audio/audio.h"
#include "ui/event.h"

class ClWidget;
struct LeaderboardListener;

// [SECTION] Shared state

extern int32_t optionsFromMainMenu; // 1: "Options" was opened from the main menu (initial 1)
extern int32_t quitFromMainMenu;    // 1: "QuitDialog" was opened from the main menu (initial 1)
extern int32_t pauseMenuOpen;       // 1 while the pause screen is up
// nameHash of "L", "R", "C" (set by the registrar), compared with "textAlign" values.
extern int32_t textAlignLeftHash;
extern int32_t textAlignRightHash;
extern int32_t textAlignCentreHash;

// The menu music ("UIM_CharacterSelectMusic") and the intro music: the audio manager's
// focus slots, one storage with the FrontEnd mode's fields.
AudioInstance& frontEndMusic();
AudioInstance& introMusic();
// Stops an instance with its fade-out, releases it and forgets it; nothing without one.
void frontEndStopInstance(AudioInstance& instance);

// The switch of "TopLevelSwitcher" to the widget called screen (pushed on the history,
// this frame's pointer hits forgotten). The target, or null when either is missing.
ClWidget* frontEndSwitch(const char* screen);
// One-shot event by name.
void frontEndSound(const char* event);
inline constexpr const char* FRONTEND_SOUND_SELECT = "UISelect";
inline constexpr const char* FRONTEND_SOUND_CANCEL = "UICancel";
inline constexpr const char* FRONTEND_SOUND_MOVE = "UIMove";

// The focus holds of the emulator host: the pause menu, and the re-selection after a lost
// controller.
int32_t frontEndPauseMenuHolds();
int32_t frontEndDeviceSelectHolds();

// What later parts of the front end supply; until they do, a null entry falls back as
// noted. Copied; null restores the fallbacks.
struct FrontEndLaterHooks {
  // The UI's widget-type and splash registrars (null: their names are registered with
  // the shared empty function).
  void (*registerWidgetCallbacks)() = nullptr;
  void (*registerSplashCallbacks)() = nullptr;
  // ClWidget's button enabling (null: only the "disabled" and "gridDisabled" flags).
  void (*disableButton)(ClWidget* button) = nullptr;
  void (*enableButton)(ClWidget* button) = nullptr;
};
void frontEndSetLaterHooks(const FrontEndLaterHooks* hooks);
const FrontEndLaterHooks& frontEndLaterHooks();
void frontEndDisableButton(ClWidget* button);
void frontEndEnableButton(ClWidget* button);

// [SECTION] Main menu

// Remembered entries: indices into the main menu's 5 and the options' 7 buttons, -1
// none.
extern int32_t menuEntryMainMenu;
extern int32_t menuEntryOptions;
constexpr int32_t FRONTEND_MAIN_MENU_BUTTONS = 5;
constexpr int32_t FRONTEND_OPTIONS_BUTTONS = 7;
extern const char* const kMainMenuButtons[FRONTEND_MAIN_MENU_BUTTONS];
extern const char* const kOptionsButtons[FRONTEND_OPTIONS_BUTTONS];

void systemInitMainMenu(ClWidget* self, const UiEventCall* call);
void systemTickMainMenu(ClWidget* self, const UiEventCall* call);
void systemMainMenuSetNumPlayers(ClWidget* self, const UiEventCall* call);          // int players
void systemStoreAsPrevSelectedIndex(ClWidget* self, const UiEventCall* call);       // text code, int entry
void systemSwitchToPrevSelectedIndex(ClWidget* self, const UiEventCall* call);      // text code
void ZANT_OnBackButton(ClWidget* self, const UiEventCall* call);                   // text screen
void systemMainMenuOnQuitButton(ClWidget* self, const UiEventCall* call);
void systemMainMenuOnOptionsButton(ClWidget* self, const UiEventCall* call);
void systemMainMenuHandleSwitchToControlDeviceSelection(ClWidget* self, const UiEventCall* call); // int mode
void systemQuit(ClWidget* self, const UiEventCall* call);
void systemCancelQuitDialog(ClWidget* self, const UiEventCall* call);
void systemSetDebounceFrameCount(ClWidget* self, const UiEventCall* call);          // int frames

// [SECTION] Device select

void systemInitSelectControlDevice(ClWidget* self, const UiEventCall* call);
void systemTickSelectControlDevice(ClWidget* self, const UiEventCall* call);
void systemOnLeftSelectControlDevice(ClWidget* self, const UiEventCall* call);
void systemOnRightSelectControlDevice(ClWidget* self, const UiEventCall* call);
void systemOnClickSelectControlDevice(ClWidget* self, const UiEventCall* call);
void systemOnBackSelectControlDevice(ClWidget* self, const UiEventCall* call);

// [SECTION] Characters

// Starts a game on the demo cartridge (or the project's ROM) for gamePlayerCount
// players: the machine, the start state, the music, the per-game state. 1 when the game
// runs (also when the machine already ran unpaused: nothing is done then); 0 when it was
// refused (see the top), with one line on stderr.
int32_t gameStartSession();
// gameStartSession, then debounce 30, the connection enforced, the in-game action set,
// in game, "InGame" shown, the menu music stopped. 1, or 0 (nothing else done) when the
// start was refused.
int32_t charSelectStartGame();

void systemInitSelectCharactersMenu(ClWidget* self, const UiEventCall* call);
void systemTickSelectCharactersMenu(ClWidget* self, const UiEventCall* call);

// [SECTION] In game

void systemInGameTick(ClWidget* self, const UiEventCall* call);
void systemOnInGamePause(ClWidget* self, const UiEventCall* call);
void systemInitPause(ClWidget* self, const UiEventCall* call);
void systemOnPauseMenuResume(ClWidget* self, const UiEventCall* call);
void systemBackToMainMenu(ClWidget* self, const UiEventCall* call);
void systemOnPauseOptions(ClWidget* self, const UiEventCall* call);
void systemOnPauseQuitGame(ClWidget* self, const UiEventCall* call);
void systemInitResults(ClWidget* self, const UiEventCall* call);
void systemTickResults(ClWidget* self, const UiEventCall* call);
void systemTryAgainResults(ClWidget* self, const UiEventCall* call);
void systemInitResultsUnlockToboro(ClWidget* self, const UiEventCall* call);
void systemTickResultsUnlockToboro(ClWidget* self, const UiEventCall* call);
void systemDisableEnforcingControllerConnection(ClWidget* self, const UiEventCall* call);

// The score the results upload: one player his total when at least 1; two players the
// sum of both totals, added in 64 bits and capped at INT32_MAX, when above 0. 0: none.
int32_t resultsScoreToUpload(int32_t playerCount, int32_t score1, int32_t score2);

// Results: the upload's answer arrived; the upload or a download showed the player's
// own entry ranked; the around-user download was asked for.
extern int32_t resultsUploadDone;
extern int32_t resultsOwnEntryRanked;
extern int32_t resultsAroundRequested;

// The leaderboard screen's result listener (registered by the UI atlas job): the upload
// branch records the results' upload. The download branches are the leaderboard
// screen's. Returns 0.
int32_t leaderboardScreenOnResult(LeaderboardListener* row, int32_t user);
// The atlas job's registrations: the listener above (plain function, user 0), then the
// overlay placeholder.
void frontEndAtlasLoadRegister();
// Shut-down: the overlay placeholder and the listener removed.
void leaderboardScreenRelease();
