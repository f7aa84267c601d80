// The program in a real window: under Xvfb, `playrun --window` plays a short keyboard
// timeline from the main menu into the game, and the X server's pictures of the window
// match the headless shots of the same frames (480 x 270, 99% of pixels within 8/255).
// Without a display the program runs headless, reaches the first menu and exits 0 on
// SIGTERM.
//
// The binary runs itself again under `xvfb-run -a` on a 1920 x 1080 screen; without
// xvfb-run the window test skips, which fails it when CI is set.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/image_compare.h"
#include "tests/game/child_process.h"
#include "tests/support/ci_skip.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb_main.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTimeoutMs = 300000;

struct Shot {
  std::string file;
  std::string screen;
};

// frame -> shot, from the trace's "shot SCREEN FILE" lines.
std::map<std::string, Shot> shotsOf(const std::string& trace) {
  std::map<std::string, Shot> out;
  std::istringstream in(trace);
  const std::regex line(R"(^\d+ shot (\w+) (.*/(\d{6})-\w+\.png)$)");
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_match(l, m, line)) out[m[3]] = Shot{m[2], m[1]};
  }
  return out;
}

class Window : public testing::Test {
protected:
  void SetUp() override {
    root_ = testsupport::makeScratchDir("window");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) fs::remove_all(root_, ec);
  }

  // playrun over the window timeline; the trace's text.
  std::string play(const std::string& tag, bool window) {
    childprocess::Spec s;
    s.program = PLAYRUN_EXE;
    s.args = {"--input", std::string(PELLMORA_SOURCE_DIR) + "/tests/e2e/window.input", "--save", root_ + "/" + tag + "-save",
              "--trace", root_ + "/" + tag + ".trace", "--frames", "200", "--set", "SKIP_SPLASH=1", "--seed", "7",
              "--shots", root_ + "/" + tag + "-shots"};
    if (window) s.args.push_back("--window");
    s.unset = {"PELLMORA_TRACE_STEPS", "PELLMORA_STORE_UNAVAILABLE", "SDL_VIDEODRIVER", "PELLMORA_FRAME_TIMES"};
    if (!window) s.unset.push_back("DISPLAY");
    s.workingFolder = root_;
    s.stdoutPath = root_ + "/" + tag + ".out";
    s.stderrPath = root_ + "/" + tag + ".err";
    const childprocess::Result r = childprocess::wait(childprocess::start(s), kTimeoutMs);
    EXPECT_TRUE(r.exited && r.exitCode == 0) << tag << ": " << childprocess::readText(s.stderrPath);
    return childprocess::readText(root_ + "/" + tag + ".trace");
  }

  std::string root_;
};

TEST_F(Window, XPicturesMatchTheHeadlessShots) {
  if (!testsupport::underXvfb()) return testsupport::skipOrFailWhenCi("xvfb-run is not installed: no X server for the window test");
  const std::string headlessTrace = play("headless", false);
  const std::string windowTrace = play("window", true);
  const std::map<std::string, Shot> headless = shotsOf(headlessTrace), window = shotsOf(windowTrace);
  std::vector<std::string> screens;
  for (const auto& [frame, shot] : window) screens.push_back(shot.screen);
  EXPECT_EQ(screens, (std::vector<std::string>{"MainMenu", "SelectCharacters", "InGame"})) << windowTrace;
  ASSERT_EQ(headless.size(), window.size()) << headlessTrace;
  for (const auto& [frame, shot] : window) {
    SCOPED_TRACE(shot.file);
    const auto other = headless.find(frame);
    ASSERT_NE(other, headless.end()) << "no headless shot of frame " << frame;
    EXPECT_EQ(other->second.screen, shot.screen);
    imagecompare::Image picture;
    std::string error;
    ASSERT_TRUE(imagecompare::readPng(shot.file, &picture, &error)) << error;
    EXPECT_EQ(picture.width, 1920u);
    EXPECT_EQ(picture.height, 1080u);
    const imagecompare::MatchResult m =
        imagecompare::matchFiles(shot.file, other->second.file, root_ + "/diff-" + frame + ".png");
    EXPECT_TRUE(m.matched) << m.message;
  }
}

TEST_F(Window, WithoutADisplayTheProgramRunsHeadlessAndEndsOnSigterm) {
  // The program itself (not playrun, which sets PELLMORA_HEADLESS) over the built package.
  for (const char* d : {"/runtime", "/data", "/work"}) fs::create_directories(root_ + d);
  chmod((root_ + "/runtime").c_str(), 0700);
  fs::copy_file(std::string(PELLMORA_PACKAGE_DIR) + "/AR_win32.mdf", root_ + "/work/AR_win32.mdf");
  fs::copy_file(std::string(PELLMORA_PACKAGE_DIR) + "/AR_win32.mtc", root_ + "/work/AR_win32.mtc");
  childprocess::Spec s;
  s.program = PELLMORA_EXE;
  s.unset = {"DISPLAY", "WAYLAND_DISPLAY", "PELLMORA_HEADLESS", "SDL_VIDEODRIVER", "PELLMORA_MAX_FRAMES",
             "PELLMORA_INPUT_SCRIPT", "PELLMORA_UNPACED", "PELLMORA_AUDIO_SINK", "SDL_AUDIODRIVER"};
  s.set = {{"XDG_RUNTIME_DIR", root_ + "/runtime"}, {"XDG_DATA_HOME", root_ + "/data"},
           {"PELLMORA_TRACE", root_ + "/trace"}};
  s.workingFolder = root_ + "/work";
  s.stdoutPath = root_ + "/out";
  s.stderrPath = root_ + "/err";
  const pid_t pid = childprocess::start(s);
  ASSERT_GT(pid, 0);
  // The first menu screen of the run (the splash shown first).
  const bool reached = childprocess::waitForText(root_ + "/trace", " screen ", 120000);
  EXPECT_TRUE(reached) << childprocess::readText(root_ + "/err");
  kill(pid, SIGTERM);
  const childprocess::Result r = childprocess::wait(pid, 60000);
  EXPECT_TRUE(r.exited) << "signal " << r.signal << (r.timedOut ? " (timed out)" : "");
  EXPECT_EQ(r.exitCode, 0) << childprocess::readText(root_ + "/err");
}

} // namespace

int main(int argc, char** argv) { return testsupport::xvfbTestMain(argc, argv); }
