// The 68000 bus handler family. Address selection follows the console's partial decoding:
// the I/O area by address bits 8-15, the video ports by bits 0-7 with bit 1 ignored (bytes)
// or bits 0-1 ignored (words), the Z80 area by bits 13-14.
#include "emulator/console/mem_map.h"

#include <cstring>

#include "emulator/console/cart.h"
#include "emulator/console/emu_config.h"
#include "emulator/console/io.h"
#include "emulator/console/sound/sound.h"
#include "emulator/console/video/vdp.h"
#include "emulator/console/z80_bus.h"
#include "emulator/m68k/m68k.h"

namespace emu {

// [SECTION] Open bus and lock-up

uint32_t mapOpenBusRead16(uint32_t) {
  const uint32_t pc = m68k.pc & 0xFFFFFF;
  uint16_t w;
  // Even offset: the word stays inside the block's 64 KB storage.
  std::memcpy(&w, m68kMemoryMap[pc >> 16].base + (pc & 0xFFFE), 2);
  return w;
}

uint32_t mapOpenBusRead8(uint32_t address) {
  const uint32_t a = (m68k.pc | (address & 1)) & 0xFFFFFF;
  return m68kMemoryMap[a >> 16].base[(a & 0xFFFF) ^ 1];
}

namespace {

void mapLockup() {
  if (emuConfig.forceDtack) return;
  m68kHalt();
  m68k.cycles = m68k.cycleEnd;
}

} // namespace

uint32_t mapLockupRead8(uint32_t address) {
  mapLockup();
  return mapOpenBusRead8(address);
}

uint32_t mapLockupRead16(uint32_t address) {
  mapLockup();
  return mapOpenBusRead16(address);
}

void mapLockupWrite(uint32_t, uint32_t) { mapLockup(); }

// [SECTION] I/O area (block 0xA1)

uint32_t mapIoRead8(uint32_t address) {
  switch ((address >> 8) & 0xFF) {
    case 0x00:
      if ((address & 0xE0) == 0) return ioRead((address >> 1) & 0xF);
      return mapOpenBusRead8(address);
    case 0x11:
      // Bus-request status on the even byte: 0 while the 68000 holds the Z80 bus.
      if (address & 1) return mapOpenBusRead8(address);
      return (mapOpenBusRead8(address) & 0xFE) | (z80BusGranted() ? 0 : 1);
    case 0x10: case 0x12: case 0x13: case 0x20: case 0x30: case 0x40: case 0x41: case 0x44:
      return mapOpenBusRead8(address);
    default:
      return mapLockupRead8(address);
  }
}

uint32_t mapIoRead16(uint32_t address) {
  switch ((address >> 8) & 0xFF) {
    case 0x00:
      if ((address & 0xE0) == 0) return ioRead((address >> 1) & 0xF) * 0x101u;
      return mapOpenBusRead16(address);
    case 0x11:
      return (mapOpenBusRead16(address) & 0xFEFF) | (z80BusGranted() ? 0 : 0x100);
    case 0x10: case 0x12: case 0x13: case 0x20: case 0x30: case 0x40: case 0x41: case 0x44:
      return mapOpenBusRead16(address);
    default:
      return mapLockupRead16(address);
  }
}

namespace {

void mapCartWrite(uint32_t address, uint32_t data) {
  if (cart.mapperWrite) cart.mapperWrite(address, data);
}

} // namespace

void mapIoWrite8(uint32_t address, uint32_t data) {
  switch ((address >> 8) & 0xFF) {
    case 0x00:
      // Only the odd bytes of 0xA10000-0xA1001F reach the I/O chip.
      if ((address & 0xE1) == 1) ioWrite((address >> 1) & 0xF, uint8_t(data));
      return;
    case 0x11:
      if (!(address & 1)) z80BusReqWrite(data & 1, m68k.cycles);
      return;
    case 0x12:
      if (!(address & 1)) z80ResetWrite(data & 1, m68k.cycles);
      return;
    case 0x30:
      mapCartWrite(address, data);
      return;
    case 0x10: case 0x13: case 0x20: case 0x40: case 0x41: case 0x44: case 0x50:
      return;
    default:
      mapLockupWrite(address, data);
  }
}

void mapIoWrite16(uint32_t address, uint32_t data) {
  switch ((address >> 8) & 0xFF) {
    case 0x00:
      if ((address & 0xE0) == 0) ioWrite((address >> 1) & 0xF, uint8_t(data));
      return;
    case 0x11:
      z80BusReqWrite((data >> 8) & 1, m68k.cycles);
      return;
    case 0x12:
      z80ResetWrite((data >> 8) & 1, m68k.cycles);
      return;
    case 0x30:
      mapCartWrite(address, data);
      return;
    case 0x10: case 0x13: case 0x20: case 0x40: case 0x41: case 0x44:
      return;
    default:
      mapLockupWrite(address, data);
  }
}

// [SECTION] Video ports (blocks 0xC0, 0xC8, 0xD0, 0xD8)

uint32_t mapVdpRead8(uint32_t address) {
  switch (address & 0xFD) {
    case 0x00: return vdpDataRead16() >> 8;
    case 0x01: return vdpDataRead16() & 0xFF;
    // Bits 2-7 of the status high byte are not driven: they read the prefetch.
    case 0x04: return (mapOpenBusRead8(address) & 0xFC) | ((vdpReadStatus(m68k.cycles) >> 8) & 3);
    case 0x05: return vdpReadStatus(m68k.cycles) & 0xFF;
    case 0x08: case 0x0C: return vdpReadHvCounter(m68k.cycles) >> 8;
    case 0x09: case 0x0D: return vdpReadHvCounter(m68k.cycles) & 0xFF;
    case 0x18: case 0x19: case 0x1C: case 0x1D: return mapOpenBusRead8(address);
    default: return mapLockupRead8(address);  // the PSG (0x10-0x15) cannot be read
  }
}

uint32_t mapVdpRead16(uint32_t address) {
  switch (address & 0xFC) {
    case 0x00: return vdpDataRead16();
    case 0x04: return (mapOpenBusRead16(address) & 0xFC00) | (vdpReadStatus(m68k.cycles) & 0x3FF);
    case 0x08: case 0x0C: return vdpReadHvCounter(m68k.cycles);
    case 0x18: case 0x1C: return mapOpenBusRead16(address);
    default: return mapLockupRead16(address);
  }
}

void mapVdpWrite8(uint32_t address, uint32_t data) {
  const uint16_t both = uint16_t((data & 0xFF) * 0x101u);
  switch (address & 0xFC) {
    case 0x00: vdpDataWrite16(both); return;
    case 0x04: vdpWriteControl(both); return;
    case 0x10: case 0x14:
      if (address & 1) psgWrite(m68k.cycles, uint8_t(data));
      return;
    case 0x18: case 0x1C: return;
    default: mapLockupWrite(address, data);
  }
}

void mapVdpWrite16(uint32_t address, uint32_t data) {
  switch (address & 0xFC) {
    case 0x00: vdpDataWrite16(uint16_t(data)); return;
    case 0x04: vdpWriteControl(uint16_t(data)); return;
    case 0x10: case 0x14: psgWrite(m68k.cycles, uint8_t(data)); return;
    case 0x18: case 0x1C: return;
    default: mapLockupWrite(address, data);
  }
}

// [SECTION] Z80 area (block 0xA0, bus granted)

uint32_t mapZ80Read8(uint32_t address) {
  switch ((address >> 13) & 3) {
    case 0: case 1: return z80Ram[address & 0x1FFF];
    case 2: return fmRead(m68k.cycles, address & 3);
    default:
      if ((address & 0x7F00) == 0x7F00) return mapLockupRead8(address);
      return 0xFF;
  }
}

uint32_t mapZ80Read16(uint32_t address) { return mapZ80Read8(address) * 0x101u; }

void mapZ80Write8(uint32_t address, uint32_t data) {
  switch ((address >> 13) & 3) {
    case 0: case 1:
      z80Ram[address & 0x1FFF] = uint8_t(data);
      m68k.cycles += 14;  // the Z80 bus arbiter costs the 68000 two cycles
      return;
    case 2: fmWrite(m68k.cycles, address & 3, uint8_t(data)); return;
    default:
      if ((address & 0x7F00) == 0x6000) z80BankWrite(data & 1);
      else if ((address & 0x7F00) == 0x7F00) mapLockupWrite(address, data);
  }
}

void mapZ80Write16(uint32_t address, uint32_t data) { mapZ80Write8(address, (data >> 8) & 0xFF); }

} // namespace emu
