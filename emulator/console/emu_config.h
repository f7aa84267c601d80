// Emulator configuration and boundary records: what crosses between the host and the
// emulated console (argument record, picture descriptor, settings, pad words, hooks).
//
// [SECTION] Init arguments and picture descriptor
// [SECTION] Settings (EmuConfig) and controller port types
// [SECTION] Pad words and the button table
// [SECTION] Work RAM layout as the host sees it
// [SECTION] Host hooks and the shared empty function
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu {

// [SECTION] Init arguments and picture descriptor

// Argument record of emuLoadRom. The emulator keeps its own copy; of the host's record
// only romSize is written back (the size actually used).
struct EmuInitArgs {
  uint32_t inputMode;    // 0: a pad on each port; 1: a four-way adapter on each port
  void* frameBuffer;     // at least EMU_FRAME_BUFFER_BYTES
  int16_t* sampleBuffer; // receives each frame's samples, left/right interleaved
  const void* romData;   // cartridge image as stored (big-endian 16-bit words)
  int32_t romSize;       // bytes; on return the size used (at most EMU_ROM_MAX_BYTES)
};

inline constexpr int32_t EMU_BITMAP_WIDTH = 320;
inline constexpr int32_t EMU_BITMAP_HEIGHT = 240;
inline constexpr int32_t EMU_BITMAP_PITCH = 1280; // bytes per row
inline constexpr uint32_t EMU_FRAME_BUFFER_BYTES = 240u * 1280u;
inline constexpr int32_t EMU_ROM_MAX_BYTES = 33554432;  // 32 MB
static_assert(EMU_BITMAP_PITCH == EMU_BITMAP_WIDTH * 4 &&
                  EMU_FRAME_BUFFER_BYTES == uint32_t(EMU_BITMAP_HEIGHT) * uint32_t(EMU_BITMAP_PITCH),
              "the frame buffer holds 320 x 240 pixels of 4 bytes");

// Bits of EmuBitmap::changed.
inline constexpr uint32_t EMU_BITMAP_SIZE_CHANGED = 1;    // not yet reported to the host
inline constexpr uint32_t EMU_BITMAP_VIEWPORT_DIRTY = 2;  // recompute at next frame start

// The picture descriptor. The video processor never draws into data: it is cleared at
// every machine reset; the host only learns the active size.
struct EmuBitmap {
  void* data;
  int32_t width;       // 320
  int32_t height;      // 240
  int32_t pitch;       // 1280 bytes
  int32_t viewX;       // left border, pixels (0 here)
  int32_t viewY;       // top border, lines (0 here)
  int32_t viewWidth;   // 256 or 320
  int32_t viewHeight;  // 192, 224 or 240
  int32_t prevWidth;   // viewWidth last reported
  int32_t prevHeight;  // viewHeight last reported
  uint32_t changed;    // EMU_BITMAP_* bits
};

extern EmuBitmap emuBitmap;

// [SECTION] Settings (EmuConfig) and controller port types

// Emulator settings. Written only by emuSetDefaults; no entry lets the host change a
// field, so every value is a constant of this system (see emuSetDefaults).
struct EmuConfig {
  uint8_t fmHighQuality;    // 1: FM steps through the accurate band-limited kernel
  uint8_t filter;           // 1 one-pole low-pass, 2 three-band equaliser, 0 none
  uint8_t psgHighQuality;   // 1: PSG steps through the accurate kernel
  uint8_t fmChipVariant;    // 0: YM2612 variant handed to the FM table core
  uint8_t ym2413Mode;       // 2: bit 0 = FM unit present in the 8-bit modes
  uint8_t ym2612CycleCore;  // 0: nonzero selects the cycle-accurate YM2612 core
  uint8_t ym2413CycleCore;  // 0: nonzero selects the cycle-accurate YM2413 core
  int16_t psgPreamp;        // 150 percent
  int16_t fmPreamp;         // 100 percent
  uint32_t lowPassRange;    // 0x7FFF: low-pass weight of the previous sample (/0x10000)
  int16_t eqLowFreq;        // 200 Hz
  int16_t eqHighFreq;       // 8000 Hz
  int16_t eqLowGain;        // 100 percent
  int16_t eqMidGain;        // 100 percent
  int16_t eqHighGain;       // 100 percent
  uint8_t mono;             // 0: nonzero folds the output to mono
  uint8_t systemOverride;   // 0: run as the cartridge says
  uint8_t regionOverride;   // 0 auto; 1 USA, 2 Europe, 3 Japan NTSC, 4 Japan PAL
  uint8_t displayOverride;  // 0 auto; 1 NTSC, 2 PAL display timing
  uint8_t clockOverride;    // 0 auto; 1 NTSC, 2 PAL master clock
  uint8_t forceDtack;       // 0: unmapped accesses lock the bus
  uint8_t addressErrors;    // 1: copied into the 68000's address-error enable
  uint8_t lockOnType;       // 0 (3 would map a second cartridge)
  uint8_t overscan;         // 0: bit 0 border lines, bit 1 border columns
  uint8_t padKinds[8];      // 3 each: 0 three-button, 1 six-button, 3 by cartridge header

  bool operator==(const EmuConfig&) const = default;
};

// This system's values (the record also starts with them, before the first load).
inline constexpr EmuConfig emuConfigDefaults = {
    .fmHighQuality = 1, .filter = 1, .psgHighQuality = 1, .fmChipVariant = 0,
    .ym2413Mode = 2, .ym2612CycleCore = 0, .ym2413CycleCore = 0, .psgPreamp = 150,
    .fmPreamp = 100, .lowPassRange = 0x7FFF, .eqLowFreq = 200, .eqHighFreq = 8000,
    .eqLowGain = 100, .eqMidGain = 100, .eqHighGain = 100, .mono = 0,
    .systemOverride = 0, .regionOverride = 0, .displayOverride = 0, .clockOverride = 0,
    .forceDtack = 0, .addressErrors = 1, .lockOnType = 0, .overscan = 0,
    .padKinds = {3, 3, 3, 3, 3, 3, 3, 3}};

extern EmuConfig emuConfig;

// Controller port types of ports A and B: 1 a pad (or pads), 13 a four-way adapter.
inline constexpr uint8_t EMU_PORT_PAD = 1;
inline constexpr uint8_t EMU_PORT_MULTITAP = 13;
extern uint8_t emuPortTypes[2];

// Fills emuConfig with this system's values and sets both port types to a pad.
// Called by emuLoadRom only (at every load).
void emuSetDefaults();

// [SECTION] Pad words and the button table

inline constexpr int EMU_PAD_SLOTS = 8;  // slots 0-3 on port A, 4-7 on port B
inline constexpr int EMU_PAD_BUTTONS = 8;

// One word per player slot, bit set = button held.
extern uint16_t emuPadWords[EMU_PAD_SLOTS];

// Host button index (Up, Down, Left, Right, Start, A, B, C) to pad-word bit.
inline constexpr uint16_t emuPadButtonBits[EMU_PAD_BUTTONS] = {0x01, 0x02, 0x04, 0x08,
                                                               0x80, 0x40, 0x10, 0x20};
static_assert((emuPadButtonBits[0] | emuPadButtonBits[1] | emuPadButtonBits[2] | emuPadButtonBits[3] |
               emuPadButtonBits[4] | emuPadButtonBits[5] | emuPadButtonBits[6] | emuPadButtonBits[7]) == 0xFF,
              "each host button has a pad-word bit of its own");

// [SECTION] Work RAM layout as the host sees it

// 65536 bytes stored as host-order 16-bit words (emulated 0xFF0000-0xFFFFFF, mirrored
// over 0xE00000-0xFFFFFF): the word at an even offset is the emulated big-endian word,
// and the emulated byte at address A is the host byte at emuWorkRamByteOffset(A).
inline constexpr uint32_t EMU_WORK_RAM_BYTES = 65536;
constexpr uint32_t emuWorkRamByteOffset(uint32_t address) { return (address & 0xFFFFu) ^ 1u; }

// [SECTION] Host hooks and the shared empty function

// Input hook: once per frame, before the 68000 runs into vertical blanking; the host
// presses and releases pad buttons from here.
using EmuInputHook = void (*)();
// Sprite-line hook: (line being prepared + 128, sprite table VRAM address), each time
// the video processor has parsed the sprite table for the next line.
using EmuSpriteLineHook = void (*)(int32_t line, uint32_t spriteTable);
// Line-0 hook: at active line 0 of every rendered frame, with the renderer's 4096-byte
// and 768-byte tables and the 64-entry colour RAM.
using EmuLine0Hook = void (*)(void* table4096, void* table768, void* cram);

// The hooks start as the empty functions below, so a frame run before the host has set
// them calls nothing harmful. Each stays until replaced.
extern EmuInputHook emuInputHook;
extern EmuSpriteLineHook emuSpriteLineHook;
extern EmuLine0Hook emuLine0Hook;

// The shared empty function emuNop() belongs to the 68000 core (emulator/m68k/m68k.h), which
// every console binary links. Hooks of other signatures get their own empty functions here
// (no casts between function types).
void emuNop();
void emuNopSpriteLine(int32_t line, uint32_t spriteTable);
void emuNopLine0(void* table4096, void* table768, void* cram);

} // namespace emu
