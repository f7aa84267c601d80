// Front-end screen internals: the device and character selection state, for the
// screens' own files and their tests.
#pragma once

#include <cstdint>

#include "frontend/screens.h"

// [SECTION] Device select

constexpr int32_t DEVICE_SELECT_SHOWN_MAX = 4;

struct DeviceChoice {
  int32_t row;     // 0..3 in the shown device list
  uint64_t handle; // the handle of the slot at that row (0: none)
  int32_t locked;
};
extern DeviceChoice deviceChoices[2];
extern int32_t reselectPlayer; // -1 none
extern int32_t rememberedDevices[DEVICE_SELECT_SHOWN_MAX];
extern int32_t rememberedDeviceCount;

// The connected slots (type not 0, ascending), at most four: the shown devices.
int32_t deviceSelectDeviceCount();
int32_t deviceSelectSlotAt(int32_t row); // -1 outside the shown rows
// The image a slot's device shows ("" for an unknown controller); null when its image and
// highlight are hidden (a slot of another kind, a controller without a handle).
const char* deviceSelectImageName(int32_t slot);

void deviceSelectSetRow(int32_t player, int32_t row);
bool deviceSelectDevicesChanged();
bool deviceSelectFindPlayerDevice(int32_t player);
bool deviceSelectReassign();
bool deviceSelectCanMove();
void deviceSelectRefresh();

// [SECTION] Characters

constexpr int32_t CHAR_SELECT_IDLE_STEPS = 36;
constexpr float CHAR_SELECT_BLINK_SECONDS = 0.25f;

struct CharSelectState {
  int32_t idleFrame[2];
  int32_t confirmed[2];
  int32_t shownCharacter[2];
  int32_t blinkOn[3];
  float blinkTimer[3];
};
extern CharSelectState charSelect;
// The idle animation's frame at each of its 36 steps.
extern const int32_t kCharSelectIdleFrames[CHAR_SELECT_IDLE_STEPS];
// Fighter art type by player and character.
extern const int32_t kCharSelectArtTypes[2][3];

void charSelectRefresh();
void charSelectDrawFighters();
