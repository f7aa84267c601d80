// Emulator boundary records: built-in settings, work RAM byte order, hook defaults. The pad
// button table is checked through the I/O chip (tests/emulator/console/machine/io_test.cpp);
// the record sizes by static_asserts beside their definitions.
#include "emulator/console/emu_config.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace emu;

// emuSetDefaults puts back every field of this system's values (emuConfigDefaults) and
// both port types, whatever the record held.
TEST(EmuRecords, SetDefaultsRestoresEveryField) {
  std::memset(&emuConfig, 0xA5, sizeof emuConfig);
  emuPortTypes[0] = emuPortTypes[1] = EMU_PORT_MULTITAP;
  emuSetDefaults();
  EXPECT_TRUE(emuConfig == emuConfigDefaults);
  EXPECT_EQ(emuPortTypes[0], EMU_PORT_PAD);
  EXPECT_EQ(emuPortTypes[1], EMU_PORT_PAD);
}

TEST(EmuRecords, WorkRamByteOrder) {
  // The host byte at offset 0xFC22 is the emulated byte at 0xFFFC23; mirrors map alike.
  EXPECT_EQ(emuWorkRamByteOffset(0xFFFC23), 0xFC22u);
  EXPECT_EQ(emuWorkRamByteOffset(0xFFFC22), 0xFC23u);
  EXPECT_EQ(emuWorkRamByteOffset(0xE0FC23), 0xFC22u);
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

} // namespace
