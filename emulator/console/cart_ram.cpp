#include "emulator/console/cart_ram.h"

#include <cstring>

#include "emulator/console/cart.h"

namespace emu {

constinit SramState sram = {};

namespace {

// Header byte at ROM offset A of the byte-swapped image.
uint32_t sramHeaderByte(uint32_t a) { return cartBuffer[a ^ 1u]; }

uint32_t sramHeaderLong(uint32_t a) {
  return (sramHeaderByte(a) << 24) | (sramHeaderByte(a + 1) << 16) | (sramHeaderByte(a + 2) << 8) |
         sramHeaderByte(a + 3);
}

} // namespace

void sramInit() {
  sram = SramState{};
  if (romSize > SRAM_BUFFER_OFFSET) return;
  sram.buffer = cartBuffer + SRAM_BUFFER_OFFSET;
  std::memset(sram.buffer, 0xFF, SRAM_BYTES);
  // cartBuffer is always filled to at least 64 KB, so the header bytes exist even for a
  // shorter image (they read as 0xFF past its end).
  if (sramHeaderByte(0x1B0) == 'R' && sramHeaderByte(0x1B1) == 'A') {
    sram.on = 1;
    sram.start = sramHeaderLong(0x1B4);
    sram.end = sramHeaderLong(0x1B8);
    if (sram.start == 0xFF0000) {
      // Declared in the work-RAM range: the program keeps its saves in work RAM.
      sram.on = 0;
      return;
    }
    if (sram.start > sram.end || sram.end - sram.start >= SRAM_BYTES) {
      cartImageCorrupt("cartridge RAM range inverted or above 64 KB");
      sram.end = sram.start + 0xFFFF;
    }
  } else if (romSize <= 0x200000) {
    // Small ROMs are assumed to have RAM behind them at 2 MB.
    sram.on = 1;
    sram.start = 0x200000;
    sram.end = 0x20FFFF;
  }
}

uint32_t sramRead8(uint32_t address) { return sram.buffer ? sram.buffer[address & 0xFFFF] : 0xFF; }

uint32_t sramRead16(uint32_t address) {
  if (!sram.buffer) return 0xFFFF;
  const uint32_t a = address & 0xFFFE;
  return (uint32_t(sram.buffer[a]) << 8) | sram.buffer[a + 1];
}

void sramWrite8(uint32_t address, uint32_t data) {
  if (sram.buffer) sram.buffer[address & 0xFFFF] = uint8_t(data);
}

void sramWrite16(uint32_t address, uint32_t data) {
  if (!sram.buffer) return;
  const uint32_t a = address & 0xFFFE;
  sram.buffer[a] = uint8_t(data >> 8);
  sram.buffer[a + 1] = uint8_t(data);
}

} // namespace emu
