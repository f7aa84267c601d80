// 20,000 random calls of the 75 widget-type and splash callbacks on widgets whose values
// are odd (alignment indices outside the table, huge and negative sizes, layers outside
// the draw list, names that leave the folder, a layout block cut short), with random
// arguments, ticks and renders in between. Nothing may fault or hang (the sanitizer build
// runs this too); the fixture checks that heap 4, the archive entries and the files come
// back after uiShutdown.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "tests/ui/widget_fixture.h"
#include "ui/pointer.h"

namespace {

using widgettest::WidgetTest;

const char* const kLayout = R"(widget Root
  widget Button
    hash canvas FULL
    hash atlas TestAtlas
    text textureName_off "btn"
    text textureName_rollover "../roll"
    text textureName_rolloverOverlay "btn"
    flag rendererRolloverOverlay 1
    layout widgetLayout 9 1e30 -1e30 -4
    layout textLayout 4 10 10 4
    int textureLayer -5
    int textLayer 70000
    int pointSize 100000
    float maxWidth -5
    float maxHeight 1e30
    floatpair textShadowOffset 1 1
    float forcedHotSpotWidth -3
    float forcedHotSpotHeight 1e30
    flag textRelativeToImage 1
    hash tooltipWidgetID Tip
    float timeUntilFirstHeldEvent -1
    widget Inner
      hash canvas FULL
      layout widgetLayout 0 5 5 0
      text textureName "pic"
  widget Image
    hash canvas ZV
    text textureName "pic"
    text textureName2 "pic"
    layout widgetLayout 8 100 100 8
    float forcedWidth 1e30
    hash tooltipWidgetID Image
    float framebufferRegistrationWidthOverride 0
    raw 7 textLayout 0102
  widget Text
    hash canvas 16BY9
    hash fontName TestFamily
    int pointSize -7
    text dynamicText "hello"
    text textFilename "../../etc/passwd"
    layout textLayout 3 0 0 5
    float scrollingSpeed 1e30
    float maxHeight 100
  widget File
    hash canvas FULL
    hash fontName TestFamily
    int pointSize 20
    text textFilename "lines.txt"
    layout textLayout 0 0 0 0
    float maxHeight 60
    float scrollingSpeed -2
  widget Window
    hash canvas FULL
    layout widgetLayout 2 0 0 2
    floatpair size 1e30 -1
    flag backgroundRenderEnabled 1
    flag usePointerInput 1
    hash scrollAreaName Area
    layout scrollAreaLayout 0 0 0 0
    floatpair scrollAreaSize 100 100
    layout movingWidgetLayoutForChildren 0 0 -50 0
  widget Anim
    hash canvas FULL
    text flipbookName "Spin"
    layout widgetLayout 0 0 0 0
    int CurForceFrameKey 2147483647
  widget Splash
    text fullScreenFMVName "../movie"
    text switcherName "Nobody"
    hash nextScreenID Root
  widget Tip
    hash canvas FULL
    layout widgetLayout 0 0 0 0
)";

// Used both as call targets and as hash arguments. Both draws use below(10), so a name added or
// removed here needs that bound changed too.
const char* const kWidgets[] = {"Root", "Button", "Inner", "Image", "Text", "File", "Window", "Anim", "Splash", "Tip"};

class WidgetRobustness : public WidgetTest {};

TEST_F(WidgetRobustness, TwentyThousandRandomCallsLeaveNoFault) {
  fakeAtlas({{"btn_1080", 100, 40, 2, 2, 96, 36}, {"btn_224", 10, 4, 0, 0, 10, 4}, {"f1", 8, 8, 0, 0, 8, 8}});
  // The second variant pairs a 0 x 0 texture with size 0, so a scale worked out from either meets
  // a zero.
  fakeImage("pic", {{fakeTexture(64, 64), 1080.0f}, {fakeTexture(0, 0), 0.0f}});
  FlipbookSetSource source{"Spin", 12.0f, 0, widgettest::kAtlas, "f%d", 1, nullptr, 0};
  ASSERT_TRUE(flipbookSetLoad(source));
  std::filesystem::create_directories(folder + "Lang");
  // UTF-16 little-endian byte order mark; each ASCII character below becomes its own byte and a
  // zero. "row 7\n" takes 12 bytes.
  std::vector<uint8_t> file = {0xFF, 0xFE};
  for (int i = 0; i < 40; ++i) {
    for (char c : std::string("row ") + std::to_string(i) + "\n") {
      file.push_back(static_cast<uint8_t>(c));
      file.push_back(0);
    }
  }
  ASSERT_TRUE(testsupport::writeFileBytes(folder + "Lang/lines.txt", file));
  loadText("Fuzz", kLayout);
  w("Root")->setVisibleRecursively(1);

  // A constant seed makes a failing run repeat in the same build. Adding or removing one draw
  // changes all that follow.
  std::mt19937 rng(7);
  auto below = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  std::vector<const char*> callbacks;
  for (const char* n : kUiWidgetCallbackNames) callbacks.push_back(n);
  for (const char* n : kUiSplashCallbackNames) callbacks.push_back(n);
  // Order matters: the first clock step draws from the first four entries only, so 1e30, NaN and
  // infinity reach just the second step and float arguments.
  const float floats[] = {0.0f, 0.05f, 1.0f, -1.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()};
  const char* const words[] = {"Button", "Image", "", "../x", "Nobody", "pic"};
  UiEventArg args[4];
  size_t drawn = 0, texts = 0;
  for (int i = 0; i < 20000; ++i) {
    const char* name = callbacks[below(static_cast<uint32_t>(callbacks.size()))];
    const UiCallbackEntry* entry = uiFindCallback(nameHash(name));
    ASSERT_TRUE(entry) << name;
    const int32_t count = static_cast<int32_t>(below(4));
    for (int32_t a = 0; a < count; ++a) {
      UiEventArg& arg = args[a];
      // The array outlives each call, so without this reset a text pointer from an earlier call
      // would remain in the slot.
      arg = UiEventArg{};
      arg.type = static_cast<int32_t>(below(4));
      int32_t bits = 0;
      if (arg.type == UI_ARG_FLOAT) {
        std::memcpy(&bits, &floats[below(7)], 4);
      } else if (arg.type == UI_ARG_TEXT) {
        arg.text = words[below(6)];
      } else if (arg.type == UI_ARG_HASH) {
        bits = nameHash(kWidgets[below(10)]);
      } else {
        bits = static_cast<int32_t>(rng());
      }
      // Values travel as raw bits, which keeps NaN intact. Text arguments leave these four bytes
      // zero and use the pointer.
      std::memcpy(arg.value, &bits, 4);
    }
    const UiEventCall call{args, count, entry->nameHash};
    ClWidget* self = below(40) == 0 ? nullptr : w(kWidgets[below(10)]);
    // A null self skips this draw as well as the write.
    if (self && below(8) == 0) self->transitionDone = static_cast<int32_t>(below(2));
    uiSetClockSteps(floats[below(4)], floats[below(7)]);
    // A null call differs from a call with count 0, and both occur.
    entry->fn(self, below(10) == 0 ? nullptr : &call);
    if (i % 50 == 0) {
      uiPointers[0].x = static_cast<float>(below(100)) / 100.0f;
      uiTick();
      uiRender();
      while (uiCanvasDepth() > 0) uiCanvasPop();
      // Random order can leave a canvas pushed or a clip set with nothing to undo it, so both are
      // cleared before the next batch.
      for (float& e : uiClipRect) e = 0.0f;
      // Counts quads from the preceding calls as well as from this render.
      drawn += widgettest::quads().size();
      texts += widgettest::textLog().drawn.size();
      widgettest::quads().clear();
      widgettest::textLog().drawn.clear();
      // Lists are emptied one by one because a fresh TextLog would also zero the live count that
      // TearDown checks.
      widgettest::textLog().created.clear();
    }
    ASSERT_LE(uiDetectorsUsed(), UI_DETECTOR_COUNT);
  }
  // The run reached the drawing: quads and texts were made.
  EXPECT_GT(drawn, 100u);
  // Over 400 batches, these floors catch only a run whose drawing has almost stopped.
  EXPECT_GT(texts, 10u);
  while (uiCanvasDepth() > 0) uiCanvasPop();
  // The last batch ends at call 19950; the 49 calls after it can leave state behind again.
  for (float& e : uiClipRect) e = 0.0f;
}

} // namespace
