// The demo cartridge's image: header, vectors, size, the two region builds, and the error
// vectors that record their number and PC in the mailbox and halt.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tests/content/support/cart_runner.h"

namespace {

using namespace carttest;

uint32_t be32(const std::vector<uint8_t>& rom, size_t at) {
  return uint32_t(rom[at]) << 24 | uint32_t(rom[at + 1]) << 16 | uint32_t(rom[at + 2]) << 8 | rom[at + 3];
}

std::string field(const std::vector<uint8_t>& rom, size_t at, size_t n) {
  std::string s(rom.begin() + long(at), rom.begin() + long(at + n));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(CartridgeImage, HeaderVectorsAndRegions) {
  const std::vector<uint8_t> ntsc = readOrEmpty(PELLMORA_DEMO_ROM), pal = readOrEmpty(PELLMORA_DEMO_ROM_PAL);
  ASSERT_GT(ntsc.size(), 0x200u);
  ASSERT_EQ(ntsc.size(), pal.size());
  EXPECT_LT(ntsc.size(), 65536u);
  EXPECT_EQ(ntsc.size() % 2, 0u);
  EXPECT_EQ(be32(ntsc, 0), 0x00FFEF00u) << "the stack starts below the object slots";
  EXPECT_EQ(be32(ntsc, 4), 0x200u) << "the reset entry follows the header";
  EXPECT_EQ(be32(ntsc, 0x1A4), ntsc.size() - 1) << "ROM end in the header";
  EXPECT_EQ(field(ntsc, 0x1F0, 16), "JUE");
  EXPECT_EQ(field(pal, 0x1F0, 16), "E");
  EXPECT_EQ(field(ntsc, 0x190, 16), "J");
  // The builds differ only in the region field.
  size_t differ = 0;
  for (size_t i = 0; i < ntsc.size(); ++i)
    if (ntsc[i] != pal[i]) {
      ++differ;
      EXPECT_TRUE(i >= 0x1F0 && i < 0x200) << "byte 0x" << std::hex << i;
    }
  EXPECT_GT(differ, 0u);
  // Every exception vector but the vertical interrupt goes to its own stub.
  std::set<uint32_t> targets;
  for (uint32_t v = 2; v < 64; ++v) {
    const uint32_t to = be32(ntsc, 4 * v);
    EXPECT_GE(to, 0x200u) << v;
    EXPECT_LT(to, ntsc.size()) << v;
    if (v != 30) targets.insert(to);
  }
  EXPECT_EQ(targets.size(), 61u);
}

TEST(CartridgeImage, PalBuildRunsAtFiftyFrames) {
  CartRunner cart;
  ASSERT_TRUE(cart.load(PELLMORA_DEMO_ROM_PAL));
  int64_t samples = 0;
  for (uint32_t f = 0; f < 100 && cart.phase() != MB_PHASE_TITLE; ++f) cart.frame();
  ASSERT_EQ(cart.phase(), uint32_t(MB_PHASE_TITLE));
  cart.tap(PAD1, A);
  cart.resetOverruns();
  for (uint32_t f = 0; f < 600; ++f) {
    cart.frame();
    samples += cart.lastSamples();
    ASSERT_LE(cart.lastSamples(), emu::EMU_MAX_FRAME_SAMPLES);
  }
  EXPECT_EQ(cart.phase(), uint32_t(MB_PHASE_PLAY));
  EXPECT_EQ(cart.fault(), 0u);
  EXPECT_EQ(cart.overruns(), 0u);
  // 48 kHz over a frame of 313 lines of 3420 master clocks at 53.203424 MHz.
  EXPECT_NEAR(double(samples) / 600, 48000.0 * 313 * 3420 / 53203424.0, 2.0);
  // The timer steps once per second of the machine's own frames.
  const int32_t before = cart.single(zv::ZV_TIMER);
  cart.frames(50);
  EXPECT_EQ(before - cart.single(zv::ZV_TIMER), before % 16 == 0 ? 7 : 1);
}

// An instruction patched over the reset entry stops the program in the matching vector.
TEST(CartridgeImage, ErrorVectorsRecordTheirNumberAndPc) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint32_t vector;
    uint32_t pcMin, pcMax;  // stacked PC
  } cases[] = {
      {"illegal", {0x4A, 0xFC}, 4, 0x200, 0x200},
      {"line A", {0xA0, 0x00}, 10, 0x200, 0x200},
      {"line F", {0xF0, 0x00}, 11, 0x200, 0x200},
      {"trap 0", {0x4E, 0x40}, 32, 0x202, 0x202},
      {"divide by zero", {0x70, 0x00, 0x80, 0xC0}, 5, 0x204, 0x204},  // moveq #0,d0; divu d0,d0
      // move.w 0xFF0001,d0: a word read at an odd address (the stacked PC is approximate).
      {"address error", {0x30, 0x39, 0x00, 0xFF, 0x00, 0x01}, 3, 0x200, 0x20A},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> rom = readOrEmpty(PELLMORA_DEMO_ROM);
    ASSERT_GT(rom.size(), 0x210u);
    std::memcpy(&rom[0x200], c.code.data(), c.code.size());
    CartRunner cart;
    ASSERT_TRUE(cart.loadImage(rom)) << c.name;
    cart.frames(3);
    EXPECT_EQ(cart.fault(), c.vector) << c.name;
    const uint32_t pc = cart.mailWord(MB_FAULT_PC) << 16 | cart.mailWord(MB_FAULT_PC + 2);
    EXPECT_GE(pc, c.pcMin) << c.name;
    EXPECT_LE(pc, c.pcMax) << c.name;
    // Halted: the frame counter never starts.
    cart.frames(3);
    EXPECT_EQ(cart.mailWord(MB_FRAME), 0u) << c.name;
  }
}

} // namespace
