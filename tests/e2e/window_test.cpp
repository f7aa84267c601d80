// The program in a real window: under Xvfb, `playrun --window` plays a short keyboard
// timeline from the splash through the intro, the title and the main menu into the game,
// and the X server's pictures of the window match the headless shots of the same frames
// (480 x 270, 99% of pixels within 8/255).
// (The program without a display: tests/game/app_process_test.cpp.)
//
// The binary runs itself again under `xvfb-run -a` on a 1920 x 1080 screen; without
// xvfb-run the window test skips, which fails it when CI is set.
#include <gtest/gtest.h>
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
              "--trace", root_ + "/" + tag + ".trace", "--frames", "450", "--seed", "7",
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
  EXPECT_EQ(screens, (std::vector<std::string>{"SplashScreen_Yurn", "IntroA", "TitleScreen", "MainMenu", "SelectCharacters", "InGame"}))
      << windowTrace;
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

} // namespace

int main(int argc, char** argv) { return testsupport::xvfbTestMain(argc, argv); }
