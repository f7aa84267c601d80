// UI atlases loaded with their page textures on llvmpipe: 40 generated images packed by
// atlaspack (run as a user runs it) onto several pages, every entry found by name with
// its page, the texels under its uv rectangle read back from the device equal to its
// trimmed source, and the source rebuilt from the full size and trim offsets. Then the
// alias that used to be read twice, a page that fails, pages outside the file, an empty
// atlas, shut-down, refused files, and flipbook sets resolved to atlas entries.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "platform/file_internal.h"
#include "render/atlas.h"
#include "render/tex_anim.h"
#include "tests/render/file_samples.h"
#include "tests/render/texture_fixture.h"
#include "foundation/debug/miss_report.h"

namespace {

namespace fs = std::filesystem;

// Shared by the packing step and by the loops over entries, so the names run from IM-Gen0 to
// IM-Gen39 and "IM-Gen40" is the first name that is not packed.
constexpr int kImages = 40;
// Handed to atlaspack and used again to turn uv edges into texels. Because 512 is a power of two,
// x / 512 and the product back are exact in float, which lets the tests compare with ==.
constexpr int kPageSize = 512;

// base followed by the decimal i.
std::string numbered(const char* base, int i) {
  std::string name(base);
  name += std::to_string(i);
  return name;
}

std::string entryName(int i) { return numbered("IM-Gen", i); }

// Image i: 1 to 300 pixels a side, odd sizes among them, every channel patterned; every
// third has a clear border of 1-4 pixels whose colour channels are not zero (trimming
// must look at alpha alone), and image 7 is clear all over.
texturetest::Picture generated(int i) {
  texturetest::Picture p;
  // Images 0 and 1 are the fixed extremes, 1x1 and 300x297. The others wrap at 300: image 7 gets 1
  // + 287 = 288 pixels, image 8 gets 1 + 328 % 300 = 29.
  p.width = i == 0 ? 1 : i == 1 ? 300 : 1 + static_cast<uint32_t>(i * 41) % 300;
  p.height = i == 0 ? 1 : i == 1 ? 297 : 1 + static_cast<uint32_t>(i * 59) % 300;
  p.rgba.resize(static_cast<size_t>(p.width) * p.height * 4);
  // Image 3 gets a border of 1 + 3 = 4, image 6 one of 3, image 9 one of 2 and image 12 one of 1.
  // Image 0 is left out because a border would clear its single pixel.
  const uint32_t border = i % 3 == 0 && i > 0 ? 1 + i % 4 : 0;
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t x = 0; x < p.width; ++x) {
      uint8_t* t = p.rgba.data() + (static_cast<size_t>(y) * p.width + x) * 4;
      t[0] = static_cast<uint8_t>(x * 5 + i * 3);
      t[1] = static_cast<uint8_t>(y * 13 + i);
      t[2] = static_cast<uint8_t>((x * y) ^ i);
      // Written as x + border >= width, not x >= width - border, so the unsigned arithmetic cannot
      // wrap when an image is narrower than its border. With border 0 none of the four terms is
      // true.
      const bool clear = x < border || y < border || x + border >= p.width || y + border >= p.height;
      // Alpha outside the border is 1 to 255, never 0, so a pixel is clear only where the border
      // or image 7 makes it so.
      t[3] = i == 7 || clear ? 0 : static_cast<uint8_t>(1 + (x * 3 + y * 7 + i) % 255);
    }
  }
  return p;
}

// The 40 images packed once by atlaspack with --trim into <dir>/TexturesUI/Gen.*.
class PackedAtlas {
public:
  // The function-local static packs on the first call and later calls return the same path. The
  // folder is shared by the tests of this run, so a test that changes files must work on
  // usePackedCopy() instead.
  static const std::string& dir() {
    // Removed at exit, after the last test.
    static const struct Folder {
      std::string path = pack();
      // The error_code form is used because an exception leaving a destructor would end the
      // program.
      ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
      }
    } folder;
    return folder.path;
  }

private:
  // Uses EXPECT, not ASSERT: gtest's ASSERT macros return without a value and do not compile in a
  // function that returns a string. A failure here is therefore reported in whichever test asks
  // for the folder first, and the tests after it get the same folder.
  static std::string pack() {
    const std::string d = testsupport::makeScratchDir("atlasload");
    fs::create_directories(d + "/in");
    for (int i = 0; i < kImages; ++i) {
      EXPECT_TRUE(testsupport::writeFileBytes(d + "/in/" + entryName(i) + ".png", texturetest::writePng(generated(i))));
    }
    // The output folder comes before the input folder. Both output streams go to pack.log inside
    // the scratch folder, so the log stays until exit and is removed with the rest.
    const std::string command = std::string(ATLASPACK_PATH) + " --name Gen --trim --page-size " + std::to_string(kPageSize) + " " + d +
                                "/out " + d + "/in > " + d + "/pack.log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return d;
  }
};

// Gives each test an atlas map and a flipbook registry of its own on top of the device and scratch
// folder of TextureTest.
class AtlasLoad : public texturetest::TextureTest {
protected:
  void SetUp() override {
    TextureTest::SetUp();
    // An ASSERT that fails in the base SetUp returns from that function only, so this has to stop
    // the rest by hand.
    if (HasFatalFailure()) return;
    // The map has to exist before any atlasLoad, which answers 0 without it, as the shut-down test
    // checks.
    ASSERT_EQ(atlasMapCreate(), 1);
    ASSERT_EQ(flipbookSetsInit(), 1);
  }
  void TearDown() override {
    // Flipbook frames are pointers to atlas entries, so the sets go before the atlases. The
    // atlases in turn unload their page textures, so they go before the texture fixture.
    flipbookSetsClear();
    atlasShutdown();
    TextureTest::TearDown();
  }

  // A copy of the packed atlas in this test's scratch folder, made the working folder.
  void usePackedCopy() {
    // Copies the contents of "out", so TexturesUI lies directly under the scratch folder. Pages
    // can then be deleted or files added without touching the shared pack.
    fs::copy(PackedAtlas::dir() + "/out", scratch(), fs::copy_options::recursive);
    useFolder(scratch());
  }

  // The name is only that of the .atf file; the page images are looked up by model.baseName, which
  // may differ. An ASSERT that fails here returns from this helper, not from the test that called
  // it.
  void writeAtlas(const std::string& name, const AtlasWriterAtlas& model) {
    fs::create_directories(scratch() + "/TexturesUI");
    ASSERT_TRUE(testsupport::writeFileBytes(scratch() + "/TexturesUI/" + name + ".atf", filesamples::atlasImage(model)));
    useFolder(scratch());
  }
  // Writes <base>_<page>.png, the name under which a loaded page is registered without its
  // extension. The callers run writeAtlas first, which creates the folder.
  void writePage(const std::string& base, int page) {
    ASSERT_TRUE(testsupport::writeFileBytes(scratch() + "/TexturesUI/" + base + "_" + std::to_string(page) + ".png",
                                            texturetest::writePng(texturetest::pattern(8, 8, true, static_cast<uint32_t>(page)))));
  }

  // Finds the number of the Gen page whose texture the entry points at, or -1 for none of the
  // first 16. The null check matters: textureFind also gives null for a page that is not loaded,
  // and the two nulls would otherwise match as if they were that page.
  static int pageOf(const AtlasEntryRef* ref) {
    for (int p = 0; p < 16; ++p) {
      if (ref->page && ref->page == textureFind(numbered("TexturesUI/Gen_", p).c_str())) return p;
    }
    return -1;
  }
};

// [SECTION] Packed atlases

TEST_F(AtlasLoad, EveryPackedEntryIsFoundWithThePixelsOfItsSource) {
  useFolder(PackedAtlas::dir() + "/out");
  ASSERT_EQ(atlasLoad("TexturesUI/Gen", ATLAS_UI_ALIAS), 1);
  const Atlas* atlas = atlasFind(nameHash(ATLAS_UI_ALIAS));
  ASSERT_NE(atlas, nullptr);
  ASSERT_EQ(atlas->view.entryCount, kImages);
  // With a single page a wrong page index could not show, so the test insists on at least two.
  ASSERT_GE(atlas->pages.count, 2);
  // Each page's level 0, read back from the device once.
  std::vector<std::vector<uint8_t>> pages;
  for (int p = 0; p < atlas->pages.count; ++p) {
    ClTexture* page = atlas->pages.data[p];
    ASSERT_NE(page, nullptr) << p;
    ASSERT_EQ(page, textureFind(numbered("TexturesUI/Gen_", p).c_str()));
    // The uv arithmetic below multiplies by kPageSize and is right only if the page really has
    // that width.
    ASSERT_EQ(page->width, static_cast<float>(kPageSize));
    pages.push_back(readLevel(page, 0));
  }
  int negative = 0, trimmed = 0;
  for (int i = 0; i < kImages; ++i) {
    SCOPED_TRACE(entryName(i));
    const texturetest::Picture source = generated(i);
    // Hashes are signed. The two checks after the loop require some negative and some non-negative
    // ones, so that the lookup is tried with both signs.
    negative += nameHash(entryName(i).c_str()) < 0;
    const AtlasEntryRef* ref = atlasFindEntry(entryName(i).c_str());
    ASSERT_NE(ref, nullptr);
    // Lookup by name alone searches the atlas registered under ATLAS_UI_ALIAS, so both ways must
    // give the very same entry, not just an equal one.
    EXPECT_EQ(ref, atlasFindEntryByHash(nameHash(ATLAS_UI_ALIAS), nameHash(entryName(i).c_str())));
    const AtlasFileEntry& e = ref->entry;
    ASSERT_TRUE(e.page >= 0 && e.page < atlas->pages.count);
    EXPECT_EQ(ref->page, atlas->pages.data[e.page]);
    EXPECT_EQ(e.fullWidth, static_cast<float>(source.width));
    EXPECT_EQ(e.fullHeight, static_cast<float>(source.height));
    // Thirteen images have a border (3, 6 and so on to 39) and image 7 is clear all over, so the
    // bar of more than 5 after the loop shows that trimming took place.
    trimmed += e.width < e.fullWidth;
    // The stored rectangle's texels, from the uv edges.
    const std::vector<uint8_t>& texels = pages[static_cast<size_t>(e.page)];
    // The cast would hide a fraction, so the two ASSERTs below check that the far edges land on
    // whole texels. For example, an edge at texel 37 is stored as 0.072265625, and times 512 that
    // is exactly 37.
    const int x0 = static_cast<int>(e.u0 * kPageSize), y0 = static_cast<int>(e.v0 * kPageSize);
    const int w = static_cast<int>(e.width), h = static_cast<int>(e.height);
    ASSERT_EQ(e.u1 * kPageSize, static_cast<float>(x0 + w)) << "uv edges lie on texel edges";
    ASSERT_EQ(e.v1 * kPageSize, static_cast<float>(y0 + h));
    const int ox = static_cast<int>(e.offsetX), oy = static_cast<int>(e.offsetY);
    int wrong = 0;
    for (uint32_t y = 0; y < source.height; ++y) {
      for (uint32_t x = 0; x < source.width; ++x) {
        const rendertest::Rgba want = source.at(x, y);
        // Signed on purpose: a pixel before the trimmed rectangle gives a negative position
        // instead of a huge unsigned one. With an offset of 4, x = 3 gives -1 and counts as
        // trimmed away, while x = 4 gives 0, the first stored texel.
        const int sx = static_cast<int>(x) - ox, sy = static_cast<int>(y) - oy;
        if (sx >= 0 && sy >= 0 && sx < w && sy < h) {
          const rendertest::Rgba got = rendertest::pixelAt(texels, kPageSize, static_cast<uint32_t>(x0 + sx), static_cast<uint32_t>(y0 + sy));
          // Differences are counted and checked once per image, since an EXPECT for each texel
          // could print tens of thousands of messages.
          wrong += !(got == want);
        } else {
          wrong += want.a != 0; // trimmed away: must have been clear
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "texels that differ from the source";
  }
  EXPECT_GT(negative, 0) << "names with negative hashes are among them";
  EXPECT_LT(negative, kImages);
  EXPECT_GT(trimmed, 5);
  EXPECT_EQ(atlasFindEntry("IM-Gen40"), nullptr);
  EXPECT_EQ(atlasFindEntry(nullptr), nullptr);
  EXPECT_EQ(atlasFindEntryByHash(nameHash("TexturesUI/Gen"), nameHash("IM-Gen1")), nullptr) << "registered under its alias only";
}

// The observer is handed only a kind and a name, with nothing to reach a test's own variables, so
// the list is at namespace scope and the test clears it before use.
std::vector<std::string> g_misses;
void recordMiss(const char* kind, const char* name) { g_misses.push_back(std::string(kind) + " " + name); }

TEST_F(AtlasLoad, AnEntryNotInTheAtlasIsReportedAsAMiss) {
  useFolder(PackedAtlas::dir() + "/out");
  ASSERT_EQ(atlasLoad("TexturesUI/Gen", ATLAS_UI_ALIAS), 1);
  g_misses.clear();
  missSetObserver(recordMiss);
  EXPECT_NE(atlasFindEntry(entryName(0).c_str()), nullptr);
  EXPECT_EQ(g_misses, std::vector<std::string>{}) << "a hit was reported";
  EXPECT_EQ(atlasFindEntry("IM-Gen40"), nullptr);
  // Taken off before the test ends so that later tests do not write into the list. The checks made
  // while it is installed are EXPECTs, which do not return early, so this line is reached even if
  // one of them fails.
  missSetObserver(nullptr);
  EXPECT_EQ(g_misses, std::vector<std::string>{"atlas IM-Gen40"});
}

TEST_F(AtlasLoad, ASecondLoadReadsNothingAlsoUnderTheAlias) {
  usePackedCopy();
  // Only the .atf is copied to the root, without page images beside it. The atlas it registers
  // still has to show the textures of TexturesUI/Gen, which the last check compares.
  fs::copy_file(scratch() + "/TexturesUI/Gen.atf", scratch() + "/Gen.atf");
  ASSERT_EQ(atlasLoad("TexturesUI/Gen", ATLAS_UI_ALIAS), 1);
  ASSERT_EQ(atlasLoad("Gen", nullptr), 1) << "the same pages under a plain name";
  ASSERT_EQ(atlasCount(), 2);
  // Both counters are taken after the two real loads, so anything the rows below read or create
  // shows as a difference. Counting attempts also catches an open that fails.
  const int32_t texturesBefore = textureCount();
  const uint64_t opens = platformFileOpenAttempts();
  struct Row {
    const char* name;
    const char* alias;
  };
  const Row rows[] = {
      {"TexturesUI/Gen", ATLAS_UI_ALIAS}, // the load that used to read the file again
      {"Elsewhere", ATLAS_UI_ALIAS},      // the alias is taken
      {ATLAS_UI_ALIAS, nullptr},          // a name that is a registered key
      {"Gen", nullptr},                   // registered without an alias
      {"Gen", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " as " + (row.alias ? row.alias : "(null)"));
    EXPECT_EQ(atlasLoad(row.name, row.alias), 1);
  }
  EXPECT_EQ(platformFileOpenAttempts(), opens) << "registered means answered without reading";
  EXPECT_EQ(atlasCount(), 2) << "no key is held twice";
  EXPECT_EQ(textureCount(), texturesBefore);
  const int32_t gen = nameHash("Gen"), ui = nameHash(ATLAS_UI_ALIAS);
  const int32_t entry = nameHash("IM-Gen3");
  ASSERT_NE(atlasFindEntryByHash(gen, entry), nullptr);
  EXPECT_EQ(atlasFindEntryByHash(gen, entry)->page, atlasFindEntryByHash(ui, entry)->page) << "one texture for one page name";
}

TEST_F(AtlasLoad, APageThatFailsKeepsItsNumberedSlot) {
  usePackedCopy();
  // Page 1 is removed because it has a neighbour on either side: page 0 must still load, and page
  // 2 must stay at index 2 instead of sliding into the gap.
  ASSERT_TRUE(fs::remove(scratch() + "/TexturesUI/Gen_1.png"));
  // A page that cannot be loaded does not fail the atlas: the load still answers 1 and the slot
  // holds null.
  ASSERT_EQ(atlasLoad("TexturesUI/Gen", ATLAS_UI_ALIAS), 1);
  const Atlas* atlas = atlasFind(nameHash(ATLAS_UI_ALIAS));
  ASSERT_NE(atlas, nullptr);
  ASSERT_GE(atlas->pages.count, 3) << "the packed atlas has a page after the missing one";
  EXPECT_EQ(atlas->pages.data[1], nullptr);
  // Entries met on pages 0, 1 and 2. The checks after the loop require some on each, so neither
  // branch of the loop passes for lack of entries.
  int seen[3] = {0, 0, 0};
  for (int i = 0; i < kImages; ++i) {
    SCOPED_TRACE(entryName(i));
    const AtlasEntryRef* ref = atlasFindEntry(entryName(i).c_str());
    ASSERT_NE(ref, nullptr);
    if (ref->entry.page == 1) {
      EXPECT_EQ(ref->page, nullptr) << "its page failed";
    } else {
      EXPECT_EQ(pageOf(ref), ref->entry.page) << "later pages are not shifted down";
    }
    if (ref->entry.page < 3) ++seen[ref->entry.page];
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
}

TEST_F(AtlasLoad, EntriesOnPagesOutsideTheFileGetNoTexture) {
  AtlasWriterAtlas model;
  model.baseName = "Odd";
  // Two pages make 0 and 1 the valid indices. The entries below try the first index past them, one
  // far past, -1 and the smallest int32.
  model.pageCount = 2;
  model.entries = {filesamples::atlasEntry("OnPage0", 0, 4), filesamples::atlasEntry("OnPage1", 1, 4),
                   filesamples::atlasEntry("OnPage2", 2, 4), filesamples::atlasEntry("OnPage99", 99, 4),
                   filesamples::atlasEntry("OnPageMinus1", -1, 4), filesamples::atlasEntry("OnPageMin", INT32_MIN, 4)};
  writeAtlas("Odd", model);
  writePage("Odd", 0);
  writePage("Odd", 1);
  // With this image on disk, the null page of OnPage2 can come only from the page count and not
  // from a missing file.
  writePage("Odd", 2); // a file the atlas does not name
  ASSERT_EQ(atlasLoad("TexturesUI/Odd", "Odd"), 1);
  // This atlas is registered as "Odd" and not under ATLAS_UI_ALIAS, so its entries are reached by
  // hash pair and not through atlasFindEntry.
  const int32_t odd = nameHash("Odd");
  EXPECT_EQ(atlasFindEntryByHash(odd, nameHash("OnPage0"))->page, textureFind("TexturesUI/Odd_0"));
  EXPECT_EQ(atlasFindEntryByHash(odd, nameHash("OnPage1"))->page, textureFind("TexturesUI/Odd_1"));
  for (const char* name : {"OnPage2", "OnPage99", "OnPageMinus1", "OnPageMin"}) {
    const AtlasEntryRef* ref = atlasFindEntryByHash(odd, nameHash(name));
    // The entry itself is still registered and found; only its texture is null, so code that draws
    // an entry has to allow for a null page.
    ASSERT_NE(ref, nullptr) << name;
    EXPECT_EQ(ref->page, nullptr) << name;
  }
  EXPECT_EQ(textureFind("TexturesUI/Odd_2"), nullptr) << "only the file's pages are loaded";
}

TEST_F(AtlasLoad, AnAtlasWithoutEntriesAnswersNull) {
  // An input folder of its own, kept apart from the output folder and the log, so the packer finds
  // no image in it and still exits with 0.
  fs::create_directories(scratch() + "/empty");
  const std::string command = std::string(ATLASPACK_PATH) + " --name Empty " + scratch() + " " + scratch() + "/empty > " + scratch() + "/log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  useFolder(scratch());
  ASSERT_EQ(atlasLoad("TexturesUI/Empty", ATLAS_UI_ALIAS), 1);
  const Atlas* atlas = atlasFind(nameHash(ATLAS_UI_ALIAS));
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->view.entryCount, 0);
  for (const char* name : {"IM-Gen1", "", "Empty"}) EXPECT_EQ(atlasFindEntry(name), nullptr) << name;
  // The index lookup takes a name hash and answers -1 for an atlas with no entries as well as for
  // a null atlas.
  EXPECT_EQ(atlasEntryIndex(atlas, 0), -1);
  EXPECT_EQ(atlasEntryIndex(atlas, INT32_MIN), -1);
  EXPECT_EQ(atlasEntryIndex(nullptr, 5), -1);
}

TEST_F(AtlasLoad, ShutDownUnloadsEveryPageTexture) {
  usePackedCopy();
  AtlasWriterAtlas model = filesamples::atlasModel(); // base "TexturesUI", 3 pages
  writeAtlas("Second", model);
  // The images are named after the model's base name "TexturesUI", not after the file
  // "Second.atf".
  for (int p = 0; p < 3; ++p) writePage("TexturesUI", p);
  ASSERT_TRUE(textureLoad("TexturesUI/TexturesUI_0", 1, 4) != nullptr) << "loaded before the atlas: the atlas takes it too";
  // Leaves out the texture just loaded, because the atlas takes it over and shut-down unloads it
  // too. Second therefore adds 3 to this figure and not 3 to a count that already holds its page
  // 0.
  const int32_t before = textureCount() - 1;
  ASSERT_EQ(atlasLoad("TexturesUI/Gen", ATLAS_UI_ALIAS), 1);
  ASSERT_EQ(atlasLoad("TexturesUI/Second", ATLAS_UI_FULL_ALIAS), 1);
  // Kept in a local because the atlas is gone after atlasShutdown and its page count could no
  // longer be read.
  const int32_t genPages = atlasFind(nameHash(ATLAS_UI_ALIAS))->pages.count;
  ASSERT_EQ(textureCount(), before + genPages + 3);
  atlasShutdown();
  EXPECT_EQ(textureCount(), before) << "every page texture of both atlases is unloaded";
  for (int p = 0; p < genPages; ++p) EXPECT_EQ(textureFind(numbered("TexturesUI/Gen_", p).c_str()), nullptr) << p;
  for (int p = 0; p < 3; ++p) EXPECT_EQ(textureFind(numbered("TexturesUI/TexturesUI_", p).c_str()), nullptr) << p;
  EXPECT_EQ(atlasCount(), 0);
  // TearDown calls atlasShutdown a second time after this, so shutting down twice has to work.
  EXPECT_EQ(atlasLoad("TexturesUI/Gen", ATLAS_UI_ALIAS), 0) << "no map after shut-down";
}

// [SECTION] Refusals

TEST_F(AtlasLoad, MissingOrDamagedFilesRegisterNothing) {
  // A well-formed image; apart from the empty file, each row takes a copy and damages one thing,
  // so a refusal points at that one check.
  std::vector<uint8_t> image = filesamples::atlasImage();
  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    // True where the refusal writes exactly one debug line. The empty file is refused without one.
    bool reported;
  };
  std::vector<Row> rows;
  rows.push_back({"truncated header", std::vector<uint8_t>(image.begin(), image.begin() + 0x10), true});
  std::vector<uint8_t> past = image;
  // An offset equal to the file size is the first one at which no byte of the table lies inside
  // the file.
  filesamples::put32(past, ATLAS_ENTRY_TABLE_AT, static_cast<uint32_t>(past.size()));
  rows.push_back({"entry table past the end", past, true});
  std::vector<uint8_t> huge = image;
  // The largest positive int32. Times the size of an entry it no longer fits in 32 bits, so a
  // bounds check done in that width would wrap and let it through.
  filesamples::put32(huge, ATLAS_ENTRY_COUNT_AT, 0x7FFFFFFFu);
  rows.push_back({"huge entry count", huge, true});
  std::vector<uint8_t> pages = image;
  filesamples::put32(pages, ATLAS_PAGE_COUNT_AT, 257);
  rows.push_back({"257 pages", pages, true});
  std::vector<uint8_t> climbs = image;
  climbs[ATLAS_NAME_AT] = '.';
  climbs[ATLAS_NAME_AT + 1] = '.';
  rows.push_back({"a base name that climbs out", climbs, true});
  rows.push_back({"an empty file", {}, false});
  fs::create_directories(scratch() + "/TexturesUI");
  useFolder(scratch());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The same name is written again for every row. That works because a refused load registers
    // nothing, so the next one reads the file afresh.
    ASSERT_TRUE(testsupport::writeFileBytes(scratch() + "/TexturesUI/Bad.atf", row.bytes));
    rendertest::debugLines().clear();
    EXPECT_EQ(atlasLoad("TexturesUI/Bad", ATLAS_UI_ALIAS), 0);
    EXPECT_EQ(atlasCount(), 0);
    EXPECT_EQ(textureCount(), 0);
    EXPECT_EQ(rendertest::debugLines().size(), row.reported ? 1u : 0u);
  }
  EXPECT_EQ(atlasLoad("TexturesUI/Missing", ATLAS_UI_ALIAS), 0);
  EXPECT_EQ(atlasLoad("../TexturesUI/Bad", nullptr), 0);
  EXPECT_EQ(atlasLoad("", ATLAS_UI_ALIAS), 0);
  EXPECT_EQ(atlasLoad(nullptr, ATLAS_UI_ALIAS), 0);
  EXPECT_EQ(atlasFindEntry("IM-Button"), nullptr) << "lookups in an atlas that did not load";
  EXPECT_EQ(atlasCount(), 0);
}

// [SECTION] Flipbook sets

class FlipbookLoad : public AtlasLoad {
protected:
  void SetUp() override {
    AtlasLoad::SetUp();
    if (HasFatalFailure()) return;
    AtlasWriterAtlas model;
    model.baseName = "Anim";
    // With no pages there are no images to write, and the entries get null textures. Flipbook sets
    // are built from entries alone, so that is enough here.
    model.pageCount = 0;
    // The number is also passed as the entry's size, so a frame can be recognised by its width:
    // Walk3_224 is 3 wide.
    for (int k = 1; k <= 5; ++k) model.entries.push_back(filesamples::atlasEntry((numbered("Walk", k) + "_224").c_str(), 0, static_cast<float>(k)));
    model.entries.push_back(filesamples::atlasEntry("Walk7_224", 0, 7));
    model.entries.push_back(filesamples::atlasEntry("Still", 0, 9));
    writeAtlas("Anim", model);
    ASSERT_EQ(atlasLoad("TexturesUI/Anim", ATLAS_UI_ALIAS), 1);
  }
  // Fills the struct by position: name, frames per second, loop start, atlas hash, name pattern,
  // frame count, then the durations and their count. The bad rows further down use the same order.
  static FlipbookSetSource source(const char* pattern, int32_t count) {
    return FlipbookSetSource{"Walking", 10.0f, 0, nameHash(ATLAS_UI_ALIAS), pattern, count, nullptr, 0};
  }
};

TEST_F(FlipbookLoad, FramesAreTheAtlasEntriesInOrder) {
  // Frame numbers here count from 1, as in the entry names, whereas flipbookFrameSeconds and the
  // player count from 0. The 2 therefore sets index 1 and the 4 sets index 3, as checked below.
  const FlipbookDuration durations[] = {{2, 0.5f}, {4, 0.25f}};
  // A count of 0 takes frames from number 1 until a name is missing from the atlas.
  FlipbookSetSource s = source("Walk%d_224", 0);
  s.loopStartFrame = 2;
  s.durations = durations;
  s.durationCount = 2;
  FlipbookSet* flipbook = flipbookSetLoad(s);
  ASSERT_NE(flipbook, nullptr);
  EXPECT_EQ(flipbookSetFind("Walking"), flipbook);
  ASSERT_EQ(flipbook->frames.count, 5) << "frames 1-5; 6 is absent, so 7 is not reached";
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(flipbook->frames.data[k - 1], atlasFindEntry((numbered("Walk", k) + "_224").c_str())) << k;
    EXPECT_EQ(flipbook->frames.data[k - 1]->entry.width, static_cast<float>(k));
  }
  EXPECT_EQ(flipbook->frameRate, 10.0f);
  EXPECT_EQ(flipbook->loopStartFrame, 2);
  ASSERT_EQ(flipbook->durations.count, 2);
  EXPECT_EQ(flipbookFrameSeconds(*flipbook, 1, 0.1f), 0.5f);
  EXPECT_EQ(flipbookFrameSeconds(*flipbook, 3, 0.1f), 0.25f);
  // A player steps through it: frame 0 for 0.1 s, frame 1 for 0.5 s.
  TexAnimObject player;
  texAnimInit(&player);
  ASSERT_EQ(texAnimStart(&player, flipbook, TEXANIM_MODE_LOOP, 1), 1);
  // At 10 frames a second frame 0 uses up 0.1 s, which leaves the player 0.05 s into frame 1. The
  // next step brings that to 0.55 s, past frame 1's own 0.5 s, so frame 2 follows with 0.05 s left
  // over.
  texAnimAdvance(&player, 0.15f);
  EXPECT_EQ(player.frame, 1);
  texAnimAdvance(&player, 0.5f);
  EXPECT_EQ(player.frame, 2);
  // Released while the set still exists, since TearDown clears the sets.
  texAnimRelease(&player);
}

TEST_F(FlipbookLoad, ACountTakesThatManyFrames) {
  FlipbookSet* flipbook = flipbookSetLoad(source("Walk%d_224", 3));
  ASSERT_NE(flipbook, nullptr);
  EXPECT_EQ(flipbook->frames.count, 3);
  EXPECT_EQ(flipbook->frames.data[2], atlasFindEntry("Walk3_224"));
}

TEST_F(FlipbookLoad, BadSourcesRegisterNothing) {
  struct Row {
    const char* what;
    FlipbookSetSource source;
  };
  const int32_t ui = nameHash(ATLAS_UI_ALIAS);
  // A real duration for the row with count -1, so that the row is refused for its count and not
  // for a missing pointer.
  const FlipbookDuration one = {1, 0.1f};
  // Each row spoils one field of a source that would otherwise load. Count 7 fails because Walk6
  // is absent. "Still" names an existing entry, so it fails only for having no number. Loop start
  // 5 is the first index past the five frames 0 to 4.
  const Row rows[] = {
      {"a frame missing inside the count", {"Walking", 10.0f, 0, ui, "Walk%d_224", 7, nullptr, 0}},
      {"no first frame", {"Walking", 10.0f, 0, ui, "Run%d", 0, nullptr, 0}},
      {"no number in the pattern", {"Walking", 10.0f, 0, ui, "Still", 1, nullptr, 0}},
      {"two numbers", {"Walking", 10.0f, 0, ui, "Walk%d_%d", 1, nullptr, 0}},
      {"another conversion", {"Walking", 10.0f, 0, ui, "Walk%s%d", 1, nullptr, 0}},
      {"a lone percent sign", {"Walking", 10.0f, 0, ui, "Walk%d%", 1, nullptr, 0}},
      {"a null pattern", {"Walking", 10.0f, 0, ui, nullptr, 1, nullptr, 0}},
      {"rate 0", {"Walking", 0.0f, 0, ui, "Walk%d_224", 0, nullptr, 0}},
      {"rate not finite", {"Walking", std::numeric_limits<float>::infinity(), 0, ui, "Walk%d_224", 0, nullptr, 0}},
      {"loop start past the frames", {"Walking", 10.0f, 5, ui, "Walk%d_224", 0, nullptr, 0}},
      {"negative loop start", {"Walking", 10.0f, -1, ui, "Walk%d_224", 0, nullptr, 0}},
      {"negative count", {"Walking", 10.0f, 0, ui, "Walk%d_224", -1, nullptr, 0}},
      {"durations counted but missing", {"Walking", 10.0f, 0, ui, "Walk%d_224", 0, nullptr, 1}},
      {"negative duration count", {"Walking", 10.0f, 0, ui, "Walk%d_224", 0, &one, -1}},
      {"an atlas not loaded", {"Walking", 10.0f, 0, nameHash(ATLAS_UI_FULL_ALIAS), "Walk%d_224", 0, nullptr, 0}},
      {"no name", {"", 10.0f, 0, ui, "Walk%d_224", 0, nullptr, 0}},
      {"a null name", {nullptr, 10.0f, 0, ui, "Walk%d_224", 0, nullptr, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(flipbookSetLoad(row.source), nullptr);
    // Nothing may remain under the name, or the rows after it would be refused as duplicates
    // whatever their own mistake.
    EXPECT_EQ(flipbookSetFind("Walking"), nullptr);
  }
  ASSERT_NE(flipbookSetLoad(source("Walk%d_224", 2)), nullptr);
  EXPECT_EQ(flipbookSetLoad(source("Walk%d_224", 3)), nullptr) << "a name already registered";
  // The refused second set had 3 frames; a count of 2 shows that the first set was neither
  // replaced nor extended.
  EXPECT_EQ(flipbookSetFind("Walking")->frames.count, 2);
}

} // namespace
