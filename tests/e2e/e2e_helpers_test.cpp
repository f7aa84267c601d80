// The end-to-end picture and sound helpers on pictures and sounds made here.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/e2e/image_compare.h"
#include "tests/e2e/miss_check.h"
#include "tests/e2e/wav_level.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

imagecompare::Image filled(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
  imagecompare::Image im;
  im.width = w;
  im.height = h;
  im.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < im.rgba.size(); i += 4) {
    im.rgba[i] = r;
    im.rgba[i + 1] = g;
    im.rgba[i + 2] = b;
    im.rgba[i + 3] = 255;
  }
  return im;
}

class Helpers : public testing::Test {
protected:
  void SetUp() override {
    root_ = testsupport::makeScratchDir("e2e-helpers");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string root_;
};

TEST_F(Helpers, PngRoundTripsAndBadFilesAreErrors) {
  imagecompare::Image im = filled(5, 3, 10, 20, 30);
  im.rgba[4 * 7 + 0] = 200; // one pixel differs, so rows and order matter
  std::string error;
  ASSERT_TRUE(imagecompare::writePng(root_ + "/a.png", im, &error)) << error;
  imagecompare::Image back;
  ASSERT_TRUE(imagecompare::readPng(root_ + "/a.png", &back, &error)) << error;
  EXPECT_EQ(back.width, 5u);
  EXPECT_EQ(back.height, 3u);
  EXPECT_EQ(back.rgba, im.rgba);
  std::ofstream(root_ + "/bad.png") << "not a png";
  EXPECT_FALSE(imagecompare::readPng(root_ + "/bad.png", &back, &error));
  EXPECT_NE(error.find("bad.png"), std::string::npos) << error;
  EXPECT_FALSE(imagecompare::readPng(root_ + "/none.png", &back, &error));
  imagecompare::Image wrong = im;
  wrong.rgba.pop_back();
  EXPECT_FALSE(imagecompare::writePng(root_ + "/w.png", wrong, &error));
}

TEST_F(Helpers, DownscaleAveragesBoxes) {
  // A 1920 x 1080 picture, left half black and right half white: the 480 x 270 picture
  // keeps the edge sharp (4 x 4 boxes); a 3 x 1 picture to 2 x 1 weights the middle.
  imagecompare::Image half = filled(1920, 1080, 0, 0, 0);
  for (uint32_t y = 0; y < 1080; ++y)
    for (uint32_t x = 960; x < 1920; ++x)
      for (int c = 0; c < 3; ++c) half.rgba[(static_cast<size_t>(y) * 1920 + x) * 4 + c] = 255;
  const imagecompare::Image small = imagecompare::downscale(half, 480, 270);
  ASSERT_EQ(small.rgba.size(), 480u * 270 * 4);
  EXPECT_EQ(small.rgba[(100 * 480 + 239) * 4], 0);
  EXPECT_EQ(small.rgba[(100 * 480 + 240) * 4], 255);
  imagecompare::Image three = filled(3, 1, 0, 0, 0);
  three.rgba[4] = 90; // the middle pixel's red
  const imagecompare::Image two = imagecompare::downscale(three, 2, 1);
  EXPECT_EQ(two.rgba[0], 30); // 1 x 0 and 0.5 x 90 over 1.5
  EXPECT_EQ(two.rgba[4], 30);
}

TEST_F(Helpers, CompareCountsPixelsWithinTheTolerance) {
  struct Row {
    int32_t shift;      // added to every red channel of a fraction of the pixels
    double shifted;     // the fraction shifted
    bool matches;
  } rows[] = {
      {8, 1.0, true},     // all at the tolerance
      {9, 0.005, true},   // half a percent beyond it
      {9, 0.02, false},   // two percent beyond it
      {100, 0.011, false},
  };
  for (const Row& row : rows) {
    const imagecompare::Image a = filled(480, 270, 100, 100, 100);
    imagecompare::Image b = a;
    const size_t n = static_cast<size_t>(row.shifted * 480 * 270);
    for (size_t i = 0; i < n; ++i) b.rgba[i * 4] = static_cast<uint8_t>(100 + row.shift);
    std::string error;
    ASSERT_TRUE(imagecompare::writePng(root_ + "/a.png", a, &error));
    ASSERT_TRUE(imagecompare::writePng(root_ + "/b.png", b, &error));
    const std::string diff = root_ + "/diff.png";
    fs::remove(diff);
    const imagecompare::MatchResult m = imagecompare::matchFiles(root_ + "/b.png", root_ + "/a.png", diff);
    EXPECT_EQ(m.matched, row.matches) << row.shift << " " << row.shifted << ": " << m.message;
    EXPECT_EQ(fs::exists(diff), !row.matches) << "a difference image only for a mismatch";
  }
  // Different sizes never match.
  const imagecompare::Comparison c = imagecompare::compare(filled(4, 4, 0, 0, 0), filled(4, 5, 0, 0, 0));
  EXPECT_FALSE(c.sameSize);
}

TEST_F(Helpers, WavLevelsOfKnownSignals) {
  // Two seconds at 48 kHz stereo: the first a sine of amplitude 0.5 (-9.03 dBFS RMS),
  // the second silence.
  const std::string path = root_ + "/t.wav";
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::vector<int16_t> samples(2 * 96000, 0);
  for (int i = 0; i < 48000; ++i)
    samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(std::lround(16384 * std::sin(2 * M_PI * 440 * i / 48000.0)));
  sf_writef_short(f, samples.data(), 96000);
  sf_close(f);
  wavlevel::Wav wav;
  std::string error;
  ASSERT_TRUE(wavlevel::readWav(path, &wav, &error)) << error;
  EXPECT_EQ(wav.frames(), 96000);
  EXPECT_NEAR(wavlevel::levelDbSeconds(wav, 0.0, 1.0), -9.03, 0.05);
  EXPECT_EQ(wavlevel::levelDbSeconds(wav, 1.0, 2.0), wavlevel::kSilenceDb);
  // Program frames 0-60 are the first second; 60-120 the second; past the end silence.
  EXPECT_NEAR(wavlevel::levelDbProgramFrames(wav, 0, 60), -9.03, 0.05);
  EXPECT_EQ(wavlevel::levelDbProgramFrames(wav, 60, 120), wavlevel::kSilenceDb);
  EXPECT_EQ(wavlevel::levelDbProgramFrames(wav, 500, 600), wavlevel::kSilenceDb);
  std::ofstream(root_ + "/bad.wav") << "RIFF";
  EXPECT_FALSE(wavlevel::readWav(root_ + "/bad.wav", &wav, &error));
}

TEST_F(Helpers, MissesOutsideTheAllowListAreNamedInOrder) {
  std::ofstream(root_ + "/allowed.txt") << "# probes\nentry Optional.ini  # looked for at start-up\n\ntexture A\n";
  std::set<std::string> allowed;
  std::string error;
  ASSERT_TRUE(misscheck::readAllowList(root_ + "/allowed.txt", &allowed, &error)) << error;
  EXPECT_EQ(allowed, (std::set<std::string>{"entry Optional.ini", "texture A"}));
  const std::string trace = "0 miss entry Optional.ini\n3 miss texture B\n4 screen miss\n9 miss widget W\n";
  EXPECT_EQ(misscheck::unexpectedMisses(trace, allowed), (std::vector<std::string>{"texture B", "widget W"}));
  std::ofstream(root_ + "/bad.txt") << "entry\n";
  EXPECT_FALSE(misscheck::readAllowList(root_ + "/bad.txt", &allowed, &error));
  EXPECT_NE(error.find("bad.txt:1"), std::string::npos) << error;
  // The committed list reads.
  allowed.clear();
  EXPECT_TRUE(misscheck::readAllowList(std::string(PELLMORA_SOURCE_DIR) + "/tests/e2e/allowed_misses.txt", &allowed, &error))
      << error;
}

} // namespace
