// Real programs on both processors, driven line by line the way the frame scheduler runs
// them (68000 to the line end, then the Z80 while it may run).
#include <fstream>
#include <iterator>

#include "machine_test_fixture.h"
#include "tests/support/ci_skip.h"

namespace emu::machinetest {
namespace {

std::vector<uint8_t> readProgram(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MachineProgram, Z80HandOverThroughTheBusRegisters) {
  const std::vector<uint8_t> rom = readProgram(MACHINE_ROM_DIR "/z80_handover.bin");
  if (rom.size() < 0x200) return testsupport::skipOrFailWhenCi("test program z80_handover.bin was not built");
  bootMachine(rom);
  m68k.cycles = 0;
  uint32_t t = 0;
  for (int line = 0; line < 262 && !workRam[emuWorkRamByteOffset(0xFF0001)]; ++line) {
    t += EMU_LINE_CLOCKS;
    m68kRun(t);
    z80BusRun(t);
  }
  ASSERT_EQ(workRam[emuWorkRamByteOffset(0xFF0001)], 1) << "the 68000 never saw the Z80's marker";
  EXPECT_EQ(m68k.stopped, 0u);
  EXPECT_EQ(zbank, 0xFF8000u);
  EXPECT_EQ(psg.latch, 1u) << "the Z80 reached the PSG";
  EXPECT_EQ(zstate, 3);
  uint16_t status;
  std::memcpy(&status, workRam + 2, 2);
  EXPECT_EQ(status & 0x100, 0) << "bus granted again";
  EXPECT_EQ(z80State.halt, 1);
}

} // namespace
} // namespace emu::machinetest
