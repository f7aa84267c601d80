// Game controllers: three action sets of named digital and analog actions, read through
// the controller device (platform/input/controller_backend.h) into the slots 1-15.
//
//  - Every frame the platform object runs the device, looks the handles up again and
//    matches the connected controllers to slots: a controller keeps its slot while it
//    stays connected, a new one takes the lowest free slot from 1, one that goes frees
//    its slot in the same frame. The current action set is activated on every slot
//    each frame, so it survives controller changes.
//  - Reading a slot (the menus mapper) adds 1.0 into the slot's current frame for each
//    active, pressed digital action, and for each active analog action 1.0 into up
//    (y > 0.5), down (y < -0.5), left (x < -0.5) and right (x > 0.5).
//  - Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t INPUT_ACTION_SET_MENU = 0;
constexpr int32_t INPUT_ACTION_SET_IN_GAME = 1;
constexpr int32_t INPUT_ACTION_SET_LEADERBOARD = 2;
constexpr int32_t INPUT_ACTION_SET_COUNT = 3;
constexpr int32_t INPUT_DIGITAL_ACTION_COUNT = 22;
constexpr int32_t INPUT_ANALOG_ACTION_COUNT = 3;

// Names in handle order, and the action (InputAction) each digital action feeds; the
// analog actions feed ACTION_UP..RIGHT (menu, leaderboard) or ACTION_GAME_UP..RIGHT.
extern const char* const kInputActionSetNames[INPUT_ACTION_SET_COUNT];
extern const char* const kInputDigitalActionNames[INPUT_DIGITAL_ACTION_COUNT];
extern const int32_t kInputDigitalActionTargets[INPUT_DIGITAL_ACTION_COUNT];
extern const char* const kInputAnalogActionNames[INPUT_ANALOG_ACTION_COUNT];

// Start-up step 1: opens the program's own devices unless some were installed
// (inputInstallBackends). Returns 1 when controller input is available.
int32_t steamInputInit();
// Closes devices steamInputInit opened (installed ones stay the installer's).
void steamInputShutdown();

// Activates set 0-2 on every connected slot (slot 0's all-controllers handle reaches
// every pad) and makes it the current set. A set outside 0-2 is refused (the caller's
// mistake).
void steamInputActivateActionSet(int32_t set);
// The current action set (0 at start-up); the keyboard bindings follow it.
int32_t steamInputCurrentActionSet();

// The controller's input type (CONTROLLER_INPUT_TYPE_*) of a slot; 0 without one.
int32_t steamInputGetInputType(int32_t slot);
// Light colour of the controller with that handle (all-ones: every controller).
void steamInputSetLedColor(uint64_t handle, uint8_t red, uint8_t green, uint8_t blue, uint32_t flags);
// Vibration (0-65535; left the low-frequency motor) of the controller with that handle.
void steamInputTriggerVibration(uint64_t handle, uint16_t left, uint16_t right);
