// Set-up of the HD frame tests: the sprite batch on the null device (behind the recording
// one) with the shader programs, the four canvases, a small test atlas with known uv,
// drawn size, full size and trim in a scratch folder, the HD state at a game's start, a
// builder RAM, and the reserved quads read back from the mapped batch.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "foundation/time/timers.h"
#include "game/app/frame.h"
#include "game/hd/hd.h"
#include "game/hd/hd_internal.h"
#include "game/session/session.h"
#include "render/atlas.h"
#include "render/atlas_file_writer.h"
#include "render/canvas.h"
#include "render/shader.h"
#include "tests/game/support/zv_ram_builder.h"
#include "tests/render/file_samples.h"
#include "tests/render/sprite_batch_fixture.h"

namespace hdtest {

// A copy of one reserved quad, so it stays readable after the batch moves on; the binding alone is
// still a pointer to the batch's data.
struct Quad {
  uint32_t mask;
  float depth;
  const DrawBinding* binding;
  SpriteVertex v[4];
  // The edges are taken over all four vertices because mirrored and flipped quads exchange them:
  // v[0] may be the right-hand or the lower corner.
  float left() const { return std::fmin(std::fmin(v[0].x, v[1].x), std::fmin(v[2].x, v[3].x)); }
  float right() const { return std::fmax(std::fmax(v[0].x, v[1].x), std::fmax(v[2].x, v[3].x)); }
  float top() const { return std::fmin(std::fmin(v[0].y, v[1].y), std::fmin(v[2].y, v[3].y)); }
  float bottom() const { return std::fmax(std::fmax(v[0].y, v[1].y), std::fmax(v[2].y, v[3].y)); }
};

// An atlas entry by name: uv corners, drawn size, full size, trim offsets.
struct TestEntry {
  // The fields follow the order in which loadAtlas passes them to AtlasFileEntry; the name itself
  // is stored as a hash.
  const char* name;
  float u0, v0, u1, v1;
  float w, h, fw, fh, ox, oy;
};

// The entries every HD test atlas holds.
inline std::vector<TestEntry> defaultEntries() {
  // Tests recognise a drawn image by its u0, for example 0.60 for type400 and 0.80 for
  // type6-anim5, and compute positions from the sizes and trims. Changing a number here breaks the
  // worked coordinates in the frame tests.
  std::vector<TestEntry> e = {
      {"type1000-anim3-5_224", 0.10f, 0.20f, 0.30f, 0.40f, 20, 30, 24, 40, 1, 3},
      {"type2500-anim0-1_224", 0.05f, 0.05f, 0.15f, 0.15f, 16, 16, 16, 16, 0, 0},
      {"type4-anim0-1_224", 0.50f, 0.50f, 0.60f, 0.70f, 10, 20, 12, 24, 2, 2},
      {"type400-anim0-1_224", 0.60f, 0.50f, 0.70f, 0.70f, 10, 20, 12, 24, 2, 2},
      {"type6-anim0-1_224", 0.70f, 0.10f, 0.80f, 0.20f, 10, 10, 10, 10, 0, 0},
      {"type6-anim5-1_224", 0.80f, 0.10f, 0.90f, 0.30f, 30, 50, 32, 56, 1, 2},
      {"type30-anim0-1_224", 0.20f, 0.60f, 0.25f, 0.65f, 8, 8, 8, 8, 0, 0},
      {"type30-anim3-1_224", 0.25f, 0.60f, 0.30f, 0.65f, 8, 8, 8, 8, 0, 0},
      {"type31-anim0-1_224", 0.30f, 0.60f, 0.35f, 0.65f, 8, 8, 8, 8, 0, 0},
      {"type311-anim0-1_224", 0.35f, 0.60f, 0.40f, 0.65f, 8, 8, 8, 8, 0, 0},
      {"type70-anim0-1_224", 0.40f, 0.60f, 0.45f, 0.65f, 8, 8, 8, 8, 0, 0},
      {"type73-anim0-1_224", 0.45f, 0.60f, 0.50f, 0.65f, 8, 8, 8, 8, 0, 0},
      {"IM-BG1a_224", 0.00f, 0.00f, 0.01f, 0.01f, 2000, 512, 2000, 512, 0, 0},
      {"bg1-tailordoor1_224", 0.01f, 0.00f, 0.02f, 0.01f, 2000, 512, 2000, 512, 0, 0},
      {"bg1-tailordoor2_224", 0.02f, 0.00f, 0.03f, 0.01f, 2000, 512, 2000, 512, 0, 0},
      {"bg1-tailordoor3_224", 0.03f, 0.00f, 0.04f, 0.01f, 2000, 512, 2000, 512, 0, 0},
      {"ashtray-smoke1_224", 0.04f, 0.00f, 0.05f, 0.01f, 16, 16, 16, 16, 0, 0},
      {"ashtray-fall_224", 0.05f, 0.00f, 0.06f, 0.01f, 16, 16, 16, 16, 0, 0},
      {"ashtray-broken_224", 0.06f, 0.00f, 0.07f, 0.01f, 16, 16, 16, 16, 0, 0},
      {"IM-FontGridColored_224", 0.00f, 0.80f, 0.52f, 0.96f, 520, 16, 520, 16, 0, 0},
  };
  static const char* const kLetters[] = {"IM-R16_224", "IM-O16_224", "IM-U16_224", "IM-N16_224", "IM-D16_224",
                                         "IM-S16_224", "IM-T16_224", "IM-A16_224", "IM-C16_224", "IM-L16_224",
                                         "IM-E16_224", "IM-NUM0_224", "IM-NUM1_224", "IM-NUM2_224", "IM-NUM3_224",
                                         "IM-NUM4_224", "IM-NUM5_224", "IM-NUM6_224", "IM-NUM7_224", "IM-NUM8_224",
                                         "IM-NUM9_224"};
  // Each glyph is 0.01 wide and starts 0.02 after the one before, so the third, IM-U16_224, covers
  // 0.04 to 0.05.
  float u = 0.0f;
  for (const char* name : kLetters) {
    e.push_back({name, u, 0.97f, u + 0.01f, 0.99f, 16, 16, 16, 16, 0, 0});
    u += 0.02f;
  }
  return e;
}

// Subclasses change the art by overriding atlasEntries or loadArt. Both are called from SetUp,
// before the HD state is reset, so an override must not depend on that state.
class HdTest : public spritetest::SpriteBatchTest {
protected:
  // gl: a headless llvmpipe device instead of the null one.
  explicit HdTest(bool gl = false) : SpriteBatchTest(gl) {}

  void SetUp() override {
    SpriteBatchTest::SetUp();
    // A failed ASSERT leaves only the function it stands in, so set-up has to ask for the failure
    // before it goes on. Subclasses do the same after calling this SetUp.
    if (HasFatalFailure()) return;
    ASSERT_GT(shaderProgramsCreate(), 0);
    ASSERT_EQ(canvasSystemInit(), 1);
    canvasDefineStartupCanvases();
    ASSERT_EQ(atlasMapCreate(), 1);
    timerPoolInit();
    m_folder = testsupport::makeScratchDir("hdframe");
    ASSERT_FALSE(m_folder.empty());
    loadArt();
    if (HasFatalFailure()) return;
    // These are globals, put back to their defaults so that nothing a previous test set can leak
    // in. The reset has to come before hdStageInit and hdGameStart, which would otherwise have
    // their results wiped.
    gameSession = GameSession{};
    gameSessionPairs = GameSessionPairs{};
    gamePlayerCount = 1;
    hdStage = HdStageState{};
    hdHooks = HdHooks{};
    gameplayClock = ClockChannel{1.0f / 60.0f, 0.0};
    hdStageInit();
    hdGameStart();
    // The HD code works directly on the builder's bytes: values a test writes later are seen by
    // the next update, and what the update writes back can be read from ram.
    hdSetWorkRam(ram.data());
    spriteBatchBeginFrame();
  }
  void TearDown() override {
    // The pointer is withdrawn first because the builder's memory ends with the fixture.
    hdSetWorkRam(nullptr);
    hdStageShutdown();
    hudForgetWidgets();
    atlasShutdown();
    canvasSystemShutdown();
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
    SpriteBatchTest::TearDown();
  }

  virtual std::vector<TestEntry> atlasEntries() const { return defaultEntries(); }
  virtual void loadArt() { loadAtlas(atlasEntries()); }

  // Goes through real files: the entries become an .atf image and the page a PNG, and both are
  // then loaded as in the program. The drawn sizes come from the entries, not from the page, so an
  // 8 x 8 page can serve images of any size.
  void loadAtlas(const std::vector<TestEntry>& entries, const texturetest::Picture& page = texturetest::pattern(8, 8, true)) {
    AtlasWriterAtlas model;
    model.baseName = "HdTest";
    model.pageCount = 1;
    for (const TestEntry& t : entries) {
      model.entries.push_back(AtlasFileEntry{nameHash(t.name), 0, t.u0, t.v0, t.u1, t.v1, t.w, t.h, t.fw, t.fh, t.ox, t.oy});
    }
    std::filesystem::create_directories(m_folder + "/TexturesUI");
    ASSERT_TRUE(testsupport::writeFileBytes(m_folder + "/TexturesUI/HdTest.atf", filesamples::atlasImage(model)));
    ASSERT_TRUE(testsupport::writeFileBytes(m_folder + "/TexturesUI/HdTest_0.png",
                                            texturetest::writePng(page)));
    // The load below names a relative path, so the scratch folder must be in use by then.
    useFolder(m_folder);
    ASSERT_EQ(atlasLoad("TexturesUI/HdTest", ATLAS_UI_ALIAS), 1);
  }

  static const AtlasEntryRef* entry(const char* name) { return atlasFindEntry(name); }

  // Every quad reserved since the frame began, in reservation order.
  static std::vector<Quad> quads() {
    const SpriteBatch& b = spriteBatchState();
    std::vector<Quad> out;
    for (int32_t i = 0; i < b.quads; ++i) {
      Quad q{b.masks[i], b.depths[i], b.bindings[i], {}};
      // The quad's first index names its first vertex, and its four vertices lie one after another
      // from there.
      const uint32_t first = b.staging[b.indexRanges[i].first];
      for (int k = 0; k < 4; ++k) q.v[k] = b.mappedVertices[first + uint32_t(k)];
      out.push_back(q);
    }
    return out;
  }
  // Keeps the reservation order, so positions in the result still tell which quad came first.
  static std::vector<Quad> quadsWithMask(uint32_t mask) {
    std::vector<Quad> out;
    for (const Quad& q : quads()) {
      if (q.mask == mask) out.push_back(q);
    }
    return out;
  }
  // A fresh frame: the batch emptied.
  static void newFrame() { spriteBatchBeginFrame(); }

  // Player 1 standing on the stage: kind, type 1, frame 1, hp, ground.
  zvtest::ZvRamBuilder& player(uint32_t slot, int32_t anim2, int32_t frame, int32_t x, int32_t y, int32_t ground) {
    // Type and anim2 are stored doubled: 2 means type 1, and an anim2 of 6 means anim 3 with the
    // free low bit clear, which faces left. The builder is returned so that a test can chain
    // further fields.
    return ram.object(slot, zv::ZV_OBJ_KIND, 1)
        .object(slot, zv::ZV_OBJ_TYPE2, 2)
        .object(slot, zv::ZV_OBJ_ANIM2, anim2)
        .object(slot, zv::ZV_OBJ_FRAME, frame)
        .object(slot, zv::ZV_OBJ_X, x)
        .object(slot, zv::ZV_OBJ_Y, y)
        .object(slot, zv::ZV_OBJ_GROUND, ground);
  }

  zvtest::ZvRamBuilder ram;
  std::string m_folder;
};

} // namespace hdtest
