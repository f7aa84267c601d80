// Sound checks for the end-to-end runs: a WAV file read to 16-bit samples and the RMS
// level of a stretch of it in dBFS (0 dBFS: a full-scale square wave; silence -200).
//
// The program's WAV sink writes 48000 sample frames a second, stereo, 16-bit, and under
// PELLMORA_UNPACED exactly 800 sample frames per program frame, so program frame F
// starts at sample frame F * 800.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wavlevel {

constexpr int32_t kSamplesPerProgramFrame = 800;
constexpr double kSilenceDb = -200.0;

struct Wav {
  int32_t sampleRate = 0;
  int32_t channels = 0;
  std::vector<int16_t> samples; // interleaved
  int64_t frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// Reads a WAV file (any PCM or float format, converted to 16-bit). false with *error.
bool readWav(const std::string& path, Wav* out, std::string* error);

// RMS over all channels of sample frames [first, first + count), clamped to the file,
// in dBFS; kSilenceDb for an empty or all-zero stretch.
double levelDb(const Wav& wav, int64_t firstSampleFrame, int64_t sampleFrameCount);
// The same for seconds [startSeconds, endSeconds).
double levelDbSeconds(const Wav& wav, double startSeconds, double endSeconds);
// The same for program frames [firstFrame, endFrame) of an unpaced run.
double levelDbProgramFrames(const Wav& wav, int64_t firstFrame, int64_t endFrame);

} // namespace wavlevel
