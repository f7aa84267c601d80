// soundgen: recipes read strictly (a table of bad lines, each named with its line),
// sounds checked as numbers from the WAV files the tool writes (the pitch of tones and
// notes, the level of noise, envelopes, pan, loops that wrap), the same bytes every run,
// and an output folder that is replaced whole or left alone.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "tests/platform/audio/audio_test_support.h"
#include "tests/support/test_support.h"
#include "tools/soundgen/soundgen.h"

namespace {

namespace fs = std::filesystem;
using namespace soundgen;

// A file that cannot be opened leaves the zeros and no samples, with the failure already recorded.
struct Wav {
  int channels = 0;
  int rate = 0;
  int format = 0;
  std::vector<int16_t> samples;  // interleaved
};

Wav readWav(const std::string& path) {
  Wav w;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) {
    ADD_FAILURE() << "cannot read " << path;
    return w;
  }
  w.channels = info.channels;
  w.rate = info.samplerate;
  w.format = info.format;
  // A frame holds one sample for each channel, so a stereo file needs twice as many samples as
  // frames. The read below counts in frames.
  w.samples.resize(size_t(info.frames) * size_t(info.channels));
  EXPECT_EQ(sf_readf_short(f, w.samples.data(), info.frames), info.frames);
  sf_close(f);
  return w;
}

// Takes one channel between two times in seconds. With 2 channels, channel 1 and a start of 0.1 s
// at 48000 frames a second, the first sample is index 4800 x 2 + 1 = 9601. A range past the end
// gives a shorter result, not an error.
std::vector<int16_t> slice(const std::vector<int16_t>& s, double from, double to, int channels = 1, int channel = 0) {
  std::vector<int16_t> out;
  const size_t a = size_t(from * SOUNDGEN_RATE), b = size_t(to * SOUNDGEN_RATE);
  for (size_t i = a; i < b && i * size_t(channels) + size_t(channel) < s.size(); ++i) {
    out.push_back(s[i * size_t(channels) + size_t(channel)]);
  }
  return out;
}

// Runs the tool's command line; returns its exit code and what it printed on stderr.
int runTool(const std::string& recipePath, const std::string& out, std::string* err = nullptr) {
  const char* argv[] = {"soundgen", recipePath.c_str(), out.c_str()};
  // The tool runs inside the test process, so its output is caught here. Both captures must be
  // ended before the next call, as gtest allows one at a time for each stream; the stdout text is
  // dropped.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const int rc = soundgenMain(3, argv);
  const std::string e = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  if (err) *err = e;
  return rc;
}

class SoundgenFiles : public ::testing::Test {
public:
  void SetUp() override {
    dir = testsupport::makeScratchDir("soundgen");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { fs::remove_all(dir); }

  // Writes the recipe, runs the tool into dir/out and reads the named sound back.
  Wav make(const std::string& recipe, const std::string& name) {
    writeRecipe(recipe);
    std::string err;
    EXPECT_EQ(runTool(recipePath(), dir + "/out", &err), 0) << err;
    return readWav(dir + "/out/" + name + ".wav");
  }
  // The stream is a temporary that closes at the end of the statement, so the recipe is complete
  // on disk before the tool opens it. Binary mode keeps the bytes as given.
  void writeRecipe(const std::string& text) const { std::ofstream(recipePath(), std::ios::binary) << text; }
  std::string recipePath() const { return dir + "/recipe.txt"; }

  std::string dir;
};

// [SECTION] The recipe reader

TEST(SoundgenRecipe, RefusesBadLinesNamingTheLine) {
  struct Row {
    std::string recipe;
    std::string message;  // after "r.txt:"
  };
  // Each message starts with the line it blames; a sound without voices is blamed on its own sound
  // line. The last row gives its length by hand, 8 + 14 characters and the NUL making 23, because
  // a plain literal would end at the NUL.
  const Row rows[] = {
      {"tone sine A4 1", "1: tone before the first sound line"},
      {"sound", "1: sound needs a name"},
      {"sound a/b\ntone sine A4 1", "1: sound name 'a/b' is not 1-63 letters, digits, '_' or '-'"},
      {"sound " + std::string(64, 'a'), "1: sound name '" + std::string(64, 'a') + "' is not 1-63 letters, digits, '_' or '-'"},
      {"sound Hit\ntone sine A4 1\nsound hit", "3: sound hit is named twice (names differ only in case?)"},
      {"sound X length 0", "1: bad length 0 (0.001 to 60 seconds)"},
      {"sound X length 61", "1: bad length 61 (0.001 to 60 seconds)"},
      {"sound X length 1e1", "1: bad length 1e1 (0.001 to 60 seconds)"},
      {"sound X loop", "1: a loop needs its length"},
      {"sound X gain 1 bogus", "1: unknown word 'bogus' on a sound line (stereo, length, loop, gain)"},
      {"sound X gain", "1: gain needs a value"},
      {"sound X\ntone sqare A4 1", "2: unknown wave 'sqare' (sine, square, triangle, saw)"},
      {"sound X\ntone sine H4 1", "2: bad pitch H4 (a note such as A4 or F#3, or 20 to 20000 Hz)"},
      {"sound X\ntone sine A10 1", "2: bad pitch A10 (a note such as A4 or F#3, or 20 to 20000 Hz)"},
      {"sound X\ntone sine 25000 1", "2: bad pitch 25000 (a note such as A4 or F#3, or 20 to 20000 Hz)"},
      {"sound X\ntone sine A4 0", "2: bad seconds 0 (0.001 to 60)"},
      {"sound X\ntone sine A4", "2: tone needs a wave, a pitch and seconds"},
      {"sound X\ntone sine A4 1 pan 0.5", "2: pan in a mono sound (add stereo to its sound line)"},
      {"sound X stereo\ntone sine A4 1 pan 2", "2: bad pan 2 (-1 to 1)"},
      {"sound X\ntone sine A4 1 env 0.1 0.1 2 0.1", "2: bad sustain 2 (a level 0 to 1)"},
      {"sound X\ntone sine A4 1 env 0.1", "2: env needs attack, decay, sustain and release"},
      {"sound X\ntone sine A4 1 duty 0.5", "2: duty is for square waves"},
      {"sound X\ntone square A4 1 duty 0.99", "2: bad duty 0.99 (0.05 to 0.95)"},
      {"sound X\ntone sine A4 1 at", "2: at needs a value"},
      {"sound X\ntone sine A4 1 at -1", "2: bad start -1 (0 to 60 seconds)"},
      {"sound X\ntone sine A4 1 gain 20", "2: bad gain 20 (0 to 16, or -96dB to 24dB)"},
      {"sound X\ntone sine A4 1 gain 30dB", "2: bad gain 30dB (0 to 16, or -96dB to 24dB)"},
      {"sound X\ntone sine A4 1 wobble 3", "2: unknown option 'wobble' on a tone line"},
      {"sound X\ntone sine A4 1 repeat 3", "2: repeat needs every SECONDS here"},
      {"sound X\ntone sine A4 1 repeat 0 every 1", "2: bad repeat 0 (1 to 1024 times)"},
      {"sound X\ntone sine A4 1 gate 0.5", "2: gate is for notes lines"},
      {"sound X\nnoise 1 to A4", "2: to is for tone lines"},
      {"sound X\nnoise 1 lowpass 100 highpass 200", "2: highpass must lie below lowpass"},
      {"sound X\nnoise 1 lowpass 10", "2: bad lowpass 10 (20 to 20000 Hz)"},
      {"sound X\nnoise 1 seed -1", "2: bad seed -1 (0 to 999999999)"},
      {"sound X\ntone sine A4 1 seed 3", "2: seed is for noise lines"},
      {"sound X\nnotes sine 120", "2: notes needs a wave, a tempo and at least one NOTE:BEATS"},
      {"sound X\nnotes sine 120 A4", "2: notes needs at least one NOTE:BEATS"},
      {"sound X\nnotes sine 120 gain 1 A4:1", "2: notes needs at least one NOTE:BEATS"},
      {"sound X\nnotes sine 120 A4:x", "2: bad beats in A4:x (0.001 to 64)"},
      {"sound X\nnotes sine 120 Q4:1", "2: bad note Q4:1 (a pitch or r, a colon, the beats)"},
      {"sound X\nnotes sine 1000 A4:1", "2: bad tempo 1000 (20 to 400 beats a minute)"},
      {"sound X\nnotes sine 120 A4:1 A4:1 gate 0", "2: bad gate 0 (0.01 to 1)"},
      {"sound X", "1: sound X has no tone, noise or notes"},
      {"sound X\n\"tone\" sine A4 1", "2: a line starts with sound, tone, noise or notes, not a quoted word"},
      {"sound X\nbeep", "2: unknown word 'beep' (sound, tone, noise or notes)"},
      {std::string("sound X\ntone sine A4 1\0", 23), "2: holds a NUL byte"},
  };
  for (const Row& row : rows) {
    Recipe recipe;
    std::string error;
    // The whole error is compared, so exactly one complaint is expected for each recipe, prefixed
    // with the name passed in.
    EXPECT_FALSE(soundgenParse(row.recipe, "r.txt", recipe, error)) << row.recipe;
    EXPECT_EQ(error, std::string("r.txt:") + row.message) << row.recipe;
  }
}

TEST(SoundgenRecipe, ReadsPitchesGainsAndOptions) {
  struct Row {
    const char* pitch;
    double hz;
  };
  // Notes are counted in semitones from A4, each a factor of 2^(1/12). C-1 lies 69 semitones
  // below, so 440 x 2^(-69/12) = 8.1758 Hz. Cb4 is one semitone under C4, which is B3 and not B4.
  // A bare number is taken as Hz.
  const Row rows[] = {{"A4", 440.0},  {"C4", 261.6256}, {"A#4", 466.1638}, {"Bb4", 466.1638}, {"C-1", 8.1758},
                      {"B9", 15804.27}, {"440", 440.0}, {"20.5", 20.5}, {"Cb4", 246.9417}};
  for (const Row& row : rows) {
    Recipe recipe;
    std::string error;
    ASSERT_TRUE(soundgenParse(std::string("sound X\ntone sine ") + row.pitch + " 1", "r.txt", recipe, error)) << error;
    // The tolerance is relative, so the lowest and highest pitches are held to the same accuracy.
    EXPECT_NEAR(recipe.sounds[0].voices[0].hz, row.hz, row.hz * 1e-5) << row.pitch;
  }
  Recipe recipe;
  std::string error;
  ASSERT_TRUE(soundgenParse("sound X stereo length 2 loop gain -6dB\n"
                            "tone square A4 .5 at 0.25 gain 0.5 env 0.01 0.02 0.7 0.03 pan -0.5 to A5 duty 0.25\n"
                            "noise 0.1 lowpass 2000 highpass 100 seed 7 repeat 3 every 0.5\n"
                            "notes triangle 120 C4:1 r:1 E4:0.5 gate 0.5 repeat 2\n",
                            "r.txt", recipe, error))
      << error;
  const Sound& s = recipe.sounds[0];
  EXPECT_EQ(s.channels, 2);
  EXPECT_TRUE(s.loop);
  // Decibels are of amplitude: 10^(-6/20) = 0.5012.
  EXPECT_NEAR(s.gain, 0.5012, 1e-4);
  // Repeats are unrolled into separate voices, in the order of the lines: one tone, three noises,
  // then two notes played twice. The rest moves the time on but makes no voice.
  ASSERT_EQ(s.voices.size(), 1u + 3u + 4u);
  const Voice& t = s.voices[0];
  EXPECT_EQ(t.wave, Wave::Square);
  EXPECT_DOUBLE_EQ(t.gate, 0.5);
  EXPECT_DOUBLE_EQ(t.start, 0.25);
  EXPECT_DOUBLE_EQ(t.env.sustain, 0.7);
  EXPECT_DOUBLE_EQ(t.pan, -0.5);
  EXPECT_NEAR(t.hzEnd, 880.0, 1e-9);
  EXPECT_DOUBLE_EQ(t.duty, 0.25);
  // The repeated noise: 0.5 s apart, each its own noise.
  EXPECT_DOUBLE_EQ(s.voices[2].start, 0.5);
  EXPECT_DOUBLE_EQ(s.voices[3].start, 1.0);
  // The copies must differ even though the line fixes seed 7, so a repeated noise does not play
  // the same samples again.
  EXPECT_NE(s.voices[1].seed, s.voices[2].seed);
  // The melody: 0.5 s beats, the rest skipped, repeated after its 1.25 s, half gates.
  const double starts[] = {0.0, 1.0, 1.25, 2.25};
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(s.voices[4 + k].start, starts[k]) << k;
  // Voices 4 and 5 are the first C4 and E4. The gate option scales each note's own length: 0.5 s x
  // 0.5 = 0.25 and 0.25 s x 0.5 = 0.125.
  EXPECT_DOUBLE_EQ(s.voices[4].gate, 0.25);
  EXPECT_DOUBLE_EQ(s.voices[5].gate, 0.125);
}

// [SECTION] Sound as numbers

TEST_F(SoundgenFiles, TonesAndNotesSoundAtTheirPitch) {
  struct Row {
    const char* line;
    double from, to;  // seconds measured
    double hz;
  };
  // Where the pitch is steady, the windows keep clear of the start and end of the note. At tempo
  // 120 a beat lasts 0.5 s, so C5 fills 0 to 0.5 s and G5 0.5 to 1 s, and each is measured inside
  // its own half.
  const Row rows[] = {
      {"tone sine A4 1", 0.1, 0.9, 440.0},
      {"tone triangle C5 1", 0.1, 0.9, 523.2511},
      {"tone square 1000 1", 0.1, 0.9, 1000.0},
      {"tone saw E3 1", 0.1, 0.9, 164.8138},
      {"notes sine 120 C5:1 G5:1", 0.05, 0.4, 523.2511},
      {"notes sine 120 C5:1 G5:1", 0.55, 0.9, 783.9909},
      // An exponential glide over the gate: 200 x 4^t Hz, measured mid-window.
      {"tone sine 200 1 to 800 env 0 0 1 0", 0.0, 0.05, 207.0},
      {"tone sine 200 1 to 800 env 0 0 1 0", 0.475, 0.525, 400.0},
      {"tone sine 200 1 to 800 env 0 0 1 0", 0.95, 1.0, 772.9},
  };
  for (const Row& row : rows) {
    const Wav w = make(std::string("sound S\n") + row.line + "\n", "S");
    ASSERT_EQ(w.rate, 48000) << row.line;
    const double hz = audiotest::peakFrequency(slice(w.samples, row.from, row.to), 48000.0);
    // One percent is well below a semitone, which is about 6 percent, so a neighbouring note would
    // fail.
    EXPECT_NEAR(hz, row.hz, row.hz * 0.01) << row.line;
  }
}

TEST_F(SoundgenFiles, NoiseBurstsHaveTheirLevelAndBand) {
  // White noise, uniform in [-1, 1) times the gain: RMS gain / sqrt 3.
  const Wav white = make("sound N\nnoise 1 gain 0.5 env 0 0 1 0\n", "N");
  // With no release the sound is as long as its 1 s gate.
  ASSERT_EQ(white.samples.size(), 48000u);
  const double rms = audiotest::rms(slice(white.samples, 0.0, 1.0)) / 32767.0;
  EXPECT_NEAR(rms, 0.5 / std::sqrt(3.0), 0.005);
  // Through a 1 kHz low-pass far less is left, and almost nothing above 4 kHz.
  const Wav low = make("sound N\nnoise 1 gain 0.5 lowpass 1000 env 0 0 1 0\n", "N");
  // 0.8 s gives 38400 samples, enough for the 32768 that the transform reads from l; a slice much
  // shorter would run out.
  const std::vector<int16_t> l = slice(low.samples, 0.1, 0.9);
  // White noise spreads its power evenly up to 24 kHz, so a sharp cut at 1 kHz would leave about
  // the square root of 1/24, or 0.2 of the level. The bound of 0.4 leaves room for a gentler
  // slope.
  EXPECT_LT(audiotest::rms(l) / 32767.0, rms * 0.4);
  std::vector<std::complex<double>> spectrum(32768);
  for (size_t i = 0; i < spectrum.size(); ++i) spectrum[i] = l[i];
  audiotest::fft(spectrum);
  double below = 0, above = 0;
  // Bin 0 is the constant part, and for real input the upper half mirrors the lower, so both are
  // left out.
  for (size_t k = 1; k < spectrum.size() / 2; ++k) {
    // Bins are 48000 / 32768, or about 1.46 Hz, apart. Those from 1000 to 4000 Hz, where the
    // filter is still falling off, are added to below, so above holds just what lies over 4 kHz.
    const double hz = double(k) * 48000.0 / double(spectrum.size());
    (hz < 1000 ? below : hz > 4000 ? above : below) += std::norm(spectrum[k]);
  }
  EXPECT_LT(above, below * 0.02);
}

TEST_F(SoundgenFiles, EnvelopesShapeAndEndTheSound) {
  // 0.5 s gate, 0.1 s attack, 0.2 s release: 0.7 s in all, rising, held, falling, silent.
  const Wav w = make("sound E\ntone sine 1000 0.5 env 0.1 0 1 0.2 gain 0.5\n", "E");
  ASSERT_EQ(w.samples.size(), size_t(0.7 * 48000));
  // The window lies after the attack ends at 0.1 s and before the release starts at 0.5 s. A full
  // sine of peak 0.5 has an RMS of 0.5 / sqrt 2 = 0.354.
  const double held = audiotest::rms(slice(w.samples, 0.2, 0.45));
  EXPECT_NEAR(held / 32767.0, 0.5 / std::sqrt(2.0), 0.01);
  // In the first 0.02 s of a 0.1 s attack the level climbs to no more than a fifth of the peak.
  EXPECT_LT(audiotest::rms(slice(w.samples, 0.0, 0.02)), held * 0.25);
  // The release runs from 0.5 to 0.7 s, so around 0.6 s a straight fall is at half level.
  EXPECT_NEAR(audiotest::rms(slice(w.samples, 0.59, 0.61)), held * 0.5, held * 0.06);
  // In the last 0.01 s of the 0.2 s release a straight fall has 5 percent of the level left, going
  // to nothing.
  EXPECT_LT(audiotest::rms(slice(w.samples, 0.69, 0.7)), held * 0.06);
  // Decay to a sustain level: half the level after a 0.05 s decay.
  const Wav d = make("sound D\ntone sine 1000 0.5 env 0 0.05 0.5 0 gain 0.5\n", "D");
  // Tone and gain match the first sound, so its held level serves as the measure for the sustain
  // of 0.5.
  EXPECT_NEAR(audiotest::rms(slice(d.samples, 0.2, 0.45)), held * 0.5, held * 0.02);
}

TEST_F(SoundgenFiles, PanSendsAVoiceToOneSide) {
  // The voices follow each other, the first hard left until 0.5 s and the second centred after it,
  // so each window hears one voice.
  const Wav w = make("sound P stereo\ntone sine 500 0.5 pan -1 gain 0.4\ntone sine 700 0.5 at 0.5 gain 0.4\n", "P");
  ASSERT_EQ(w.channels, 2);
  const double left = audiotest::rms(slice(w.samples, 0.1, 0.4, 2, 0));
  // A sine of gain 0.4 has an RMS of 0.4 / sqrt 2 = 0.283 of full scale.
  EXPECT_GT(left, 0.25 * 32767);
  // Exactly zero: at pan -1 nothing at all may reach the right side.
  EXPECT_EQ(audiotest::rms(slice(w.samples, 0.1, 0.4, 2, 1)), 0.0);
  // Centred keeps the full level on both sides.
  EXPECT_NEAR(audiotest::rms(slice(w.samples, 0.6, 0.9, 2, 0)), left, left * 0.01);
  // A pan law that lowers the centre by 3 dB would give 0.707 of left here and fail.
  EXPECT_NEAR(audiotest::rms(slice(w.samples, 0.6, 0.9, 2, 1)), left, left * 0.01);
}

TEST_F(SoundgenFiles, LoopsWrapTheirTailsToTheStart) {
  // A tone from 0.9 s with 0.3 s of gate in a 1 s loop: its last 0.2 s sound at the start.
  const Wav w = make("sound L length 1 loop\ntone sine 440 0.3 at 0.9 env 0 0 1 0 gain 0.5\n", "L");
  // The voice would end at 0.9 + 0.3 = 1.2 s, yet the loop keeps its stated 1 s.
  ASSERT_EQ(w.samples.size(), 48000u);
  EXPECT_GT(audiotest::rms(slice(w.samples, 0.0, 0.19)), 0.3 * 32767);
  // The wrapped tail ends at 0.2 s and the voice starts at 0.9 s; between them the silence must be
  // exact.
  EXPECT_EQ(audiotest::rms(slice(w.samples, 0.21, 0.89)), 0.0);
  EXPECT_GT(audiotest::rms(slice(w.samples, 0.91, 1.0)), 0.3 * 32767);
  // The seam is continuous: the last sample and the first are a sine step apart.
  const double step = 0.5 * 32767 * 2 * 3.14159265 * 440 / 48000;
  // The steepest step of this sine is about 944 units a sample, with 5 percent and one unit
  // allowed for rounding. A tail put in the wrong place could jump by far more, up to 32767 from
  // peak to peak.
  EXPECT_LE(std::abs(int(w.samples.back()) - int(w.samples.front())), step * 1.05 + 1);
}

TEST_F(SoundgenFiles, RefusesSoundsThatOverrunOrClip) {
  struct Row {
    const char* recipe;
    const char* message;  // after the recipe's path and ':'
  };
  // A and D show a 0.010 s release on voices without env: 1 + 0.010 = 1.010 s, and 100 x 59.010 =
  // 5901 s. D's last copy starts at 99 x 0.5 = 49.5 s, inside the loop, so the total is what stops
  // it. In B a start equal to the loop's length already counts as too late. In C two equal tones
  // in step add up to 1.4. Faults of one voice name its line, those of the whole sound the sound
  // line.
  const Row rows[] = {
      {"sound A length 0.5\ntone sine A4 1\n", "2: this voice ends at 1.010 s, after the end of sound A (0.500 s)"},
      {"sound B length 1 loop\ntone sine A4 0.1 at 1\n", "2: this voice starts after the end of the loop B"},
      {"sound C\ntone sine A4 1 gain 0.7\ntone sine A4 1 gain 0.7\n",
       "1: sound C peaks at 1.400 of full scale and would clip; lower its gains"},
      {"sound D length 60 loop\nnoise 59 repeat 100 every 0.5\n",
       "1: sound D has 5901.000 s of voices, more than 3600.000"},
  };
  for (const Row& row : rows) {
    writeRecipe(row.recipe);
    std::string err;
    EXPECT_EQ(runTool(recipePath(), dir + "/bad", &err), 1) << row.recipe;
    EXPECT_EQ(err, "soundgen: " + recipePath() + ":" + row.message + "\n") << row.recipe;
    // A refused recipe must not even leave an empty output folder.
    EXPECT_FALSE(fs::exists(dir + "/bad")) << row.recipe;
  }
}

// [SECTION] Files

TEST_F(SoundgenFiles, WritesPlain48kHz16BitWavFiles) {
  const Wav mono = make("sound M\ntone sine A4 0.1\n", "M");
  EXPECT_EQ(mono.channels, 1);
  EXPECT_EQ(mono.rate, 48000);
  // The format value holds the container and the sample type together, so equality checks both at
  // once.
  EXPECT_EQ(mono.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // Only the format and data chunks: the header is the 44-byte one.
  const auto bytes = testsupport::readFileBytes(dir + "/out/M.wav");
  // The 44 bytes are 12 for the RIFF header, 24 for the format chunk and 8 for the head of the
  // data chunk; each sample then takes 2.
  EXPECT_EQ(bytes.size(), 44 + mono.samples.size() * 2);
  // This run replaces the out folder, so M.wav had to be read before it.
  const Wav st = make("sound T stereo\ntone sine A4 0.1\n", "T");
  EXPECT_EQ(st.channels, 2);
}

TEST_F(SoundgenFiles, TheSameRecipeGivesTheSameBytes) {
  const std::string recipe = std::string(PELLMORA_SOURCE_DIR) + "/content/sounds/recipes.txt";
  std::string err;
  // The runs go to separate folders, so the first set is still there to compare with the second.
  ASSERT_EQ(runTool(recipe, dir + "/a", &err), 0) << err;
  ASSERT_EQ(runTool(recipe, dir + "/b", &err), 0) << err;
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir + "/a")) {
    ++files;
    EXPECT_EQ(testsupport::readFileBytes(e.path().string()),
              testsupport::readFileBytes(dir + "/b/" + e.path().filename().string()))
        << e.path();
  }
  // Without a lower bound an empty folder would pass the loop above unnoticed. It is not an exact
  // count, so recipes can be added freely.
  EXPECT_GE(files, 11u);
  // A noise's own seed changes it; the same seed on another line does not.
  const Wav a = make("sound N\nnoise 0.1 seed 1\n", "N");
  const Wav b = make("sound N\nnoise 0.1 seed 2\n", "N");
  const Wav c = make("sound N\n\nnoise 0.1 seed 1\n", "N");
  EXPECT_NE(a.samples, b.samples);
  EXPECT_EQ(a.samples, c.samples);
}

TEST_F(SoundgenFiles, TheOutputFolderChangesWholeOrNotAtAll) {
  const std::string out = dir + "/out";
  writeRecipe("sound A\ntone sine A4 0.1\nsound B\ntone sine A4 0.1\n");
  std::string err;
  ASSERT_EQ(runTool(recipePath(), out, &err), 0) << err;
  EXPECT_TRUE(fs::exists(out + "/A.wav"));
  EXPECT_TRUE(fs::exists(out + "/B.wav"));
  // B fails after A was written: the folder keeps the files of the last good run.
  const auto before = testsupport::readFileBytes(out + "/A.wav");
  writeRecipe("sound A\ntone sine A5 0.1\nsound B length 0.05\ntone sine A4 0.1\n");
  EXPECT_EQ(runTool(recipePath(), out, &err), 1);
  EXPECT_NE(err.find("recipe.txt:4: this voice ends"), std::string::npos) << err;
  EXPECT_EQ(testsupport::readFileBytes(out + "/A.wav"), before);
  EXPECT_TRUE(fs::exists(out + "/B.wav"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // A directory iterator gives names in no fixed order, so they are sorted before the comparison.
  std::sort(names.begin(), names.end());
  // The scratch folder must hold nothing else, so a failed run may not leave a half-made folder
  // beside out.
  EXPECT_EQ(names, (std::vector<std::string>{"out", "recipe.txt"}));
  // A good run replaces the folder whole: a sound no longer in the recipe is gone.
  writeRecipe("sound A\ntone sine A5 0.1\n");
  ASSERT_EQ(runTool(recipePath(), out, &err), 0) << err;
  EXPECT_FALSE(fs::exists(out + "/B.wav"));
  // A folder of someone's own files is refused, not emptied.
  fs::create_directories(dir + "/mine");
  std::ofstream(dir + "/mine/notes.txt") << "keep";
  // The recipe is the one that has just succeeded, so the refusal can come from the folder alone.
  EXPECT_EQ(runTool(recipePath(), dir + "/mine", &err), 1);
  EXPECT_EQ(err, "soundgen: " + dir + "/mine holds files that soundgen did not make; give a new or empty folder\n");
  EXPECT_TRUE(fs::exists(dir + "/mine/notes.txt"));
}

TEST_F(SoundgenFiles, CommandLineMistakes) {
  std::string err;
  // A recipe that cannot be opened gives 1, like a bad recipe; 2 is kept for a wrong number of
  // arguments.
  EXPECT_EQ(runTool(dir + "/missing.txt", dir + "/out", &err), 1);
  EXPECT_NE(err.find("cannot open " + dir + "/missing.txt"), std::string::npos) << err;
  // runTool passes a fixed count of three arguments, so the short command line is called directly,
  // with its own capture.
  const char* argv[] = {"soundgen", "only-one"};
  testing::internal::CaptureStderr();
  EXPECT_EQ(soundgenMain(2, argv), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "usage: soundgen RECIPE OUTDIR\n");
}

}  // namespace
