/*
 * Turns preset envelopes into motor speeds for the controllers. rumbleStart claims one of the
 * shared channels and gives it a timer; rumbleUpdate then moves each claimed channel through its
 * stages and re-sends its level. Output ends in sendRaw, which skips slots that hold no
 * controller. rumbleInit overwrites the channels without returning timers, so it belongs before
 * the first rumbleStart, and rumbleShutdown gives the timers back.
 */
#include "media/input/rumble.h"

#include <cmath>

#include "foundation/settings/settings.h"
#include "foundation/time/timers.h"
#include "media/input/controllers.h"
#include "media/input/input.h"

constexpr RumblePreset kRumblePresets[RUMBLE_PRESET_COUNT] = {
    {0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},    {1, 0.0f, 0.05f, 0.0f, 1.0f, 0.0f}, {2, 0.0f, 0.1f, 0.0f, 0.0f, 1.0f},
    {3, 0.0f, 0.1f, 0.0f, 1.0f, 1.0f},    {4, 0.1f, 0.2f, 0.1f, 1.0f, 0.0f},  {5, 0.0f, 0.2f, 0.1f, 0.0f, 1.0f},
    {6, 0.05f, 0.2f, 0.1f, 1.0f, 1.0f},   {7, 0.5f, 0.75f, 0.5f, 1.0f, 0.0f}, {8, 0.0f, 0.75f, 0.5f, 0.0f, 1.0f},
    {9, 0.25f, 0.75f, 0.5f, 1.0f, 1.0f},
};

namespace {

// rumbleStart indexes the table by preset number, so an id that differs from its row would misname
// the preset; the static_assert below stops the build then.
constexpr bool presetIdsAreRows() {
  for (int32_t i = 0; i < RUMBLE_PRESET_COUNT; ++i)
    if (kRumblePresets[i].id != i) return false;
  return true;
}

enum : int32_t { kOff = 0, kAttack = 1, kSustain = 2, kRelease = 3 };

int32_t g_gate = 0;
RumbleChannel g_channels[RUMBLE_CHANNEL_COUNT] = {};

// The null timer is what marks a channel free. The attack state has no effect here, because
// rumbleUpdate skips channels without a timer.
constexpr RumbleChannel freeChannel() { return RumbleChannel{{}, RUMBLE_SLOT_ALL, kAttack, nullptr}; }

// Truncates: 0.5 gives 32767. Levels of 1 or more return early, so the cast stays within 16 bits.
uint16_t motorSpeed(float level) {
  if (!(level > 0.0f)) return 0; // NaN too
  if (level >= 1.0f) return 65535;
  return static_cast<uint16_t>(level * 65535.0f);
}

// Takes left before right, while the functions above it take right first. The slot is not checked
// here; callers pass a valid index.
void sendRaw(int32_t slot, uint16_t left, uint16_t right) {
  if (inputSlots.type[slot] == INPUT_SLOT_CONTROLLER) steamInputTriggerVibration(inputSlots.handle[slot], left, right);
}

// Sends by a channel's target; gated like the two send functions.
void sendChannel(const RumbleChannel& c, float right, float left) {
  if (c.slot == RUMBLE_SLOT_ALL) {
    rumbleSendToAll(right, left);
  } else {
    rumbleSendToSlot(c.slot, right, left);
  }
}

// A new timer for the channel's current stage, or null when the pool is empty.
CountdownTimer* takeTimer(float seconds) {
  CountdownTimer* t = timerTake();
  if (!t) return nullptr;
  t->duration = seconds;
  t->remaining = seconds;
  t->clock = TIMER_CLOCK_GAME;
  return t;
}

// No timer to go on with: the motors stop rather than hold their last level.
void starve(RumbleChannel& c) {
  c.state = kOff;
  c.timer = nullptr;
  sendChannel(c, 0.0f, 0.0f);
}

} // namespace

static_assert(presetIdsAreRows(), "a preset's id is its row");

void rumbleInit() {
  g_gate = settingsGetFloat("ENABLE_RUMBLE", 0.0f) > 0.0f ? 1 : 0;
  for (RumbleChannel& c : g_channels) c = freeChannel();
}

void rumbleShutdown() {
  for (RumbleChannel& c : g_channels) {
    if (c.timer) timerRelease(c.timer);
    c = freeChannel();
  }
  rumbleStopAll();
}

// Closing the gate sends nothing itself and leaves channels their stage and timer; rumbleUpdate
// takes them up again once it opens.
void rumbleSetGate(int32_t open) { g_gate = open ? 1 : 0; }
int32_t rumbleGate() { return g_gate; }

const RumbleChannel* rumbleChannel(int32_t index) {
  return index >= 0 && index < RUMBLE_CHANNEL_COUNT ? &g_channels[index] : nullptr;
}

void rumbleStart(int32_t slot, int32_t preset) {
  if (!g_gate) return;
  // Game code passes these from play state; anything outside the tables plays nothing.
  if (preset < 0 || preset >= RUMBLE_PRESET_COUNT || slot < RUMBLE_SLOT_ALL || slot >= INPUT_SLOT_COUNT) return;
  // Both searches run downwards and stop at the first match. With all channels free, slot 0 gets
  // channel 3 and slot 1 then gets channel 2; a new preset for slot 0 restarts channel 3.
  int32_t chosen = -1;
  for (int32_t i = RUMBLE_CHANNEL_COUNT - 1; i >= 0 && chosen < 0; --i)
    if (g_channels[i].timer && g_channels[i].slot == slot) chosen = i;
  for (int32_t i = RUMBLE_CHANNEL_COUNT - 1; i >= 0 && chosen < 0; --i)
    if (!g_channels[i].timer) chosen = i;
  if (chosen < 0) chosen = RUMBLE_CHANNEL_COUNT - 1;
  RumbleChannel& c = g_channels[chosen];
  c.preset = kRumblePresets[preset];
  // Returning the old timer first means a restart does not need a second one from the pool.
  if (c.timer) timerRelease(c.timer);
  c.timer = nullptr;
  c.state = kAttack;
  c.slot = slot;
  c.timer = takeTimer(c.preset.attack);
  if (!c.timer) starve(c);
}

void rumbleUpdate() {
  if (!g_gate) return;
  for (RumbleChannel& c : g_channels) {
    if (!c.timer) continue;
    // Only an exact 0 counts as run out. A channel moves at most one stage per call, so a stage of
    // 0 seconds still takes one update.
    if (c.timer->remaining == 0.0f) {
      timerRelease(c.timer);
      c.timer = nullptr;
      switch (c.state) {
      case kAttack:
        c.state = kSustain;
        c.timer = takeTimer(c.preset.sustain);
        break;
      case kSustain:
        c.state = kRelease;
        c.timer = takeTimer(c.preset.release);
        break;
      // The release is over: the timer stays null, the switch below sends (0, 0), and later
      // updates skip the channel.
      default:
        c.state = kOff;
        break;
      }
      if (!c.timer && c.state != kOff) {
        starve(c);
        continue;
      }
    }
    const float duration = c.timer ? c.timer->duration : 0.0f;
    // Runs from 1 down to 0 over the stage. Preset 4 with 0.025 of its 0.1 s attack left has ratio
    // 0.25 and sends right 0.75. A zero duration gives 0 instead of dividing by it.
    const float ratio = c.timer && duration > 0.0f ? c.timer->remaining / duration : 0.0f;
    switch (c.state) {
    case kOff: sendChannel(c, 0.0f, 0.0f); break;
    case kAttack: sendChannel(c, c.preset.right * (1.0f - ratio), c.preset.left * (1.0f - ratio)); break;
    case kSustain: sendChannel(c, c.preset.right, c.preset.left); break;
    default: sendChannel(c, c.preset.right * ratio, c.preset.left * ratio); break;
    }
  }
}

void rumbleSendToSlot(int32_t slot, float right, float left) {
  if (!g_gate || slot < 0 || slot >= INPUT_SLOT_COUNT) return;
  sendRaw(slot, motorSpeed(left), motorSpeed(right));
}

void rumbleSendToAll(float right, float left) {
  if (!g_gate) return;
  for (int32_t s = 0; s < 4; ++s) sendRaw(s, motorSpeed(left), motorSpeed(right));
}

void rumbleStopAll() {
  for (int32_t s = 0; s < INPUT_SLOT_COUNT; ++s) sendRaw(s, 0, 0);
}
