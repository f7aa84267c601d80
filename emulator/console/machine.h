// The machine as a whole: hardware set-up at a ROM load, processor and chip resets, the
// frame scheduler that runs the 68000 and the Z80 scan line by scan line, and the restore
// of a machine-state image.
//
// Times are master clocks from the start of the current frame (emu_clocks.h): 3420 per scan
// line, 7 per 68000 cycle, 15 per Z80 T-state. A frame starts at the first line of vertical
// blanking and both processor counters are rebased by the frame length at its end.
//
// [SECTION] Frame timing
// [SECTION] Set-up and resets
// [SECTION] Frame scheduler
// [SECTION] Machine-state image
#pragma once

#include <cstddef>
#include <cstdint>

#include "emulator/console/emu_clocks.h"

namespace emu {

// [SECTION] Frame timing
//
// Lines and clocks: emu_clocks.h. The vertical interrupt rises VDP_VINT_CLOCK into the first
// blank line; the Z80's interrupt line stays high from there to the end of that line.

// Machine type handed to the sound set-up: the 16-bit console mode.
inline constexpr uint32_t MACHINE_TYPE_CONSOLE = 0x80;

// [SECTION] Set-up and resets

// Every ROM load, after the image is in the cartridge buffer: memory maps, controller
// ports, video chip, renderer tables, FM core selection and PSG.
void emuInitHardware();
// Whole-machine reset: processors and buses (hard), I/O, renderer, video chip, sound chips
// and the audio output. Called by the ROM load and first thing by the state restore.
void emuReset();
// Processor and bus reset. A hard reset clears work RAM and Z80 RAM and starts the 68000
// late in the first frame (so the first frame raises no vertical interrupt); a soft reset
// keeps RAM and starts at a random point of the frame.
void emuResetCpus(int32_t hard);
// The 68000 counter a hard reset leaves before m68kReset adds its own 280 clocks:
// (lines - 27 x pal) x EMU_LINE_CLOCKS - 111856, rounded down to whole 68000 cycles (784182
// NTSC, 866264 PAL).
constexpr uint32_t emuResetStartClock(uint32_t lines, uint32_t pal) {
  return ((lines - 27 * pal) * EMU_LINE_CLOCKS - 111856) / EMU_M68K_CYCLE_CLOCKS * EMU_M68K_CYCLE_CLOCKS;
}

// [SECTION] Frame scheduler

// Runs one frame (vertical blanking first, then the active lines), raising the video
// interrupts, advancing DMA, rendering lines unless skipRender and ticking the controllers.
// Calls the host's input hook once, before the 68000 runs into the vertical interrupt.
void emuExecuteFrame(int32_t skipRender);

// [SECTION] Machine-state image
//
// Flat little-endian layout, no header: work RAM, Z80 RAM, Z80 bus state and bank, 16 I/O
// registers, video section, sound section (size set by its first byte, the FM layout
// flag), 68000 section, Z80 section, cartridge section.
inline constexpr size_t STATE_WORK_RAM = 0;
inline constexpr size_t STATE_Z80_RAM = 65536;
inline constexpr size_t STATE_Z80_BUS_STATE = 73728;
inline constexpr size_t STATE_Z80_BANK = 73729;
inline constexpr size_t STATE_IO_REGS = 73733;
inline constexpr size_t STATE_VIDEO = 73749;
inline constexpr size_t STATE_SOUND = 140635;
inline constexpr size_t STATE_M68K_BYTES = 90;
inline constexpr size_t STATE_Z80_BYTES = 76;
inline constexpr size_t STATE_CART_BYTES = 68;
inline constexpr size_t STATE_TAIL_BYTES = STATE_M68K_BYTES + STATE_Z80_BYTES + STATE_CART_BYTES;
// Offsets within the 68000 section.
inline constexpr size_t STATE_M68K_D = 0;
inline constexpr size_t STATE_M68K_A = 32;  // A0-A7
inline constexpr size_t STATE_M68K_PC = 64;
inline constexpr size_t STATE_M68K_SR = 68;
inline constexpr size_t STATE_M68K_USP = 70;
inline constexpr size_t STATE_M68K_SSP = 74;
inline constexpr size_t STATE_M68K_CYCLES = 78;
inline constexpr size_t STATE_M68K_INT_LEVEL = 82;
inline constexpr size_t STATE_M68K_STOPPED = 86;
// Largest image the host entry accepts.
inline constexpr size_t STATE_MAX_BYTES = 1036288;

// Bytes a complete image needs, read from its sound-layout flag; 0 when the image is too
// short to hold that flag.
size_t emuStateImageBytes(const uint8_t* image, size_t size);
// Table-core layout: 144382 bytes.
inline constexpr size_t STATE_IMAGE_BYTES_TABLE = 144382;

// Resets the machine and restores it from image. Returns the bytes consumed, or 0 with
// nothing changed when size is shorter than the layout needs. Fields used as indices or
// modes (bus state, bank, interrupt level, stop bits, register slots, FIFO index, colours)
// are masked to their ranges.
size_t emuRestoreState(const uint8_t* image, size_t size);

} // namespace emu
