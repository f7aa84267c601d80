// The 68000 bus handlers of the console's memory map (installed by cartInit and by the Z80
// bus registers into m68kMemoryMap).
//
// Read handlers take the 24-bit address and return the value in the low 8 or 16 bits;
// write handlers take the address and the byte or word. Undriven addresses return open-bus
// data, are ignored, or lock the bus: a lock-up halts the 68000 (until the next reset or
// state restore) and ends the current run slice, unless EmuConfig.forceDtack is set; a
// lock-up read still returns the open-bus value.
#pragma once

#include <cstdint>

namespace emu {

// Open-bus data: the prefetched word at the 68000's program counter (a byte read takes
// the byte at pc | (address & 1)), read straight through the pc block's base.
uint32_t mapOpenBusRead8(uint32_t address);
uint32_t mapOpenBusRead16(uint32_t address);

// Lock-up: halt and end the slice (see above), return open bus.
uint32_t mapLockupRead8(uint32_t address);
uint32_t mapLockupRead16(uint32_t address);
void mapLockupWrite(uint32_t address, uint32_t data);

// I/O area, block 0xA1: I/O registers (0xA100xx), Z80 bus request (0xA111xx) and reset
// (0xA112xx), cartridge registers (0xA130xx).
uint32_t mapIoRead8(uint32_t address);
uint32_t mapIoRead16(uint32_t address);
void mapIoWrite8(uint32_t address, uint32_t data);
void mapIoWrite16(uint32_t address, uint32_t data);

// Video ports, blocks 0xC0, 0xC8, 0xD0, 0xD8: data, control/status, HV counter, PSG.
uint32_t mapVdpRead8(uint32_t address);
uint32_t mapVdpRead16(uint32_t address);
void mapVdpWrite8(uint32_t address, uint32_t data);
void mapVdpWrite16(uint32_t address, uint32_t data);

// Z80 area, block 0xA0, while the 68000 holds the Z80 bus: Z80 RAM, FM chip, bank register.
uint32_t mapZ80Read8(uint32_t address);
uint32_t mapZ80Read16(uint32_t address);
void mapZ80Write8(uint32_t address, uint32_t data);
void mapZ80Write16(uint32_t address, uint32_t data);

} // namespace emu
