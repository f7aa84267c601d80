// Cartridge RAM: battery-backed RAM that some cartridges carry in the 68000 address space.
//
// Whether it exists and where comes from the cartridge header (sramInit). Unlike every
// other emulated memory it holds bytes in emulated order: the byte at 68000 address A is
// buffer[A & 0xFFFF]. Nothing is saved: it starts as 0xFF at every ROM load, and the
// machine-state image restores only its mapping.
#pragma once

#include <cstdint>

namespace emu {

inline constexpr uint32_t SRAM_BYTES = 65536;
// The RAM lives in the cartridge buffer at this offset, so a ROM larger than this has none.
inline constexpr uint32_t SRAM_BUFFER_OFFSET = 0x800000;

struct SramState {
  uint8_t on;       // 1 when the cartridge has RAM
  uint8_t custom;   // always 0 (no special RAM types)
  uint32_t start;   // first 68000 address
  uint32_t end;     // last 68000 address
  uint8_t* buffer;  // SRAM_BYTES bytes, or null when the ROM is larger than 8 MB
};

extern SramState sram;

// Decides from the cartridge header (bytes 0x1B0-0x1BB, emulated order) and the ROM size
// whether RAM exists; fills the buffer with 0xFF. Called by cartInit after the ROM blocks
// are mapped (the cartridge buffer must already hold the byte-swapped image).
void sramInit();

// The four access handlers installed by the memory maps. Word accesses at odd addresses
// use the even address below them. Without a buffer reads give 0xFF and writes vanish.
uint32_t sramRead8(uint32_t address);
uint32_t sramRead16(uint32_t address);
void sramWrite8(uint32_t address, uint32_t data);
void sramWrite16(uint32_t address, uint32_t data);

} // namespace emu
