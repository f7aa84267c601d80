// Sound checks (see wav_level.h).

#include "tests/e2e/wav_level.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace wavlevel {

// Loads a sound file as interleaved 16-bit samples and measures how loud a stretch of it is, in
// decibels relative to full scale. The variants for seconds and program frames convert their range
// to sample frames and leave clamping and measuring to levelDb.
bool readWav(const std::string& path, Wav* out, std::string* error) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) {
    *error = path + ": " + sf_strerror(nullptr);
    return false;
  }
  // The channel count is checked first because the length limit divides by it; dividing rather
  // than multiplying avoids overflow.
  if (info.channels <= 0 || info.channels > 8 || info.samplerate <= 0 || info.frames < 0 ||
      info.frames > (int64_t{1} << 32) / info.channels) {
    *error = path + ": unusable channel count, rate or length";
    sf_close(f);
    return false;
  }
  std::vector<int16_t> samples(static_cast<size_t>(info.frames) * info.channels);
  const sf_count_t read = sf_readf_short(f, samples.data(), info.frames);
  sf_close(f);
  if (read < 0) {
    *error = path + ": unreadable samples";
    return false;
  }
  // Fewer frames may arrive than the header promised, so the unread tail is dropped instead of
  // counting as silence.
  samples.resize(static_cast<size_t>(read) * info.channels);
  out->sampleRate = info.samplerate;
  out->channels = info.channels;
  out->samples = std::move(samples);
  return true;
}

// The range is clamped to the recording, and an empty one gives kSilenceDb. All channels share one
// mean: a constant 16384 is 0.5 of full scale, about -6 dB.
double levelDb(const Wav& wav, int64_t firstSampleFrame, int64_t sampleFrameCount) {
  const int64_t total = wav.frames();
  const int64_t from = std::clamp<int64_t>(firstSampleFrame, 0, total);
  const int64_t to = std::clamp<int64_t>(sampleFrameCount > 0 ? from + sampleFrameCount : from, from, total);
  if (to <= from) return kSilenceDb;
  double sum = 0;
  for (int64_t i = from * wav.channels; i < to * wav.channels; ++i) {
    const double s = wav.samples[static_cast<size_t>(i)] / 32768.0;
    sum += s * s;
  }
  const double rms = std::sqrt(sum / static_cast<double>((to - from) * wav.channels));
  // The logarithm of zero is minus infinity, so pure silence is handled apart.
  return rms > 0 ? std::max(kSilenceDb, 20.0 * std::log10(rms)) : kSilenceDb;
}

// Both ends are floored alike, so adjoining ranges neither overlap nor leave a gap.
double levelDbSeconds(const Wav& wav, double startSeconds, double endSeconds) {
  const int64_t from = static_cast<int64_t>(std::floor(startSeconds * wav.sampleRate));
  const int64_t to = static_cast<int64_t>(std::floor(endSeconds * wav.sampleRate));
  return levelDb(wav, from, to - from);
}

double levelDbProgramFrames(const Wav& wav, int64_t firstFrame, int64_t endFrame) {
  return levelDb(wav, firstFrame * kSamplesPerProgramFrame, (endFrame - firstFrame) * kSamplesPerProgramFrame);
}

} // namespace wavlevel
