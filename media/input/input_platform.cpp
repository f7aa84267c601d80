// The platform input object and the controller slots.

#include <cstring>

#include "foundation/debug/assert.h"
#include "foundation/settings/settings.h"
#include "media/input/controllers.h"
#include "media/input/input.h"
#include "media/input/input_internal.h"
#include "media/input/keyboard.h"
#include "media/input/monkey.h"
#include "media/input/text_entry.h"
#include "platform/input/controller_backend.h"
#include "platform/input/input_backends.h"
#include "platform/input/keyboard_backend.h"

const char* const kInputActionSetNames[INPUT_ACTION_SET_COUNT] = {"menu_controls", "in_game_controls",
                                                                  "leaderboard_controls"};

const char* const kInputDigitalActionNames[INPUT_DIGITAL_ACTION_COUNT] = {
    "menu_up",          "menu_down",         "menu_left",          "menu_right",      "menu_start",
    "menu_select",      "menu_cancel",       "in_game_up",         "in_game_down",    "in_game_left",
    "in_game_right",    "in_game_a",         "in_game_b",          "in_game_c",       "in_game_pause",
    "leaderboard_up",   "leaderboard_down",  "leaderboard_left",   "leaderboard_right",
    "leaderboard_cancel", "leaderboard_mode", "leaderboard_select"};

const int32_t kInputDigitalActionTargets[INPUT_DIGITAL_ACTION_COUNT] = {
    ACTION_UP,      ACTION_DOWN,      ACTION_LEFT,      ACTION_RIGHT,       ACTION_START,  ACTION_SELECT,
    ACTION_CANCEL,  ACTION_GAME_UP,   ACTION_GAME_DOWN, ACTION_GAME_LEFT,   ACTION_GAME_RIGHT,
    ACTION_GAME_A,  ACTION_GAME_B,    ACTION_GAME_C,    ACTION_START,       ACTION_UP,     ACTION_DOWN,
    ACTION_LEFT,    ACTION_RIGHT,     ACTION_CANCEL,    ACTION_MODE,        ACTION_SELECT};

const char* const kInputAnalogActionNames[INPUT_ANALOG_ACTION_COUNT] = {
    "menu_up_down_left_right", "in_game_up_down_left_right", "leaderboard_up_down_left_right"};

namespace {

// The four directions each analog action feeds: up, down, left, right.
constexpr int32_t kAnalogTargets[INPUT_ANALOG_ACTION_COUNT][4] = {
    {ACTION_UP, ACTION_DOWN, ACTION_LEFT, ACTION_RIGHT},
    {ACTION_GAME_UP, ACTION_GAME_DOWN, ACTION_GAME_LEFT, ACTION_GAME_RIGHT},
    {ACTION_UP, ACTION_DOWN, ACTION_LEFT, ACTION_RIGHT},
};

// A stick counts in a direction beyond this (strictly).
constexpr float kStickThreshold = 0.5f;

int32_t g_currentActionSet = INPUT_ACTION_SET_MENU;

} // namespace

void inputSetCurrentActionSet(int32_t set) { g_currentActionSet = set; }
int32_t steamInputCurrentActionSet() { return g_currentActionSet; }

// [SECTION] Platform object

int32_t ClInputHWtoECPlatform::initialize() {
  std::memset(inputSlots.controls, 0, sizeof inputSlots.controls);
  std::memset(inputSlots.keyStates, 0, sizeof inputSlots.keyStates);
  std::memset(inputSlots.connected, 0, sizeof inputSlots.connected);
  std::memset(inputSlots.type, 0, sizeof inputSlots.type);
  std::memset(inputSlots.handle, 0, sizeof inputSlots.handle);
  keyboardCreateDevice(keyboard_);
  if (controllers_) {
    controllers_->runFrame();
    lookUpSteamInputHandles();
  }
  digitalCount = INPUT_DIGITAL_ACTION_COUNT;
  analogCount = INPUT_ANALOG_ACTION_COUNT;
  actionSetCount = INPUT_ACTION_SET_COUNT;
  return 1;
}

void ClInputHWtoECPlatform::update(float realSeconds) {
  std::memset(inputSlots.controls, 0, sizeof inputSlots.controls);
  if (monkeyIsActive()) {
    // The tester stands in for every device: nothing real is read while it runs.
    monkeyUpdate(realSeconds);
    return;
  }
  if (settingsGetInt("NOGFX", 0) == 1) return;
  keyboardPoll();
  maintainControllerSlots();
}

void ClInputHWtoECPlatform::shutdown() { keyboardShutdown(); }

void ClInputHWtoECPlatform::textEntryKeyBatch(const KeyEvent* events, int32_t count) {
  for (int32_t i = 0; i < count; ++i) textEntryKey((events[i].data & 0x80) ? 1 : 0, events[i].code, 1);
}

void ClInputHWtoECPlatform::textEntryKeyRepeat(float realSeconds) { textEntryRepeatUpdate(realSeconds); }

void ClInputHWtoECPlatform::lookUpSteamInputHandles() {
  if (!controllers_) return;
  for (int32_t i = 0; i < INPUT_DIGITAL_ACTION_COUNT; ++i)
    digitalHandles[i] = controllers_->digitalActionHandle(kInputDigitalActionNames[i]);
  for (int32_t i = 0; i < INPUT_ANALOG_ACTION_COUNT; ++i)
    analogHandles[i] = controllers_->analogActionHandle(kInputAnalogActionNames[i]);
  for (int32_t i = 0; i < INPUT_ACTION_SET_COUNT; ++i)
    actionSetHandles[i] = controllers_->actionSetHandle(kInputActionSetNames[i]);
}

void ClInputHWtoECPlatform::maintainControllerSlots() {
  if (!controllers_) return;
  controllers_->runFrame();
  lookUpSteamInputHandles();
  ControllerHandle list[CONTROLLER_MAX] = {};
  int32_t n = controllers_->connectedControllers(list);
  if (n < 0) n = 0;
  if (n > CONTROLLER_MAX) n = CONTROLLER_MAX;
  bool taken[CONTROLLER_MAX] = {};
  const uint64_t set = actionSetHandles[g_currentActionSet];
  for (int32_t i = 1; i < INPUT_SLOT_COUNT; ++i) {
    const int32_t c = inputSlots.order[i];
    if (c >= INPUT_SLOT_COUNT) continue;
    bool found = false;
    for (int32_t k = 0; k < n; ++k) {
      if (list[k] == inputSlots.handle[c] && inputSlots.handle[c] != 0) {
        taken[k] = true;
        found = true;
        controllers_->activateActionSet(list[k], set);
        break;
      }
    }
    if (found) {
      inputSlots.type[c] = INPUT_SLOT_CONTROLLER;
      inputSlots.connected[c] = 1;
    } else {
      inputSlots.handle[c] = 0;
      inputSlots.type[c] = INPUT_SLOT_NONE;
      inputSlots.connected[c] = 0;
    }
  }
  for (int32_t i = 1; i < INPUT_SLOT_COUNT; ++i) {
    const int32_t c = inputSlots.order[i];
    if (c >= INPUT_SLOT_COUNT) continue;
    if (inputSlots.connected[c]) {
      controllers_->activateActionSet(inputSlots.handle[c], set);
      continue;
    }
    for (int32_t k = 0; k < n; ++k) {
      if (taken[k]) continue;
      taken[k] = true;
      inputSlots.handle[c] = list[k];
      inputSlots.connected[c] = 1;
      inputSlots.type[c] = INPUT_SLOT_CONTROLLER;
      controllers_->activateActionSet(list[k], set);
      break;
    }
  }
}

namespace {

// The DeviceControls entry of each game-controller button (SDL_GameControllerButton
// order); -1 for buttons the controls have no entry for.
constexpr int32_t kPadButtonControls[PAD_BUTTON_COUNT] = {
    CONTROL_A,         CONTROL_B,          CONTROL_X,         CONTROL_Y,        CONTROL_SELECT, -1, CONTROL_START,
    CONTROL_L3,        CONTROL_R3,         CONTROL_LB,        CONTROL_RB,       CONTROL_DPAD_UP, CONTROL_DPAD_DOWN,
    CONTROL_DPAD_LEFT, CONTROL_DPAD_RIGHT, -1,                -1,               -1,             -1, -1,
    -1};
static_assert(INPUT_DIGITAL_ACTION_COUNT == CONTROLLER_DIGITAL_COUNT && INPUT_ANALOG_ACTION_COUNT == CONTROLLER_ANALOG_COUNT,
              "the tester's controls go through the controller's own mapping");

// The input tester's DeviceControls of a slot read as a pad with the default mapping
// would be: the current set's buttons, and the left stick for the set's directions (up
// positive, as the tester writes it).
void readTesterSlot(int32_t slot) {
  const int32_t set = steamInputCurrentActionSet();
  if (set < 0 || set >= INPUT_ACTION_SET_COUNT) return;
  const float* c = inputSlots.controls[slot];
  for (const ControllerBinding& b : kControllerBindings) {
    if (b.set != set || b.button < 0 || b.button >= PAD_BUTTON_COUNT) continue;
    const int32_t control = kPadButtonControls[b.button];
    if (control >= 0 && c[control] > 0.5f) inputActionAdd(slot, kInputDigitalActionTargets[b.action], 1.0f);
  }
  const float x = c[CONTROL_LEFT_X], y = c[CONTROL_LEFT_Y];
  if (y > kStickThreshold) inputActionAdd(slot, kAnalogTargets[set][0], 1.0f);
  if (y < -kStickThreshold) inputActionAdd(slot, kAnalogTargets[set][1], 1.0f);
  if (x < -kStickThreshold) inputActionAdd(slot, kAnalogTargets[set][2], 1.0f);
  if (x > kStickThreshold) inputActionAdd(slot, kAnalogTargets[set][3], 1.0f);
}

} // namespace

void ClInputHWtoECPlatform::readSteamInputSlot(int32_t slot) {
  if (slot < 0 || slot >= INPUT_SLOT_COUNT) return;
  // The tester stands in for every device, so its controls are the slot's controller.
  if (monkeyIsActive()) {
    readTesterSlot(slot);
    return;
  }
  if (!controllers_ || slot < 0 || slot >= INPUT_SLOT_COUNT || !inputSlots.connected[slot]) return;
  const uint64_t handle = inputSlots.handle[slot];
  for (int32_t i = 0; i < INPUT_DIGITAL_ACTION_COUNT; ++i) {
    const ControllerDigitalData d = controllers_->digitalActionData(handle, digitalHandles[i]);
    if (d.active && d.state) inputActionAdd(slot, kInputDigitalActionTargets[i], 1.0f);
  }
  for (int32_t i = 0; i < INPUT_ANALOG_ACTION_COUNT; ++i) {
    const ControllerAnalogData a = controllers_->analogActionData(handle, analogHandles[i]);
    if (!a.active) continue;
    if (a.y > kStickThreshold) inputActionAdd(slot, kAnalogTargets[i][0], 1.0f);
    if (a.y < -kStickThreshold) inputActionAdd(slot, kAnalogTargets[i][1], 1.0f);
    if (a.x < -kStickThreshold) inputActionAdd(slot, kAnalogTargets[i][2], 1.0f);
    if (a.x > kStickThreshold) inputActionAdd(slot, kAnalogTargets[i][3], 1.0f);
  }
}

// [SECTION] Controllers

int32_t steamInputInit() {
  InputBackendState& b = inputBackendState();
  if (!b.installed) {
    const InputBackendSet set = inputBackendsOpenDefault();
    b.keyboard = set.keyboard;
    b.controllers = set.controllers;
    b.installed = true;
    b.owned = true;
  }
  return b.controllers ? 1 : 0;
}

void steamInputShutdown() {
  InputBackendState& b = inputBackendState();
  if (b.owned) inputBackendsCloseDefault();
  b = InputBackendState{};
  g_currentActionSet = INPUT_ACTION_SET_MENU;
}

void steamInputActivateActionSet(int32_t set) {
  PM_ASSERT(set >= 0 && set < INPUT_ACTION_SET_COUNT && "steamInputActivateActionSet: set outside 0-2");
  if (set < 0 || set >= INPUT_ACTION_SET_COUNT) return;
  ClInputHWtoECPlatform* platform = inputPlatform();
  if (platform && platform->controllerBackend()) {
    for (int32_t i = 0; i < INPUT_SLOT_COUNT; ++i) {
      const int32_t c = inputSlots.order[i];
      if (c < INPUT_SLOT_COUNT && inputSlots.connected[c])
        platform->controllerBackend()->activateActionSet(inputSlots.handle[c], platform->actionSetHandles[set]);
    }
  }
  g_currentActionSet = set;
}

namespace {
ClControllerBackend* controllers() {
  ClInputHWtoECPlatform* platform = inputPlatform();
  return platform ? platform->controllerBackend() : nullptr;
}
} // namespace

int32_t steamInputGetInputType(int32_t slot) {
  ClControllerBackend* c = controllers();
  if (!c || slot < 0 || slot >= INPUT_SLOT_COUNT || inputSlots.type[slot] != INPUT_SLOT_CONTROLLER) return 0;
  return c->inputType(inputSlots.handle[slot]);
}

void steamInputSetLedColor(uint64_t handle, uint8_t red, uint8_t green, uint8_t blue, uint32_t flags) {
  if (ClControllerBackend* c = controllers()) c->setLedColor(handle, red, green, blue, flags);
}

void steamInputTriggerVibration(uint64_t handle, uint16_t left, uint16_t right) {
  if (ClControllerBackend* c = controllers()) c->triggerVibration(handle, left, right);
}
