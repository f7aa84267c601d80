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

// Runs framecap in a scratch folder. run() replaces spec_, and out() and err() read the files
// named there, so they show the latest run and have to be called after it.
class Framecap : public testing::Test {
protected:
  void SetUp() override {
    root_ = testsupport::makeScratchDir("framecap");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    // With an error code, a removal that fails does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  childprocess::Result run(std::vector<std::string> args, const char* tag) {
    spec_ = childprocess::Spec{};
    spec_.program = FRAMECAP_EXE;
    spec_.args = std::move(args);
    // Taken out of the child's environment so that the desktop or settings of whoever runs the
    // tests cannot change the result.
    spec_.unset = {"DISPLAY", "PELLMORA_UNPACED"};
    // Files the child writes under relative paths land in the scratch folder and go away with it.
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
  // exited is tested before exitCode throughout this file, because an exit code means nothing for
  // a child that did not exit by itself.
  const childprocess::Result r = run({"--frames", "4", "--png", png, "-fullscreen", "0", "-w", "320", "-h", "180"}, "run");
  ASSERT_TRUE(r.exited && r.exitCode == 0) << err();
  EXPECT_EQ(out(), "framecap: 320 x 180, headless, 4 frames presented\n");
  png_image image;
  // libpng requires the structure zeroed before the first call, the version being the one field
  // filled in by hand.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
  EXPECT_EQ(image.width, 320u);
  EXPECT_EQ(image.height, 180u);
  size_t wrong = 0;
  // Or-ing the colour bytes gives 0 only when all three are 0; alpha must be 255. A pixel adds at
  // most 1, however many of its bytes are off.
  for (size_t p = 0; p < rgba.size(); p += 4) wrong += (rgba[p] | rgba[p + 1] | rgba[p + 2]) != 0 || rgba[p + 3] != 255;
  EXPECT_EQ(wrong, 0u) << "every frame starts from opaque black";
}

// The card scene's four quads at 640 x 360 (the composition test checks every pixel);
// with a movie playing only framecap's colour bars show.
TEST_F(Framecap, DrawsTheCardAndTheMoviePattern) {
  struct Row {
    std::vector<std::string> extra;
    std::vector<std::pair<std::pair<uint32_t, uint32_t>, uint32_t>> pixels; // (x, y) -> 0xRRGGBB
  };
  const Row rows[] = {
      {{}, {{{500, 150}, 0x2040C0u}, {{150, 100}, 0xE02020u}, {{75, 310}, 0x20C040u}, {{320, 350}, 0xF0F0F0u}}},
      {{"--movie-state", "2"}, {{{10, 10}, 0xFFFFFFu}, {{100, 10}, 0xFFFF00u}, {{630, 100}, 0x000000u}, {{5, 350}, 0x000000u}}},
  };
  for (const Row& row : rows) {
    const std::string png = root_ + "/card.png";
    std::vector<std::string> args = {"--scene", "card", "--png", png, "-fullscreen", "0", "-w", "640", "-h", "360"};
    // The row's options come after the common ones, so both rows draw the same scene at the same
    // size and differ just in the movie state.
    args.insert(args.end(), row.extra.begin(), row.extra.end());
    const childprocess::Result r = run(args, "card");
    ASSERT_TRUE(r.exited && r.exitCode == 0) << err();
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    for (const auto& [at, rgb] : row.pixels) {
      // At a width of 640, (500, 150) is pixel 150 * 640 + 500 = 96500, and its red byte is at
      // 386000.
      const size_t i = (static_cast<size_t>(at.second) * image.width + at.first) * 4;
      // The shifts 16, 8 and 0 pick red, green and blue: 0x2040C0 gives 0x20, 0x40 and 0xC0. A
      // difference of up to 2 passes, and alpha is not compared.
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(rgba[i + c], rgb >> (16 - 8 * c) & 0xFF, 2) << at.first << ", " << at.second << " channel " << c;
    }
  }
}

TEST_F(Framecap, FullScreenTakesTheFakeDisplaysMode) {
  // No window options here, unlike the other drawing tests, which pass "-fullscreen 0" with a
  // size; the reported size therefore comes from the display.
  const childprocess::Result r = run({"--frames", "1"}, "full");
  ASSERT_TRUE(r.exited && r.exitCode == 0) << err();
  EXPECT_EQ(out(), "framecap: 1920 x 1080, headless, 1 frames presented\n");
}

// name is used both for the output files and as the test's name, so it has to be unique among the
// rows and made of letters, digits and underscores. says is matched as a part of stderr.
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
  // The line on stdout belongs to a successful run; a refusal must speak on stderr alone.
  EXPECT_EQ(out(), "");
}

// The numeric rows sit just past a limit: 0 frames where 1 is the least, stage 4 above 3, state 5
// above 4. A missing value gets the same message as a word. In the last row the option is known
// but its value is refused with the engine's options. The lambda turns a row's name into the end
// of the test name.
INSTANTIATE_TEST_SUITE_P(
    Rows, FramecapRefuses,
    testing::Values(BadRow{"frames_zero", {"--frames", "0"}, "--frames needs at least 1"},
                    BadRow{"frames_word", {"--frames", "many"}, "--frames needs a number"},
                    BadRow{"frames_missing", {"--frames"}, "--frames needs a number"},
                    BadRow{"shadow_stage_4", {"--shadow-stage", "4"}, "--shadow-stage needs a number up to 3"},
                    BadRow{"unknown_scene", {"--scene", "forest"}, "--scene is card or empty"},
                    BadRow{"movie_state_5", {"--movie-state", "5"}, "--movie-state needs a number up to 4"},
                    BadRow{"unknown_option", {"--colour"}, "unknown option --colour"},
                    BadRow{"engine_option_refused", {"-w", "wide"}, "the engine options were refused"}),
    [](const testing::TestParamInfo<BadRow>& i) { return std::string(i.param.name); });

} // namespace
