// Bad layout files: one row per kind of damage, each refused with nothing left behind
// and the good file of the same name loading afterwards; the tree limits at their edges;
// and a mutation loop that must never fault or hang (run under the sanitizers).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"

namespace {

using uitest::compile;
using uitest::get32;
using uitest::numbered;
using uitest::set32;
using uitest::UiTest;

// Table order: Top, Mid, Leaf. Leaf is the last record and its text argument is the last
// structure of the file, so cutting one byte leaves it unterminated.
const char* const kGood =
    "root Top\n"
    "widget Top\n"
    "  int count 1\n"
    "  text caption \"hello\"\n"
    "  event onLoad\n"
    "    call Poke 1 2.5 #Mid\n"
    "  widget Mid\n"
    "    child Leaf\n"
    "  switch Mid\n"
    "widget Leaf\n"
    "  event onClick\n"
    "    call Poke 7 \"abc\"\n";

// The table entry is 8 bytes wide and its low 4 hold the record's offset. For index 2 with the
// table at 20, the offset is read from byte 36.
size_t recordAt(const std::vector<uint8_t>& image, uint32_t index) { return get32(image, get32(image, 0) + 8 * index); }

// Builds C0 to C(widgets - 1), each linking the next, so the tree is exactly `widgets` deep. The
// last one gets no child line, because a child that names no record would not compile.
std::string chain(int widgets) {
  std::string text;
  for (int i = 0; i < widgets; ++i) {
    text += numbered("widget C", i, "\n");
    if (i + 1 < widgets) text += numbered("  child C", i + 1, "\n");
  }
  return text;
}

// Root R, then `levels` levels of two widgets that both link both widgets of the next
// level: 2^k paths reach level k, so one tick visits 2^(levels + 1) - 1 widgets.
std::string diamonds(int levels) {
  std::string text = "widget R\n  child X1a\n  child X1b\n";
  for (int level = 1; level <= levels; ++level) {
    // Both widgets of a level list the same two children. The file grows by two records a level
    // while the paths double: 16 levels are 33 records but 2^17 - 1 = 131071 visits.
    for (const char* side : {"a", "b"}) {
      text += numbered("widget X", level, side) + "\n";
      if (level < levels) {
        text += numbered("  child X", level + 1, "a\n");
        text += numbered("  child X", level + 1, "b\n");
      }
    }
  }
  return text;
}

struct Damage {
  const char* name;
  // Kept as a function so that the image is compiled inside the test that uses it, not while the
  // table is being built.
  std::function<std::vector<uint8_t>()> make;
  const char* reason; // part of the debug line; null when the file never reaches the reader
};

std::vector<uint8_t> good() { return compile(kGood); }

// Each call damages its own fresh compile of kGood, so no row sees another row's change.
std::vector<uint8_t> with(std::function<void(std::vector<uint8_t>&)> change) {
  std::vector<uint8_t> image = good();
  change(image);
  return image;
}

const std::vector<Damage>& damages() {
  // Offsets used by the rows: header 0 is the record table, 8 the root, 16 the record count; in a
  // 72-byte record, +24 is the property count, +28 the name hash, +32 the child count. Times 8,
  // the count 0x20000001 becomes 8 in 32 bits and 0x20000000 becomes 0, so a 32-bit size check
  // would pass both. A record count of 2 drops Leaf from the table while Mid still links it, and
  // root offset 4 lies in the header, where no record starts.
  static const std::vector<Damage> rows = {
      {"truncatedHeader", [] { return with([](auto& v) { v.resize(12); }); }, "shorter than its 20-byte header"},
      {"tableOffsetPastTheEnd", [] { return with([](auto& v) { set32(v, 0, static_cast<uint32_t>(v.size())); }); },
       "record table"},
      {"recordPastTheEnd", [] { return with([](auto& v) { set32(v, get32(v, 0) + 8, static_cast<uint32_t>(v.size() - 40)); }); },
       "runs past the end"},
      {"negativeRecordCount", [] { return with([](auto& v) { set32(v, 16, 0xFFFFFFFFu); }); }, "is negative"},
      {"propertyCountTimes8Wraps32Bits",
       [] { return with([](auto& v) { set32(v, recordAt(v, 0) + 24, 0x20000001u); }); }, "property table"},
      {"childCountTimes8Wraps32Bits", [] { return with([](auto& v) { set32(v, recordAt(v, 1) + 32, 0x20000000u); }); },
       "child table"},
      {"propertyPastTheEnd",
       [] { return with([](auto& v) { set32(v, get32(v, recordAt(v, 0)), static_cast<uint32_t>(v.size() - 100)); }); },
       "property 0"},
      {"unterminatedTextArgument", [] { return with([](auto& v) { v.pop_back(); }); }, "no terminator"},
      {"unlistedChild", [] { return with([](auto& v) { set32(v, 16, 2); }); }, "is not in the record table"},
      {"recordListedTwice", [] { return with([](auto& v) { set32(v, get32(v, 0) + 8, get32(v, get32(v, 0))); }); },
       "listed twice"},
      {"rootNotListed", [] { return with([](auto& v) { set32(v, 8, 4); }); }, "root record"},
      {"nameHashZero", [] { return with([](auto& v) { set32(v, recordAt(v, 2) + 28, 0); }); }, "name hash 0"},
      {"negativeArgumentCount",
       [] {
         // From the end backwards: "abc" takes 8 bytes (type, then text with its NUL), the 7 takes
         // 8, and the two table entries take 16. The call's argument count is at +8 of its 16
         // bytes, hence argTable - 8. This holds only while Leaf's call stays last in kGood with
         // these arguments.
         return with([](auto& v) {
           // Leaf's call: the last call record of the file, 16 bytes before its argument table.
           const size_t argTable = v.size() - 8 - 8 - 16;
           set32(v, argTable - 8, 0x80000000u);
         });
       },
       "argument count"},
      {"tablesReused",
       [] {
         // Top's child table pointed at the record table: every record becomes a child
         // again, with bytes the file does not have twice.
         return with([](auto& v) {
           set32(v, recordAt(v, 0) + 8, get32(v, 0));
           set32(v, recordAt(v, 0) + 32, 3);
         });
       },
       "more bytes than the image"},
      {"cycleAB", [] { return compile("widget A\n  child B\nwidget B\n  child A\n"); }, "links its ancestor"},
      {"switchCycle", [] { return compile("widget A\n  widget B\n    switch A\n"); }, "closes a cycle"},
      {"selfSwitch", [] { return compile("widget A\n  switch A\n"); }, "closes a cycle"},
      {"depth65", [] { return compile(chain(65)); }, "deeper than 64"},
      {"diamondsOverTheVisitBound", [] { return compile(diamonds(16)); }, "more than 65536 widgets"},
      {"emptyFile", [] { return std::vector<uint8_t>{}; }, nullptr},
  };
  return rows;
}

class Corrupt : public UiTest, public ::testing::WithParamInterface<size_t> {
protected:
  void SetUp() override {
    // The assignment replaces the whole list, so nothing registered by an earlier test remains.
    // Poke is the callback that both events of kGood name.
    uitest::registrations() = {uitest::Registration{"Poke", [](ClWidget*, const UiEventCall*) {}}};
    UiTest::SetUp();
  }
};

TEST_P(Corrupt, RefusedWithNothingLeftAndTheGoodFileLoadsAfter) {
  const Damage& row = damages()[GetParam()];
  put("Screens", row.make());
  // Read after the damaged file has been written, so that the later comparison covers the load and
  // not the work of preparing it.
  const int32_t chunks = uitest::heapChunks();
  EXPECT_EQ(load("Screens"), 0);
  EXPECT_EQ(uiWidgetMap.count, 0) << "a widget was registered";
  EXPECT_EQ(uiLayoutPoolUsed(), 0) << "the pool entry was kept";
  EXPECT_EQ(archiveEntriesUsed(), 0) << "the entry was left open";
  EXPECT_EQ(uitest::heapChunks(), chunks) << "blocks were left behind";
  // Exactly one line is wanted for a refusal by the reader; a second report for the same file
  // fails the row too.
  if (row.reason) {
    ASSERT_EQ(uitest::debugLines().size(), 1u);
    EXPECT_NE(uitest::debugLines()[0].find(row.reason), std::string::npos) << uitest::debugLines()[0];
    EXPECT_NE(uitest::debugLines()[0].find("Screens"), std::string::npos) << "the line names the layout";
  }
  // The same name is used again on purpose: anything the refused load had kept under it would get
  // in the way here.
  put("Screens", good());
  EXPECT_EQ(load("Screens"), 1);
  EXPECT_NE(uiFindWidget("Leaf"), nullptr);
}

// The range follows the table's size, so a new row needs no change here. The row's name becomes
// part of the test name and must therefore be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, Corrupt, ::testing::Range<size_t>(0, damages().size()),
                         [](const ::testing::TestParamInfo<size_t>& p) { return std::string(damages()[p.param].name); });

TEST_F(Corrupt, FileOverSixtyFourMebibytesIsRefusedUnread) {
  const std::string path = folder + "UI/Huge.eui";
  ASSERT_TRUE(testsupport::writeFileBytes(path, good()));
  // The file begins as a good layout and is only lengthened, to one byte over the limit, so its
  // size is the one thing wrong with it. The ull suffix keeps the sum in 64 bits.
  std::filesystem::resize_file(path, UI_LAYOUT_MAX_BYTES + 1ull); // sparse
  EXPECT_EQ(load("Huge"), 0);
  ASSERT_EQ(uitest::debugLines().size(), 1u);
  EXPECT_NE(uitest::debugLines()[0].find("over the 64 MiB limit"), std::string::npos);
  EXPECT_EQ(uiLayoutPoolUsed(), 0);
}

TEST_F(Corrupt, LimitsAreInclusive) {
  // These are the accepted neighbours of the depth65 and diamondsOverTheVisitBound rows. Being
  // TEST_F, this test has no parameter and must not call GetParam().
  putText("Deep", chain(64));
  EXPECT_EQ(load("Deep"), 1) << (uitest::debugLines().empty() ? "" : uitest::debugLines()[0]);
  EXPECT_EQ(uiFindWidget("C0")->treeHeight, 64);
  // 15 levels give 2^16 - 1 = 65535 visits, the closest this shape comes to the bound of 65536.
  putText("Wide", diamonds(15));
  EXPECT_EQ(load("Wide"), 1) << (uitest::debugLines().empty() ? "" : uitest::debugLines()[0]);
  EXPECT_EQ(uiFindWidget("R")->tickVisits, 65535);
  uiTick();
}

// A later layout that links an earlier one's deep tree counts that tree's height.
TEST_F(Corrupt, HeightCountsWidgetsOfEarlierLayouts) {
  putText("Deep", chain(60));
  ASSERT_EQ(load("Deep"), 1);
  // The C0 record here has no children of its own, so this file alone is 5 high. Linked to the C0
  // already loaded, it is 4 + 60 = 64, which is still allowed.
  putText("OnTop", "widget T0\n  widget T1\n    widget T2\n      widget T3\n        child C0\nwidget C0\n");
  EXPECT_EQ(load("OnTop"), 1);
  // One more widget on top makes 5 + 60 = 65, although the file by itself is only 6 high.
  putText("TooHigh", "widget U0\n  widget U1\n    widget U2\n      widget U3\n        widget U4\n          child C0\nwidget C0\n");
  EXPECT_EQ(load("TooHigh"), 0);
  EXPECT_EQ(uiFindWidget("U0"), nullptr);
}

// [Mutation loop]

uint32_t g_seed = 12345;
// A xorshift generator: the state must never be 0, which would yield 0 for good, and no nonzero
// state leads there. The fixed seed lets a failing iteration be reached again by running the same
// binary.
uint32_t nextRandom() {
  g_seed ^= g_seed << 13;
  g_seed ^= g_seed >> 17;
  g_seed ^= g_seed << 5;
  return g_seed;
}

void mutate(std::vector<uint8_t>& v) {
  const int changes = 1 + static_cast<int>(nextRandom() % 3);
  // The size is checked before each change because an earlier one may have cut the image, even to
  // nothing. Below 4 bytes, size - 3 would be no usable divisor.
  for (int c = 0; c < changes && v.size() >= 8; ++c) {
    const size_t size = v.size();
    switch (nextRandom() % 5) {
      case 0: v[nextRandom() % size] = static_cast<uint8_t>(nextRandom()); break;
      case 1: {
        const uint32_t interesting[] = {0,          1,          static_cast<uint32_t>(size), static_cast<uint32_t>(size - 1),
                                        static_cast<uint32_t>(size - 8), 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu,
                                        0x20000001u, nextRandom() % static_cast<uint32_t>(size)};
        // The remainder is at most size - 4 and is then rounded down to a multiple of 4, so the
        // write stays inside. With size 10 it lands on 0 or 4.
        set32(v, (nextRandom() % (size - 3)) & ~size_t(3), interesting[nextRandom() % 10]);
        break;
      }
      case 2: v.resize(nextRandom() % size); break;
      case 3: { // an offset copied from elsewhere: links and tables shared
        const size_t from = (nextRandom() % (size - 3)) & ~size_t(3);
        const size_t to = (nextRandom() % (size - 3)) & ~size_t(3);
        set32(v, to, get32(v, from));
        break;
      }
      default: set32(v, (nextRandom() % (size - 3)) & ~size_t(3), nextRandom() % 4 + 12); break; // type codes
    }
  }
}

// Reads every argument it might expect, as the engine's callbacks do, by position.
void readArguments(ClWidget* widget, const UiEventCall* call) {
  // Six positions are more than any call in kGood has, so reads past the last argument and reads
  // of the wrong type both happen. The volatile locals keep the compiler from dropping them.
  for (int32_t i = 0; i < 6; ++i) {
    volatile int32_t n = uiArgInt(call, i);
    volatile size_t length = std::strlen(uiArgText(call, i));
    (void)n;
    (void)length;
  }
  volatile const char* text = widget->getString("caption");
  (void)text;
  widget->setString("caption", "written by a callback, longer than the int it may land on");
}

TEST(LayoutMutation, HundredThousandMutationsNeverFault) {
  uitest::registrations() = {uitest::Registration{"Poke", readArguments}};
  uiSetCallbackRegistrar(uitest::registerAll);
  // Refusals report through the sink, and this loop causes a great many of them.
  const UiDebugSink previous = uiSetDebugSink([](const char*) {});
  std::string base = kGood;
  // Adds value kinds that kGood lacks, so that mutations reach their handling as well.
  base += "widget Extra\n  raw 5 wide 4100\n  floatpair originalTTPos 1.5 2\n  layout widgetLayout 4 1.0 2.0 4\n";
  const std::vector<uint8_t> image = compile(base);
  ASSERT_EQ(uiInit(), 1);
  int accepted = 0;
  std::string dumped, error;
  for (int i = 0; i < 100000; ++i) {
    std::vector<uint8_t> m = image;
    mutate(m);
    UiLayoutEntry entry{};
    entry.image = m.data();
    entry.imageSize = static_cast<uint32_t>(m.size());
    entry.nameHash = 1;
    // The result is ignored, since a refusal is as good as a dump here; only a fault would matter.
    if (i % 16 == 0) euiDumpText(m.data(), m.size(), &dumped, &error);
    // On refusal the loop goes on without a shutdown or release, so the instantiation must have
    // undone its own work. A widget left registered could outlive m, which is destroyed at the end
    // of this pass.
    if (!uiLayoutInstantiate(&entry)) {
      ASSERT_EQ(uiWidgetMap.count, 0) << "iteration " << i;
      continue;
    }
    ++accepted;
    entry.root->setVisibleRecursively(1);
    uiSetClockSteps(0.1f, 0.1f);
    entry.root->tick();
    entry.root->render();
    entry.root->fireEventByName("onClick");
    // The widgets go first, then the side records, and both before m is destroyed, because value
    // cells point into its bytes. The next pass needs a newly initialised, empty widget map.
    uiShutdown();
    uiLayoutRelease(&entry.relocation);
    ASSERT_EQ(uiInit(), 1);
  }
  uiShutdown();
  uiSetDebugSink(previous);
  uiSetCallbackRegistrar(nullptr);
  EXPECT_GT(accepted, 1000) << "the mutations rarely leave a loadable file: the loop tests little";
}

} // namespace
