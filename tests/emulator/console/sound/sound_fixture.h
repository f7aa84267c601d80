// Shared set-up for the sound tests: a console machine with this system's settings, the
// 48000 Hz output open, the chips reset as a machine reset leaves them.
#pragma once

#include "emulator/console/emu_config.h"
#include "emulator/console/sound/sound_internal.h"

#include <gtest/gtest.h>

#include <vector>

namespace soundtest {

inline constexpr uint32_t kNtscFrame = emu::EMU_FRAME_CLOCKS_NTSC;
inline constexpr uint32_t kPalFrame = emu::EMU_FRAME_CLOCKS_PAL;

// Brings the sound side up the way a ROM load does (audioInit, hardware init, reset).
inline void soundPowerOn(bool pal = false) {
  emu::emuSetDefaults();
  emu::audioRateFactor = 1.0;
  emu::audioClockFactor = 1.0;
  emu::audioTrimClock = 0.0;
  ASSERT_EQ(emu::audioInit(emu::AUDIO_RATE, 0.0, pal), 0);
  emu::soundInitHardware(0x80);
  emu::soundReset();
  emu::audioReset();
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override { soundPowerOn(); }
  void TearDown() override {
    emu::audioShutdown();
    emu::emuSetDefaults();
  }

  // Runs `frames` NTSC frames, appending every sample (interleaved) to out.
  void runFrames(int frames, std::vector<int16_t>& out, uint32_t frameClocks = kNtscFrame) {
    int16_t buf[2 * emu::AUDIO_HOST_MAX_SAMPLES];
    for (int f = 0; f < frames; ++f) {
      const int32_t n = emu::audioUpdate(buf, emu::AUDIO_HOST_MAX_SAMPLES, frameClocks);
      out.insert(out.end(), buf, buf + 2 * n);
    }
  }
};

// Left channel of interleaved stereo.
inline std::vector<double> leftOf(const std::vector<int16_t>& s) {
  std::vector<double> l;
  l.reserve(s.size() / 2);
  for (size_t i = 0; i < s.size(); i += 2) l.push_back(s[i]);
  return l;
}

// Frequency of a periodic signal from its rising zero crossings (interpolated), Hz.
inline double zeroCrossingHz(const std::vector<double>& x, double rate, size_t skip = 0) {
  double mean = 0;
  for (size_t i = skip; i < x.size(); ++i) mean += x[i];
  mean /= static_cast<double>(x.size() - skip);
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = skip + 1; i < x.size(); ++i) {
    const double a = x[i - 1] - mean, b = x[i] - mean;
    if (a < 0 && b >= 0) {
      const double t = static_cast<double>(i - 1) + a / (a - b);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * rate / (last - first);
}

} // namespace soundtest
