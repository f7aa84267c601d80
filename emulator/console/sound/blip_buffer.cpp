/*
 * Turns amplitude changes into audio: a step is spread over neighbouring entries of two difference
 * arrays, and a running sum makes levels of them when they are read. The 64-bit offset ties this
 * together: steps are placed relative to it, ending a frame advances it, and removing samples
 * takes whole samples off it while the arrays shift down by the same count, so entry 0 stays the
 * oldest unread sample. Within a frame the steps come first, then the frame end, then reading,
 * because step times count from the last frame end.
 */
#include "emulator/console/sound/blip_buffer_internal.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "foundation/debug/assert.h"

namespace emu {

// Row 32 is row 0 moved one tap later (0, 43, -115, ...), since phase 32 is phase 0 of the next
// sample. It lets phase 31 interpolate towards phase + 1 and gives phase 0 its mirrored second
// half.
constexpr int16_t blipStep[BLIP_PHASES + 1][BLIP_HALF_TAPS] = {
    {43, -115, 350, -488, 1136, -914, 5861, 21022},
    {44, -118, 348, -473, 1076, -799, 5274, 21001},
    {45, -121, 344, -454, 1011, -677, 4706, 20936},
    {46, -122, 336, -431, 942, -549, 4156, 20829},
    {47, -123, 327, -404, 868, -418, 3629, 20679},
    {47, -122, 316, -375, 792, -285, 3124, 20488},
    {47, -120, 303, -344, 714, -151, 2644, 20256},
    {46, -117, 289, -310, 634, -17, 2188, 19985},
    {46, -114, 273, -275, 553, 117, 1758, 19675},
    {44, -108, 255, -237, 471, 247, 1356, 19327},
    {43, -103, 237, -199, 390, 373, 981, 18944},
    {42, -98, 218, -160, 310, 495, 633, 18527},
    {40, -91, 198, -121, 231, 611, 314, 18078},
    {38, -84, 178, -81, 153, 722, 22, 17599},
    {36, -76, 157, -43, 80, 824, -241, 17092},
    {34, -68, 135, -3, 8, 919, -476, 16558},
    {32, -61, 115, 34, -60, 1006, -683, 16001},
    {29, -52, 94, 70, -123, 1083, -862, 15422},
    {27, -44, 73, 106, -184, 1152, -1015, 14824},
    {25, -36, 53, 139, -239, 1211, -1142, 14210},
    {22, -27, 34, 170, -290, 1261, -1244, 13582},
    {20, -20, 16, 199, -335, 1301, -1322, 12942},
    {18, -12, -3, 226, -375, 1331, -1376, 12293},
    {15, -4, -19, 250, -410, 1351, -1408, 11638},
    {13, 3, -35, 272, -439, 1361, -1419, 10979},
    {11, 9, -49, 292, -464, 1362, -1410, 10319},
    {9, 16, -63, 309, -483, 1354, -1383, 9660},
    {7, 22, -75, 322, -496, 1337, -1339, 9005},
    {6, 26, -85, 333, -504, 1312, -1280, 8355},
    {4, 31, -94, 341, -507, 1278, -1205, 7713},
    {3, 35, -102, 347, -506, 1238, -1119, 7082},
    {1, 40, -110, 350, -499, 1190, -1021, 6464},
    {0, 43, -115, 350, -488, 1136, -914, 5861},
};

namespace {

constexpr int BLIP_SAMPLE_BITS = 52;
constexpr int BLIP_PHASE_SHIFT = 15;  // of the 32-bit position: 12 index, 5 phase, 15 frac

// Position of input-clock time t: sample index in bits 31..20, phase 19..15, fraction
// 14..0. The product wraps in 64 bits by design (times stay within the frame).
inline uint32_t blipPosition(const BlipBuffer* b, uint32_t time) {
  return static_cast<uint32_t>((time * b->factor + b->offset) >> 32);
}

// The 32-bit position puts the index at or below 4095, so with a capacity of 4080 or
// more every step lands inside the arrays; smaller buffers drop out-of-range steps.
inline bool blipIndexFits(const BlipBuffer* b, uint32_t index) {
  // An index may reach size + 2: with size 100, index 102 fills entries 102 to 117, the last of
  // the 118 allocated.
  return index + 2 * BLIP_HALF_TAPS <= static_cast<uint32_t>(b->size) + BLIP_EXTRA;
}

} // namespace

BlipBuffer* blipNew(int32_t size) {
  PM_ASSERT(size > 0 && "blipNew: the buffer needs room for at least one sample");
  if (size <= 0) return nullptr;
  const uint64_t entries = static_cast<uint64_t>(size) + BLIP_EXTRA;
  if (entries > SIZE_MAX / sizeof(int64_t)) return nullptr;
  auto* b = static_cast<BlipBuffer*>(std::calloc(1, sizeof(BlipBuffer)));
  if (!b) return nullptr;
  b->samplesLeft = static_cast<int64_t*>(std::calloc(entries, sizeof(int64_t)));
  b->samplesRight = static_cast<int64_t*>(std::calloc(entries, sizeof(int64_t)));
  if (!b->samplesLeft || !b->samplesRight) {
    // The zeroed struct leaves a failed or untried array pointer null, so blipDelete can free a
    // half-built buffer.
    blipDelete(b);
    return nullptr;
  }
  b->factor = uint64_t{1} << 32;
  b->offset = uint64_t{1} << 31;
  b->size = size;
  return b;
}

void blipDelete(BlipBuffer* b) {
  if (!b) return;
  std::free(b->samplesLeft);
  std::free(b->samplesRight);
  std::free(b);
}

void blipSetRates(BlipBuffer* b, double clockRate, double sampleRate) {
  if (!b) return;
  const double f = static_cast<double>(uint64_t{1} << BLIP_SAMPLE_BITS) * sampleRate / clockRate;
  // The clock must exceed the output rate (factor below 2^52); anything else (including
  // a zero or NaN rate) is a caller's mistake and keeps the current factor.
  const bool usable = f > 0.0 && f < static_cast<double>(uint64_t{1} << BLIP_SAMPLE_BITS);
  PM_ASSERT(usable && "blipSetRates: rates must be positive with the clock above the sample rate");
  if (!usable) return;
  uint64_t factor = static_cast<uint64_t>(f);
  // Rounding down would leave a frame just short of its last sample: at a 3:1 ratio, three
  // truncated steps add up to slightly less than 2^52.
  if (f > static_cast<double>(factor)) ++factor;
  b->factor = factor;
}

void blipClear(BlipBuffer* b) {
  if (!b) return;
  // Half a clock is taken from the factor in force, so a later rate change does not adjust it.
  b->offset = b->factor >> 1;
  b->integratorLeft = 0;
  b->integratorRight = 0;
  const size_t bytes = (static_cast<size_t>(b->size) + BLIP_EXTRA) * sizeof(int64_t);
  std::memset(b->samplesLeft, 0, bytes);
  std::memset(b->samplesRight, 0, bytes);
}

void blipAddDelta(BlipBuffer* b, uint32_t time, int32_t deltaLeft, int32_t deltaRight) {
  if (!b || (deltaLeft == 0 && deltaRight == 0)) return;
  const uint32_t p = blipPosition(b, time);
  const uint32_t index = p >> 20;
  if (!blipIndexFits(b, index)) return;
  const int phase = static_cast<int>((p >> BLIP_PHASE_SHIFT) & (BLIP_PHASES - 1));
  const int64_t frac = p & 0x7FFF;
  const int16_t* rowA = blipStep[phase];
  const int16_t* rowB = blipStep[phase + 1];
  // The second half of phase + 1 is row 32 - (phase + 1) read backwards, hence the 31 here.
  const int16_t* rowC = blipStep[BLIP_PHASES - phase];
  const int16_t* rowD = blipStep[BLIP_PHASES - 1 - phase];
  int64_t* outL = b->samplesLeft + index;
  int64_t* outR = b->samplesRight + index;

  // The delta is split between the two phases by the 15-bit fraction: 1000 at fraction 16384 gives
  // 500 and 500. Taking dl1 as the remainder keeps the sum exact, so the taps add up to delta x
  // 32768 and no rounding error stays behind in the integrator.
  const int64_t dl2 = (deltaLeft * frac) >> 15;
  const int64_t dl1 = deltaLeft - dl2;
  if (deltaLeft == deltaRight) {
    for (int k = 0; k < BLIP_HALF_TAPS; ++k) {
      const int64_t v = rowA[k] * dl1 + rowB[k] * dl2;
      outL[k] += v;
      outR[k] += v;
    }
    for (int k = 0; k < BLIP_HALF_TAPS; ++k) {
      const int64_t v = rowC[7 - k] * dl1 + rowD[7 - k] * dl2;
      outL[8 + k] += v;
      outR[8 + k] += v;
    }
    return;
  }
  const int64_t dr2 = (deltaRight * frac) >> 15;
  const int64_t dr1 = deltaRight - dr2;
  for (int k = 0; k < BLIP_HALF_TAPS; ++k) {
    outL[k] += rowA[k] * dl1 + rowB[k] * dl2;
    outR[k] += rowA[k] * dr1 + rowB[k] * dr2;
  }
  for (int k = 0; k < BLIP_HALF_TAPS; ++k) {
    outL[8 + k] += rowC[7 - k] * dl1 + rowD[7 - k] * dl2;
    outR[8 + k] += rowC[7 - k] * dr1 + rowD[7 - k] * dr2;
  }
}

void blipAddDeltaFast(BlipBuffer* b, uint32_t time, int32_t deltaLeft, int32_t deltaRight) {
  if (!b || (deltaLeft == 0 && deltaRight == 0)) return;
  const uint32_t p = blipPosition(b, time);
  const uint32_t index = p >> 20;
  if (!blipIndexFits(b, index)) return;
  // There is no phase table here, so the top 15 of the 20 fraction bits weigh the two taps
  // directly: a delta of 100 half-way between samples adds 1638400 to each. Entries 7 and 8 are
  // the centre of the 16-tap kernel, which keeps both kinds of step aligned in time.
  const int64_t frac = (p >> 5) & 0x7FFF;
  const int64_t dl2 = deltaLeft * frac;
  const int64_t dr2 = deltaRight * frac;
  b->samplesLeft[index + 7] += int64_t{deltaLeft} * 32768 - dl2;
  b->samplesLeft[index + 8] += dl2;
  b->samplesRight[index + 7] += int64_t{deltaRight} * 32768 - dr2;
  b->samplesRight[index + 8] += dr2;
}

void blipEndFrame(BlipBuffer* b, uint32_t time) {
  if (!b) return;
  // The part of a sample left over stays in the low 52 bits, so the next frame's time 0 continues
  // exactly where this one ended.
  b->offset += time * b->factor;
}

int32_t blipSamplesAvail(const BlipBuffer* b) {
  if (!b) return 0;
  return static_cast<int32_t>(b->offset >> BLIP_SAMPLE_BITS);
}

void blipRemoveSamples(BlipBuffer* b, int32_t count) {
  if (!b || count <= 0) return;
  int32_t avail = blipSamplesAvail(b);
  if (avail > b->size) avail = b->size;  // never move past the arrays
  if (count > avail) count = avail;
  if (count == 0) return;
  // The 18 entries past the available samples move too, as they hold the tails of steps near the
  // frame end. With 800 available and 600 removed, 218 entries move down and entries 218 to 817
  // are cleared, ready for new steps to add to.
  const int32_t remain = avail + BLIP_EXTRA - count;
  b->offset -= static_cast<uint64_t>(count) << BLIP_SAMPLE_BITS;
  for (int64_t* s : {b->samplesLeft, b->samplesRight}) {
    std::memmove(s, s + count, static_cast<size_t>(remain) * sizeof(int64_t));
    std::memset(s + remain, 0, static_cast<size_t>(count) * sizeof(int64_t));
  }
}

namespace {

inline int16_t blipIntegrate(int64_t& integrator, int64_t diff) {
  // The level is taken before diff is added, so a difference is first heard one sample later. An
  // integrator of 32768000 gives level 1000 and leaks 64000, which is 1/512 of it.
  int64_t s = integrator >> 15;
  integrator += diff;
  if (s < -32768) s = -32768;
  if (s > 32767) s = 32767;
  integrator -= s * 64;  // the high-pass leak uses the saturated level
  return static_cast<int16_t>(s);
}

} // namespace

int32_t blipReadSamples(BlipBuffer* b, int16_t* out, int32_t count) {
  if (!b || !out || count <= 0) return 0;
  int32_t avail = blipSamplesAvail(b);
  // The same clamp as in blipRemoveSamples, so exactly the samples integrated here are dropped
  // below and none is summed twice.
  if (avail > b->size) avail = b->size;
  if (count > avail) count = avail;
  for (int32_t k = 0; k < count; ++k) {
    out[2 * k] = blipIntegrate(b->integratorLeft, b->samplesLeft[k]);
    out[2 * k + 1] = blipIntegrate(b->integratorRight, b->samplesRight[k]);
  }
  blipRemoveSamples(b, count);
  return count;
}

} // namespace emu
