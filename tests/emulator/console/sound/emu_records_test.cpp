// Emulator boundary records: built-in settings, pad button table, work RAM byte order,
// hook defaults.
#include "emulator/console/emu_config.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace emu;

TEST(EmuRecords, DefaultsAreThisSystemsValues) {
  std::memset(&emuConfig, 0xA5, sizeof emuConfig);
  emuPortTypes[0] = emuPortTypes[1] = 13;
  emuSetDefaults();
  const EmuConfig& c = emuConfig;
  EXPECT_EQ(c.fmHighQuality, 1);
  EXPECT_EQ(c.filter, 1);
  EXPECT_EQ(c.psgHighQuality, 1);
  EXPECT_EQ(c.fmChipVariant, 0);
  EXPECT_EQ(c.ym2413Mode, 2);
  EXPECT_EQ(c.ym2612CycleCore, 0);
  EXPECT_EQ(c.ym2413CycleCore, 0);
  EXPECT_EQ(c.psgPreamp, 150);
  EXPECT_EQ(c.fmPreamp, 100);
  EXPECT_EQ(c.lowPassRange, 0x7FFFu);
  EXPECT_EQ(c.eqLowFreq, 200);
  EXPECT_EQ(c.eqHighFreq, 8000);
  EXPECT_EQ(c.eqLowGain, 100);
  EXPECT_EQ(c.eqMidGain, 100);
  EXPECT_EQ(c.eqHighGain, 100);
  EXPECT_EQ(c.mono, 0);
  EXPECT_EQ(c.systemOverride, 0);
  EXPECT_EQ(c.regionOverride, 0);
  EXPECT_EQ(c.displayOverride, 0);
  EXPECT_EQ(c.clockOverride, 0);
  EXPECT_EQ(c.forceDtack, 0);
  EXPECT_EQ(c.addressErrors, 1);
  EXPECT_EQ(c.lockOnType, 0);
  EXPECT_EQ(c.overscan, 0);
  for (uint8_t k : c.padKinds) EXPECT_EQ(k, 3);
  EXPECT_EQ(emuPortTypes[0], EMU_PORT_PAD);
  EXPECT_EQ(emuPortTypes[1], EMU_PORT_PAD);
}

TEST(EmuRecords, ConfigStartsWithDefaultsBeforeAnyLoad) {
  // The record is initialised statically, so the sound chain reads sane values even
  // when no cartridge was loaded (tests, tools).
  EXPECT_EQ(emuConfigDefaults.psgPreamp, 150);
  EXPECT_EQ(emuConfigDefaults.padKinds[7], 3);
  EXPECT_EQ(emuConfigDefaults.filter, 1);
}

TEST(EmuRecords, PadButtonTable) {
  struct Row { int index; uint16_t bit; };
  const Row rows[] = {{0, 0x01}, {1, 0x02}, {2, 0x04}, {3, 0x08},
                      {4, 0x80}, {5, 0x40}, {6, 0x10}, {7, 0x20}};
  uint16_t all = 0;
  for (const Row& r : rows) {
    EXPECT_EQ(emuPadButtonBits[r.index], r.bit) << "button " << r.index;
    all |= r.bit;
  }
  EXPECT_EQ(all, 0xFF);  // every bit used exactly once
}

TEST(EmuRecords, WorkRamByteOrder) {
  // The host byte at offset 0xFC22 is the emulated byte at 0xFFFC23; mirrors map alike.
  EXPECT_EQ(emuWorkRamByteOffset(0xFFFC23), 0xFC22u);
  EXPECT_EQ(emuWorkRamByteOffset(0xFFFC22), 0xFC23u);
  EXPECT_EQ(emuWorkRamByteOffset(0xE0FC23), 0xFC22u);
  EXPECT_EQ(EMU_WORK_RAM_BYTES, 65536u);
  // Host-order words: on a little-endian host the word at 0xFC22 holds the emulated
  // high byte (0xFFFC22) in its upper half.
  alignas(2) uint8_t ram[4] = {};
  uint16_t w = 0x1234;
  std::memcpy(ram + 2, &w, 2);
  EXPECT_EQ(ram[emuWorkRamByteOffset(0xFF0002)], 0x12);
  EXPECT_EQ(ram[emuWorkRamByteOffset(0xFF0003)], 0x34);
}

TEST(EmuRecords, HooksStartAsEmptyFunctions) {
  ASSERT_NE(emuInputHook, nullptr);
  ASSERT_NE(emuSpriteLineHook, nullptr);
  ASSERT_NE(emuLine0Hook, nullptr);
  emuInputHook();
  emuSpriteLineHook(128, 0xF800);
  emuLine0Hook(nullptr, nullptr, nullptr);
}

TEST(EmuRecords, BitmapGeometryConstants) {
  EXPECT_EQ(EMU_FRAME_BUFFER_BYTES, 307200u);
  EXPECT_EQ(EMU_BITMAP_PITCH, EMU_BITMAP_WIDTH * 4);
  EXPECT_EQ(EMU_ROM_MAX_BYTES, 32 * 1024 * 1024);
}

} // namespace
