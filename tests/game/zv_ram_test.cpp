// The game-RAM layout: host offsets against the demo cartridge's own 68000 layout, byte
// order and signedness of reads, bounds, the setters' one-byte writes, and the test
// builder's placement.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/debug/assert.h"
#include "game/zv_ram.h"
#include "tests/game/support/zv_ram_builder.h"

// Last: the cartridge's header defines short macros of its own.
#include "content/cartridge/cart_ram.h"

namespace {

using namespace zv;
using zvtest::ZvRamBuilder;

// [SECTION] The HD layer's table against the cartridge's

struct LayoutRow {
  // Printed when a row fails, since the loops over the rows would otherwise show two bare numbers.
  const char* name;
  uint32_t host;      // host offset (in the record, or in RAM for single fields)
  ZvWidth width;
  uint32_t emulated;  // where the cartridge puts it (68000 offset in the record or RAM)
};

// A word sits at the same offset in both views; a host byte at H is the 68000 byte H ^ 1.
uint32_t expectedEmulated(const LayoutRow& r) { return r.width == ZvWidth::Word ? r.host : (r.host ^ 1u); }

// F is deduced, so object, item and single fields can share one row type as long as each has an
// offset and a width.
template <class F>
LayoutRow row(const char* name, F f, size_t emulated) {
  return {name, f.offset, f.width, uint32_t(emulated)};
}

// Rows compare through expectedEmulated. A low byte such as kindLow is the odd byte of its
// big-endian word on the 68000 and the even byte on the host, which is why its row adds 1 to the
// word's offsetof.
TEST(ZvRamLayout, ObjectFieldsMatchTheCartridge) {
  const LayoutRow rows[] = {
      row("kind", ZV_OBJ_KIND, offsetof(ZvObject, kind)),
      row("kindLow", ZV_OBJ_KIND_LOW, offsetof(ZvObject, kind) + 1),
      row("x", ZV_OBJ_X, offsetof(ZvObject, x)),
      row("y", ZV_OBJ_Y, offsetof(ZvObject, y)),
      row("type2", ZV_OBJ_TYPE2, offsetof(ZvObject, type2)),
      row("type2Low", ZV_OBJ_TYPE2_LOW, offsetof(ZvObject, type2) + 1),
      row("anim2", ZV_OBJ_ANIM2, offsetof(ZvObject, anim2)),
      row("frame", ZV_OBJ_FRAME, offsetof(ZvObject, frame)),
      row("edgeA", ZV_OBJ_EDGE_A, offsetof(ZvObject, edgeA)),
      row("ground", ZV_OBJ_GROUND, offsetof(ZvObject, ground)),
      row("actionState", ZV_OBJ_ACTION_STATE, offsetof(ZvObject, actionState)),
      row("edgeB", ZV_OBJ_EDGE_B, offsetof(ZvObject, edgeB)),
      row("eventPhase", ZV_OBJ_EVENT_PHASE, offsetof(ZvObject, eventPhase)),
      row("name[0]", ZV_OBJ_NAME_FIRST, offsetof(ZvObject, name)),
      row("hp", ZV_OBJ_HP, offsetof(ZvObject, hp)),
      row("lives", ZV_OBJ_LIVES, offsetof(ZvObject, lives)),
      // targetA and targetB are the high bytes of words holding a slot address's low 16 bits.
      row("targetA", ZV_OBJ_TARGET_A, offsetof(ZvObject, targetA)),
      row("targetB", ZV_OBJ_TARGET_B, offsetof(ZvObject, targetB)),
      row("barLength", ZV_OBJ_BAR_LENGTH, offsetof(ZvObject, barLength)),
      row("continues", ZV_OBJ_CONTINUES, offsetof(ZvObject, continues)),
      row("hudHp", ZV_OBJ_HUD_HP, offsetof(ZvObject, hudHp)),
  };
  for (const LayoutRow& r : rows) EXPECT_EQ(expectedEmulated(r), r.emulated) << r.name;
  // The score has no field entry of its own, so its bytes are checked here. Host offsets 0x97,
  // 0x96 and 0x99 become 0x96, 0x97 and 0x98 after the XOR: three consecutive bytes on the 68000
  // that are not consecutive on the host.
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(ZV_OBJ_SCORE_HOST[i] ^ 1u, offsetof(ZvObject, score) + i) << "score byte " << i;
  // This constant is already a 68000 offset, so it is compared without the XOR that the host
  // offsets need.
  EXPECT_EQ(ZV_OBJ_NAME_EMULATED, offsetof(ZvObject, name));
  EXPECT_EQ(sizeof(ZvObject), ZV_OBJECT_BYTES);
  // The image holds 64 KiB, so only the low 16 bits of a 68000 address say where something lies in
  // it.
  EXPECT_EQ(RAM_OBJECTS & 0xFFFF, ZV_OBJECT_BASE);
}

TEST(ZvRamLayout, ItemFieldsMatchTheCartridge) {
  const LayoutRow rows[] = {
      row("kind", ZV_ITEM_KIND, offsetof(ZvItem, kind)),
      row("kindLow", ZV_ITEM_KIND_LOW, offsetof(ZvItem, kind) + 1),
      row("x", ZV_ITEM_X, offsetof(ZvItem, x)),
      row("y", ZV_ITEM_Y, offsetof(ZvItem, y)),
      row("type2", ZV_ITEM_TYPE2, offsetof(ZvItem, type2)),
      row("anim2", ZV_ITEM_ANIM2, offsetof(ZvItem, anim2)),
      row("blink", ZV_ITEM_BLINK, offsetof(ZvItem, blink)),
      row("frame", ZV_ITEM_FRAME, offsetof(ZvItem, frame)),
      row("state", ZV_ITEM_STATE, offsetof(ZvItem, state)),
      row("ground", ZV_ITEM_GROUND, offsetof(ZvItem, ground)),
      row("holder", ZV_ITEM_HOLDER, offsetof(ZvItem, holder)),
      row("holderHi", ZV_ITEM_HOLDER_HI, offsetof(ZvItem, holderHi)),
      row("gripX", ZV_ITEM_GRIP_X, offsetof(ZvItem, gripX)),
      row("gripY", ZV_ITEM_GRIP_Y, offsetof(ZvItem, gripY)),
  };
  for (const LayoutRow& r : rows) EXPECT_EQ(expectedEmulated(r), r.emulated) << r.name;
  // The record size is also the stride between slots. If it were wrong, slot 0 would still read
  // correctly and the later slots would drift.
  EXPECT_EQ(sizeof(ZvItem), ZV_ITEM_BYTES);
  EXPECT_EQ(RAM_ITEMS & 0xFFFF, ZV_ITEM_BASE);
  EXPECT_EQ(ZV_ITEM_HOLDER_HELD, ITEM_HOLDER_HELD);
}

// The cartridge side gives full addresses here, not record offsets, so each is masked to its place
// in the image. Difficulty at 0xFFFD05 becomes 0xFD05, and its host byte 0xFD04 gives the same
// value after the XOR.
TEST(ZvRamLayout, SingleFieldsMatchTheCartridge) {
  const LayoutRow rows[] = {
      row("loopMarker[0]", ZV_LOOP_MARKER_0, RAM_LOOP_MARKER & 0xFFFF),
      row("loopMarker[1]", ZV_LOOP_MARKER_1, (RAM_LOOP_MARKER & 0xFFFF) + 2),
      row("goBlink", ZV_GO_BLINK, RAM_GO_BLINK & 0xFFFF),
      row("scrollX", ZV_SCROLL_X, RAM_SCROLL_X & 0xFFFF),
      row("scrollY", ZV_SCROLL_Y, RAM_SCROLL_Y & 0xFFFF),
      row("timer", ZV_TIMER, RAM_TIMER & 0xFFFF),
      row("timeUp", ZV_TIME_UP, RAM_TIME_UP & 0xFFFF),
      row("shake", ZV_SHAKE, RAM_SHAKE & 0xFFFF),
      row("difficulty", ZV_DIFFICULTY, RAM_DIFFICULTY & 0xFFFF),
  };
  for (const LayoutRow& r : rows) EXPECT_EQ(expectedEmulated(r), r.emulated) << r.name;
  // The GO counter lies inside item slot 6, in the two bytes the cartridge leaves it.
  EXPECT_EQ(ZV_GO_BLINK.offset, ZV_ITEM_BASE + 6 * ZV_ITEM_BYTES + offsetof(ZvItem, _reserved40));
}

// [SECTION] Reads: byte order, signedness, bounds

TEST(ZvRamRead, WordsAreLittleEndianPairsAndSigned) {
  // The two bytes are set by hand and not through single(), so a byte-order mistake shared by
  // builder and reader could not hide. Low byte 0xC0 and high byte 0xFF make 0xFFC0, or 65472 -
  // 65536 = -64.
  ZvRamBuilder b;
  b.bytes()[0xFC22] = 0xC0;
  b.bytes()[0xFC23] = 0xFF;
  EXPECT_EQ(zvRamSingle(b.data(), ZV_SCROLL_X), -64);
  // A word whose high byte is 0x80 or more is negative; the low byte alone reads unsigned.
  b.object(3, ZV_OBJ_X, 0x8001);
  // 0x8001 is 32769, and 32769 - 65536 = -32767.
  EXPECT_EQ(zvRamObject(b.data(), 3, ZV_OBJ_X), -32767);
  b.object(0, ZV_OBJ_KIND, 0x0124);
  EXPECT_EQ(zvRamObject(b.data(), 0, ZV_OBJ_KIND), 0x124);
  // The word 0x0124 is stored as 0x24, 0x01, so the low-byte field finds 0x24 at the word's own
  // even offset.
  EXPECT_EQ(zvRamObject(b.data(), 0, ZV_OBJ_KIND_LOW), 0x24);
  b.item(1, ZV_ITEM_KIND, 0x0302);
  EXPECT_EQ(zvRamItem(b.data(), 1, ZV_ITEM_KIND_LOW), 2);
}

TEST(ZvRamRead, BytesAreUnsignedExceptBlink) {
  ZvRamBuilder b;
  // The values all have the top bit set, so signed and unsigned reads give different results: 0xFF
  // is 255 or -1, 0xFE is 254 or -2, and 0x81 is 129 or -127.
  b.object(2, ZV_OBJ_HP, 0xFF).object(2, ZV_OBJ_LIVES, 0xFF).item(4, ZV_ITEM_BLINK, 0xFE).item(4, ZV_ITEM_HOLDER, 0x81);
  EXPECT_EQ(zvRamObject(b.data(), 2, ZV_OBJ_HP), 255);
  EXPECT_EQ(zvRamObject(b.data(), 2, ZV_OBJ_LIVES), 255);
  EXPECT_EQ(zvRamItem(b.data(), 4, ZV_ITEM_BLINK), -2);
  EXPECT_EQ(zvRamItem(b.data(), 4, ZV_ITEM_HOLDER), ZV_ITEM_HOLDER_HELD);
}

TEST(ZvRamRead, OutOfRangeAndNullReadZero) {
  // The non-zero fill makes a read that gets past the bounds check visible, because it would
  // return something other than 0.
  std::vector<uint8_t> ram(ZV_RAM_BYTES, 0x7F);
  EXPECT_EQ(zvRamObject(ram.data(), 8, ZV_OBJ_HP), 0);
  // The slot itself has to be checked, not the computed offset: in 32 bits 0xFFFFFFFF * 256 +
  // 0xEF00 wraps to 0xEE00, which is inside the image.
  EXPECT_EQ(zvRamObject(ram.data(), 0xFFFFFFFFu, ZV_OBJ_X), 0);
  EXPECT_EQ(zvRamItem(ram.data(), 8, ZV_ITEM_KIND), 0);
  EXPECT_EQ(zvRamObject(nullptr, 0, ZV_OBJ_HP), 0);
  EXPECT_EQ(zvRamSingle(nullptr, ZV_SCROLL_X), 0);
  EXPECT_EQ(zvRamScore(ram.data(), 8), 0);
  EXPECT_EQ(zvRamScore(nullptr, 0), 0);
  // Eight characters and the terminator. The array starts uninitialised, so the empty string
  // expected below also shows that a refused slot still gets its NUL written.
  char name[9];
  zvRamName(ram.data(), 9, name);
  EXPECT_STREQ(name, "");
  // The last object slot and the last item slot still read.
  EXPECT_EQ(zvRamObject(ram.data(), 7, ZV_OBJ_HUD_HP), 0x7F);
  // Both bytes of the word are 0x7F, so this checks only that the slot is reachable, whatever the
  // byte order.
  EXPECT_EQ(zvRamItem(ram.data(), 7, ZV_ITEM_GRIP_Y), 0x7F7F);
}

TEST(ZvRamRead, NameIsInEmulatedOrder) {
  ZvRamBuilder b;
  b.name(5, "GRUBEN");
  EXPECT_EQ(zvRamObject(b.data(), 5, ZV_OBJ_NAME_FIRST), 'G');
  // The name starts at 68000 offset 0x78, and each character's offset is XORed with 1: 'G' goes
  // from 0x78 to 0x79 and 'R' from 0x79 to 0x78.
  EXPECT_EQ(b.bytes()[ZV_OBJECT_BASE + 5 * 256 + 0x79], 'G');
  EXPECT_EQ(b.bytes()[ZV_OBJECT_BASE + 5 * 256 + 0x78], 'R');
  char name[9];
  zvRamName(b.data(), 5, name);
  EXPECT_STREQ(name, "GRUBEN");
}

// [SECTION] Scores

TEST(ZvRamScore, BuilderStoresScoreInHostOrder) {
  ZvRamBuilder b;
  // score() peels off pairs from the right: 56 goes to the last listed host offset, then 34, then
  // 12, each packed as two BCD digits.
  b.score(0, 123456);
  const uint8_t* slot0 = b.data() + ZV_OBJECT_BASE;
  EXPECT_EQ(slot0[0x97], 0x12);
  EXPECT_EQ(slot0[0x96], 0x34);
  EXPECT_EQ(slot0[0x99], 0x56);
  EXPECT_EQ(slot0[0x98], 0x00);  // the byte beside the last digit pair is not part of it
  EXPECT_EQ(zvRamScore(b.data(), 0), 123456);
}

TEST(ZvRamScore, DecodesEveryDigitPlace) {
  // The values step across the borders between digit pairs (99 to 100, 9999 to 10000), and 507080
  // has a zero in the low nibble of each byte, so a dropped or swapped nibble changes the result.
  struct Case {
    uint32_t score;
  } cases[] = {{0}, {1}, {99}, {100}, {9999}, {10000}, {999999}, {507080}};
  for (const Case& c : cases) {
    ZvRamBuilder b;
    b.score(1, c.score);
    EXPECT_EQ(zvRamScore(b.data(), 1), int32_t(c.score)) << c.score;
  }
}

TEST(ZvRamScore, NibblesAboveNineStayInRange) {
  ZvRamBuilder b;
  // Written directly because score() can only produce nibbles 0 to 9. Without a limit, nibbles of
  // 15 in six places would add up to 15 * 111111 = 1666665.
  for (uint16_t host : ZV_OBJ_SCORE_HOST) b.bytes()[ZV_OBJECT_BASE + host] = 0xFF;
  EXPECT_EQ(zvRamScore(b.data(), 0), 999999);
}

// [SECTION] Writes

int assertHits = 0;
// Counts and returns, so the test carries on after an assert and can check that memory was left
// alone.
void countAssert(const char*, const char*, int) { ++assertHits; }

struct SetterCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*apply)(uint8_t* ram);
  // List the offsets in ascending order: the test collects differences from low to high and
  // compares them by index.
  std::vector<std::pair<uint32_t, uint8_t>> changed;  // host offset, new byte
};

TEST(ZvRamWrite, SettersTouchExactlyTheirBytes) {
  // The word case stores -4 as 0xFFFC, hence 0xFC at 0x5E and 0xFF at 0x5F. The other setters
  // change one byte each.
  const SetterCase cases[] = {
      {"continues slot 0", [](uint8_t* r) { zvRamSetContinues(r, 0, 1); }, {{0xEF00 + 0xA4, 1}}},
      {"continues slot 1", [](uint8_t* r) { zvRamSetContinues(r, 1, 1); }, {{0xF000 + 0xA4, 1}}},
      {"type2Low slot 1", [](uint8_t* r) { zvRamSetType2Low(r, 1, 2); }, {{0xF000 + 0x0C, 2}}},
      {"hp slot 0", [](uint8_t* r) { zvRamSetHp(r, 0, 52); }, {{0xEF00 + 0x80, 52}}},
      {"edgeA low slot 0", [](uint8_t* r) { zvRamSetEdgeALow(r, 0, 40); }, {{0xEF00 + 0x20, 40}}},
      {"edgeB slot 1", [](uint8_t* r) { zvRamSetEdgeB(r, 1, -4); }, {{0xF000 + 0x5E, 0xFC}, {0xF000 + 0x5F, 0xFF}}},
      // Emulated 0xFFFD05 is host 0xFD04; host 0xFD05 is another emulated byte.
      {"difficulty", [](uint8_t* r) { zvRamSetDifficulty(r, 6); }, {{0xFD04, 6}}},
  };
  for (const SetterCase& c : cases) {
    std::vector<uint8_t> ram(ZV_RAM_BYTES);
    // A patterned background gives neighbouring bytes different values. A new case needs a value
    // that differs from the background at its offset, or the write will not count as a change.
    for (size_t i = 0; i < ram.size(); ++i) ram[i] = uint8_t(0xA5 ^ (i * 7));
    const std::vector<uint8_t> before = ram;
    c.apply(ram.data());
    std::vector<uint32_t> diff;
    for (uint32_t i = 0; i < ZV_RAM_BYTES; ++i)
      if (ram[i] != before[i]) diff.push_back(i);
    // Must stop the test on a mismatch, because the loop below indexes the expected list by the
    // position in diff.
    ASSERT_EQ(diff.size(), c.changed.size()) << c.name;
    for (size_t i = 0; i < diff.size(); ++i) {
      EXPECT_EQ(diff[i], c.changed[i].first) << c.name;
      EXPECT_EQ(ram[diff[i]], c.changed[i].second) << c.name;
    }
  }
  // A round trip through setter and reader, so that both agree on offset, width and sign.
  std::vector<uint8_t> ram(ZV_RAM_BYTES);
  zvRamSetDifficulty(ram.data(), 8);
  EXPECT_EQ(zvRamSingle(ram.data(), ZV_DIFFICULTY), 8);
  zvRamSetEdgeB(ram.data(), 0, -4);
  EXPECT_EQ(zvRamObject(ram.data(), 0, ZV_OBJ_EDGE_B), -4);
}

TEST(ZvRamWrite, OtherSlotsAreRefused) {
  assertHits = 0;
  // Returns the handler that was installed, which is put back before the expectations so that
  // other tests are not left with the counting one.
  const PmAssertHandler old = pmAssertSetHandler(countAssert);
  std::vector<uint8_t> ram(ZV_RAM_BYTES, 0x11);
  zvRamSetHp(ram.data(), 2, 5);
  zvRamSetContinues(ram.data(), 7, 5);
  zvRamSetHp(nullptr, 0, 5);
  pmAssertSetHandler(old);
  // The two slots beyond 1 assert, while the null image is ignored without one, so three refused
  // calls give two hits. With asserts disabled the count stays 0.
  EXPECT_EQ(assertHits, pmAssertsEnabled ? 2 : 0);
  // ASSERT stops at the first changed byte, where EXPECT could print a failure for each of 65,536
  // bytes.
  for (uint8_t v : ram) ASSERT_EQ(v, 0x11);
}

} // namespace
