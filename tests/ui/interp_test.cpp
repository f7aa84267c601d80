// Colour and float-pair interpolators against a model written here in double precision.
// Cases still wanted: a limited pulse started by a later caller (nothing sets the flag).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "render/colour_interp.h"
#include "ui/interp.h"

namespace {

// Both constants have full alpha, so in a fade between them alpha stays 255 and only the colour
// channels move.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The model: each channel start + (target - start) x ease, x 255 truncated, in double.
double modelEase(int ease, double f) {
  const double pi = 3.14159265358979323846;
  // At f = 0.5 the four curves give 0.5, 0.5, 0.75 and 0.9375. An unknown code gives 0, which
  // leaves the blend on the start colour.
  switch (ease) {
    case 1: return f;
    case 2: return (1.0 + std::cos((1.0 - f) * pi)) / 2.0;
    case 3: return 1.0 - (1.0 - f) * (1.0 - f);
    case 4: return 1.0 - std::pow(1.0 - f, 4.0);
    default: return 0.0;
  }
}

uint32_t modelBlend(uint32_t from, uint32_t to, double f) {
  uint32_t out = 0;
  // All four bytes are blended alike, so the channel order does not matter to the model.
  for (int shift = 0; shift < 32; shift += 8) {
    const double a = ((from >> shift) & 0xFF) / 255.0;
    const double b = ((to >> shift) & 0xFF) / 255.0;
    double v = a + (b - a) * f;
    // Clamped before the cast, since converting a negative double to an unsigned integer is
    // undefined. The cast itself truncates: black to white at 0.5 gives 127.5, stored as 127.
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    out |= static_cast<uint32_t>(v * 255.0) << shift;
  }
  return out;
}

ColourParams fade(int32_t ease, uint32_t from, uint32_t to, float seconds) {
  // Zero-initialised, so delay and initialElapsed are 0 unless a test sets them afterwards.
  ColourParams p{};
  p.type = COLOUR_INTERP_FADE;
  p.ease = ease;
  p.startColour = from;
  p.targetColour = to;
  p.duration = seconds;
  return p;
}

TEST(ColourInterp, LinearFadeOfOneSecondIsGreyAtHalf) {
  ColourInterpolator c{};
  c.start(fade(INTERP_EASE_LINEAR, kBlack, kWhite, 1.0f));
  EXPECT_EQ(c.currentColour, kBlack);
  EXPECT_EQ(c.running, 1);
  c.advance(0.5f);
  EXPECT_EQ(c.currentColour, 0xFF7F7F7Fu) << "127.5 truncates to 127; alpha stays 255";
  EXPECT_EQ(c.running, 1);
  c.advance(0.5f);
  EXPECT_EQ(c.currentColour, kWhite);
  EXPECT_EQ(c.running, 0);
  // 0.5 + 0.5 is exact in binary, so the elapsed time can be compared without a tolerance.
  EXPECT_EQ(c.elapsed, 1.0f);
}

struct EaseRow {
  // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  int32_t ease;
};

class ColourEaseModel : public ::testing::TestWithParam<EaseRow> {};

TEST_P(ColourEaseModel, MatchesTheModelAlongTheFade) {
  const EaseRow row = GetParam();
  for (const double t : {0.0, 0.25, 0.5, 1.0}) {
    SCOPED_TRACE(t);
    ColourInterpolator c{};
    // The pair moves channels both ways: alpha falls from FF to 80 and blue from 83 to 10, while
    // red and green rise.
    c.start(fade(row.ease, 0xFF214283u, 0x80E2C310u, 2.0f));
    // Elapsed is set directly and evaluated, so each point stands alone and carries no sum of
    // earlier steps.
    c.elapsed = static_cast<float>(t * 2.0);
    c.evaluate();
    // At the end the target shows whatever the ease is. Without the special case, the model would
    // give the start colour for the unknown ease, as its curve is 0 everywhere.
    EXPECT_EQ(c.currentColour, modelBlend(0xFF214283u, 0x80E2C310u, t >= 1.0 ? 1.0 : modelEase(row.ease, t)));
  }
}

INSTANTIATE_TEST_SUITE_P(Eases, ColourEaseModel,
                         ::testing::Values(EaseRow{"linear", 1}, EaseRow{"cosine", 2}, EaseRow{"quadOut", 3},
                                           EaseRow{"quarticOut", 4}, EaseRow{"unknownIsStart", 9}),
                         [](const ::testing::TestParamInfo<EaseRow>& p) { return std::string(p.param.name); });

// Durations from layout floats: none of these may start a timed fade.
TEST(ColourInterp, ZeroAndBadDurationsShowTheTargetAtOnce) {
  // NaN fails every comparison and infinity is greater than zero, so a plain "not above zero" test
  // would let both through as timed fades.
  const float durations[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (float d : durations) {
    SCOPED_TRACE(d);
    ColourInterpolator c{};
    c.setNow(kBlack);
    c.fadeTo(d, 0xFF336699u, 0.0f);
    EXPECT_EQ(c.type, COLOUR_INTERP_SET);
    EXPECT_EQ(c.currentColour, 0xFF336699u);
    EXPECT_EQ(c.running, 0);
    // A further step must not move a colour that has been set outright.
    c.advance(0.5f);
    EXPECT_EQ(c.currentColour, 0xFF336699u);
  }
}

TEST(ColourInterp, SinePulseOpensOnStartReachesTargetAtHalfAndKeepsRunning) {
  ColourParams p{};
  p.type = COLOUR_INTERP_PULSE;
  p.ease = INTERP_EASE_COSINE;
  p.startColour = 0xFF102030u;
  p.targetColour = 0xFFF0E0D0u;
  p.duration = 1.0f; // the period
  ColourInterpolator c{};
  c.start(p);
  c.evaluate();
  EXPECT_EQ(c.currentColour, 0xFF102030u);
  // Elapsed begins at -0.25 for a period of 1, the trough of the sine. Half a second later it is
  // 0.25, the crest, which is the target; at 0.75 it is back in the trough.
  c.advance(0.5f);
  EXPECT_EQ(c.currentColour, 0xFFF0E0D0u);
  c.advance(0.5f);
  EXPECT_EQ(c.currentColour, 0xFF102030u);
  for (int i = 0; i < 100; ++i) c.advance(0.25f);
  EXPECT_EQ(c.running, 1) << "an unlimited pulse never stops";
}

TEST(ColourInterp, LimitedPulseStopsOnTheStartColour) {
  ColourParams p{};
  p.type = COLOUR_INTERP_PULSE;
  p.ease = INTERP_EASE_COSINE;
  p.startColour = kBlack;
  p.targetColour = kWhite;
  p.duration = 1.0f;
  ColourInterpolator c{};
  c.start(p);
  // The limit is 0.75. The first step goes from -0.25 to exactly 0.75, which does not count as
  // past it; the next reaches 1.0 and stops. The plain sine at 1.0 would be halfway between the
  // colours, so the stop has to put the start colour back.
  c.limited = 1;
  c.advance(1.0f); // elapsed starts a quarter period back: now exactly at the duration
  EXPECT_EQ(c.running, 1);
  c.advance(0.25f); // past the three quarters of the period the duration keeps
  EXPECT_EQ(c.running, 0);
  EXPECT_EQ(c.currentColour, kBlack);
}

TEST(ColourInterp, DuringTheDelayTheStartColourShows) {
  ColourInterpolator c{};
  // A different colour beforehand shows that start() replaces it at once, delay or not.
  c.setNow(0xFF0000FFu);
  ColourParams p = fade(INTERP_EASE_LINEAR, kBlack, kWhite, 1.0f);
  p.delay = 1.0f;
  c.start(p);
  EXPECT_EQ(c.currentColour, kBlack);
  c.advance(0.6f);
  EXPECT_EQ(c.currentColour, kBlack);
  EXPECT_EQ(c.elapsed, 0.0f);
  c.advance(0.6f); // the delay runs out; the whole step counts as elapsed
  // The factor is the float 0.6f, the same value as the elapsed time. 0.6 x 255 lies right on 153,
  // and a factor slightly below would truncate to 152.
  EXPECT_EQ(c.currentColour, modelBlend(kBlack, kWhite, 0.6f));
}

TEST(ColourInterp, SetOrRestartKeepsTheElapsedTime) {
  ColourInterpolator c{};
  c.start(fade(INTERP_EASE_LINEAR, kBlack, kWhite, 1.0f));
  c.advance(0.4f);
  const uint32_t reached = c.currentColour;
  ASSERT_EQ(reached, modelBlend(kBlack, kWhite, 0.4f));
  // On a running fade the colour reached becomes the new start while elapsed stays at 0.4, so the
  // colour jumps at once: from 0xFF666666 towards red it shows 0xFFA33D3D (102 + 153 x 0.4 = 163
  // and 102 x 0.6 = 61).
  c.setOrRestart(0xFFFF0000u);
  EXPECT_EQ(c.running, 1);
  EXPECT_EQ(c.startColour, reached);
  EXPECT_FLOAT_EQ(c.elapsed, 0.4f);
  EXPECT_FLOAT_EQ(c.duration, 1.0f);
  EXPECT_EQ(c.currentColour, modelBlend(reached, 0xFFFF0000u, 0.4));
  // Only the 0.6 s left of the first fade is needed; the duration does not begin anew.
  c.advance(0.6f);
  EXPECT_EQ(c.currentColour, 0xFFFF0000u);

  // With nothing running there is no fade to redirect, so the colour is set directly.
  ColourInterpolator idle{};
  idle.setOrRestart(0xFF00FF00u);
  EXPECT_EQ(idle.type, COLOUR_INTERP_SET);
  EXPECT_EQ(idle.currentColour, 0xFF00FF00u);
}

TEST(ColourInterp, InitialElapsedIsEvaluatedAtStart) {
  ColourParams p = fade(INTERP_EASE_LINEAR, kBlack, kWhite, 2.0f);
  // One second into a fade of two is the halfway point, visible before any advance.
  p.initialElapsed = 1.0f;
  ColourInterpolator c{};
  c.start(p);
  EXPECT_EQ(c.currentColour, 0xFF7F7F7Fu);
  // A negative start time puts the blend below the start colour; packing clamps it.
  p.initialElapsed = -1.0f;
  c.start(p);
  // The factor is -0.5, which puts the colour channels at -127.5 and so at 0. Alpha is 255 at both
  // ends and is not moved.
  EXPECT_EQ(c.currentColour, kBlack);
}

TEST(ColourInterp, PackingClampsEachChannel) {
  // The array runs red, green, blue, alpha, while the packed value has alpha on top. So 0.5 in the
  // last place becomes the leading 7F, and NaN packs as 0.
  const float rgba[4] = {-0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN(), 0.5f};
  EXPECT_EQ(colourPackArgb(rgba), 0x7F00FF00u);
  float back[4];
  colourUnpackArgb(0x80FF4000u, back);
  EXPECT_FLOAT_EQ(back[0], 1.0f);
  EXPECT_FLOAT_EQ(back[1], 64.0f / 255.0f);
  EXPECT_FLOAT_EQ(back[2], 0.0f);
  EXPECT_FLOAT_EQ(back[3], 128.0f / 255.0f);
  EXPECT_EQ(colourPackArgb(back), 0x80FF4000u);
}

TEST(ColourInterp, HoldShowsTheStartAndStoppedIgnoresAdvance) {
  ColourParams p = fade(INTERP_EASE_LINEAR, 0xFF123456u, kWhite, 1.0f);
  p.type = COLOUR_INTERP_HOLD;
  ColourInterpolator c{};
  c.start(p);
  // Five times the duration passes, yet a hold neither blends nor ends.
  c.advance(5.0f);
  EXPECT_EQ(c.currentColour, 0xFF123456u);
  EXPECT_EQ(c.running, 1);
  p.type = COLOUR_INTERP_STOPPED;
  c.start(p);
  c.advance(1.0f);
  EXPECT_EQ(c.type, COLOUR_INTERP_STOPPED);
  EXPECT_EQ(c.currentColour, 0xFF123456u);
}

// [Pair interpolators]

struct PairRow {
  const char* name;
  int32_t mode;
  int32_t ease;
  float elapsed;
  // Matters to ease 5 only, which raises the progress to this power.
  float exponent;
  int32_t stop;
  float expected; // current[0] for start 10, target 30 (current[1] is the same scaled by -1)
  int32_t running;
  // Differs from elapsed only where a step clamps it to the duration or wraps it.
  float elapsedAfter;
};

class PairStep : public ::testing::TestWithParam<PairRow> {};

TEST_P(PairStep, Steps) {
  const PairRow row = GetParam();
  Interpolator in{};
  in.mode = row.mode;
  in.ease = row.ease;
  in.start[0] = 10.0f;
  in.start[1] = -10.0f;
  in.target[0] = 30.0f;
  in.target[1] = -30.0f;
  // The record is filled by hand, so delta must be kept equal to target - start.
  in.delta[0] = 20.0f;
  in.delta[1] = -20.0f;
  in.duration = 2.0f;
  // The rate is derived from the duration of 2 s: 1 / 2 for the ramps, and 2 pi / 2 as the angular
  // speed of a pulse. A quarter of the period, 0.5 s, then gives sin(pi / 2) = 1, the target.
  in.rate = row.mode == INTERP_MODE_PULSE ? 3.14159265f : 0.5f;
  in.exponent = row.exponent;
  in.stopFlag = row.stop;
  in.running = 1;
  in.elapsed = row.elapsed;
  in.step();
  EXPECT_NEAR(in.current[0], row.expected, 1e-4);
  EXPECT_NEAR(in.current[1], -row.expected, 1e-4);
  EXPECT_EQ(in.running, row.running);
  EXPECT_FLOAT_EQ(in.elapsed, row.elapsedAfter);
}

// At elapsed 1.0 the progress is 0.5, so expected is 10 + 20 x the eased value: 0.75 gives 25,
// 0.9375 gives 28.75 and 0.5 cubed gives 12.5. Past the end, a timed run clamps 2.5 to 2.0 and
// stops, while an endless one wraps to 0.5 and shows 10 + 20 x 0.25 = 15. The stop flag puts a
// pulse back on its start value.
INSTANTIATE_TEST_SUITE_P(
    Modes, PairStep,
    ::testing::Values(PairRow{"setJumpsAndStops", 1, 1, 0.3f, 0, 0, 30.0f, 0, 0.3f},
                      PairRow{"timedLinear", 2, 1, 1.0f, 0, 0, 20.0f, 1, 1.0f},
                      PairRow{"timedCosine", 2, 2, 1.0f, 0, 0, 20.0f, 1, 1.0f},
                      PairRow{"timedQuadOut", 2, 3, 1.0f, 0, 0, 25.0f, 1, 1.0f},
                      PairRow{"timedQuarticOut", 2, 4, 1.0f, 0, 0, 28.75f, 1, 1.0f},
                      PairRow{"timedPowerCubed", 2, 5, 1.0f, 3.0f, 0, 12.5f, 1, 1.0f},
                      PairRow{"timedEndsOnTarget", 2, 1, 2.5f, 0, 0, 30.0f, 0, 2.0f},
                      PairRow{"endlessRamps", 3, 1, 1.0f, 0, 0, 20.0f, 1, 1.0f},
                      PairRow{"endlessWraps", 3, 1, 2.5f, 0, 0, 15.0f, 1, 0.5f},
                      PairRow{"endlessOtherEaseHolds", 3, 2, 1.0f, 0, 0, 10.0f, 1, 1.0f},
                      PairRow{"pulseAtQuarter", 4, 2, 0.5f, 0, 0, 30.0f, 1, 0.5f},
                      PairRow{"pulseStopFlag", 4, 2, 0.5f, 0, 1, 10.0f, 0, 0.5f}),
    [](const ::testing::TestParamInfo<PairRow>& p) { return std::string(p.param.name); });

TEST(PairInterp, AdvanceCountsTheDelayThenStartsFromStart) {
  Interpolator in{};
  in.mode = INTERP_MODE_TIMED;
  in.ease = INTERP_EASE_LINEAR;
  in.start[0] = 1.0f;
  in.target[0] = 3.0f;
  in.delta[0] = 2.0f;
  // A marker: during the delay the pair interpolator leaves current alone, whereas the colour one
  // shows its start colour.
  in.current[0] = 99.0f;
  in.duration = 1.0f;
  in.rate = 1.0f;
  in.delay = 0.5f;
  in.running = 1;
  in.advance(0.25f);
  EXPECT_EQ(in.current[0], 99.0f);
  EXPECT_EQ(in.elapsed, 0.0f);
  // Only 0.25 s of delay is left, but the whole step of 0.5 counts as elapsed: 1 + 2 x 0.5 = 2.
  in.advance(0.5f);
  EXPECT_FLOAT_EQ(in.current[0], 2.0f);
  in.running = 0;
  in.advance(0.25f);
  EXPECT_FLOAT_EQ(in.elapsed, 0.5f) << "a stopped interpolator does not advance";
  // A bad duration from a layout is no duration: the target at once.
  Interpolator bad = in;
  bad.running = 1;
  bad.duration = std::numeric_limits<float>::quiet_NaN();
  bad.advance(0.1f);
  EXPECT_EQ(bad.current[0], 3.0f);
  EXPECT_EQ(bad.running, 0);
}

} // namespace
