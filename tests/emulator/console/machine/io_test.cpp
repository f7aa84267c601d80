// I/O chip and pads: register semantics, the three-button TH patterns, the TH release
// delay, the six-button sequence and its time-out, and the four-way adapter.
#include "emulator/console/emu.h"
#include "machine_test_fixture.h"
#include "tests/emulator/assert_counter.h"

namespace emu::machinetest {
namespace {

constexpr uint16_t kUp = 0x01, kDown = 0x02, kLeft = 0x04, kRight = 0x08, kB = 0x10, kC = 0x20, kA = 0x40,
                   kStart = 0x80, kZ = 0x100, kY = 0x200, kX = 0x400, kMode = 0x800;

constexpr uint32_t kDataA = 0xA10003, kCtrlA = 0xA10009, kDataB = 0xA10005, kCtrlB = 0xA1000B;

struct ThreeButtonCase {
  const char* name;
  uint16_t held;
  uint8_t thHigh;  // data A read with TH driven high
  uint8_t thLow;   // and low
};

class ThreeButtonPad : public ::testing::TestWithParam<ThreeButtonCase> {};

TEST_P(ThreeButtonPad, ThSelectsTheButtonGroup) {
  const ThreeButtonCase& c = GetParam();
  bootMachine(makeRom(0x10000));
  enterSlice(0, 100000);
  emuPadWords[0] = c.held;
  m68kWriteByte(kCtrlA, 0x40);
  m68kWriteByte(kDataA, 0x40);
  EXPECT_EQ(m68kReadByte(kDataA), c.thHigh);
  m68kWriteByte(kDataA, 0x00);
  EXPECT_EQ(m68kReadByte(kDataA), c.thLow);
  // Bit 7 reads back as written although it is an input.
  m68kWriteByte(kDataA, 0xC0);
  EXPECT_EQ(m68kReadByte(kDataA), c.thHigh | 0x80);
}

INSTANTIATE_TEST_SUITE_P(
    Io, ThreeButtonPad,
    ::testing::Values(ThreeButtonCase{"none", 0, 0x7F, 0x33}, ThreeButtonCase{"up", kUp, 0x7E, 0x32},
                      ThreeButtonCase{"down", kDown, 0x7D, 0x31}, ThreeButtonCase{"left", kLeft, 0x7B, 0x33},
                      ThreeButtonCase{"right", kRight, 0x77, 0x33}, ThreeButtonCase{"b", kB, 0x6F, 0x33},
                      ThreeButtonCase{"c", kC, 0x5F, 0x33}, ThreeButtonCase{"a", kA, 0x7F, 0x23},
                      ThreeButtonCase{"start", kStart, 0x7F, 0x13},
                      ThreeButtonCase{"six_button_bits_invisible", kX | kY | kZ | kMode, 0x7F, 0x33},
                      ThreeButtonCase{"all", 0xFF, 0x40, 0x00}),
    [](const auto& row) { return std::string(row.param.name); });

// The host's button order (Up, Down, Left, Right, Start, A, B, C) reaches the pad lines:
// each button pressed through the host entry pulls its own line low and no other.
struct HostButtonCase {
  const char* name;
  uint32_t button;  // host button index
  uint8_t thHigh, thLow;
};

class HostButton : public ::testing::TestWithParam<HostButtonCase> {};

TEST_P(HostButton, PullsItsOwnLine) {
  const HostButtonCase& c = GetParam();
  bootMachine(makeRom(0x10000));
  enterSlice(0, 100000);
  emuPadPress(0, c.button);
  m68kWriteByte(kCtrlA, 0x40);
  m68kWriteByte(kDataA, 0x40);
  EXPECT_EQ(m68kReadByte(kDataA), c.thHigh);
  m68kWriteByte(kDataA, 0x00);
  EXPECT_EQ(m68kReadByte(kDataA), c.thLow);
  emuPadRelease(0, c.button);
  EXPECT_EQ(m68kReadByte(kDataA), 0x33) << "released";
}

INSTANTIATE_TEST_SUITE_P(
    Io, HostButton,
    ::testing::Values(HostButtonCase{"up", 0, 0x7E, 0x32}, HostButtonCase{"down", 1, 0x7D, 0x31},
                      HostButtonCase{"left", 2, 0x7B, 0x33}, HostButtonCase{"right", 3, 0x77, 0x33},
                      HostButtonCase{"start", 4, 0x7F, 0x13}, HostButtonCase{"a", 5, 0x7F, 0x23},
                      HostButtonCase{"b", 6, 0x6F, 0x33}, HostButtonCase{"c", 7, 0x5F, 0x33}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Io, PortBPadIsSlotFour) {
  bootMachine(makeRom(0x10000));
  enterSlice(0, 100000);
  emuPadWords[4] = kB;
  m68kWriteByte(kCtrlB, 0x40);
  m68kWriteByte(kDataB, 0x40);
  EXPECT_EQ(m68kReadByte(kDataB), 0x6Fu);
  EXPECT_EQ(m68kReadByte(kDataA), 0x7Fu) << "port A's pad is not pressed";
}

struct ReleaseCase {
  const char* name;
  uint32_t after;  // master clocks after TH became an input
  uint8_t value;
};

class ThRelease : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ThRelease, InputThReadsLowFor172Clocks) {
  bootMachine(makeRom(0x10000));
  enterSlice(1000, 100000);
  emuPadWords[0] = kA | kB;
  m68kWriteByte(kCtrlA, 0x40);
  m68kWriteByte(kDataA, 0x00);  // TH driven low
  m68kWriteByte(kCtrlA, 0x00);  // then released
  m68k.cycles = 1000 + GetParam().after;
  EXPECT_EQ(m68kReadByte(kDataA), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Io, ThRelease,
                         ::testing::Values(ReleaseCase{"at_once", 0, 0x63}, ReleaseCase{"last_low_clock", 171, 0x63},
                                           ReleaseCase{"risen", 172, 0x6F}, ReleaseCase{"long_after", 5000, 0x6F}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Io, ThReleaseDelayIsRebasedAtFrameEnd) {
  bootMachine(makeRom(0x10000));
  enterSlice(896000, 900000);
  m68kWriteByte(kCtrlA, 0x40);
  m68kWriteByte(kDataA, 0x00);
  m68kWriteByte(kCtrlA, 0x00);
  EXPECT_EQ(padSlots[0].latchUntil, 896172u);
  ioEndFrame(896040);
  EXPECT_EQ(padSlots[0].latchUntil, 132u);
  ioEndFrame(896040);
  EXPECT_EQ(padSlots[0].latchUntil, 0u);
}

class SixButtonPad : public ::testing::Test {
 protected:
  void SetUp() override {
    bootSixButtonPad(makeRom(0x10000));
    if (HasFatalFailure()) return;
    emuPadWords[0] = kA | kC | kX | kMode;
    m68kWriteByte(kDataA, 0x40);  // TH high before it becomes an output: no edge
    m68kWriteByte(kCtrlA, 0x40);
  }
  uint8_t writeRead(uint8_t data) {
    m68kWriteByte(kDataA, data);
    return uint8_t(m68kReadByte(kDataA));
  }
};

TEST_F(SixButtonPad, SequenceOfThEdges) {
  ASSERT_EQ(padSlots[0].kind, IO_KIND_SIX_BUTTON);
  // Each row: the TH level written and the value read (A, C, X and Mode held).
  const struct {
    uint8_t th;
    uint8_t value;
  } rows[] = {
      {0x40, 0x5F},  // step 0 high: Up Down Left Right B C
      {0x00, 0x23},  // step 0 low: Up Down 0 0 A Start
      {0x40, 0x5F},  // step 2
      {0x00, 0x23},
      {0x40, 0x5F},  // step 4
      {0x00, 0x20},  // 0 0 0 0 A Start
      {0x40, 0x53},  // step 6 high: Z Y X Mode B C
      {0x00, 0x2F},  // 1 1 1 1 A Start
      {0x40, 0x5F},  // step 8: back to the normal groups
      {0x00, 0x23},
      {0x40, 0x5F},  // no further steps
  };
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(writeRead(rows[i].th), rows[i].value) << "row " << i;
}

TEST_F(SixButtonPad, SequenceResetsAfter26LinesWithoutARisingEdge) {
  writeRead(0x00);
  writeRead(0x40);
  writeRead(0x00);
  writeRead(0x40);  // step 4
  ASSERT_EQ(padSlots[0].step, 4);
  for (int i = 0; i < 26; ++i) ioLineTick();
  EXPECT_EQ(padSlots[0].step, 4) << "26 lines keep the sequence";
  ioLineTick();
  EXPECT_EQ(padSlots[0].step, 0);
  writeRead(0x00);
  EXPECT_EQ(writeRead(0x40), 0x5F);
  EXPECT_EQ(writeRead(0x00), 0x23) << "first low phase of a fresh sequence";
}

TEST_F(SixButtonPad, ThreeButtonPadsIgnoreLineTicks) {
  padSlots[0].kind = IO_KIND_THREE_BUTTON;
  writeRead(0x00);
  writeRead(0x40);
  EXPECT_EQ(padSlots[0].step, 0);
  for (int i = 0; i < 40; ++i) ioLineTick();
  EXPECT_EQ(padSlots[0].lines, 0);
}

struct TapCase {
  const char* name;
  uint8_t ctrlB, dataB;
  uint8_t selection;
  uint8_t portA;  // data A read with TH high (control A 0x40, data 0x40)
};

class FourWayAdapter : public ::testing::TestWithParam<TapCase> {};

TEST_P(FourWayAdapter, PortBSelectsThePadOnPortA) {
  const TapCase& c = GetParam();
  bootMachine(makeRom(0x10000), 1);
  ASSERT_EQ(padSlots[3].kind, IO_KIND_THREE_BUTTON);
  ASSERT_EQ(padSlots[4].kind, IO_KIND_NONE);
  enterSlice(0, 100000);
  emuPadWords[0] = kUp;
  emuPadWords[1] = kDown;
  emuPadWords[2] = kB;
  emuPadWords[3] = kC;
  m68kWriteByte(kCtrlA, 0x40);
  m68kWriteByte(kDataA, 0x40);
  m68kWriteByte(kCtrlB, c.ctrlB);
  m68kWriteByte(kDataB, c.dataB);
  EXPECT_EQ(multitapSelection, c.selection);
  EXPECT_EQ(m68kReadByte(kDataA), c.portA);
  EXPECT_EQ(m68kReadByte(kDataB) & 0x7F & ~c.ctrlB, 0x7Fu & ~c.ctrlB) << "port B has no pad";
}

INSTANTIATE_TEST_SUITE_P(
    Io, FourWayAdapter,
    ::testing::Values(TapCase{"pad2", 0x7F, 0x2C, 2, 0x6F}, TapCase{"pad3", 0x7F, 0x3C, 3, 0x5F},
                      TapCase{"pad0", 0x7F, 0x0C, 0, 0x7E},
                      TapCase{"no_pad_selected", 0x7F, 0x4C, 4, 0x7C},
                      TapCase{"low_bits_not_driven_low", 0x7F, 0x2D, 0, 0x7E},
                      TapCase{"low_bits_inputs", 0x7C, 0x2C, 0, 0x7E}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Io, RegisterWriteRules) {
  bootMachine(makeRom(0x10000, "E"));
  EXPECT_EQ(ioRead(0), 0xE0);
  EXPECT_EQ(ioRead(7), 0xFF);
  EXPECT_EQ(ioRead(13), 0xFB);
  ioWrite(0, 0x12);
  EXPECT_EQ(ioRead(0), 0xE0) << "version is read-only";
  ioWrite(9, 0xFF);
  EXPECT_EQ(ioRead(9), 0xF8) << "serial control keeps bits 3-7";
  ioWrite(8, 0x55);
  EXPECT_EQ(ioRead(8), 0) << "serial receive is read-only";
  ioWrite(10, 0x5A);
  EXPECT_EQ(ioRead(10), 0x5A);
  EXPECT_EQ(ioRead(3), 0x7F & 0x7F) << "port C reads open pins";
}

uint32_t deviceWrites = 0;
void countingWrite(uint8_t, uint8_t) { ++deviceWrites; }

TEST(Io, ControlWriteWithTheSameValueDoesNotCallTheDevice) {
  bootMachine(makeRom(0x10000));
  ioPorts[0].write = countingWrite;
  deviceWrites = 0;
  ioWrite(4, 0x40);
  ioWrite(4, 0x40);
  EXPECT_EQ(deviceWrites, 1u);
  ioWrite(1, 0x40);
  EXPECT_EQ(deviceWrites, 2u) << "data writes always reach the device";
}

// Four-way adapter selection.

struct TapSelectCase {
  const char* name;
  uint8_t ctrlB, dataB;
  uint8_t selection;  // after pad 2 was selected first
};

class TapSelect : public ::testing::TestWithParam<TapSelectCase> {};

// Bits 0 and 1 of port B must both be outputs driven low for a new selection.
TEST_P(TapSelect, NeedsBothLowBitsDrivenLow) {
  const TapSelectCase& c = GetParam();
  bootMachine(makeRom(0x10000), 1);
  enterSlice(0, 100000);
  m68kWriteByte(kCtrlB, 0x7F);
  m68kWriteByte(kDataB, 0x2C);
  ASSERT_EQ(multitapSelection, 2);
  m68kWriteByte(kCtrlB, c.ctrlB);
  m68kWriteByte(kDataB, c.dataB);
  EXPECT_EQ(multitapSelection, c.selection);
}

INSTANTIATE_TEST_SUITE_P(Io, TapSelect,
                         ::testing::Values(TapSelectCase{"both_low_selects", 0x7F, 0x3C, 3},
                                           TapSelectCase{"bit1_high_keeps", 0x7F, 0x3E, 2},
                                           TapSelectCase{"bit0_high_keeps", 0x7F, 0x3D, 2},
                                           TapSelectCase{"bit1_input_keeps", 0x7D, 0x3C, 2},
                                           TapSelectCase{"bit0_input_keeps", 0x7E, 0x3C, 2},
                                           // Bits 4-6 come from the data register whatever
                                           // their direction.
                                           TapSelectCase{"only_low_bits_outputs", 0x03, 0x3C, 3}),
                         [](const auto& row) { return std::string(row.param.name); });

// TH rules.

// Driving TH again ends the slow rise of a released TH at once.
TEST(PadTh, DrivingThHighAgainEndsTheReleaseDelay) {
  bootMachine(makeRom(0x10000));
  enterSlice(1000, 100000);
  emuPadWords[0] = 0x40 | 0x10;  // A and B held
  m68kWriteByte(kCtrlA, 0x40);
  m68kWriteByte(kDataA, 0x00);  // TH driven low
  m68kWriteByte(kCtrlA, 0x00);  // released: reads low for 172 clocks
  m68k.cycles = 1010;
  m68kWriteByte(kDataA, 0x40);
  m68kWriteByte(kCtrlA, 0x40);  // driven high again
  m68k.cycles = 1020;
  EXPECT_EQ(m68kReadByte(kDataA), 0x6Fu) << "Up Down Left Right B C, B pressed";
}

// The six-button sequence stops at its last step however many TH edges follow within the
// time-out: the extra groups never come back in the same burst.
TEST(PadTh, SixButtonSequenceStopsAtItsEnd) {
  bootSixButtonPad(makeRom(0x10000));
  if (HasFatalFailure()) return;
  emuPadWords[0] = 0x40;  // A held
  m68kWriteByte(kDataA, 0x40);
  m68kWriteByte(kCtrlA, 0x40);
  for (int edge = 0; edge < 200; ++edge) {
    m68kWriteByte(kDataA, 0x00);
    const uint8_t low = uint8_t(m68kReadByte(kDataA));
    m68kWriteByte(kDataA, 0x40);
    if (edge >= 4) {
      ASSERT_EQ(low, 0x23) << "edge " << edge << ": Up Down 0 0 A Start";
    }
  }
}

// A slot number from code outside 0-7 is the caller's mistake: it asserts and stays
// inside the table.
TEST(PadSlot, SlotOutsideTheTableAsserts) {
  test::AssertCounter asserts;
  padReset(8);
  (void)padRead(15);
  padLineTick(200);
  EXPECT_EQ(asserts.hits(), test::AssertCounter::expected(3));
}

} // namespace
} // namespace emu::machinetest
