// fontgen: the sample family the build made from DejaVu Sans, read through the engine's
// readers, against FreeType queried here (metrics, kerning and every glyph's pixels on
// its page, decoded with libpng); and the program's refusals, run as a user runs it.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "render/font_file.h"
#include "tests/support/test_support.h"

namespace {

// Tests append "/Fonts/..." and "/ImagesFonts/..." to this folder, so it is used without a
// trailing slash.
const std::string kSample = PELLMORA_SAMPLE_FONTS_DIR;

// Pixels are RGBA, four bytes each, rows packed without padding: pixel (x, y) starts at (y * width
// + x) * 4. A width of 0 marks a page that could not be read.
struct Page {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

Page readPng(const std::string& path) {
  Page page;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return page;
  // The format has to be set between the two read calls: PNG_IMAGE_SIZE computes the buffer size
  // from it, and the finishing call converts to it.
  image.format = PNG_FORMAT_RGBA;
  page.rgba.resize(PNG_IMAGE_SIZE(image));
  // Row stride 0 asks libpng for tightly packed rows. By now the buffer is already sized, so a
  // failure returns a fresh Page and not the half-filled one.
  if (!png_image_finish_read(&image, nullptr, page.rgba.data(), 0, nullptr)) return Page{};
  page.width = static_cast<int>(image.width);
  page.height = static_cast<int>(image.height);
  return page;
}

// Owns one library and one face for the length of a test. The constructor uses EXPECT because
// GoogleTest's ASSERT macros cannot be used in a constructor.
class FreeType {
public:
  FreeType() {
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, PELLMORA_DEJAVU_SANS, 0, &face), 0);
  }
  ~FreeType() {
    // The face goes first: FT_Done_FreeType also discards the library's faces, so the opposite
    // order would release a face that is already gone.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

TEST(FontgenSample, FamilyListsTheSetsAndSizes) {
  const std::vector<uint8_t> image = testsupport::readFileBytes(kSample + "/Fonts/QuixExt.eff");
  FontFamilyView v;
  char reason[160];
  // Fatal, since the checks below read through the view; the reader's reason is printed with the
  // failure.
  ASSERT_EQ(fontFamilyFileView(image.data(), image.size(), &v, reason, sizeof reason), 1) << reason;
  EXPECT_STREQ(v.baseName, "QuixExt");
  ASSERT_EQ(v.pointCount, 4);
  ASSERT_EQ(v.setCount, 2);
  const uint32_t sizes[] = {12, 16, 24, 32};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fontFamilyFilePointSize(v, i), sizes[i]);
  EXPECT_EQ(fontFamilyFileSet(v, 0).targetHeight, 224u);
  EXPECT_EQ(fontFamilyFileSet(v, 1).targetHeight, 1080u);
  for (int s = 0; s < 2; ++s) {
    // Font numbers run through the sizes of one set before the next set starts: set 1, size index
    // 2 is 4 * 1 + 2 = 6, the font stored as QuixExt_6.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fontFamilyFileFontNumber(v, s, i), static_cast<uint32_t>(4 * s + i));
  }
}

// Every glyph of every font equals FreeType at the font's pixel size.
TEST(FontgenSample, EveryGlyphMatchesFreeType) {
  FreeType ft;
  // Without kerning in the face, FreeType would report zero for all pairs and the pair checks
  // below would compare nothing.
  ASSERT_TRUE(FT_HAS_KERNING(ft.face));
  // Set height and point size together give the pixel size. 12 points at height 224 is 12 * 224 *
  // 64 / 1080 = 159.29, rounded to 159 units of 1/64 pixel, about 2.48 pixels; at height 1080 a
  // point is exactly one pixel, so 12 points is 768 units.
  const int heights[] = {224, 1080};
  const int points[] = {12, 16, 24, 32};
  size_t kerned = 0;
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i < 4; ++i) {
      const int number = 4 * s + i;
      const std::string name = "QuixExt_" + std::to_string(number);
      SCOPED_TRACE(name);
      const std::vector<uint8_t> image = testsupport::readFileBytes(kSample + "/Fonts/" + name + ".ecf");
      FontView v;
      char reason[160];
      ASSERT_EQ(fontFileView(image.data(), image.size(), &v, reason, sizeof reason), 1) << reason;
      EXPECT_EQ(v.nameHash, nameHash(name.c_str()));
      EXPECT_EQ(v.fallback, u'?');
      ASSERT_GE(v.pageCount, 1);
      // A font's pages are decoded once here, in page order, so that a glyph's page number can
      // index this vector directly.
      std::vector<Page> pages;
      for (int p = 0; p < v.pageCount; ++p) {
        EXPECT_EQ(std::string(fontFilePageName(v, p)), name + "_" + std::to_string(p));
        pages.push_back(readPng(kSample + "/ImagesFonts/" + fontFilePageName(v, p) + ".png"));
        // Fatal because the glyph checks index into the pixels; a page that failed to decode has
        // width 0 and stops the test here.
        ASSERT_EQ(pages.back().width, 1024);
      }
      // The pixel size the issue sets: p x H / 1080, in 26.6 units.
      ASSERT_EQ(FT_Set_Char_Size(ft.face, 0, std::lround(points[i] * heights[s] * 64.0 / 1080.0), 72, 72), 0);
      // The metrics belong to the size just set on the shared face, so they are read again for
      // each font. They are in 26.6 fixed point, and dividing by 64 gives pixels.
      const float ascender = static_cast<float>(ft.face->size->metrics.ascender / 64.0);
      EXPECT_EQ(v.lineHeight, static_cast<float>(ft.face->size->metrics.height / 64.0));
      EXPECT_EQ(v.startLineHeight, v.lineHeight);

      int expectedGlyphs = 0;
      for (uint32_t c = 0x20; c <= 0xFF; ++c) {
        // Skips 0x7F to 0x9F, the control codes between the two printable ranges, leaving 95 + 96
        // = 191 characters to look up.
        if (c > 0x7E && c < 0xA0) continue;
        const FT_UInt index = FT_Get_Char_Index(ft.face, c);
        const int32_t at = fontFileFindGlyph(v, c);
        // FreeType answers 0 for a character the face lacks, while the reader answers a negative
        // position; 0 is a valid position there. The two must agree on which characters exist.
        ASSERT_EQ(at >= 0, index != 0) << c;
        if (!index) continue;
        ++expectedGlyphs;
        // Renders into the face's single glyph slot as 8-bit coverage. The slot holds this glyph
        // until the next load, so all comparisons with it happen within this pass.
        ASSERT_EQ(FT_Load_Glyph(ft.face, index, FT_LOAD_RENDER), 0);
        const FT_GlyphSlot slot = ft.face->glyph;
        const FontGlyph g = fontFileGlyph(v, at);
        EXPECT_EQ(g.advanceX, static_cast<float>(slot->advance.x / 64.0)) << c;
        EXPECT_EQ(g.advanceY, 0.0f);
        EXPECT_EQ(g.width, static_cast<float>(slot->bitmap.width)) << c;
        EXPECT_EQ(g.height, static_cast<float>(slot->bitmap.rows)) << c;
        EXPECT_EQ(g.offsetX, static_cast<float>(slot->bitmap_left)) << c;
        // FreeType measures bitmap_top upwards from the baseline, the font file measures offsetY
        // downwards from the top of the line. With an ascender of 30 and a bitmap_top of 24 the
        // glyph starts 6 pixels down.
        EXPECT_EQ(g.offsetY, ascender - static_cast<float>(slot->bitmap_top)) << c;
        if (slot->bitmap.width && slot->bitmap.rows) {
          ASSERT_TRUE(g.page >= 0 && g.page < v.pageCount);
          const Page& page = pages[g.page];
          // Texture coordinates are fractions of the page: on a 1024 wide page, u0 = 0.25 is
          // column 256. The cast drops any fraction, and the next check proves there was none to
          // drop.
          const int x0 = static_cast<int>(g.u0 * page.width), y0 = static_cast<int>(g.v0 * page.height);
          EXPECT_EQ(g.u0 * page.width, static_cast<float>(x0)) << "uv on texel edges";
          EXPECT_EQ(g.u1 * page.width, static_cast<float>(x0 + static_cast<int>(slot->bitmap.width)));
          EXPECT_EQ(g.v1 * page.height, static_cast<float>(y0 + static_cast<int>(slot->bitmap.rows)));
          int wrong = 0;
          // Starts one texel before the bitmap and ends one after it, so a 10 x 12 glyph has 12 x
          // 14 = 168 texels checked. Mismatches are counted and reported once per glyph.
          for (int y = -1; y <= static_cast<int>(slot->bitmap.rows); ++y) {
            for (int x = -1; x <= static_cast<int>(slot->bitmap.width); ++x) {
              const bool inside = x >= 0 && y >= 0 && x < static_cast<int>(slot->bitmap.width) && y < static_cast<int>(slot->bitmap.rows);
              // Rows in FreeType's buffer are pitch bytes apart, which need not equal the width.
              // The ring lies outside that buffer, so it is never read there and must have alpha
              // 0.
              const uint8_t want = inside ? slot->bitmap.buffer[y * slot->bitmap.pitch + x] : 0;
              const uint8_t* px = &page.rgba[(static_cast<size_t>(y0 + y) * page.width + (x0 + x)) * 4];
              // Coverage is in alpha alone; the colour has to be white even where alpha is 0. The
              // whole condition adds at most 1 per texel.
              wrong += px[3] != want || px[0] != 255 || px[1] != 255 || px[2] != 255;
            }
          }
          EXPECT_EQ(wrong, 0) << "glyph " << c << ": pixels and the clear ring around them";
        }
        // Kerning: every pair FreeType kerns is listed, and nothing else.
        for (uint32_t p = 0x20; p <= 0x7E; ++p) {
          FT_Vector k{};
          // The default mode returns scaled, grid-fitted distances, so a pair kerned in the font's
          // own units can round to zero at a small size, and then it must not be listed.
          ASSERT_EQ(FT_Get_Kerning(ft.face, FT_Get_Char_Index(ft.face, p), index, FT_KERNING_DEFAULT, &k), 0);
          FontKerning entry{};
          // The lookup goes through the right-hand glyph g, with the character before it, p, as
          // the key.
          const int32_t found = fontFileFindKerning(v, g, p, &entry);
          EXPECT_EQ(found, k.x != 0 || k.y != 0) << "after " << p << " comes " << c;
          if (found) {
            EXPECT_EQ(entry.x, static_cast<float>(k.x / 64.0));
            EXPECT_EQ(entry.y, static_cast<float>(k.y / 64.0));
            ++kerned;
          }
        }
      }
      // The loop asks for known characters and would not notice extra ones in the file; comparing
      // the totals does.
      EXPECT_EQ(v.glyphCount, expectedGlyphs);
    }
  }
  // Counts matching pairs over all eight fonts, so agreement on an empty kerning list cannot pass.
  EXPECT_GT(kerned, 500u) << "the family must carry DejaVu's kerning";
}

// [SECTION] The program

class FontgenRun : public ::testing::Test {
public:
  void SetUp() override {
    dir = testsupport::makeScratchDir("fontgen");
    // A fatal failure here keeps the test body from running; with an empty dir, its output path
    // would become "/out" at the root.
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  int run(const std::string& args, std::string* out) {
    const std::string log = dir + "/run.log";
    // The shell splits args into words and sends both streams to one log. The stderr redirection
    // comes second so that it follows stdout into the file.
    const int status = std::system((std::string(FONTGEN_PATH) + " " + args + " >" + log + " 2>&1").c_str());
    std::ifstream in(log);
    *out = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // std::system gives a wait status, from which the exit code has to be extracted. A shell that
    // did not exit normally gives -1, which no test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string dir;
};

TEST_F(FontgenRun, RefusesBadArgumentsAndInputsAndWritesNothing) {
  const std::string ttf = std::string("--ttf ") + PELLMORA_DEJAVU_SANS;
  // Readable, but 4000 letters 'A' and no font: this separates the "not a scalable font" refusal
  // from the "not a readable file" one.
  testsupport::writeFileBytes(dir + "/notafont.ttf", std::vector<uint8_t>(4000, 0x41));
  struct Row {
    const char* name;
    std::string args;
    int exit;
    const char* message;
  };
  // Exit code 2 is for command lines refused as such, 1 for a font file that cannot be used or
  // glyphs that cannot be made from it. The message needs to match only as a part of the output.
  const Row rows[] = {
      {"no arguments", "", 2, "--ttf is needed"},
      {"no sets", ttf + " --sizes 12 OUT", 2, "--sets and --sizes"},
      {"no output folder", ttf + " --sets 1080 --sizes 12", 2, "output folder"},
      {"two output folders", ttf + " --sets 1080 --sizes 12 OUT OTHER", 2, "one output folder"},
      {"unknown option", ttf + " --sets 1080 --sizes 12 --bold OUT", 2, "unknown option"},
      {"option without its value", ttf + " --sets 1080 --sizes", 2, "unknown option or missing value: --sizes"},
      {"set height 0", ttf + " --sets 0,1080 --sizes 12 OUT", 2, "--sets"},
      {"a repeated size", ttf + " --sets 1080 --sizes 12,12 OUT", 2, "--sizes"},
      {"size not a number", ttf + " --sets 1080 --sizes 12pt OUT", 2, "--sizes"},
      {"trailing comma", ttf + " --sets 1080, --sizes 12 OUT", 2, "--sets"},
      {"family leaving its folder", ttf + " --family ../Quix --sets 1080 --sizes 12 OUT", 2, "family"},
      {"surrogate characters", ttf + " --chars 0xD800-0xD8FF --sets 1080 --sizes 12 OUT", 2, "--chars"},
      {"too many characters", ttf + " --chars 0x20-0x2000 --sets 1080 --sizes 12 OUT", 2, "--chars"},
      {"reversed range", ttf + " --chars 0x7E-0x20 --sets 1080 --sizes 12 OUT", 2, "--chars"},
      {"fallback outside the characters", ttf + " --chars 0x41-0x5A --sets 1080 --sizes 12 OUT", 2, "fallback"},
      {"page size too small to say", ttf + " --page-size 8 --sets 1080 --sizes 12 OUT", 2, "--page-size"},
      {"missing font file", "--ttf " + dir + "/none.ttf --sets 1080 --sizes 12 OUT", 1, "not a readable file"},
      {"a font folder", "--ttf " + dir + " --sets 1080 --sizes 12 OUT", 1, "not a readable file"},
      {"not a font", "--ttf " + dir + "/notafont.ttf --sets 1080 --sizes 12 OUT", 1, "not a scalable font"},
      {"glyphs that do not fit two pages", ttf + " --page-size 64 --sets 1080 --sizes 32 OUT", 1, "do not fit two pages of 64"},
      {"a fallback without a glyph", ttf + " --chars 0x41,0xE000 --fallback 0xE000 --sets 1080 --sizes 12 OUT", 1, "no glyph for the fallback"},
  };
  for (const Row& row : rows) {
    std::string args = row.args;
    // OUT in a row stands for a folder inside the scratch folder, whose path is known only once
    // SetUp has run.
    args = testsupport::replaceAll(args, "OUT", dir + "/out");
    std::string out;
    EXPECT_EQ(run(args, &out), row.exit) << row.name << "\n" << out;
    EXPECT_NE(out.find(row.message), std::string::npos) << row.name << "\n" << out;
    // The rows share this path and nothing removes it between them, so output left by one row
    // would fail the following rows too.
    EXPECT_FALSE(std::filesystem::exists(dir + "/out")) << row.name << ": nothing is written";
  }
}

TEST_F(FontgenRun, MakesAFamilyWithOnePagePerFontAndASummary) {
  std::string out;
  // 0x30-0x39 is ten digits and 0x3F is '?', 11 characters; at one set and two sizes that makes
  // the 22 glyphs of the summary.
  ASSERT_EQ(run(std::string("--ttf ") + PELLMORA_DEJAVU_SANS + " --family Mini --chars 0x30-0x39,0x3F --sets 720 --sizes 10,20 " + dir + "/out", &out), 0) << out;
  EXPECT_NE(out.find("fontgen: Mini: 2 fonts (1 sets x 2 sizes), 22 glyphs"), std::string::npos) << out;
  for (const char* file : {"Fonts/Mini.eff", "Fonts/Mini_0.ecf", "Fonts/Mini_1.ecf", "ImagesFonts/Mini_0_0.png", "ImagesFonts/Mini_1_0.png"}) {
    EXPECT_TRUE(std::filesystem::exists(dir + "/out/" + file)) << file;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/out/ImagesFonts/Mini_0_1.png"));
}

} // namespace
