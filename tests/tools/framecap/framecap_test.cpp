// framecap run as a child process, headless: the frame it writes, its one line, and the
// arguments it refuses.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/child_process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

class Framecap : public testing::Test {
protected:
  void SetUp() override {
    root_ = testsupport::makeScratchDir("framecap");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  childprocess::Result run(std::vector<std::string> args, const char* tag) {
    spec_ = childprocess::Spec{};
    spec_.program = FRAMECAP_EXE;
    spec_.args = std::move(args);
    spec_.unset = {"DISPLAY", "PELLMORA_UNPACED"};
    spec_.workingFolder = root_;
    spec_.stdoutPath = root_ + "/" + tag + ".out";
    spec_.stderrPath = root_ + "/" + tag + ".err";
    return childprocess::wait(childprocess::start(spec_), 60000);
  }
  std::string out() const { return childprocess::readText(spec_.stdoutPath); }
  std::string err() const { return childprocess::readText(spec_.stderrPath); }
  std::string root_;
  childprocess::Spec spec_;
};

TEST_F(Framecap, WritesTheLastPresentedFrameOpaqueBlack) {
  const std::string png = root_ + "/frame.png";
  const childprocess::Result r = run({"--frames", "4", "--png", png, "-fullscreen", "0", "-w", "320", "-h", "180"}, "run");
  ASSERT_TRUE(r.exited && r.exitCode == 0) << err();
  EXPECT_EQ(out(), "framecap: 320 x 180, headless, 4 frames presented\n");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
  EXPECT_EQ(image.width, 320u);
  EXPECT_EQ(image.height, 180u);
  size_t wrong = 0;
  for (size_t p = 0; p < rgba.size(); p += 4) wrong += (rgba[p] | rgba[p + 1] | rgba[p + 2]) != 0 || rgba[p + 3] != 255;
  EXPECT_EQ(wrong, 0u) << "every frame starts from opaque black";
}

TEST_F(Framecap, FullScreenTakesTheFakeDisplaysMode) {
  const childprocess::Result r = run({"--frames", "1"}, "full");
  ASSERT_TRUE(r.exited && r.exitCode == 0) << err();
  EXPECT_EQ(out(), "framecap: 1920 x 1080, headless, 1 frames presented\n");
}

struct BadRow {
  const char* name;
  std::vector<std::string> args;
  const char* says;
};

class FramecapRefuses : public Framecap, public testing::WithParamInterface<BadRow> {};

TEST_P(FramecapRefuses, WithAMessageAndExitTwo) {
  const childprocess::Result r = run(GetParam().args, GetParam().name);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(err().find(GetParam().says), std::string::npos) << err();
  EXPECT_EQ(out(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FramecapRefuses,
    testing::Values(BadRow{"frames_zero", {"--frames", "0"}, "--frames needs at least 1"},
                    BadRow{"frames_word", {"--frames", "many"}, "--frames needs a number"},
                    BadRow{"frames_missing", {"--frames"}, "--frames needs a number"},
                    BadRow{"shadow_stage_4", {"--shadow-stage", "4"}, "--shadow-stage needs a number up to 3"},
                    BadRow{"unknown_scene", {"--scene", "forest"}, "--scene is card or empty"},
                    BadRow{"card_not_yet", {"--scene", "card"}, "the scene \"card\""},
                    BadRow{"unknown_option", {"--colour"}, "unknown option --colour"},
                    BadRow{"engine_option_refused", {"-w", "wide"}, "the engine options were refused"}),
    [](const testing::TestParamInfo<BadRow>& i) { return std::string(i.param.name); });

} // namespace
