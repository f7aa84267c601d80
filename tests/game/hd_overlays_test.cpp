// The overlay configuration from a tree and 4 x 4 PNGs through the engine's decoder: the
// 92 palette-fade variants against a hand table, the language filter, and the refusals
// (an oversized image, a region outside the picture, a name leaving the base folder, a
// missing file, a malformed group).
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/data/datatree.h"
#include "foundation/data/datatree_writer.h"
#include "game/hd/overlays.h"
#include "tests/game/hd_fixture.h"

namespace {

// Builds overlay trees in memory beside real PNG files in the test folder, so each test can vary
// one property of an overlay and read the resulting global list and the debug lines.
class HdOverlays : public hdtest::HdTest {
protected:
  void SetUp() override {
    HdTest::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(m_folder + "/Detectors");
    // One colour all over: red 255 (level 7), green 100 (level 2), blue 0.
    texturetest::Picture p{4, 4, std::vector<uint8_t>(64)};
    for (int i = 0; i < 16; ++i) {
      p.rgba[i * 4] = 255;
      p.rgba[i * 4 + 1] = 100;
      p.rgba[i * 4 + 2] = 0;
      p.rgba[i * 4 + 3] = 255;
    }
    ASSERT_TRUE(testsupport::writeFileBytes(m_folder + "/Detectors/small.png", texturetest::writePng(p)));
    // 321 is one pixel over the allowed width, while the height of 2 is well within range, so
    // width alone causes the refusal.
    ASSERT_TRUE(testsupport::writeFileBytes(m_folder + "/Detectors/wide.png",
                                            texturetest::writePng(texturetest::pattern(321, 2, true))));
    tree = dataTreeNodeCreate();
    // The log is shared between tests, and the refusal test counts its lines exactly.
    rendertest::debugLines().clear();
  }
  // The overlay list is global and would carry over into the next test; the tree belongs to the
  // fixture and is destroyed here.
  void TearDown() override {
    overlaysClear();
    dataTreeNodeDestroy(tree);
    HdTest::TearDown();
  }
  // Writes a pair as two unnamed integer children, whose order gives them their meaning: x then y,
  // or width then height.
  static void ints(DataTreeNode* parent, const char* name, int32_t a, int32_t b) {
    DataTreeNode* n = parent->addChild(name);
    for (int32_t v : {a, b}) {
      DataTreeNode* c = n->addUnnamedChild();
      c->type = DATA_TREE_INT;
      c->number = v;
    }
  }
  static void group(DataTreeNode* overlay, const char* name, const char* image, int32_t x, int32_t y, int32_t w, int32_t h) {
    DataTreeNode* g = overlay->addChild(name);
    ints(g, "TL", x, y);
    ints(g, "Size", w, h);
    g->addChild("Image")->setText(image);
  }
  // The image argument reaches Detection alone, while the position goes to both groups. A null
  // language leaves the Lang child out altogether. The node is returned so that a test can add
  // further children.
  DataTreeNode* overlay(const char* name, const char* lang, const char* image = "small", int32_t x = 10, int32_t y = 20) {
    DataTreeNode* o = tree->addChild(name);
    if (lang) o->addChild("Lang")->setText(lang);
    group(o, "Detection", image, x, y, 4, 4);
    group(o, "Replacement", "small", x, y, 4, 4);
    return o;
  }
  // Copies the names in list order, so comparisons check the order as well as the contents.
  static std::vector<std::string> names() {
    std::vector<std::string> out;
    const GrowArray<OverlayRecord>& list = overlaysList();
    for (int32_t i = 0; i < list.count; ++i) out.emplace_back(list.data[i].name);
    return out;
  }
  DataTreeNode* tree = nullptr;
};

TEST_F(HdOverlays, VariantsFollowThePaletteFadeAndNeverPassLevelSeven) {
  // The child carries no value; its presence alone sets forceCallback.
  overlay("Logo", nullptr)->addChild("ForceCallback");
  overlaysLoadFromTree(tree, 0);
  // Fatal on a wrong count, because the first record is read next.
  ASSERT_EQ(overlaysList().count, 1);
  const OverlayRecord& r = overlaysList().data[0];
  EXPECT_EQ(r.forceCallback, 1);
  EXPECT_EQ(r.detection.width, 4);
  EXPECT_EQ(r.detection.x, 10);
  EXPECT_EQ(r.detection.sizeH, 4);
  struct Row {
    int32_t j;
    uint32_t pixel;
  };
  // Worked by hand from the levels r 7, g 2, b 0.
  for (const Row& row : {Row{1, 0xFF4800}, Row{10, 0x914800}, Row{23, 0x000000}, Row{24, 0x000000}, Row{46, 0xFF4800},
                         Row{47, 0x000000}, Row{69, 0xFF6D00}, Row{92, 0xFF4824}}) {
    // Variants lie one after another, 16 pixels each, and are numbered from 1, so variant 10
    // starts at pixel 144. A level becomes level * 255 / 7 rounded down: 4 gives 145 (0x91) and 2
    // gives 72 (0x48).
    const uint32_t* v = r.detection.variants + size_t(row.j - 1) * 16;
    // The source is one flat colour, so the first and last pixels must agree; a wrong stride
    // between variants would show here.
    EXPECT_EQ(v[0], row.pixel) << "variant " << row.j;
    EXPECT_EQ(v[15], row.pixel) << "variant " << row.j;
  }
  // Goes through every variant and channel at full input, where a raised level would be the first
  // to pass 255.
  for (int32_t j = 1; j <= OVERLAY_VARIANTS; ++j) {
    for (int32_t c = 0; c < 3; ++c) EXPECT_LE(overlayVariantChannel(j, c, 255), 255u);
  }
  EXPECT_EQ(overlayVariantChannel(46, 0, 255), 255u) << "level 8 clamped to 7";
  EXPECT_EQ(overlayVariantChannel(92, 2, 255), 255u);
}

TEST_F(HdOverlays, LanguageFiltersFraAndEng) {
  overlay("French", "FRA");
  overlay("English", "ENG");
  overlay("Always", nullptr);
  overlay("Other", "DEU");
  struct Row {
    int32_t language;
    std::vector<std::string> names;
  };
  // Language 0 keeps ENG, 1 and 27 keep FRA, and 5 keeps neither. An overlay marked DEU passes in
  // every row, just as one with no language does.
  for (const Row& row : {Row{0, {"English", "Always", "Other"}}, Row{1, {"French", "Always", "Other"}},
                         Row{27, {"French", "Always", "Other"}}, Row{5, {"Always", "Other"}}}) {
    // Emptied before each load so that a row's names come from its own language alone.
    overlaysClear();
    overlaysLoadFromTree(tree, row.language);
    EXPECT_EQ(names(), row.names) << row.language;
  }
}

TEST_F(HdOverlays, BadImagesAndRegionsAreRefusedWithALine) {
  overlay("Wide", nullptr, "wide");
  // The image itself is valid, but 318 + 4 = 322 passes the right edge at 320.
  overlay("Outside", nullptr, "small", 318, 0);
  // Seen from the Detectors folder this path leads to a file that exists, so the refusal has to
  // come from the form of the name and not from a failed read.
  overlay("Escape", nullptr, "../Detectors/small");
  overlay("Missing", nullptr, "none");
  tree->addChild("Empty");
  // Placed last to show that the five refusals before it do not stop the load.
  overlay("Good", nullptr);
  overlaysLoadFromTree(tree, 0);
  EXPECT_EQ(names(), std::vector<std::string>{"Good"});
  const std::vector<std::string>& lines = rendertest::debugLines();
  // One line for each refused overlay, in tree order, even where both of its groups are at fault
  // as in Outside. The count is fatal because the lines are indexed below.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[0].find("321 x 2, larger than the 320 x 240 picture"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("outside the 320 x 240 picture"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("not a plain name"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("cannot be read"), std::string::npos) << lines[3];
  EXPECT_NE(lines[4].find("needs TL, Size and Image"), std::string::npos) << lines[4];
}

TEST_F(HdOverlays, VariantsStopAtTheMemoryBudget) {
  // 4 x 4 x 4 bytes x 92 per image, two images per overlay.
  const uint64_t perOverlay = 2ull * 16 * 4 * OVERLAY_VARIANTS;
  const uint64_t budget = 1u << 20;
  // One overlay takes 2 * 16 * 4 * 92 = 11776 bytes, so 89 fit into 1048576 with 512 bytes to
  // spare.
  const uint64_t fit = budget / perOverlay;
  char name[32];
  // Three more than fit, so the load has to stop on the budget and not at the end of the tree.
  for (uint64_t i = 0; i < fit + 3; ++i) {
    std::snprintf(name, sizeof name, "O%llu", static_cast<unsigned long long>(i));
    overlay(name, nullptr);
  }
  overlaysLoadFromTree(tree, 0, budget);
  EXPECT_EQ(uint64_t(overlaysList().count), fit);
  EXPECT_FALSE(rendertest::debugLines().empty());
  EXPECT_NE(rendertest::debugLines().back().find("budget"), std::string::npos);
}

// Both the null tree and the absent file must leave the list empty without failing.
TEST_F(HdOverlays, NoTreeLoadsNothing) {
  overlaysLoadFromTree(nullptr, 0);
  overlaysLoadConfig(); // no "Overlays" tree in the folder
  EXPECT_EQ(overlaysList().count, 0);
}

} // namespace

namespace {

// Trees read from the folder as start-up reads them: Scripts\<name>.eds.
class HdConfigFiles : public hdtest::HdTest {
protected:
  // Trees read from the folder stay in a cache that outlives the test, so it is cleared before
  // another test uses the same tree names.
  void TearDown() override {
    overlaysClear();
    dataTreeCacheClear();
    HdTest::TearDown();
  }
  // Compiles the text to the binary form first, so a mistake in a test's tree text fails here with
  // the compiler's message.
  void writeTree(const char* name, const std::string& text) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(edsWriterCompileText(text, &image, &error)) << error;
    std::filesystem::create_directories(m_folder + "/Scripts");
    ASSERT_TRUE(testsupport::writeFileBytes(m_folder + "/Scripts/" + name + ".eds", image));
  }
};

TEST_F(HdConfigFiles, RomHackerConfigKeepsTheHashesOfWhatIsThere) {
  int32_t h[3];
  hdLoadRomHackerConfig();
  hdRomHackerConfigHashes(h);
  // The OR is zero when all three hashes are zero, so one check covers them.
  EXPECT_EQ(h[0] | h[1] | h[2], 0) << "no tree: empty values";
  EXPECT_EQ(gameSessionPairs.stageNumber, 0) << "the stage is still set up";
  // Cleared so that the second load looks in the folder again, where the file has since been
  // written.
  dataTreeCacheClear();
  // Leaves out the entry behind the middle hash, so the test also shows that a gap does not shift
  // the third one.
  writeTree("ROMHackerConfig", "Canvas text \"ZVWide\"\nShader text \"sh_blend_color\"\n");
  hdLoadRomHackerConfig();
  hdRomHackerConfigHashes(h);
  EXPECT_EQ(h[0], nameHash("ZVWide"));
  EXPECT_EQ(h[1], 0) << "a missing child";
  EXPECT_EQ(h[2], nameHash("sh_blend_color"));
}

TEST_F(HdConfigFiles, OverlaysLoadFromTheirTreeFile) {
  std::filesystem::create_directories(m_folder + "/Detectors");
  ASSERT_TRUE(testsupport::writeFileBytes(m_folder + "/Detectors/logo.png",
                                          texturetest::writePng(texturetest::pattern(4, 4, true))));
  // The image is named without folder or extension, and the loader finds it as Detectors/logo.png.
  // The name of the top node becomes the name of the overlay.
  writeTree("Overlays",
            "Logo group\n"
            "  Detection group\n"
            "    TL group\n      - int 1\n      - int 2\n"
            "    Size group\n      - int 4\n      - int 4\n"
            "    Image text \"logo\"\n"
            "  Replacement group\n"
            "    TL group\n      - int 1\n      - int 2\n"
            "    Size group\n      - int 4\n      - int 4\n"
            "    Image text \"logo\"\n");
  overlaysLoadConfig();
  ASSERT_EQ(overlaysList().count, 1);
  EXPECT_STREQ(overlaysList().data[0].name, "Logo");
  // The second number under TL is y, so 2 here shows that the pair was read in order.
  EXPECT_EQ(overlaysList().data[0].detection.y, 2);
  // This tree has no ForceCallback child, so the flag stays 0.
  EXPECT_EQ(overlaysList().data[0].forceCallback, 0);
}

} // namespace
