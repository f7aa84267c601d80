// Fonts loaded from files through the package layer (loose files in a scratch folder) on
// the null device: fontFind's rows over a real family, the set chosen by the back-buffer
// height, a second load that opens no file, page textures (missing pages, shared pages,
// pages kept after unloading), glyph and kerning lookups against the model, the files
// that are refused, the pool limits, and the sample DejaVu family from the build tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "platform/file_internal.h"
#include "render/font.h"
#include "render/render_gfx.h"
#include "tests/render/file_samples.h"
#include "tests/render/texture_fixture.h"

namespace {

namespace fs = std::filesystem;

// Fonts are looked up by the hash of the family name, so the tests pass this value where a caller
// would name the family.
const int32_t kFamily = nameHash("QuixExt");

// Gives each test an empty pair of font pools and a scratch folder with the two directories the
// loader reads: Fonts for families and fonts, ImagesFonts for page textures. A test writes its
// files first, then loads, since files written after a load are not picked up for what is already
// loaded.
class FontLoad : public texturetest::TextureTest {
protected:
  FontLoad() : TextureTest(false) {}

  void SetUp() override {
    TextureTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so the failure has to
    // be tested here before its results are used.
    if (HasFatalFailure()) return;
    fontPoolInit();
    fontFamilyPoolInit();
    useFolder(scratch());
    // The write helpers below put files straight into these folders, so both must exist before the
    // first write.
    fs::create_directories(scratch() + "/Fonts");
    fs::create_directories(scratch() + "/ImagesFonts");
    // This is shared state that fontFamilyLoad reads when it picks the default set. A test that
    // wants another height must set it before loading.
    renderGfx().backBufferHeight = 1080.0f;
  }
  void TearDown() override {
    // Fonts hold pointers to page textures, so they are dropped before the base class takes down
    // what it set up.
    fontUnloadAll();
    TextureTest::TearDown();
  }

  void writeBytes(const std::string& relative, const std::vector<uint8_t>& bytes) {
    // A failed assertion leaves this helper only; the calling test is marked as failed but goes on
    // running.
    ASSERT_TRUE(testsupport::writeFileBytes(scratch() + "/" + relative, bytes)) << relative;
  }
  // The file is named after the model, so the name hash in the header agrees with the file name. A
  // test that needs them to differ calls writeBytes itself.
  void writeFont(const FontWriterFont& model) { writeBytes("Fonts/" + model.name + ".ecf", filesamples::fontImage(model)); }
  void writePage(const std::string& name, uint32_t w, uint32_t h) {
    writeBytes("ImagesFonts/" + name + ".png", texturetest::writePng(texturetest::pattern(w, h, false)));
  }

  // A font of the sample model named name with one page "<name>_0" (written).
  FontWriterFont fontNamed(const std::string& name, int pages = 1) {
    FontWriterFont f = filesamples::fontModel();
    f.name = name;
    f.pages.clear();
    for (int p = 0; p < pages; ++p) f.pages.push_back(name + "_" + std::to_string(p));
    return f;
  }

  // The family file and every font it names (font number 10 x set + size index), each
  // with its page.
  void writeFamily(const std::vector<uint32_t>& points, const std::vector<uint32_t>& heights) {
    const FontWriterFamily family = filesamples::familyModel(points, heights);
    writeBytes("Fonts/QuixExt.eff", filesamples::familyImage(family));
    for (const FontWriterSet& fontSet : family.sets) {
      for (const uint32_t number : fontSet.fontNumbers) {
        const std::string name = "QuixExt_" + std::to_string(number);
        writeFont(fontNamed(name));
        writePage(name + "_0", 8, 8);
      }
    }
  }

  // A font record keeps only the hash of its name, so the name is recovered by hashing QuixExt_0
  // to QuixExt_99 until one matches. Null and unknown fonts give a text as well, which lets a
  // failed comparison print something readable and needs no null check in the tests.
  static std::string nameOf(const Font* font) {
    for (int n = 0; n < 100; ++n) {
      const std::string name = "QuixExt_" + std::to_string(n);
      if (font && font->nameHash == nameHash(name.c_str())) return name;
    }
    return font ? "(another font)" : "(null)";
  }
};

// [SECTION] Finding fonts

struct FindRow {
  const char* what;
  int32_t pointSize;
  int64_t setHeight;
  const char* font;
  int32_t pointChosen;
};

TEST_F(FontLoad, FindTakesThePointSizeAndSetOfEachRow) {
  writeFamily({24, 28, 36}, {720, 1080, 2160});
  // 900 is equally far from 720 and 1080, so set 0 becomes the default. That makes the -1 row
  // answer differently from the rows that ask for 1080.
  renderGfx().backBufferHeight = 900.0f;
  fontFamilyLoad();
  ASSERT_EQ(fontFamilyCount(), 1);
  ASSERT_EQ(fontCount(), 9);
  // Size and set are chosen separately and then combined as 10 x set + size index. For 30 at 1080
  // the size is 28 (index 1) and the set is 1, hence QuixExt_11; for 28 at 1000 the set drops to
  // 720, hence QuixExt_1.
  const FindRow rows[] = {
      {"30 takes the nearest size below", 30, 1080, "QuixExt_11", 28},
      {"20 takes the nearest above: nothing from 19 down to 4", 20, 1080, "QuixExt_10", 24},
      {"an exact size", 36, 1080, "QuixExt_12", 36},
      {"33 takes 28, below it", 33, 1080, "QuixExt_11", 28},
      {"far above every size takes the largest", 100, 1080, "QuixExt_12", 36},
      {"1000 uses the largest set not above it: 720", 28, 1000, "QuixExt_1", 28},
      {"500 is below every set: the smallest", 28, 500, "QuixExt_1", 28},
      {"exactly a set's height", 28, 2160, "QuixExt_21", 28},
      {"above every set: the largest", 28, 100000, "QuixExt_21", 28},
      {"-1 is the chosen set (720 for 900 lines)", 28, -1, "QuixExt_1", 28},
      {"0 answers at once with the smallest size", 0, 1080, "QuixExt_10", 24},
      {"a negative size", -7, 1080, "QuixExt_10", 24},
      {"2^31 - 1 answers at once with the largest", INT32_MAX, 1080, "QuixExt_12", 36},
      {"INT32_MIN", INT32_MIN, 720, "QuixExt_0", 24},
  };
  for (const FindRow& row : rows) {
    SCOPED_TRACE(row.what);
    // No size in the family is -99, so the comparison below fails if the call does not write its
    // output.
    int32_t chosen = -99;
    const Font* font = fontFind(kFamily, row.pointSize, row.setHeight, &chosen);
    EXPECT_EQ(nameOf(font), row.font);
    EXPECT_EQ(chosen, row.pointChosen);
    EXPECT_EQ(fontFind(kFamily, row.pointSize, row.setHeight, nullptr), font) << "the point size output is optional";
  }
  int32_t untouched = -99;
  EXPECT_EQ(fontFind(nameHash("Other"), 24, 1080, &untouched), nullptr) << "an unknown family";
  // When nothing is found the output keeps its old value, so a caller may not read it without
  // testing the returned font.
  EXPECT_EQ(untouched, -99);
}

struct ChooseRow {
  float backBuffer;
  std::vector<uint32_t> heights;
  int set;
};

TEST_F(FontLoad, TheDefaultSetFollowsTheBackBufferHeightAtLoad) {
  // Rows come in both file orders because the first set has a special role: it is the starting
  // choice, and a later one replaces it only if it is at least the height and strictly closer. At
  // 800 with {1080, 720}, 720 is nearer (80 against 280) but below the height, so 1080 stays.
  const ChooseRow rows[] = {
      {900, {720, 1080}, 0},   // 1080 is not strictly closer than 720
      {1000, {720, 1080}, 1},  // at least the height and closer
      {1080, {720, 1080}, 1},
      {500, {720, 1080}, 0},   // 720 is the first set and closest
      {2000, {720, 1080}, 0},  // a later set must be at least the height to replace it
      {0, {1080, 720}, 1},     // no back buffer: 720 is at least 0 and closer
      {600, {1080, 720}, 1},
      {800, {1080, 720}, 0},   // 720 is below the height: 1080 stays
  };
  for (const ChooseRow& row : rows) {
    SCOPED_TRACE(row.backBuffer);
    // A family that is already loaded is not read again, so without this each row would still see
    // the set chosen for the first one.
    fontUnloadAll();
    writeFamily({24}, row.heights);
    renderGfx().backBufferHeight = row.backBuffer;
    fontFamilyLoad();
    // With a single point size the size index is 0, so the font number is 10 x set and shows
    // directly which set was chosen.
    EXPECT_EQ(nameOf(fontFind(kFamily, 24, -1, nullptr)), "QuixExt_" + std::to_string(10 * row.set));
  }
}

TEST_F(FontLoad, ASecondLoadOpensNoFile) {
  writeFamily({24, 28, 36}, {720, 1080, 2160});
  fontFamilyLoad();
  ASSERT_EQ(fontCount(), 9);
  const int32_t texturesBefore = textureCount();
  // The counter keeps running, so tests compare it with a value taken just before the step they
  // measure.
  const uint64_t opens = platformFileOpenAttempts();
  fontFamilyLoad();
  Font* again = fontLoad("QuixExt_11", 4);
  EXPECT_EQ(platformFileOpenAttempts(), opens) << "neither the family nor a loaded font is read again";
  // The second load returns the same record, not a copy: size 28 in the 1080 set is font 11.
  EXPECT_EQ(again, fontFind(kFamily, 28, 1080, nullptr));
  EXPECT_EQ(fontCount(), 9);
  EXPECT_EQ(fontFamilyCount(), 1);
  EXPECT_EQ(textureCount(), texturesBefore);
  // The counter does count: a font not loaded yet opens its file.
  writeFont(fontNamed("Extra"));
  EXPECT_NE(fontLoad("Extra", 4), nullptr);
  EXPECT_GT(platformFileOpenAttempts(), opens);
}

TEST_F(FontLoad, TheFamilyHashLivesInTheRecordNotTheFile) {
  // The family file says it is "Other"; it was loaded as "QuixExt" and is found so.
  FontWriterFamily family = filesamples::familyModel({24}, {1080});
  // Changes only the name stored in the image. The file name stays QuixExt.eff, and that is what
  // the loaded family is keyed by.
  family.familyName = "Other";
  writeBytes("Fonts/QuixExt.eff", filesamples::familyImage(family));
  writeFont(fontNamed("QuixExt_0"));
  fontFamilyLoad();
  EXPECT_EQ(nameOf(fontFind(kFamily, 24, -1, nullptr)), "QuixExt_0");
  EXPECT_EQ(fontFind(nameHash("Other"), 24, -1, nullptr), nullptr);
}

TEST_F(FontLoad, AFamilyWithMissingFontsFindsOnlyThoseLoaded) {
  writeBytes("Fonts/QuixExt.eff", filesamples::familyImage(filesamples::familyModel({24, 28}, {1080})));
  writeFont(fontNamed("QuixExt_1"));  // QuixExt_0 is missing
  // The family loads although one of its two fonts cannot be opened. Font 0 is size 24 and font 1
  // is size 28, both in the single set.
  fontFamilyLoad();
  EXPECT_EQ(fontCount(), 1);
  // The search settles on size 24 from the family's tables and then finds no font there; it does
  // not move on to the 28-point font that did load.
  EXPECT_EQ(fontFind(kFamily, 24, 1080, nullptr), nullptr) << "the text users skip drawing";
  EXPECT_EQ(nameOf(fontFind(kFamily, 28, 1080, nullptr)), "QuixExt_1");
}

// [SECTION] Pages, glyphs and kerning

TEST_F(FontLoad, PagesAreTheTexturesRegisteredUnderTheirNames) {
  writeFont(fontNamed("Two", 2));
  writePage("Two_0", 16, 8);
  writePage("Two_1", 8, 32);
  writeFont(fontNamed("Half", 2));  // its second page is missing
  writePage("Half_0", 4, 4);
  // Starts with its own page name and then borrows the second page of Two, so that two fonts name
  // one texture.
  FontWriterFont shared = fontNamed("Shared");
  shared.pages = {"Two_1"};
  writeFont(shared);
  writeFont(fontNamed("None", 0));

  // Two is loaded before Shared, so its page texture is already registered by the time Shared asks
  // for the same name.
  const Font* two = fontLoad("Two", 4);
  ASSERT_NE(two, nullptr);
  ASSERT_NE(two->pages[0], nullptr);
  ASSERT_NE(two->pages[1], nullptr);
  EXPECT_EQ(two->pages[0], textureFind("ImagesFonts/Two_0"));
  EXPECT_EQ(two->pages[1], textureFind("ImagesFonts/Two_1"));
  EXPECT_EQ(two->pages[0]->width, 16.0f);
  EXPECT_EQ(two->pages[1]->height, 32.0f);
  EXPECT_EQ(fontPage(two, 1), two->pages[1]);
  // Only 0 and 1 are page slots. Indexes on either side give null, so a bad page number does not
  // read outside the array.
  EXPECT_EQ(fontPage(two, 2), nullptr);
  EXPECT_EQ(fontPage(two, -1), nullptr);
  EXPECT_EQ(two->letterSpacing, 0.0f);

  const Font* half = fontLoad("Half", 4);
  ASSERT_NE(half, nullptr) << "a page that does not load still loads the font";
  EXPECT_NE(half->pages[0], nullptr);
  // The page slot stays null while the font itself is returned, so code that draws has to test
  // each page.
  EXPECT_EQ(half->pages[1], nullptr);

  const Font* sharing = fontLoad("Shared", 4);
  ASSERT_NE(sharing, nullptr);
  EXPECT_EQ(sharing->pages[0], two->pages[1]) << "one texture for one page name";
  EXPECT_EQ(sharing->pages[1], nullptr);

  const Font* none = fontLoad("None", 4);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->pages[0], nullptr);
  EXPECT_EQ(none->pages[1], nullptr);

  const int32_t texturesBefore = textureCount();
  // Unloading ends the use of the font pointers taken above. The textures have their own owner, so
  // their count does not change and they can still be found by name.
  fontUnloadAll();
  EXPECT_EQ(fontCount(), 0);
  EXPECT_EQ(textureCount(), texturesBefore) << "the pages stay with the texture manager";
  EXPECT_NE(textureFind("ImagesFonts/Two_0"), nullptr);
}

TEST_F(FontLoad, GlyphsAndKerningMatchTheModel) {
  const FontWriterFont model = fontNamed("Model");
  writeFont(model);
  // Goes through the loader and its own Glyph records, whereas the font image tests read the same
  // model through the view.
  const Font* font = fontLoad("Model", 4);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->view.lineHeight, model.lineHeight);
  EXPECT_EQ(font->view.startLineHeight, model.startLineHeight);
  EXPECT_EQ(font->view.fallback, model.fallback);
  for (const FontWriterGlyph& m : model.glyphs) {
    // The cast makes a failure print the character rather than its number.
    SCOPED_TRACE(static_cast<char>(m.code));
    const Glyph* g = fontFindGlyph(font, m.code);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->code, m.code);
    EXPECT_EQ(g->advanceX, m.advanceX);
    EXPECT_EQ(g->advanceY, m.advanceY);
    EXPECT_EQ(g->width, m.width);
    EXPECT_EQ(g->height, m.height);
    EXPECT_EQ(g->offsetX, m.offsetX);
    EXPECT_EQ(g->offsetY, m.offsetY);
    EXPECT_EQ(g->u0, m.u0);
    EXPECT_EQ(g->v1, m.v1);
    EXPECT_EQ(g->page, m.page);
    ASSERT_EQ(g->kerningCount, static_cast<int32_t>(m.kerning.size()));
    for (const FontWriterKerning& k : m.kerning) {
      const FontKerning* e = glyphFindKerning(g, k.previous);
      ASSERT_NE(e, nullptr) << static_cast<char>(k.previous);
      EXPECT_EQ(e->x, k.x);
      EXPECT_EQ(e->y, k.y);
    }
    EXPECT_EQ(glyphFindKerning(g, 'Z'), nullptr);
    // A code far beyond any stored character must end the search with null, just like 'Z', which
    // lies inside the normal range.
    EXPECT_EQ(glyphFindKerning(g, 0xFFFFFFFFu), nullptr);
  }
  // 'o' is kerned after T, a and V: the bisection finds the first, middle and last.
  const Glyph* o = fontFindGlyph(font, 'o');
  ASSERT_NE(o, nullptr);
  // The results are used without a null check because the loop above has already asserted that
  // each of these entries exists and would have ended the test otherwise.
  EXPECT_EQ(glyphFindKerning(o, 'T')->x, -3.0f);
  EXPECT_EQ(glyphFindKerning(o, 'V')->x, -1.0f);
  EXPECT_EQ(glyphFindKerning(o, 'a')->x, -0.25f);
  // Codes before the first glyph, in gaps between glyphs, after the last one, and at the end of
  // the 32-bit range.
  for (const uint32_t absent : {0u, uint32_t('B'), uint32_t('z'), 0xFFFFu, 0xFFFFFFFFu}) EXPECT_EQ(fontFindGlyph(font, absent), nullptr) << absent;
  // Both lookups accept null and answer null, so a failed font or glyph lookup can be passed on
  // without a test in between.
  EXPECT_EQ(fontFindGlyph(nullptr, 'A'), nullptr);
  EXPECT_EQ(glyphFindKerning(nullptr, 'A'), nullptr);
}

TEST_F(FontLoad, AFontIsKeyedByTheNameItWasLoadedUnder) {
  // The header's hash names another font; the loader keys the font by its file name.
  FontWriterFont model = fontNamed("Renamed");
  // The header now carries the hash of "SomethingElse" while the file is written as Renamed.ecf.
  // writeFont would have used the model's name for both.
  model.name = "SomethingElse";
  writeBytes("Fonts/Renamed.ecf", filesamples::fontImage(model));
  Font* font = fontLoad("Renamed", 4);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(fontFindByName("Renamed"), font);
  EXPECT_EQ(fontFindByName("SomethingElse"), nullptr);
  const uint64_t opens = platformFileOpenAttempts();
  // If the loader compared with the header's hash, it would not recognise the font here and would
  // open the file a second time.
  EXPECT_EQ(fontLoad("Renamed", 4), font);
  EXPECT_EQ(platformFileOpenAttempts(), opens);
}

// [SECTION] Refusals

struct RefusedRow {
  const char* what;
  void (*damage)(std::vector<uint8_t>& image);
  bool reported; // a file that opens but is refused leaves one debug line
};

size_t findText(const std::vector<uint8_t>& v, const std::string& text) {
  // Without a match the result is v.size(), which is not a valid index, so a caller that writes
  // through it must know that the text is there.
  return static_cast<size_t>(std::search(v.begin(), v.end(), text.begin(), text.end()) - v.begin());
}

TEST_F(FontLoad, DamagedFontsLoadNothing) {
  const RefusedRow rows[] = {
      {"three pages", [](std::vector<uint8_t>& v) { filesamples::put32(v, FONT_PAGE_COUNT_AT, 3); }, true},
      {"a negative page count", [](std::vector<uint8_t>& v) { filesamples::put32(v, FONT_PAGE_COUNT_AT, 0xFFFFFFFFu); }, true},
      {"a truncated header", [](std::vector<uint8_t>& v) { v.erase(v.begin() + 0x20, v.end()); }, true},
      {"the glyph table past the end",
       [](std::vector<uint8_t>& v) { filesamples::put32(v, FONT_GLYPH_TABLE_AT, static_cast<uint32_t>(v.size())); }, true},
      {"a huge glyph count", [](std::vector<uint8_t>& v) { filesamples::put32(v, FONT_GLYPH_COUNT_AT, 0x7FFFFFFFu); }, true},
      {"a page name that climbs out",
       [](std::vector<uint8_t>& v) {
         // Turns "Bad_0" into "../_0". The length does not change, so the terminator and the other
         // offsets stay valid and the path is the only thing wrong.
         const size_t at = findText(v, "Bad_0");
         v[at] = '.';
         v[at + 1] = '.';
         v[at + 2] = '/';
       },
       true},
      {"a glyph on page 2",
       [](std::vector<uint8_t>& v) {
         // Follows slot 0 of the glyph table to the first record, the space, and moves it to a
         // page the format does not allow.
         const uint32_t glyph = filesamples::get32(v, filesamples::get32(v, FONT_GLYPH_TABLE_AT));
         filesamples::put32(v, glyph + FONT_GLYPH_PAGE_AT, 2);
       },
       true},
      {"an empty file", [](std::vector<uint8_t>& v) { v.clear(); }, false},
  };
  for (const RefusedRow& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<uint8_t> image = filesamples::fontImage(fontNamed("Bad"));
    // The page file exists and is good, so an unchanged texture count shows that the font was
    // checked before its pages were loaded, not that the page failed.
    writePage("Bad_0", 4, 4);
    row.damage(image);
    writeBytes("Fonts/Bad.ecf", image);
    // Cleared for each row so that the count at the end covers this load only.
    rendertest::debugLines().clear();
    const int32_t texturesBefore = textureCount();
    EXPECT_EQ(fontLoad("Bad", 4), nullptr);
    EXPECT_EQ(fontCount(), 0);
    EXPECT_EQ(fontFindByName("Bad"), nullptr);
    EXPECT_EQ(textureCount(), texturesBefore) << "no page of a refused font is loaded";
    EXPECT_EQ(rendertest::debugLines().size(), row.reported ? 1u : 0u);
  }
  // None of these leaves a font behind. Null and the empty name are answered like a name with no
  // file, so callers need no test of their own.
  EXPECT_EQ(fontLoad("Missing", 4), nullptr);
  EXPECT_EQ(fontLoad("", 4), nullptr);
  EXPECT_EQ(fontLoad(nullptr, 4), nullptr);
  EXPECT_EQ(fontLoad("../Fonts/Bad", 4), nullptr) << "a name that climbs out is not opened";
  EXPECT_EQ(fontCount(), 0);
}

TEST_F(FontLoad, ADamagedFamilyLoadsNothing) {
  // Writes a complete, valid family first. Its fonts are all on disk, so a font count of 0 later
  // can only come from refusing the family file that replaces it.
  writeFamily({24}, {1080});
  std::vector<uint8_t> image = filesamples::familyImage(filesamples::familyModel({24}, {1080}));
  // 0x40000000 slots of 4 bytes are 2^32 bytes, which is 0 in 32-bit arithmetic; a size check done
  // that way would let the table through.
  filesamples::put32(image, FONT_FAMILY_SET_COUNT_AT, 0x40000000u);
  writeBytes("Fonts/QuixExt.eff", image);
  rendertest::debugLines().clear();
  fontFamilyLoad();
  EXPECT_EQ(fontFamilyCount(), 0);
  EXPECT_EQ(fontCount(), 0) << "no font of a refused family is loaded";
  EXPECT_EQ(fontFind(kFamily, 24, 1080, nullptr), nullptr);
  EXPECT_EQ(rendertest::debugLines().size(), 1u);
}

// base followed by the decimal i.
std::string numbered(const char* base, int i) {
  std::string name(base);
  name += std::to_string(i);
  return name;
}

TEST_F(FontLoad, ThePoolsRefusePast128FontsAnd32Families) {
  // Writes one font more than the pool holds, so that the last load fails for lack of room and not
  // for lack of a file. The fonts have no pages, so no page textures take part.
  for (int i = 0; i <= FONT_POOL; ++i) writeFont(fontNamed(numbered("F", i), 0));
  for (int i = 0; i < FONT_POOL; ++i) ASSERT_NE(fontLoad(numbered("F", i).c_str(), 4), nullptr) << i;
  EXPECT_EQ(fontLoad(numbered("F", FONT_POOL).c_str(), 4), nullptr);
  EXPECT_EQ(fontCount(), FONT_POOL);
  // A full pool stops new fonts only: F0 is found among the loaded ones and needs no new slot.
  EXPECT_NE(fontLoad("F0", 4), nullptr) << "a loaded font is still found";

  // The font pool is already full here, so the families name no fonts and fill only their own
  // pool.
  const std::vector<uint8_t> empty = filesamples::familyImage(filesamples::familyModel({}, {}));
  for (int i = 0; i <= FONT_FAMILY_POOL; ++i) writeBytes(numbered("Fonts/Fam", i) + ".eff", empty);
  for (int i = 0; i < FONT_FAMILY_POOL; ++i) ASSERT_NE(fontFamilyLoadNamed(numbered("Fam", i).c_str()), nullptr) << i;
  EXPECT_EQ(fontFamilyLoadNamed(numbered("Fam", FONT_FAMILY_POOL).c_str()), nullptr);
  EXPECT_EQ(fontFamilyCount(), FONT_FAMILY_POOL);
  // The family itself is found, but with no point size to pick there is no font to return.
  EXPECT_EQ(fontFind(nameHash("Fam0"), 24, 1080, nullptr), nullptr) << "a family without sizes finds nothing";
}

// [SECTION] The sample family

TEST_F(FontLoad, TheSampleFamilyLoadsFromTheBuildTree) {
  // Replaces the scratch folder set in SetUp with the folder the build passes in as a macro; this
  // test writes nothing and needs the sample fonts to have been built.
  useFolder(PELLMORA_SAMPLE_FONTS_DIR);
  renderGfx().backBufferHeight = 1080.0f;
  fontFamilyLoad();
  ASSERT_EQ(fontFamilyCount(), 1);
  ASSERT_EQ(fontCount(), 8) << "2 sets x 4 sizes";
  // Sets 224 and 1080, sizes 12, 16, 24, 32: font n = set x 4 + size index.
  int32_t chosen = 0;
  // A back buffer of 1080 lines picks set 1 (1080), and 16 is size index 1, so the font is 1 x 4 +
  // 1 = 5. The numbering steps by 4 for each set, not by 10 as in the written families.
  const Font* big = fontFind(kFamily, 16, -1, &chosen);
  EXPECT_EQ(big, fontFindByName("QuixExt_5"));
  EXPECT_EQ(chosen, 16);
  EXPECT_EQ(fontFind(kFamily, 16, 224, nullptr), fontFindByName("QuixExt_1"));
  // 300 lies between the targets 224 and 1080, so the set is 224, the largest not above it, and 20
  // falls back to 16: font 0 x 4 + 1 = 1.
  EXPECT_EQ(fontFind(kFamily, 20, 300, nullptr), fontFindByName("QuixExt_1")) << "20 takes 16";
  ASSERT_NE(big, nullptr);
  ASSERT_NE(big->pages[0], nullptr);
  EXPECT_EQ(big->pages[0], textureFind("ImagesFonts/QuixExt_5_0"));
  const Glyph* a = fontFindGlyph(big, 'A');
  ASSERT_NE(a, nullptr);
  // The sample glyphs are real outlines whose exact sizes are not fixed here, so the checks are
  // limited to signs and comparisons.
  EXPECT_GT(a->width, 0.0f);
  EXPECT_GT(a->advanceX, 0.0f);
  EXPECT_EQ(a->advanceY, 0.0f);
  EXPECT_NE(fontFindGlyph(big, 0xE9), nullptr) << "U+00E9 is in the default range";
  const Glyph* space = fontFindGlyph(big, ' ');
  // A space must exist as a glyph because its advance is needed, although it has nothing to draw.
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->width, 0.0f);
  // The small set's glyphs are drawn at 16 x 224 / 1080 pixels: smaller than the big set's.
  const Glyph* smallA = fontFindGlyph(fontFindByName("QuixExt_1"), 'A');
  ASSERT_NE(smallA, nullptr);
  EXPECT_LT(smallA->advanceX, a->advanceX);
}

} // namespace
