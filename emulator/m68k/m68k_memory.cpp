// Memory access paths of the 68000 and the shared effective-address read routines.
//
// Word and long data accesses check the address (m68kOddAddress); byte accesses, opcode
// and extension fetches and PC-relative reads never do. Every value a device handler
// returns is masked to its size here, so stray upper bits cannot reach flags or results.
#include "emulator/m68k/m68k_internal.h"

namespace emu {

// [SECTION] Direct access

uint32_t m68kDirectRead16Odd(uint32_t address) {
  // The host word at an odd offset would hold the bytes at A + 2 (high) and A - 1 (low);
  // composing it from byte reads keeps offset 0xFFFF inside storage by taking the high
  // byte from the next block.
  return (m68kDirectByte(address + 2) << 8) | m68kDirectByte(address - 1);
}

static inline uint32_t m68kBlockRead16(uint32_t address) {
  M68kMemoryMapEntry& b = m68kBlock(address);
  if (b.read16) return b.read16(address & 0xFFFFFF) & 0xFFFF;
  uint16_t w;
  std::memcpy(&w, b.base + (address & 0xFFFF), 2);
  return w;
}

static inline void m68kBlockWrite16(uint32_t address, uint32_t data) {
  M68kMemoryMapEntry& b = m68kBlock(address);
  if (b.write16) {
    b.write16(address & 0xFFFFFF, data & 0xFFFF);
    return;
  }
  uint16_t w = static_cast<uint16_t>(data);
  std::memcpy(b.base + (address & 0xFFFF), &w, 2);
}

// [SECTION] Checked word and long paths

uint32_t m68kRead16(uint32_t address) {
  if (address & 1) [[unlikely]] address = m68kOddAddress(address, 0x10);
  return m68kBlockRead16(address);
}

void m68kWrite16(uint32_t address, uint32_t data) {
  if (address & 1) [[unlikely]] address = m68kOddAddress(address, 0);
  m68kBlockWrite16(address, data);
}

uint32_t m68kRead32(uint32_t address) {
  if (address & 1) [[unlikely]] address = m68kOddAddress(address, 0x10);
  M68kMemoryMapEntry& b = m68kBlock(address);
  if (b.read16) {
    // One handler serves both halves, low word first, even across the block end.
    uint32_t lo = b.read16((address + 2) & 0xFFFFFF) & 0xFFFF;
    uint32_t hi = b.read16(address & 0xFFFFFF) & 0xFFFF;
    return (hi << 16) | lo;
  }
  uint16_t hi, lo;
  std::memcpy(&hi, b.base + (address & 0xFFFF), 2);
  const uint32_t a2 = address + 2;
  std::memcpy(&lo, m68kBlock(a2).base + (a2 & 0xFFFF), 2);
  return (static_cast<uint32_t>(hi) << 16) | lo;
}

void m68kWrite32(uint32_t address, uint32_t data) {
  if (address & 1) [[unlikely]] address = m68kOddAddress(address, 0);
  m68kBlockWrite16(address, data >> 16);
  m68kBlockWrite16(address + 2, data & 0xFFFF);
}

// [SECTION] Shared read routines

static inline uint32_t m68kEaReg() { return m68k.ir & 7; }

uint32_t m68kRead8AnDisp() { return m68kReadByte(m68kEaAddress<kModeDi, 1>(m68kEaReg())); }
uint32_t m68kRead8AnIdx() { return m68kReadByte(m68kEaAddress<kModeIx, 1>(m68kEaReg())); }
uint32_t m68kRead16AnIdx() { return m68kRead16(m68kEaAddress<kModeIx, 2>(m68kEaReg())); }
uint32_t m68kRead32AnIdx() { return m68kRead32(m68kEaAddress<kModeIx, 4>(m68kEaReg())); }
uint32_t m68kRead8AbsW() { return m68kReadByte(m68kEaAddress<kModeAw, 1>(0)); }
uint32_t m68kRead8AbsL() { return m68kReadByte(m68kEaAddress<kModeAl, 1>(0)); }
uint32_t m68kRead16AbsL() { return m68kRead16(m68kEaAddress<kModeAl, 2>(0)); }
uint32_t m68kRead8PcIdx() { return m68kDirectByte(m68kEaAddress<kModePcix, 1>(0)); }
uint32_t m68kRead16PcIdx() { return m68kDirectRead16(m68kEaAddress<kModePcix, 2>(0)); }
uint32_t m68kRead32PcDisp() { return m68kDirectRead32(m68kEaAddress<kModePcdi, 4>(0)); }
uint32_t m68kRead32PcIdx() { return m68kDirectRead32(m68kEaAddress<kModePcix, 4>(0)); }

}  // namespace emu
