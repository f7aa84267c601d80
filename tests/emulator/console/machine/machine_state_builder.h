// Builds machine-state images in the layout emuRestoreState reads, from named fields, for tests.
// Starts from an image that maps the cartridge as loaded (page b = ROM bank b), the
// table-core sound layout and everything else zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "emulator/console/machine.h"
#include "emulator/console/sound/sound.h"

namespace emu::machinetest {

class StateImageBuilder {
 public:
  explicit StateImageBuilder(bool cycleCoreLayout = false)
      : sound_(cycleCoreLayout ? SOUND_STATE_BYTES_CYCLE : SOUND_STATE_BYTES_TABLE),
        bytes_(STATE_SOUND + sound_ + STATE_TAIL_BYTES, 0) {
    bytes_[STATE_SOUND] = cycleCoreLayout ? 1 : 0;
    for (uint32_t b = 0; b < 64; ++b) cartPage(b, uint8_t(b));
  }

  // Memories in the emulator's order: work RAM as host-order words.
  StateImageBuilder& workRamWord(uint32_t address, uint16_t v) { return le16(STATE_WORK_RAM + (address & 0xFFFE), v); }
  StateImageBuilder& z80RamByte(uint32_t address, uint8_t v) { return u8(STATE_Z80_RAM + (address & 0x1FFF), v); }
  StateImageBuilder& z80Bus(uint8_t state, uint32_t bank) {
    u8(STATE_Z80_BUS_STATE, state);
    return le32(STATE_Z80_BANK, bank);
  }
  StateImageBuilder& ioReg(uint32_t i, uint8_t v) { return u8(STATE_IO_REGS + (i & 15), v); }

  // Video section.
  StateImageBuilder& vdpReg(uint32_t i, uint8_t v) { return u8(STATE_VIDEO + 66816 + (i & 31), v); }
  StateImageBuilder& cram(uint32_t i, uint16_t v) { return le16(STATE_VIDEO + 66560 + 2 * (i & 63), v); }
  StateImageBuilder& vramWord(uint32_t address, uint16_t v) { return le16(STATE_VIDEO + 1024 + (address & 0xFFFE), v); }
  StateImageBuilder& fifoIndex(uint32_t v) { return le32(STATE_VIDEO + 66860, v); }

  // 68000 section.
  StateImageBuilder& d(uint32_t i, uint32_t v) { return le32(m68kAt() + STATE_M68K_D + 4 * (i & 7), v); }
  StateImageBuilder& a(uint32_t i, uint32_t v) { return le32(m68kAt() + STATE_M68K_A + 4 * (i & 7), v); }
  StateImageBuilder& pc(uint32_t v) { return le32(m68kAt() + STATE_M68K_PC, v); }
  StateImageBuilder& sr(uint16_t v) { return le16(m68kAt() + STATE_M68K_SR, v); }
  StateImageBuilder& usp(uint32_t v) { return le32(m68kAt() + STATE_M68K_USP, v); }
  StateImageBuilder& ssp(uint32_t v) { return le32(m68kAt() + STATE_M68K_SSP, v); }
  StateImageBuilder& m68kCycles(uint32_t v) { return le32(m68kAt() + STATE_M68K_CYCLES, v); }
  StateImageBuilder& intLevel(uint32_t v) { return le32(m68kAt() + STATE_M68K_INT_LEVEL, v); }
  StateImageBuilder& stopped(uint32_t v) { return le32(m68kAt() + STATE_M68K_STOPPED, v); }

  // Z80 section: the register record's slots by byte offset (pc 0, sp 4, af 8 ... cycles 64).
  StateImageBuilder& z80Slot(size_t offset, uint32_t v) { return le32(z80At() + offset, v); }
  StateImageBuilder& z80Byte(size_t offset, uint8_t v) { return u8(z80At() + offset, v); }

  // Cartridge section: page byte of 64 KB block b (0xFF = cartridge RAM).
  StateImageBuilder& cartPage(uint32_t b, uint8_t v) { return u8(cartAt() + (b & 63), v); }

  std::vector<uint8_t>& bytes() { return bytes_; }
  size_t m68kAt() const { return STATE_SOUND + sound_; }
  size_t z80At() const { return m68kAt() + STATE_M68K_BYTES; }
  size_t cartAt() const { return z80At() + STATE_Z80_BYTES; }

 private:
  StateImageBuilder& u8(size_t at, uint8_t v) {
    bytes_[at] = v;
    return *this;
  }
  StateImageBuilder& le16(size_t at, uint16_t v) {
    bytes_[at] = uint8_t(v);
    bytes_[at + 1] = uint8_t(v >> 8);
    return *this;
  }
  StateImageBuilder& le32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + size_t(i)] = uint8_t(v >> (8 * i));
    return *this;
  }

  size_t sound_;
  std::vector<uint8_t> bytes_;
};

} // namespace emu::machinetest
