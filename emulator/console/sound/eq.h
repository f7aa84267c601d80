// Three-band equaliser: one channel per output side splits the signal with two
// four-pole low-pass chains into low, mid and high bands and mixes them back with their
// own gains. Double precision throughout; with unity gains the output equals the input
// exactly.
#pragma once

#include <cstdint>

namespace emu {

struct EqChannel {
  double lowCoef;  // 2 sin(pi lowFreq / rate)
  double low0, low1, low2, low3;
  double highCoef;  // 2 sin(pi highFreq / rate)
  double high0, high1, high2, high3;
  double hist1, hist2, hist3;  // last three inputs, hist1 the newest
  double lowGain, midGain, highGain;  // linear, 1.0 = unity
};

// Clears the channel, sets unity gains and the two corner coefficients.
void eqInit(EqChannel* c, int32_t lowFreq, int32_t highFreq, int32_t rate);
// One sample in, the equalised sample out, already truncated towards zero (the caller
// converts and clamps it to 16 bits).
double eqProcess(EqChannel* c, int32_t sample);

} // namespace emu
