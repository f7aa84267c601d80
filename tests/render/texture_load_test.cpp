// Textures by name on llvmpipe: the extension search, localized and absolute-path loads,
// each image kind drawn back texel-exact, the corruption table, the mip chain, and the
// full map. Every load case runs from loose files and from the same files in a compressed,
// encrypted package.
// Cases still wanted: a texture reloaded from a package entry that changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "foundation/archive/archive_internal.h"
#include "foundation/archive/archive_writer.h"
#include "foundation/text/name_hash.h"
#include "tests/render/texture_fixture.h"
#include "foundation/debug/miss_report.h"

using namespace texturetest;
using rendertest::debugLines;

namespace {

// The parameter of every TextureLoad case: the same test body runs once with its files loose on
// disk and once with them in a mounted package, so both sources must give the same result.
enum class Source { Loose, Package };

// Used only by these tests; never a real package's password.
const char* const kPassword = "Texture-Pw7";

class TextureLoad : public TextureTest, public ::testing::WithParamInterface<Source> {
protected:
  void SetUp() override {
    TextureTest::SetUp();
    // A failed ASSERT inside the base SetUp only returns from that function, so it has to be
    // checked here before going on without a device or texture manager.
    if (HasFatalFailure()) return;
    useScratchShaders({});
    ASSERT_EQ(shaderProgramsCreate(), 17);
    registerInstanceColour();
    debugLines().clear();
  }
  // Runs even when SetUp or the test body stopped early, so the package is released only if
  // ready() got as far as mounting it. It goes before the base TearDown, which shuts the texture
  // manager down.
  void TearDown() override {
    if (m_mounted) {
      archiveUnmountToc(nameHash("AR"));
      archiveUnloadData(nameHash("AR"));
      archiveSetPassword(nullptr);
    }
    TextureTest::TearDown();
  }

  // A file of the test's content: written beside the program (loose) or kept for the
  // package.
  void put(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The ASSERT below leaves only put(), not the calling test. Names are relative, so files land
    // in the current directory.
    if (GetParam() == Source::Loose) {
      std::filesystem::path path(name);
      // A bare name such as "a.png" has an empty parent path, and there is no folder to create for
      // it.
      if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
      ASSERT_TRUE(testsupport::writeFileBytes(name, bytes)) << name;
      return;
    }
    ArchiveWriterItem item;
    item.name = name;
    // Package entries are named with backslashes: "Lang/eng/c.png" is stored as "Lang\eng\c.png".
    // Tests can therefore write one name for both sources.
    std::replace(item.name.begin(), item.name.end(), '/', '\\');
    item.content = bytes;
    item.compress = true;
    item.encrypt = true;
    // Only collected here. Nothing can be loaded from the package until ready() has built it.
    m_items.push_back(item);
  }
  // Builds and mounts the package (package runs); loose runs have their files already.
  void ready() {
    // Call it after the last put() and before the first load: in a package run, a file put later
    // would not be in the mounted package.
    if (GetParam() == Source::Loose) return;
    const std::string folder = scratch() + "/package/";
    std::filesystem::create_directories(folder);
    ArchiveWriterOutput built;
    std::string error;
    ASSERT_TRUE(archiveWriterBuild(m_items, kPassword, &built, &error)) << error;
    ASSERT_TRUE(archiveWriterSave(built, folder + ARCHIVE_FILE_STEM, &error)) << error;
    // The password must be the one the items were encrypted with, and it is set before mounting.
    archiveSetPassword(kPassword);
    ASSERT_EQ(archiveMountFolder(folder.c_str()), 1);
    // Set last, after the asserts, so TearDown unmounts only what was really mounted.
    m_mounted = true;
  }

  // Checks that t draws back as p. The sizes are asserted first because drawn() makes its target
  // from the texture's own size, while the loop below indexes the result with p's width.
  void expectPicture(ClTexture* t, const Picture& p) {
    ASSERT_TRUE(t);
    ASSERT_EQ(t->width, static_cast<float>(p.width));
    ASSERT_EQ(t->height, static_cast<float>(p.height));
    const std::vector<uint8_t> out = drawn(t);
    for (uint32_t y = 0; y < p.height; ++y) {
      // ASSERT rather than EXPECT, so a wrong picture reports its first differing texel and stops
      // instead of printing one failure per texel.
      for (uint32_t x = 0; x < p.width; ++x) ASSERT_EQ(rendertest::pixelAt(out, p.width, x, y), p.at(x, y)) << x << "," << y;
    }
  }

private:
  std::vector<ArchiveWriterItem> m_items;
  bool m_mounted = false;
};

// Gives the two runs readable suffixes, /Loose and /Package, in place of /0 and /1.
std::string sourceName(const ::testing::TestParamInfo<Source>& info) {
  return info.param == Source::Loose ? "Loose" : "Package";
}

TEST_P(TextureLoad, ANameWithoutExtensionFindsItsFileOnceAndBmpWins) {
  // The different seeds let the last check tell which of both.png and both.bmp was loaded. The BMP
  // picture is opaque because 24-bit texels carry no alpha to compare.
  const Picture png = pattern(4, 3, false, 1), bmp = pattern(4, 3, true, 2);
  put("a.png", writePng(png));
  put("b.png", writePng(png));
  put("both.png", writePng(png));
  put("both.bmp", writeBmp24(bmp));
  ready();
  ClTexture* a = textureLoad("a", 0, 4);
  ASSERT_TRUE(a);
  EXPECT_STREQ(a->name, ".\\a.png");
  EXPECT_EQ(textureFind("a"), a) << "registered under the name without extension";
  EXPECT_EQ(textureFind("A"), a) << "names compare by hash, which folds case";
  EXPECT_EQ(textureLoad("a", 0, 4), a) << "a second call returns the same texture";
  EXPECT_EQ(textureCount(), 1);
  expectPicture(a, png);

  ClTexture* b = textureLoad("b.png", 0, 4);
  ASSERT_TRUE(b) << "a name that carries its extension loads that very file";
  EXPECT_STREQ(b->name, ".\\b.png");

  ClTexture* both = textureLoad("both", 0, 4);
  ASSERT_TRUE(both);
  EXPECT_STREQ(both->name, ".\\both.bmp") << "extension order: .bmp, .png, .tga";
  expectPicture(both, bmp);
  EXPECT_EQ(archiveEntriesUsed(), 0) << "entries are closed once the textures are made";
}

// recordMiss has no context argument, so what it sees has to go into a global.
std::vector<std::string> g_misses;
void recordMiss(const char* kind, const char* name) { g_misses.push_back(std::string(kind) + " " + name); }

TEST_P(TextureLoad, AMissingNameIsReportedAsATextureMissAndAFoundOneNot) {
  put("a.png", writePng(pattern(4, 3, false, 1)));
  ready();
  // Both parameter runs can share one process, so entries left by the first must go.
  g_misses.clear();
  missSetObserver(recordMiss);
  EXPECT_TRUE(textureLoad("a", 0, 4));
  EXPECT_EQ(g_misses, std::vector<std::string>{}) << "the extension probes and the hit report nothing";
  EXPECT_FALSE(textureLoad("nothing", 0, 4));
  // Removed before the final comparison so later tests do not record into g_misses. The checks in
  // between are EXPECTs, so a failure there still reaches this line.
  missSetObserver(nullptr);
  EXPECT_EQ(g_misses, std::vector<std::string>{"texture nothing"});
}

TEST_P(TextureLoad, ALocalizedNameLoadsFromTheLanguageFolderOnce) {
  pathsSetLanguageFolder();
  ASSERT_STREQ(pathsLanguageFolder(), ".\\Lang\\eng\\");
  const Picture p = pattern(3, 5, false, 4);
  put("Lang/eng/c.png", writePng(p));
  ready();
  ClTexture* c = textureLoadLocalized("c");
  ASSERT_TRUE(c);
  EXPECT_STREQ(c->name, ".\\Lang\\eng\\c.png");
  EXPECT_EQ(c->texture->desc().mipLevels, 1u) << "localized textures have one level";
  // With the file gone, a second load could not succeed by reading it again. The package stays
  // mounted, so there the equal pointer is the evidence.
  if (GetParam() == Source::Loose) std::filesystem::remove("Lang/eng/c.png");
  EXPECT_EQ(textureLoadLocalized("c"), c) << "the second call reads nothing";
  EXPECT_EQ(textureCount(), 1);
  expectPicture(c, p);
  // No c.png exists in the base folder, so this can succeed only because the localized load
  // registered the bare name "c".
  EXPECT_EQ(textureLoad("c", 0, 4), c) << "one map for both folders";
}

// One image kind: the writer for it and whether its picture must be opaque because the format
// drops alpha. The row's name also serves as a folder, which keeps the two k.tga files apart.
struct KindRow {
  const char* name;
  const char* file;
  std::vector<uint8_t> (*write)(const Picture&);
  bool opaque;
};

// Fixes the origin argument so that the writer fits KindRow's one-argument function pointer.
std::vector<uint8_t> tgaTopLeft(const Picture& p) { return writeTgaRle(p, true); }
std::vector<uint8_t> tgaBottomLeft(const Picture& p) { return writeTgaRle(p, false); }

const KindRow kKinds[] = {
    {"Png", "k.png", writePng, false},
    {"Bmp24", "k.bmp", writeBmp24, true},
    {"TgaRleTopLeft", "k.tga", tgaTopLeft, false},
    {"TgaRleBottomLeft", "k.tga", tgaBottomLeft, false},
};

TEST_P(TextureLoad, EveryKindDrawsBackTexelExact) {
  for (const KindRow& row : kKinds) {
    SCOPED_TRACE(row.name);
    // Texels 0 to 3 of row 2 are made equal. The TGA writer then emits a run packet of 4 and a raw
    // packet of 3 for that row, and raw packets elsewhere.
    Picture p = pattern(7, 5, row.opaque, 3);
    // Runs of equal texels so the run-length packets are used too.
    for (uint32_t x = 0; x < 4; ++x) std::memcpy(&p.rgba[(2 * 7 + x) * 4], &p.rgba[2 * 7 * 4], 4);
    put(std::string(row.name) + "/" + row.file, row.write(p));
  }
  ready();
  for (const KindRow& row : kKinds) {
    SCOPED_TRACE(row.name);
    // Must repeat the steps of the first loop exactly, since this is the expected picture for the
    // file written there.
    Picture p = pattern(7, 5, row.opaque, 3);
    for (uint32_t x = 0; x < 4; ++x) std::memcpy(&p.rgba[(2 * 7 + x) * 4], &p.rgba[2 * 7 * 4], 4);
    // Loaded by the name without extension and with a single level, which is all that a 1:1 draw
    // needs.
    ClTexture* t = textureLoad((std::string(row.name) + "/k").c_str(), 1, 4);
    expectPicture(t, p);
  }
}

// Bytes of a PNG whose header claims w x h (the decoder reads no further before refusing).
std::vector<uint8_t> pngClaiming(uint32_t w, uint32_t h) {
  std::vector<uint8_t> v = writePng(pattern(2, 2, false));
  // Stores x with its high byte first, as PNG does: 20000 (0x4E20) becomes 00 00 4E 20. The width
  // field starts at byte 16, after the 8-byte signature and the chunk's length and type; the
  // height follows at 20.
  auto be32 = [&](size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (24 - 8 * i));
  };
  be32(16, w);
  be32(20, h);
  return v;
}

// One file that must be refused. absent marks a row whose file is not written at all, as opposed
// to one written with zero bytes.
struct BadRow {
  const char* name;
  std::vector<uint8_t> bytes;
  bool absent;
};

std::vector<BadRow> badRows() {
  const std::vector<uint8_t> png = writePng(pattern(8, 8, false));
  std::vector<uint8_t> corrupt = png;
  for (size_t i = 40; i < corrupt.size() - 12; ++i) corrupt[i] ^= 0x5A; // the compressed rows
  std::vector<uint8_t> bmpZeroWide = writeBmp24(pattern(2, 2, true));
  // The BMP width is the 4-byte field at offset 18: 14 bytes of file header, then the info
  // header's own size field.
  std::memset(&bmpZeroWide[18], 0, 4);
  std::vector<uint8_t> bmpTruncated = writeBmp24(pattern(9, 9, true));
  // The header still promises nine rows of 28 bytes. The file shrinks from 306 to 153 bytes, which
  // leaves 99 bytes of texels, a little over three rows.
  bmpTruncated.resize(bmpTruncated.size() / 2);
  std::vector<uint8_t> bmpHuge = writeBmp24(pattern(2, 2, true));
  bmpHuge[18] = 0x01;
  bmpHuge[19] = 0x40; // 16385 wide
  bmpHuge[20] = 0x00;
  // TruncatedHeader's 20 bytes end just after the PNG width, before the height. Over256MiB has
  // sides that are each within 16384 but needs 16384 * 8192 * 4 bytes, which is 512 MiB, so it
  // tests the total size rather than a side.
  return {
      {"Absent", {}, true},
      {"ZeroBytes", {}, false},
      {"TruncatedHeader", std::vector<uint8_t>(png.begin(), png.begin() + 20), false},
      {"TruncatedRows", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), false},
      {"CorruptRows", corrupt, false},
      {"Wide20000x4", pngClaiming(20000, 4), false},
      {"ZeroHeight", pngClaiming(4, 0), false},
      {"Over256MiB", pngClaiming(16384, 8192), false},
      {"BmpZeroWidth", bmpZeroWide, false},
      {"BmpTruncated", bmpTruncated, false},
      {"BmpSideOver16384", bmpHuge, false},
      {"UnknownKind", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}, false},
      {"Text", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, false},
  };
}

TEST_P(TextureLoad, BadFilesGiveNullAndRegisterNothing) {
  const std::vector<BadRow> rows = badRows();
  for (const BadRow& row : rows) {
    // Every row gets a .png name, the BMP and text rows included, so the extension does not tell
    // what the bytes are.
    if (!row.absent) put(std::string("bad/") + row.name + ".png", row.bytes);
  }
  put("bad/placeholder.bin", {1}); // keeps the folder in both sources
  ready();
  for (const BadRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string name = std::string("bad/") + row.name;
    EXPECT_EQ(textureLoad(name.c_str(), 0, 4), nullptr);
    EXPECT_EQ(textureFind(name.c_str()), nullptr);
    EXPECT_EQ(textureLoadLooseFile(name.c_str(), nullptr), nullptr);
  }
  // After all the refusals, no texture, archive entry or file record may remain in use; a failure
  // path that forgot to close its source would show here.
  EXPECT_EQ(textureCount(), 0);
  EXPECT_EQ(archiveEntriesUsed(), 0);
  EXPECT_EQ(fileRecordsUsed(), 0);
}

TEST_P(TextureLoad, NamesThatClimbOutOfTheBaseFolderAreRefused) {
  const Picture p = pattern(2, 2, false);
  put("inside.png", writePng(p));
  ready();
  ASSERT_EQ(textureLoadLooseFile("../inside", nullptr), nullptr);
  // Resolved as a path, this would lead to the existing inside.png. A null result therefore means
  // the name was refused, not that the file was missing.
  EXPECT_EQ(textureLoad("x\\..\\inside", 0, 4), nullptr);
  EXPECT_EQ(textureLoad("..", 0, 4), nullptr);
  EXPECT_TRUE(textureLoad("inside", 0, 4)) << "the same file by its own name";
}

INSTANTIATE_TEST_SUITE_P(Render, TextureLoad, ::testing::Values(Source::Loose, Source::Package), sourceName);

// [SECTION] Loose files only

class TextureLoose : public TextureTest {
protected:
  // The same preparation as TextureLoad without the package part, for tests that need files on
  // disk or manage their own.
  void SetUp() override {
    TextureTest::SetUp();
    if (HasFatalFailure()) return;
    useScratchShaders({});
    ASSERT_EQ(shaderProgramsCreate(), 17);
    registerInstanceColour();
    debugLines().clear();
  }
};

TEST_F(TextureLoose, AnAbsolutePathLoadsUnderItsAliasAndThePrefixComesBack) {
  const std::string outside = testsupport::makeScratchDir("texture_outside");
  ASSERT_FALSE(outside.empty());
  const Picture p = pattern(5, 4, false, 9);
  ASSERT_TRUE(testsupport::writeFileBytes(outside + "/glyph.png", writePng(p)));
  // Only the first 4 of the 8 signature bytes, so the file opens but cannot be decoded.
  ASSERT_TRUE(testsupport::writeFileBytes(outside + "/broken.png", {0x89, 'P', 'N', 'G'}));
  // Kept to compare with after each load, successful or not: a prefix left pointing at the outside
  // folder would send later loads by name there.
  const std::string prefix = textureRootPrefix();
  ASSERT_EQ(prefix, pathsBaseFolder());

  ClTexture* t = textureLoadFromAbsolutePath((outside + "/glyph.png").c_str(), "texButton-12345");
  ASSERT_TRUE(t);
  EXPECT_EQ(textureFind("texButton-12345"), t);
  EXPECT_EQ(textureRootPrefix(), prefix);
  EXPECT_EQ(textureLoadFromAbsolutePath((outside + "/glyph.png").c_str(), "texButton-12345"), t);
  const std::vector<uint8_t> out = drawn(t);
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t x = 0; x < p.width; ++x) ASSERT_EQ(rendertest::pixelAt(out, p.width, x, y), p.at(x, y));
  }

  // The failing loads use aliases of their own, because "texButton-12345" is already registered
  // and would return the existing texture.
  EXPECT_EQ(textureLoadFromAbsolutePath((outside + "/broken.png").c_str(), "texButton-1"), nullptr);
  EXPECT_EQ(textureRootPrefix(), prefix) << "restored after a failed load";
  EXPECT_EQ(textureLoadFromAbsolutePath((outside + "/absent.png").c_str(), "texButton-2"), nullptr);
  EXPECT_EQ(textureRootPrefix(), prefix);
  EXPECT_EQ(textureCount(), 1);
  // The error_code overload keeps a failed clean-up from throwing out of the test.
  std::error_code ec;
  std::filesystem::remove_all(outside, ec);
}

TEST_F(TextureLoose, AFullChainHoldsTheBoxAveragesOfEachLevel) {
  // Values chosen so that sums of 2 (mod 4) and odd pairs show the rounding.
  Picture p{5, 3, std::vector<uint8_t>(5 * 3 * 4)};
  // Column 4 and row 2 hold values of 200 and more, so a filter that wrongly took them in would
  // move the averages clearly.
  const uint8_t red[3][5] = {{10, 11, 20, 22, 250}, {12, 13, 21, 24, 251}, {200, 201, 202, 203, 204}};
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 5; ++x) {
      uint8_t* t = &p.rgba[(y * 5 + x) * 4];
      t[0] = red[y][x];
      t[1] = static_cast<uint8_t>(255 - red[y][x]);
      t[2] = static_cast<uint8_t>(x * 60);
      t[3] = static_cast<uint8_t>(y * 100 + 1);
    }
  }
  ASSERT_TRUE(testsupport::writeFileBytes("m.png", writePng(p)));
  ClTexture* t = textureLoad("m", 0, 4);
  ASSERT_TRUE(t);
  // Each side is halved rounding down, but not below 1: 5 becomes 2 then 1, and 3 becomes 1 and
  // stays there.
  ASSERT_EQ(t->texture->desc().mipLevels, 3u) << "5x3, 2x1, 1x1";
  ASSERT_EQ(t->view->desc().mipLevels, 3u);
  EXPECT_EQ(readLevel(t, 0), p.rgba);
  // Level 1 (2x1): the 2x2 blocks at x 0-1 and 2-3 of rows 0-1; column 4 and row 2 do not
  // contribute.
  const std::vector<uint8_t> level1 = readLevel(t, 1);
  // Worked out channel by channel, rounding half up:
  //   texel 0: red (10+11+12+13+2)/4 = 12; green (245+244+243+242+2)/4 = 244;
  //            blue (0+60+0+60+2)/4 = 30; alpha (1+1+101+101+2)/4 = 51
  //   texel 1: red (20+22+21+24+2)/4 = 22; green (235+233+234+231+2)/4 = 233;
  //            blue (120+180+120+180+2)/4 = 150; alpha 51
  const std::vector<uint8_t> expected1 = {12, 244, 30, 51, 22, 233, 150, 51};
  EXPECT_EQ(level1, expected1);
  // Level 2 (1x1) from a one-texel-thick level: the mean of its two texels.
  const std::vector<uint8_t> expected2 = {17, 239, 90, 51};
  // Red (12+22+1)/2 = 17, green (244+233+1)/2 = 239, blue (30+150+1)/2 = 90, alpha (51+51+1)/2 =
  // 51, with the fraction dropped. Green is the channel that shows the rounding up, from 238.5.
  EXPECT_EQ(readLevel(t, 2), expected2);

  ClTexture* single = textureLoadLooseFile("m.png", "m-single");
  ASSERT_TRUE(single);
  EXPECT_EQ(single->texture->desc().mipLevels, 3u) << "loose files load their full chain";
  // The same file is already loaded as "m" with three levels. "m.png" has to count as a different
  // name, or this call would return that texture.
  ClTexture* one = textureLoad("m.png", 1, 4);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->texture->desc().mipLevels, 1u) << "singleMip";
}

struct FilterRow {
  const char* name;
  uint32_t width, height;
  std::vector<uint8_t> red; // of the source level, row by row
  std::vector<uint8_t> want;
};

// Needs no renderer fixture, as the filter works on plain memory.
class TextureBoxFilter : public ::testing::TestWithParam<FilterRow> {};

TEST_P(TextureBoxFilter, ThinAndOddLevels) {
  const FilterRow& row = GetParam();
  std::vector<uint8_t> source(row.red.size() * 4, 0);
  for (size_t i = 0; i < row.red.size(); ++i) source[4 * i] = row.red[i];
  // Filled with 0xEE so that a texel the filter fails to write shows up; no expected value equals
  // 238.
  std::vector<uint8_t> out(row.want.size() * 4, 0xEE);
  textureBoxFilter(source.data(), row.width, row.height, out.data());
  for (size_t i = 0; i < row.want.size(); ++i) EXPECT_EQ(out[4 * i], row.want[i]) << "texel " << i;
}

// The expected values worked out: (1+2+1)/2 = 2; (0+1+1)/2 = 1 and (100+200+1)/2 = 150;
// (0+1+0+1+2)/4 = 1; (4+4+4+4+2)/4 = 4. A side of 1 pairs texels along the other side only.
INSTANTIATE_TEST_SUITE_P(
    Render, TextureBoxFilter,
    ::testing::Values(FilterRow{"ThreeByOneDropsTheThird", 3, 1, {1, 2, 250}, {2}},
                      FilterRow{"OneByFourIsVertical", 1, 4, {0, 1, 100, 200}, {1, 150}},
                      FilterRow{"TwoByTwoRoundsHalfUp", 2, 2, {0, 1, 0, 1}, {1}},
                      FilterRow{"ThreeByThreeDropsTheLastRowAndColumn", 3, 3, {4, 4, 99, 4, 4, 99, 99, 99, 99}, {4}}),
    [](const auto& i) { return std::string(i.param.name); });

// The decoder alone, on the CPU (the sanitizer builds watch every read).
TEST(TextureDecode, EveryShorterPrefixIsRefusedAndMutationsNeverCrash) {
  Picture p = pattern(9, 7, false, 6);
  // Five equal texels in row 3 put a run packet into both TGA files, so prefixes and mutations
  // reach that path too.
  for (uint32_t x = 0; x < 5; ++x) std::memcpy(&p.rgba[(3 * 9 + x) * 4], &p.rgba[3 * 9 * 4], 4);
  const std::vector<uint8_t> files[] = {writePng(p), writeBmp24(p), writeTgaRle(p, true), writeTgaRle(p, false)};
  // A fixed seed gives the same mutations in each run, so a failure can be repeated.
  std::mt19937 random(99);
  for (const std::vector<uint8_t>& file : files) {
    // One image is reused for all decodes of a file, so each refusal must also clear what an
    // earlier success left in it.
    TextureImage image;
    ASSERT_EQ(textureDecode(file.data(), file.size(), 0, &image), TEXTURE_OK);
    // 9x7, 4x3, 2x1, 1x1.
    EXPECT_EQ(image.levels, 4);
    // Starts with the empty input and ends one byte short. For the BMP, that last byte is only row
    // padding, and its absence must still be refused.
    for (size_t n = 0; n < file.size(); ++n) {
      ASSERT_NE(textureDecode(file.data(), n, 0, &image), TEXTURE_OK) << "a prefix of " << n << " of " << file.size();
      EXPECT_EQ(image.levels, 0) << "nothing is left of a failed decode";
    }
    for (int i = 0; i < 400; ++i) {
      std::vector<uint8_t> m = file;
      const int flips = 1 + static_cast<int>(random() % 4);
      for (int f = 0; f < flips; ++f) m[random() % m.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
      if (random() % 3 == 0) m.resize(random() % m.size());
      // A flipped bit may only change a colour, so success is allowed. What it must then keep is a
      // non-zero width and a size within the limit.
      if (textureDecode(m.data(), m.size(), 0, &image) == TEXTURE_OK) {
        EXPECT_GT(image.width, 0u);
        EXPECT_LE(static_cast<uint64_t>(image.width) * image.height * 4, TEXTURE_MAX_BYTES);
      }
    }
  }
}

TEST(TextureChain, LevelCounts) {
  EXPECT_EQ(textureChainLevels(1, 1), 1);
  EXPECT_EQ(textureChainLevels(5, 3), 3);
  // The longer side decides: 1920 can be halved ten times before it reaches 1, which with the full
  // size makes 11 levels.
  EXPECT_EQ(textureChainLevels(1920, 1080), 11);
  EXPECT_EQ(textureChainLevels(16384, 1), 15);
}

TEST_F(TextureLoose, AFullMapRefusesTheNextTextureWithOneLine) {
  ASSERT_TRUE(testsupport::writeFileBytes("one.png", writePng(pattern(1, 1, false))));
  // One file under many aliases fills the map, since each alias takes its own slot. The map counts
  // as full with one slot still unused.
  for (int32_t i = 0; i < TEXTURE_MAP_SLOTS - 1; ++i) {
    const std::string alias = "slot" + std::to_string(i);
    ASSERT_TRUE(textureLoadLooseFile("one", alias.c_str())) << i;
  }
  EXPECT_EQ(textureCount(), TEXTURE_MAP_SLOTS - 1);
  // Drops whatever the filling loop logged, so that the count below covers the two refusals alone,
  // one line for each entry point.
  debugLines().clear();
  EXPECT_EQ(textureLoadLooseFile("one", "one-too-many"), nullptr);
  EXPECT_EQ(textureLoad("one", 0, 4), nullptr);
  EXPECT_EQ(textureCount(), TEXTURE_MAP_SLOTS - 1);
  // ASSERT, because the next line reads element 0.
  ASSERT_EQ(debugLines().size(), 2u);
  EXPECT_NE(debugLines()[0].find("map is full"), std::string::npos) << debugLines()[0];
  EXPECT_TRUE(textureFind("slot7"));
  textureUnload("slot7");
  EXPECT_EQ(textureFind("slot7"), nullptr);
  EXPECT_TRUE(textureLoadLooseFile("one", "one-too-many")) << "a freed slot takes the next texture";
}

TEST_F(TextureLoose, ACubeRequestAndNoDeviceGiveNothing) {
  const std::vector<uint8_t> png = writePng(pattern(2, 2, false));
  // One object goes through all three calls, so the later ones also show what happens to the
  // texture it held before.
  ClTexture t;
  EXPECT_EQ(t.createFromMemory(png.data(), static_cast<uint32_t>(png.size()), "cube", 1, 0), TEXTURE_ERR_CUBE);
  EXPECT_EQ(t.texture, nullptr);
  EXPECT_EQ(t.createFromMemory(png.data(), static_cast<uint32_t>(png.size()), "flat", 0, 0), TEXTURE_OK);
  EXPECT_TRUE(t.texture && t.view);
  // Ten bytes hold the whole PNG signature but only the start of the header chunk.
  EXPECT_EQ(t.createFromMemory(png.data(), 10, "short", 0, 0), TEXTURE_ERR_KIND);
  EXPECT_EQ(t.texture, nullptr) << "a failed decode leaves nothing of the texture before";
  EXPECT_EQ(t.width, 0.0f);
}

} // namespace
