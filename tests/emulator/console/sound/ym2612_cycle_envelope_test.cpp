// YM2612 cycle core envelope timing against the table core: the samples an operator
// takes to attack to full level and to decay to the SSG boundary (attenuation 0x200) for
// a table of rates and key scalings. Both cores run at 24 cycles = 1 table sample.
#include "emulator/console/sound/sound.h"
#include "emulator/console/sound/ym2612_cycle_internal.h"
#include "emulator/console/sound/ym2612_internal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace emu;

struct EnvCase {
  const char* name;
  uint8_t ar, dr;  // 5-bit rates
  uint8_t ks;      // key scale 0-3
  uint8_t block;
};

// Operator 4 of channel 1 alone (algorithm 7), sustain level 15 so the decay runs on.
template <typename Write>
void patch(Write reg, const EnvCase& c) {
  reg(0xB0, 0x07);
  reg(0x3C, 0x01);
  reg(0x4C, 0x00);
  reg(0x5C, static_cast<uint8_t>((c.ks << 6) | c.ar));
  reg(0x6C, c.dr);
  reg(0x8C, 0xFF);
  reg(0xA4, static_cast<uint8_t>(c.block << 3 | 2));
  reg(0xA0, 0x80);
  reg(0x28, 0x80);
}

struct Times {
  int attack = -1;  // samples from key-on until attenuation 0
  int decay = -1;   // samples from key-on until attenuation 0x200 or more
};

Times tableCore(const EnvCase& c) {
  ym2612Init();
  ym2612Config(2);
  ym2612Reset();
  patch([](uint8_t a, uint8_t v) { ym2612Write(0, a); ym2612Write(1, v); }, c);
  Times t;
  FmSample s;
  for (int i = 0; i < 400000 && t.decay < 0; ++i) {
    ym2612Update(&s, 1);
    const int32_t v = ym2612.ch[0].op[YM_C2].volume;
    if (t.attack < 0 && v == 0) t.attack = i;
    if (t.attack >= 0 && v >= 0x200) t.decay = i;
  }
  return t;
}

Times cycleCore(const EnvCase& c) {
  ym2612CycUnitInit();
  ym2612CycUnitReset();
  Ym2612CycleState& chip = ym2612CycUnit.chip;
  int16_t pair[2];
  patch([&](uint8_t a, uint8_t v) {
    ym2612CycLatch(&chip, 0, a);
    ym2612CycClock(&chip, pair);
    ym2612CycLatch(&chip, 1, v);
    for (int k = 0; k < 24; ++k) ym2612CycClock(&chip, pair);
  }, c);
  Times t;
  for (int i = 0; i < 400000 && t.decay < 0; ++i) {
    for (int k = 0; k < 24; ++k) ym2612CycClock(&chip, pair);
    const int v = chip.egLevel[18];  // operator 4 of channel 1
    if (t.attack < 0 && v == 0) t.attack = i;
    if (t.attack >= 0 && v >= 0x200) t.decay = i;
  }
  return t;
}

class Ym2612CycleEnvelope : public ::testing::TestWithParam<EnvCase> {};

TEST_P(Ym2612CycleEnvelope, AttackAndDecayTimesMatchTheTableCore) {
  const Times a = tableCore(GetParam());
  const Times b = cycleCore(GetParam());
  ASSERT_GE(a.attack, 0);
  ASSERT_GE(a.decay, 0);
  ASSERT_GE(b.attack, 0) << "cycle core never reached full level";
  ASSERT_GE(b.decay, 0) << "cycle core never decayed";
  // The envelope clock's phase and the counter pattern's order differ: allow 5% and a
  // few envelope steps (3 samples each).
  EXPECT_NEAR(b.attack, a.attack, 0.05 * a.attack + 12) << "attack";
  EXPECT_NEAR(b.decay - b.attack, a.decay - a.attack, 0.05 * (a.decay - a.attack) + 12) << "decay";
}

INSTANTIATE_TEST_SUITE_P(
    Rates, Ym2612CycleEnvelope,
    ::testing::Values(EnvCase{"fastAttackSlowDecay", 31, 9, 0, 4},
                      EnvCase{"midAttack", 14, 12, 0, 4}, EnvCase{"slowAttack", 9, 20, 0, 4},
                      EnvCase{"fastDecay", 31, 26, 0, 4}, EnvCase{"keyScaled", 12, 14, 3, 7},
                      EnvCase{"keyScaledLow", 12, 14, 2, 1}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
