// Layouts drawn by the real renderer, headless on llvmpipe at 1920 x 1080: an atlas packed
// by atlaspack --trim from generated pictures, a layout compiled from its description, a
// button in its off and rollover looks with its hot spot, a trimmed logo, and euitool run
// writing the frame and printing probes.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "media/audio/audio_manager.h"
#include "tests/foundation/memory_environment.h"
#include "tests/support/test_support.h"
#include "tools/euitool/euitool_frame.h"
#include "tools/euitool/euitool_run.h"
#include "ui/callbacks.h"
#include "ui/focus.h"
#include "ui/layout.h"
#include "ui/layout_writer.h"
#include "ui/pointer.h"
#include "ui/ui.h"
#include "ui/ui_draw.h"
#include "ui/widget.h"
#include "ui/widget_callbacks_internal.h"

namespace fs = std::filesystem;

namespace {

// Channels are ints, so the differences taken below can go negative before std::abs.
struct Rgba {
  int r, g, b, a;
};

// The border is margin wide at the sides and half of that at top and bottom: 200 x 100 with margin
// 20 is filled from x 20 to 179 and y 10 to 89, and margin 0 fills it all. The margins must not
// exceed the picture, as the subtractions are unsigned. A failed write is reported, but the
// assertion leaves only this helper and the caller goes on.
void writePicture(const std::string& path, uint32_t w, uint32_t h, Rgba inside, Rgba border, uint32_t margin) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const bool in = x >= margin && x < w - margin && y >= margin / 2 && y < h - margin / 2;
      const Rgba c = in ? inside : border;
      uint8_t* t = rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
      t[0] = static_cast<uint8_t>(c.r), t[1] = static_cast<uint8_t>(c.g), t[2] = static_cast<uint8_t>(c.b);
      t[3] = static_cast<uint8_t>(c.a);
    }
  }
  png_image image;
  // libpng's simplified interface expects the structure zeroed and its version set before the
  // first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), static_cast<png_int_32>(w * 4), nullptr));
}

// Solid colours far enough apart to tell the looks from each other and from the black background.
// The euitool test sees them again as hex with alpha first: kOff prints as 0xFF2040A0.
const Rgba kOff{32, 64, 160, 255};
const Rgba kRoll{200, 120, 40, 255};
const Rgba kLogo{240, 240, 240, 255};
const Rgba kPic{40, 200, 60, 255};

// The probes depend on these numbers. Play's 300 x 80 picture at 400, 300 covers x 400 to 699 and
// y 300 to 379; Logo starts at 1000, 300 and Pic at 100, 600. Colours are written alpha first, so
// the button's text is yellow when off and cyan on rollover, neither of which a picture uses.
const char* const kMenu = R"(widget Root
  event onLoad
    call systemBecomeVisibleAndChildren
  widget TopLevelSwitcher
    switch Menu
    widget Menu
      event onTransitionIn
        call systemImmediateTransitionIn
      widget Play
        hash canvas FULL
        hash atlas UIAtlas
        text textureName_off "btn_off"
        text textureName_rollover "btn_roll"
        text textureShader_off "sh_blend_tex_mult_color"
        text textureShader_rollover "sh_blend_tex_mult_color"
        text textShader_off "sh_blend_tex_mult_color"
        text textShader_rollover "sh_blend_tex_mult_color"
        colour textureColor_off 0xFFFFFFFF
        colour textureColor_rollover 0xFFFFFFFF
        colour textColor_off 0xFFFFFF00
        colour textColor_rollover 0xFF00FFFF
        int textureLayer 2600
        int textLayer 2601
        layout widgetLayout 0 400 300 0
        layout textLayout 6 10 0 6
        flag textRelativeToImage 1
        hash fontName QuixExt
        int pointSize 24
        text dynamicText "PLAY"
        event onLoad
          call systemButtonLoad
        event onTransitionIn
          call systemButtonImmediateTransitionIn
        event onRender
          call systemButtonRender
        event onFocus
          call systemButtonGetFocus
      widget Logo
        hash canvas FULL
        hash atlas UIAtlas
        text textureName "logo"
        hash textureShader sh_blend_tex_mult_color
        colour textureColor 0xFFFFFFFF
        int imageLayer 2600
        layout widgetLayout 0 1000 300 0
        event onLoad
          call systemImageInitColor
        event onRender
          call systemImageRender
      widget Pic
        hash canvas FULL
        text textureName "pic"
        hash textureShader sh_blend_tex_mult_color
        colour textureColor 0xFFFFFFFF
        int imageLayer 2600
        layout widgetLayout 0 100 600 0
        event onLoad
          call systemImageLoad
        event onRender
          call systemImageRender
)";

// Handed to uiSetCallbackRegistrar before uiInit, so that the callbacks named in the layouts are
// known when those are loaded.
void registerAll() {
  uiRegisterSystemCallbacks();
  uiRegisterWidgetCallbacks();
  uiRegisterGridCallbacks();
  uiRegisterSplashCallbacks();
}

// Only prepares a scratch folder with everything the program reads; each test starts and stops the
// renderer and the UI itself. The tests work inside dir/base, so whatever is loaded by a relative
// name has to be put there.
class UiDrawGl : public ::testing::Test {
protected:
  void SetUp() override {
    dir = testsupport::makeScratchDir("uidraw");
    ASSERT_FALSE(dir.empty());
    fs::create_directories(dir + "/src");
    fs::create_directories(dir + "/base/Shaders");
    // The files carry the suffix _1080, while the layout names its textures without it.
    writePicture(dir + "/src/btn_off_1080.png", 300, 80, kOff, kOff, 0);
    writePicture(dir + "/src/btn_roll_1080.png", 300, 80, kRoll, kRoll, 0);
    // 20 transparent columns each side, 10 rows top and bottom.
    writePicture(dir + "/src/logo_1080.png", 200, 100, kLogo, Rgba{0, 0, 0, 0}, 20);
    // A UI image of the canvas's one size variant, loaded by the layout.
    fs::create_directories(dir + "/base/Images/UI");
    writePicture(dir + "/base/Images/UI/pic_1080.png", 64, 32, kPic, kPic, 0);
    // The source pictures must be on disk before this runs. The output goes to pack.log in the
    // scratch folder, which is removed with the rest after the test.
    const std::string command =
        std::string(ATLASPACK_PATH) + " --trim " + dir + "/base " + dir + "/src > " + dir + "/pack.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const auto& entry : fs::directory_iterator(PELLMORA_SOURCE_DIR "/content/Shaders")) {
      fs::copy_file(entry.path(), dir + "/base/Shaders/" + entry.path().filename().string());
    }
    // The sample DejaVu family the build makes.
    for (const char* sub : {"Fonts", "ImagesFonts"}) {
      fs::copy(std::string(PELLMORA_SAMPLE_FONTS_DIR) + "/" + sub, dir + "/base/" + sub, fs::copy_options::recursive);
    }
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(euiWriterCompileText(kMenu, &image, &error)) << error;
    fs::create_directories(dir + "/base/UI");
    // Written twice: uiLoadLayout finds the layout under base/UI by its name, and the euitool test
    // passes the other copy by its path.
    ASSERT_TRUE(testsupport::writeFileBytes(dir + "/base/UI/Menu.eui", image));
    ASSERT_TRUE(testsupport::writeFileBytes(dir + "/menu.eui", image));
  }
  void TearDown() override {
    std::error_code ec;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    fs::remove_all(dir, ec);
  }
  std::string dir;
};

// Pixels whose colour is nearer c than the button's off and rollover colours and black,
// inside and outside r.
struct TextPixels {
  int64_t inside = 0, outside = 0;
};
// Called only where render/text_layout.h exists, so without the attribute a build lacking that
// header could warn about an unused function.
[[maybe_unused]] TextPixels textPixels(const std::vector<uint8_t>& rgba, Rgba c, const CanvasRect& r) {
  TextPixels n;
  auto distance = [](const uint8_t* t, Rgba k) {
    return std::abs(t[0] - k.r) + std::abs(t[1] - k.g) + std::abs(t[2] - k.b);
  };
  for (uint32_t y = 0; y < 1080; ++y) {
    for (uint32_t x = 0; x < 1920; ++x) {
      const uint8_t* t = rgba.data() + (static_cast<size_t>(y) * 1920 + x) * 4;
      const int d = distance(t, c);
      // The distance is the sum of the three colour differences, alpha left out. For yellow, a
      // pixel of 240, 240, 20 is 15 + 15 + 20 = 50 away and 180 from the nearest other colour, so
      // it counts. An even blend with the off colour, 143, 159, 80, is 288 away and is skipped, so
      // soft glyph edges mostly drop out.
      if (d > 60 || d >= distance(t, kOff) || d >= distance(t, kRoll) || d >= distance(t, Rgba{0, 0, 0, 255})) continue;
      // Left and top belong to the rectangle, right and bottom do not.
      const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      ++(in ? n.inside : n.outside);
    }
  }
  return n;
}

// Two steps of slack on each channel for rounding in blending. Alpha is compared too, so a black
// background pixel must also be opaque.
bool near(const uint8_t* t, Rgba c) {
  return std::abs(t[0] - c.r) <= 2 && std::abs(t[1] - c.g) <= 2 && std::abs(t[2] - c.b) <= 2 && std::abs(t[3] - c.a) <= 2;
}

// Four bytes a pixel, rows from the top without padding. The position is not checked, and the
// pointer is good only until the vector is assigned again.
const uint8_t* at(const std::vector<uint8_t>& rgba, uint32_t x, uint32_t y) {
  return rgba.data() + (static_cast<size_t>(y) * EuiFrameRenderer::kWidth + x) * 4;
}

TEST_F(UiDrawGl, AButtonAndATrimmedLogoDrawAndTheFocusedButtonRollsOver) {
  // The layout and its files are looked up below the working folder, so this comes before anything
  // is loaded. It must outlive the block with the renderer.
  testsupport::ScopedWorkingFolder base(dir + "/base");
  ASSERT_TRUE(base.ok());
  filePoolInit();
  ASSERT_EQ(fileLockCreate(), 1);
  pathsInit();
  archivePoolInit();
  archiveEntryPoolInit();
  archiveMountRequestPoolInit();
  {
    // The inner block destroys the renderer after uiShutdown but before the archive entries are
    // counted and the file lock is released.
    EuiFrameRenderer renderer;
    std::string why;
    ASSERT_TRUE(renderer.start(&why)) << why;
    uiSetCallbackRegistrar(registerAll);
    ASSERT_EQ(uiInit(), 1);
    ClAudioManager::resumeForFocusGain();
    ASSERT_EQ(uiLoadLayout(".\\", "Menu"), 1);
    ASSERT_TRUE(uiSwitchTopLevel("Menu"));
    // One whole frame at a fixed 1/60 s: the UI ticks and then draws between beginFrame and
    // endFrame, and the pixels are read once the frame is closed. A failed read is reported and
    // returns whatever the vector holds, so the size is asserted before the first probe.
    auto frame = [&]() {
      uiSetClockSteps(1.0f / 60, 1.0f / 60);
      renderer.beginFrame();
      uiTick();
      uiRender();
      renderer.endFrame();
      std::vector<uint8_t> rgba;
      EXPECT_TRUE(renderer.read(&rgba));
      return rgba;
    };
    std::vector<uint8_t> rgba = frame();
    ASSERT_EQ(rgba.size(), static_cast<size_t>(1920) * 1080 * 4);
    // The centre of 400 to 700 by 300 to 380. The text starts only 10 pixels in from the left
    // edge, so a short word does not reach this point.
    EXPECT_TRUE(near(at(rgba, 550, 340), kOff)) << "the button's centre in the off colour";
    EXPECT_TRUE(near(at(rgba, 401, 301), kOff));
    EXPECT_TRUE(near(at(rgba, 398, 340), Rgba{0, 0, 0, 255})) << "nothing left of the button";
    // The logo's stored part at its trim offset; the margin shows the background.
    EXPECT_TRUE(near(at(rgba, 1100, 350), kLogo));
    // The logo is placed by its untrimmed size: at 1000, 300 its solid part runs from x 1020 to
    // 1179 and y 310 to 389. This point is one pixel inside its corner; without the trim offset
    // the picture would start at 1000, 300 and colour the margin probes below.
    EXPECT_TRUE(near(at(rgba, 1021, 311), kLogo));
    EXPECT_TRUE(near(at(rgba, 1010, 350), Rgba{0, 0, 0, 255})) << "left margin";
    EXPECT_TRUE(near(at(rgba, 1100, 305), Rgba{0, 0, 0, 255})) << "top margin";
    EXPECT_TRUE(near(at(rgba, 1185, 350), Rgba{0, 0, 0, 255})) << "right margin";
    // The UI image at its own size.
    EXPECT_TRUE(near(at(rgba, 101, 601), kPic));
    // The 64 x 32 picture ends at x 163 and y 631, so this point is just inside the far corner and
    // the two after it are just past the right and bottom edges.
    EXPECT_TRUE(near(at(rgba, 162, 630), kPic));
    EXPECT_TRUE(near(at(rgba, 165, 615), Rgba{0, 0, 0, 255}));
    EXPECT_TRUE(near(at(rgba, 120, 633), Rgba{0, 0, 0, 255}));
    // The hot spot is the drawn rectangle over the screen.
    ClWidget* play = uiFindWidget("Play");
    ASSERT_TRUE(play);
    const PointerDetector* d = static_cast<const PointerDetector*>(play->getPtrDetector());
    ASSERT_TRUE(d);
    // Detector edges are fractions of the 1920 x 1080 screen, so the left edge is 400 / 1920,
    // about 0.208. A detector left in pixels would fail here.
    EXPECT_FLOAT_EQ(d->x0, 400.0f / 1920.0f);
    EXPECT_FLOAT_EQ(d->x1, 700.0f / 1920.0f);
    EXPECT_FLOAT_EQ(d->y0, 300.0f / 1080.0f);
    EXPECT_FLOAT_EQ(d->y1, 380.0f / 1080.0f);
    // The text rectangle: laid out in the image's rectangle.
    CanvasRect textRect{};
    // CanvasRect takes left, right, top, bottom. The button's rectangle is pushed because its text
    // is laid out relative to its image, and the pop below restores the canvas before the next
    // frame.
    uiCanvasPush(CanvasRect{400, 700, 300, 380});
    // Repeats by hand what the layout says about the text: size 24, 10 pixels from the left,
    // centred vertically, in an area of 300 x 80. A change to textLayout or pointSize in kMenu has
    // to be made here too.
    const UiTextRequest request{24, CANVAS_X_ABSOLUTE | CANVAS_Y_CENTRE, 10, 0, CANVAS_X_ABSOLUTE | CANVAS_Y_CENTRE,
                                300, 80, u"PLAY"};
    const bool laidOut = uiMeasureText(&textRect, request, UiFontRef{nameHash("FULL"), 0, nameHash("QuixExt")}).right > 0;
    uiCanvasPop();
#if __has_include("render/text_layout.h")
    ASSERT_TRUE(laidOut) << "the sample family lays the text out";
    const TextPixels off = textPixels(rgba, Rgba{255, 255, 0, 255}, textRect);
    EXPECT_GT(off.inside, 30) << "text in textColor_off";
    EXPECT_EQ(off.outside, 0) << "only inside the laid-out rectangle";
#else
    EXPECT_FALSE(laidOut) << "no text layout in this tree: texts are not drawn";
#endif
    // Focus: the rollover entry's colour on the next frame.
    uiSetFocus(play, 0);
    rgba = frame();
    EXPECT_TRUE(near(at(rgba, 550, 340), kRoll));
    EXPECT_TRUE(near(at(rgba, 1100, 350), kLogo));
#if __has_include("render/text_layout.h")
    const TextPixels roll = textPixels(rgba, Rgba{0, 255, 255, 255}, textRect);
    EXPECT_GT(roll.inside, 30) << "text in textColor_rollover";
    EXPECT_EQ(roll.outside, 0);
    // No pixel of the off colour may remain, so the rollover text replaces the off text and is not
    // drawn over it.
    EXPECT_EQ(textPixels(rgba, Rgba{255, 255, 0, 255}, textRect).inside, 0);
#endif
    uiShutdown();
    uiSetCallbackRegistrar(nullptr);
  }
  EXPECT_EQ(archiveEntriesUsed(), 0);
  fileLockRelease();
}

TEST_F(UiDrawGl, ATextFileIsLaidOutIntoLinesThatKeepTheirCodesAndDraws) {
  // The literal is split after the mark because a hex escape takes every hex digit that follows,
  // and the f of "first" is one.
  std::u16string text = u"\xFEFF" u"first line\r\nsecond ##C ff0000## line\r\n";
  for (int i = 0; i < 30; ++i) text += u"word ";
  std::vector<uint8_t> bytes;
  // Writes UTF-16 with the low byte first, so the mark FEFF becomes the bytes FF FE at the start
  // of the file.
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  fs::create_directories(dir + "/base/Lang");
  ASSERT_TRUE(testsupport::writeFileBytes(dir + "/base/Lang/notes.txt", bytes));
  std::vector<uint8_t> image;
  std::string error;
  // The widget declares no events, so the test calls the callbacks itself. Its box is 600 x 240 at
  // 100, 100, which gives the limits 700 and 340 used on the pixels below.
  ASSERT_TRUE(euiWriterCompileText(R"(widget File
  hash canvas FULL
  hash fontName QuixExt
  hash shader sh_blend_tex_mult_color
  int pointSize 24
  int textLayer 2700
  float maxWidth 600
  float maxHeight 240
  colour textColor 0xFFFFFFFF
  layout textLayout 0 100 100 0
  text textFilename "notes.txt"
)",
                                   &image, &error))
      << error;
  ASSERT_TRUE(testsupport::writeFileBytes(dir + "/base/UI/File.eui", image));
  testsupport::ScopedWorkingFolder base(dir + "/base");
  ASSERT_TRUE(base.ok());
  filePoolInit();
  ASSERT_EQ(fileLockCreate(), 1);
  pathsInit();
  archivePoolInit();
  archiveEntryPoolInit();
  archiveMountRequestPoolInit();
  {
    EuiFrameRenderer renderer;
    std::string why;
    ASSERT_TRUE(renderer.start(&why)) << why;
    uiSetCallbackRegistrar(registerAll);
    ASSERT_EQ(uiInit(), 1);
    ASSERT_EQ(uiLoadLayout(".\\", "File"), 1);
    ClWidget* file = uiFindWidget("File");
    ASSERT_TRUE(file);
    // Has to come before the lines are counted or drawn, since this call is what lays the file
    // out.
    uiFindCallback(nameHash("systemTextFileTransitionIn"))->fn(file, nullptr);
    const int32_t lines = uiTextFileLineCount(file);
    // Two short lines and the row of 30 words make three even without text layout; with it, the
    // 150 characters of the last one must wrap and give more.
    ASSERT_GE(lines, 3);
    EXPECT_EQ(std::u16string(uiTextFileLine(file, 0)), u"first line") << "no mark, no break";
    EXPECT_EQ(std::u16string(uiTextFileLine(file, 1)), u"second ##C ff0000## line") << "codes kept as written";
    renderer.beginFrame();
    uiFindCallback(nameHash("systemTextFileRender"))->fn(file, nullptr);
    uiCanvasPop();
    renderer.endFrame();
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(renderer.read(&rgba));
#if __has_include("render/text_layout.h")
    EXPECT_GT(lines, 3) << "the long line wraps at 600 pixels";
    int64_t lit = 0, outside = 0;
    for (uint32_t y = 0; y < 1080; ++y) {
      for (uint32_t x = 0; x < 1920; ++x) {
        // White text on black, so the red channel alone tells text from background; edge pixels
        // under half brightness are ignored.
        if (at(rgba, x, y)[0] < 128) continue;
        ++(x >= 100 && x < 700 && y >= 100 && y < 340 ? lit : outside);
      }
    }
    EXPECT_GT(lit, 200) << "the rows draw inside their box";
    EXPECT_EQ(outside, 0);
#endif
    uiFindCallback(nameHash("systemTextFileTransitionOut"))->fn(file, nullptr);
    uiShutdown();
    uiSetCallbackRegistrar(nullptr);
  }
  EXPECT_EQ(archiveEntriesUsed(), 0);
  fileLockRelease();
}

// Unlike the other tests this one sets up no pools and no UI, because euitoolRun is called as a
// whole program would be. The three probes hit the button, the logo's trimmed left margin and the
// logo itself.
TEST_F(UiDrawGl, EuitoolRunWritesTheFrameAndPrintsProbes) {
  const std::string png = dir + "/frame.png";
  const std::string layout = dir + "/menu.eui";
  const std::string baseDir = dir + "/base";
  // There is no program name in front: the first entry is already the layout's path.
  const char* argv[] = {layout.c_str(), "--screen", "Menu", "--frames", "2", "--base", baseDir.c_str(), "--png",
                        png.c_str(), "--probe", "550,340", "--probe", "1010,350", "--probe", "1100,350"};
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_TRUE(out && err);
  EXPECT_EQ(euitoolRun(static_cast<int>(std::size(argv)), argv, out, err), 0);
  std::string text(4096, '\0');
  // A stream that was written must be repositioned before it is read. The string is then cut to
  // the bytes that were read, so output beyond 4096 bytes would be lost.
  std::rewind(out);
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::string errors(4096, '\0');
  std::rewind(err);
  errors.resize(std::fread(errors.data(), 1, errors.size(), err));
  std::fclose(out);
  std::fclose(err);
  // Only the text before the word "frames" is compared exactly; of the line that follows, just its
  // beginning is checked.
  EXPECT_EQ(text.substr(0, text.find("frames")),
            "probe 550 340 0xFF2040A0\nprobe 1010 350 0xFF000000\nprobe 1100 350 0xFFF0F0F0\n")
      << errors;
  EXPECT_NE(text.find("frames 2 "), std::string::npos);
  EXPECT_TRUE(fs::exists(png));
  EXPECT_GT(fs::file_size(png), 1000u);
  // A probe outside the picture is a usage error.
  const char* bad[] = {layout.c_str(), "--screen", "Menu", "--frames", "1", "--probe", "1920,0"};
  std::FILE* sink = std::tmpfile();
  EXPECT_EQ(euitoolRun(static_cast<int>(std::size(bad)), bad, sink, sink), 2);
  std::fclose(sink);
}

} // namespace
