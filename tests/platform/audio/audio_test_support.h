// Shared by the audio engine and audio manager tests: sound as numbers (level, pitch),
// tones, banks built at test time with the bank tool's library, and an engine brought up
// over its own memory with a null sink the test pulls.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_internal.h"
#include "tools/banktool/banktool.h"

namespace audiotest {

// The null sink rendered only when the test pulls it.
inline AudioSinkChoice manualNullSink() {
  AudioSinkChoice c;
  c.kind = AUDIO_SINK_NULL;
  c.pacing = AUDIO_PACE_MANUAL;
  return c;
}

// [SECTION] Measures

// Root mean square of s16 samples, taking every `stride`-th from `first`.
inline double rms(const std::vector<int16_t>& s, size_t first = 0, size_t stride = 1, size_t count = SIZE_MAX) {
  double sum = 0.0;
  size_t n = 0;
  for (size_t i = first; i < s.size() && n < count; i += stride, ++n) sum += double(s[i]) * double(s[i]);
  return n ? std::sqrt(sum / double(n)) : 0.0;
}

// One channel (0 left, 1 right) of interleaved stereo.
inline std::vector<int16_t> channel(const std::vector<int16_t>& stereo, int which) {
  std::vector<int16_t> out;
  for (size_t i = static_cast<size_t>(which); i < stereo.size(); i += 2) out.push_back(stereo[i]);
  return out;
}

inline bool allZero(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  for (size_t i = from; i < s.size() && i < to; ++i) {
    if (s[i]) return false;
  }
  return true;
}

// In-place radix-2 FFT (size a power of two).
inline void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * 3.14159265358979323846 / double(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

// Frequency in Hz of the strongest spectral peak of a mono signal at `rate`: a Hann
// window, zero padding to a power of two and a parabola through the log magnitudes of
// the peak bin and its neighbours.
inline double peakFrequency(const std::vector<int16_t>& s, double rate) {
  size_t n = 1;
  while (n < s.size() * 4) n <<= 1;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < s.size(); ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * double(i) / double(s.size() - 1));
    a[i] = double(s[i]) * hann;
  }
  fft(a);
  size_t best = 1;
  for (size_t k = 1; k < n / 2 - 1; ++k) {
    if (std::abs(a[k]) > std::abs(a[best])) best = k;
  }
  const double l = std::log(std::abs(a[best - 1]) + 1e-12), c = std::log(std::abs(a[best]) + 1e-12),
               r = std::log(std::abs(a[best + 1]) + 1e-12);
  const double offset = 0.5 * (l - r) / (l - 2.0 * c + r);
  return (double(best) + offset) * rate / double(n);
}

// [SECTION] Sounds and banks

// A sine of `hz` at `rate`, amplitude `amp` (of full scale 32767), `frames` long, mono.
inline std::vector<int16_t> sine(double hz, double rate, double amp, size_t frames, double phase = 0.0) {
  std::vector<int16_t> out(frames);
  for (size_t i = 0; i < frames; ++i) {
    out[i] = static_cast<int16_t>(std::lround(amp * 32767.0 * std::sin(phase + 2.0 * 3.14159265358979323846 * hz * double(i) / rate)));
  }
  return out;
}

inline BankSound mono(std::vector<int16_t> frames) { return BankSound{1, std::move(frames)}; }

// A stereo sound with different left and right content.
inline BankSound stereo(const std::vector<int16_t>& left, const std::vector<int16_t>& right) {
  BankSound s{2, {}};
  for (size_t i = 0; i < left.size(); ++i) {
    s.frames.push_back(left[i]);
    s.frames.push_back(right[i]);
  }
  return s;
}

inline std::vector<uint8_t> buildBank(const BankSpec& spec) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(banktoolBuildImage(spec, &image, &error)) << error;
  return image;
}

// [SECTION] Engine fixture

// The engine over its own memory with a null sink that the test pulls.
class EngineTest : public ::testing::Test {
public:
  void SetUp() override { ASSERT_EQ(startEngine(), AUDIO_OK); }
  void TearDown() override { audioEngineShutdown(); }

  int32_t startEngine(AudioSinkChoice sink = manualNull()) {
    memory.assign(AUDIO_MEMORY_BYTES, 0);
    AudioEngineConfig config;
    config.memory = memory.data();
    config.memoryBytes = memory.size();
    config.sink = sink;
    return audioEngineInit(&config);
  }

  static AudioSinkChoice manualNull() { return manualNullSink(); }

  AudioBank* load(const BankSpec& spec) {
    const std::vector<uint8_t> image = buildBank(spec);
    AudioBank* bank = nullptr;
    EXPECT_EQ(audioBankLoadMemory(image.data(), image.size(), &bank), AUDIO_OK);
    return bank;
  }

  static AudioEventDescription* event(AudioBank* bank, const char* path) {
    for (int32_t i = 0; i < audioBankEventCount(bank); ++i) {
      if (audioPathEquals(audioEventPath(audioBankEvent(bank, i)), path)) return audioBankEvent(bank, i);
    }
    ADD_FAILURE() << "no event " << path;
    return nullptr;
  }

  static AudioInstance start(AudioEventDescription* e) {
    AudioInstance instance;
    EXPECT_EQ(audioEventCreateInstance(e, &instance), AUDIO_OK);
    EXPECT_EQ(audioInstanceStart(instance), AUDIO_OK);
    return instance;
  }

  // Renders frames of interleaved stereo.
  static std::vector<int16_t> render(int32_t frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    EXPECT_EQ(audioSinkRender(out.data(), frames), frames);
    return out;
  }

  static int32_t stateOf(AudioInstance instance) {
    int32_t state = -1;
    audioInstanceGetPlaybackState(instance, &state);
    return state;
  }

  std::vector<uint8_t> memory;
};

} // namespace audiotest
