// The mode table and switch, PreLoad, Load, Action and FMV, and the menu auto-repeat. The
// FrontEnd mode is frontend_mode.cpp.
//
// [SECTION] Globals and the switch
// [SECTION] Common steps
// [SECTION] PreLoad
// [SECTION] Load
// [SECTION] Action and FMV
// [SECTION] Menu auto-repeat

#include "game/modes/game_modes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/data/loc.h"
#include "foundation/debug/debug_counters.h"
#include "foundation/settings/settings.h"
#include "game/app/app.h"
#include "game/app/app_internal.h"
#include "game/app/app_services.h"
#include "game/app/frame.h"
#include "game/app/trace.h"
#include "game/host/emu_host.h"
#include "game/modes/game_modes_internal.h"
#include "game/profile/profile.h"
#include "media/audio/audio_manager.h"
#include "media/input/controllers.h"
#include "media/input/input.h"
#include "media/input/mapper.h"
#include "media/input/monkey.h"
#include "media/movie/movie.h"
#include "platform/fatal.h"
#include "platform/io.h"
#include "render/atlas.h"
#include "render/font.h"
#include "render/render_thread.h"
#include "render/sprite_batch.h"
#include "ui/callbacks.h"
#include "ui/event.h"
#include "ui/layout.h"
#include "ui/ui.h"
#include "ui/widget.h"

// [SECTION] Globals and the switch

ClGameModePreLoad gameModePreLoad;
ClGameModeLoad gameModeLoad;
ClGameModeFrontEnd gameModeFrontEnd;
ClGameModeAction gameModeAction;
ClGameModeFMV gameModeFMV;

int32_t gameModeType = GAME_MODE_NONE;
int32_t gameModeNext = GAME_MODE_NONE;
int32_t gameModePrevious = GAME_MODE_NONE;
ClGameMode* gameModeCurrent = nullptr;

namespace {

// Whether the current mode was entered and not yet exited (shut-down exits it once).
bool g_entered = false;

} // namespace

void gameModeStartup() {
  gameModeType = GAME_MODE_PRELOAD;
  gameModePrevious = GAME_MODE_NONE;
  gameModeCurrent = &gameModePreLoad;
  g_entered = false;
  appQuitRequested = 0;
}

void gameModeSwitch() {
  ClGameMode* mode = nullptr;
  switch (gameModeType) {
  case GAME_MODE_PRELOAD:
    mode = &gameModePreLoad;
    gameModeNext = gameModePreLoad.nextType;
    break;
  case GAME_MODE_LOAD:
    mode = &gameModeLoad;
    gameModeNext = gameModeLoad.nextType;
    break;
  case GAME_MODE_FRONTEND:
    mode = &gameModeFrontEnd;
    gameModeNext = GAME_MODE_FRONTEND;
    break;
  case GAME_MODE_ACTION:
    mode = &gameModeAction;
    gameModeNext = GAME_MODE_FRONTEND;
    break;
  case GAME_MODE_FMV:
    mode = &gameModeFMV;
    gameModeNext = gameModeFMV.nextType;
    break;
  default:
    mode = &gameModeFrontEnd;
    gameModePrevious = GAME_MODE_NONE;
    gameModeType = GAME_MODE_FRONTEND;
    gameModeNext = GAME_MODE_ACTION;
    break;
  }
  gameModeCurrent = mode;
  if (mode->preEnterGate) mode->preEnter(gameModePrevious);
  mode->enter(gameModePrevious);
  g_entered = true;
}

int32_t gameModeFrameTick(float dt) {
  // Before the first mode is entered the row only steps the clocks.
  if (!gameModeCurrent || !g_entered) {
    appTimeStep(dt);
    return 0;
  }
  const int32_t done = gameModeCurrent->tick(dt);
  if (done) {
    gameModeCurrent->exit();
    g_entered = false;
    gameModePrevious = gameModeType;
    gameModeType = gameModeNext;
    gameModeSwitch();
  }
  return done;
}

void gameModeExitCurrent() {
  if (!gameModeCurrent || !g_entered) return;
  gameModeCurrent->exit();
  g_entered = false;
}

void gameModeTimeStep(float dt) {
  appTimeStep(dt);
  uiSetClockSteps(systemClock.dt, gameplayClock.dt);
}

// [SECTION] Common steps

int32_t gameModeWaitsForTasks() {
  static const int32_t waits = [] {
    const char* v = std::getenv("PELLMORA_UNPACED");
    return v && std::strcmp(v, "1") == 0 ? 1 : 0;
  }();
  return waits;
}

namespace {

constexpr int32_t kMenuPlayers = 4;

void pushMenuMappers(int32_t players) {
  for (int32_t p = 0; p < players; ++p) inputMapperPush(p, inputMapperMenus());
}
void popMappers(int32_t players) {
  for (int32_t p = 0; p < players; ++p) inputMapperPop(p);
}

void selectTesterScheme(const char* scheme) {
  if (!monkeyIsActive()) return;
  monkeySelectScheme(scheme);
  if (monkeyIsActive()) monkeyStartProgram();
}

// PreLoad, Load and FMV: the menu mappers of players 0-3, the tester's UI scheme, the
// identity slot order, the hold-off. (The debug camera's flag is set here once cameras
// exist.)
void enterMenuModeCommon() {
  pushMenuMappers(kMenuPlayers);
  inputHoldOffFrames = 2;
  selectTesterScheme("Scheme_UI");
  inputSetSlotOrderIdentity();
}

void exitMenuModeCommon() {
  popMappers(kMenuPlayers);
  inputHoldOffFrames = 2;
}

// Waits until a profile task ends (only under PELLMORA_UNPACED=1).
void waitWhile(int32_t (*running)()) {
  if (!gameModeWaitsForTasks()) return;
  while (running()) platformSleepEx(1, false);
}

} // namespace

// [SECTION] PreLoad

int32_t ClGameModePreLoad::enter(int32_t) {
  enterMenuModeCommon();
  done = 0;
  started = 0;
  finished = 0;
  profileLoadStarted = 0;
  profileApplied = 0;
  waitingForSave = 0;
  return 1;
}

int32_t ClGameModePreLoad::tick(float dt) {
  gameModeTimeStep(dt);
  spriteBatchBeginFrame();
  renderFrameSubmit(gameplayClock.dt);
  if (!started) {
    startLoading();
    started = 1;
  } else {
    applyProfile();
  }
  if (finished) {
    gameModeNext = nextType;
    done = 1;
  }
  return done;
}

int32_t ClGameModePreLoad::exit() {
  exitMenuModeCommon();
  return 1;
}

void ClGameModePreLoad::startLoading() {
  steamInputActivateActionSet(INPUT_ACTION_SET_MENU);
  locLoadTable("All");
  ClAudioManager::loadMetadataContainer("Master Bank.strings");
  ClAudioManager::loadMetadataContainer("Master Bank");
  ClAudioManager::applyVolumes();
  // A load that cannot start sets its state to a failure itself; one that already runs
  // is waited for like this one.
  profileLoadStart();
  profileLoadStarted = 1;
  if (appUpperServices().preLoadRegister) appUpperServices().preLoadRegister();
}

void gameModeApplyProfileVolume() {
  const int32_t volume = userProfile ? userProfile->volume : PROFILE_VOLUME_MAX;
  const float v = static_cast<float>(volume) * ClAudioManager::globalGain() * 0.01f;
  emuHostSoundVolume = std::clamp(v, 0.0f, 1.0f);
  for (int32_t g = AUDIO_GROUP_MASTER; g <= AUDIO_GROUP_VOICE; ++g)
    if (VolumeGroup* group = ClAudioManager::volumeGroup(g)) group->volume = v;
  ClAudioManager::applyVolumes();
}

void ClGameModePreLoad::applyProfile() {
  if (!profileApplied && profileLoadStarted) {
    waitWhile(profileLoadRunning);
    if (profileLoadRunning()) return;
    const int32_t state = profileLoadState.load();
    if (state == PROFILE_LOAD_DONE) {
      profileLoadTakeOver();
      gameModeApplyProfileVolume();
      appGraphicsStartupFromProfile();
      profileApplied = 1;
    } else {
      // Unusable (or never read): the defaults, applied and saved; the mode goes on once
      // the save has ended, written or not.
      profileLoadStarted = 0;
      profileResetDefaults(userProfile);
      gameModeApplyProfileVolume();
      appGraphicsStartupFromProfile();
      profileRequestSave();
      profileApplied = 1;
      waitingForSave = 1;
      return; // ready on a later tick at the earliest
    }
  }
  bool ready = profileApplied != 0;
  if (ready && waitingForSave) {
    waitWhile(profileSaveRunning);
    const int32_t saved = profileSaveState.load();
    ready = !profileSaveRunning() && (saved == PROFILE_SAVE_WRITTEN || saved == PROFILE_SAVE_FAILED);
    if (ready) waitingForSave = 0;
  }
  const AppUpperServices& services = appUpperServices();
  const bool storeReady = !services.leaderboardReady || services.leaderboardReady();
  finished = ready && storeReady ? 1 : 0;
}

// [SECTION] Load

namespace {

[[noreturn]] void loadFatal(const char* text) {
  std::fprintf(stderr, "Pellmora: %s\n", text);
  platformFatalMessage(text, "Fatal error");
  appFatalExit();
}

// The layouts and the pointer image; fatal when nothing could be shown.
void loadLayouts() {
  const int32_t language = uiLoadLanguageLayout();
  const int32_t game = uiLoadGameLayout();
  if (!game) loadFatal("The game layout UI\\ZV_TheGame.eui is missing or cannot be read.");
  if (!uiFindWidget("TopLevelSwitcher")) {
    loadFatal(language ? "No layout has the widget TopLevelSwitcher that holds every screen."
                       : "No layout has the widget TopLevelSwitcher that holds every screen (the language "
                         "layout UI\\ZV_UI.eui is missing or cannot be read).");
  }
  // The pointer image "PointerDefault" loads here once UI images exist.
}

} // namespace

int32_t ClGameModeLoad::enter(int32_t) {
  enterMenuModeCommon();
  done = 0;
  atlasLoadStarted = 0;
  atlasLoaded = 0;
  layoutsLoaded = 0;
  uiReady = 0;
  framesSinceAtlasLoad = 0;
  loadAtlasOnThread = 0;
  return 1;
}

int32_t ClGameModeLoad::tick(float dt) {
  gameModeTimeStep(dt);
  if (atlasLoaded) ++framesSinceAtlasLoad;
  gameModeTimeStep(dt);
  if (!layoutsLoaded) {
    loadLayouts();
    uiReady = 1;
    layoutsLoaded = 1;
  }
  spriteBatchBeginFrame();
  if (uiReady) {
    uiTick();
    uiRender();
  }
  if (uiReady && !atlasLoadStarted) {
    // Never on a thread: the fonts and atlases load on the main thread, inside this
    // tick's open frame (the main thread holds the context, so atlas pages are made at
    // once).
    uiAtlasLoadJob(nullptr, nullptr);
    atlasLoadStarted = 1;
  }
  renderFrameSubmit(gameplayClock.dt);
  if (framesSinceAtlasLoad) {
    if (const SettingsEntry* scheme = settingsFind("MONKEY_SCHEME")) {
      monkeySelectScheme(scheme->text);
      if (monkeyIsActive()) monkeyStartProgram();
    }
    nextType = GAME_MODE_FRONTEND;
    done = 1;
    gameModeNext = GAME_MODE_FRONTEND;
  }
  return done;
}

int32_t ClGameModeLoad::exit() {
  exitMenuModeCommon();
  return 1;
}

void uiAtlasLoadJob(ThreadState*, void*) {
  // The font family "QuixExt" and its fonts; a missing family leaves the texts undrawn.
  fontFamilyLoad();
  debugCountersSetFontReady(1);
  if (!atlasLoad(ATLAS_UI_NAME, ATLAS_UI_ALIAS))
    std::fprintf(stderr, "Pellmora: the UI atlas %s did not load\n", ATLAS_UI_NAME);
  if (!atlasLoad(ATLAS_UI_FULL_NAME, ATLAS_UI_FULL_ALIAS))
    std::fprintf(stderr, "Pellmora: the UI atlas %s did not load\n", ATLAS_UI_FULL_NAME);
  if (appUpperServices().atlasLoadRegister) appUpperServices().atlasLoadRegister();
  gameModeLoad.atlasLoaded = 1;
}

// [SECTION] Action and FMV

int32_t ClGameModeAction::enter(int32_t) {
  inputMapperPush(0, inputMapperGameplay());
  inputHoldOffFrames = 2;
  selectTesterScheme("Scheme_InGame");
  done = 0;
  return 1;
}

int32_t ClGameModeAction::tick(float dt) {
  gameModeTimeStep(dt);
  inputTrackLastDeviceKind();
  spriteBatchBeginFrame();
  uiTick();
  uiRender();
  movieUpdate(nullptr);
  renderFrameSubmit(gameplayClock.dt);
  return done;
}

int32_t ClGameModeAction::exit() {
  inputMapperPop(0);
  inputHoldOffFrames = 2;
  return 1;
}

int32_t ClGameModeFMV::enter(int32_t) {
  enterMenuModeCommon();
  // "StartGame" has no function to register: a name without one would only shadow a
  // later registration of the same name.
  done = 0;
  return 1;
}

int32_t ClGameModeFMV::tick(float dt) {
  gameModeTimeStep(dt);
  spriteBatchBeginFrame();
  if (!movieStarted) {
    if (moviePlay(movieName)) appTrace("movie", "play %s", movieName);
    movieStarted = 1;
  }
  movieUpdate(nullptr);
  renderFrameSubmit(gameplayClock.dt);
  const int32_t state = movieState();
  if ((state != 1 && state != 2) || inputActionPressed(ACTION_START) || inputActionPressed(ACTION_SELECT)) done = 1;
  return done;
}

int32_t ClGameModeFMV::exit() {
  movieStop();
  movieStarted = 0;
  exitMenuModeCommon();
  platformSleepEx(500, false);
  return 1;
}

// [SECTION] Menu auto-repeat

int32_t menuHeldRepeatCount(float t) {
  if (t <= 0.0f) return 0;
  const float* B = kMenuRepeatBreakpoints;
  const float* R = kMenuRepeatRates;
  float sum = 0.0f;
  int32_t i = 0;
  for (;;) {
    sum += (B[i + 1] - B[i]) * R[i];
    ++i;
    if (i == 4) return static_cast<int32_t>((t - 3.0f) * 15.0f + sum);
    if (t <= B[i]) return static_cast<int32_t>((t - B[i - 1]) * R[i] + sum);
  }
}

MenuRepeatState menuRepeatState{};

namespace {

// direction: 0 up, 1 down, 2 left, 3 right. clearSlot -1: the held slot itself.
void autoRepeat(int32_t direction, int32_t action, bool ownSlot) {
  const int32_t clearSlot = uiLastEventSource;
  for (int32_t s = 0; s < INPUT_SLOT_COUNT; ++s) {
    const int32_t slot = inputSlots.order[s];
    if (slot >= INPUT_SLOT_COUNT || inputSlots.type[slot] == INPUT_SLOT_NONE) continue;
    float& held = menuRepeatState.held[direction][slot];
    int32_t& count = menuRepeatState.count[direction][slot];
    if (inputActionValue(slot, action) > 0.5f) {
      held += systemClock.dt;
      const int32_t n = menuHeldRepeatCount(held);
      if (n > count) {
        const int32_t target = ownSlot ? slot : clearSlot;
        if (target >= 0 && target < INPUT_SLOT_COUNT && inputActionArrays[target])
          inputActionArrays[target][action].frame[1 - inputFrameIndex] = 0.0f;
      }
      count = n;
    } else {
      held = 0.0f;
      count = 0;
    }
  }
}

} // namespace

void menuAutoRepeatVertical() {
  if (uiLastEventSource == -1) return;
  autoRepeat(0, ACTION_UP, false);
  autoRepeat(1, ACTION_DOWN, false);
}

void menuAutoRepeatHorizontal() {
  autoRepeat(2, ACTION_LEFT, true);
  autoRepeat(3, ACTION_RIGHT, true);
}
