// The capture writes the layout the restore reads, field by field: an image built from
// named fields (the restore tests' own builder) restored and captured again gives those
// fields back at their offsets; out-of-range values come back as the restore keeps them.
#include <gtest/gtest.h>

#include "emulator/console/state_capture_internal.h"
#include "tests/content/support/cart_runner.h"
#include "tests/emulator/console/machine/machine_state_builder.h"

namespace {

using emu::machinetest::StateImageBuilder;

// Pins the byte layout of a captured state by loading a built image, capturing it at once and
// reading single fields at their offsets. roundTrip carries that path for the first two tests, and
// le32 and le16 decode the bytes low byte first on any host. No frame runs between load and
// capture, so a changed value comes from one of those two steps. SetUp loads a cartridge for each
// test because a capture is refused without a machine, which the last test shows by stopping it.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// Returns 32 bits so that a probe of any width compares as one type. Bytes 0xEF, 0xBE give 0xBEEF.
uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }

class StateCapture : public ::testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, so no test runs without its
  // cartridge.
  void SetUp() override { ASSERT_TRUE(cart_.load(PELLMORA_DEMO_ROM)); }
  std::vector<uint8_t> roundTrip(StateImageBuilder& b) {
    // EXPECT is needed in place of ASSERT, which returns without a value and so does not compile
    // in a function that returns a vector. After a failure the test goes on with the bytes it has.
    EXPECT_EQ(emu::emuLoadState(b.bytes().data(), uint32_t(b.bytes().size())), 1);
    std::vector<uint8_t> out(emu::STATE_IMAGE_BYTES_TABLE);
    EXPECT_EQ(emu::emuCaptureState(out.data(), out.size()), out.size());
    return out;
  }
  carttest::CartRunner cart_;
};

// Gives the fields values that differ from their neighbours where possible, so that a shifted or
// swapped field shows up under its probe's name.
TEST_F(StateCapture, NamedFieldsComeBackAtTheirOffsets) {
  StateImageBuilder b;
  b.workRamWord(0xFF1234, 0xBEEF).z80RamByte(0x0123, 0x5A).z80Bus(3, 0x00FF8000).ioReg(2, 0x40).ioReg(9, 0x20);
  b.vdpReg(1, 0x74).vdpReg(12, 0x81).vdpReg(15, 0x02).cram(5, 0x1A5).vramWord(0x2468, 0x1357).fifoIndex(2);
  // SR 0x2000 sets the 68000's supervisor bit, and in that mode A7 is the supervisor stack
  // pointer. A7 and SSP therefore carry the same address, while USP keeps a different one.
  b.d(3, 0x12345678).a(5, 0x00FF1234).a(7, 0x00FFEE00).pc(0x000204).sr(0x2000).usp(0x00001000).ssp(0x00FFEE00);
  b.m68kCycles(4321).intLevel(0x600).stopped(1);
  b.z80Slot(0, 0x0038).z80Slot(4, 0x1FF0).z80Byte(52 + 5, 1);  // pc, sp, interrupt mode 1
  b.cartPage(1, 0);  // the image's own pages are 0..63; a ROM under 64 KB mirrors them all to 0
  const std::vector<uint8_t> out = roundTrip(b);
  const size_t m68k = b.m68kAt(), z80 = b.z80At(), cartAt = b.cartAt();
  // Offsets count from the start of the image. Arrays add index times element size: D3 lies 3 * 4
  // = 12 bytes into the data registers and CRAM 5 lies 5 * 2 = 10 bytes into the colours. In the
  // video block, VRAM starts at 1024 and its 65536 bytes end at 66560, where the colours begin.
  struct Probe {
    const char* name;
    size_t at;
    uint32_t bytes;  // 1, 2 or 4
    uint32_t value;
  } probes[] = {
      {"work RAM word", emu::STATE_WORK_RAM + 0x1234, 2, 0xBEEF},
      {"Z80 RAM byte", emu::STATE_Z80_RAM + 0x0123, 1, 0x5A},
      {"Z80 bus state", emu::STATE_Z80_BUS_STATE, 1, 3},
      {"Z80 bank", emu::STATE_Z80_BANK, 4, 0x00FF8000},
      {"I/O data port 2", emu::STATE_IO_REGS + 2, 1, 0x40},
      {"I/O serial control", emu::STATE_IO_REGS + 9, 1, 0x20},
      {"VDP register 12", emu::STATE_VIDEO + 66816 + 12, 1, 0x81},
      {"VDP register 15", emu::STATE_VIDEO + 66816 + 15, 1, 0x02},
      {"CRAM 5", emu::STATE_VIDEO + 66560 + 10, 2, 0x1A5},
      {"VRAM word", emu::STATE_VIDEO + 1024 + 0x2468, 2, 0x1357},
      {"FIFO index", emu::STATE_VIDEO + 66860, 4, 2},
      {"sound layout flag", emu::STATE_SOUND, 1, 0},
      {"D3", m68k + emu::STATE_M68K_D + 12, 4, 0x12345678},
      {"A5", m68k + emu::STATE_M68K_A + 20, 4, 0x00FF1234},
      {"A7", m68k + emu::STATE_M68K_A + 28, 4, 0x00FFEE00},
      {"PC", m68k + emu::STATE_M68K_PC, 4, 0x204},
      {"SR", m68k + emu::STATE_M68K_SR, 2, 0x2000},
      {"USP", m68k + emu::STATE_M68K_USP, 4, 0x1000},
      {"SSP", m68k + emu::STATE_M68K_SSP, 4, 0x00FFEE00},
      {"68000 cycles", m68k + emu::STATE_M68K_CYCLES, 4, 4321},
      {"interrupt level", m68k + emu::STATE_M68K_INT_LEVEL, 4, 0x600},
      {"stopped", m68k + emu::STATE_M68K_STOPPED, 4, 1},
      {"Z80 PC", z80 + 0, 4, 0x0038},
      {"Z80 SP", z80 + 4, 4, 0x1FF0},
      {"Z80 interrupt mode", z80 + 57, 1, 1},
      {"cartridge page 1", cartAt + 1, 1, 0},
      {"cartridge page 2 (mirrored)", cartAt + 2, 1, 0},
  };
  for (const Probe& p : probes) {
    // The width must match the field, because reading a two-byte field as four bytes would pull
    // its neighbour into the value.
    const uint32_t got = p.bytes == 1 ? out[p.at] : (p.bytes == 2 ? le16(out, p.at) : le32(out, p.at));
    EXPECT_EQ(got, p.value) << p.name;
  }
}

TEST_F(StateCapture, ValuesTheRestoreMasksComeBackMasked) {
  StateImageBuilder b;
  // Each value has bits outside the range its field keeps. The bank 0x12345678, for instance,
  // comes back as 0x340000 after the mask 0xFF8000, and the stopped value 0xFF comes back as 3.
  b.z80Bus(0xFD, 0x12345678).fifoIndex(0xFFFFFFFF).cram(7, 0xFFFF).intLevel(0xFFFF).stopped(0xFF);
  b.z80Slot(0, 0xABCD1234);
  const std::vector<uint8_t> out = roundTrip(b);
  EXPECT_EQ(out[emu::STATE_Z80_BUS_STATE], 1);
  EXPECT_EQ(le32(out, emu::STATE_Z80_BANK), 0x12345678u & 0xFF8000u);
  EXPECT_EQ(le32(out, emu::STATE_VIDEO + 66860), 3u);
  EXPECT_EQ(le16(out, emu::STATE_VIDEO + 66560 + 14), 0x1FFu);
  EXPECT_EQ(le32(out, b.m68kAt() + emu::STATE_M68K_INT_LEVEL), 0x700u);
  EXPECT_EQ(le32(out, b.m68kAt() + emu::STATE_M68K_STOPPED), 3u);
  EXPECT_EQ(le32(out, b.z80At()), 0x1234u);
  // And a second round trip changes nothing more.
  std::vector<uint8_t> again(out.size());
  // Values that were masked once already fit, so loading the capture and capturing again must give
  // identical bytes.
  ASSERT_EQ(emu::emuLoadState(out.data(), uint32_t(out.size())), 1);
  ASSERT_EQ(emu::emuCaptureState(again.data(), again.size()), again.size());
  EXPECT_TRUE(again == out);
}

TEST_F(StateCapture, RefusesWithoutRoomOrMachine) {
  std::vector<uint8_t> out(emu::STATE_IMAGE_BYTES_TABLE, 0xEE);
  EXPECT_EQ(emu::emuCaptureState(nullptr, out.size()), 0u);
  // One byte too few is refused before anything is written; the loop below finds the 0xEE filling
  // intact.
  EXPECT_EQ(emu::emuCaptureState(out.data(), out.size() - 1), 0u);
  for (uint8_t v : out) ASSERT_EQ(v, 0xEE);
  // A larger buffer takes the image and nothing past it.
  std::vector<uint8_t> roomy(out.size() + 10, 0xEE);
  // The result is the size of the image, not of the buffer, so a caller learns how many bytes are
  // valid.
  EXPECT_EQ(emu::emuCaptureState(roomy.data(), roomy.size()), out.size());
  for (size_t i = out.size(); i < roomy.size(); ++i) EXPECT_EQ(roomy[i], 0xEE);
  // cart_ still exists after this, but its machine is gone, and the capture must return 0 and
  // leave the buffer alone.
  emu::emuStop();
  std::vector<uint8_t> stopped(emu::STATE_IMAGE_BYTES_TABLE, 0xEE);
  EXPECT_EQ(emu::emuCaptureState(stopped.data(), stopped.size()), 0u);
  for (uint8_t v : stopped) ASSERT_EQ(v, 0xEE);
}

} // namespace
