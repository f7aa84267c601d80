// Shared set-up of the machine tests: builds cartridge images in memory and brings the
// machine up the way a ROM load and a hard reset do, without running frames.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "emulator/console/cart.h"
#include "emulator/console/cart_ram.h"
#include "emulator/console/emu_config.h"
#include "emulator/console/io.h"
#include "emulator/console/mem_map.h"
#include "emulator/console/sound/psg_internal.h"
#include "emulator/console/sound/sound.h"
#include "emulator/console/video/vdp.h"
#include "emulator/console/z80/z80.h"
#include "emulator/console/z80_bus.h"
#include "emulator/m68k/m68k_internal.h"

namespace emu::machinetest {

// ROM byte at file offset i: never 0xFF, so the 0xFF fill is told apart from image data.
constexpr uint8_t romPattern(uint32_t i) { return uint8_t((i ^ (i >> 8) ^ ((i >> 16) * 37)) % 251); }

// An image of `size` bytes in file order: SSP 0xFFFE00, PC 0x000200, region field `region`
// (up to 4 characters, the rest spaces), no cartridge-RAM marker unless asked for.
inline std::vector<uint8_t> makeRom(uint32_t size, const char* region = "U") {
  std::vector<uint8_t> rom(size);
  for (uint32_t i = 0; i < size; ++i) rom[i] = romPattern(i);
  const uint8_t vectors[8] = {0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x02, 0x00};
  for (uint32_t i = 0; i < 8 && i < size; ++i) rom[i] = vectors[i];
  for (uint32_t i = 0x1B0; i < 0x1BC && i < size; ++i) rom[i] = 0x20;
  for (uint32_t i = 0; i < 16 && 0x1F0 + i < size; ++i) rom[0x1F0 + i] = ' ';
  for (uint32_t i = 0; region[i] && i < 16 && 0x1F0 + i < size; ++i) rom[0x1F0 + i] = uint8_t(region[i]);
  return rom;
}

// Declares cartridge RAM in the header (file order, big-endian longs).
inline void addSramMarker(std::vector<uint8_t>& rom, uint32_t start, uint32_t end) {
  rom[0x1B0] = 'R';
  rom[0x1B1] = 'A';
  rom[0x1B2] = 0xF8;
  rom[0x1B3] = 0x20;
  for (int i = 0; i < 4; ++i) {
    rom[0x1B4 + i] = uint8_t(start >> (24 - 8 * i));
    rom[0x1B8 + i] = uint8_t(end >> (24 - 8 * i));
  }
}

// A recording FM chip in place of the real core.
struct FmLog {
  uint32_t reads = 0, writes = 0, resets = 0;
  uint32_t lastTime = 0, lastPort = 0;
  uint8_t lastData = 0;
};
inline FmLog fmLog;
inline uint8_t fakeFmRead(uint32_t time, uint32_t port) {
  ++fmLog.reads;
  fmLog.lastTime = time;
  fmLog.lastPort = port;
  return uint8_t(0x40 | port);
}
inline void fakeFmWrite(uint32_t time, uint32_t port, uint8_t data) {
  ++fmLog.writes;
  fmLog.lastTime = time;
  fmLog.lastPort = port;
  fmLog.lastData = data;
}
inline void fakeFmReset(uint32_t time) {
  ++fmLog.resets;
  fmLog.lastTime = time;
}

// ROM load, hardware set-up and hard reset of the memory map, Z80 bus, I/O and video.
// inputMode as the host passes it (0 pads, 1 four-way adapters).
inline void bootMachine(const std::vector<uint8_t>& rom, uint32_t inputMode = 0) {
  emuSetDefaults();
  ASSERT_EQ(cartLoadImage(rom.data(), int32_t(rom.size())), int32_t((rom.size() + 1) & ~size_t(1)));
  if (inputMode == 1) emuPortTypes[0] = emuPortTypes[1] = EMU_PORT_MULTITAP;
  for (uint8_t& k : emuConfig.padKinds) k = 0;
  cartInit();
  ioInit();
  vdpInit();
  soundInitHardware(0x80);
  std::memset(workRam, 0, sizeof workRam);
  std::memset(z80Ram, 0, sizeof z80Ram);
  m68k.cycles = 0;
  cartReset(1);
  z80BusReset();
  m68kReset();
  ioReset();
  vdpReset();
  soundReset();
  fmCallbacks.read = fakeFmRead;
  fmCallbacks.write = fakeFmWrite;
  fmCallbacks.reset = fakeFmReset;
  fmLog = FmLog{};
  m68k.cycles = 0;
  m68k.cycleEnd = 0;
  z80State.cycles = 0;
}

// The 68000 sits inside a run slice ending at `end`, executing from `pc`.
inline void enterSlice(uint32_t now, uint32_t end, uint32_t pc = 0x000200) {
  m68k.cycles = now;
  m68k.cycleEnd = end;
  m68k.pc = pc;
  m68k.stopped = 0;
}

// A cartridge image loaded and the I/O chip up with a six-button pad in slot 0, the 68000
// inside a run slice from time 0; the rest of the machine is not touched.
inline void bootSixButtonPad(const std::vector<uint8_t>& rom) {
  emuSetDefaults();
  ASSERT_EQ(cartLoadImage(rom.data(), int32_t(rom.size())), int32_t(rom.size()));
  cartInit();
  emuConfig.padKinds[0] = IO_KIND_SIX_BUTTON;
  ioInit();
  ioReset();
  enterSlice(0, 100000);
}

// The word the open bus shows with the program counter at pc (host-order buffer).
inline uint32_t romWordAt(uint32_t pc) { return (uint32_t(romPattern(pc)) << 8) | romPattern(pc + 1); }

// Copies a Z80 program to Z80 RAM at 0.
inline void loadZ80(std::initializer_list<uint8_t> code) {
  uint32_t i = 0;
  for (uint8_t b : code) z80Ram[i++] = b;
}

// Loads the bank register with a 68000 address through nine serial writes.
inline void setZ80Bank(uint32_t address) {
  for (int i = 0; i < 9; ++i) z80BankWrite((address >> (15 + i)) & 1);
}

} // namespace emu::machinetest
