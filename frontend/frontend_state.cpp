// The front end's shared state and helpers (see screens.h, Shared state).

#include "frontend/screens.h"

#include "game/app/frame.h"
#include "media/audio/audio_manager.h"
#include "ui/focus.h"
#include "ui/widget.h"

int32_t optionsFromMainMenu = 1;
int32_t quitFromMainMenu = 1;
int32_t pauseMenuOpen = 0;
int32_t textAlignLeftHash = 0;
int32_t textAlignRightHash = 0;
int32_t textAlignCentreHash = 0;

namespace {

// Starts with no hooks set; the button helpers below test their hook for null on each call.
FrontEndLaterHooks g_later{};

constexpr int32_t kDisabled = nameHash("disabled");
constexpr int32_t kGridDisabled = nameHash("gridDisabled");

} // namespace

AudioInstance& frontEndMusic() { return ClAudioManager::focusInstances().characterSelectMusic; }
AudioInstance& introMusic() { return ClAudioManager::focusInstances().introMusic; }

// Stops the instance with its fade-out allowed, releases it, then clears the caller's handle, so a
// second call on the same handle returns at the first test.
void frontEndStopInstance(AudioInstance& instance) {
  if (!instance) return;
  audioInstanceStop(instance, AUDIO_STOP_ALLOW_FADEOUT);
  audioInstanceRelease(instance);
  instance = AudioInstance{};
}

ClWidget* frontEndSwitch(const char* screen) { return uiSwitchTopLevel(screen); }

void frontEndSound(const char* event) { ClAudioManager::playEventOneShot(event); }

int32_t frontEndPauseMenuHolds() { return pauseMenuOpen; }
// Device selection holds only when it is active for reason 2; with another reason the result is 0.
int32_t frontEndDeviceSelectHolds() { return deviceSelectActive && selectDeviceReason == 2 ? 1 : 0; }

// The struct is copied whole, so the caller's copy need not stay alive. Null puts back the empty
// set.
void frontEndSetLaterHooks(const FrontEndLaterHooks* hooks) { g_later = hooks ? *hooks : FrontEndLaterHooks{}; }
const FrontEndLaterHooks& frontEndLaterHooks() { return g_later; }

// A set hook takes over completely and the flags below are left to it. Without one, a flag is
// written only if it still reads 0, so disabling twice changes nothing.
void frontEndDisableButton(ClWidget* button) {
  if (!button) return;
  if (g_later.disableButton) {
    g_later.disableButton(button);
    return;
  }
  // Grid moves skip it; its look follows once the button callbacks exist.
  if (!button->getIntOr("disabled", 0)) button->setFlagByHash(kDisabled, 1);
  if (!button->getIntOr("gridDisabled", 0)) button->setFlagByHash(kGridDisabled, 1);
}

void frontEndEnableButton(ClWidget* button) {
  if (!button) return;
  if (g_later.enableButton) {
    g_later.enableButton(button);
    return;
  }
  if (button->getIntOr("gridDisabled", 0)) button->setFlagByHash(kGridDisabled, 0);
  if (button->getIntOr("disabled", 0)) button->setFlagByHash(kDisabled, 0);
}
