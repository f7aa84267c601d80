// A fixed register-write script rendered for one second (60 NTSC frames) through the whole
// chain (PSG, YM2612 table core, mixing, band-limited buffer, low-pass), compared sample
// by sample with a model written here from the chips' descriptions and pinned by a hash.
//
// The model differs in structure from the chain on purpose: it keeps absolute times from
// the reset (no per-frame rebase), one long output array (no buffer shifting) and a
// 128-bit buffer position, so a rebase, shift or carry fault shows up as a mismatch.
#include "sound_fixture.h"

#include "emulator/console/sound/ym2612.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace emu;

constexpr uint64_t kT = 896040;  // master clocks per NTSC frame
constexpr int kFrames = 60;

enum Dest : uint8_t { PSG, FM0, FM1 };  // PSG port, FM address port 0, FM data port 1

struct Write {
  int frame;
  uint32_t time;  // master clocks within the frame
  Dest dest;
  uint8_t data;
};

// Register writes: PSG tones, white/periodic noise and volume changes; one FM carrier
// with level, pan, frequency and key changes.
std::vector<Write> script() {
  std::vector<Write> w;
  auto fm = [&](int f, uint32_t t, uint8_t a, uint8_t d) {
    w.push_back({f, t, FM0, a});
    w.push_back({f, t, FM1, d});
  };
  for (uint8_t b : {0x8E, 0x0F, 0x92}) w.push_back({0, 500, PSG, b});
  for (uint8_t b : {0xAC, 0x1F, 0xB4}) w.push_back({0, 600, PSG, b});
  for (uint8_t b : {0xE5, 0xF6}) w.push_back({0, 700, PSG, b});
  const uint8_t patch[][2] = {{0xB0, 0x07}, {0x3C, 0x01}, {0x4C, 0x0A}, {0x5C, 0x1F},
                              {0x8C, 0x0F}, {0xA4, 0x24}, {0xA0, 0x3B}, {0x28, 0x80}};
  uint32_t t = 1000;
  for (const auto& p : patch) fm(0, t += 50, p[0], p[1]);
  w.push_back({10, 300000, PSG, 0x9F});
  for (uint8_t b : {0xC5, 0x02, 0xD0}) w.push_back({10, 300100, PSG, b});
  w.push_back({15, 895900, PSG, 0x93});
  fm(20, 400000, 0x4C, 0x1E);
  w.push_back({25, 123457, PSG, 0xE3});
  fm(30, 10000, 0xB4, 0x80);
  fm(40, 777777, 0xA4, 0x2A);
  fm(40, 777800, 0xA0, 0x10);
  w.push_back({45, 5000, PSG, 0xE1});
  w.push_back({47, 896039, PSG, 0xB0});
  fm(50, 450000, 0x28, 0x00);
  fm(55, 2000, 0x28, 0x80);
  return w;
}

// [SECTION] Model: band-limited output

constexpr int16_t kKernel[33][8] = {
    {43, -115, 350, -488, 1136, -914, 5861, 21022}, {44, -118, 348, -473, 1076, -799, 5274, 21001},
    {45, -121, 344, -454, 1011, -677, 4706, 20936}, {46, -122, 336, -431, 942, -549, 4156, 20829},
    {47, -123, 327, -404, 868, -418, 3629, 20679},  {47, -122, 316, -375, 792, -285, 3124, 20488},
    {47, -120, 303, -344, 714, -151, 2644, 20256},  {46, -117, 289, -310, 634, -17, 2188, 19985},
    {46, -114, 273, -275, 553, 117, 1758, 19675},   {44, -108, 255, -237, 471, 247, 1356, 19327},
    {43, -103, 237, -199, 390, 373, 981, 18944},    {42, -98, 218, -160, 310, 495, 633, 18527},
    {40, -91, 198, -121, 231, 611, 314, 18078},     {38, -84, 178, -81, 153, 722, 22, 17599},
    {36, -76, 157, -43, 80, 824, -241, 17092},      {34, -68, 135, -3, 8, 919, -476, 16558},
    {32, -61, 115, 34, -60, 1006, -683, 16001},     {29, -52, 94, 70, -123, 1083, -862, 15422},
    {27, -44, 73, 106, -184, 1152, -1015, 14824},   {25, -36, 53, 139, -239, 1211, -1142, 14210},
    {22, -27, 34, 170, -290, 1261, -1244, 13582},   {20, -20, 16, 199, -335, 1301, -1322, 12942},
    {18, -12, -3, 226, -375, 1331, -1376, 12293},   {15, -4, -19, 250, -410, 1351, -1408, 11638},
    {13, 3, -35, 272, -439, 1361, -1419, 10979},    {11, 9, -49, 292, -464, 1362, -1410, 10319},
    {9, 16, -63, 309, -483, 1354, -1383, 9660},     {7, 22, -75, 322, -496, 1337, -1339, 9005},
    {6, 26, -85, 333, -504, 1312, -1280, 8355},     {4, 31, -94, 341, -507, 1278, -1205, 7713},
    {3, 35, -102, 347, -506, 1238, -1119, 7082},    {1, 40, -110, 350, -499, 1190, -1021, 6464},
    {0, 43, -115, 350, -488, 1136, -914, 5861}};

struct ModelBuffer {
  uint64_t factor = 0;
  uint64_t offset0 = 0;  // the offset after the clear
  std::vector<int64_t> diffL, diffR;

  ModelBuffer() {
    const double f = 4503599627370496.0 * 48000.0 / 53693175.0;
    factor = static_cast<uint64_t>(f);
    if (f > static_cast<double>(factor)) ++factor;
    offset0 = factor >> 1;
    // One second of samples plus the kernel's reach past the last frame end.
    diffL.assign(48061 + 64, 0);
    diffR.assign(48061 + 64, 0);
  }
  // Samples readable once absolute time `a` has ended a frame.
  size_t availAt(uint64_t a) const {
    return static_cast<size_t>((static_cast<unsigned __int128>(a) * factor + offset0) >> 52);
  }
  void step(uint64_t a, int64_t dl, int64_t dr) {
    if (dl == 0 && dr == 0) return;
    const unsigned __int128 pos = static_cast<unsigned __int128>(a) * factor + offset0;
    const size_t index = static_cast<size_t>(pos >> 52);
    const int phase = static_cast<int>((pos >> 47) & 31);
    const int64_t frac = static_cast<int64_t>((pos >> 32) & 0x7FFF);
    for (int side = 0; side < 2; ++side) {
      const int64_t d = side ? dr : dl;
      std::vector<int64_t>& out = side ? diffR : diffL;
      const int64_t d2 = (d * frac) >> 15, d1 = d - d2;
      if (out.size() < index + 16) out.resize(index + 16, 0);
      for (int k = 0; k < 8; ++k) {
        out[index + k] += kKernel[phase][k] * d1 + kKernel[phase + 1][k] * d2;
        out[index + 8 + k] += kKernel[32 - phase][7 - k] * d1 + kKernel[31 - phase][7 - k] * d2;
      }
    }
  }
  std::vector<int16_t> read(size_t n) const {
    std::vector<int16_t> out;
    int64_t il = 0, ir = 0;
    auto one = [](int64_t& integ, int64_t diff) {
      int64_t s = integ >> 15;
      integ += diff;
      s = s < -32768 ? -32768 : (s > 32767 ? 32767 : s);
      integ -= s * 64;
      return static_cast<int16_t>(s);
    };
    for (size_t j = 0; j < n; ++j) {
      out.push_back(one(il, diffL[j]));
      out.push_back(one(ir, diffR[j]));
    }
    return out;
  }
};

// [SECTION] Model: PSG (absolute master clocks)

struct ModelPsg {
  static constexpr int kVolume[16] = {2800, 2224, 1766, 1403, 1114, 885, 703, 558,
                                      443,  352,  280,  222,  176,  140,  111, 0};
  ModelBuffer& buf;
  uint64_t clocks = 0;
  uint64_t counter[4] = {0, 0, 0, 0};
  uint64_t half[4] = {240, 240, 240, 3840};
  int pol[4] = {-1, -1, -1, -1};
  int level[4] = {0, 0, 0, 0};  // both sides: the gain is 150 on each
  int pending[4] = {0, 0, 0, 0};
  uint32_t period[3] = {0, 0, 0};
  uint32_t noise = 0x8000;
  uint32_t control = 0;
  int latch = 3;

  explicit ModelPsg(ModelBuffer& b) : buf(b) {}

  bool on(int c) const { return c < 3 ? pol[c] > 0 : (noise & 1) != 0; }
  void runTo(uint64_t t) {
    for (int c = 0; c < 4; ++c) {
      if (pending[c]) buf.step(clocks, pending[c], pending[c]), pending[c] = 0;
      while (counter[c] < t) {
        pol[c] = -pol[c];
        if (c < 3) {
          buf.step(counter[c], level[c] * pol[c], level[c] * pol[c]);
        } else if (pol[c] > 0) {
          const uint32_t fb = (control & 4) ? (__builtin_popcount(noise & 9) & 1) : (noise & 1);
          const uint32_t next = (noise >> 1) | (fb << 15);
          const int d = static_cast<int>(next & 1) - static_cast<int>(noise & 1);
          buf.step(counter[c], d * level[c], d * level[c]);
          noise = next;
        }
        counter[c] += half[c];
      }
    }
  }
  void catchUp(uint64_t t) {
    if (t <= clocks) return;
    runTo(t);
    clocks += (t - clocks + 239) / 240 * 240;
  }
  void write(uint64_t t, uint8_t b) {
    catchUp(t);
    if (b & 0x80) latch = (b >> 4) & 7;
    const int c = latch / 2;
    if (latch == 6) {
      if ((b & 3) == 3) {
        half[3] = half[2];
        counter[3] = counter[2];
      } else {
        half[3] = (16u << (b & 3)) * 240u;
      }
      if (noise & 1) pending[3] -= level[3];
      noise = 0x8000;
      control = b;
    } else if (latch & 1) {
      const int v = kVolume[b & 15] * 150 / 100;
      if (on(c)) pending[c] += v - level[c];
      level[c] = v;
    } else {
      uint32_t& p = period[c];
      p = (b & 0x80) ? ((p & 0x3F0) | (b & 0x0F)) : (((b & 0x3Fu) << 4) | (p & 0x0F));
      half[c] = p ? p * 240u : 240u;
      if (c == 2 && (control & 3) == 3) half[3] = half[2];
    }
  }
  void frameEnd(uint64_t t) {
    if (t > clocks) catchUp(t);
    else runTo(t);
  }
};

// [SECTION] Model: one FM carrier (channel 1, algorithm 7, operator 4 only)

struct ModelFm {
  int sine[1024];
  int level[6656];
  // Registers that matter for the script.
  uint32_t fnumLatch = 0, fnum = 0, block = 0;
  uint32_t tl = 0;
  int volume = 1023;
  enum { OFF, RELEASE, SUSTAIN } state = OFF;
  uint32_t phase = 0, inc = 0;
  bool panL = true, panR = true, key = false;
  int envTimer = 0;
  uint8_t address = 0;

  ModelFm() {
    for (int i = 0; i < 1024; ++i) {
      const float a = static_cast<float>(2 * i + 1) * 3.14159265358979323846f * (1.0f / 1024.0f);
      const double m = std::sin(static_cast<double>(a));
      int n = static_cast<int>(2.0 * (std::log(1.0 / std::fabs(m)) * 8.0 / std::log(2.0) * 32.0));
      n = (n >> 1) + (n & 1);
      sine[i] = 2 * n + (m < 0 ? 1 : 0);
    }
    for (int x = 0; x < 256; ++x) {
      int n = static_cast<int>(std::floor(65536.0 / std::pow(2.0, (x + 1) / 256.0))) >> 4;
      n = ((n >> 1) + (n & 1)) << 2;
      for (int i = 0; i <= 12; ++i) level[2 * x + 512 * i] = n >> i, level[2 * x + 1 + 512 * i] = -(n >> i);
    }
  }
  void data(uint8_t v) {
    switch (address) {
      case 0x4C: tl = (v & 0x7Fu) * 8; break;
      case 0xA4: fnumLatch = v & 0x3F; break;
      case 0xA0:
        fnum = ((fnumLatch & 7) << 8) + v;
        block = fnumLatch >> 3;
        inc = (fnum << block) >> 1;  // MUL 1 doubles then halves; detune row 0
        break;
      case 0xB4: panL = v & 0x80, panR = v & 0x40; break;
      case 0x28:
        if (v & 0x80) {
          if (!key) phase = 0, volume = 0, state = SUSTAIN;  // AR 31: no attack, SL 0
          key = true;
        } else {
          if (key && state != OFF) state = RELEASE;
          key = false;
        }
        break;
      default: break;  // algorithm 7, MUL 1, AR 31, RR 15 are fixed by the script
    }
  }
  // One sample (left, right) and the step of the chip's clocks after it.
  std::pair<int32_t, int32_t> sample() {
    const uint32_t env = static_cast<uint32_t>(volume) + tl;
    int32_t v = 0;
    if (env < 832) {
      const uint32_t index = static_cast<uint32_t>(sine[(phase >> 10) & 1023]) + 8 * env;
      if (index < 6656) v = level[index] & ~31;  // 9-bit DAC
    }
    phase += inc;
    if (++envTimer == 3) {
      envTimer = 0;
      if (state == RELEASE) {  // RR 15: 8 per envelope step
        volume += 8;
        if (volume >= 1023) volume = 1023, state = OFF;
      }
    }
    int32_t l = (panL ? v : 0) + 5 * 128, r = (panR ? v : 0) + 5 * 128;
    l += v >= 0 ? 128 : (panL ? -96 : -128);
    r += v >= 0 ? 128 : (panR ? -96 : -128);
    return {l, r};
  }
};

std::vector<int16_t> modelRun() {
  const std::vector<Write> ws = script();
  ModelBuffer buf;
  ModelPsg psg(buf);
  ModelFm fm;
  // PSG and FM writes, in script order, at absolute times.
  size_t next = 0;
  uint64_t fmSample = 0;
  int32_t prevL = 0, prevR = 0;
  auto fmTo = [&](uint64_t a) {  // render and mix every FM sample that starts before a
    while (fmSample * 1008 < a) {
      const auto [l, r] = fm.sample();
      buf.step(fmSample * 1008, l - prevL, r - prevR);
      prevL = l, prevR = r;
      ++fmSample;
    }
  };
  for (int f = 0; f < kFrames; ++f) {
    for (; next < ws.size() && ws[next].frame == f; ++next) {
      const uint64_t a = f * kT + ws[next].time;
      if (ws[next].dest == PSG) {
        psg.write(a, ws[next].data);
      } else if (ws[next].dest == FM0) {
        fm.address = ws[next].data;
      } else {
        fmTo(a);
        fm.data(ws[next].data);
      }
    }
    psg.frameEnd((f + 1) * kT);
    fmTo((f + 1) * kT);
  }
  std::vector<int16_t> out = buf.read(buf.availAt(kFrames * kT));
  // One-pole low-pass, weight 0x7FFF of the previous sample.
  int32_t pl = 0, pr = 0;
  for (size_t i = 0; i < out.size(); i += 2) {
    pl = (pl * 0x7FFF + out[i] * 0x8001) >> 16;
    pr = (pr * 0x7FFF + out[i + 1] * 0x8001) >> 16;
    out[i] = static_cast<int16_t>(pl);
    out[i + 1] = static_cast<int16_t>(pr);
  }
  return out;
}

uint64_t fnv1a(const std::vector<int16_t>& s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (int16_t v : s) {
    for (int b = 0; b < 2; ++b) {
      h ^= static_cast<uint8_t>(static_cast<uint16_t>(v) >> (8 * b));
      h *= 0x100000001b3ull;
    }
  }
  return h;
}

class SoundGolden : public soundtest::SoundTest {};

TEST_F(SoundGolden, OneSecondScriptMatchesTheModel) {
  const std::vector<Write> ws = script();
  std::vector<int16_t> chain;
  size_t next = 0;
  for (int f = 0; f < kFrames; ++f) {
    for (; next < ws.size() && ws[next].frame == f; ++next) {
      const Write& w = ws[next];
      if (w.dest == PSG)
        psgWrite(w.time, w.data);
      else
        fmWrite(w.time, w.dest == FM0 ? 0 : 1, w.data);
    }
    runFrames(1, chain);
  }
  const std::vector<int16_t> model = modelRun();
  ASSERT_EQ(chain.size(), model.size());
  EXPECT_EQ(chain.size(), 2u * 48061);  // 60 frames of 896040 clocks at 48000 Hz
  for (size_t i = 0; i < chain.size(); ++i)
    ASSERT_EQ(chain[i], model[i]) << "sample " << i / 2 << (i & 1 ? " right" : " left");
  // Not silent, and both chips are heard.
  int16_t peak = 0;
  for (int16_t v : chain) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
  EXPECT_GT(peak, 5000);
  EXPECT_EQ(fnv1a(chain), 0xdfcf7787f87d6ef4ull) << std::hex << fnv1a(chain);
}

} // namespace
