/*
 * Keeps the action values of every input slot for the current and the previous frame, and answers
 * which actions are held or newly pressed. inputInitialize builds the mappers, the action arrays
 * and the platform object, and inputShutdown takes them down. Once per frame inputFrameUpdate runs
 * the platform object, swaps the two frames and clears the new current one. Values then gathered
 * through inputActionAdd are what the readers compare with the previous frame, so reading has to
 * follow the adding and precede the next swap.
 */
#include "media/input/input.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "foundation/debug/assert.h"
#include "foundation/memory/heap.h"
#include "media/input/input_internal.h"
#include "media/input/mapper.h"
#include "media/input/monkey.h"
#include "media/input/text_entry.h"

DeviceSlotTable inputSlots{};
// One heap array of INPUT_ACTION_COUNT entries per slot, null outside inputInitialize and
// inputShutdown. slotActionValid relies on the null.
ActionEntry* inputActionArrays[INPUT_SLOT_COUNT] = {};
int32_t inputActionCount = 0;
// Holds 0 or 1: the half of each ActionEntry being written. The other half, 1 - inputFrameIndex,
// is the previous frame.
uint8_t inputFrameIndex = 0;
// While nonzero, inputActionPressed reports nothing. The values are still gathered, and
// inputActionPressedInSlot ignores the hold-off.
int32_t inputHoldOffFrames = 0;
ActionEntry inputDebugCameraControls[INPUT_DEBUG_CAMERA_CONTROL_COUNT] = {};
// 1 is a controller, 2 the keyboard or the type 2 pointer, 3 a type 4 slot; see
// inputTrackLastDeviceKind.
int32_t inputLastDeviceKind = 2;
float inputRememberedPointer[2] = {0.0f, 0.0f};

namespace {

ClInputHWtoECPlatform* g_platform = nullptr;
int32_t g_ready = 0;
InputBackendState g_backends;

struct ActionNameRow {
  int32_t action;
  const char* name;
};

constexpr ActionNameRow kActionNames[] = {
    {ACTION_QUIT, "ACTION_QUIT"},
    {ACTION_UP, "ACTION_UP"},
    {ACTION_DOWN, "ACTION_DOWN"},
    {ACTION_LEFT, "ACTION_LEFT"},
    {ACTION_RIGHT, "ACTION_RIGHT"},
    {ACTION_SELECT, "ACTION_SELECT"},
    {ACTION_MODE, "ACTION_MODE"},
    {ACTION_ALT2, "ACTION_ALT2"},
    {ACTION_CANCEL, "ACTION_CANCEL"},
    {ACTION_START, "ACTION_START"},
    {ACTION_PAD_AX, "ACTION_PAD_AX"},
    {ACTION_PAD_B_CIRCLE, "ACTION_PAD_B_CIRCLE"},
    {ACTION_PAD_X_SQUARE, "ACTION_PAD_X_SQUARE"},
    {ACTION_PAD_Y_TRI, "ACTION_PAD_Y_TRI"},
    {ACTION_PAD_L1, "ACTION_PAD_L1"},
    {ACTION_PAD_R1, "ACTION_PAD_R1"},
    {ACTION_PAD_LEFT_TRIGGER, "ACTION_PAD_LEFT_TRIGGER"},
    {ACTION_PAD_RIGHT_TRIGGER, "ACTION_PAD_RIGHT_TRIGGER"},
    {ACTION_PAD_L3, "ACTION_PAD_L3"},
    {ACTION_PAD_R3, "ACTION_PAD_R3"},
    {ACTION_PAD_DPAD_UP, "ACTION_PAD_DPAD_UP"},
    {ACTION_PAD_DPAD_DOWN, "ACTION_PAD_DPAD_DOWN"},
    {ACTION_PAD_DPAD_LEFT, "ACTION_PAD_DPAD_LEFT"},
    {ACTION_PAD_DPAD_RIGHT, "ACTION_PAD_DPAD_RIGHT"},
    {ACTION_GAME_A, "ACTION_GAME_A"},
    {ACTION_GAME_B, "ACTION_GAME_B"},
    {ACTION_GAME_C, "ACTION_GAME_C"},
    {ACTION_GAME_EXTRA, "ACTION_GAME_EXTRA"},
    {ACTION_GAME_UP, "ACTION_GAME_UP"},
    {ACTION_GAME_DOWN, "ACTION_GAME_DOWN"},
    {ACTION_GAME_LEFT, "ACTION_GAME_LEFT"},
    {ACTION_GAME_RIGHT, "ACTION_GAME_RIGHT"},
    {ACTION_DEBUG_VIEW, "ACTION_DEBUG_VIEW"},
};

// Evaluated at compile time, so a table row with an action outside the arrays breaks the build.
constexpr bool actionNamesInRange() {
  for (const ActionNameRow& r : kActionNames)
    if (r.action < 0 || r.action >= INPUT_ACTION_COUNT) return false;
  return true;
}
static_assert(actionNamesInRange(), "every named action is inside the arrays");

// Guards the readers and inputActionAdd. The null check lets them be called before start-up or
// after shutdown, when they yield 0 or do nothing.
bool slotActionValid(int32_t slot, int32_t action) {
  return slot >= 0 && slot < INPUT_SLOT_COUNT && action >= 0 && action < INPUT_ACTION_COUNT &&
         inputActionArrays[slot] != nullptr;
}

void freeArrays() {
  for (ActionEntry*& a : inputActionArrays) {
    heapFree(HEAP_SYSTEM_SLOW, a);
    a = nullptr;
  }
}

} // namespace

InputBackendState& inputBackendState() { return g_backends; }

// Stores the pointers without taking ownership. It must run before inputInitialize, which passes
// them to the platform object's constructor; two nulls count as nothing installed.
void inputInstallBackends(ClKeyboardBackend* keyboard, ClControllerBackend* controllers) {
  g_backends.keyboard = keyboard;
  g_backends.controllers = controllers;
  g_backends.installed = keyboard || controllers;
  g_backends.owned = false;
}

const char* inputActionName(int32_t action) {
  for (const ActionNameRow& r : kActionNames)
    if (r.action == action) return r.name;
  return nullptr;
}

ClInputHWtoECPlatform* inputPlatform() { return g_platform; }
int32_t inputIsReady() { return g_ready; }

// [SECTION] Life cycle

int32_t inputInitialize() {
  if (g_ready) return 1;
  // Only raw memory is taken here. The object is constructed once everything else has succeeded,
  // so the failure path can free the block without running a destructor.
  void* block = heapAlloc(HEAP_SYSTEM_SLOW, sizeof(ClInputHWtoECPlatform));
  if (!block) return 0;
  bool made = inputMappersCreate() != 0;
  for (ActionEntry*& a : inputActionArrays) {
    // After the first failure the remaining slots are set to null without allocating, so the
    // cleanup finds no stale pointer.
    a = made ? static_cast<ActionEntry*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(ActionEntry) * INPUT_ACTION_COUNT)) : nullptr;
    if (!a) {
      made = false;
      continue;
    }
    // Clears both frames, so the first comparison with the previous frame doesn't see garbage.
    std::memset(a, 0, sizeof(ActionEntry) * INPUT_ACTION_COUNT);
  }
  if (!made) {
    inputMappersDestroy();
    freeArrays();
    heapFree(HEAP_SYSTEM_SLOW, block);
    return 0;
  }
  g_platform = new (block) ClInputHWtoECPlatform(g_backends.keyboard, g_backends.controllers);
  g_platform->initialize();
  inputActionCount = INPUT_ACTION_COUNT;
  inputFrameIndex = 0;
  inputHoldOffFrames = 0;
  inputSetSlotOrderIdentity();
  std::memset(inputDebugCameraControls, 0, sizeof inputDebugCameraControls);
  g_ready = 1;
  return 1;
}

int32_t inputShutdown() {
  if (!g_ready) return 1;
  g_platform->shutdown();
  // The object was built by placement new in a heap block, so its destructor has to be called by
  // hand before the block is freed.
  g_platform->~ClInputHWtoECPlatform();
  heapFree(HEAP_SYSTEM_SLOW, g_platform);
  g_platform = nullptr;
  freeArrays();
  inputMappersDestroy();
  inputMapperClearStacks();
  inputActionCount = 0;
  g_ready = 0;
  return 1;
}

void inputSetSlotOrderIdentity() {
  for (int32_t i = 0; i < INPUT_SLOT_COUNT; ++i) inputSlots.order[i] = static_cast<uint8_t>(i);
}

void inputClearActionFrame() {
  for (ActionEntry* a : inputActionArrays) {
    if (!a) continue;
    // Only the current half is cleared; the other half must survive for the press test.
    for (int32_t i = 0; i < inputActionCount; ++i) a[i].frame[inputFrameIndex] = 0.0f;
  }
}

void inputFrameUpdate(float realSeconds) {
  if (!g_platform) return;
  g_platform->update(realSeconds);
  g_platform->textEntryKeyRepeat(realSeconds);
  // The swap turns the values just gathered into the previous frame. The clearing must come after
  // it, or it would wipe those values and every held action would look newly pressed.
  inputFrameIndex = static_cast<uint8_t>(1 - inputFrameIndex);
  // A hold-off set to 2 becomes 1 at the next update and 0 at the one after, when presses are
  // reported again.
  if (inputHoldOffFrames != 0) --inputHoldOffFrames;
  inputClearActionFrame();
  for (ActionEntry& e : inputDebugCameraControls) e.frame[inputFrameIndex] = 0.0f;
}

// [SECTION] Readers

float inputActionValue(int32_t slot, int32_t action) {
  return slotActionValid(slot, action) ? inputActionArrays[slot][action].frame[inputFrameIndex] : 0.0f;
}

float inputActionPreviousValue(int32_t slot, int32_t action) {
  return slotActionValid(slot, action) ? inputActionArrays[slot][action].frame[1 - inputFrameIndex] : 0.0f;
}

void inputActionAdd(int32_t slot, int32_t action, float value) {
  PM_ASSERT(slot >= 0 && slot < INPUT_SLOT_COUNT && action >= 0 && action < INPUT_ACTION_COUNT &&
            "inputActionAdd: slot or action outside the tables");
  if (!slotActionValid(slot, action)) return;
  // Adds instead of storing, so several sources can feed one action: two that add 1.0 each give
  // 2.0. Nothing caps the sum.
  inputActionArrays[slot][action].frame[inputFrameIndex] += value;
}

int32_t inputActionPressedInSlot(int32_t slot, int32_t action) {
  if (!slotActionValid(slot, action)) return 0;
  const ActionEntry& e = inputActionArrays[slot][action];
  // A press is the crossing of the threshold: above it now and not above it in the previous frame.
  // An action held over both frames is reported only once.
  return e.frame[inputFrameIndex] > INPUT_PRESS_THRESHOLD && !(e.frame[1 - inputFrameIndex] > INPUT_PRESS_THRESHOLD)
             ? 1
             : 0;
}

int32_t inputActionPressed(int32_t action) {
  PM_ASSERT(action >= 0 && action < INPUT_ACTION_COUNT && "inputActionPressed: action outside 0-61");
  if (action < 0 || action >= INPUT_ACTION_COUNT || inputHoldOffFrames != 0) return 0;
  for (int32_t s = 0; s < INPUT_SLOT_COUNT; ++s)
    if (inputActionPressedInSlot(s, action)) return 1;
  return 0;
}

void inputListConnectedSlots(GrowArray<int32_t>* list) {
  list->count = 0;
  list->first = nullptr;
  list->last = nullptr;
  for (int32_t s = 0; s < INPUT_SLOT_COUNT; ++s)
    if (inputSlots.type[s] != INPUT_SLOT_NONE) growArrayPush(list, s);
}

int32_t inputFindPreferredSlot() {
  // The type order outranks the slot number: a type 2 device in slot 9 is chosen over a controller
  // in slot 1. Keyboard slots are not looked for, so the result can be -1 with a keyboard present.
  for (int32_t type : {INPUT_SLOT_TYPE2, INPUT_SLOT_TYPE5, INPUT_SLOT_TYPE4, INPUT_SLOT_CONTROLLER})
    for (int32_t s = 0; s < INPUT_SLOT_COUNT; ++s)
      if (inputSlots.type[s] == type) return s;
  return -1;
}

namespace {

// Whether any slot of the type has a nonzero current value in any action; also the
// first slot of the type (-1 when none).
bool typeActive(int32_t type, int32_t* first) {
  *first = -1;
  bool active = false;
  for (int32_t s = 0; s < INPUT_SLOT_COUNT; ++s) {
    if (inputSlots.type[s] != type) continue;
    if (*first < 0) *first = s;
    if (active || !inputActionArrays[s]) continue;
    // Any nonzero value counts here, not just one above the press threshold, so a weak input is
    // enough to mark the device as used.
    for (int32_t a = 0; a < inputActionCount; ++a)
      if (inputActionArrays[s][a].frame[inputFrameIndex] != 0.0f) {
        active = true;
        break;
      }
  }
  return active;
}

} // namespace

// Switches the remembered kind when a device of another kind is used; with no activity it stays as
// it was.
void inputTrackLastDeviceKind() {
  int32_t firstKeyboard = -1, firstType2 = -1, firstController = -1, firstType4 = -1;
  const bool keyboardActive = typeActive(INPUT_SLOT_KEYBOARD, &firstKeyboard);
  const bool type2Active = typeActive(INPUT_SLOT_TYPE2, &firstType2);
  const bool controllerActive = typeActive(INPUT_SLOT_CONTROLLER, &firstController);
  const bool type4Active = typeActive(INPUT_SLOT_TYPE4, &firstType4);
  const auto pointerOf = [](int32_t s, float* out) {
    out[0] = inputSlots.controls[s][CONTROL_POINTER0_X];
    out[1] = inputSlots.controls[s][CONTROL_POINTER0_Y];
  };
  bool pointerMoved = false;
  if (firstType2 >= 0) {
    float p[2];
    pointerOf(firstType2, p);
    // An exact comparison, so the slightest pointer movement counts as use even with no action
    // pressed.
    pointerMoved = p[0] != inputRememberedPointer[0] || p[1] != inputRememberedPointer[1];
  }
  const bool keyboardOrPointer = keyboardActive || type2Active || pointerMoved;
  // Each case tests only the other kinds, and the later test wins. From kind 1, keyboard and type
  // 4 activity together give 3; from kind 3, controller and keyboard together give 2. With
  // controller and keyboard both held, the kind alternates between 1 and 2 on successive calls.
  switch (inputLastDeviceKind) {
  case 1:
    if (keyboardOrPointer) inputLastDeviceKind = 2;
    if (type4Active) inputLastDeviceKind = 3;
    break;
  case 3:
    if (controllerActive) inputLastDeviceKind = 1;
    if (keyboardOrPointer) inputLastDeviceKind = 2;
    break;
  default:
    if (controllerActive) inputLastDeviceKind = 1;
    if (type4Active) inputLastDeviceKind = 3;
    break;
  }
  if (firstType2 >= 0) pointerOf(firstType2, inputRememberedPointer);
  if (firstType4 >= 0) pointerOf(firstType4, inputRememberedPointer);
}
