// playrun's options on a short stretch of the one-player timeline (240 frames: the
// main menu, the character selection, the game, its pause and back): the shots, the
// WAV, the seed, the frame times, and the usage errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/image_compare.h"
#include "tests/e2e/wav_level.h"
#include "tests/game/child_process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Runs the playrun program as a child process and checks what it leaves behind. The fixture gives
// a test its own scratch folder, and play builds the command line, waits for the exit and reads
// the output, error and trace texts back. The first test takes the trace as the reference for the
// shot files and then repeats the run with the same seed; the second checks that bad command lines
// are refused. The timeout is five minutes for one child.
constexpr int kTimeoutMs = 300000;
constexpr long kFrames = 240;

struct Played {
  childprocess::Result result;
  std::string out, err, trace;
};

class Playrun : public testing::Test {
protected:
  void SetUp() override {
    root_ = testsupport::makeScratchDir("playrun");
    ASSERT_FALSE(root_.empty());
  }
  // After a failure the folder stays, so its traces, shots and logs can be looked at. The error
  // code overload keeps a failed removal from throwing.
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) fs::remove_all(root_, ec);
  }

  // tag names the save, trace and output files, so runs within one test need different tags to
  // keep their files apart. The extra arguments follow the fixed ones, so a row with "--frames 0"
  // puts a second --frames on the command line.
  Played play(const std::string& tag, std::vector<std::string> extra,
           std::vector<std::pair<std::string, std::string>> env = {}) {
    childprocess::Spec s;
    s.program = PLAYRUN_EXE;
    s.args = {"--input", std::string(PELLMORA_SOURCE_DIR) + "/tests/e2e/one_player.input", "--save",
              root_ + "/" + tag + "-save", "--trace", root_ + "/" + tag + ".trace", "--frames",
              std::to_string(kFrames), "--set", "SKIP_SPLASH=1"};
    s.args.insert(s.args.end(), extra.begin(), extra.end());
    s.set = std::move(env);
    s.workingFolder = root_;
    s.stdoutPath = root_ + "/" + tag + ".out";
    s.stderrPath = root_ + "/" + tag + ".err";
    // Keeps the caller's environment from changing the run. PELLMORA_FRAME_TIMES is listed here
    // and also set through env by the first test, which relies on the set value reaching the
    // child.
    s.unset = {"PELLMORA_TRACE_STEPS", "PELLMORA_STORE_UNAVAILABLE", "SDL_VIDEODRIVER", "PELLMORA_FRAME_TIMES"};
    Played r;
    r.result = childprocess::wait(childprocess::start(s), kTimeoutMs);
    r.out = childprocess::readText(s.stdoutPath);
    r.err = childprocess::readText(s.stderrPath);
    r.trace = childprocess::readText(root_ + "/" + tag + ".trace");
    return r;
  }

  std::string root_;
};

// A final newline adds no empty last line: "a\nb\n" gives two lines, which lets the line count be
// compared with the frame count.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST_F(Playrun, ShotsWavSeedAndFrameTimes) {
  const std::string shots = root_ + "/shots", wav = root_ + "/run.wav", times = root_ + "/times.txt";
  const Played r = play("a", {"--shots", shots, "--wav", wav, "--seed", "1234"}, {{"PELLMORA_FRAME_TIMES", times}});
  ASSERT_TRUE(r.result.exited) << r.err;
  ASSERT_EQ(r.result.exitCode, 0) << r.err;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(r.trace.rfind("0 seed 1234\n", 0), 0u) << r.trace;

  // A shot 30 frames after each switch; a screen left sooner is named as skipped.
  const std::regex shotLine(R"(^(\d+) shot (\w+) (.+)$)");
  std::vector<std::string> shotScreens, skipped;
  std::set<std::string> files;
  for (const std::string& line : linesOf(r.trace)) {
    std::smatch m;
    // Tested before the regular expression, which would also accept such a line and take "skipped"
    // for the screen's name.
    if (line.find(" shot skipped ") != std::string::npos) skipped.push_back(line.substr(line.rfind(' ') + 1));
    else if (std::regex_match(line, m, shotLine)) {
      shotScreens.push_back(m[2]);
      const std::string file = m[3];
      // The frame number is padded to six digits, as in 000090-InGame.png for frame 90. The min
      // keeps the unsigned subtraction from wrapping when a number is longer than that.
      EXPECT_EQ(fs::path(file).filename().string(),
                std::string(6 - std::min<size_t>(6, m[1].str().size()), '0') + m[1].str() + "-" + m[2].str() + ".png");
      files.insert(file);
    }
  }
  EXPECT_EQ(skipped, (std::vector<std::string>{"MainMenu", "SelectControlDevice"})) << r.trace;
  EXPECT_EQ(shotScreens, (std::vector<std::string>{"SelectCharacters", "InGame", "Pause", "InGame"})) << r.trace;
  std::set<std::string> written;
  for (const auto& e : fs::directory_iterator(shots)) written.insert(e.path().string());
  // Equal sets mean that no shot named in the trace is absent and no unnamed file lies in the
  // folder.
  EXPECT_EQ(written, files);
  for (const std::string& file : files) {
    imagecompare::Image im;
    std::string error;
    ASSERT_TRUE(imagecompare::readPng(file, &im, &error)) << error;
    EXPECT_EQ(im.width, 1920u) << file;
    EXPECT_EQ(im.height, 1080u) << file;
    if (file.find("InGame") == std::string::npos) continue;
    // The game's picture: many distinct colours, far from one flat fill.
    std::set<uint32_t> colours;
    // Samples every 97th pixel and stops at 64 colours. As 97 does not divide 1920, the sampled
    // columns shift from row to row.
    for (size_t i = 0; i < im.rgba.size() && colours.size() < 64; i += 4 * 97)
      colours.insert(im.rgba[i] | im.rgba[i + 1] << 8 | im.rgba[i + 2] << 16);
    EXPECT_GE(colours.size(), 16u) << file << " looks blank";
  }

  // The whole run's sound, 800 sample frames a program frame, and not silent in game.
  wavlevel::Wav w;
  std::string error;
  ASSERT_TRUE(wavlevel::readWav(wav, &w, &error)) << error;
  EXPECT_EQ(w.sampleRate, 48000);
  EXPECT_EQ(w.channels, 2);
  // 240 frames of 800 make 192000 sample frames, or four seconds at 48000 Hz.
  EXPECT_EQ(w.frames(), kFrames * wavlevel::kSamplesPerProgramFrame);
  // Frames 100 to 160 are one second of sound; -40 dB is an RMS of one hundredth of full scale.
  EXPECT_GT(wavlevel::levelDbProgramFrames(w, 100, 160), -40.0);

  // One line a frame, in order, each ending after it starts.
  const std::vector<std::string> timeLines = linesOf(childprocess::readText(times));
  ASSERT_EQ(timeLines.size(), static_cast<size_t>(kFrames));
  unsigned long long lastEnd = 0;
  for (size_t i = 0; i < timeLines.size(); ++i) {
    long long frame = -1;
    unsigned long long start = 0, end = 0;
    ASSERT_EQ(std::sscanf(timeLines[i].c_str(), "%lld %llu %llu", &frame, &start, &end), 3) << timeLines[i];
    EXPECT_EQ(frame, static_cast<long long>(i));
    EXPECT_LE(start, end);
    // Frames may touch but not overlap: a frame can start at the very moment the previous one
    // ended.
    EXPECT_GE(start, lastEnd);
    lastEnd = end;
  }

  // The same seed gives the same trace (shots apart, which name their folder).
  const Played again = play("b", {"--seed", "1234"});
  ASSERT_EQ(again.result.exitCode, 0) << again.err;
  std::string withoutShots;
  for (const std::string& line : linesOf(r.trace))
    if (line.find(" shot ") == std::string::npos) withoutShots += line + "\n";
  EXPECT_EQ(again.trace, withoutShots);
}

TEST_F(Playrun, UsageErrorsExitTwo) {
  // 4294967296 is 2 to the power 32, one more than an unsigned 32-bit seed can hold; the last row
  // leaves out the option's value.
  const std::vector<std::vector<std::string>> rows = {
      {"--no-such-option"},
      {"--seed", "-1"},
      {"--seed", "4294967296"},
      {"--seed", "12x"},
      {"--frames", "0"},
      {"--shots"},
  };
  for (const std::vector<std::string>& row : rows) {
    const Played r = play("usage", row);
    EXPECT_TRUE(r.result.exited);
    EXPECT_EQ(r.result.exitCode, 2) << row[0];
    EXPECT_NE(r.err.find("usage: playrun"), std::string::npos) << r.err;
    // The rows share one tag and so one trace path, where a trace written by any row would turn
    // up.
    EXPECT_EQ(r.trace, "") << "the program never ran";
  }
  // --window without a display.
  childprocess::Spec s;
  // Built by hand because play does not clear the display variables.
  s.program = PLAYRUN_EXE;
  s.args = {"--input", "x", "--save", root_ + "/s", "--trace", root_ + "/t", "--window"};
  s.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  s.stdoutPath = root_ + "/w.out";
  s.stderrPath = root_ + "/w.err";
  const childprocess::Result w = childprocess::wait(childprocess::start(s), kTimeoutMs);
  EXPECT_EQ(w.exitCode, 2) << childprocess::readText(s.stderrPath);
}

} // namespace
