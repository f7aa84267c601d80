// Sound state restore: section sizes by layout and machine mode, the table-core layout
// field by field, the PSG level step, the FM clock, and hostile sections.
//
// Cases still wanted: cycle-core layouts once those cores are built in.
#include "sound_fixture.h"

#include "emulator/console/sound/blip_buffer_internal.h"
#include "emulator/console/sound/psg_internal.h"
#include "emulator/console/sound/ym2612_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace emu;
using soundtest::kNtscFrame;

// Little-endian section builder.
struct Section {
  std::vector<uint8_t> bytes;
  explicit Section(size_t n, uint8_t flag = 0) : bytes(n, 0) { bytes[0] = flag; }
  void u8(size_t at, uint8_t v) { bytes.at(at) = v; }
  void u16(size_t at, uint16_t v) { u8(at, v & 0xFF), u8(at + 1, v >> 8); }
  void u32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(at + i, static_cast<uint8_t>(v >> (8 * i)));
  }
};

constexpr size_t kCtx = 1;                     // context offset in the section
constexpr size_t kPsg = 1 + 3384;              // PSG state
constexpr size_t kClock = 1 + 3384 + 124;      // FM clock
size_t opAt(int ch, int op) { return kCtx + 360 * ch + 76 * op; }
size_t chAt(int ch) { return kCtx + 360 * ch; }

// A section that restores a quiet, valid chip: operators off at volume 1023, rows in
// range, the PSG silent with the reset's half-periods.
Section quietTableSection() {
  Section s(SOUND_STATE_BYTES_TABLE);
  for (int c = 0; c < 6; ++c) {
    for (int k = 0; k < 4; ++k) {
      const size_t o = opAt(c, k);
      s.u8(o + 4, 3);          // ksrShift
      s.u32(o + 20, 34);       // release index
      s.u32(o + 28, 2);        // mul
      s.u32(o + 36, 0xFFFFFFFF);  // recompute
      s.u32(o + 48, 1023);     // volume
      s.u32(o + 56, 1023);     // envelope output
      for (int r = 1; r < 8; r += 2) s.u8(o + 60 + r, 18 * 8);
    }
    s.u8(chAt(c) + 305, 10);  // no feedback
    s.u8(chAt(c) + 344, 8);   // ams shift
  }
  s.u32(kCtx + 2184, 1024);
  s.u32(kCtx + 2196, 4096);
  // The detune table as the chip holds it.
  for (int r = 0; r < 8; ++r)
    for (int kc = 0; kc < 32; ++kc) {
      const int32_t v = ym2612DetuneSource[r & 3][kc];
      s.u32(kCtx + 2204 + 4 * (32 * r + kc), static_cast<uint32_t>(r < 4 ? v : -v));
    }
  for (int i = 0; i < 12; ++i) s.u32(kCtx + 3260 + 4 * i, 0xFFFFFFFF);
  for (int c = 0; c < 3; ++c) s.u32(kPsg + 44 + 4 * c, 240);
  s.u32(kPsg + 44 + 12, 3840);
  for (int c = 0; c < 4; ++c) s.u32(kPsg + 76 + 4 * c, 0xFFFFFFFF);  // polarity -1
  s.u32(kPsg + 8, 0x8000);
  s.u32(kPsg + 4, 3);
  return s;
}

class SoundRestore : public soundtest::SoundTest {};

struct SizeCase {
  const char* name;
  uint32_t systemType;
  uint8_t flag;
  size_t size;
};

class SoundRestoreSizes : public SoundRestore, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SoundRestoreSizes, ConsumesItsLayoutAndRejectsShortSections) {
  const SizeCase& c = GetParam();
  soundInitHardware(c.systemType);
  soundReset();
  Section s(c.size, c.flag);
  // A recognisable FM clock at the end of the section.
  s.u32(c.size - 4, 4321);
  const int32_t clockBefore = fmClock;
  EXPECT_EQ(soundRestoreState(s.bytes.data(), c.size - 1), 0u);
  EXPECT_EQ(fmClock, clockBefore);
  EXPECT_EQ(soundRestoreState(s.bytes.data(), c.size), c.size);
  EXPECT_EQ(fmClock, 4321);
  EXPECT_EQ(fmOutTime, 4321u);
  // Longer images (the rest of the machine state follows) are fine.
  s.bytes.resize(c.size + 100);
  EXPECT_EQ(soundRestoreState(s.bytes.data(), s.bytes.size()), c.size);
  soundInitHardware(0x80);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SoundRestoreSizes,
    ::testing::Values(SizeCase{"consoleTable", 0x80, 0, 3513}, SizeCase{"consoleCycle", 0x80, 1, 1493},
                      SizeCase{"eightBitTable", 0x00, 0, 6113}, SizeCase{"eightBitCycle", 0x20, 7, 669}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SoundRestore, NullOrEmptySectionIsRejected) {
  uint8_t b = 0;
  EXPECT_EQ(soundRestoreState(nullptr, 5000), 0u);
  EXPECT_EQ(soundRestoreState(&b, 0), 0u);
}

TEST_F(SoundRestore, TableLayoutFieldsLandWhereTheyBelong) {
  Section s = quietTableSection();
  const size_t o = opAt(1, 2);  // channel 2, operator 2 (storage position 2 = C1)
  s.u32(o + 8, 60);             // attack index
  s.u32(o + 12, 44);            // decay index
  s.u32(o + 28, 6);             // mul
  s.u32(o + 32, 0x12345);       // phase
  s.u32(o + 44, 0x50);          // total level
  s.u8(o + 68, 0x0B);           // ssg
  s.u32(o + 72, 0xFFFFFFFF);    // AM mask
  s.u8(chAt(1) + 304, 4);       // algorithm
  s.u8(chAt(1) + 305, 7);       // feedback shift
  s.u32(chAt(1) + 340, 5 * 32);  // pms
  s.u32(chAt(1) + 356, (3u << 11) | 0x2AB);
  s.u32(kCtx + 2164, static_cast<uint32_t>(-640));  // DAC output
  s.u8(kCtx + 2160, 0x80);
  s.u32(kCtx + 2172, 0x45);     // mode
  s.u32(kCtx + 2192, 200);      // timer B value
  s.u32(kCtx + 2196, 896);
  s.u32(kCtx + 3244 + 4, (2u << 11) | 0x111);  // special block_fnum entry 1
  s.u32(kCtx + 3332, 17);       // LFO PM
  s.u32(kCtx + 3324, 67);       // LFO period
  // Detune entries: channel 2 operator at storage 2 uses row 5 (a negative row).
  s.u8(kCtx + 3336 + 2 * (4 * 1 + 2), 5);
  s.u8(kCtx + 3336 + 2 * (4 * 1 + 2) + 1, 0xEE);  // the second byte is not read
  ASSERT_EQ(soundRestoreState(s.bytes.data(), s.bytes.size()), SOUND_STATE_BYTES_TABLE);

  const Ym2612Channel& c = ym2612.ch[1];
  const Ym2612Operator& op = c.op[2];
  EXPECT_EQ(op.attackRate, 60u);
  EXPECT_EQ(op.decayRate, 44u);
  EXPECT_EQ(op.mul, 6u);
  EXPECT_EQ(op.phase, 0x12345u);
  EXPECT_EQ(op.totalLevel, 0x50u);
  EXPECT_EQ(op.ssg, 0x0B);
  EXPECT_EQ(op.amMask, 0xFFFFFFFFu);
  EXPECT_EQ(op.detuneRow, ym2612.detune[5]);
  EXPECT_EQ(ym2612.detune[5][31], -8);  // row 1 negated
  EXPECT_EQ(c.op[0].detuneRow, ym2612.detune[0]);
  EXPECT_EQ(c.algorithm, 4);
  EXPECT_EQ(c.feedbackShift, 7);
  EXPECT_EQ(c.pms, 5 * 32);
  EXPECT_EQ(c.blockFnum, (3u << 11) | 0x2ABu);
  EXPECT_EQ(ym2612.dacOutput, -640);
  EXPECT_EQ(ym2612.dacEnable, 0x80);
  EXPECT_EQ(ym2612.mode, 0x45u);
  EXPECT_EQ(ym2612.timerBValue, 200);
  EXPECT_EQ(ym2612.timerBPeriod, 896);
  EXPECT_EQ(ym2612.specialBlockFnum[1], (2u << 11) | 0x111u);
  EXPECT_EQ(ym2612.lfoPm, 17u);
  EXPECT_EQ(ym2612.lfoPeriod, 67u);

  // Routes are rebuilt from the algorithm, as a register write would set them.
  const Ym2612Channel restored = ym2612.ch[1];
  ym2612Write(0, 0xB1);
  ym2612Write(1, 0x04);
  const Ym2612Channel& written = ym2612.ch[1];
  for (int k = 0; k < 4; ++k) EXPECT_EQ(restored.route[k], written.route[k]) << k;
  EXPECT_EQ(restored.memRoute, written.memRoute);
  // Algorithm 4: no delayed value; C1 and C2 both to the output.
  EXPECT_EQ(restored.memRoute, nullptr);
  EXPECT_EQ(restored.route[YM_C1], restored.route[YM_C2]);
  EXPECT_NE(restored.route[YM_M1], restored.route[YM_M2]);
}

TEST_F(SoundRestore, EqualPsgStateWritesNoStep) {
  Section s = quietTableSection();
  ASSERT_EQ(soundRestoreState(s.bytes.data(), s.bytes.size()), SOUND_STATE_BYTES_TABLE);
  blipClear(audioBlip);
  // The same PSG state again: the level before equals the level after.
  ASSERT_EQ(soundRestoreState(s.bytes.data(), s.bytes.size()), SOUND_STATE_BYTES_TABLE);
  for (int i = 0; i < 4800 + 18; ++i) ASSERT_EQ(audioBlip->samplesLeft[i], 0) << i;
  // Channel 1 on at 3000: one step of 3000 at the restored time.
  s.u32(kPsg + 76, 1);
  s.u32(kPsg + 92, 3000);
  s.u32(kPsg + 96, 3000);
  ASSERT_EQ(soundRestoreState(s.bytes.data(), s.bytes.size()), SOUND_STATE_BYTES_TABLE);
  int64_t sum = 0;
  for (int i = 0; i < 4800 + 18; ++i) sum += audioBlip->samplesLeft[i];
  EXPECT_EQ(sum, int64_t{3000} * 32768);
}

TEST_F(SoundRestore, NextSyncRendersFromTheStoredClock) {
  Section s = quietTableSection();
  s.u32(kClock, 5000);
  ASSERT_EQ(soundRestoreState(s.bytes.data(), s.bytes.size()), SOUND_STATE_BYTES_TABLE);
  fmSync(5000);
  EXPECT_EQ(fmWritePos, 0);
  fmSync(5001);
  EXPECT_EQ(fmWritePos, 1);
  EXPECT_EQ(fmClock, 5000 + 1008);
}

// Fault: a restored FM clock beyond the frame made the next sync render past the frame's
// FM buffer.
TEST_F(SoundRestore, HugeFmClockIsClampedToTheFrame) {
  Section s = quietTableSection();
  s.u32(kClock, 0x7FFFFFF0);
  ASSERT_EQ(soundRestoreState(s.bytes.data(), s.bytes.size()), SOUND_STATE_BYTES_TABLE);
  EXPECT_EQ(fmClock, static_cast<int32_t>(EMU_FRAME_CLOCKS_PAL));
  std::vector<int16_t> out;
  runFrames(3, out);
  EXPECT_GT(out.size(), 0u);
  EXPECT_LE(fmWritePos, FM_SAMPLE_BUFFER_PAIRS);
}

// Fault: the saved chip records were copied over native records and every field was used
// as it stood; values used as an index, shift or loop step are now sanitised.
TEST_F(SoundRestore, HostileFieldsAreSanitised) {
  Section s = quietTableSection();
  s.u32(kPsg + 4, 9);                      // latch 9
  s.u32(kPsg + 12 + 0, 100);               // tone 0 period 100
  s.u32(kPsg + 44 + 0, 0);                 // zero half-period
  s.u32(kPsg + 44 + 4, 0xFFFFFFFF);        // absurd half-period
  s.u32(kPsg + 12 + 24, 3);                // noise follows tone 2
  s.u32(kPsg + 44 + 12, 0);
  s.u32(kPsg + 76, 0x7FFFFFFF);            // polarity
  s.u8(chAt(0) + 304, 9);                  // algorithm 9
  s.u8(chAt(0) + 305, 200);                // feedback shift
  s.u8(chAt(0) + 344, 77);                 // ams shift
  s.u32(chAt(0) + 340, 0xFFFFFFFF);        // pms
  s.u8(chAt(0) + 352, 0xFF);               // key code
  s.u32(chAt(0) + 356, 0xFFFFFFFF);        // block_fnum
  for (int k = 0; k < 4; ++k) {
    const size_t o = opAt(0, k);
    for (int r = 0; r < 4; ++r) s.u32(o + 8 + 4 * r, 0xFFFFFFF0);  // rate indices
    s.u8(o + 4, 0xFF);                                            // ksrShift
    s.u8(o + 24, 0xFF);                                           // ksr
    for (int r = 0; r < 8; ++r) s.u8(o + 60 + r, 0xFF);           // shortcuts
    s.u8(o + 40, 9);                                              // envelope state
  }
  s.u32(kCtx + 2184, 0);                   // timer A period 0
  s.u32(kCtx + 2196, static_cast<uint32_t>(-5));  // timer B period
  s.u32(kCtx + 2200, 0x80000000);          // timer B counter
  s.u32(kCtx + 3316, 0xFF);                // LFO step
  s.u32(kCtx + 3332, 0xFFFF);              // LFO PM
  s.u32(kCtx + 3308, 0xFFFFFFFF);          // envelope counter
  s.u32(kClock, 0xFFFFFFFF);
  ASSERT_EQ(soundRestoreState(s.bytes.data(), s.bytes.size()), SOUND_STATE_BYTES_TABLE);

  EXPECT_EQ(psg.latch, 1u);
  EXPECT_EQ(psg.toneIncrement[0], 100u * 240u);
  EXPECT_EQ(psg.toneIncrement[1], 240u);  // period 0 on chip type 1
  EXPECT_EQ(psg.toneIncrement[3], psg.toneIncrement[2]);
  EXPECT_EQ(psg.polarity[0], 1);
  const Ym2612Channel& c = ym2612.ch[0];
  EXPECT_EQ(c.algorithm, 1);
  EXPECT_LE(c.feedbackShift, 10);
  EXPECT_LE(c.ams, 8);
  EXPECT_EQ(c.pms % 32, 0);
  EXPECT_LE(c.pms, 224);
  EXPECT_LT(c.keyCode, 32);
  for (const Ym2612Operator& o : c.op) {
    EXPECT_LE(o.attackRate, 94u);
    EXPECT_LE(o.releaseRate, 94u);
    EXPECT_LE(o.ksrShift, 3);
    EXPECT_LT(o.ksr, 32);
    EXPECT_LE(o.envState, YM_ENV_ATTACK);
    EXPECT_LE(o.attackShift, 11);
    EXPECT_LE(o.attackRow, YM_NO_CHANGE_ROW);
  }
  EXPECT_GE(ym2612.timerAPeriod, 1);
  EXPECT_GE(ym2612.timerBPeriod, 16);
  EXPECT_LT(ym2612.lfoStep, 128);
  EXPECT_LT(ym2612.lfoPm, 32u);

  // Key the hostile channel and run with the timers on: no hang, no sanitizer report.
  fmWrite(0, 0, 0x27);
  fmWrite(0, 1, 0x0F);
  fmWrite(0, 0, 0x28);
  fmWrite(0, 1, 0xF0);
  for (uint8_t b : {0x90, 0xB0, 0xD0, 0xF0}) psgWrite(100, b);
  std::vector<int16_t> out;
  runFrames(3, out);
  EXPECT_GT(out.size(), 2u * 2000);
}

TEST_F(SoundRestore, RandomSectionsRestoreAndRender) {
  std::mt19937 rng(2612);
  std::vector<int16_t> out;
  for (int round = 0; round < 40; ++round) {
    soundReset();
    Section s(SOUND_STATE_BYTES_TABLE);
    for (uint8_t& b : s.bytes) b = static_cast<uint8_t>(rng());
    s.bytes[0] = round % 5 == 0 ? 1 : 0;
    const size_t need = s.bytes[0] ? SOUND_STATE_BYTES_CYCLE : SOUND_STATE_BYTES_TABLE;
    ASSERT_EQ(soundRestoreState(s.bytes.data(), s.bytes.size()), need);
    psgConfig(0, emuConfig.psgPreamp, 0xFF);
    for (int w = 0; w < 20; ++w) {
      const uint32_t t = static_cast<uint32_t>(rng() % kNtscFrame);
      fmWrite(t, rng() & 3, static_cast<uint8_t>(rng()));
      psgWrite(t, static_cast<uint8_t>(rng()));
    }
    out.clear();
    runFrames(2, out);
    ASSERT_GE(out.size(), 2u * 1500) << "round " << round;
  }
}

} // namespace
