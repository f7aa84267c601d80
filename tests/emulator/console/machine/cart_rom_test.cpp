// Cartridge image: sizing, padding and mirroring, header parsing, region detection, the
// bank registers and the cartridge section of a state image.
//
// Still wanted: a second-cartridge mapping never applies here, so no case for it.
#include "machine_test_fixture.h"

namespace emu::machinetest {
namespace {

// One above the largest byte value, so it can only act as a tag and never equal a byte that was
// really read.
constexpr uint32_t kOpen = 0x100;  // expected: the open-bus byte at the program counter
constexpr uint32_t kFill = 0xFF;

// With fromRom set, expected is a file offset to pass through romPattern. Otherwise it is either
// the literal fill byte or the kOpen tag, which the test turns into a byte itself.
struct SizeCase {
  const char* name;
  uint32_t romSize;
  uint32_t address;
  uint32_t expected;  // a file offset of the pattern (< 0x100 tagged), kFill or kOpen
  bool fromRom;       // expected is the pattern at this file offset
};

class RomSizing : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RomSizing, ByteReadThroughTheMap) {
  const SizeCase& c = GetParam();
  bootMachine(makeRom(c.romSize));
  enterSlice(100, 100000);
  const uint32_t got = m68kReadByte(c.address);
  uint32_t want = c.expected;
  // Open bus returns the half of the word at the program counter, here 0x200, that the address
  // selects: 0x400000 gives the byte at 0x200 and 0x7FFFFF the byte at 0x201.
  if (c.fromRom) want = romPattern(c.expected);
  else if (c.expected == kOpen) want = romPattern(0x200 | (c.address & 1));
  EXPECT_EQ(got, want);
  // Open-bus addresses must answer without stopping the 68000.
  EXPECT_EQ(m68k.stopped, 0u);
}

// Images are padded with 0xFF to a power of two of at least 64 KB and then mirrored below 4 MB.
// 1.5 MB becomes 2 MB, so 0x300005 & 0x1FFFFF reads offset 0x100005. 0x10001 bytes become 128 KB,
// so 0x020010 reads 0x000010. 0x1000 bytes become 64 KB, so 0x11F000 reads offset 0xF000, which is
// fill. Above 4 MB, a 4 MB image leaves open bus, while a 6 MB image is filled up to 8 MB.
INSTANTIATE_TEST_SUITE_P(
    Cart, RomSizing,
    ::testing::Values(
        SizeCase{"mb1_first_block", 0x100000, 0x000123, 0x000123, true},
        SizeCase{"mb1_mirrors_at_1mb", 0x100000, 0x100123, 0x000123, true},
        SizeCase{"mb1_mirrors_at_3mb", 0x100000, 0x3F0010, 0x0F0010, true},
        SizeCase{"mb1_last_byte", 0x100000, 0x0FFFFF, 0x0FFFFF, true},
        SizeCase{"mb1_5_last_byte", 0x180000, 0x17FFFF, 0x17FFFF, true},
        SizeCase{"mb1_5_padded_with_ff", 0x180000, 0x180000, kFill, false},
        SizeCase{"mb1_5_pad_reaches_2mb", 0x180000, 0x1FFFFF, kFill, false},
        SizeCase{"mb1_5_mirrored_once", 0x180000, 0x300005, 0x100005, true},
        SizeCase{"mb1_5_mirrored_pad", 0x180000, 0x380000, kFill, false},
        SizeCase{"mb4_last_byte", 0x400000, 0x3FFFFF, 0x3FFFFF, true},
        SizeCase{"mb4_open_bus_above_even", 0x400000, 0x400000, kOpen, false},
        SizeCase{"mb4_open_bus_above_odd", 0x400000, 0x7FFFFF, kOpen, false},
        SizeCase{"mb6_upper_part_direct", 0x600000, 0x400000, 0x400000, true},
        SizeCase{"mb6_upper_part_end", 0x600000, 0x5FFFFF, 0x5FFFFF, true},
        SizeCase{"mb6_fill_up_to_8mb", 0x600000, 0x600000, kFill, false},
        SizeCase{"mb6_fill_last", 0x600000, 0x7FFFFF, kFill, false},
        // An odd image used to lose its last byte in the swap and the fill.
        SizeCase{"odd_keeps_last_byte", 0x10001, 0x010000, 0x010000, true},
        SizeCase{"odd_pad_byte", 0x10001, 0x010001, kFill, false},
        SizeCase{"odd_mirrors_at_128k", 0x10001, 0x020010, 0x000010, true},
        SizeCase{"odd_small_last_byte", 0xFFFF, 0x00FFFE, 0x00FFFE, true},
        SizeCase{"odd_small_pad", 0xFFFF, 0x00FFFF, kFill, false},
        SizeCase{"tiny_fill_inside_64k", 0x1000, 0x11F000, kFill, false},
        SizeCase{"tiny_first_bytes", 0x1000, 0x0F0123, 0x000123, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Cart, WordReadsAreBigEndianAndWritesToRomVanish) {
  bootMachine(makeRom(0x20000));
  enterSlice(0, 1000);
  EXPECT_EQ(m68kRead16(0x000300), romWordAt(0x300));
  // One word write and one byte write to its low half: the word read back covers both bytes, so
  // either write getting through would show.
  m68kWrite16(0x000300, 0x1234);
  m68kWriteByte(0x000301, 0x56);
  EXPECT_EQ(m68kRead16(0x000300), romWordAt(0x300));
  EXPECT_EQ(m68k.stopped, 0u);
}

TEST(Cart, OpenBusWordIsTheWordAtTheProgramCounter) {
  bootMachine(makeRom(0x400000));
  enterSlice(0, 1000, 0x001234);
  // The two addresses are the first and last words of the open area. Both give the same word,
  // since it depends on the program counter passed to enterSlice and not on the address.
  EXPECT_EQ(m68kRead16(0x400000), romWordAt(0x1234));
  EXPECT_EQ(m68kRead16(0x7FFFFE), romWordAt(0x1234));
}

// A small image loaded after a 6 MB one once left the old upper part in place, and
// instruction fetches from 0x400000-0x7FFFFF read it directly.
TEST(Cart, SmallImageAfterALargeOneLeavesNoOldBytesAbove4Mb) {
  bootMachine(makeRom(0x600000));
  // Proves that the large image really put other bytes here; without it the checks after the
  // second load could pass without testing anything.
  ASSERT_NE(m68kDirectRead16(0x400000), 0xFFFFu);
  bootMachine(makeRom(0x100000));
  // The first word of the old upper part, its last word, and the last word below 8 MB.
  EXPECT_EQ(m68kDirectRead16(0x400000), 0xFFFFu);
  EXPECT_EQ(m68kDirectRead16(0x5FFFFE), 0xFFFFu);
  EXPECT_EQ(m68kDirectRead16(0x7FFFFE), 0xFFFFu);
}

TEST(Cart, ImageLargerThanTheBufferIsCut) {
  // The return value and romSize must both report the bytes kept, not the 4096 extra ones passed
  // in, and the mask must follow the kept size.
  std::vector<uint8_t> rom(CART_BUFFER_BYTES + 4096, 0x11);
  EXPECT_EQ(cartLoadImage(rom.data(), int32_t(rom.size())), int32_t(CART_BUFFER_BYTES));
  EXPECT_EQ(romSize, CART_BUFFER_BYTES);
  EXPECT_EQ(romMask, CART_BUFFER_BYTES - 1);
}

TEST(Cart, NullOrEmptyImageLoadsNothing) {
  // Loads a real image first, so that romSize has a value which the refused loads could disturb.
  bootMachine(makeRom(0x20000));
  const uint32_t size = romSize;
  const uint8_t one = 0;
  EXPECT_EQ(cartLoadImage(nullptr, 100), 0);
  // The pointer is valid here, so only the zero or negative length can cause the refusal.
  EXPECT_EQ(cartLoadImage(&one, 0), 0);
  EXPECT_EQ(cartLoadImage(&one, -5), 0);
  EXPECT_EQ(romSize, size);
}

// [SECTION] Header

TEST(CartHeader, ShortImageParsesAsIfPaddedWithFf) {
  // Exactly 0x180 bytes on the heap: reading the header from the image itself would run
  // past it (the sanitizer build reports that).
  std::vector<uint8_t> image(0x180, 'A');
  // 0x180 bytes end right after the overseas name. The console name at 0x100 is therefore real
  // data, while the checksum at 0x18E and the region field lie beyond the end and read as 0xFF.
  emuParseRomHeader(image.data(), image.size());
  EXPECT_STREQ(cartHeader.consoleName, "AAAAAAAAAAAAAAAA");
  EXPECT_EQ(uint8_t(cartHeader.region[0]), 0xFF);
  EXPECT_EQ(cartHeader.checksum, 0xFFFF);
  // Detection also takes the overrides in emuConfig into account, so they are set to their
  // defaults first. A region field of 0xFF bytes then names no region and falls back to USA, like
  // a blank one.
  emuSetDefaults();
  emuDetectRegion(image.data(), image.size());
  EXPECT_EQ(cartRegionCode, CART_REGION_USA);

  // Through the load: the header comes from the filled buffer.
  bootMachine(image);
  EXPECT_EQ(sram.on, 1);  // no marker, small ROM: RAM at 2 MB
  EXPECT_EQ(sram.start, 0x200000u);
}

TEST(CartHeader, NamesSqueezeSpacesAndKeepAllFortyEightCharacters) {
  std::vector<uint8_t> rom = makeRom(0x10000);
  // The full 48 characters without a space leave nothing to squeeze. The last one is 'a' + 47 % 26
  // = 'a' + 21, which is 'v'.
  for (int i = 0; i < 48; ++i) rom[0x120 + i] = uint8_t('a' + i % 26);
  const char* overseas = "BIG   GAME  ";
  // The literal has 12 characters, and spaces fill the rest of the field. Each run of spaces
  // shrinks to one, and the trailing run is kept as a single space, hence "BIG GAME " below.
  for (int i = 0; i < 48; ++i) rom[0x150 + i] = i < 12 ? uint8_t(overseas[i]) : ' ';
  // The checksum is stored high byte first, so 0x12 and 0x34 must parse as 0x1234 whatever the
  // host's byte order.
  rom[0x18E] = 0x12;
  rom[0x18F] = 0x34;
  // Copies exactly the 16 characters of the field; the literal's terminating zero stays out of the
  // image.
  std::memcpy(&rom[0x190], "J6              ", 16);
  emuParseRomHeader(rom.data(), rom.size());
  EXPECT_EQ(std::strlen(cartHeader.domesticName), 48u);
  EXPECT_EQ(cartHeader.domesticName[47], 'v');
  EXPECT_STREQ(cartHeader.overseasName, "BIG GAME ");
  EXPECT_EQ(cartHeader.checksum, 0x1234);
  EXPECT_EQ(cartHeader.sixButton, 1);
}

// [SECTION] Region

struct RegionCase {
  const char* name;
  const char* field;
  uint8_t code;
  uint8_t pal;
};

class Region : public ::testing::TestWithParam<RegionCase> {};

TEST_P(Region, CodeTimingAndVersionRegister) {
  const RegionCase& c = GetParam();
  bootMachine(makeRom(0x10000, c.field));
  EXPECT_EQ(cartRegionCode, c.code);
  EXPECT_EQ(palFlag, c.pal);
  EXPECT_EQ(cartMasterClock, c.pal ? EMU_MASTER_CLOCK_PAL_HZ : EMU_MASTER_CLOCK_NTSC_HZ);
  enterSlice(0, 1000);
  // The version register shows the region code with bit 5 set as well, so Europe reads 0xC0 | 0x20
  // = 0xE0.
  EXPECT_EQ(m68kReadByte(0xA10001), uint32_t(c.code | 0x20));
  m68kWriteByte(0xA10001, 0x0F);  // the version register ignores writes
  EXPECT_EQ(m68kReadByte(0xA10001), uint32_t(c.code | 0x20));
}

// When several regions are named, USA wins, then Japan, then Europe. A hex digit is a set of bits:
// 1 Japan, 2 Japan PAL, 4 USA, 8 Europe. So A (8 + 2) gives Europe and F gives USA. The letter E
// means Europe and is not read as the digit 0xE, whose bit 4 would choose USA. In the last row the
// E is the fifth character, so the field counts as blank.
INSTANTIATE_TEST_SUITE_P(
    Cart, Region,
    ::testing::Values(RegionCase{"usa_wins_over_japan_and_europe", "JUE", 0x80, 0},
                      RegionCase{"europe_letter", "E", 0xC0, 1},
                      RegionCase{"japan_letter", "J", 0x00, 0},
                      RegionCase{"korea_is_japan_timing", "K", 0x00, 0},
                      RegionCase{"japan_beats_europe", "EJ", 0x00, 0},
                      RegionCase{"lower_case_letters", "e", 0xC0, 1},
                      RegionCase{"hex_8_is_europe", "8", 0xC0, 1},
                      RegionCase{"hex_1_is_japan", "1", 0x00, 0},
                      RegionCase{"hex_2_is_japan_pal", "2", 0x40, 1},
                      RegionCase{"hex_4_is_usa", "4", 0x80, 0},
                      RegionCase{"hex_A_is_europe", "A", 0xC0, 1},
                      RegionCase{"hex_F_is_usa", "F", 0x80, 0},
                      RegionCase{"raw_value_8", "\x08", 0xC0, 1},
                      RegionCase{"blank_field_is_usa", "", 0x80, 0},
                      RegionCase{"only_four_characters_count", "    E", 0x80, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// In each override 0 leaves the detected value alone. For display and clock, 1 is NTSC and 2 is
// PAL; region has its own numbering, with 2 for Europe and 4 for Japan PAL.
struct OverrideCase {
  const char* name;
  uint8_t region, display, clock;
  uint8_t code, pal;
  uint32_t masterClock;
};

class RegionOverride : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(RegionOverride, ReplacesTheHeader) {
  const OverrideCase& c = GetParam();
  // The header says USA, so a result other than 0x80, NTSC can only come from an override.
  const std::vector<uint8_t> rom = makeRom(0x10000, "U");
  // Must come before the assignments below, since restoring the defaults afterwards would wipe
  // them out.
  emuSetDefaults();
  emuConfig.regionOverride = c.region;
  emuConfig.displayOverride = c.display;
  emuConfig.clockOverride = c.clock;
  emuDetectRegion(rom.data(), rom.size());
  EXPECT_EQ(cartRegionCode, c.code);
  EXPECT_EQ(palFlag, c.pal);
  EXPECT_EQ(cartMasterClock, c.masterClock);
}

// The three settings act separately. A display override changes palFlag only: Europe with an NTSC
// display keeps code 0xC0 and the PAL clock. A clock override leaves both the code and palFlag as
// they were. Region 9 is no valid choice, so the header's USA stands.
INSTANTIATE_TEST_SUITE_P(
    Cart, RegionOverride,
    ::testing::Values(OverrideCase{"europe", 2, 0, 0, 0xC0, 1, EMU_MASTER_CLOCK_PAL_HZ},
                      OverrideCase{"japan_pal", 4, 0, 0, 0x40, 1, EMU_MASTER_CLOCK_PAL_HZ},
                      OverrideCase{"europe_ntsc_display", 2, 1, 0, 0xC0, 0, EMU_MASTER_CLOCK_PAL_HZ},
                      OverrideCase{"usa_pal_display_ntsc_clock", 0, 2, 1, 0x80, 1, EMU_MASTER_CLOCK_NTSC_HZ},
                      OverrideCase{"usa_pal_clock", 0, 0, 2, 0x80, 0, EMU_MASTER_CLOCK_PAL_HZ},
                      OverrideCase{"out_of_range_ignored", 9, 0, 0, 0x80, 0, EMU_MASTER_CLOCK_NTSC_HZ}),
    [](const auto& row) { return std::string(row.param.name); });

// [SECTION] Bank registers

struct MapperCase {
  const char* name;
  uint32_t romSize;
  uint32_t reg;
  uint32_t data;
  uint32_t address;  // read after the write
  uint32_t romOffset;
};

class Mapper : public ::testing::TestWithParam<MapperCase> {};

TEST_P(Mapper, WriteSelectsTheRomBank) {
  const MapperCase& c = GetParam();
  bootMachine(makeRom(c.romSize));
  enterSlice(0, 1000);
  m68kWriteByte(c.reg, c.data);
  EXPECT_EQ(m68kReadByte(c.address), romPattern(c.romOffset));
  EXPECT_EQ(m68k.stopped, 0u);
}

// A bank is 0x80000 bytes. Bank 2 in slot 1 puts offset 0x100000 at 0x080000, so 0x0FFFFF reads
// 0x17FFFF. On a 1 MB ROM bank 6 is 0x300000, which the ROM mask brings back to 0. In the rotate
// rows the register's address picks the first 64 KB page: 0xA13001 puts page 1 at address 0, and
// 0xA13010 asks for page 0x10, which wraps to page 0 on 1 MB.
INSTANTIATE_TEST_SUITE_P(
    Cart, Mapper,
    ::testing::Values(MapperCase{"slot1_bank2", 0x400000, 0xA130F3, 2, 0x080010, 0x100010},
                      MapperCase{"slot1_bank2_last_block", 0x400000, 0xA130F3, 2, 0x0FFFFF, 0x17FFFF},
                      MapperCase{"slot7_bank0", 0x400000, 0xA130FF, 0, 0x380123, 0x000123},
                      // Bank bases used to run past the image of a small ROM.
                      MapperCase{"bank_masked_to_rom", 0x100000, 0xA130F3, 6, 0x080010, 0x000010},
                      MapperCase{"rotate_by_address", 0x400000, 0xA13001, 0, 0x000010, 0x010010},
                      MapperCase{"rotate_masked_to_rom", 0x100000, 0xA13010, 0, 0x000010, 0x000010}),
    [](const auto& row) { return std::string(row.param.name); });

// [SECTION] State restore

TEST(CartRestore, PagesMapRomBanksAndCartridgeRam) {
  bootMachine(makeRom(0x100000));
  uint8_t section[CART_STATE_BYTES];
  // Byte b of the section names the 64 KB ROM page for block b, with 0xFF meaning cartridge RAM.
  // Masking with 0x0F reproduces the normal mirroring of a 1 MB image, so only the entries changed
  // below differ from a fresh load.
  for (uint32_t b = 0; b < 0x40; ++b) section[b] = uint8_t(b & 0x0F);
  section[0x10] = 0x05;
  section[0x21] = 0xFF;
  // The bytes from 0x40 on, after the page table, hold the cartridge registers; section[0x43]
  // comes back as cart.regs[3].
  section[0x40] = 1, section[0x41] = 2, section[0x42] = 3, section[0x43] = 4;
  EXPECT_EQ(cartRestoreState(section, sizeof section), CART_STATE_BYTES);
  enterSlice(0, 1000);
  EXPECT_EQ(m68kReadByte(0x100010), romPattern(0x050010));
  m68kWriteByte(0x210003, 0x5A);
  // The RAM is indexed by the offset within the block, so 0x210003 reaches buffer[3] although the
  // RAM was first mapped at block 0x20.
  EXPECT_EQ(sram.buffer[3], 0x5A);
  // Block 0x20 held the cartridge RAM from the load; page 0 returns it to ROM.
  EXPECT_EQ(m68kReadByte(0x200010), romPattern(0x000010));
  EXPECT_EQ(cart.regs[3], 4);

  // Restores again over a block that now maps RAM. The read handler has to be removed along with
  // it, or reads would still go to the RAM instead of page 2.
  section[0x21] = 0x02;
  cartRestoreState(section, sizeof section);
  EXPECT_EQ(m68kMemoryMap[0x21].read8, nullptr);
  EXPECT_EQ(m68kReadByte(0x210010), romPattern(0x020010));
}

TEST(CartRestore, RamPageOnALargeRomMapsRom) {
  // Above 8 MB there is no cartridge RAM: the page used to install a null buffer.
  bootMachine(makeRom(0x1000000));
  ASSERT_EQ(sram.buffer, nullptr);
  uint8_t section[CART_STATE_BYTES] = {};
  // With no RAM to map, 0xFF is taken as an ordinary page number: page 0xFF starts at 0xFF0000,
  // which a 16 MB image really contains, so 0x020010 reads offset 0xFF0010.
  section[0x02] = 0xFF;
  EXPECT_EQ(cartRestoreState(section, sizeof section), CART_STATE_BYTES);
  enterSlice(0, 1000);
  EXPECT_EQ(m68kMemoryMap[0x02].read8, nullptr);
  EXPECT_EQ(m68kReadByte(0x020010), romPattern(0xFF0010));
}

TEST(CartRestore, ShortSectionChangesNothing) {
  bootMachine(makeRom(0x100000));
  // One byte too short. The 0x05 in entry 0 would move address 0 to page 5, so the read at the end
  // shows whether part of the section was applied before the length was refused.
  uint8_t section[CART_STATE_BYTES - 1] = {};
  section[0] = 0x05;
  EXPECT_EQ(cartRestoreState(section, sizeof section), 0u);
  enterSlice(0, 1000);
  EXPECT_EQ(m68kReadByte(0x000010), romPattern(0x000010));
}

// A page beyond a small image maps its mirror, as the load does, and never the bytes an
// earlier, larger image left in the buffer.
TEST(CartRestorePages, PageBeyondTheImageMapsItsMirror) {
  // The order matters: the 2 MB image first puts its own bytes at offset 0x150010, beyond the end
  // of the 1 MB image loaded next.
  bootMachine(makeRom(0x200000));
  bootMachine(makeRom(0x100000));
  uint8_t section[CART_STATE_BYTES] = {};
  for (uint32_t b = 0; b < 0x40; ++b) section[b] = uint8_t(b & 0x0F);
  // Page 0x15 is outside a 1 MB image, which has 16 pages, and must wrap to 0x15 & 0x0F = 5.
  section[0x10] = 0x15;
  // If the two pattern bytes were equal, the final check could not tell the mirror from leftover
  // data.
  ASSERT_NE(romPattern(0x150010), romPattern(0x050010));
  EXPECT_EQ(cartRestoreState(section, sizeof section), CART_STATE_BYTES);
  enterSlice(0, 1000);
  EXPECT_EQ(m68kReadByte(0x100010), romPattern(0x050010));
}

} // namespace
} // namespace emu::machinetest
