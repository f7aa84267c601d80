// Runs tests/roms/m68k/families.s, a self-checking program over every instruction family,
// on the test bus until it reports through its mailbox (the logging device).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/emulator/m68k/m68k_cases.h"

#ifndef M68K_ROM_DIR
#error "M68K_ROM_DIR must name the folder of the assembled test programs"
#endif

namespace emu::test {
namespace {

TEST(FamiliesProgram, EveryCheckPassesAndTheChecksumHolds) {
  const std::string path = std::string(M68K_ROM_DIR) + "/families.bin";
  std::ifstream f(path, std::ios::binary);
  ASSERT_TRUE(f) << "assembled program missing: " << path;
  const std::vector<uint8_t> image((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GT(image.size(), 0x400u);
  ASSERT_LE(image.size(), 0x6000u) << "the program would overlap its data area";
  busReset();
  for (size_t i = 0; i < image.size(); ++i) poke8(static_cast<uint32_t>(i), image[i]);
  m68kReset();
  // Up to 60 frames of 262 lines; the program needs far less.
  for (int frame = 0; frame < 60 && TestBus::log.size() < 4 && !m68k.stopped; ++frame) {
    m68k.cycles = 0;
    for (uint32_t line = 1; line <= 262 && TestBus::log.size() < 4 && !m68k.stopped; ++line) m68kRun(line * 3420);
  }
  std::vector<uint32_t> words;
  for (const BusEvent& b : TestBus::log) {
    ASSERT_EQ(b.op, kWrite16);
    words.push_back(b.data);
  }
  ASSERT_GE(words.size(), 2u) << "no report; pc " << std::hex << m68k.pc;
  const uint32_t first = (words[0] << 16) | words[1];
  ASSERT_NE(first >> 20, 0xBADu) << "check " << (first & 0xFFFF) << " failed";
  ASSERT_EQ(words.size(), 4u);
  const uint32_t checks = (words[2] << 16) | words[3];
  EXPECT_EQ(checks, 73u) << "checks run";
  EXPECT_EQ(first, 0x65B535C2u) << "checksum 0x" << std::hex << first;
  EXPECT_EQ(m68k.stopped, 1u) << "ends in STOP";
}

}  // namespace
}  // namespace emu::test
