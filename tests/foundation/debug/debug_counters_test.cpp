// The debug counter overlay seen through a recording text drawer: rows, formats, the
// release pass, the pool of 64.
#include <gtest/gtest.h>

#include <ostream>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/debug/debug_counters.h"
#include "foundation/debug/ui_text_hook.h"
#include "foundation/text/name_hash.h"
#include "tests/foundation/memory_environment.h"

namespace {

// Draws debug counters with recordText installed as the text drawer, then compares the captured
// calls with expected strings, positions and pool use. The fixture resets the counters, enables
// the overlay, marks the font ready and installs the hook. Tests add counters, feed samples and
// call debugCountersDraw once per simulated frame. With drawing enabled, a series produces three
// calls (name, latest value, summary) and a name-only counter one. The same draw call also
// releases counters, so pool checks depend on how many draws came before.
struct RecordedText {
  UiTextCall call;
  // An owned copy, so checks made after debugCountersDraw do not depend on the buffer behind
  // call.text.
  std::u16string text;
};
std::vector<RecordedText> recorded;

void recordText(const UiTextCall& call) { recorded.push_back({call, call.text}); }

std::u16string wide(const char* s) {
  std::u16string out;
  // The unsigned char step stops a byte above 0x7F from being sign-extended: 0xE9 becomes 0x00E9,
  // not 0xFFE9.
  for (; *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
  return out;
}

class DebugCounters : public testing::Test {
protected:
  void SetUp() override {
    debugCountersInit();
    debugCountersSetOverlay(1);
    debugCountersSetFontReady(1);
    recorded.clear();
    uiSetDrawTextHook(recordText);
  }
  void TearDown() override { uiSetDrawTextHook(nullptr); }
};

TEST_F(DebugCounters, RowsAtTheirPositionsAndFormats) {
  int token = 0;
  DebugCounter* fps = debugCounterAdd("FPS", DEBUG_COUNTER_KIND_SERIES, &token);
  DebugCounter* label = debugCounterAdd("LABEL", DEBUG_COUNTER_KIND_NAME, nullptr);
  ASSERT_TRUE(fps && label);
  // The latest value is 30, the average (10 + 20 + 30) / 3 = 20 and the peak 30.
  for (float v : {10.0f, 20.0f, 30.0f}) debugCounterAddSample(fps, v);
  debugCountersDraw();
  ASSERT_EQ(recorded.size(), 4u);

  // The three texts of a series share one y, and the next counter sits 25 lower, at 35.
  const struct {
    float x, y;
    const char* text;
  } expected[] = {
      {0, 10, "FPS"},
      {350, 10, "      30.0"},
      {575, 10, "ave:       20.0 peak:       30.0"},
      {0, 35, "LABEL"},
  };
  for (size_t i = 0; i < 4; ++i) {
    const UiTextCall& c = recorded[i].call;
    EXPECT_EQ(recorded[i].text, wide(expected[i].text)) << i;
    EXPECT_EQ(c.x, expected[i].x) << i;
    EXPECT_EQ(c.y, expected[i].y) << i;
    EXPECT_EQ(c.context.canvasHash, nameHash("16BY9"));
    EXPECT_EQ(c.context.shaderHash, nameHash("sh_blend_tex_premult_color"));
    EXPECT_EQ(c.context.fontHash, nameHash("QuixExt"));
    EXPECT_EQ(c.drawKey, 3989u);
    EXPECT_EQ(c.size, 16);
    EXPECT_EQ(c.alignFlags, 9u);
    EXPECT_EQ(c.flags2, 9u);
    EXPECT_EQ(c.fitToBox, 1);
    EXPECT_EQ(c.boxWidth, 0.0f);
    EXPECT_EQ(c.boxHeight, 0.0f);
    EXPECT_EQ(c.option, 1);
    EXPECT_EQ(c.clips, nullptr);
    EXPECT_EQ(c.clipCount, 0);
    EXPECT_EQ(c.scale[0], 2.0f);
    EXPECT_EQ(c.scale[1], 2.0f);
    EXPECT_EQ(c.argb, 0xFF000000u);
    // The first three calls belong to fps, which was added with &token; LABEL was added with a
    // null pointer.
    EXPECT_EQ(c.passThrough, i < 3 ? static_cast<void*>(&token) : nullptr);
  }
}

struct SeriesCase {
  const char* name;
  std::vector<float> samples;
  // Right-aligned to ten characters, so the padding spaces are part of the comparison.
  const char* latest;
  const char* summary;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.name; }

class DebugCounterSeries : public DebugCounters, public testing::WithParamInterface<SeriesCase> {};

TEST_P(DebugCounterSeries, Formats) {
  const SeriesCase& c = GetParam();
  DebugCounter* counter = debugCounterAdd("S", DEBUG_COUNTER_KIND_SERIES, nullptr);
  for (float v : c.samples) debugCounterAddSample(counter, v);
  debugCountersDraw();
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[1].text, wide(c.latest));
  EXPECT_EQ(recorded[2].text, wide(c.summary));
}

std::vector<float> ramp(int n) {
  std::vector<float> v;
  for (int i = 1; i <= n; ++i) v.push_back(static_cast<float>(i));
  return v;
}

// AllZero reads like a series without samples. The M form starts above one million, so exactly
// 1000000 is still written out. NegativePeakIsZero averages (-4 - 2) / 2 = -3 while its peak stays
// at 0. RingWrapped holds 3 to 130, whose mean is (3 + 130) / 2 = 66.5.
INSTANTIATE_TEST_SUITE_P(
    Table, DebugCounterSeries,
    testing::Values(SeriesCase{"NoSamples", {}, "         -", "          "},
                    SeriesCase{"AllZero", {0.0f, 0.0f}, "         -", "          "},
                    SeriesCase{"Millions", {2500000.0f}, "       2.5M", "ave:  2500000.0 peak:  2500000.0"},
                    SeriesCase{"ExactlyOneMillion", {1000000.0f}, " 1000000.0", "ave:  1000000.0 peak:  1000000.0"},
                    SeriesCase{"NegativePeakIsZero", {-4.0f, -2.0f}, "      -2.0", "ave:       -3.0 peak:        0.0"},
                    // 128 samples: the write index wraps to 0, so the latest is the last entry.
                    SeriesCase{"RingFull", ramp(128), "     128.0", "ave:       64.5 peak:      128.0"},
                    // 130 samples: 129 and 130 overwrite 1 and 2.
                    SeriesCase{"RingWrapped", ramp(130), "     130.0", "ave:       66.5 peak:      130.0"}),
    [](const testing::TestParamInfo<SeriesCase>& row) { return std::string(row.param.name); });

TEST_F(DebugCounters, HugeLatestValueIsCutTo63Characters) {
  DebugCounter* counter = debugCounterAdd("BIG", DEBUG_COUNTER_KIND_SERIES, nullptr);
  debugCounterAddSample(counter, 3.0e38f);
  debugCountersDraw();
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_LE(recorded[1].text.size(), 63u);
  // With one decimal, 3.0e38 takes 41 characters: 39 digits, the point and one more digit. The
  // summary holds two such numbers plus its labels, well over 63, so it must come out at exactly
  // the limit.
  EXPECT_EQ(recorded[2].text.size(), 63u);
}

TEST_F(DebugCounters, LongNameIsBounded) {
  const std::string name(200, 'n');
  DebugCounter* counter = debugCounterAdd(name.c_str(), DEBUG_COUNTER_KIND_NAME, nullptr);
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(std::strlen(counter->name), 63u);
  debugCountersDraw();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].text, wide(std::string(63, 'n').c_str()));
}

TEST_F(DebugCounters, ReleasePassKeepsOnlyFedSeries) {
  DebugCounter* fed = debugCounterAdd("FED", DEBUG_COUNTER_KIND_SERIES, nullptr);
  DebugCounter* starved = debugCounterAdd("STARVED", DEBUG_COUNTER_KIND_SERIES, nullptr);
  debugCounterAdd("NAME", DEBUG_COUNTER_KIND_NAME, nullptr);
  debugCounterAddSample(fed, 1.0f);
  debugCounterAddSample(starved, 1.0f);
  debugCountersDraw();
  EXPECT_EQ(debugCounterPool().used, 2) << "a name-only counter lasts one frame";
  // STARVED gets nothing between the two draws. Its sample from the first frame must not keep it
  // alive.
  debugCounterAddSample(fed, 2.0f);
  debugCountersDraw();
  ASSERT_EQ(debugCounterPool().used, 1) << "a series without a sample this frame is released";
  EXPECT_EQ(debugCounterPool().pointers[0], fed);
}

TEST_F(DebugCounters, OverlayOffOrFontNotReadyDrawsNothingButStillReleases) {
  debugCountersSetOverlay(0);
  debugCounterAdd("A", DEBUG_COUNTER_KIND_NAME, nullptr);
  debugCountersDraw();
  EXPECT_TRUE(recorded.empty());
  EXPECT_EQ(debugCounterPool().used, 0);

  // One condition is switched off at a time, so each is shown to stop the drawing by itself.
  debugCountersSetOverlay(1);
  debugCountersSetFontReady(0);
  debugCounterAdd("B", DEBUG_COUNTER_KIND_NAME, nullptr);
  debugCountersDraw();
  EXPECT_TRUE(recorded.empty());

  uiSetDrawTextHook(nullptr);
  debugCountersSetFontReady(1);
  debugCounterAdd("C", DEBUG_COUNTER_KIND_NAME, nullptr);
  debugCountersDraw(); // no drawer installed: the texts are dropped
  EXPECT_TRUE(recorded.empty());
}

TEST_F(DebugCounters, PoolOf64) {
  // No draw may run between these adds, because it would release counters and make room again.
  for (int i = 0; i < DEBUG_COUNTER_POOL_SIZE; ++i) ASSERT_NE(debugCounterAdd("X", 1, nullptr), nullptr);
  EXPECT_EQ(debugCounterAdd("X", 1, nullptr), nullptr);
}

} // namespace
