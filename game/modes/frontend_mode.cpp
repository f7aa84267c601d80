// The FrontEnd mode: the menus and the game itself, one UI frame and at most one emulated
// frame per tick.

#include <cstring>

#include "emulator/console/emu.h"
#include "foundation/settings/settings.h"
#include "game/app/app_services.h"
#include "game/app/frame.h"
#include "game/hd/hd.h"
#include "game/host/emu_host.h"
#include "game/modes/game_modes.h"
#include "game/modes/game_modes_internal.h"
#include "game/modes/hd_frame_hooks.h"
#include "game/session/session.h"
#include "media/audio/audio_manager.h"
#include "media/input/controllers.h"
#include "media/input/input.h"
#include "media/input/mapper.h"
#include "media/input/monkey.h"
#include "media/input/rumble.h"
#include "platform/window/window.h"
#include "render/render_thread.h"
#include "render/sprite_batch.h"
#include "ui/focus.h"
#include "ui/ui.h"
#include "ui/widget.h"

int32_t promptDeviceSlot = -1;
FrontEndLightState frontEndLights{};

namespace {

constexpr int32_t kTopLevelSwitcher = nameHash("TopLevelSwitcher");
constexpr int32_t kInGame = nameHash("InGame");

// Light colours: player 1 blue, player 2 red, any other controller yellow.
constexpr int32_t kLightPlayer1 = 0x0000FF;
constexpr int32_t kLightPlayer2 = 0xFF0000;
constexpr int32_t kLightOther = 0xFFFF00;

uint64_t playerHandle(int32_t player) {
  return player == 0 ? gameSessionPairs.player1ControllerHandle : gameSessionPairs.player2ControllerHandle;
}
void setPlayerHandle(int32_t player, uint64_t handle) {
  (player == 0 ? gameSessionPairs.player1ControllerHandle : gameSessionPairs.player2ControllerHandle) = handle;
}
int32_t& controllerLost(int32_t player) {
  return player == 0 ? gameSession.player1ControllerLost : gameSession.player2ControllerLost;
}

bool handleHeld(uint64_t handle) {
  for (int32_t slot = 0; slot < INPUT_SLOT_COUNT; ++slot)
    if (inputSlots.type[slot] != INPUT_SLOT_NONE && inputSlots.handle[slot] == handle) return true;
  return false;
}

void updateLights() {
  const int32_t slot1 = gamePlayerInputSlot(0);
  const int32_t slot2 = gamePlayerInputSlot(1);
  for (int32_t slot = 0; slot < INPUT_SLOT_COUNT; ++slot) {
    const uint64_t handle = inputSlots.handle[slot];
    // The keyboard's handle addresses every controller at once: only controller slots
    // get a colour.
    if (inputSlots.type[slot] != INPUT_SLOT_CONTROLLER || handle == 0 || handle == INPUT_HANDLE_ALL) {
      frontEndLights.handle[slot] = 0;
      frontEndLights.colour[slot] = -1;
      continue;
    }
    const int32_t colour = slot == slot1 ? kLightPlayer1 : (slot == slot2 ? kLightPlayer2 : kLightOther);
    if (frontEndLights.handle[slot] == handle && frontEndLights.colour[slot] == colour) continue;
    frontEndLights.handle[slot] = handle;
    frontEndLights.colour[slot] = colour;
    steamInputSetLedColor(handle, uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 0);
  }
}

ClWidget* topLevelSwitcher() { return uiFindWidgetByHash(kTopLevelSwitcher); }

} // namespace

AudioInstance& ClGameModeFrontEnd::characterSelectMusic() { return ClAudioManager::focusInstances().characterSelectMusic; }
AudioInstance& ClGameModeFrontEnd::introMusic() { return ClAudioManager::focusInstances().introMusic; }

int32_t frontEndScreenShownByHash(int32_t nameHash) {
  const ClWidget* switcher = topLevelSwitcher();
  if (!switcher) return 0;
  for (int32_t i = 0; i < switcher->switchEntries.count; ++i) {
    const UiSwitchEntry& entry = switcher->switchEntries.items[i];
    if (entry.state == UI_SWITCH_SHOWN) return entry.child && entry.child->nameHash == nameHash ? 1 : 0;
  }
  return 0;
}

int32_t frontEndScreenShown(const char* name) { return name ? frontEndScreenShownByHash(nameHash(name)) : 0; }

// [SECTION] Controllers

void frontEndTrackControllers() {
  // A handle no device holds any more is dropped.
  for (int32_t p = 0; p < 2; ++p)
    if (playerHandle(p) != 0 && !handleHeld(playerHandle(p))) setPlayerHandle(p, 0);
  // Joins and losses against last frame.
  for (int32_t p = 0; p < 2; ++p) {
    controllerJoined[p] = 0;
    controllerLost(p) = 0;
    const uint64_t handle = playerHandle(p);
    if (handle != previousControllerHandle[p]) {
      if (handle != 0) controllerJoined[p] = 1;
      else if (previousControllerHandle[p] != 0) controllerLost(p) = 1;
      previousControllerHandle[p] = handle;
    }
  }
  // The UI takes pad input from the players' devices alone while the connection is
  // enforced (and the device screen is not up).
  const bool all = deviceSelectActive || !gameSession.enforceControllerConnection;
  for (int32_t slot = 0; slot < UI_INPUT_SOURCE_COUNT; ++slot) {
    bool enabled = all;
    for (int32_t p = 0; !enabled && p < gamePlayerCount && p < 2; ++p)
      enabled = playerHandle(p) != 0 && inputSlots.handle[slot] == playerHandle(p) && inputSlots.type[slot] != INPUT_SLOT_NONE;
    uiSourceEnabled[slot] = enabled ? 1 : 0;
  }
  updateLights();
  // A player of the game lost his device: re-selection.
  if (!gameSession.enforceControllerConnection || gamePlayerCount == 0) return;
  bool anyLost = false;
  for (int32_t p = 0; p < gamePlayerCount && p < 2; ++p) anyLost = anyLost || controllerLost(p);
  if (!anyLost) return;
  if (deviceSelectActive) {
    for (int32_t p = 0; p < gamePlayerCount && p < 2; ++p)
      if (controllerLost(p)) lostControllerPlayers[p] = 1;
    return;
  }
  for (int32_t p = 0; p < 2; ++p) lostControllerPlayers[p] = p < gamePlayerCount ? controllerLost(p) : 0;
  if (gameSession.inGame) {
    emuHostPause();
    rumbleStopAll();
  }
  selectDeviceReason = 2;
  uiSwitchAndRemember(topLevelSwitcher(), uiFindWidget("SelectControlDevice"));
}

int32_t gameModeFrontEndChoosePromptDevice() {
  int32_t candidate = -1;
  bool settled = false;
  for (int32_t p = 0; p < INPUT_PLAYER_COUNT && !settled; ++p) {
    if (inputMapperStacks[p].count == 0 || !inputActionArrays[p]) continue;
    bool input = false;
    for (int32_t a = 0; a < INPUT_ACTION_COUNT && !input; ++a) input = inputActionValue(p, a) != 0.0f;
    if (!input) continue;
    // Meeting the shown device keeps the candidate found before it (none: no change).
    if (p == promptDeviceSlot) {
      settled = true;
      continue;
    }
    candidate = p;
  }
  return candidate;
}

void frontEndUpdatePromptDevice() {
  const int32_t candidate = gameModeFrontEndChoosePromptDevice();
  if (candidate < 0 || candidate == promptDeviceSlot) return;
  promptDeviceSlot = candidate;
  if (appUpperServices().refreshButtonPrompts) appUpperServices().refreshButtonPrompts();
}

// [SECTION] The mode

int32_t ClGameModeFrontEnd::enter(int32_t) {
  std::memset(&menuRepeatState, 0, sizeof menuRepeatState);
  // The window-focus flag is set again by the next activation, which the window layer
  // reports at the next pump when there is no window to send one.
  ClAudioManager::clearWindowFocusFlag();
  windowRequestActivation();
  inputHoldOffFrames = 2;
  for (int32_t p = 0; p < INPUT_PLAYER_COUNT; ++p) inputMapperPush(p, inputMapperMenus());
  // The game camera gets its projection and pose here once cameras exist.
  if (monkeyIsActive()) {
    monkeySelectScheme("Scheme_UI");
    if (monkeyIsActive()) monkeyStartProgram();
  }
  inputSetSlotOrderIdentity();
  promptDeviceSlot = -1;
  frontEndLights = FrontEndLightState{};
  for (int32_t& c : frontEndLights.colour) c = -1;
  if (appUpperServices().buttonPromptsReset) appUpperServices().buttonPromptsReset();
  done = 0;
  emuHostInit();
  gameSession.inGame = 0;
  // No game has run yet, so nothing is fading in: the fade quad, drawn over the whole
  // picture every front-end tick, would else cover the screens black until the first
  // return from a game (which sets the level to 1).
  hdStage.fadeLevel = 1.0f;
  ClWidget* gameSwitcher = uiFindWidget("TheGameSwitcher");
  ClWidget* gameScreen = uiFindWidget("GameScreen");
  if (gameSwitcher && gameScreen) {
    uiPushSwitchHistory(gameScreen);
    gameSwitcher->switchToKeepFocus(gameScreen);
  }
  const char* first = settingsGetInt("SKIP_SPLASH", 0) != 0 ? "MainMenu" : "SplashScreen_Yurn";
  ClWidget* switcher = topLevelSwitcher();
  ClWidget* screen = uiFindWidget(first);
  if (switcher && screen) {
    uiPushSwitchHistory(screen);
    switcher->switchTo(screen);
  }
  return 1;
}

int32_t ClGameModeFrontEnd::tick(float dt) {
  gameModeTimeStep(dt);
  debounceFramesCountDown();
  inputTrackLastDeviceKind();
  frontEndTrackControllers();
  frontEndUpdatePromptDevice();
  spriteBatchBeginFrame();
  menuAutoRepeatHorizontal();
  menuAutoRepeatVertical();
  const bool inGameShown = frontEndScreenShownByHash(kInGame) != 0;
  if (inGameShown) hdCallDrawInGame();
  emuHostRunFrame();
  // The HD frame reads (and writes back into) the work RAM of the frame just run.
  hdSetWorkRam(emuHostRunning() ? emu::emuGetWorkRam() : nullptr);
  emuHostCopyPicture();
  emuHostUpdateSound();
  if (inGameShown) hdCallUpdateInGame();
  hdCallDrawFadeQuad();
  uiTick();
  uiRender();
  renderFrameSubmit(gameplayClock.dt);
  return done;
}

int32_t ClGameModeFrontEnd::exit() {
  inputHoldOffFrames = 2;
  for (int32_t p = 0; p < INPUT_PLAYER_COUNT; ++p) inputMapperPop(p);
  emuHostShutdown();
  if (appUpperServices().buttonPromptsRelease) appUpperServices().buttonPromptsRelease();
  return 1;
}
