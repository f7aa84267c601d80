// Rumble: short vibration envelopes (attack, sustain, release) from a table of ten
// presets, on four channels, sent to the controllers in the device slots.
//
//  - Channel states: 0 off, 1 attack, 2 sustain, 3 release. rumbleStart takes a channel
//    (the highest in use for the same slot, else the highest free, else 3), copies the
//    preset and times its attack with a countdown timer on the game clock.
//    rumbleUpdate (once per frame, after the input poll) steps each channel whose timer
//    ran out (attack -> sustain -> release -> off, sending (0, 0) once) and sends the
//    levels of the state it holds: attack rising, sustain full, release falling.
//  - Levels are clamped to 0..1 and sent as trunc(65535 x level); only controller
//    slots (type 3) are sent to. Slot -1 stands for the controllers in slots 0-3.
//  - The gate (ENABLE_RUMBLE above 0 at start-up) closed: nothing but rumbleStopAll's
//    (0, 0) is ever sent.
//  - Since a vibration lasts 250 ms unless re-sent, a channel is re-sent every frame.
//  - Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t RUMBLE_PRESET_COUNT = 10;
constexpr int32_t RUMBLE_CHANNEL_COUNT = 4;
constexpr int32_t RUMBLE_SLOT_ALL = -1; // the controllers in slots 0-3

struct RumblePreset {
  int32_t id;
  float attack;  // seconds
  float sustain; // seconds
  float release; // seconds
  float right;   // high-frequency motor level, 0-1
  float left;    // low-frequency motor level, 0-1
};
extern const RumblePreset kRumblePresets[RUMBLE_PRESET_COUNT];

struct CountdownTimer;

struct RumbleChannel {
  RumblePreset preset;
  int32_t slot;  // device slot, or RUMBLE_SLOT_ALL
  int32_t state; // 0 off, 1 attack, 2 sustain, 3 release
  CountdownTimer* timer; // null: the channel is not in use
};

// Start-up: the gate from the setting ENABLE_RUMBLE (open when its number is above 0),
// every channel free (slot -1, state 1, no timer).
void rumbleInit();
// Shut-down: returns the channels' timers and sends (0, 0) to every controller.
void rumbleShutdown();
void rumbleSetGate(int32_t open);
int32_t rumbleGate();

// Starts a preset on a slot (-1..15). Nothing while the gate is closed; presets outside
// 0-9 and slots outside -1..15 are ignored. With no timer left the channel sends (0, 0)
// to its slot and stays off.
void rumbleStart(int32_t slot, int32_t preset);
// The per-frame step (see the top).
void rumbleUpdate();
// Levels 0-1 to the controllers of one slot, or of slots 0-3. Nothing while the gate is
// closed.
void rumbleSendToSlot(int32_t slot, float right, float left);
void rumbleSendToAll(float right, float left);
// (0, 0) to every controller slot, whatever the gate.
void rumbleStopAll();

// The channels, for inspection.
const RumbleChannel* rumbleChannel(int32_t index);
