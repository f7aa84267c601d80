// ZV_RAM: every work-RAM location of the emulated game that the HD layer reads or writes,
// by name, with its host offset, width and signedness.
//
// The RAM is the 65,536-byte buffer emuGetWorkRam returns: 16-bit words in host order, so
// a word field at even host offset H is the little-endian word at H, and a "host byte"
// field is the one byte at exactly H (the emulated byte one address off, H ^ 1). Offsets
// here are host offsets, as the HD layer uses them.
//
//   object slots  8 x 256 bytes at 0xEF00 (0 player 1, 1 player 2, 2-7 enemies and others)
//   item slots    8 x 128 bytes at 0xF700 (drawing uses 0-5; some scans use 0-7)
//   single fields loop marker at 0x0000, GO counter, scroll, timer, shake, difficulty
//
// Reads are bounds-checked and never fault: a null RAM pointer, a slot out of range or an
// offset past the buffer reads 0 (a slot number taken from RAM data is untrusted). Word
// fields read signed unless the table says otherwise; host bytes read unsigned except
// `blink`. A word field at an odd offset does not compile (ZvField's constructor).
//
// Writes: only the fields the HD layer writes back have setters, each touching exactly its
// byte (or, for `edgeB`, its word): `continues`, `type2Low` and `hp` of the player slots,
// `edgeA`'s low byte and `edgeB` of the player slots, and `difficulty`. A setter on a slot
// other than 0 or 1 is a programmer error (asserted, ignored).
#pragma once

#include <cstdint>

#include "foundation/debug/assert.h"

namespace zv {

inline constexpr uint32_t ZV_RAM_BYTES = 65536;
inline constexpr uint32_t ZV_OBJECT_BASE = 0xEF00;
inline constexpr uint32_t ZV_OBJECT_BYTES = 256;
inline constexpr uint32_t ZV_OBJECT_SLOTS = 8;
inline constexpr uint32_t ZV_ITEM_BASE = 0xF700;
inline constexpr uint32_t ZV_ITEM_BYTES = 128;
inline constexpr uint32_t ZV_ITEM_SLOTS = 8;
// The first slot address byte: targetA 0xEF..0xF6 is slot 0..7, holderHi likewise.
inline constexpr uint32_t ZV_SLOT_ADDRESS_HIGH = 0xEF;
// Both loop-marker words hold this when a loop of the game is complete.
inline constexpr int32_t ZV_LOOP_MARKER_DONE = 0x4000;

// [SECTION] Field descriptors

enum class ZvArea : uint8_t { Object, Item, Single };
enum class ZvWidth : uint8_t { Byte = 1, Word = 2 };

template <ZvArea Area>
struct ZvField {
  uint16_t offset;  // host offset within the record (object, item) or the RAM (single)
  ZvWidth width;
  bool isSigned;
  // Compile-time only: a word field must sit at an even host offset, inside its record.
  consteval ZvField(uint16_t at, ZvWidth w, bool s) : offset(at), width(w), isSigned(s) {
    const uint32_t recordBytes =
        Area == ZvArea::Object ? ZV_OBJECT_BYTES : (Area == ZvArea::Item ? ZV_ITEM_BYTES : ZV_RAM_BYTES);
    if (w == ZvWidth::Word && (at & 1u)) throw "word fields sit at even host offsets";
    if (uint32_t(at) + uint32_t(w) > recordBytes) throw "the field must end inside its record";
  }
};

using ZvObjectField = ZvField<ZvArea::Object>;
using ZvItemField = ZvField<ZvArea::Item>;
using ZvSingleField = ZvField<ZvArea::Single>;

// Object slots (ZvObjectSlot).
inline constexpr ZvObjectField ZV_OBJ_KIND{0x00, ZvWidth::Word, true};         // 0 = empty
inline constexpr ZvObjectField ZV_OBJ_KIND_LOW{0x00, ZvWidth::Byte, false};    // player slots: 36, 40 rumble
inline constexpr ZvObjectField ZV_OBJ_X{0x02, ZvWidth::Word, true};            // screen x = x + scrollX
inline constexpr ZvObjectField ZV_OBJ_Y{0x06, ZvWidth::Word, true};            // screen y = y - scrollY
inline constexpr ZvObjectField ZV_OBJ_TYPE2{0x0C, ZvWidth::Word, true};        // type x 2 (players: 2)
inline constexpr ZvObjectField ZV_OBJ_TYPE2_LOW{0x0C, ZvWidth::Byte, false};   // written 2 in slots 0, 1
inline constexpr ZvObjectField ZV_OBJ_ANIM2{0x0E, ZvWidth::Word, true};        // anim x 2 + facing right
inline constexpr ZvObjectField ZV_OBJ_BLINK{0x16, ZvWidth::Byte, true};        // item slots only
inline constexpr ZvObjectField ZV_OBJ_FRAME{0x18, ZvWidth::Word, true};        // from 1; 0 = not drawn
inline constexpr ZvObjectField ZV_OBJ_EDGE_A{0x20, ZvWidth::Word, true};       // player slots, stage 1
inline constexpr ZvObjectField ZV_OBJ_GROUND{0x24, ZvWidth::Word, true};       // feet line; sort key ground x 16 + slot
inline constexpr ZvObjectField ZV_OBJ_ACTION_STATE{0x48, ZvWidth::Byte, false};
inline constexpr ZvObjectField ZV_OBJ_EDGE_B{0x5E, ZvWidth::Word, true};       // player slots, stage 1
inline constexpr ZvObjectField ZV_OBJ_EVENT_PHASE{0x6C, ZvWidth::Byte, false}; // low two bits gate stage events
inline constexpr ZvObjectField ZV_OBJ_NAME_FIRST{0x79, ZvWidth::Byte, false};  // first character of `name`
inline constexpr ZvObjectField ZV_OBJ_HP{0x80, ZvWidth::Byte, false};
inline constexpr ZvObjectField ZV_OBJ_LIVES{0x82, ZvWidth::Byte, false};       // 255 = player out; enemies: star
inline constexpr ZvObjectField ZV_OBJ_TARGET_A{0x89, ZvWidth::Byte, false};    // 0xEF + slot engaged, 0 none
inline constexpr ZvObjectField ZV_OBJ_TARGET_B{0x8D, ZvWidth::Byte, false};    // used when targetA is 0
inline constexpr ZvObjectField ZV_OBJ_BAR_LENGTH{0x90, ZvWidth::Byte, false};  // enemies: bar in steps of 8
inline constexpr ZvObjectField ZV_OBJ_CONTINUES{0xA4, ZvWidth::Byte, false};   // written 1 in slots 0, 1
inline constexpr ZvObjectField ZV_OBJ_HUD_HP{0xA8, ZvWidth::Byte, false};
// `name`: emulated bytes +0x78 to +0x7F, ASCII; `score`: three BCD bytes, host 0x97, 0x96,
// 0x99 (emulated +0x96 to +0x98, most significant first).
inline constexpr uint16_t ZV_OBJ_NAME_EMULATED = 0x78;
inline constexpr uint32_t ZV_OBJ_NAME_BYTES = 8;
inline constexpr uint16_t ZV_OBJ_SCORE_HOST[3] = {0x97, 0x96, 0x99};

// Item slots (ZvItemSlot).
inline constexpr ZvItemField ZV_ITEM_KIND{0x00, ZvWidth::Word, true};          // 0 empty; 4 blink rule, 8 weapon art
inline constexpr ZvItemField ZV_ITEM_KIND_LOW{0x00, ZvWidth::Byte, false};     // the ashtray support test wants 2
inline constexpr ZvItemField ZV_ITEM_X{0x02, ZvWidth::Word, true};             // the ashtray test reads it unsigned
inline constexpr ZvItemField ZV_ITEM_Y{0x06, ZvWidth::Word, true};
inline constexpr ZvItemField ZV_ITEM_TYPE2{0x0C, ZvWidth::Word, true};
inline constexpr ZvItemField ZV_ITEM_ANIM2{0x0E, ZvWidth::Word, true};
inline constexpr ZvItemField ZV_ITEM_BLINK{0x16, ZvWidth::Byte, true};         // remainder of / 4 >= 2: hidden
inline constexpr ZvItemField ZV_ITEM_FRAME{0x18, ZvWidth::Word, true};
inline constexpr ZvItemField ZV_ITEM_STATE{0x1F, ZvWidth::Byte, false};        // 12, 13 hidden
inline constexpr ZvItemField ZV_ITEM_GROUND{0x24, ZvWidth::Word, true};
inline constexpr ZvItemField ZV_ITEM_HOLDER{0x33, ZvWidth::Byte, false};       // 0x81 = held
inline constexpr ZvItemField ZV_ITEM_HOLDER_HI{0x37, ZvWidth::Byte, false};    // slot = value - 0xEF
inline constexpr ZvItemField ZV_ITEM_GRIP_X{0x5A, ZvWidth::Word, true};
inline constexpr ZvItemField ZV_ITEM_GRIP_Y{0x5E, ZvWidth::Word, true};
inline constexpr int32_t ZV_ITEM_HOLDER_HELD = 0x81;

// Item types (type2 / 2).
inline constexpr int32_t ZV_ITEM_TYPE_SHAWL = 8, ZV_ITEM_TYPE_KNIFE = 30, ZV_ITEM_TYPE_PIPE = 31,
                         ZV_ITEM_TYPE_BIN = 38, ZV_ITEM_TYPE_MANHOLE = 39, ZV_ITEM_TYPE_MENU = 41,
                         ZV_ITEM_TYPE_TABLE = 45, ZV_ITEM_TYPE_CHAIR = 46, ZV_ITEM_TYPE_TRASH_CAN = 47,
                         ZV_ITEM_TYPE_MONEY = 70, ZV_ITEM_TYPE_GOLD = 72, ZV_ITEM_TYPE_APPLE = 73,
                         ZV_ITEM_TYPE_CHICKEN = 74;

// Single locations.
inline constexpr ZvSingleField ZV_LOOP_MARKER_0{0x0000, ZvWidth::Word, true};
inline constexpr ZvSingleField ZV_LOOP_MARKER_1{0x0002, ZvWidth::Word, true};
inline constexpr ZvSingleField ZV_GO_BLINK{0xFA40, ZvWidth::Word, true};       // arrow shows while % 32 > 7
inline constexpr ZvSingleField ZV_SCROLL_X{0xFC22, ZvWidth::Word, true};       // 0 at a stage's start, falls rightward
inline constexpr ZvSingleField ZV_SCROLL_Y{0xFC26, ZvWidth::Word, true};
inline constexpr ZvSingleField ZV_TIMER{0xFC3D, ZvWidth::Byte, false};         // packed BCD
inline constexpr ZvSingleField ZV_TIME_UP{0xFC3F, ZvWidth::Byte, false};
inline constexpr ZvSingleField ZV_SHAKE{0xFC4D, ZvWidth::Byte, false};
inline constexpr ZvSingleField ZV_DIFFICULTY{0xFD04, ZvWidth::Byte, false};    // emulated 0xFFFD05

// [SECTION] Reads

namespace detail {

inline int32_t zvRamLoad(const uint8_t* ram, uint32_t at, ZvWidth width, bool isSigned) {
  if (!ram || at + uint32_t(width) > ZV_RAM_BYTES) return 0;
  if (width == ZvWidth::Byte) return isSigned ? int32_t(int8_t(ram[at])) : int32_t(ram[at]);
  const uint16_t v = uint16_t(ram[at] | (ram[at + 1] << 8));
  return isSigned ? int32_t(int16_t(v)) : int32_t(v);
}

} // namespace detail

// Field of object slot 0-7; 0 for another slot or a null RAM.
inline int32_t zvRamObject(const uint8_t* ram, uint32_t slot, ZvObjectField f) {
  if (slot >= ZV_OBJECT_SLOTS) return 0;
  return detail::zvRamLoad(ram, ZV_OBJECT_BASE + slot * ZV_OBJECT_BYTES + f.offset, f.width, f.isSigned);
}

// Field of item slot 0-7; 0 for another slot or a null RAM.
inline int32_t zvRamItem(const uint8_t* ram, uint32_t slot, ZvItemField f) {
  if (slot >= ZV_ITEM_SLOTS) return 0;
  return detail::zvRamLoad(ram, ZV_ITEM_BASE + slot * ZV_ITEM_BYTES + f.offset, f.width, f.isSigned);
}

inline int32_t zvRamSingle(const uint8_t* ram, ZvSingleField f) {
  return detail::zvRamLoad(ram, f.offset, f.width, f.isSigned);
}

// A player's (or any slot's) score decoded from its six BCD digits: 0 to 999999. A nibble
// above 9 counts as 9, so the result stays in range whatever the bytes hold.
inline int32_t zvRamScore(const uint8_t* ram, uint32_t slot) {
  int32_t value = 0;
  for (uint16_t host : ZV_OBJ_SCORE_HOST) {
    const int32_t b = slot < ZV_OBJECT_SLOTS ? detail::zvRamLoad(ram, ZV_OBJECT_BASE + slot * ZV_OBJECT_BYTES + host, ZvWidth::Byte, false) : 0;
    const int32_t hi = b >> 4 > 9 ? 9 : b >> 4, lo = (b & 15) > 9 ? 9 : (b & 15);
    value = value * 100 + hi * 10 + lo;
  }
  return value;
}

// The slot's 8-character name in emulated order, NUL-terminated into out (9 bytes); empty
// for a slot out of range or a null RAM.
inline void zvRamName(const uint8_t* ram, uint32_t slot, char out[ZV_OBJ_NAME_BYTES + 1]) {
  for (uint32_t i = 0; i < ZV_OBJ_NAME_BYTES; ++i) {
    const uint32_t at = ZV_OBJECT_BASE + slot * ZV_OBJECT_BYTES + ((ZV_OBJ_NAME_EMULATED + i) ^ 1u);
    out[i] = slot < ZV_OBJECT_SLOTS ? char(detail::zvRamLoad(ram, at, ZvWidth::Byte, false)) : '\0';
  }
  out[ZV_OBJ_NAME_BYTES] = '\0';
}

// [SECTION] Writes (player slots 0 and 1, and the difficulty)

namespace detail {

inline void zvRamStoreByte(uint8_t* ram, uint32_t slot, uint16_t offset, uint8_t v) {
  PM_ASSERT(slot < 2 && "the HD layer writes only the two player slots");
  if (!ram || slot >= 2) return;
  ram[ZV_OBJECT_BASE + slot * ZV_OBJECT_BYTES + offset] = v;
}

} // namespace detail

inline void zvRamSetContinues(uint8_t* ram, uint32_t slot, uint8_t v) { detail::zvRamStoreByte(ram, slot, ZV_OBJ_CONTINUES.offset, v); }
inline void zvRamSetType2Low(uint8_t* ram, uint32_t slot, uint8_t v) { detail::zvRamStoreByte(ram, slot, ZV_OBJ_TYPE2_LOW.offset, v); }
inline void zvRamSetHp(uint8_t* ram, uint32_t slot, uint8_t v) { detail::zvRamStoreByte(ram, slot, ZV_OBJ_HP.offset, v); }
// The low byte of the `edgeA` word (host byte 0x20).
inline void zvRamSetEdgeALow(uint8_t* ram, uint32_t slot, uint8_t v) { detail::zvRamStoreByte(ram, slot, ZV_OBJ_EDGE_A.offset, v); }
inline void zvRamSetEdgeB(uint8_t* ram, uint32_t slot, int16_t v) {
  detail::zvRamStoreByte(ram, slot, ZV_OBJ_EDGE_B.offset, uint8_t(uint16_t(v)));
  detail::zvRamStoreByte(ram, slot, uint16_t(ZV_OBJ_EDGE_B.offset + 1), uint8_t(uint16_t(v) >> 8));
}
inline void zvRamSetDifficulty(uint8_t* ram, uint8_t v) {
  if (ram) ram[ZV_DIFFICULTY.offset] = v;
}

} // namespace zv
