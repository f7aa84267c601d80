#include "emulator/console/sound/eq.h"

#include <cmath>

namespace emu {

namespace {
// Pi as the single-precision constant the coefficients were designed with.
constexpr double EQ_PI = 3.1415927410125732;
// Keeps the first pole of each chain away from denormals (1 / 4294967295).
constexpr double EQ_BIAS = 2.3283064370807974e-10;
} // namespace

void eqInit(EqChannel* c, int32_t lowFreq, int32_t highFreq, int32_t rate) {
  *c = EqChannel{};
  c->lowGain = c->midGain = c->highGain = 1.0;
  c->lowCoef = 2.0 * std::sin(EQ_PI * (static_cast<double>(lowFreq) / static_cast<double>(rate)));
  c->highCoef = 2.0 * std::sin(EQ_PI * (static_cast<double>(highFreq) / static_cast<double>(rate)));
}

double eqProcess(EqChannel* c, int32_t sample) {
  const double x = sample;
  c->low0 = (c->lowCoef * (x - c->low0) + EQ_BIAS) + c->low0;
  c->low1 = c->lowCoef * (c->low0 - c->low1) + c->low1;
  c->low2 = c->lowCoef * (c->low1 - c->low2) + c->low2;
  c->low3 = c->lowCoef * (c->low2 - c->low3) + c->low3;
  const double l = c->low3;

  c->high0 = (c->highCoef * (x - c->high0) + EQ_BIAS) + c->high0;
  c->high1 = c->highCoef * (c->high0 - c->high1) + c->high1;
  c->high2 = c->highCoef * (c->high1 - c->high2) + c->high2;
  c->high3 = c->highCoef * (c->high2 - c->high3) + c->high3;
  const double h = c->hist3 - c->high3;

  const double m = x - (h + l);
  c->hist3 = c->hist2;
  c->hist2 = c->hist1;
  c->hist1 = x;
  // The bands are mixed as the input plus each band's change of gain: the same sum as
  // m x midGain + l x lowGain + h x highGain, but exact at unity gains. Summed directly,
  // rounding left about one sample in eight just below its integer, and the truncation
  // then moved it one step.
  return std::trunc(x + (((m * (c->midGain - 1.0)) + (l * (c->lowGain - 1.0))) + (h * (c->highGain - 1.0))));
}

} // namespace emu
