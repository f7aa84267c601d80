// Widget values over layout cells (pointing into the image) and owned cells: shared
// bytes, cut texts, writes larger than the block, cells without data, pointers apart
// from values.

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/ui_fixture.h"

namespace {

using uitest::UiTest;

// Compiles a one-widget layout, loads it through the UI and then writes and reads values on that
// widget by name. A value starts either in a cell whose bytes lie in the loaded image or, for a
// name the layout lacks, in a cell the widget comes to own. The tests tell the two apart by
// looking into the image and at the count of owned cells. The order of the properties in this text
// matters, since they are also looked up in the image by index.
const char* const kValues =
    "widget Holder\n"
    "  int count 7\n"
    "  int PtrDetector 1234\n"
    "  text caption \"layout text\"\n"
    "  raw 5 wide 41004200\n"
    "  raw 99 future 01020304\n"
    "  raw 4 unterminated " // 256 bytes of 'A': no NUL inside a text's 256
    "4141414141414141414141414141414141414141414141414141414141414141"
    "4141414141414141414141414141414141414141414141414141414141414141"
    "4141414141414141414141414141414141414141414141414141414141414141"
    "4141414141414141414141414141414141414141414141414141414141414141"
    "4141414141414141414141414141414141414141414141414141414141414141"
    "4141414141414141414141414141414141414141414141414141414141414141"
    "4141414141414141414141414141414141414141414141414141414141414141"
    "4141414141414141414141414141414141414141414141414141414141414141\n"
    "  event onClick\n";

class Values : public UiTest {
protected:
  // The base set-up comes first: it makes the scratch folder that putText writes into and starts
  // the UI that load needs. The widget pointer is looked up again for each test, because each test
  // loads its own image.
  void SetUp() override {
    UiTest::SetUp();
    putText("Values", kValues);
    ASSERT_EQ(load("Values"), 1);
    w = uiFindWidget("Holder");
    ASSERT_NE(w, nullptr);
  }
  // Where a layout value lies in the loaded image.
  const uint8_t* imageValue(int property) const {
    // The index counts the property lines of kValues from zero: 0 is count, 1 is PtrDetector, 2 is
    // caption. Adding a line above one of these shifts the indexes used below.
    return uiLayoutPoolAt(0)->relocation.root->properties[property].value;
  }
  ClWidget* w = nullptr;
};

TEST_F(Values, IntThenFloatShareTheBytes) {
  w->setInt("fresh", 5);
  w->setFloat("fresh", 1.5f);
  uint32_t bits;
  const float f = 1.5f;
  std::memcpy(&bits, &f, 4);
  // The int getter hands back the raw bits of the float, 0x3FC00000 for 1.5, and not the number
  // converted to 1.
  EXPECT_EQ(static_cast<uint32_t>(w->getInt("fresh")), bits);
  EXPECT_EQ(w->findValue(nameHash("fresh"))->type, WIDGET_VALUE_INT) << "the cell keeps its type";
  EXPECT_EQ(w->getFloat("fresh"), 1.5f);
  // The same over a layout cell.
  w->setFloat("count", 2.5f);
  EXPECT_EQ(w->getFloat("count"), 2.5f);
  EXPECT_EQ(w->findValue(nameHash("count"))->type, WIDGET_VALUE_INT);
}

TEST_F(Values, LayoutCellWritesShowInTheImage) {
  w->setInt("count", 0x11223344);
  const uint8_t* at = imageValue(0);
  const uint8_t* image = uiLayoutPoolAt(0)->image;
  ASSERT_GE(at, image);
  ASSERT_LT(at, image + uiLayoutPoolAt(0)->imageSize);
  // The int is stored low byte first, so 0x11223344 starts with 0x44 and ends with 0x11.
  EXPECT_EQ(at[0], 0x44);
  EXPECT_EQ(at[3], 0x11);
  EXPECT_EQ(w->ownedCells.count, 0) << "an existing name gets no new cell";
  w->setString("caption", "rewritten");
  EXPECT_STREQ(reinterpret_cast<const char*>(imageValue(2)), "rewritten");
}

TEST_F(Values, LongTextsAreCutTo255) {
  // Longer than a text block on purpose: 255 characters and the closing NUL fill its 256 bytes, so
  // the last 45 of the 300 are dropped. Wide texts are cut at the same count of units, not of
  // bytes.
  const std::string long300(300, 'x');
  w->setString("note", long300.c_str());
  EXPECT_EQ(std::string(w->getString("note")), std::string(255, 'x'));
  w->setString("caption", long300.c_str()); // a layout text cell
  EXPECT_EQ(std::string(w->getString("caption")), std::string(255, 'x'));
  std::u16string wide(300, u'y');
  w->setWideStringByHash(nameHash("wideNote"), wide.c_str());
  EXPECT_EQ(std::u16string(w->getWideStringByHash(nameHash("wideNote"))), std::u16string(255, u'y'));
}

TEST_F(Values, LargerWritesReplaceTheBlockAndKeepTheType) {
  w->setInt("small", 12345);
  EXPECT_STREQ(w->getString("small"), "") << "an int cell is no text";
  const std::string text(200, 'z');
  w->setString("small", text.c_str()); // 256 bytes over a 4-byte block
  EXPECT_EQ(std::string(w->getString("small")), text);
  EXPECT_EQ(w->findValue(nameHash("small"))->type, WIDGET_VALUE_INT);
  // The letter z is 0x7A, and four of them fill the int.
  EXPECT_EQ(w->getInt("small"), 0x7A7A7A7A) << "the int reads the text's first bytes";

  uint8_t block[WIDGET_LAYOUT_BLOCK_BYTES];
  for (uint32_t i = 0; i < sizeof block; ++i) block[i] = static_cast<uint8_t>(i);
  w->setInt("placed", 1);
  w->setLayoutByHash(nameHash("placed"), block);
  const WidgetValueCell* cell = w->findValue(nameHash("placed"));
  ASSERT_GE(cell->size, WIDGET_LAYOUT_BLOCK_BYTES);
  EXPECT_EQ(std::memcmp(cell->data, block, sizeof block), 0);
  // A pair needs 8 bytes and the block already holds a whole layout, so the write reuses it. The
  // data pointer must therefore stay the same.
  w->setIntPairByHash(nameHash("placed"), 9, 10); // fits now: in place
  EXPECT_EQ(cell->data, w->findValue(nameHash("placed"))->data);
  int32_t pair[2];
  w->getIntPair("placed", pair);
  EXPECT_EQ(pair[0], 9);
  EXPECT_EQ(pair[1], 10);
}

TEST_F(Values, MissingNamesAndCellsWithoutDataReadAsDefaults) {
  struct Row {
    const char* name;
    bool exists;
  };
  // The first row is a name with no cell at all; the others have a cell but no data to read.
  // Getters must answer both alike, which leaves hasValue as the way to tell them apart.
  for (const Row& row : {Row{"nothing", false}, Row{"wide", true}, Row{"future", true}, Row{"onClick", true}}) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(w->hasValue(row.name), row.exists);
    EXPECT_EQ(w->getInt(row.name), 0);
    EXPECT_EQ(w->getIntOr(row.name, -9), -9);
    EXPECT_FALSE(w->getFlag(row.name));
    EXPECT_EQ(w->getFloat(row.name), 0.0f);
    EXPECT_EQ(w->getString(row.name), nullptr);
    // Filled with 5 beforehand, so that the -1 values prove the getter wrote both halves.
    int32_t pair[2] = {5, 5};
    w->getIntPair(row.name, pair);
    EXPECT_EQ(pair[0], -1);
    EXPECT_EQ(pair[1], -1);
  }
  EXPECT_STREQ(w->getString("unterminated"), "") << "no NUL in the first 256 bytes";
  // A setter gives a cell without data a block of its own.
  w->setInt("wide", 77);
  EXPECT_EQ(w->getInt("wide"), 77);
  // The write supplied bytes but not a type: the cell still counts as wide text although it now
  // holds an int.
  EXPECT_EQ(w->findValue(nameHash("wide"))->type, WIDGET_VALUE_WIDE_TEXT);
  w->setDynamicUnicodeText(u"hello");
  EXPECT_TRUE(w->hasDynamicUnicodeText());
  EXPECT_EQ(std::u16string(w->getDynamicUnicodeText()), u"hello");
}

TEST_F(Values, LocalizedIdIsTheHashOfTheFormattedText) {
  w->setLocalizedId("ITEM_%d", 3);
  EXPECT_EQ(w->getInt("localizedID"), nameHash("ITEM_3"));
  w->setHashOfText("atlas", "IM-Logo");
  EXPECT_EQ(w->getInt("atlas"), nameHash("IM-Logo"));
  EXPECT_TRUE(w->hasAtlas());
}

TEST_F(Values, PointersNeverComeFromValues) {
  EXPECT_EQ(w->getInt("PtrDetector"), 1234);
  EXPECT_EQ(w->getPtrDetector(), nullptr) << "a layout property became a pointer";
  int detector = 0;
  w->setPtrDetector(&detector);
  EXPECT_EQ(w->getPtrDetector(), &detector);
  EXPECT_EQ(w->getInt("PtrDetector"), 1234) << "the pointer table is apart from the values";
  w->setIntByHash(nameHash("PtrDetector"), 99);
  EXPECT_EQ(w->getPtrDetector(), &detector);
}

TEST_F(Values, SetColourSetsBothInterpolatorsAndBothValues) {
  w->setColour(0x80402010u);
  for (const ColourInterpolator* c : {&w->textureColour, &w->textColour}) {
    EXPECT_EQ(c->type, COLOUR_INTERP_SET);
    EXPECT_EQ(c->currentColour, 0x80402010u);
    EXPECT_EQ(c->targetColour, 0x80402010u);
    // The colour is packed as alpha, red, green, blue from the top byte down. In 0x80402010 red is
    // 0x40, or 64, and it comes first in the float form.
    EXPECT_FLOAT_EQ(c->targetRgba[0], 64.0f / 255.0f);
  }
  EXPECT_EQ(static_cast<uint32_t>(w->getInt("textColor")), 0x80402010u);
  EXPECT_EQ(static_cast<uint32_t>(w->getInt("textureColor")), 0x80402010u);
}

TEST_F(Values, GlobalValuesStartWithTheirFlagsAndTheClickDelay) {
  for (const char* flag : {"transitionInDone", "transitionOutDone", "isVisible"}) {
    // getFlag also answers false for an unknown name, so hasValue is needed to show that the flag
    // really exists with the value 0.
    EXPECT_TRUE(uiGlobalValues.hasValue(flag)) << flag;
    EXPECT_FALSE(uiGlobalValues.getFlag(flag)) << flag;
  }
  EXPECT_TRUE(uiGlobalValues.hasValue("delayMenuInputClickBack"));
  EXPECT_EQ(uiGlobalValues.getFloat("delayMenuInputClickBack"), 0.0f);
  EXPECT_EQ(uiGlobalValues.record, nullptr);
  EXPECT_EQ(uiGlobalValues.active, 1);
}

TEST_F(Values, OwnedCellsGrowPastTheirFirstBlock) {
  // Forty different names make forty cells. Reading them back in a second loop, after the last one
  // was added, shows that growing the list kept the earlier values.
  for (int i = 0; i < 40; ++i) w->setInt(uitest::numbered("n", i).c_str(), i);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(w->getInt(uitest::numbered("n", i).c_str()), i);
  EXPECT_EQ(w->ownedCells.count, 40);
  w->setInt("", 1); // hashes to 0: not a key
  EXPECT_EQ(w->ownedCells.count, 40);
}

} // namespace
