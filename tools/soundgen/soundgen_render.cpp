// soundgen: synthesis. Every voice is rendered in double precision into one mix, in
// recipe order, so the result depends only on the recipe (no threads, no clocks, no
// fused multiply-adds: the target is built with -ffp-contract=off).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/soundgen/soundgen.h"

namespace soundgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// PCG32 (O'Neill): small, fast and the same on every machine.
class Pcg32 {
public:
  explicit Pcg32(uint64_t seed) {
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    next();
    state_ += seed ^ 0x853C49E6748FEA9Bull;
    next();
  }
  uint32_t next() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ull + inc_;
    const uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    const uint32_t rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }
  // Uniform in [-1, 1).
  double bipolar() { return double(next()) * (2.0 / 4294967296.0) - 1.0; }

private:
  uint64_t state_;
  uint64_t inc_;
};

// Two-pole filter (the common biquad cookbook forms, Q = 1/sqrt 2), direct form I.
class Biquad {
public:
  void lowpass(double hz) { design(hz, false); }
  void highpass(double hz) { design(hz, true); }
  double step(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

private:
  void design(double hz, bool high) {
    const double w = 2.0 * kPi * std::min(hz, 0.45 * SOUNDGEN_RATE) / SOUNDGEN_RATE;
    const double alpha = std::sin(w) / (2.0 * (1.0 / std::sqrt(2.0)));
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    if (high) {
      b0_ = (1.0 + c) / 2.0 / a0;
      b1_ = -(1.0 + c) / a0;
    } else {
      b0_ = (1.0 - c) / 2.0 / a0;
      b1_ = (1.0 - c) / a0;
    }
    b2_ = b0_;
    a1_ = -2.0 * c / a0;
    a2_ = (1.0 - alpha) / a0;
  }
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// The correction that takes a step's aliasing out of a naive square or saw (polyBLEP):
// t is the phase (0-1) measured from the step, dt the phase advance per sample.
double polyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double wrap01(double x) { return x - std::floor(x); }

// Envelope level at sample i of a voice (gate and release in samples).
double envelopeAt(const Envelope& env, int64_t i, int64_t gateN) {
  const auto levelInGate = [&](double t) {
    if (t < env.attack) return t / env.attack;
    if (t < env.attack + env.decay) return 1.0 - (1.0 - env.sustain) * (t - env.attack) / env.decay;
    return env.sustain;
  };
  if (i < gateN) return levelInGate(double(i) / SOUNDGEN_RATE);
  const double held = levelInGate(double(gateN) / SOUNDGEN_RATE);
  if (env.release <= 0.0) return 0.0;
  const double r = double(i - gateN) / SOUNDGEN_RATE / env.release;
  return r >= 1.0 ? 0.0 : held * (1.0 - r);
}

int64_t toFrames(double seconds) { return int64_t(std::llround(seconds * SOUNDGEN_RATE)); }

std::string at(const std::string& file, int line) { return file + ":" + std::to_string(line) + ": "; }

std::string secondsText(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", s);
  return buf;
}

}  // namespace

bool soundgenRender(const Sound& sound, const std::string& file, std::vector<int16_t>& samples, std::string& error) {
  samples.clear();
  int64_t lengthN = toFrames(sound.length);
  if (sound.length <= 0.0) {
    lengthN = 0;
    for (const Voice& v : sound.voices) {
      lengthN = std::max(lengthN, toFrames(v.start) + toFrames(v.gate) + toFrames(v.env.release));
    }
  }
  if (lengthN <= 0 || lengthN > toFrames(SOUNDGEN_MAX_SECONDS)) {
    error = at(file, sound.line) + "sound " + sound.name + " is not 0.001 to 60 seconds long";
    return false;
  }
  // What rendering costs is the sum of the voices' lengths: bounded, so a recipe with
  // thousands of long repeats fails at once instead of running for hours.
  double voiceSeconds = 0.0;
  for (const Voice& v : sound.voices) voiceSeconds += v.gate + v.env.release;
  if (voiceSeconds > SOUNDGEN_MAX_VOICE_SECONDS) {
    error = at(file, sound.line) + "sound " + sound.name + " has " + secondsText(voiceSeconds) +
            " s of voices, more than " + secondsText(SOUNDGEN_MAX_VOICE_SECONDS);
    return false;
  }
  const int32_t ch = sound.channels;
  std::vector<double> mix(size_t(lengthN) * size_t(ch), 0.0);

  for (const Voice& v : sound.voices) {
    const int64_t startN = toFrames(v.start);
    const int64_t gateN = std::max<int64_t>(1, toFrames(v.gate));
    const int64_t totalN = gateN + toFrames(v.env.release);
    if (!sound.loop && startN + totalN > lengthN) {
      error = at(file, v.line) + "this voice ends at " + secondsText(double(startN + totalN) / SOUNDGEN_RATE) +
              " s, after the end of sound " + sound.name + " (" + secondsText(double(lengthN) / SOUNDGEN_RATE) + " s)";
      return false;
    }
    if (sound.loop && startN >= lengthN) {
      error = at(file, v.line) + "this voice starts after the end of the loop " + sound.name;
      return false;
    }
    const double left = v.gain * std::min(1.0, 1.0 - v.pan);
    const double right = v.gain * std::min(1.0, 1.0 + v.pan);
    Biquad low, high;
    if (v.lowpassHz > 0.0) low.lowpass(v.lowpassHz);
    if (v.highpassHz > 0.0) high.highpass(v.highpassHz);
    Pcg32 rng(v.seed);
    double phase = 0.0;
    const double glide = v.hzEnd / v.hz;
    for (int64_t i = 0; i < totalN; ++i) {
      double x = 0.0;
      if (v.wave == Wave::Noise) {
        x = rng.bipolar();
      } else {
        const double g = std::min(1.0, double(i) / double(gateN));
        const double hz = glide == 1.0 ? v.hz : v.hz * std::pow(glide, g);
        const double dt = hz / SOUNDGEN_RATE;
        switch (v.wave) {
          case Wave::Sine:
            x = std::sin(2.0 * kPi * phase);
            break;
          case Wave::Square:
            // High for the duty part of the cycle; the mean (2 duty - 1) is taken out so
            // a narrow pulse does not thump when its envelope moves.
            x = (phase < v.duty ? 1.0 : -1.0) + polyBlep(phase, dt) - polyBlep(wrap01(phase - v.duty), dt) -
                (2.0 * v.duty - 1.0);
            break;
          case Wave::Triangle:
            x = 1.0 - 4.0 * std::fabs(phase - 0.5);
            break;
          case Wave::Saw:
            x = 2.0 * phase - 1.0 - polyBlep(phase, dt);
            break;
          case Wave::Noise:
            break;
        }
        phase = wrap01(phase + dt);
      }
      if (v.highpassHz > 0.0) x = high.step(x);
      if (v.lowpassHz > 0.0) x = low.step(x);
      const double e = envelopeAt(v.env, i, gateN);
      int64_t n = startN + i;
      if (n >= lengthN) n %= lengthN;  // only a loop gets here: its tail wraps round
      if (ch == 1) {
        mix[size_t(n)] += x * e * v.gain;
      } else {
        mix[size_t(n) * 2] += x * e * left;
        mix[size_t(n) * 2 + 1] += x * e * right;
      }
    }
  }

  double peak = 0.0;
  for (double& s : mix) {
    s *= sound.gain;
    peak = std::max(peak, std::fabs(s));
  }
  if (peak > 1.0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "sound %s peaks at %.3f of full scale and would clip; lower its gains",
                  sound.name.c_str(), peak);
    error = at(file, sound.line) + buf;
    return false;
  }
  samples.resize(mix.size());
  for (size_t i = 0; i < mix.size(); ++i) samples[i] = int16_t(std::lround(mix[i] * 32767.0));
  return true;
}

}  // namespace soundgen
