// The Z80's view of the machine and the 68000's control over the Z80.
//
// A Z80 write to its own bus-request or reset register arrives here from inside its run
// (through the bank window onto 0xA111xx/0xA112xx). The catch-up run those registers do
// for the 68000 is skipped then (the Z80 is already at that time), and when the write
// leaves the running state the slice ends: the counter is parked at 0xFFFFFFFF so z80Run
// returns after the instruction, and z80BusRun puts back the clock of the write.
#include "emulator/console/z80_bus.h"

#include "emulator/console/cart.h"
#include "emulator/console/emu_clocks.h"
#include "emulator/console/emu_config.h"
#include "emulator/console/io.h"
#include "emulator/console/mem_map.h"
#include "emulator/console/sound/sound.h"
#include "emulator/console/video/vdp.h"
#include "emulator/console/z80/z80.h"
#include "emulator/m68k/m68k.h"

namespace emu {

alignas(8) constinit uint8_t z80Ram[Z80_RAM_BYTES] = {};
constinit uint8_t zstate = 0;
constinit uint32_t zbank = 0;

namespace {

constinit bool z80InBusRun = false;    // inside z80BusRun's z80Run
constinit bool z80SelfStopped = false; // the running Z80 left state 1 itself
constinit uint32_t z80StopClock = 0;   // its clock at that write

constexpr uint32_t z80AlignClock(uint32_t time) {
  return (time + EMU_Z80_TSTATE_CLOCKS - 1) / EMU_Z80_TSTATE_CLOCKS * EMU_Z80_TSTATE_CLOCKS;
}

// Saturating, so that a locked-up counter (0xFFFFFFFF) stays locked.
void z80AddClocks(uint32_t clocks) {
  const uint32_t sum = z80State.cycles + clocks;
  z80State.cycles = sum < clocks ? 0xFFFFFFFFu : sum;
}

void z80InstallGranted() {
  M68kMemoryMapEntry& e = m68kMemoryMap[0xA0];
  e.read8 = mapZ80Read8;
  e.read16 = mapZ80Read16;
  e.write8 = mapZ80Write8;
  e.write16 = mapZ80Write16;
}

void z80InstallOpenBus() {
  M68kMemoryMapEntry& e = m68kMemoryMap[0xA0];
  e.read8 = mapOpenBusRead8;
  e.read16 = mapOpenBusRead16;
  e.write8 = emuNop;
  e.write16 = emuNop;
}

// Catch-up of a 68000-side register write; never from the Z80 itself.
void z80CatchUp(uint32_t time) {
  if (!z80InBusRun) z80BusRun(time);
}

void z80EndSliceIfStopped() {
  if (!z80InBusRun || zstate == 1 || z80SelfStopped) return;
  z80SelfStopped = true;
  z80StopClock = z80State.cycles;
  z80State.cycles = 0xFFFFFFFFu;
}

void z80Lockup() {
  if (emuConfig.forceDtack) return;
  z80State.cycles = 0xFFFFFFFFu;
  zstate = 0;
  z80SelfStopped = false;
}

} // namespace

// [SECTION] Set-up and reset

void z80BusInit() {
  z80Bus.portRead = z80PortRead;
  z80Bus.portWrite = emuNopZ80Port;
  z80Bus.memRead = z80MemRead;
  z80Bus.memWrite = z80MemWrite;
  // Instruction fetches see the 8 KB RAM mirrored eight times over the whole 64 KB.
  for (uint32_t p = 0; p < 64; ++p) z80Bus.readPages[p] = z80Ram + (p & 7) * 1024;
}

void z80BusReset() {
  zstate = 0;
  zbank = 0;
  z80InstallOpenBus();
}

void z80BusRestore(uint8_t state, uint32_t bank) {
  zstate = state & 3;
  zbank = bank & 0xFF8000;
  if (zstate == 3) z80InstallGranted();
  else z80InstallOpenBus();
}

void z80BusRun(uint32_t target) {
  if (zstate != 1 || z80InBusRun) return;
  z80InBusRun = true;
  z80SelfStopped = false;
  z80Run(target);
  z80InBusRun = false;
  if (z80SelfStopped) {
    z80State.cycles = z80StopClock;
    z80SelfStopped = false;
  }
}

uint32_t z80BusGranted() { return zstate == 3 ? 1 : 0; }

// [SECTION] Bus-request, reset and bank registers

void z80BusReqWrite(uint32_t request, uint32_t time) {
  if (request & 1) {
    if (zstate == 1) {
      z80CatchUp(time);
      z80InstallGranted();
    }
    // Requesting while the reset is held sets the bit without granting.
    zstate |= 2;
    z80EndSliceIfStopped();
  } else {
    if (zstate == 3) {
      z80InstallOpenBus();
      z80State.cycles = z80AlignClock(time);
    }
    zstate &= 1;
  }
}

void z80ResetWrite(uint32_t release, uint32_t time) {
  if (release & 1) {
    if (zstate == 0) {
      z80State.cycles = z80AlignClock(time);
      z80Reset();
      fmReset(time);
    } else if (zstate == 2) {
      z80InstallGranted();
      z80Reset();
      fmReset(time);
    }
    zstate |= 1;
  } else {
    if (zstate == 1) {
      z80CatchUp(time);
    } else if (zstate == 3) {
      z80InstallOpenBus();
    }
    // The FM chip's reset line follows the Z80's, held or released.
    fmReset(time);
    zstate &= 2;
    z80EndSliceIfStopped();
  }
}

void z80BankWrite(uint32_t bit) { zbank = ((zbank >> 1) | ((bit & 1) << 23)) & 0xFF8000; }

// [SECTION] Z80 memory and port callbacks

namespace {

uint8_t z80BankRead(uint32_t address) {
  z80AddClocks(Z80_BANK_ACCESS_CLOCKS);
  const uint32_t a = (address & 0x7FFF) | zbank;
  const uint32_t block = (a >> 16) & 0xFF;
  if (z80Map[block].read) return uint8_t(z80Map[block].read(a));
  return m68kMemoryMap[block].base[(a & 0xFFFF) ^ 1];
}

void z80BankStore(uint32_t address, uint8_t data) {
  z80AddClocks(Z80_BANK_ACCESS_CLOCKS);
  const uint32_t a = (address & 0x7FFF) | zbank;
  const uint32_t block = (a >> 16) & 0xFF;
  if (z80Map[block].write) z80Map[block].write(a, data);
  else m68kMemoryMap[block].base[(a & 0xFFFF) ^ 1] = data;
}

} // namespace

uint8_t z80MemRead(uint16_t address) {
  switch (address >> 13) {
    case 0: case 1: return z80Ram[address & 0x1FFF];
    case 2: return fmRead(z80State.cycles, address & 3);
    case 3:
      if ((address & 0xFF00) == 0x7F00) {
        z80AddClocks(Z80_BANK_ACCESS_CLOCKS);
        return uint8_t(z80MapVdpRead(address));
      }
      return 0xFF;  // the bank register (0x6000-0x60FF) is write-only
    default: return z80BankRead(address);
  }
}

void z80MemWrite(uint16_t address, uint8_t data) {
  switch (address >> 13) {
    case 0: case 1: z80Ram[address & 0x1FFF] = data; return;
    case 2: fmWrite(z80State.cycles, address & 3, data); return;
    case 3:
      if ((address & 0xFF00) == 0x6000) {
        z80BankWrite(data & 1);
      } else if ((address & 0xFF00) == 0x7F00) {
        z80AddClocks(Z80_BANK_ACCESS_CLOCKS);
        z80MapVdpWrite(address, data);
      }
      return;
    default: z80BankStore(address, data);
  }
}

uint8_t z80PortRead(uint16_t) { return 0xFF; }
void emuNopZ80Port(uint16_t, uint8_t) {}
uint32_t z80IrqAck(uint32_t) { return 0xFFFFFFFFu; }

// [SECTION] Bank-window handlers

uint32_t z80MapIoRead(uint32_t address) {
  switch ((address >> 8) & 0xFF) {
    case 0x00: return (address & 0xE0) == 0 ? ioRead((address >> 1) & 0xF) : 0xFF;
    case 0x10: case 0x11: case 0x12: case 0x20: case 0x30: case 0x40: case 0x41: case 0x44: case 0x50:
      return 0xFF;
    default: return z80MapLockupRead(address);
  }
}

void z80MapIoWrite(uint32_t address, uint32_t data) {
  switch ((address >> 8) & 0xFF) {
    case 0x00:
      if ((address & 0xE1) == 1) ioWrite((address >> 1) & 0xF, uint8_t(data));
      return;
    case 0x11:
      if (!(address & 1)) z80BusReqWrite(data & 1, z80State.cycles);
      return;
    case 0x12:
      if (!(address & 1)) z80ResetWrite(data & 1, z80State.cycles);
      return;
    case 0x30:
      if (cart.mapperWrite) cart.mapperWrite(address, data);
      return;
    case 0x10: case 0x20: case 0x40: case 0x41: case 0x44: case 0x50: return;
    default: z80MapLockupWrite(address, data);
  }
}

uint32_t z80MapVdpRead(uint32_t address) {
  switch (address & 0xFD) {
    case 0x00: return vdpDataRead16() >> 8;
    case 0x01: return vdpDataRead16() & 0xFF;
    case 0x04: return 0xFC | ((vdpReadStatus(z80State.cycles) >> 8) & 3);
    case 0x05: return vdpReadStatus(z80State.cycles) & 0xFF;
    case 0x08: case 0x0C: return vdpReadHvCounter(z80State.cycles) >> 8;
    case 0x09: case 0x0D: return vdpReadHvCounter(z80State.cycles) & 0xFF;
    case 0x18: case 0x19: case 0x1C: case 0x1D: return 0xFF;
    default: return z80MapLockupRead(address);
  }
}

void z80MapVdpWrite(uint32_t address, uint32_t data) {
  switch (address & 0xFC) {
    case 0x00: vdpDataWrite16(uint16_t((data & 0xFF) * 0x101u)); return;
    case 0x04: vdpWriteControl(uint16_t((data & 0xFF) * 0x101u)); return;
    case 0x10: case 0x14:
      if (address & 1) psgWrite(z80State.cycles, uint8_t(data));
      return;
    case 0x18: case 0x1C: return;
    default: z80MapLockupWrite(address, data);
  }
}

uint32_t z80MapLockupRead(uint32_t) {
  z80Lockup();
  return 0xFF;
}

void z80MapLockupWrite(uint32_t, uint32_t) { z80Lockup(); }

uint32_t z80MapUnmappedRead(uint32_t) { return 0xFF; }

} // namespace emu
