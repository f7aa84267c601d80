// The loaders on damaged files: 10,000 mutations each of a valid family, font and atlas
// written to disk and loaded through fontFamilyLoad, fontLoad and atlasLoad with their
// page textures present (null device). Each load is refused or gives records whose every
// lookup is safe; everything is unloaded again before the next. Under the sanitizers a
// read past an image's end, a leak or a use after free is caught.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "render/atlas.h"
#include "render/font.h"
#include "render/render_gfx.h"
#include "tests/render/file_mutator.h"
#include "tests/render/file_samples.h"
#include "tests/render/texture_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each test writes its valid supporting files once, then repeatedly overwrites one font, family or
// atlas file with a mutated image and loads it through the real loader. A successful load has its
// records checked against their own lookups, while a refused one may leave nothing to be found.
// Fonts, families and atlases live in global pools, so each round unloads them before the next.
// Both outcomes must occur at least once in every test.
constexpr int kMutations = 10000;

class LoadFuzz : public texturetest::TextureTest {
protected:
  LoadFuzz() : TextureTest(false) {}
  void SetUp() override {
    TextureTest::SetUp();
    if (HasFatalFailure()) return;
    // The pools and the atlas map are set up only after the base fixture has succeeded, and before
    // any loader runs.
    fontPoolInit();
    fontFamilyPoolInit();
    ASSERT_EQ(atlasMapCreate(), 1);
    // 30,000 files are rewritten: in memory when the system has a memory file system
    // (a rewrite on a disk can cost milliseconds), else in the scratch folder.
    std::error_code ec;
    // mkdtemp replaces the X characters in place, so this has to be a writable array, which
    // afterwards holds the folder's real name.
    char shm[] = "/dev/shm/pellmora-loadfuzz-XXXXXX";
    if (fs::is_directory("/dev/shm", ec) && mkdtemp(shm)) m_memoryDir = shm;
    m_dir = m_memoryDir.empty() ? scratch() : m_memoryDir;
    // The folders are made up front because the tests write their files straight into them.
    for (const char* folder : {"/Fonts", "/ImagesFonts", "/TexturesUI"}) fs::create_directories(m_dir + folder);
    useFolder(m_dir);
    renderGfx().backBufferHeight = 1080.0f;
  }
  void TearDown() override {
    // Atlases and fonts go before the base TearDown, as they hold page textures that belong to the
    // environment it takes down.
    atlasShutdown();
    fontUnloadAll();
    TextureTest::TearDown();
    std::error_code ec;
    // Only the folder made in memory is removed here. The overload with an error code reports a
    // failed removal without throwing.
    if (!m_memoryDir.empty()) fs::remove_all(m_memoryDir, ec);
  }
  void write(const std::string& relative, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(testsupport::writeFileBytes(m_dir + "/" + relative, bytes)) << relative;
  }

private:
  std::string m_dir;
  std::string m_memoryDir;

protected:
  void writePng(const std::string& relative) { write(relative, texturetest::writePng(texturetest::pattern(4, 4, false))); }
};

void exerciseFont(const Font* font) {
  ASSERT_TRUE(font->loaded);
  for (int32_t i = 0; i < font->view.glyphCount; ++i) {
    const Glyph& g = font->glyphs[i];
    // Comparing addresses shows that the search returns this very record and not another one with
    // the same code.
    ASSERT_EQ(fontFindGlyph(font, g.code), &g);
    ASSERT_TRUE(g.page == 0 || g.page == 1);
    for (int32_t k = 0; k < g.kerningCount; ++k) ASSERT_EQ(glyphFindKerning(&g, g.kerning[k].previous), &g.kerning[k]);
    glyphFindKerning(&g, 0xFFFFFFFFu);
  }
  for (int32_t p = 0; p < FONT_MAX_PAGES; ++p) {
    // Slots past the page count must be null, so nothing mistakes them for loaded pages.
    if (p >= font->view.pageCount) {
      ASSERT_EQ(font->pages[p], nullptr);
    }
  }
}

TEST_F(LoadFuzz, MutatedFontsLoadSafelyOrNotAtAll) {
  const FontWriterFont model = filesamples::fontModel(); // "QuixExt_1", pages QuixExt_1_0 and _1
  // The page images are written once and stay intact; only the font file changes from round to
  // round.
  writePng("ImagesFonts/QuixExt_1_0.png");
  writePng("ImagesFonts/QuixExt_1_1.png");
  const std::vector<uint8_t> valid = filesamples::fontImage(model);
  filesamples::Mutator mutator(24);
  int loaded = 0;
  for (int n = 0; n < kMutations; ++n) {
    std::vector<uint8_t> m = valid;
    mutator.mutate(m);
    write("Fonts/QuixExt_1.ecf", m);
    if (const Font* font = fontLoad("QuixExt_1", 4)) {
      ++loaded;
      exerciseFont(font);
      if (HasFatalFailure()) return;
    }
    // This also runs after a refused load, so each round starts without loaded fonts.
    fontUnloadAll();
  }
  EXPECT_GT(loaded, 0);
  EXPECT_LT(loaded, kMutations);
}

TEST_F(LoadFuzz, MutatedFamiliesLoadSafelyOrNotAtAll) {
  const FontWriterFamily family = filesamples::familyModel({24, 28}, {720, 1080});
  // Every font the intact family refers to gets a file and one page image. Number 3, for example,
  // would give QuixExt_3.ecf and QuixExt_3_0.png, the names tying family, font and page together.
  for (const FontWriterSet& fontSet : family.sets) {
    for (const uint32_t number : fontSet.fontNumbers) {
      FontWriterFont f = filesamples::fontModel();
      f.name = "QuixExt_" + std::to_string(number);
      f.pages = {f.name + "_0"};
      write("Fonts/" + f.name + ".ecf", filesamples::fontImage(f));
      writePng("ImagesFonts/" + f.name + "_0.png");
    }
  }
  const std::vector<uint8_t> valid = filesamples::familyImage(family);
  const int32_t hash = nameHash("QuixExt");
  filesamples::Mutator mutator(25);
  int loaded = 0;
  for (int n = 0; n < kMutations; ++n) {
    std::vector<uint8_t> m = valid;
    mutator.mutate(m);
    write("Fonts/QuixExt.eff", m);
    fontFamilyLoad();
    // The load is judged by the number of families afterwards, not by a return value.
    if (fontFamilyCount()) {
      ++loaded;
      // The sizes cover exact matches (24 and 28), one in between (26) and values far outside the
      // family.
      for (const int32_t size : {0, 24, 26, 28, 1000, INT32_MAX, INT32_MIN}) {
        for (const int64_t height : {int64_t(-1), int64_t(0), int64_t(720), int64_t(4000)}) {
          // A null result is accepted, because a mutated font number may name a font that has no
          // file.
          if (const Font* font = fontFind(hash, size, height, nullptr)) exerciseFont(font);
          if (HasFatalFailure()) return;
        }
      }
    } else {
      ASSERT_EQ(fontFind(hash, 24, -1, nullptr), nullptr);
    }
    fontUnloadAll();
  }
  EXPECT_GT(loaded, 0);
  EXPECT_LT(loaded, kMutations);
}

TEST_F(LoadFuzz, MutatedAtlasesLoadSafelyOrNotAtAll) {
  const AtlasWriterAtlas model = filesamples::atlasModel(); // base "TexturesUI", 3 pages
  for (int p = 0; p < 3; ++p) writePng("TexturesUI/TexturesUI_" + std::to_string(p) + ".png");
  const std::vector<uint8_t> valid = filesamples::atlasImage(model);
  // The baseline is taken before the first load, so any page texture left behind raises the count
  // checked at the end of a round.
  const int32_t texturesBefore = textureCount();
  // Lookups use the hash of the alias given to atlasLoad, not of the atlas name.
  const int32_t key = nameHash(ATLAS_UI_ALIAS);
  filesamples::Mutator mutator(26);
  int loaded = 0;
  for (int n = 0; n < kMutations; ++n) {
    std::vector<uint8_t> m = valid;
    mutator.mutate(m);
    write("TexturesUI/TexturesUI.atf", m);
    if (atlasLoad(ATLAS_UI_NAME, ATLAS_UI_ALIAS)) {
      ++loaded;
      const Atlas* atlas = atlasFind(key);
      ASSERT_NE(atlas, nullptr);
      ASSERT_EQ(atlas->refs.count, atlas->view.entryCount);
      ASSERT_EQ(atlas->pages.count, atlas->view.pageCount);
      for (int32_t i = 0; i < atlas->refs.count; ++i) {
        const AtlasEntryRef& ref = atlas->refs.data[i];
        ASSERT_EQ(atlasFindEntryByHash(key, ref.entry.nameHash), &ref);
        // An entry may carry a page index outside the atlas and must then have a null page. With
        // three pages, index 2 gives the last page, while 3 or -1 gives null; testing the range
        // first keeps the array from being read out of bounds.
        const bool inside = ref.entry.page >= 0 && ref.entry.page < atlas->pages.count;
        ASSERT_EQ(ref.page, inside ? atlas->pages.data[ref.entry.page] : nullptr);
      }
    } else {
      ASSERT_EQ(atlasFind(key), nullptr);
    }
    ASSERT_EQ(atlasMapCreate(), 1); // destroys what loaded, unloading its pages
    ASSERT_EQ(textureCount(), texturesBefore) << "no page outlives its atlas";
  }
  // Were every file refused, or every file loaded, one branch above would never have run.
  EXPECT_GT(loaded, 0);
  EXPECT_LT(loaded, kMutations);
}

} // namespace
