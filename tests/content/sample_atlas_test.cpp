// The sample package's two UI atlases as the content build packs them: every image name
// the art lists make (read with artgen's own parser) is found through atlasLoad and
// atlasFindEntry with a page texture, at the size the list gives it; and the title
// screen's frames load as a flipbook set. On the null device.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "render/atlas.h"
#include "render/tex_anim.h"
#include "tests/render/texture_fixture.h"
#include "tools/artgen/artgen.h"

namespace {

// The image names of the art list content/art/<list>.txt.
std::vector<artgen::ArtImage> listImages(const std::string& list) {
  const std::string file = std::string(PELLMORA_SOURCE_DIR) + "/content/art/" + list + ".txt";
  const std::vector<uint8_t> text = testsupport::readFileBytes(file);
  artgen::ArtList parsed;
  std::string error;
  EXPECT_TRUE(artgen::artgenParse(std::string(text.begin(), text.end()), file, parsed, error)) << error;
  return parsed.images;
}

class SampleAtlas : public texturetest::TextureTest {
protected:
  SampleAtlas() : TextureTest(false) {}
  void SetUp() override {
    TextureTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(atlasMapCreate(), 1);
    ASSERT_EQ(flipbookSetsInit(), 1);
    useFolder(PELLMORA_SAMPLE_ATLAS_DIR);
  }
  void TearDown() override {
    flipbookSetsClear();
    atlasShutdown();
    TextureTest::TearDown();
  }

  // Every image of the lists is an entry of the atlas with a page, trimmed inside its
  // full size, which is the list's size.
  void expectEveryImage(const char* alias, const std::vector<std::string>& lists) {
    const int32_t atlasHash = nameHash(alias);
    const Atlas* atlas = atlasFind(atlasHash);
    ASSERT_NE(atlas, nullptr) << alias;
    size_t images = 0;
    for (const std::string& list : lists) {
      for (const artgen::ArtImage& image : listImages(list)) {
        SCOPED_TRACE(list + ": " + image.name);
        ++images;
        const AtlasEntryRef* ref = atlasFindEntryByHash(atlasHash, nameHash(image.name.c_str()));
        ASSERT_NE(ref, nullptr);
        EXPECT_NE(ref->page, nullptr);
        EXPECT_EQ(ref->entry.fullWidth, static_cast<float>(image.width));
        EXPECT_EQ(ref->entry.fullHeight, static_cast<float>(image.height));
        EXPECT_LE(ref->entry.offsetX + ref->entry.width, ref->entry.fullWidth);
        EXPECT_LE(ref->entry.offsetY + ref->entry.height, ref->entry.fullHeight);
      }
    }
    EXPECT_EQ(static_cast<size_t>(atlas->view.entryCount), images) << "the atlas holds the lists' images and no others";
  }
};

TEST_F(SampleAtlas, EveryImageOfTheArtListsIsFoundInItsAtlas) {
  ASSERT_EQ(atlasLoad(ATLAS_UI_NAME, ATLAS_UI_ALIAS), 1);
  ASSERT_EQ(atlasLoad(ATLAS_UI_FULL_NAME, ATLAS_UI_FULL_ALIAS), 1);
  expectEveryImage(ATLAS_UI_ALIAS, {"hd", "hud", "frontend", "screens"});
  expectEveryImage(ATLAS_UI_FULL_ALIAS, {"full"});
  EXPECT_NE(atlasFindEntry("IM-ArrowSmall_224"), nullptr) << "by name in UIAtlas";
  EXPECT_EQ(atlasFindEntry("IM-ArrowFull_1080"), nullptr) << "UIAtlasFull is not searched by name";
  for (const char* alias : {ATLAS_UI_ALIAS, ATLAS_UI_FULL_ALIAS}) {
    const Atlas* atlas = atlasFind(nameHash(alias));
    for (int32_t p = 0; p < atlas->pages.count; ++p) EXPECT_NE(atlas->pages.data[p], nullptr) << alias << " page " << p;
  }
}

TEST_F(SampleAtlas, TheTitleFramesLoadAsAFlipbookSet) {
  ASSERT_EQ(atlasLoad(ATLAS_UI_NAME, ATLAS_UI_ALIAS), 1);
  const FlipbookSetSource title{"TitleScreen", 12.0f, 0, nameHash(ATLAS_UI_ALIAS), "IM-TitleScreenFrame%d_224", 0, nullptr, 0};
  const FlipbookSet* flipbook = flipbookSetLoad(title);
  ASSERT_NE(flipbook, nullptr);
  ASSERT_EQ(flipbook->frames.count, 12) << "frames 1-12 of frontend.txt";
  EXPECT_EQ(flipbook->frames.data[0], atlasFindEntry("IM-TitleScreenFrame1_224"));
  EXPECT_EQ(flipbook->frames.data[11], atlasFindEntry("IM-TitleScreenFrame12_224"));
  EXPECT_EQ(flipbook->frames.data[11]->entry.fullWidth, 398.0f);
}

} // namespace
