// Font family and font images: what the views read back from the writers' images, the
// size searches the font finder is built on, and the corruption tables.
// Cases still wanted: a family whose point sizes repeat (the first of equals wins).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/font_file.h"
#include "render/font_file_writer.h"
#include "tests/render/file_samples.h"

namespace {

using filesamples::get32;
using filesamples::put32;

// [SECTION] Family

TEST(FontFamilyFile, ViewReadsWhatTheWriterWrote) {
  const std::vector<uint8_t> image = filesamples::familyImage();
  FontFamilyView v;
  char reason[160];
  ASSERT_EQ(fontFamilyFileView(image.data(), image.size(), &v, reason, sizeof reason), 1) << reason;
  EXPECT_STREQ(v.baseName, "QuixExt");
  ASSERT_EQ(v.pointCount, 3);
  ASSERT_EQ(v.setCount, 3);
  EXPECT_EQ(fontFamilyFilePointSize(v, 0), 24u);
  EXPECT_EQ(fontFamilyFilePointSize(v, 2), 36u);
  EXPECT_EQ(fontFamilyFileSet(v, 1).targetHeight, 1080u);
  EXPECT_EQ(fontFamilyFileSet(v, 1).fontCount, 3);
  // Set 2, size index 1 gives 10 x 2 + 1 = 21; swapped arguments would give 12.
  EXPECT_EQ(fontFamilyFileFontNumber(v, 2, 1), 21u);
  // Reads the hash straight from the image bytes, not through the view, so it pins the field's
  // place in the file as well as its value.
  EXPECT_EQ(static_cast<int32_t>(get32(image, FONT_FAMILY_HASH_AT)), nameHash("QuixExt"));
}

struct PointRow {
  const char* name;
  int32_t request;
  int32_t index;
};

TEST(FontFamilyFile, PointSizeSearch) {
  const std::vector<uint8_t> image = filesamples::familyImage();
  FontFamilyView v;
  ASSERT_EQ(fontFamilyFileView(image.data(), image.size(), &v, nullptr, 0), 1);
  // The index is a position in {24, 28, 36}. Without an exact match, the largest size below the
  // request that is at least 4 wins, and only then the smallest above: 30 finds 28 at index 1,
  // while 20 finds nothing below and climbs to 24 at index 0. The rows for 0 and INT32_MAX would
  // run for a very long time if the search stepped through sizes one by one without a bound.
  const PointRow rows[] = {
      {"exact", 28, 1},
      {"nearest below", 30, 1},
      {"nearest below, further", 35, 1},
      {"above the largest", 1000, 2},
      {"nothing from 19 down to 4: nearest above", 20, 0},
      {"0 (used to count down from 2^32 - 1)", 0, 0},
      {"largest int (used to count 2^31 steps)", INT32_MAX, 2},
      {"negative", -5, 0},
  };
  for (const PointRow& row : rows) EXPECT_EQ(fontFamilyFilePointIndex(v, row.request), row.index) << row.name;

  // Below 4 nothing counts as "below"; the upward search is bounded by 2 x request
  // unless the first or last entry is larger.
  const std::vector<uint8_t> small = filesamples::familyImage(filesamples::familyModel({3, 60, 9}, {1080}));
  ASSERT_EQ(fontFamilyFileView(small.data(), small.size(), &v, nullptr, 0), 1);
  EXPECT_EQ(fontFamilyFilePointIndex(v, 5), 2) << "3 is below 4, 9 is the smallest above";
  EXPECT_EQ(fontFamilyFilePointIndex(v, 100), 1) << "60 is below 100";
  // The only size, 3, is under the floor of 4 for the downward search and is not above 10 for the
  // upward one. The answer is still a usable index; -1 is kept for a family that has no sizes at
  // all.
  const std::vector<uint8_t> none = filesamples::familyImage(filesamples::familyModel({3}, {1080}));
  ASSERT_EQ(fontFamilyFileView(none.data(), none.size(), &v, nullptr, 0), 1);
  EXPECT_EQ(fontFamilyFilePointIndex(v, 10), 0) << "no size qualifies: index 0";
}

TEST(FontFamilyFile, SetSearches) {
  const std::vector<uint8_t> image = filesamples::familyImage();
  FontFamilyView v;
  ASSERT_EQ(fontFamilyFileView(image.data(), image.size(), &v, nullptr, 0), 1);
  struct Row {
    int64_t height;
    int32_t set;
  };
  // The chosen set passed with each row is 2, so an answer of 0 or 1 shows that the height
  // decided. 2159 falls back to 1080, the largest target not above it. -7 counts as a very low
  // height, since only -1 stands for the chosen set.
  for (const Row row : {Row{1000, 0}, Row{500, 0}, Row{1080, 1}, Row{2159, 1}, Row{5000, 2}, Row{-7, 0}}) {
    EXPECT_EQ(fontFamilyFileSetForHeight(v, row.height, 2), row.set) << row.height;
  }
  EXPECT_EQ(fontFamilyFileSetForHeight(v, -1, 2), 2) << "-1 takes the family's chosen set";

  const std::vector<uint8_t> two = filesamples::familyImage(filesamples::familyModel({12}, {720, 1080}));
  ASSERT_EQ(fontFamilyFileView(two.data(), two.size(), &v, nullptr, 0), 1);
  // Both sets are 180 away from 900, and a tie keeps the earlier set. For 1000 the distances are
  // 280 and 80, and 1080 is at least the height, so set 1 replaces set 0.
  EXPECT_EQ(fontFamilyFileChooseSet(v, 900), 0) << "1080 is not strictly closer to 900 than 720";
  EXPECT_EQ(fontFamilyFileChooseSet(v, 1000), 1);
  // 1080 is closer to 2000 than 720 is, but it is below the height, so it may not replace the
  // first set.
  EXPECT_EQ(fontFamilyFileChooseSet(v, 2000), 0) << "a set below the height never replaces the first";
  const std::vector<uint8_t> high = filesamples::familyImage(filesamples::familyModel({12}, {2160, 720, 1080}));
  ASSERT_EQ(fontFamilyFileView(high.data(), high.size(), &v, nullptr, 0), 1);
  // The distances to 700 are 1460, 20 and 380: 720 replaces the first set, and 1080 is then not
  // closer. For 3000 no set reaches the height, so set 0 stays although it is below as well.
  EXPECT_EQ(fontFamilyFileChooseSet(v, 700), 1);
  EXPECT_EQ(fontFamilyFileChooseSet(v, 3000), 0) << "a first set below the height is kept";

  const std::vector<uint8_t> empty = filesamples::familyImage(filesamples::familyModel({}, {}));
  ASSERT_EQ(fontFamilyFileView(empty.data(), empty.size(), &v, nullptr, 0), 1);
  // With nothing to choose from, all three searches answer -1 instead of an index, so a caller has
  // to test the result before using it.
  EXPECT_EQ(fontFamilyFilePointIndex(v, 12), -1);
  EXPECT_EQ(fontFamilyFileSetForHeight(v, 1080, 0), -1);
  EXPECT_EQ(fontFamilyFileChooseSet(v, 1080), -1);
}

TEST(FontFamilyFile, WriterRefusesWhatTheViewWould) {
  std::vector<uint8_t> image;
  std::string error;
  FontWriterFamily f = filesamples::familyModel();
  // 64 characters fill the 64-byte name field and leave no room for the NUL, so 63 is the longest
  // name that can be stored.
  f.baseName = std::string(64, 'a');
  EXPECT_FALSE(fontWriterBuildFamily(f, &image, &error));
  f.baseName = "../Quix";
  EXPECT_FALSE(fontWriterBuildFamily(f, &image, &error));
  // Starts again from a good model; otherwise the bad base name would still be there and could be
  // what gets refused.
  f = filesamples::familyModel();
  // Set 1 now lists two fonts for three point sizes. The message is checked too, so that a refusal
  // for another cause does not pass.
  f.sets[1].fontNumbers.pop_back();
  EXPECT_FALSE(fontWriterBuildFamily(f, &image, &error));
  EXPECT_NE(error.find("one font per point size"), std::string::npos) << error;
}

// [SECTION] Font

TEST(FontFile, ViewReadsWhatTheWriterWrote) {
  const FontWriterFont model = filesamples::fontModel();
  const std::vector<uint8_t> image = filesamples::fontImage(model);
  FontView v;
  char reason[160];
  ASSERT_EQ(fontFileView(image.data(), image.size(), &v, reason, sizeof reason), 1) << reason;
  EXPECT_EQ(v.glyphCount, static_cast<int32_t>(model.glyphs.size()));
  EXPECT_EQ(v.pageCount, 2);
  EXPECT_EQ(v.nameHash, nameHash("QuixExt_1"));
  EXPECT_EQ(v.lineHeight, 28.0f);
  EXPECT_EQ(v.startLineHeight, 27.0f);
  EXPECT_EQ(v.fallback, u'?');
  EXPECT_STREQ(fontFilePageName(v, 0), "QuixExt_1_0");
  EXPECT_STREQ(fontFilePageName(v, 1), "QuixExt_1_1");
  // The font has pages 0 and 1, so index 2 is the first one past the end and gives null rather
  // than a neighbouring string.
  EXPECT_EQ(fontFilePageName(v, 2), nullptr);

  for (const FontWriterGlyph& want : model.glyphs) {
    // Looks each glyph up by its code because the table order differs from the model order: 'o'
    // comes first in the model and last in the image.
    const int32_t index = fontFileFindGlyph(v, want.code);
    ASSERT_GE(index, 0) << want.code;
    const FontGlyph g = fontFileGlyph(v, index);
    EXPECT_EQ(g.code, want.code);
    EXPECT_EQ(g.advanceX, want.advanceX);
    EXPECT_EQ(g.width, want.width);
    EXPECT_EQ(g.height, want.height);
    EXPECT_EQ(g.offsetY, want.offsetY);
    EXPECT_EQ(g.u0, want.u0);
    EXPECT_EQ(g.u1, want.u1);
    EXPECT_EQ(g.v1, want.v1);
    EXPECT_EQ(g.page, want.page);
    ASSERT_EQ(g.kerningCount, static_cast<int32_t>(want.kerning.size()));
    // The model's kerning is in the order it was added, so entries are found by the previous
    // character and not compared by position.
    for (const FontWriterKerning& k : want.kerning) {
      FontKerning found{};
      ASSERT_EQ(fontFileFindKerning(v, g, k.previous, &found), 1) << want.code << " after " << k.previous;
      EXPECT_EQ(found.x, k.x);
      EXPECT_EQ(found.y, k.y);
    }
    // No glyph is kerned after 'Z'. The null output shows that the lookup can be used as a plain
    // yes-or-no question.
    EXPECT_EQ(fontFileFindKerning(v, g, 'Z', nullptr), 0);
  }
  // Stored ascending whatever the model's order.
  for (int32_t i = 1; i < v.glyphCount; ++i) EXPECT_LT(fontFileGlyph(v, i - 1).code, fontFileGlyph(v, i).code);
  // One code below the smallest glyph, one in a gap between 'A' and 'T', one above the largest,
  // and one that does not fit in 16 bits. Adding 0u gives 'B' the same type as the others, which a
  // braced list in a range-for requires.
  for (const uint32_t absent : {0u, 'B' + 0u, 0xFFFFu, 0x12345u}) EXPECT_EQ(fontFileFindGlyph(v, absent), -1) << absent;
  const FontGlyph o = fontFileGlyph(v, fontFileFindGlyph(v, 'o'));
  ASSERT_EQ(o.kerningCount, 3);
  // The entries are sorted by previous character, T (84), V (86), a (97), although the model added
  // them as T, a, V.
  EXPECT_EQ(fontFileKerning(v, o, 0).previous, static_cast<uint32_t>('T'));
  EXPECT_EQ(fontFileKerning(v, o, 2).previous, static_cast<uint32_t>('a'));
}

TEST(FontFile, AnEmptyFontChecksAndFindsNothing) {
  FontWriterFont f;
  f.name = "Empty";
  const std::vector<uint8_t> image = filesamples::fontImage(f);
  // Without glyphs and pages there are no tables or names to store, so the image is the header
  // alone and is also the smallest size that the view accepts.
  EXPECT_EQ(image.size(), FONT_HEADER_BYTES);
  FontView v;
  ASSERT_EQ(fontFileView(image.data(), image.size(), &v, nullptr, 0), 1);
  EXPECT_EQ(fontFileFindGlyph(v, 'A'), -1);
  EXPECT_EQ(fontFilePageName(v, 0), nullptr);
}

TEST(FontFile, WriterRefusesWhatTheViewWould) {
  std::vector<uint8_t> image;
  std::string error;
  FontWriterFont f = filesamples::fontModel();
  // Two pages are the limit for a font, so a third is refused even though no glyph uses it.
  f.pages.push_back("third");
  EXPECT_FALSE(fontWriterBuildFont(f, &image, &error));
  f = filesamples::fontModel();
  f.pages[0] = "sub/../../x";
  EXPECT_FALSE(fontWriterBuildFont(f, &image, &error));
  f = filesamples::fontModel();
  // Repeats a whole glyph, so one code occurs twice. Codes must rise strictly in the stored table,
  // which leaves no valid order for two equal ones.
  f.glyphs.push_back(f.glyphs[0]);
  EXPECT_FALSE(fontWriterBuildFont(f, &image, &error));
  EXPECT_NE(error.find("two glyphs"), std::string::npos) << error;
  f = filesamples::fontModel();
  // The model has two pages, numbered 0 and 1.
  f.glyphs[0].page = 2;
  EXPECT_FALSE(fontWriterBuildFont(f, &image, &error));
  f = filesamples::fontModel();
  // Two entries for the same previous character would make the kerning of the pair depend on which
  // one a search meets first.
  f.glyphs[0].kerning = {{'x', 1, 0}, {'x', 2, 0}};
  EXPECT_FALSE(fontWriterBuildFont(f, &image, &error));
}

// [SECTION] Corruption tables

using Patch = void (*)(std::vector<uint8_t>&);

// One way to damage a good image. The patch may also resize or replace the whole vector, and
// reason is searched for as a substring, so it should be specific enough to tell the intended
// check from the others.
struct CorruptRow {
  const char* name;
  Patch patch;
  const char* reason; // a piece of the reason
};

// Offset of glyph i's record, and of kerning entry k of that glyph.
size_t glyphAt(const std::vector<uint8_t>& m, int i) { return get32(m, get32(m, FONT_GLYPH_TABLE_AT) + 4 * i); }
// The glyph of the sample with most kerning entries ('o', 3 entries), by table index.
int glyphOfO(const std::vector<uint8_t>& m) {
  for (int i = 0;; ++i) {
    if (get32(m, glyphAt(m, i) + FONT_GLYPH_CODE_AT) == 'o') return i;
  }
}
size_t pageNameAt(const std::vector<uint8_t>& m, int p) { return get32(m, get32(m, FONT_PAGE_TABLE_AT) + 4 * p); }
// Appends a text and NUL; returns its offset.
uint32_t appendText(std::vector<uint8_t>& m, const std::string& text) {
  const uint32_t at = static_cast<uint32_t>(m.size());
  m.insert(m.end(), text.begin(), text.end());
  m.push_back(0);
  return at;
}

class FontCorrupt : public ::testing::TestWithParam<CorruptRow> {};

TEST_P(FontCorrupt, IsRefusedWithItsReason) {
  std::vector<uint8_t> image = filesamples::fontImage();
  GetParam().patch(image);
  FontView v;
  // Starts at a non-zero value, so the check after the call shows that a refusal clears the view
  // rather than leaving it as it was. The "unset" text does the same for the reason.
  v.glyphCount = 99;
  char reason[160] = "unset";
  EXPECT_EQ(fontFileView(image.data(), image.size(), &v, reason, sizeof reason), 0);
  EXPECT_EQ(v.glyphCount, 0) << "a refused view is zeroed";
  EXPECT_NE(std::strstr(reason, GetParam().reason), nullptr) << reason;
}

// Most offsets miss by a few bytes. The sample has 7 glyphs, so its table needs 28 bytes and size
// - 8 leaves room for two slots; a record at size - FONT_GLYPH_BYTES + 1 ends one byte too late.
// The huge values catch 32-bit arithmetic: 0xFFFFFFF0 + 28 wraps round to 12, and 0x40000000
// entries of 4 bytes wrap to 0, both of which would look valid. Dropping the last byte removes the
// NUL of page name 1, which ends the image.
const CorruptRow kFontRows[] = {
    {"zero size", [](std::vector<uint8_t>& m) { m.clear(); }, "shorter than the font header"},
    {"truncated header", [](std::vector<uint8_t>& m) { m.erase(m.begin() + FONT_HEADER_BYTES - 1, m.end()); }, "shorter than the font header"},
    {"glyph table past the end", [](std::vector<uint8_t>& m) { put32(m, FONT_GLYPH_TABLE_AT, static_cast<uint32_t>(m.size()) - 8); }, "glyph table"},
    {"glyph table offset far past", [](std::vector<uint8_t>& m) { put32(m, FONT_GLYPH_TABLE_AT, 0xFFFFFFF0u); }, "glyph table"},
    {"overflowing glyph count", [](std::vector<uint8_t>& m) { put32(m, FONT_GLYPH_COUNT_AT, 0x7FFFFFFFu); }, "glyph table"},
    {"negative glyph count", [](std::vector<uint8_t>& m) { put32(m, FONT_GLYPH_COUNT_AT, 0x80000000u); }, "negative"},
    {"glyph record past the end", [](std::vector<uint8_t>& m) { put32(m, get32(m, FONT_GLYPH_TABLE_AT) + 8, static_cast<uint32_t>(m.size()) - FONT_GLYPH_BYTES + 1); }, "glyph 2"},
    {"page count 3", [](std::vector<uint8_t>& m) { put32(m, FONT_PAGE_COUNT_AT, 3); }, "page count 3"},
    {"negative page count", [](std::vector<uint8_t>& m) { put32(m, FONT_PAGE_COUNT_AT, 0xFFFFFFFFu); }, "page count -1"},
    {"page-name table past the end", [](std::vector<uint8_t>& m) { put32(m, FONT_PAGE_TABLE_AT, static_cast<uint32_t>(m.size()) - 4); }, "page-name table"},
    {"page name offset past the end", [](std::vector<uint8_t>& m) { put32(m, get32(m, FONT_PAGE_TABLE_AT) + 4, static_cast<uint32_t>(m.size())); }, "page name 1 has no terminator"},
    {"unterminated page name", [](std::vector<uint8_t>& m) { m.pop_back(); }, "page name 1 has no terminator"},
    {"page name with ..", [](std::vector<uint8_t>& m) { std::memcpy(m.data() + pageNameAt(m, 0), "..", 2); }, "leaves its folder"},
    {"page name from the root", [](std::vector<uint8_t>& m) { m[pageNameAt(m, 1)] = '/'; }, "leaves its folder"},
    {"page name from a backslash", [](std::vector<uint8_t>& m) { m[pageNameAt(m, 1)] = '\\'; }, "leaves its folder"},
    {"page name longer than a path", [](std::vector<uint8_t>& m) { put32(m, get32(m, FONT_PAGE_TABLE_AT), appendText(m, std::string(760, 'p'))); }, "does not fit"},
    {"glyph page 2", [](std::vector<uint8_t>& m) { put32(m, glyphAt(m, 3) + FONT_GLYPH_PAGE_AT, 2); }, "names page 2"},
    {"glyph page -1", [](std::vector<uint8_t>& m) { put32(m, glyphAt(m, 0) + FONT_GLYPH_PAGE_AT, 0xFFFFFFFFu); }, "names page -1"},
    {"glyphs out of order", [](std::vector<uint8_t>& m) {
       // Only the two table slots are swapped and the records stay where they are. The codes then
       // read '?' (63) before space (32).
       const size_t t = get32(m, FONT_GLYPH_TABLE_AT);
       const uint32_t a = get32(m, t), b = get32(m, t + 4);
       put32(m, t, b);
       put32(m, t + 4, a);
     }, "is not above"},
    {"one glyph listed twice", [](std::vector<uint8_t>& m) {
       // Both slots lead to one intact record, so each offset is valid alone. The order check has
       // to be strict to catch a code that merely equals the one before.
       const size_t t = get32(m, FONT_GLYPH_TABLE_AT);
       put32(m, t + 4, get32(m, t));
     }, "is not above"},
    {"glyph codes made equal", [](std::vector<uint8_t>& m) { put32(m, glyphAt(m, 1) + FONT_GLYPH_CODE_AT, get32(m, glyphAt(m, 0) + FONT_GLYPH_CODE_AT)); }, "is not above"},
    {"overflowing kerning count", [](std::vector<uint8_t>& m) { put32(m, glyphAt(m, glyphOfO(m)) + FONT_GLYPH_KERNING_COUNT_AT, 0x40000000u); }, "kerning table"},
    {"negative kerning count", [](std::vector<uint8_t>& m) { put32(m, glyphAt(m, glyphOfO(m)) + FONT_GLYPH_KERNING_COUNT_AT, 0xFFFFFFFEu); }, "kerning count -2"},
    {"kerning table past the end", [](std::vector<uint8_t>& m) { put32(m, glyphAt(m, glyphOfO(m)) + FONT_GLYPH_KERNING_TABLE_AT, 0xFFFFFFFCu); }, "kerning table"},
    {"kerning entry past the end", [](std::vector<uint8_t>& m) {
       // Slot 2 of the kerning table is at t + 8. An entry takes 12 bytes, so one that starts at
       // size - 11 ends a single byte past the image.
       const size_t t = get32(m, glyphAt(m, glyphOfO(m)) + FONT_GLYPH_KERNING_TABLE_AT);
       put32(m, t + 8, static_cast<uint32_t>(m.size()) - 11);
     }, "kerning entry 2"},
    {"kerning out of order", [](std::vector<uint8_t>& m) {
       // Swaps the first and last of the three slots, so the previous characters read a, V, T,
       // falling instead of rising.
       const size_t t = get32(m, glyphAt(m, glyphOfO(m)) + FONT_GLYPH_KERNING_TABLE_AT);
       const uint32_t a = get32(m, t), b = get32(m, t + 8);
       put32(m, t, b);
       put32(m, t + 8, a);
     }, "out of order"},
    {"every glyph shares one kerning table", [](std::vector<uint8_t>& m) {
       // 2,000 glyphs each claiming the same 200-entry table: checking it would cost 400,000
       // entries for a file of about 130 KB.
       std::vector<uint8_t> out(FONT_HEADER_BYTES, 0);
       // Keeps the good header so that only the fields set at the end differ. The rest of the
       // image is built anew: glyph slots, glyph records, then the shared kerning table.
       std::memcpy(out.data(), m.data(), FONT_HEADER_BYTES);
       const uint32_t glyphs = 2000, pairs = 200;
       const uint32_t table = static_cast<uint32_t>(out.size());
       // Each pair takes 16 bytes, a 4-byte slot and a 12-byte entry, and is stored once. Counted
       // once per glyph, the pairs claim 2,000 x 200 x 16 = 6.4 million bytes, far more than the
       // file holds.
       out.resize(out.size() + 4 * glyphs + FONT_GLYPH_BYTES * glyphs + 16 * pairs, 0);
       const uint32_t kerningTable = table + 4 * glyphs + FONT_GLYPH_BYTES * glyphs;
       for (uint32_t k = 0; k < pairs; ++k) {
         const uint32_t entry = kerningTable + 4 * pairs + 12 * k;
         put32(out, kerningTable + 4 * k, entry);
         // Previous characters run from 1 to 200 in rising order, so the table passes the order
         // check and only the total can be what fails.
         put32(out, entry, k + 1);
       }
       for (uint32_t g = 0; g < glyphs; ++g) {
         const uint32_t at = table + 4 * glyphs + FONT_GLYPH_BYTES * g;
         put32(out, table + 4 * g, at);
         // Codes run from 32 to 2031, again strictly rising, to keep the glyph order check from
         // refusing the image first.
         put32(out, at + FONT_GLYPH_CODE_AT, g + 32);
         put32(out, at + FONT_GLYPH_KERNING_TABLE_AT, kerningTable);
         put32(out, at + FONT_GLYPH_KERNING_COUNT_AT, pairs);
       }
       put32(out, FONT_GLYPH_TABLE_AT, table);
       put32(out, FONT_GLYPH_COUNT_AT, glyphs);
       // The copied header still holds the old page-table offset, which means nothing in the new
       // image; a count of 0 leaves no page slots to follow.
       put32(out, FONT_PAGE_COUNT_AT, 0);
       m = out;
     }, "add up to more bytes"},
};

// The cases are named by their row number, so a row inserted in the middle renumbers those after
// it. New rows are easiest to follow at the end.
INSTANTIATE_TEST_SUITE_P(Rows, FontCorrupt, ::testing::ValuesIn(kFontRows));

class FamilyCorrupt : public ::testing::TestWithParam<CorruptRow> {};

TEST_P(FamilyCorrupt, IsRefusedWithItsReason) {
  std::vector<uint8_t> image = filesamples::familyImage();
  GetParam().patch(image);
  FontFamilyView v;
  char reason[160] = "unset";
  EXPECT_EQ(fontFamilyFileView(image.data(), image.size(), &v, reason, sizeof reason), 0);
  // A name pointer left over from a refused image would be the easiest field to use by mistake, so
  // it stands for the whole view here.
  EXPECT_EQ(v.baseName, nullptr) << "a refused view is zeroed";
  EXPECT_NE(std::strstr(reason, GetParam().reason), nullptr) << reason;
}

// The same two steps as glyphAt, for the size-set table: header to table, then slot s to record.
size_t setAt(const std::vector<uint8_t>& m, int s) { return get32(m, get32(m, FONT_FAMILY_SET_TABLE_AT) + 4 * s); }

// The sample has 3 sizes and 3 sets, so each table needs 12 bytes; starting one at size - 4 or
// size - 8 cuts it short. A point size at size - 3 has 3 of its 4 bytes left. Cutting the last
// byte of the image damages the third font of a set, hence "set font 2". Counts with the top bit
// set are read as negative and are reported that way.
const CorruptRow kFamilyRows[] = {
    {"zero size", [](std::vector<uint8_t>& m) { m.clear(); }, "shorter than the family header"},
    {"truncated header", [](std::vector<uint8_t>& m) { m.erase(m.begin() + FONT_FAMILY_HASH_AT, m.end()); }, "shorter than the family header"},
    {"truncated sets", [](std::vector<uint8_t>& m) { m.pop_back(); }, "set font 2 at"},
    {"set table past the end", [](std::vector<uint8_t>& m) { put32(m, FONT_FAMILY_SET_TABLE_AT, static_cast<uint32_t>(m.size()) - 4); }, "size-set table"},
    {"overflowing set count", [](std::vector<uint8_t>& m) { put32(m, FONT_FAMILY_SET_COUNT_AT, 0x7FFFFFFFu); }, "size-set table"},
    {"negative set count", [](std::vector<uint8_t>& m) { put32(m, FONT_FAMILY_SET_COUNT_AT, 0xFFFFFFFFu); }, "size-set count -1"},
    {"negative point count", [](std::vector<uint8_t>& m) { put32(m, FONT_FAMILY_POINT_COUNT_AT, 0x80000000u); }, "point-size count"},
    {"point table past the end", [](std::vector<uint8_t>& m) { put32(m, FONT_FAMILY_POINT_TABLE_AT, 0xFFFFFFFFu); }, "point-size table"},
    {"point size past the end", [](std::vector<uint8_t>& m) { put32(m, get32(m, FONT_FAMILY_POINT_TABLE_AT) + 4, static_cast<uint32_t>(m.size()) - 3); }, "point size 1"},
    {"set record past the end", [](std::vector<uint8_t>& m) { put32(m, get32(m, FONT_FAMILY_SET_TABLE_AT) + 8, static_cast<uint32_t>(m.size()) - 15); }, "size set 2"},
    {"set font count not the point count", [](std::vector<uint8_t>& m) { put32(m, setAt(m, 1) + FONT_SIZE_SET_COUNT_AT, 2); }, "size set 1 lists 2 fonts for 3"},
    {"set font table past the end", [](std::vector<uint8_t>& m) { put32(m, setAt(m, 0) + FONT_SIZE_SET_FONTS_AT, static_cast<uint32_t>(m.size()) - 8); }, "set font table"},
    {"set font entry past the end", [](std::vector<uint8_t>& m) {
       // Leaves the font record four bytes short of its full length at the end of the image, while
       // the table that points to it stays in place.
       put32(m, get32(m, setAt(m, 0) + FONT_SIZE_SET_FONTS_AT), static_cast<uint32_t>(m.size()) - FONT_SET_FONT_BYTES + 4);
     }, "set font 0"},
    {"base name without a NUL in 64 bytes", [](std::vector<uint8_t>& m) { std::memset(m.data() + FONT_FAMILY_NAME_AT, 'Q', FONT_FAMILY_NAME_BYTES); }, "no terminator"},
    {"base name with ..", [](std::vector<uint8_t>& m) { std::memcpy(m.data() + FONT_FAMILY_NAME_AT, "a/../../b", 10); }, "leaves its folder"},
    {"base name from the root", [](std::vector<uint8_t>& m) { m[FONT_FAMILY_NAME_AT] = '\\'; }, "leaves its folder"},
    {"sets share one font table", [](std::vector<uint8_t>& m) {
       // 4,000 sets over one table of 1,000 fonts: 4 million entries for a 28 KB file.
       const uint32_t sets = 4000, points = 1000;
       std::vector<uint8_t> out(m.begin(), m.begin() + FONT_FAMILY_HEADER_BYTES);
       const uint32_t pointTable = static_cast<uint32_t>(out.size());
       // Eight bytes per point size: a 4-byte slot followed, after all the slots, by its 4-byte
       // value. The values run from 4 to 1003.
       out.resize(out.size() + 8 * points, 0);
       for (uint32_t i = 0; i < points; ++i) {
         put32(out, pointTable + 4 * i, pointTable + 4 * points + 4 * i);
         put32(out, pointTable + 4 * points + 4 * i, i + 4);
       }
       const uint32_t fontTable = static_cast<uint32_t>(out.size());
       out.resize(out.size() + 4 * points + FONT_SET_FONT_BYTES, 0);
       // All 1,000 slots lead to the single font record that follows them, so the table costs
       // 4,000 bytes plus one record.
       for (uint32_t i = 0; i < points; ++i) put32(out, fontTable + 4 * i, fontTable + 4 * points);
       const uint32_t setTable = static_cast<uint32_t>(out.size());
       out.resize(out.size() + 4 * sets + FONT_SIZE_SET_BYTES, 0);
       const uint32_t set = setTable + 4 * sets;
       // All 4,000 slots lead to one set record. Its font count equals the point count, so each
       // set passes by itself and only the sum over the sets is too large: 4,000 x 1,000 entries.
       for (uint32_t s = 0; s < sets; ++s) put32(out, setTable + 4 * s, set);
       put32(out, set + FONT_SIZE_SET_FONTS_AT, fontTable);
       put32(out, set + FONT_SIZE_SET_COUNT_AT, points);
       // The header is patched after the tables are placed, because their offsets are known only
       // then. The base name copied with it stays valid.
       put32(out, FONT_FAMILY_POINT_TABLE_AT, pointTable);
       put32(out, FONT_FAMILY_POINT_COUNT_AT, points);
       put32(out, FONT_FAMILY_SET_TABLE_AT, setTable);
       put32(out, FONT_FAMILY_SET_COUNT_AT, sets);
       m = out;
     }, "add up to more bytes"},
};

INSTANTIATE_TEST_SUITE_P(Rows, FamilyCorrupt, ::testing::ValuesIn(kFamilyRows));

} // namespace
