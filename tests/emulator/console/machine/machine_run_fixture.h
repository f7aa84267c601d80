// Whole-machine test set-up: loads one of our test programs through the host entries,
// runs frames and reads the results block each program keeps in work RAM.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulator/console/cart.h"
#include "emulator/console/emu.h"
#include "emulator/console/emu_config.h"
#include "emulator/console/z80/z80.h"
#include "emulator/console/z80_bus.h"
#include "emulator/m68k/m68k.h"
#include "tests/support/ci_skip.h"

namespace emu::machinetest {

inline std::vector<uint8_t> readRomFile(const std::string& name) {
  std::ifstream in(std::string(MACHINE_ROM_DIR) + "/" + name, std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Emulated big-endian word of work RAM at 68000 address a.
inline uint16_t ramWord(uint32_t a) {
  const uint8_t* ram = emuGetWorkRam();
  return uint16_t(ram[(a & 0xFFFE)] | ram[(a & 0xFFFE) + 1] << 8);
}

class MachineRun : public ::testing::Test {
 protected:
  static constexpr int32_t kUntouched = -12345;

  void TearDown() override {
    emuStop();
    emuSetInputCallback(nullptr);
    emuSetSpriteLineCallback(nullptr);
    emuSetLine0Callback(nullptr);
  }

  // Loads the program `name` (an assembled test program); false when it was not built.
  bool load(const std::string& name, uint32_t padTo = 0) {
    rom = readRomFile(name);
    if (rom.empty()) return false;
    if (padTo > rom.size()) rom.resize(padTo, 0);
    return loadImage();
  }
  bool loadImage() {
    args = EmuInitArgs{0, frame.data(), samples.data(), rom.data(), int32_t(rom.size())};
    emuLoadRom(&args);
    return emuIsRunning();
  }

  // One frame; returns the sample count, records the reported size.
  int32_t frameRun() {
    width = kUntouched;
    height = kUntouched;
    int32_t n = -1;
    emuRunFrame(&width, &height, &n);
    return n;
  }

  std::vector<uint8_t> rom;
  std::vector<uint8_t> frame = std::vector<uint8_t>(EMU_FRAME_BUFFER_BYTES);
  // One frame's maximum plus a guard that must stay untouched.
  std::vector<int16_t> samples = std::vector<int16_t>(size_t(EMU_MAX_FRAME_SAMPLES) * 2 + 64, 0x5A5A);
  EmuInitArgs args{};
  int32_t width = kUntouched, height = kUntouched;
};

#define MACHINE_LOAD_OR_SKIP(name, ...)                                        \
  do {                                                                          \
    if (!load(name __VA_OPT__(, ) __VA_ARGS__))                                                          \
      return testsupport::skipOrFailWhenCi(std::string("test program ") + name + " was not built"); \
  } while (0)

} // namespace emu::machinetest
