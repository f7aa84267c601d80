// Host entries of the emulated console: load a cartridge, restore a machine state, run
// one frame at a time, press pad buttons, read and write work RAM, stop.
//
// Calling order: set the hooks; emuLoadRom; optionally emuLoadState; per displayed frame
// emuRunFrame (pad changes from inside the input hook), work RAM between frames,
// emuSetAudioRateTrim as often as wanted; emuStop at the end. Every entry runs on the
// caller's thread, none may overlap, none takes a lock.
//
// Every entry is safe to call in any state: a frame run before a load or after a stop
// does nothing and reports no samples; null pointers are skipped.
#pragma once

#include <cstdint>

#include "emulator/console/emu_config.h"

namespace emu {

// Most stereo samples one frame writes into the sample buffer: a PAL frame gives about
// 966 (980 at full trim), an NTSC frame about 801. The host's buffer must hold this many
// left/right pairs (EMU_SAMPLE_BUFFER_BYTES).
inline constexpr int32_t EMU_MAX_FRAME_SAMPLES = 1024;
inline constexpr uint32_t EMU_SAMPLE_BUFFER_BYTES = uint32_t(EMU_MAX_FRAME_SAMPLES) * 4u;

// Loads and starts a cartridge. Null args or a null image: nothing is loaded and the
// machine stops running. romSize is written back as the bytes used (at most 32 MB).
void emuLoadRom(EmuInitArgs* args);
// Resets the machine and restores it from a machine-state image. Returns 1 when applied;
// 0 with nothing changed for a null image, one shorter than its layout needs, one above
// 1036288 bytes, or when no ROM is loaded.
int32_t emuLoadState(const void* image, uint32_t size);
// One frame with rendering. When the active picture size changed since the last report,
// stores it through width and height; otherwise leaves them untouched. Writes at most
// EMU_MAX_FRAME_SAMPLES stereo samples into the sample buffer and their count through
// samples. Without a running machine: *samples = 0 and nothing else happens. Null out
// pointers are skipped.
void emuRunFrame(int32_t* width, int32_t* height, int32_t* samples);
// The 65536-byte work RAM (host-order words; emulated byte A at (A & 0xFFFF) ^ 1).
uint8_t* emuGetWorkRam();
// Sets or clears a button of a pad slot: player 0-7, button 0-7 (Up, Down, Left, Right,
// Start, A, B, C). Anything else is a caller's mistake: it asserts and is ignored.
void emuPadPress(int32_t player, uint32_t button);
void emuPadRelease(int32_t player, uint32_t button);
// Host output-queue fill, 0 empty .. 1 full (clamped; NaN counts as half full): the output
// rate becomes 48000 x (1 + 0.03 x (0.5 - fill)).
void emuSetAudioRateTrim(float fill);
// Frees the sample buffer and stops the machine; its state stays. A new emuLoadRom starts
// over.
void emuStop();
// The hooks; null installs the empty default.
void emuSetInputCallback(EmuInputHook fn);
void emuSetSpriteLineCallback(EmuSpriteLineHook fn);
void emuSetLine0Callback(EmuLine0Hook fn);

// 1 between a successful emuLoadRom and emuStop (or a failed load).
bool emuIsRunning();

} // namespace emu
