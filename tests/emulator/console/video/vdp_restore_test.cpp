// Video section of a machine-state image.
#include "tests/emulator/console/video/vdp_fixture.h"

namespace emu::vdptest {
namespace {

class VdpRestore : public VdpTest {
 protected:
  // Exactly one section long and all zero; a test fills in only the fields it needs.
  std::vector<uint8_t> image = std::vector<uint8_t>(VDP_STATE_BYTES, 0);

  // The image is little-endian whatever the host: 0x1234 is stored as 0x34, 0x12.
  void put16(size_t off, uint16_t v) {
    image[off] = static_cast<uint8_t>(v);
    image[off + 1] = static_cast<uint8_t>(v >> 8);
  }
  void put32(size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) image[off + i] = static_cast<uint8_t>(v >> (8 * i));
  }
};

// The memories lie back to back: 1024 bytes of SAT cache, 65536 of VRAM up to 66560, 128 each of
// CRAM and VSRAM, then 32 registers from 66816 to 66848.
TEST_F(VdpRestore, AppliesMemoriesRegistersAndControlState) {
  put16(0, 0x1234);              // SAT cache word 0
  put16(1024 + 0x200, 0xBEEF);   // VRAM word at 0x0200
  put16(66560 + 2 * 5, 0x0123);  // CRAM entry 5
  put16(66688 + 2 * 7, 0x0345);  // VSRAM entry 7
  image[66816 + 1] = 0x74;       // register 1: mode 5, display, VINT enable, DMA enable
  image[66816 + 12] = 0x81;      // 320 pixels
  image[66816 + 15] = 0x02;
  put16(66848, 0x4321);
  image[66852] = 0x03;
  put16(66854, 0x0089);
  put32(66860, 2);
  // Entries are two bytes each, so offset 4 is entry 2, the one the ring index above selects.
  put16(66864 + 4, 0xAAAA);
  image[66872] = 0x12;
  image[66874] = 0x20;
  put32(66882, 0xFFFFFFFFu);

  ASSERT_EQ(vdpRestoreState(image.data(), image.size()), VDP_STATE_BYTES);
  EXPECT_EQ(vdpSatCache[0], 0x1234);
  EXPECT_EQ(vdpVram[0x100], 0xBEEF);
  EXPECT_EQ(vdpCram[5], 0x0123);
  EXPECT_EQ(vdpVsram[7], 0x0345);
  EXPECT_EQ(vdpDataWrite16, &vdpWriteWordM5);
  EXPECT_EQ(vdp.slotTable, vdpSlotsH40);
  EXPECT_EQ(vdp.address, 0x4321);
  EXPECT_EQ(vdp.code, 0x03);
  // Derived again from the restored code: 3 is not below 3, so the flag is 0.
  EXPECT_EQ(vdp.fifoByteAccess, 0u);
  EXPECT_EQ(vdp.fifoIndex, 2u);
  EXPECT_EQ(vdp.fifo[2], 0xAAAA);
  EXPECT_EQ(hintCounter, 0x12);
  EXPECT_EQ(vdp.vIntPending, 0x20);
  EXPECT_EQ(vdp.status, 0x0088);  // PAL bit follows the machine, not the image
  EXPECT_EQ(vdp.cachedControl, -1);
  EXPECT_EQ(vdp.dirtyCount, VDP_TILES);
  // Needs both the pending flag 0x20 and the enable bit 0x20 within register 1's 0x74.
  EXPECT_EQ(vdpIrqLevel(), 6u);
}

TEST_F(VdpRestore, MasksRingIndexAndColourWords) {
  put32(66860, 0xFFFFFFF5u);
  for (uint32_t i = 0; i < 64; ++i) put16(66560 + 2 * i, 0xFFFF);
  ASSERT_EQ(vdpRestoreState(image.data(), image.size()), VDP_STATE_BYTES);
  // Only the low two bits survive: 0xFFFFFFF5 & 3 = 1.
  EXPECT_EQ(vdp.fifoIndex, 1u);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(vdpCram[i], 0x1FF) << i;
  // The ring is used with the masked index.
  vdpWriteReg(1, 0x44, 0);
  command(VDP_CD_CRAM_READ, 0);
  // Placed in entry 1, so the read finds it only through the masked index: 0x8421 & 0xF111 =
  // 0x8001.
  vdp.fifo[1] = 0x8421;
  EXPECT_EQ(vdpDataRead16(), 0x0EEE | 0x8001);
}

TEST_F(VdpRestore, ShortSectionIsRejectedUntouched) {
  // The image holds 0 here, so even a partial restore would wipe this marker.
  vdpVram[0] = 0x5555;
  EXPECT_EQ(vdpRestoreState(image.data(), VDP_STATE_BYTES - 1), 0u);
  EXPECT_EQ(vdpRestoreState(nullptr, VDP_STATE_BYTES), 0u);
  EXPECT_EQ(vdpVram[0], 0x5555);
}

}  // namespace
}  // namespace emu::vdptest
