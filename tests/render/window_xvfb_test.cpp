// The windowed renderer on a real X server: framecap's picture of its window against the
// headless frame, and the program's own window (title, class, client size and place, its
// picture) closed by the window manager's delete request.
//
// The binary runs itself again under `xvfb-run` on a 1920 x 1080 screen (whatever DISPLAY
// the caller has); without xvfb-run the tests skip, which fails them when CI is set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/image_compare.h"
#include "tests/game/child_process.h"
#include "tests/support/ci_skip.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb_main.h"
#include "tools/framecap/x11_capture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTimeoutMs = 60000;

using Picture = imagecompare::Image;

// The share of pixels whose channels all lie within 2/255 of the other picture's.
double matching(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 0.0;
  size_t good = 0;
  for (size_t p = 0; p < a.rgba.size(); p += 4) {
    bool ok = true;
    for (size_t c = 0; c < 3; ++c) ok = ok && std::abs(int(a.rgba[p + c]) - int(b.rgba[p + c])) <= 2;
    good += ok ? 1 : 0;
  }
  return static_cast<double>(good) / static_cast<double>(a.rgba.size() / 4);
}

class OnXvfb : public testing::Test {
protected:
  void SetUp() override {
    if (!testsupport::underXvfb()) return testsupport::skipOrFailWhenCi("xvfb-run is not installed: no X server for the window tests");
    root_ = testsupport::makeScratchDir("xvfb");
    ASSERT_FALSE(root_.empty());
    for (const char* d : {"/runtime", "/data/Yurn/Pellmora", "/work/UI"}) fs::create_directories(root_ + d);
    // The program ends at its Load mode without a game layout.
    fs::copy_file(PELLMORA_GAME_LAYOUT, root_ + "/work/UI/ZV_TheGame.eui");
  }
  void TearDown() override {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  childprocess::Spec spec(const char* program, std::vector<std::string> args, const char* tag) const {
    childprocess::Spec s;
    s.program = program;
    s.args = std::move(args);
    s.unset = {"PELLMORA_HEADLESS", "PELLMORA_MAX_FRAMES", "PELLMORA_UNPACED", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR",
               "XDG_DATA_HOME"};
    s.set = {{"XDG_RUNTIME_DIR", root_ + "/runtime"}, {"XDG_DATA_HOME", root_ + "/data"}};
    s.workingFolder = root_ + "/work";
    s.stdoutPath = root_ + "/" + tag + ".out";
    s.stderrPath = root_ + "/" + tag + ".err";
    return s;
  }
  // framecap's run: exit 0 and its one line.
  Picture framecap(std::vector<std::string> args, const char* tag, const std::string& line) {
    const std::string png = root_ + "/" + tag + ".png";
    args.insert(args.end(), {"--png", png, "--frames", "3", "-fullscreen", "0", "-w", "1280", "-h", "720"});
    const childprocess::Spec s = spec(FRAMECAP_EXE, args, tag);
    const childprocess::Result r = childprocess::wait(childprocess::start(s), kTimeoutMs);
    EXPECT_TRUE(r.exited && r.exitCode == 0) << childprocess::readText(s.stderrPath);
    EXPECT_EQ(childprocess::readText(s.stdoutPath), line);
    Picture p;
    std::string error;
    EXPECT_TRUE(imagecompare::readPng(png, &p, &error)) << error;
    return p;
  }
  std::string root_;
};

TEST_F(OnXvfb, TheWindowsPictureMatchesTheHeadlessFrame) {
  const Picture headless = framecap({}, "headless", "framecap: 1280 x 720, headless, 3 frames presented\n");
  const Picture window = framecap({"--window"}, "window", "framecap: 1280 x 720, window, 3 frames presented\n");
  ASSERT_EQ(window.width, 1280u);
  ASSERT_EQ(window.height, 720u);
  EXPECT_GE(matching(headless, window), 0.995);
}

// The composed card frame: the window's picture matches the headless read-back, and the
// picture is the card (not a black frame that would match as well).
TEST_F(OnXvfb, TheWindowsCardPictureMatchesTheHeadlessCard) {
  const Picture headless =
      framecap({"--scene", "card"}, "card-headless", "framecap: 1280 x 720, headless, 3 frames presented\n");
  const Picture window =
      framecap({"--window", "--scene", "card"}, "card-window", "framecap: 1280 x 720, window, 3 frames presented\n");
  ASSERT_EQ(window.width, 1280u);
  ASSERT_EQ(window.height, 720u);
  EXPECT_GE(matching(headless, window), 0.995);
  ASSERT_EQ(headless.rgba.size(), 1280u * 720u * 4u);
  // Within 2/255 per channel of 0xRRGGBB.
  auto near = [&](const Picture& p, uint32_t x, uint32_t y, uint32_t rgb) {
    const size_t i = (static_cast<size_t>(y) * p.width + x) * 4;
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(p.rgba[i + c]) - int(rgb >> (16 - 8 * c) & 0xFF)) > 2) return false;
    return true;
  };
  // Blue behind, red stage quad, green over the stage, white wide-stage band.
  for (const Picture* p : {&headless, &window}) {
    EXPECT_TRUE(near(*p, 1000, 300, 0x2040C0u));
    EXPECT_TRUE(near(*p, 300, 200, 0xE02020u));
    EXPECT_TRUE(near(*p, 150, 620, 0x20C040u));
    EXPECT_TRUE(near(*p, 640, 700, 0xF0F0F0u));
  }
}

TEST_F(OnXvfb, ThePellmoraWindowIsPlacedTitledAndClosesOnDelete) {
  const Picture headless = framecap({}, "frame", "framecap: 1280 x 720, headless, 3 frames presented\n");
  const childprocess::Spec s = spec(PELLMORA_EXE, {"-fullscreen", "0", "-w", "1280", "-h", "720"}, "pellmora");
  const pid_t pid = childprocess::start(s);
  ASSERT_GT(pid, 0);
  x11capture::WindowInfo info;
  bool found = false;
  for (int i = 0; i < 300 && !found && childprocess::running(pid); ++i) {
    found = x11capture::findWindowByTitle("Pellmora", &info);
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(found) << childprocess::readText(s.stderrPath);
  EXPECT_EQ(info.width, 1280u);
  EXPECT_EQ(info.height, 720u);
  EXPECT_EQ(info.x, 320);
  EXPECT_EQ(info.y, 90);
  EXPECT_EQ(info.resClass, "Kov Game");
  // A few presented frames later the server holds the composed picture.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Picture shown;
  std::string error;
  ASSERT_TRUE(x11capture::captureWindow(info.id, &shown.rgba, &shown.width, &shown.height, &error)) << error;
  EXPECT_GE(matching(headless, shown), 0.995);

  ASSERT_TRUE(x11capture::sendDeleteWindow(info.id));
  const childprocess::Result r = childprocess::wait(pid, 30000);
  EXPECT_TRUE(r.exited) << (r.timedOut ? "still running 30 s after the delete request" : "signalled") << "\n"
                        << childprocess::readText(s.stderrPath);
  EXPECT_EQ(r.exitCode, 0) << childprocess::readText(s.stderrPath);
}

} // namespace

int main(int argc, char** argv) { return testsupport::xvfbTestMain(argc, argv); }
