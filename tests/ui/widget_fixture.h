// Set-up of the widget-callback tests without a device: the runtime fixture with the
// widget and splash callbacks registered, the four start-up canvases at 1920 x 1080, the
// texture manager, the atlas map and the flipbook table; every quad the drawing helpers
// emit recorded; a text engine of fixed metrics that records its layouts; stand-in
// textures (size only) for UI images and atlas pages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "render/atlas.h"
#include "render/atlas_file_writer.h"
#include "render/canvas.h"
#include "render/font.h"
#include "render/render_gfx.h"
#include "render/tex_anim.h"
#include "render/texture.h"
#include "tests/ui/runtime_support.h"
#include "ui/callbacks.h"
#include "ui/ui_draw.h"
#include "ui/ui_draw_internal.h"
#include "ui/widget_callbacks_internal.h"

namespace widgettest {

inline std::vector<UiQuadRecord>& quads() {
  static std::vector<UiQuadRecord> list;
  return list;
}
inline void recordQuad(const UiQuadRecord& q) { quads().push_back(q); }

// -- the text engine: point sizes 10, 12, 16, 20, 24; a glyph is size / 2 wide and a
// line size high; lines break only at '\n' (a "\r" before it is dropped).
struct FakeLayout {
  int32_t size;
  std::u16string text;
  float maxWidth;
  int32_t colourCodes;
  std::vector<std::u16string> lines;
};
struct TextDraw {
  std::u16string text;
  int32_t size;
  UiTextDrawArgs args;
  CanvasRect rect;
};
struct TextLog {
  std::vector<FakeLayout> created;
  std::vector<TextDraw> drawn;
  int32_t live = 0;
  int32_t rightToLeft = 1;
  std::vector<int32_t> rightToLeftAtDraw;
};
inline TextLog& textLog() {
  static TextLog log;
  return log;
}
constexpr int32_t kFakeSizes[] = {10, 12, 16, 20, 24};
inline Font* fakeFonts() {
  static Font fonts[5] = {};
  return fonts;
}
inline int32_t fakeSizeOf(const Font* font) { return kFakeSizes[font - fakeFonts()]; }
// The family every test text uses.
constexpr int32_t kFamily = nameHash("TestFamily");

inline Font* fakeFind(int32_t family, int32_t pointSize, int64_t, int32_t* chosen) {
  if (family != kFamily) return nullptr;
  int32_t pick = 0;
  for (int32_t i = 0; i < 5; ++i) {
    if (kFakeSizes[i] <= pointSize) pick = i;
  }
  if (chosen) *chosen = kFakeSizes[pick];
  return &fakeFonts()[pick];
}
inline void* fakeCreate(Font* font, const char16_t* text, float maxWidth, int32_t colourCodes) {
  if (!font) return nullptr;
  FakeLayout* layout = new FakeLayout{fakeSizeOf(font), text, maxWidth, colourCodes, {}};
  std::u16string line;
  for (const char16_t* c = text; *c; ++c) {
    if (*c == u'\n') {
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      layout->lines.push_back(line);
      line.clear();
    } else {
      line += *c;
    }
  }
  if (!line.empty()) layout->lines.push_back(line);
  textLog().created.push_back(*layout);
  ++textLog().live;
  return layout;
}
inline void fakeExtent(const void* l, float* w, float* h) {
  const FakeLayout* layout = static_cast<const FakeLayout*>(l);
  size_t longest = 0;
  for (const std::u16string& line : layout->lines) longest = std::max(longest, line.size());
  *w = static_cast<float>(longest) * static_cast<float>(layout->size) * 0.5f;
  *h = static_cast<float>(layout->lines.size()) * static_cast<float>(layout->size);
}
inline void fakeDraw(void* l, const UiTextDrawArgs& args, CanvasRect* out) {
  const FakeLayout* layout = static_cast<const FakeLayout*>(l);
  float w = 0, h = 0;
  fakeExtent(l, &w, &h);
  const Canvas* canvas = canvasFind(args.canvasHash);
  CanvasPoint p{};
  const float s = canvas ? canvas->scale : 1.0f;
  canvasAlignByName(&p, args.canvasHash, s * args.x, s * args.y, w, h, args.placementFlags, args.alignFlags);
  const CanvasRect rect{p.x, p.x + w, p.y, p.y + h};
  if (out) *out = rect;
  textLog().drawn.push_back(TextDraw{layout->text, layout->size, args, rect});
  textLog().rightToLeftAtDraw.push_back(textLog().rightToLeft);
}
inline int32_t fakeLineCount(const void* l) { return static_cast<int32_t>(static_cast<const FakeLayout*>(l)->lines.size()); }
inline int32_t fakeLineText(const void* l, int32_t i, char16_t* out, int32_t capacity) {
  const std::u16string& line = static_cast<const FakeLayout*>(l)->lines[static_cast<size_t>(i)];
  const int32_t n = static_cast<int32_t>(line.size());
  for (int32_t k = 0; k < n && k < capacity; ++k) out[k] = line[static_cast<size_t>(k)];
  return n;
}
inline void fakeDestroy(void* l) {
  delete static_cast<FakeLayout*>(l);
  --textLog().live;
}
inline int32_t fakeRightToLeft(int32_t on) {
  const int32_t previous = textLog().rightToLeft;
  textLog().rightToLeft = on;
  return previous;
}
inline const UiTextEngine kFakeEngine = {fakeFind,      fakeCreate,   fakeExtent,  fakeDraw,
                                         fakeLineCount, fakeLineText, fakeDestroy, fakeRightToLeft};

// The atlas every test atlas entry lives in.
constexpr int32_t kAtlas = nameHash("TestAtlas");

class WidgetTest : public uitest::RuntimeTest {
public:
  void SetUp() override {
    quads().clear();
    textLog() = TextLog{};
    uitest::withWidgetCallbacks() = true;
    RuntimeTest::SetUp();
    if (HasFatalFailure()) return;
    renderGfxSet(GfxDeviceSet{}, 1920.0f, 1080.0f);
    ASSERT_EQ(canvasSystemInit(), 1);
    canvasDefineStartupCanvases();
    ASSERT_EQ(textureManagerInit(), 1);
    ASSERT_EQ(atlasMapCreate(), 1);
    ASSERT_EQ(flipbookSetsInit(), 1);
    uiSetQuadObserver(recordQuad);
    uiSetTextEngine(&kFakeEngine);
  }
  void TearDown() override {
    uiShutdown();
    uiSetQuadObserver(nullptr);
    uiSetTextEngine(nullptr);
    flipbookSetsClear();
    atlasShutdown();
    textureManagerShutdown();
    canvasSystemShutdown();
    renderGfxSet(GfxDeviceSet{}, 0.0f, 0.0f);
    pages.clear();
    uitest::withWidgetCallbacks() = false;
    EXPECT_EQ(textLog().live, 0) << "a text layout was not destroyed";
    RuntimeTest::TearDown();
  }

  // A stand-in texture of that size.
  ClTexture* fakeTexture(float w, float h) {
    pages.push_back(std::make_unique<ClTexture>());
    pages.back()->width = w;
    pages.back()->height = h;
    return pages.back().get();
  }

  // A UI image record of name with variants {texture, size}.
  void fakeImage(const char* name, std::vector<std::pair<ClTexture*, float>> variants) {
    UiImage* image = static_cast<UiImage*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(UiImage)));
    ASSERT_TRUE(image);
    std::memset(image, 0, sizeof *image);
    for (const auto& [texture, size] : variants) image->variants[image->variantCount++] = UiImageVariant{texture, size};
    ASSERT_EQ(growHashMapInsert(&uiImageMap, nameHash(name), image), 1);
  }

  // Registers "TestAtlas" from entries (name, full w, h, offset x, y, stored w, h); every
  // page is one stand-in 1024 x 1024 texture.
  struct EntrySpec {
    const char* name;
    float fullW, fullH, offX, offY, w, h;
  };
  void fakeAtlas(const std::vector<EntrySpec>& specs) {
    AtlasWriterAtlas a;
    a.baseName = "TestAtlas";
    a.pageCount = 1;
    for (const EntrySpec& s : specs) {
      AtlasFileEntry e{};
      e.nameHash = nameHash(s.name);
      e.u0 = 0.125f, e.v0 = 0.25f, e.u1 = 0.5f, e.v1 = 0.75f;
      e.width = s.w, e.height = s.h, e.fullWidth = s.fullW, e.fullHeight = s.fullH, e.offsetX = s.offX, e.offsetY = s.offY;
      a.entries.push_back(e);
    }
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(atlasWriterBuild(a, &image, &error)) << error;
    ASSERT_TRUE(testsupport::writeFileBytes(folder + "TestAtlas.atf", image));
    ASSERT_EQ(atlasLoad("TestAtlas", "TestAtlas"), 1);
    Atlas* atlas = atlasFind(kAtlas);
    ASSERT_TRUE(atlas);
    ClTexture* page = fakeTexture(1024, 1024);
    for (int32_t i = 0; i < atlas->refs.count; ++i) atlas->refs.data[i].page = page;
  }

  const AtlasEntryRef* entry(const char* name) { return atlasFindEntryByHash(kAtlas, nameHash(name)); }

  // Runs a render callback on widget once (the quads and texts of that render only).
  static void renderOnce(ClWidget* widget, const char* callback) {
    quads().clear();
    textLog().drawn.clear();
    if (const UiCallbackEntry* entry = uiFindCallback(nameHash(callback))) entry->fn(widget, nullptr);
  }
  // Renders the tree of root (its onRender events) once.
  static void renderTree(const char* root) {
    quads().clear();
    textLog().drawn.clear();
    w(root)->render();
  }

  std::vector<std::unique_ptr<ClTexture>> pages;
};

} // namespace widgettest
