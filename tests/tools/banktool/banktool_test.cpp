// The bank tool: its resampler as heard (pitch kept, out-of-band sound removed), the
// manifest reader's table of mistakes, and the program's build, list and play commands
// run as a user runs them.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/platform/audio/audio_test_support.h"
#include "tests/support/test_support.h"
#include "tools/banktool/banktool.h"

namespace {

// Checks the bank tool both from inside and from outside: the resampler and the manifest reader
// are called directly, while build, list and play run the built program through the shell.
// Resampler tests feed generated sine waves and measure frequency and RMS level of the result.
// File tests share a fixture whose scratch folder holds one short WAV file, and its samples are
// kept in memory to compare with what comes back. A bank has to be built before list or play can
// read it, so those tests run the commands in that order.
std::vector<float> sineF(double hz, double rate, size_t frames) {
  std::vector<float> out(frames);
  for (size_t i = 0; i < frames; ++i) out[i] = float(0.5 * std::sin(2.0 * 3.14159265358979323846 * hz * double(i) / rate));
  return out;
}

// Clamps before scaling, so a resampled peak slightly above 1.0 becomes 32767 instead of leaving
// the 16-bit range. lround rounds halves away from zero: 0.5 gives 16383.5 and so 16384.
std::vector<int16_t> toS16(const std::vector<float>& f) {
  std::vector<int16_t> out(f.size());
  for (size_t i = 0; i < f.size(); ++i) out[i] = int16_t(std::lround(std::clamp(f[i], -1.0f, 1.0f) * 32767.0f));
  return out;
}

// Measures the half-open range from..to in samples. The range must not be empty, or the division
// is by zero, and to must not pass the end of f.
double rmsF(const std::vector<float>& f, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(f[i]) * f[i];
  return std::sqrt(sum / double(to - from));
}

TEST(BanktoolResample, KeepsPitchLevelAndLength) {
  struct Row {
    int inRate;
    double hz;
  };
  // Each input lasts one second, so whatever its rate the output must be 48000 frames. Three rows
  // raise the rate and the 96000 row lowers it. The 12000 Hz tone lies at three quarters of the
  // 16000 Hz limit of its 32000 Hz input.
  for (Row row : {Row{44100, 1000.0}, Row{22050, 3000.0}, Row{96000, 440.0}, Row{32000, 12000.0}}) {
    const size_t frames = size_t(row.inRate);
    const std::vector<float> out = banktoolResample(sineF(row.hz, row.inRate, frames), 1, row.inRate, 48000);
    EXPECT_EQ(out.size(), 48000u) << row.inRate;
    // The tolerance is a thousandth of the pitch: 1 Hz at 1000 Hz, 12 Hz at 12000 Hz.
    EXPECT_NEAR(audiotest::peakFrequency(toS16(out), 48000.0), row.hz, row.hz * 0.001) << row.inRate;
    // Leaves out a tenth of a second at each end, where the signal starts and stops abruptly. A
    // sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.3536.
    EXPECT_NEAR(rmsF(out, 4800, 43200), 0.5 / std::sqrt(2.0), 0.005) << row.inRate;
  }
}

TEST(BanktoolResample, RemovesWhatTheOutputCannotCarry) {
  // 30 kHz at 96 kHz is above the 24 kHz limit of 48 kHz: it must not fold back as 18 kHz.
  const std::vector<float> out = banktoolResample(sineF(30000.0, 96000.0, 96000), 1, 96000, 48000);
  const double level = rmsF(out, 4800, 43200);
  // The level is taken relative to the input tone's own RMS. -60 dB is a factor of 1000, so at
  // most about 0.00035 may remain. Complete silence gives minus infinity and passes too.
  EXPECT_LT(20.0 * std::log10(level / (0.5 / std::sqrt(2.0))), -60.0);
}

TEST(BanktoolResample, StereoChannelsStayApart) {
  std::vector<float> in;
  // Two different pitches make swapped or mixed channels show up as a wrong peak.
  const std::vector<float> l = sineF(500, 44100, 44100), r = sineF(2000, 44100, 44100);
  for (size_t i = 0; i < l.size(); ++i) {
    in.push_back(l[i]);
    in.push_back(r[i]);
  }
  const std::vector<float> out = banktoolResample(in, 2, 44100, 48000);
  // The size counts interleaved samples, two for each of the 48000 frames. It is an ASSERT because
  // the loop below reads out[i + 1] and relies on an even size.
  ASSERT_EQ(out.size(), 96000u);
  std::vector<float> left, right;
  for (size_t i = 0; i < out.size(); i += 2) {
    left.push_back(out[i]);
    right.push_back(out[i + 1]);
  }
  EXPECT_NEAR(audiotest::peakFrequency(toS16(left), 48000), 500, 0.5);
  EXPECT_NEAR(audiotest::peakFrequency(toS16(right), 48000), 2000, 2);
}

class BanktoolFiles : public ::testing::Test {
public:
  void SetUp() override {
    dir = testsupport::makeScratchDir("banktool");
    ASSERT_FALSE(dir.empty());
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // The tone is mono at 48000 Hz, the rate used for playback, so the tests can compare stored
    // and played samples with it one by one.
    tone = audiotest::sine(750.0, 48000.0, 0.4, 2400);
    SNDFILE* f = sf_open((dir + "/tone.wav").c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(f);
    // The count is in frames, which equals the number of samples only because the file is mono.
    sf_writef_short(f, tone.data(), sf_count_t(tone.size()));
    // Closing completes the WAV file, which has to happen before a test lets the tool read it.
    sf_close(f);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }

  // Runs the program; returns its exit code with standard output and error in *out.
  int run(const std::string& args, std::string* out = nullptr) {
    // Every run overwrites the same log, so *out holds the text of the latest run alone.
    const std::string log = dir + "/run.log";
    // The command line passes through the shell, so a path with spaces must be quoted by the
    // caller. 2>&1 follows the file redirection so that both streams end in the log.
    const int status = std::system((std::string(BANKTOOL_PATH) + " " + args + " >" + log + " 2>&1").c_str());
    if (out) {
      std::ifstream in(log);
      *out = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string dir;
  std::vector<int16_t> tone;
};

TEST_F(BanktoolFiles, ManifestMistakesNameTheirLine) {
  struct Row {
    const char* name;
    const char* text;
    const char* error;
  };
  // Each error is a fragment to be found in the message, and fragments with "line N" pin the line
  // number as well. "bus A" followed by "bus a" is a duplicate because names are compared without
  // regard to case. A parent must stand above the bus that uses it.
  const Row rows[] = {
      {"unknown kind", "bus A\nsound B tone.wav\n", "line 2: unknown line kind"},
      {"bus without path", "bus\n", "line 1: bus needs a path"},
      {"parent declared later", "bus A parent B\nbus B\n", "line 1: parent bus:/B is not declared"},
      {"duplicate bus", "bus A\nbus a\n", "duplicate bus"},
      {"master with a parent", "bus A\nbus bus:/ parent A\n", "bus:/ has no parent"},
      {"bad volume", "bus A volume loud\n", "bad volume"},
      {"negative volume", "bus A volume -1\n", "bad volume"},
      {"option without value", "bus A volume\n", "needs a value"},
      {"vca of an unknown bus", "vca V Nowhere\n", "unknown bus bus:/Nowhere"},
      {"vca without buses", "vca V\n", "at least one bus"},
      {"event without file", "event E\n", "needs a path and a file"},
      {"event on an unknown bus", "event E tone.wav bus X\n", "unknown bus bus:/X"},
      {"fade-out over a minute", "event E tone.wav fadeout 60001\n", "bad fade-out"},
      {"unterminated quote", "event \"E tone.wav\n", "unterminated quote"},
      {"duplicate event", "event E tone.wav\nevent e tone.wav\n", "line 2: duplicate event"},
      {"missing file", "event E nothing.wav\n", "nothing.wav"},
  };
  for (const Row& row : rows) {
    // A fresh error string for each row keeps the message of an earlier row from satisfying the
    // search.
    BankSpec spec;
    std::string error;
    EXPECT_FALSE(banktoolParseManifest(row.text, dir, &spec, &error)) << row.name;
    EXPECT_NE(error.find(row.error), std::string::npos) << row.name << ": " << error;
  }
}

TEST_F(BanktoolFiles, ManifestWithQuotesCommentsAndSharedFiles) {
  BankSpec spec;
  std::string error;
  ASSERT_TRUE(banktoolParseManifest("# the menu sounds\n"
                                    "bus \"UI Sounds\" volume 0.5   # half\n"
                                    "bus bus:/ volume 0.9\n"
                                    "vca SFX \"UI Sounds\"\n"
                                    "event \"Menu/Select\" tone.wav bus \"UI Sounds\" volume 0.25 loop fadeout 120\n"
                                    "event Menu/Move tone.wav\n",
                                    dir, &spec, &error))
      << error;
  // The manifest names bus:/ second, yet it comes first in the result: its line sets the volume of
  // the root and adds no further bus.
  ASSERT_EQ(spec.buses.size(), 2u);
  EXPECT_EQ(spec.buses[0].path, "bus:/");
  EXPECT_FLOAT_EQ(spec.buses[0].volume, 0.9f);
  EXPECT_EQ(spec.buses[1].path, "bus:/UI Sounds");
  EXPECT_EQ(spec.buses[1].parent, "bus:/");
  ASSERT_EQ(spec.events.size(), 2u);
  EXPECT_EQ(spec.events[0].path, "event:/Menu/Select");
  EXPECT_TRUE(spec.events[0].loop);
  EXPECT_EQ(spec.events[0].fadeOutMs, 120u);
  // This event gives no bus, so it falls to the root bus.
  EXPECT_EQ(spec.events[1].bus, "bus:/");
  EXPECT_EQ(spec.sounds.size(), 1u) << "one file, one sample";
  EXPECT_EQ(spec.sounds[0].frames, tone);
}

TEST_F(BanktoolFiles, BuildListAndPlay) {
  // A bus and a VCA may both be called SFX because their full paths, bus:/SFX and vca:/SFX,
  // differ.
  write("bank.txt", "bus SFX volume 0.5\nvca SFX SFX\nevent UISelect tone.wav bus SFX\n");
  std::string out;
  ASSERT_EQ(run("build " + dir + "/bank.txt " + dir + "/out.bank", &out), 0) << out;
  ASSERT_EQ(run("list " + dir + "/out.bank", &out), 0) << out;
  // The text is compared whole, so the order of lines and the defaults count: the root bus and the
  // volumes of 1 appear without being in the manifest.
  EXPECT_EQ(out,
            "bus bus:/ volume 1\n"
            "bus bus:/SFX parent bus:/ volume 0.5\n"
            "vca vca:/SFX volume 1 buses bus:/SFX\n"
            "event event:/UISelect bus bus:/SFX volume 1 fadeout 0 frames 2400 channels 1\n");
  // The event is asked for in lower case and without event:/, and must still be found. 0.1 seconds
  // at 48000 Hz are the 4800 frames expected below.
  ASSERT_EQ(run("play " + dir + "/out.bank uiselect --seconds 0.1 --wav " + dir + "/out.wav", &out), 0) << out;
  SF_INFO info{};
  SNDFILE* f = sf_open((dir + "/out.wav").c_str(), SFM_READ, &info);
  ASSERT_TRUE(f);
  EXPECT_EQ(info.samplerate, 48000);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.frames, 4800);
  std::vector<int16_t> samples(size_t(info.frames) * 2);
  sf_readf_short(f, samples.data(), info.frames);
  sf_close(f);
  for (size_t i = 0; i < tone.size(); ++i) {
    // The bus volume of 0.5 halves each sample. nearbyint rounds halves to even in the default
    // mode, so 3 becomes 2 and 5 also becomes 2. Index 2 * i picks the left channel.
    ASSERT_EQ(samples[2 * i], int16_t(std::nearbyint(tone[i] * 0.5f))) << "started before the first block, frame " << i;
  }
  // The tone fills the first 2400 of 4800 frames. The offset counts interleaved samples, hence the
  // factor of two.
  EXPECT_TRUE(audiotest::allZero(samples, 2 * tone.size()));
}

TEST_F(BanktoolFiles, FailuresExitOneWithTheReason) {
  write("bank.txt", "event A tone.wav\n");
  ASSERT_EQ(run("build " + dir + "/bank.txt " + dir + "/out.bank"), 0);
  std::string out;
  EXPECT_EQ(run("play " + dir + "/out.bank Missing --seconds 1 --wav " + dir + "/x.wav", &out), 1);
  EXPECT_NE(out.find("no event event:/Missing"), std::string::npos) << out;
  // A play that fails must not leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir + "/x.wav"));
  std::vector<uint8_t> bad = testsupport::readFileBytes(dir + "/out.bank");
  // Changing the first byte damages the magic and leaves the rest of a good bank intact, so the
  // refusal can be tied to that check.
  bad[0] = 'X';
  testsupport::writeFileBytes(dir + "/bad.bank", bad);
  EXPECT_EQ(run("list " + dir + "/bad.bank", &out), 1);
  EXPECT_NE(out.find("bad magic"), std::string::npos) << out;
  write("three.txt", "event A nothing.flac\n");
  EXPECT_EQ(run("build " + dir + "/three.txt " + dir + "/n.bank", &out), 1);
  EXPECT_NE(out.find("nothing.flac"), std::string::npos) << out;
  EXPECT_EQ(run("list " + dir + "/none.bank", &out), 1);
  // Mistakes in the command line itself exit with 2, unlike the failures above, which exit with 1.
  EXPECT_EQ(run("frobnicate"), 2);
  EXPECT_EQ(run("play " + dir + "/out.bank A --wav " + dir + "/x.wav"), 2) << "--seconds is required";
}

TEST_F(BanktoolFiles, EmptyManifestIsAValidEmptyBank) {
  write("empty.txt", "# nothing yet\n\n");
  ASSERT_EQ(run("build " + dir + "/empty.txt \"" + dir + "/Master Bank.strings.bank\""), 0);
  std::string out;
  EXPECT_EQ(run("list \"" + dir + "/Master Bank.strings.bank\"", &out), 0);
  // With nothing declared, not even the root bus is listed.
  EXPECT_EQ(out, "");
}

} // namespace
