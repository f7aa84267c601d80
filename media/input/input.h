// Input: sixteen device slots, their per-frame action values, and the platform input
// object that fills them from the keyboard, the game controllers or the automatic tester.
//
// Frame order (the frame tick calls inputFrameUpdate before any game-mode tick):
//   1. the platform object's update: every slot's DeviceControls zeroed; the tester
//      when one runs (and nothing else), else, unless NOGFX is 1, the keyboard poll and
//      the controller slots;
//   2. text entry's key repeat;
//   3. inputFrameIndex flips; 4. inputHoldOffFrames counts down; 5. the new current
//      frame of every ActionArray is zeroed; 6. so is the debug-camera controls'.
// Later in the frame the time step runs each player's mapper (mapper.h), which adds
// device state into the current frame; then the readers compare the two frames.
//
// Values are sums: every source adds 1.0 into an action, so two sources give 2.0;
// readers compare against INPUT_PRESS_THRESHOLD (strictly above counts).
//
// Life cycle: steamInputInit (controllers.h) opens the devices at start-up step 1;
// inputInitialize makes the platform object, the mappers and the arrays; inputShutdown
// releases them; steamInputShutdown closes the devices. Main thread only.
//
// [SECTION] Actions and controls
// [SECTION] Device slots and action arrays
// [SECTION] Life cycle and frame
// [SECTION] Readers
// [SECTION] Platform object
#pragma once

#include <cstdint>

#include "foundation/containers/grow_array.h"

class ClKeyboardBackend;
class ClControllerBackend;
struct KeyEvent;

// [SECTION] Actions and controls

constexpr int32_t INPUT_SLOT_COUNT = 16;
constexpr int32_t INPUT_ACTION_COUNT = 62;
constexpr int32_t INPUT_KEY_COUNT = 145;     // compact key indices 0-144 (keyboard.h)
constexpr int32_t INPUT_CONTROL_COUNT = 46;  // DeviceControls entries
constexpr int32_t INPUT_DEBUG_CAMERA_CONTROL_COUNT = 32;
// An action counts as down when its value is above this (the float nearest 0.1).
constexpr float INPUT_PRESS_THRESHOLD = 0.1f;
// The slot handle of the keyboard: the controller handle that addresses every pad.
constexpr uint64_t INPUT_HANDLE_ALL = ~0ull;

enum InputAction : int32_t {
  ACTION_QUIT = 0,
  ACTION_UP = 1,
  ACTION_DOWN = 2,
  ACTION_LEFT = 3,
  ACTION_RIGHT = 4,
  ACTION_SELECT = 10,
  ACTION_MODE = 11,
  ACTION_ALT2 = 12,
  ACTION_CANCEL = 13,
  ACTION_START = 14,
  ACTION_PAD_AX = 22,
  ACTION_PAD_B_CIRCLE = 23,
  ACTION_PAD_X_SQUARE = 24,
  ACTION_PAD_Y_TRI = 25,
  ACTION_PAD_L1 = 26,
  ACTION_PAD_R1 = 27,
  ACTION_PAD_LEFT_TRIGGER = 28,
  ACTION_PAD_RIGHT_TRIGGER = 29,
  ACTION_PAD_L3 = 30,
  ACTION_PAD_R3 = 31,
  ACTION_PAD_DPAD_UP = 32,
  ACTION_PAD_DPAD_DOWN = 33,
  ACTION_PAD_DPAD_LEFT = 34,
  ACTION_PAD_DPAD_RIGHT = 35,
  ACTION_GAME_A = 43,
  ACTION_GAME_B = 44,
  ACTION_GAME_C = 45,
  ACTION_GAME_EXTRA = 46,
  ACTION_GAME_UP = 47,
  ACTION_GAME_DOWN = 48,
  ACTION_GAME_LEFT = 49,
  ACTION_GAME_RIGHT = 50,
  ACTION_DEBUG_VIEW = 52,
};

// The enumerator's name ("ACTION_SELECT"), or null for an index without one.
const char* inputActionName(int32_t action);

// Slot types.
enum InputSlotType : int32_t {
  INPUT_SLOT_NONE = 0,
  INPUT_SLOT_KEYBOARD = 1,
  INPUT_SLOT_TYPE2 = 2, // a pointer device the readers know; nothing here makes one
  INPUT_SLOT_CONTROLLER = 3,
  INPUT_SLOT_TYPE4 = 4, // likewise
  INPUT_SLOT_TYPE5 = 5, // likewise
};

// DeviceControls indices: a generic game-pad state, written by the tester only.
enum DeviceControl : int32_t {
  CONTROL_A = 0,
  CONTROL_B = 1,
  CONTROL_X = 2,
  CONTROL_Y = 3,
  CONTROL_LB = 6,
  CONTROL_RB = 7,
  CONTROL_LEFT_TRIGGER = 8,
  CONTROL_RIGHT_TRIGGER = 9,
  CONTROL_L3 = 10,
  CONTROL_R3 = 11,
  CONTROL_DPAD_UP = 12,
  CONTROL_DPAD_DOWN = 13,
  CONTROL_DPAD_LEFT = 14,
  CONTROL_DPAD_RIGHT = 15,
  CONTROL_LEFT_Y = 16,
  CONTROL_LEFT_X = 17,
  CONTROL_RIGHT_Y = 18,
  CONTROL_RIGHT_X = 19,
  CONTROL_SELECT = 22,
  CONTROL_START = 23,
  CONTROL_POINTER0_ACTIVE = 30,
  CONTROL_POINTER0_Y = 31,
  CONTROL_POINTER0_X = 32,
  CONTROL_EXTRA1 = 34,
  CONTROL_EXTRA2 = 35,
  CONTROL_POINTER1_ACTIVE = 37,
  CONTROL_POINTER1_Y = 38,
  CONTROL_POINTER1_X = 39,
};

// [SECTION] Device slots and action arrays

// Parallel per-slot arrays, all zero at start-up. Slot 0 is the keyboard's; slots 1-15
// take controllers. Every loop over slots goes through `order`.
struct DeviceSlotTable {
  uint64_t handle[INPUT_SLOT_COUNT];  // controller handle; 0 none; INPUT_HANDLE_ALL the keyboard
  int32_t type[INPUT_SLOT_COUNT];     // InputSlotType
  int32_t connected[INPUT_SLOT_COUNT];
  // 0 up, 1 down, 2 released during the latest poll; only slot 0's are written.
  int32_t keyStates[INPUT_SLOT_COUNT][INPUT_KEY_COUNT];
  float controls[INPUT_SLOT_COUNT][INPUT_CONTROL_COUNT];
  uint8_t order[INPUT_SLOT_COUNT];
};
extern DeviceSlotTable inputSlots;

// One action of one slot: its value in frame buffers 0 and 1 (and a word nothing uses).
struct ActionEntry {
  float frame[2];
  float unused;
};
// Per slot, INPUT_ACTION_COUNT entries (heap 4); null outside inputInitialize..Shutdown.
extern ActionEntry* inputActionArrays[INPUT_SLOT_COUNT];
extern int32_t inputActionCount;
// The current frame buffer (0 or 1); the previous one is 1 - inputFrameIndex.
extern uint8_t inputFrameIndex;
// While nonzero no action counts as newly pressed. Writers set it to 2.
extern int32_t inputHoldOffFrames;
// Written by the debug-camera mapper, read by the debug camera.
extern ActionEntry inputDebugCameraControls[INPUT_DEBUG_CAMERA_CONTROL_COUNT];
// 1 controller, 2 keyboard or type-2 device (start-up), 3 type-4 device.
extern int32_t inputLastDeviceKind;
// The pointer position inputTrackLastDeviceKind remembers (x, y).
extern float inputRememberedPointer[2];

// [SECTION] Life cycle and frame

// Makes the platform object over the installed devices (see inputInstallBackends and
// steamInputInit) and runs its initialize, makes the three mappers, allocates and zeroes
// the 16 action arrays, sets the slot order to the identity and zeroes the debug-camera
// controls. Returns 1; 0 (nothing made) when heap 4 gives no memory.
int32_t inputInitialize();
// Releases what inputInitialize made. Returns 1; does nothing before inputInitialize.
int32_t inputShutdown();
int32_t inputIsReady();

// The frame tick's input steps 1-6 above; realSeconds is the frame's real time (the
// tester and the key repeat run on it). Nothing before inputInitialize.
void inputFrameUpdate(float realSeconds);
// Zeroes the current frame of every action of every slot.
void inputClearActionFrame();
// The identity slot order (start-up and every game-mode enter).
void inputSetSlotOrderIdentity();

// Devices for the next inputInitialize in place of the program's own (tests, tools).
// Not owned; either may be null. steamInputInit keeps installed devices; both null
// removes the installation.
void inputInstallBackends(ClKeyboardBackend* keyboard, ClControllerBackend* controllers);

// [SECTION] Readers

// 1 when the hold-off is 0 and some slot's current value of `action` is above the
// threshold while its previous one is not; else 0 (also for an action outside 0-61,
// which is the caller's mistake).
int32_t inputActionPressed(int32_t action);
// The same test for one slot (0 for a slot or action outside the tables).
int32_t inputActionPressedInSlot(int32_t slot, int32_t action);
// Current and previous values; 0 outside the tables or before inputInitialize.
float inputActionValue(int32_t slot, int32_t action);
float inputActionPreviousValue(int32_t slot, int32_t action);
// Adds value into the current frame of one slot's action. A slot outside 0-15 or an
// action outside 0-61 is refused (the caller's mistake).
void inputActionAdd(int32_t slot, int32_t action, float value);
// Clears list and appends, ascending, every slot whose type is not 0.
void inputListConnectedSlots(GrowArray<int32_t>* list);
// The first slot of type 2, else of type 5, else 4, else 3; -1 when none.
int32_t inputFindPreferredSlot();
// Once per frame after the mappers: follows which kind of device was used last
// (inputLastDeviceKind). A type-2 or type-4 slot's pointer is its pointer-0 controls.
void inputTrackLastDeviceKind();

// [SECTION] Platform object

// The platform input object's interface. Operations without behaviour here (queries
// that answer 0, calls that do nothing, the second pad tester) are left out.
class ClInputHWtoEC {
public:
  virtual ~ClInputHWtoEC() = default;
  virtual int32_t initialize() = 0;
  // The per-frame device poll; realSeconds feeds the tester.
  virtual void update(float realSeconds) = 0;
  virtual void shutdown() = 0;
  // Text entry: begin and end notifications (nothing to do), a batch of keyboard events
  // while text entry takes the keys, and the per-frame key repeat.
  virtual void textEntryBeginNotify() {}
  virtual void textEntryKeyBatch(const KeyEvent* events, int32_t count) = 0;
  virtual void textEntryKeyRepeat(float realSeconds) = 0;
  virtual void textEntryEndNotify() {}
};

constexpr int32_t INPUT_DIGITAL_HANDLE_SLOTS = 96;
constexpr int32_t INPUT_ANALOG_HANDLE_SLOTS = 96;
constexpr int32_t INPUT_ACTION_SET_HANDLE_SLOTS = 64;

class ClInputHWtoECPlatform final : public ClInputHWtoEC {
public:
  ClInputHWtoECPlatform(ClKeyboardBackend* keyboard, ClControllerBackend* controllers)
      : keyboard_(keyboard), controllers_(controllers) {}
  // Zeroes every slot, creates the keyboard, runs the controllers once and looks the
  // handles up. Returns 1.
  int32_t initialize() override;
  void update(float realSeconds) override;
  // Ends text entry and releases the keyboard.
  void shutdown() override;
  void textEntryKeyBatch(const KeyEvent* events, int32_t count) override;
  void textEntryKeyRepeat(float realSeconds) override;

  // The controller part of the update: run frame, look the handles up, give every
  // connected controller a slot (1-15) and activate the current set on it.
  void maintainControllerSlots();
  // Fetches the 22 digital, 3 analog and 3 action-set handles by name.
  void lookUpSteamInputHandles();
  // Adds slot s's controller actions into its current frame (nothing unless connected).
  // While the input tester runs, its DeviceControls of the slot stand in for the
  // controller, read through the controller's default mapping.
  void readSteamInputSlot(int32_t slot);

  ClKeyboardBackend* keyboardBackend() const { return keyboard_; }
  ClControllerBackend* controllerBackend() const { return controllers_; }

  uint64_t digitalHandles[INPUT_DIGITAL_HANDLE_SLOTS] = {};
  int32_t digitalCount = 0;
  uint64_t analogHandles[INPUT_ANALOG_HANDLE_SLOTS] = {};
  int32_t analogCount = 0;
  uint64_t actionSetHandles[INPUT_ACTION_SET_HANDLE_SLOTS] = {};
  int32_t actionSetCount = 0;

private:
  ClKeyboardBackend* keyboard_;
  ClControllerBackend* controllers_;
};

// The platform object, or null outside inputInitialize..inputShutdown.
ClInputHWtoECPlatform* inputPlatform();
