// The game modes: the program is always in exactly one. The frame tick ticks the
// current mode; a tick that reports done has the mode exited and the next one entered in
// the same frame (gameModeFrameTick).
//
//   PreLoad   string tables, banks, the profile load, the store layer's registrations,
//             graphics start-up -> Load once the profile is applied and the leaderboard
//             layer is ready (or down)
//   Load      the layouts, the pointer image, fonts and UI atlases -> FrontEnd on the
//             tick after the atlases; a layout set without "TopLevelSwitcher" is fatal
//   FrontEnd  every screen, the game itself included; never finishes
//   Action, FMV   in the table; nothing leads to them
//
// Transitions: start-up step 10 (gameModeStartup) makes PreLoad current, step 27
// (gameModeSwitch) enters it; the frame tick's mode row (gameModeFrameTick) ticks and
// switches; shut-down step 3 (gameModeExitCurrent) exits the current mode.
//
// Changes from the historical modes, each pinned by a test:
//  - PreLoad applies the profile once (the volumes, graphics start-up), and the
//    leaderboard layer's state 5 (the store layer down) counts as ready.
//  - A profile load that cannot start counts as a failed load (defaults, then a save).
//  - Load ends the program with a message when the game layout is missing or no layout
//    has "TopLevelSwitcher" (nothing could ever be shown).
//  - FMV registers nothing for "StartGame" (a name without a function).
//  - Controller lights are sent to the controller slots only (the keyboard's handle
//    addresses every pad), and only when a slot's colour changes.
//  - With PELLMORA_UNPACED=1 a tick that polls the profile tasks waits for them first,
//    so a scripted run takes the same frames on any machine.
//
// Main thread only.
//
// [SECTION] Modes        GameModeType, ClGameMode and the five classes, the globals
// [SECTION] Frame        gameModeStartup, gameModeSwitch, gameModeFrameTick, gameModeExitCurrent
// [SECTION] Menus        menuHeldRepeatCount, menuAutoRepeat*, MenuRepeatState
// [SECTION] FrontEnd     promptDeviceSlot, gameModeFrontEndChoosePromptDevice, frontEndScreenShown
#pragma once

#include <cstdint>

#include "platform/audio/audio.h"

// [SECTION] Modes

// 1 under PELLMORA_UNPACED=1 (scripted runs): ticks that poll the profile tasks wait for
// them first, and movies play in lockstep with the frames.
int32_t gameModeWaitsForTasks();

enum GameModeType : int32_t {
  GAME_MODE_NONE = 0,
  GAME_MODE_PRELOAD = 1,
  GAME_MODE_LOAD = 2,
  GAME_MODE_FRONTEND = 3,
  GAME_MODE_ACTION = 4,
  GAME_MODE_FMV = 5,
};

class ClGameMode {
public:
  virtual ~ClGameMode() = default;
  // Called before enter only while preEnterGate is set (never, in this system).
  virtual int32_t preEnter(int32_t) { return 1; }
  // Each returns 1; tick returns `done` (1 when the mode is finished).
  virtual int32_t enter(int32_t previousType) = 0;
  virtual int32_t tick(float dt) = 0;
  virtual int32_t exit() = 0;

  int32_t preEnterGate = 0;
  int32_t done = 0;
};

class ClGameModePreLoad final : public ClGameMode {
public:
  int32_t enter(int32_t previousType) override;
  int32_t tick(float dt) override;
  int32_t exit() override;
  // The first tick's loading; then, each tick until finished, the profile's application.
  void startLoading();
  void applyProfile();

  int32_t nextType = GAME_MODE_LOAD;
  int32_t started = 0;
  int32_t finished = 0;
  int32_t profileLoadStarted = 0;
  // 1 once the profile was applied (volumes and graphics start-up ran, once).
  int32_t profileApplied = 0;
  // 1 while the reset profile's save is waited for.
  int32_t waitingForSave = 0;
};

class ClGameModeLoad final : public ClGameMode {
public:
  int32_t enter(int32_t previousType) override;
  int32_t tick(float dt) override;
  int32_t exit() override;

  int32_t nextType = GAME_MODE_FRONTEND;
  int32_t atlasLoadStarted = 0;
  int32_t atlasLoaded = 0;
  int32_t layoutsLoaded = 0;
  int32_t uiReady = 0;
  int32_t framesSinceAtlasLoad = 0;
  int32_t loadAtlasOnThread = 0;
};

class ClGameModeFrontEnd final : public ClGameMode {
public:
  int32_t enter(int32_t previousType) override;
  int32_t tick(float dt) override;
  int32_t exit() override;
  // The menu music and the intro music: the audio manager's focus slots, one storage
  // with the front end's frontEndMusic and introMusic.
  static AudioInstance& characterSelectMusic();
  static AudioInstance& introMusic();
};

class ClGameModeAction final : public ClGameMode {
public:
  int32_t enter(int32_t previousType) override;
  int32_t tick(float dt) override;
  int32_t exit() override;
};

constexpr int32_t GAME_MODE_MOVIE_NAME_CHARS = 768;

class ClGameModeFMV final : public ClGameMode {
public:
  int32_t enter(int32_t previousType) override;
  int32_t tick(float dt) override;
  int32_t exit() override;

  int32_t movieStarted = 0;
  char movieName[GAME_MODE_MOVIE_NAME_CHARS] = {};
  int32_t nextType = GAME_MODE_NONE;
};

extern ClGameModePreLoad gameModePreLoad;
extern ClGameModeLoad gameModeLoad;
extern ClGameModeFrontEnd gameModeFrontEnd;
extern ClGameModeAction gameModeAction;
extern ClGameModeFMV gameModeFMV;

extern int32_t gameModeType;     // the current mode's type
extern int32_t gameModeNext;     // entered when the current tick reports done
extern int32_t gameModePrevious; // the type left last; passed to enter
extern ClGameMode* gameModeCurrent;

// [SECTION] Frame

// Start-up step 10: type PreLoad, previous 0, current the PreLoad object, the quit latch
// cleared.
void gameModeStartup();
// Enters the mode of gameModeType (an unknown type enters FrontEnd with type 3, previous
// 0 and next 4) and sets gameModeNext by the table of the modes.
void gameModeSwitch();
// The frame tick's mode row: the current tick; when it reports done, its exit, then the
// next mode's enter. Returns the tick's result.
int32_t gameModeFrameTick(float dt);
// Shut-down step 3: the current mode's exit (once; nothing before a mode was entered).
void gameModeExitCurrent();

// The mode's time step: appTimeStep, then the UI's clock steps for this frame.
void gameModeTimeStep(float dt);

// [SECTION] Menus

// menuHeldRepeatCount's breakpoints (seconds) and rates (repeats per second).
inline constexpr float kMenuRepeatBreakpoints[5] = {0.0f, 0.366f, 0.366f, 3.0f, 3000.0f};
inline constexpr float kMenuRepeatRates[5] = {0.0f, 0.0f, 5.0f, 10.0f, 15.0f};

// The repeat count of a direction held t seconds: 0 up to 0.366 s, about 13 just after,
// +10 per second to 3 s, then about 29983 and +15 per second. Only increases matter.
int32_t menuHeldRepeatCount(float t);

// Per device slot and direction (0 up, 1 down, 2 left, 3 right): the time held (seconds
// of the system clock) and the last repeat count.
struct MenuRepeatState {
  float held[4][16];
  int32_t count[4][16];
};
extern MenuRepeatState menuRepeatState;

// A held direction repeats as a new press: when its count rises, the previous-frame value
// of the action is cleared, so the next press test sees a press. Vertical clears it in
// the action array of uiLastEventSource (nothing while that is -1), horizontal in the
// held slot's own. At most one repeat per action and frame.
void menuAutoRepeatVertical();
void menuAutoRepeatHorizontal();

// [SECTION] FrontEnd

// The device slot whose button prompts are shown; -1 at FrontEnd enter.
extern int32_t promptDeviceSlot;
// The prompt device this frame's input makes: players 0-15 with a mapper are scanned in
// order; each slot with any action non-zero in the current frame becomes the candidate,
// until the scan meets promptDeviceSlot with input, after which the candidate found
// before it stays. -1 when no slot before that has input (the prompts stay).
int32_t gameModeFrontEndChoosePromptDevice();
// 1 when "TopLevelSwitcher" shows the widget called name: the child of its first switch
// entry in the shown state is that widget.
int32_t frontEndScreenShown(const char* name);
int32_t frontEndScreenShownByHash(int32_t nameHash);
