// artgen: lists read strictly (a table of bad lines, each named with its line), what the
// list lines expand to, pictures checked pixel by pixel (shapes, labels, the grid font's
// cells, banner glyphs, actor frames), PNG files read back, the same bytes every run, and
// an output folder that is replaced whole or left alone.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/test_support.h"
#include "tools/artgen/artgen.h"

namespace {

namespace fs = std::filesystem;
using namespace artgen;

// Feeds list text to the parser, draws the images it yields and checks their pixels, then runs the
// whole command in scratch folders and checks what lands on disk. Text goes through artgenParse
// into an ArtList, an ArtImage of it through artgenDraw into an RGBA buffer, and the pixel helpers
// read that buffer. The fixture tests add real files: put writes a list, run calls artgenMain
// inside this process, and the PNG files are decoded and compared with a direct draw of the same
// text. The drawing helpers share one set of fonts, opened on first use.
ArtList parse(const std::string& text, const std::string& file = "list.txt") {
  ArtList list;
  std::string error;
  // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. After a
  // failed parse the list is still returned, so a caller that indexes it needs its own guard or a
  // list known to be good.
  EXPECT_TRUE(artgenParse(text, file, list, error)) << error;
  return list;
}

// Keeps the order of the list and any repeated name, so comparing the result with a vector checks
// the order of expansion as well as the names.
std::vector<std::string> namesOf(const ArtList& list) {
  std::vector<std::string> out;
  for (const ArtImage& i : list.images) out.push_back(i.name);
  return out;
}

const ClArtFonts& fonts() {
  static ClArtFonts f;
  // The lambda runs once, at the first call. A font that does not open is therefore reported in
  // the first test that draws, and later tests get the same object without a second try.
  static bool opened = [] {
    std::string error;
    const bool ok = f.open(DEJAVU_SANS, DEJAVU_SANS_BOLD, DEJAVU_SANS_MONO, error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }();
  (void)opened;
  return f;
}

ArtPixels draw(const ArtImage& image) {
  ArtPixels p;
  std::string error;
  EXPECT_TRUE(artgenDraw(image, fonts(), p, error)) << error;
  return p;
}

ArtPixels drawOne(const std::string& line) {
  const ArtList list = parse(line);
  // Without this guard a line that failed to parse would index an empty vector below. The parse
  // failure is already reported by then.
  if (list.images.empty()) return {};
  return draw(list.images[0]);
}

// Rows lie one after another from the top, four bytes to a pixel, so in a 40 pixel wide picture
// (20, 15) starts at byte (15 * 40 + 20) * 4 = 2480. There is no bounds check: x and y must lie
// inside the picture.
ArtColour at(const ArtPixels& p, int32_t x, int32_t y) {
  const uint8_t* d = p.rgba.data() + (size_t(y) * size_t(p.width) + size_t(x)) * 4;
  return ArtColour{d[0], d[1], d[2], d[3]};
}

// Pixels in [x0, x1) x [y0, y1) for which pred holds.
template <class Pred>
int count(const ArtPixels& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Pred pred) {
  int n = 0;
  // A box with x1 <= x0 or y1 <= y0 counts nothing. The box must lie within the picture, because
  // at() does not check.
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) n += pred(at(p, x, y)) ? 1 : 0;
  }
  return n;
}

// Looks at alpha alone; the colour bytes of a clear pixel may hold anything.
bool transparent(ArtColour c) { return c.a == 0; }

// [SECTION] The list reader

TEST(ArtgenList, RefusesBadLinesNamingTheLine) {
  struct Row {
    std::string list;
    std::string message;  // after "list.txt:"
  };
  const Row rows[] = {
      {"x 0 10", "1: bad width 0 (1 to 4096)"},
      {"x 10 5000", "1: bad height 5000 (1 to 4096)"},
      {"x 10", "1: an image line is NAME W H [options]"},
      {"x 10 10 #12345", "1: bad colour #12345 (#RRGGBB or #RRGGBBAA)"},
      {"x 10 10 #12345G", "1: bad colour #12345G (#RRGGBB or #RRGGBBAA)"},
      {"x 10 10 box ellipse", "1: two shapes"},
      {"x 10 10 \"a\" \"b\"", "1: two labels"},
      {"x 10 10 #101010 #202020", "1: two colours"},
      {"x 10 10 at 5 5 10 10", "1: a shape at 5 5 10 10 leaves the 10 x 10 image"},
      {"x 10 10 at 1 1 0 5", "1: bad at 1 1 0 5 (X, Y from 0, W, H from 1, at most 4096)"},
      {"x 10 10 at 1 1", "1: at needs X Y W H"},
      {"x 10 10 at 0 0 4 4 repeat 3 4 0", "1: a shape at 8 0 4 4 leaves the 10 x 10 image"},
      {"x 10 10 repeat 300 0 0", "1: bad repeat count 300 (1 to 256)"},
      {"x 10 10 wobble", "1: unknown word 'wobble' (a shape, #colour, \"label\", at, repeat or step)"},
      {"x 10 10 step 1 1", "1: step is for flipbook and + lines"},
      {"+ box", "1: + follows an image or flipbook line"},
      {"x 10 10\n+ #ff0000", "2: + needs a shape (box, round, ellipse, diamond, outline, figure, none)"},
      {"x 10 10\nfontgrid g 32 2 8 #ffffff #000000\n+ box", "3: + follows an image or flipbook line"},
      {"x 10 10\n\nX 10 10", "3: name 'X' hashes like a name of line 1 (same name, or differs only in case?)"},
      {"a/b 10 10", "1: name 'a/b' is not 1-63 letters, digits, '_' or '-'"},
      {"suffix _224\n" + std::string(60, 'n') + " 10 10",
       "2: name '" + std::string(60, 'n') + "_224' is not 1-63 letters, digits, '_' or '-'"},
      {"suffix _2/4", "1: bad suffix '_2/4'"},
      {"suffix", "1: suffix takes one word (or none)"},
      {"flipbook f 0 10 10", "1: bad frame count 0 (1 to 99)"},
      {"flipbook f 3 10 10 at 0 0 4 4 step 4 0", "1: a shape at 8 0 4 4 leaves the 10 x 10 image"},
      {"flipbook f 2 10 10\nf1 4 4", "2: name 'f1' hashes like a name of line 1 (same name, or differs only in case?)"},
      {"glyphs IM-%c%c AB 16 16", "1: the pattern needs exactly one %c"},
      {"glyphs IM- AB 16 16", "1: the pattern needs exactly one %c"},
      {"glyphs IM-%c A! 16 16", "1: glyph '!' is not a letter or digit"},
      {"glyphs IM-%c AA 16 16", "1: name 'IM-A' hashes like a name of line 1 (same name, or differs only in case?)"},
      {"glyphs IM-%c A 16 16 red", "1: bad colour red (#RRGGBB or #RRGGBBAA)"},
      {"fontgrid g 32 96 8 #ffffff #000000", "1: bad count 96 (the codes end at 126)"},
      {"fontgrid g 32 65 2 #ffffff #000000", "1: bad cell 2 (4 to 64 pixels)"},
      {"fontgrid g 32 65 8 #ffffff", "1: fontgrid needs NAME FIRST COUNT CELL #colour #colour"},
      {"actorset fighter 64 160 blob", "1: bad shape blob"},
      {"actorset fighter 64 160 none", "1: bad shape none"},
      {"\"x\" 10 10", "1: a line starts with a name or a keyword, not a quoted word"},
      {"x 10 10 \"open", "1: a quoted word is not closed"},
      {"x 10 10 \"caf\xc3\xa9\"", "1: a label holds a character other than printable ASCII"},
  };
  for (const Row& row : rows) {
    ArtList list;
    std::string error;
    EXPECT_FALSE(artgenParse(row.list, "list.txt", list, error)) << row.list;
    // The whole text is compared, so a change of wording in the parser has to be made here too.
    // The prefix is the file name handed to artgenParse; no such file is opened for these rows.
    EXPECT_EQ(error, "list.txt:" + row.message) << row.list;
  }
}

TEST(ArtgenList, ExpandsSuffixesFlipbooksGlyphsAndAddedShapes) {
  // A suffix holds from its line onward: plain comes before it and stays bare, and suffix none
  // clears it again before grid. The + line belongs to the flipbook above it, not to a single
  // frame.
  const ArtList list = parse(
      "plain 4 4\n"
      "suffix _224\n"
      "flipbook lamp 3 20 10 ellipse at 0 0 4 4 step 8 1\n"
      "+ box #102030 at 0 8 20 2\n"
      "posts 40 10 \"\" box at 0 0 4 10 repeat 4 10 0\n"
      "glyphs IM-%c16 RO 16 16 #ffd040\n"
      "suffix none\n"
      "fontgrid grid 32 65 8 #58b0ff #ffe040\n");
  // The frame number goes before the suffix, and the letters of RO keep the order they were
  // written in.
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"plain", "lamp1_224", "lamp2_224", "lamp3_224", "posts_224",
                                                     "IM-R16_224", "IM-O16_224", "grid"}));
  // Frames: the shape moves by the step, the added shape stays and is on every frame;
  // later frames are brighter; the default label is the name and the frame number.
  for (int k = 0; k < 3; ++k) {
    // Image 0 is plain, so the three lamp frames are images 1 to 3.
    const ArtImage& f = list.images[1 + size_t(k)];
    ASSERT_EQ(f.shapes.size(), 2u);
    EXPECT_EQ(f.shapes[0].kind, ArtShapeKind::Ellipse);
    // The step is multiplied by the frame index from 0: frame 3 stands at (16, 2), and being 4
    // wide it ends at 20, just inside the image.
    EXPECT_EQ(f.shapes[0].rect.x, 8 * k);
    EXPECT_EQ(f.shapes[0].rect.y, k);
    EXPECT_EQ(f.shapes[0].label, "lamp " + std::to_string(k + 1));
    EXPECT_EQ(f.shapes[1].rect.y, 8);
    EXPECT_EQ(f.shapes[1].colour, (ArtColour{0x10, 0x20, 0x30, 255}));
    // The default label goes to the first shape only; the added one stays without text.
    EXPECT_EQ(f.shapes[1].label, "");
  }
  // The sum of the three channels stands for brightness here, first frame against last.
  EXPECT_LT(list.images[1].shapes[0].colour.r + list.images[1].shapes[0].colour.g + list.images[1].shapes[0].colour.b,
            list.images[3].shapes[0].colour.r + list.images[3].shapes[0].colour.g + list.images[3].shapes[0].colour.b);
  // The plain image: one box over the whole image, in the name's colour, labelled with it.
  ASSERT_EQ(list.images[0].shapes.size(), 1u);
  EXPECT_EQ(list.images[0].shapes[0].colour, artgenColourOf("plain"));
  EXPECT_EQ(list.images[0].shapes[0].label, "plain");
  EXPECT_EQ(list.images[0].shapes[0].rect.w, 4);
  // A repeat makes that many shapes.
  ASSERT_EQ(list.images[4].shapes.size(), 4u);
  // The copies stand at x 0, 10, 20 and 30; the first one counts as part of the four.
  EXPECT_EQ(list.images[4].shapes[3].rect.x, 30);
  EXPECT_EQ(list.images[5].kind, ArtImageKind::Glyph);
  EXPECT_EQ(list.images[5].glyph, 'R');
  // 65 cells of 8 pixels make 520, and the two colour rows of 8 make 16.
  EXPECT_EQ(list.images[7].width, 520);
  EXPECT_EQ(list.images[7].height, 16);
}

TEST(ArtgenList, ColoursComeFromNamesAndDiffer) {
  // Many of these names differ in one character or in length only, which is where a weak mapping
  // from name to colour would give two of them the same one.
  const char* names[] = {"type1000", "type2000", "type2500", "type3000", "type4", "type40", "type400",
                         "type401",  "IM-BG1a",  "IM-BG1b",  "paper1-", "paper2-", "UISelect"};
  std::set<std::tuple<int, int, int>> seen;
  for (const char* n : names) {
    const ArtColour c = artgenColourOf(n);
    EXPECT_EQ(c, artgenColourOf(n)) << n;
    EXPECT_EQ(c.a, 255) << n;
    // Alpha is left out of the key, since it was just found to be 255 for the name.
    seen.insert({c.r, c.g, c.b});
  }
  // The set drops repeats, so its size equals the number of names only if no two share a colour.
  EXPECT_EQ(seen.size(), std::size(names));
}

// Gives each test a scratch folder of its own. File names passed to put and run are relative to
// it, while paths handed straight to artgenParse or artgenMain need dir in front. The ASSERT in
// SetUp keeps a test body from running without a folder.
class ArtgenFiles : public ::testing::Test {
public:
  void SetUp() override {
    dir = testsupport::makeScratchDir("artgen");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { fs::remove_all(dir); }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the next line reads it. An existing file of that name is overwritten.
  void put(const std::string& name, const std::string& text) const { std::ofstream(dir + "/" + name, std::ios::binary) << text; }

  int run(const std::string& list, const std::string& out, std::string* err = nullptr) const {
    // These strings must outlive the call, because argv holds pointers into them.
    const std::string l = dir + "/" + list, o = dir + "/" + out;
    const char* argv[] = {"artgen", "--font", DEJAVU_SANS, "--bold", DEJAVU_SANS_BOLD, "--mono", DEJAVU_SANS_MONO,
                          l.c_str(), o.c_str()};
    // Both captures have to be taken back before returning, as gtest allows one capture per stream
    // at a time. Only the stderr text reaches the caller; stdout is dropped to keep the test log
    // short.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // The 9 is the number of words in argv and has to change with it.
    const int rc = artgenMain(9, argv);
    const std::string e = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    if (err) *err = e;
    return rc;
  }

  std::string dir;
};

// The number after an animation's name goes into the image names, and the next one is its frame
// count: hit 3 3 gives anim3-1 to anim3-3. A set groups animations, and an art line ties a type
// number to a set. stand and lie can both be number 0 because they are in different sets.
constexpr const char* kActors =
    "anim stand 0 2 8 1\n"
    "anim hit 3 3 4 0\n"
    "anim lie 0 1 1 0\n"
    "set people stand hit\n"
    "set things lie\n"
    "art 7 people\n"
    "art 12 things\n";

TEST_F(ArtgenFiles, ActorsMakeOneImagePerArtTypeAnimationAndFrame) {
  put("actors.txt", kActors);
  // The list itself is never written to disk. Its path is passed only so that actors.txt is looked
  // up in the same folder.
  const ArtList list = parse("suffix _224\nactorset people 64 160 figure\nactorset things 40 64 round\nactors actors.txt\n",
                             dir + "/list.txt");
  // Type 7 gets 2 + 3 frames and type 12 gets 1, each type following the animations of its set in
  // order.
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"type7-anim0-1_224", "type7-anim0-2_224", "type7-anim3-1_224",
                                                     "type7-anim3-2_224", "type7-anim3-3_224", "type12-anim0-1_224"}));
  EXPECT_EQ(list.images[0].width, 64);
  EXPECT_EQ(list.images[0].height, 160);
  EXPECT_EQ(list.images[5].width, 40);
  // The type number stands on the first line of the label, the animation's name and frame on the
  // second.
  EXPECT_EQ(list.images[0].shapes[0].label, "7\nstand 1");
  EXPECT_EQ(list.images[0].shapes[0].colour, artgenColourOf("type7"));
  // Image 4 is the last frame of another animation, so the colour depends on the type and not on
  // the animation or the frame.
  EXPECT_EQ(list.images[0].shapes[0].colour, list.images[4].shapes[0].colour);

  // Feet on the centre line: nothing below it; the figure above it; frames differ.
  const ArtPixels a = draw(list.images[2]), b = draw(list.images[3]);
  EXPECT_EQ(count(a, 0, 80, 64, 160, [](ArtColour c) { return c.a != 0; }), 0);
  // At least a fifth of the upper half, 64 * 80 / 5 = 1024 pixels, must be opaque, so a few stray
  // lines do not pass for a figure.
  EXPECT_GT(count(a, 0, 0, 64, 80, [](ArtColour c) { return c.a == 255; }), 64 * 80 / 5);
  EXPECT_GT(count(a, 0, 78, 64, 80, [](ArtColour c) { return c.a == 255; }), 0);  // the feet reach the line
  // Images 2 and 3 are the first two frames of hit, which have the same size, so the difference
  // lies in the pixels.
  EXPECT_NE(a.rgba, b.rgba);
  // Facing right: more of the figure right of its middle than left of it (the arm, the eye).
  EXPECT_GT(count(a, 32, 0, 64, 80, [](ArtColour c) { return c.a != 0; }),
            count(a, 0, 0, 32, 80, [](ArtColour c) { return c.a != 0; }));
}

TEST_F(ArtgenFiles, ActorsMistakesNameTheirFileAndLine) {
  put("actors.txt", kActors);
  put("bad_actors.txt", "anim stand 0 2 8 1\nanim stand 1 2 8 1\n");
  struct Row {
    std::string list;
    std::string message;
  };
  // A mistake that shows only when the two files are put together is reported at the actors line
  // of the list, as in the first and last rows. One inside the actors file is reported with that
  // file's own name and line.
  const Row rows[] = {
      {"actorset people 64 160 figure\nactors actors.txt",
       dir + "/list.txt:2: set things of " + dir + "/actors.txt has no actorset line before"},
      {"actors missing.txt", dir + "/list.txt:1: cannot open " + dir + "/missing.txt"},
      {"actors bad_actors.txt", dir + "/bad_actors.txt:2:"},
      {"actorset people 64 1 figure\nactorset things 4 4 box\nactors actors.txt",
       dir + "/list.txt:3: actorset people is too small"},
  };
  for (const Row& row : rows) {
    ArtList list;
    std::string error;
    EXPECT_FALSE(artgenParse(row.list, dir + "/list.txt", list, error)) << row.list;
    // Only the start is compared, so a row may stop early: the bad_actors row asks for file and
    // line and leaves the wording open. An error shorter than the expected text fails the
    // comparison without throwing.
    EXPECT_EQ(error.substr(0, row.message.size()), row.message) << row.list;
  }
}

// [SECTION] Pictures

TEST(ArtgenDraw, ShapesFillTheirPlaceInTheirColour) {
  // The same colour as #c82828 in the rows: c8 is 200 and 28 is 40.
  const ArtColour red{200, 40, 40, 255};
  struct Row {
    const char* line;
    // These are sampled at (20, 15), (0, 0) and (0, 15). The centre must have the exact colour,
    // while corner and edge need only some alpha. A false rimAtTop skips the rim check; it does
    // not ask for the rim to be absent.
    bool centreFilled, cornerFilled, edgeMidFilled, rimAtTop;
  };
  // The empty label replaces the default one, the image's name, whose ink could otherwise cover
  // the centre pixel.
  const Row rows[] = {
      {"s 40 30 #c82828 box \"\"", true, true, true, true},
      {"s 40 30 #c82828 round \"\"", true, false, true, true},
      {"s 40 30 #c82828 ellipse \"\"", true, false, true, true},
      {"s 40 30 #c82828 diamond \"\"", true, false, true, false},  // its tips touch the edges
      {"s 40 30 #c82828 outline \"\"", false, true, true, false},
      {"s 40 30 #c82828 none \"\"", false, false, false, false},
  };
  for (const Row& row : rows) {
    const ArtPixels p = drawOne(row.line);
    ASSERT_EQ(p.width, 40) << row.line;
    ASSERT_EQ(p.height, 30) << row.line;
    EXPECT_EQ(at(p, 20, 15) == red, row.centreFilled) << row.line;
    EXPECT_EQ(!transparent(at(p, 0, 0)), row.cornerFilled) << row.line;
    EXPECT_EQ(!transparent(at(p, 0, 15)), row.edgeMidFilled) << row.line;
    if (row.rimAtTop) {
      // The rim is a darker tone of the same colour.
      const ArtColour rim = at(p, 20, 0);
      EXPECT_EQ(rim.a, 255) << row.line;
      EXPECT_LT(rim.r, red.r) << row.line;
    }
    // A centre that is not red must be clear, so outline cannot pass by filling its inside with
    // some other tone.
    if (!row.centreFilled) {
      EXPECT_TRUE(transparent(at(p, 20, 15))) << row.line;
    }
  }
  // A placed shape leaves the rest transparent.
  const ArtPixels p = drawOne("s 40 40 #c82828 box \"\" at 10 12 8 6");
  // The count includes the rim, so a pixel spilled outside the 8 x 6 place or one missing inside
  // it changes the 48.
  EXPECT_EQ(count(p, 0, 0, 40, 40, [](ArtColour c) { return c.a != 0; }), 8 * 6);
  // Three pixels in and two down from the shape's corner at (10, 12), far enough to be past the
  // rim.
  EXPECT_EQ(at(p, 13, 14), red);
  // Translucent colours stay translucent.
  EXPECT_EQ(drawOne("s 8 8 #10203080 box \"\"").rgba[3], 0x80);
}

TEST(ArtgenDraw, LabelsAreSetInContrastingInk) {
  // Neither box colour passes this test or the next: #203080 is 32, 48, 128 and #f0e060 is 240,
  // 224, 96. What gets counted inside the boxes is therefore ink.
  const auto light = [](ArtColour c) { return c.a == 255 && c.r > 200 && c.g > 200 && c.b > 200; };
  const auto dark = [](ArtColour c) { return c.a == 255 && c.r < 60 && c.g < 60 && c.b < 60; };
  const ArtPixels on = drawOne("s 120 40 #203080 box \"HELLO\"");
  const ArtPixels off = drawOne("s 120 40 #203080 box \"\"");
  // The counted area starts 10 and 5 pixels in, which keeps the darker rim out of the dark count
  // further down.
  EXPECT_GT(count(on, 10, 5, 110, 35, light), 60);
  EXPECT_EQ(count(off, 0, 0, 120, 40, light), 0);
  // The ink sits in the middle of the shape, not at its edges.
  EXPECT_EQ(count(on, 0, 0, 120, 3, light) + count(on, 0, 37, 120, 40, light), 0);
  // On a light colour the ink is dark.
  EXPECT_GT(count(drawOne("s 120 40 #f0e060 box \"HELLO\""), 10, 5, 110, 35, dark), 60);
  // The default label is the name, so two images of one size differ by their text.
  EXPECT_NE(drawOne("alpha 120 40 #203080").rgba, drawOne("omega 120 40 #203080").rgba);
  // A long label wraps at its dashes rather than being lost.
  const auto lighter = [](ArtColour c) { return c.r > 128 && c.g > 128 && c.b > 128; };
  const ArtPixels wrapped = drawOne("s 64 40 #203080 round \"controller-config-keyboard\"");
  // The limit of 128 is lower than the one in light, so blended edges of small letters count too.
  // The fill stays out of it, with a red of only 32.
  EXPECT_GT(count(wrapped, 0, 0, 64, 40, lighter), 40);
  // A label too large for its shape is left out, without failing.
  const ArtPixels tiny = drawOne("s 8 8 #203080 box \"too long\"");
  // drawOne already expects the draw to succeed, so this line has only the missing ink left to
  // check.
  EXPECT_EQ(count(tiny, 0, 0, 8, 8, light), 0);
}

TEST(ArtgenDraw, TheFontGridHoldsEachGlyphInItsCellInTwoColours) {
  // 65 codes from 32 run to 96, so capitals and digits are in the grid and lower case letters are
  // not.
  const ArtList list = parse("fontgrid IM-FontGridColored 32 65 8 #58b0ff #ffe040");
  const ArtPixels p = draw(list.images[0]);
  ASSERT_EQ(p.width, 520);
  ASSERT_EQ(p.height, 16);
  const ArtColour blue{0x58, 0xb0, 0xff, 255}, yellow{0xff, 0xe0, 0x40, 255};
  std::set<std::vector<bool>> shapes;
  for (int32_t g = 0; g < 65; ++g) {
    std::vector<bool> top, bottom;
    // Ink is matched by exact colour, which works only if glyphs are drawn without blended edges.
    // A single blended pixel would land in other and fail the cell.
    int blueInk = 0, yellowInk = 0, other = 0;
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x = 0; x < 8; ++x) {
        // Cell g starts at x = 8 * g; the first colour fills the upper row of cells and the second
        // the lower, 8 pixels further down.
        const ArtColour t = at(p, g * 8 + x, y), b = at(p, g * 8 + x, 8 + y);
        top.push_back(t == blue);
        bottom.push_back(b == yellow);
        blueInk += t == blue;
        yellowInk += b == yellow;
        // Every other pixel is the shadow (black, three quarters) or clear.
        other += !(t == blue) && !transparent(t) && !(t == ArtColour{0, 0, 0, 191});
        other += !(b == yellow) && !transparent(b) && !(b == ArtColour{0, 0, 0, 191});
      }
    }
    EXPECT_EQ(other, 0) << "code " << 32 + g;
    EXPECT_EQ(top, bottom) << "code " << 32 + g << ": the two rows hold the same glyph";
    if (g == 0) {
      EXPECT_EQ(blueInk + yellowInk, 0) << "the space is blank";
      EXPECT_EQ(count(p, 0, 0, 8, 16, [](ArtColour c) { return c.a != 0; }), 0);
    } else {
      EXPECT_GE(blueInk, 1) << "code " << 32 + g;
      // Stores the mask of ink pixels, so equal glyphs fall together in the set. With the space
      // left out at most 64 masks can come in, and the 60 asked for leaves room for four doubles.
      shapes.insert(top);
    }
  }
  // The glyphs can be told apart (a few punctuation marks may come out alike at 8 pixels).
  EXPECT_GE(shapes.size(), 60u);
  // Capitals fill most of their cell's height.
  const int32_t a = 'A' - 32;
  int rows = 0;
  // Counts the rows holding at least one ink pixel, not the pixels. The letter A is cell 33,
  // starting at x 264.
  for (int32_t y = 0; y < 8; ++y) rows += count(p, a * 8, y, a * 8 + 8, y + 1, [&](ArtColour c) { return c == blue; }) > 0;
  EXPECT_GE(rows, 6);
}

TEST(ArtgenDraw, BannerGlyphsFillTheirCellWithAnOutline) {
  const ArtList list = parse("glyphs IM-%c16 RO1 16 16 #ffd040");
  // The ink must match this exactly. The outline is looked for by r > b, which a darkened gold
  // keeps and pure black does not, so a plain black shadow would not count as an outline.
  const ArtColour gold{0xff, 0xd0, 0x40, 255};
  std::vector<std::vector<uint8_t>> seen;
  for (const ArtImage& img : list.images) {
    const ArtPixels p = draw(img);
    ASSERT_EQ(p.width, 16);
    EXPECT_GT(count(p, 0, 0, 16, 16, [&](ArtColour c) { return c == gold; }), 20) << img.name;
    // The outline: dark opaque pixels of the same hue around the ink.
    EXPECT_GT(count(p, 0, 0, 16, 16, [](ArtColour c) { return c.a == 255 && c.r < 90 && c.r > c.b; }), 10) << img.name;
    // Tall: ink within the top and bottom three rows.
    EXPECT_GT(count(p, 0, 0, 16, 3, [](ArtColour c) { return c.a != 0; }), 0) << img.name;
    EXPECT_GT(count(p, 0, 13, 16, 16, [](ArtColour c) { return c.a != 0; }), 0) << img.name;
    // One clear corner of the two is enough, which lets a letter reach into the other but rules
    // out a filled square.
    EXPECT_TRUE(transparent(at(p, 0, 0)) || transparent(at(p, 15, 15))) << img.name;
    seen.push_back(p.rgba);
  }
  // The order is R, O, 1, and each neighbouring pair has to differ.
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_NE(seen[1], seen[2]);
}

// [SECTION] Files

std::vector<uint8_t> decodePng(const std::vector<uint8_t>& bytes, int32_t& w, int32_t& h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  // Set after the begin call, which fills in the file's own format, and before the size is
  // computed, which depends on it. libpng then converts to four bytes a pixel.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
  // An empty result stands for failure, and w and h keep the caller's values. No png_image_free is
  // needed, since libpng releases its state when a read fails or finishes.
  if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) return {};
  w = int32_t(image.width);
  h = int32_t(image.height);
  return out;
}

TEST_F(ArtgenFiles, WritesPngFilesThatReadBackAsDrawn) {
  // The same string is written to disk and parsed here, so the expected names and pixels come from
  // the text the command reads.
  const std::string list = "suffix _224\nbox1 30 20 #102030 \"A\"\nflipbook f 2 9 9 ellipse\nfontgrid g 32 65 8 #58b0ff #ffe040\n";
  put("list.txt", list);
  std::string err;
  ASSERT_EQ(run("list.txt", "out", &err), 0) << err;
  const ArtList parsed = parse(list);
  for (const ArtImage& img : parsed.images) {
    const auto bytes = testsupport::readFileBytes(dir + "/out/" + img.name + ".png");
    ASSERT_GT(bytes.size(), 8u) << img.name;
    // 8-bit RGBA, colour type 6, in the header.
    EXPECT_EQ(bytes[24], 8) << img.name;
    // The 8 byte signature, the chunk's length and type and the two 4 byte sizes come first, which
    // puts the bit depth at byte 24 and the colour type at 25.
    EXPECT_EQ(bytes[25], 6) << img.name;
    int32_t w = 0, h = 0;
    EXPECT_EQ(decodePng(bytes, w, h), draw(img).rgba) << img.name;
    EXPECT_EQ(w, img.width);
    EXPECT_EQ(h, img.height);
  }
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir + "/out")) files += e.path().extension() == ".png";
  // Together with the loop above this shows that no picture is there beyond those of the list.
  EXPECT_EQ(files, parsed.images.size());
}

TEST_F(ArtgenFiles, TheSameListGivesTheSameBytes) {
  // The real HUD list, drawn twice.
  const auto hud = testsupport::readFileBytes(std::string(PELLMORA_SOURCE_DIR) + "/content/art/hud.txt");
  ASSERT_FALSE(hud.empty());
  put("list.txt", std::string(hud.begin(), hud.end()));
  std::string err;
  ASSERT_EQ(run("list.txt", "a", &err), 0) << err;
  ASSERT_EQ(run("list.txt", "b", &err), 0) << err;
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir + "/a")) {
    ++files;
    EXPECT_EQ(testsupport::readFileBytes(e.path().string()),
              testsupport::readFileBytes(dir + "/b/" + e.path().filename().string()))
        << e.path();
  }
  // Without a lower bound the loop would also pass on an empty folder.
  EXPECT_GT(files, 30u);
}

TEST_F(ArtgenFiles, AFailedListLeavesTheOutputFolderAsItWas) {
  put("good.txt", "one 4 4\ntwo 4 4\n");
  // The mistake is on the last line, after two good ones, so it shows whether anything is written
  // before the list has been read whole. one is 8 x 8 here against 4 x 4 in good.txt, so an
  // overwritten one.png would have other bytes.
  put("bad.txt", "one 8 8\nthree 4 4\nfour 4 4 #zz\n");
  std::string err;
  ASSERT_EQ(run("good.txt", "out", &err), 0) << err;
  const auto one = testsupport::readFileBytes(dir + "/out/one.png");
  EXPECT_EQ(run("bad.txt", "out", &err), 1);
  EXPECT_EQ(err, "artgen: " + dir + "/bad.txt:3: bad colour #zz (#RRGGBB or #RRGGBBAA)\n");
  EXPECT_EQ(testsupport::readFileBytes(dir + "/out/one.png"), one);
  EXPECT_TRUE(fs::exists(dir + "/out/two.png"));
  EXPECT_FALSE(fs::exists(dir + "/out/three.png"));
  // A good run replaces the folder whole: two.png is gone.
  put("next.txt", "one 8 8\n");
  ASSERT_EQ(run("next.txt", "out", &err), 0) << err;
  EXPECT_FALSE(fs::exists(dir + "/out/two.png"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // Listing the parent folder shows that no temporary folder is left beside out. The names are
  // sorted because directory_iterator gives no fixed order.
  EXPECT_EQ(names, (std::vector<std::string>{"bad.txt", "good.txt", "next.txt", "out"}));
}

TEST_F(ArtgenFiles, CommandLineMistakes) {
  put("list.txt", "one 4 4\n");
  testing::internal::CaptureStderr();
  const std::string l = dir + "/list.txt", o = dir + "/out";
  const char* badFont[] = {"artgen", "--font", "/nonexistent.ttf", l.c_str(), o.c_str()};
  // Exit code 1 stands for work that failed and 2, further down, for a command line that cannot be
  // used.
  EXPECT_EQ(artgenMain(5, badFont), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "artgen: cannot open the font /nonexistent.ttf\n");
  // The font is refused before an output folder comes into being.
  EXPECT_FALSE(fs::exists(o));
  const char* oneArg[] = {"artgen", "x"};
  const char* unknown[] = {"artgen", "--big", "x", "y"};
  const char* dangling[] = {"artgen", "x", "y", "--mono"};
  for (const auto* argv : {oneArg, unknown}) {
    testing::internal::CaptureStderr();
    // In the loop the arrays have become plain pointers without a length, so the word count is
    // picked by comparing the pointer.
    EXPECT_EQ(artgenMain(argv == oneArg ? 2 : 4, argv), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "usage: artgen [--font TTF] [--bold TTF] [--mono TTF] LIST OUTDIR\n");
  }
  testing::internal::CaptureStderr();
  // An option as the last word has no value to take. Four words are there, so counting them alone
  // would not catch it.
  EXPECT_EQ(artgenMain(4, dangling), 2);
  testing::internal::GetCapturedStderr();
}

}  // namespace
