// Signal measurements shared by the FM core tests.
#pragma once

#include <cmath>
#include <vector>

namespace emu::fmtest {

// Power of `x` at frequency f (Hz) for sample rate fs (Goertzel).
inline double goertzelPower(const std::vector<double>& x, double f, double fs) {
  const double w = 2 * 3.14159265358979323846 * f / fs;
  const double k = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (double v : x) {
    const double s0 = v + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// The frequency between lo and hi (Hz) with the most power, in steps of 0.05%.
inline double strongestFrequency(const std::vector<double>& x, double fs, double lo, double hi) {
  double best = lo, bestPower = -1;
  for (double f = lo; f <= hi; f *= 1.0005) {
    const double p = goertzelPower(x, f, fs);
    if (p > bestPower) {
      bestPower = p;
      best = f;
    }
  }
  return best;
}

inline double rms(const std::vector<double>& x) {
  double s = 0;
  for (double v : x) s += v * v;
  return x.empty() ? 0 : std::sqrt(s / static_cast<double>(x.size()));
}

} // namespace emu::fmtest
