// The PNG decoder's inflater: zlib streams of stored, fixed and dynamic Huffman blocks,
// into an output of exactly the size the caller expects.
//
// Bit reader: a 64-bit buffer of `count` bits. While eight input bytes remain it is
// refilled eight bytes at a time (to 56-63 bits); near the end it takes single bytes and
// then appends zero bytes past the data, counted in `pad`. The pad bits are always the
// top ones, so a read that reaches past the data shows as count < pad afterwards and gets
// its own code.
//
// Huffman tables: one u32 per entry, a primary table indexed by the next kPrimary bits
// (bit-reversed codes) and, for longer codes, one subtable per primary prefix sized by the
// longest code under it. Leaf entries carry the symbol's meaning (literal, end of block,
// length or distance base with its extra-bit count), so the decode loop never looks a
// symbol up twice. Unassigned patterns of an incomplete code are "none" entries.
//
// Fast path: while eight input bytes and kFastOutRoom output bytes remain (a literal and
// a 258-byte match with its 7-byte copy overrun), one refill serves a whole length/distance pair (at most 48
// bits) and no bounds checks are needed. The slow path checks every read and write.

#include <cstring>

#include "render/png_decoder_internal.h"

namespace {

// [SECTION] Tables

constexpr int kMaxCodeBits = 15;
constexpr int kLitPrimaryBits = 10;
constexpr int kDistPrimaryBits = 8;
constexpr int kCodeLenPrimaryBits = 7; // code-length codes are at most 7 bits: no subtables

// Each code longer than the primary bits adds at most one subtable of 2^(15 - primary).
constexpr size_t kLitTableSize = (size_t(1) << kLitPrimaryBits) + 288 * (size_t(1) << (kMaxCodeBits - kLitPrimaryBits));
constexpr size_t kDistTableSize = (size_t(1) << kDistPrimaryBits) + 32 * (size_t(1) << (kMaxCodeBits - kDistPrimaryBits));
constexpr size_t kCodeLenTableSize = size_t(1) << kCodeLenPrimaryBits;
// Output room the fast path needs: two literals, or one literal and a 258-byte match whose
// copy may run 7 bytes over.
constexpr ptrdiff_t kFastOutRoom = 1 + 258 + 7 + 8;
static_assert(kLitTableSize < 65536 && kDistTableSize < 65536, "subtable offsets fit the 16-bit value field");

// Entry: bits 0-3 code length (leaf) or subtable index bits (link), 4-7 extra bits,
// 8-10 kind, 16-31 value (literal, base, or subtable offset).
enum : uint32_t {
  KIND_LITERAL = 0,
  KIND_BASE = 1,
  KIND_END = 2,
  KIND_LINK = 3,
  KIND_NONE = 4, // no code has this bit pattern
  KIND_BAD = 5,  // a symbol the format reserves (length 286-287, distance 30-31)
};

constexpr uint32_t makeEntry(uint32_t kind, uint32_t bits, uint32_t extra, uint32_t value) {
  return bits | (extra << 4) | (kind << 8) | (value << 16);
}
inline uint32_t entryBits(uint32_t e) { return e & 15u; }
inline uint32_t entryExtra(uint32_t e) { return (e >> 4) & 15u; }
inline uint32_t entryKind(uint32_t e) { return (e >> 8) & 7u; }
inline uint32_t entryValue(uint32_t e) { return e >> 16; }

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists the code-length code's lengths.
constexpr uint8_t kCodeLenOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

enum TableUse { USE_LITLEN, USE_DIST, USE_CODELEN };

uint32_t leafEntry(TableUse use, uint32_t symbol, uint32_t bits) {
  switch (use) {
  case USE_LITLEN:
    if (symbol < 256) return makeEntry(KIND_LITERAL, bits, 0, symbol);
    if (symbol == 256) return makeEntry(KIND_END, bits, 0, 0);
    if (symbol < 286) return makeEntry(KIND_BASE, bits, kLengthExtra[symbol - 257], kLengthBase[symbol - 257]);
    return makeEntry(KIND_BAD, bits, 0, 0);
  case USE_DIST:
    if (symbol < 30) return makeEntry(KIND_BASE, bits, kDistExtra[symbol], kDistBase[symbol]);
    return makeEntry(KIND_BAD, bits, 0, 0);
  case USE_CODELEN:
    break;
  }
  return makeEntry(KIND_LITERAL, bits, 0, symbol);
}

uint32_t reverseBits(uint32_t code, uint32_t bits) {
  uint32_t r = 0;
  for (uint32_t i = 0; i < bits; ++i) {
    r = (r << 1) | (code & 1u);
    code >>= 1;
  }
  return r;
}

// Builds the decode table of the canonical code given by lengths[0, n) (0 = unused).
// Returns the number of codes, or -1 when the lengths are over-subscribed. Incomplete
// codes are allowed: their unused patterns decode as KIND_NONE.
int32_t buildTable(uint32_t* table, size_t capacity, int primaryBits, const uint8_t* lengths, int32_t n, TableUse use) {
  uint32_t count[kMaxCodeBits + 1] = {};
  for (int32_t s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  int32_t left = 1;
  for (int l = 1; l <= kMaxCodeBits; ++l) {
    left = (left << 1) - static_cast<int32_t>(count[l]);
    if (left < 0) return -1;
  }
  uint32_t next[kMaxCodeBits + 1] = {};
  uint32_t code = 0;
  for (int l = 1; l <= kMaxCodeBits; ++l) {
    code = (code + count[l - 1]) << 1;
    next[l] = code;
  }

  const uint32_t primary = 1u << primaryBits;
  const uint32_t mask = primary - 1;
  const uint32_t none = makeEntry(KIND_NONE, 0, 0, 0);
  for (uint32_t i = 0; i < primary; ++i) table[i] = none;

  uint16_t reversed[288];
  uint8_t subBits[1u << kLitPrimaryBits] = {};
  int32_t codes = 0;
  for (int32_t s = 0; s < n; ++s) {
    const uint32_t len = lengths[s];
    if (!len) continue;
    ++codes;
    reversed[s] = static_cast<uint16_t>(reverseBits(next[len]++, len));
    if (len > static_cast<uint32_t>(primaryBits)) {
      uint8_t& sb = subBits[reversed[s] & mask];
      sb = static_cast<uint8_t>(len - primaryBits > sb ? len - primaryBits : sb);
    }
  }
  size_t used = primary;
  for (uint32_t prefix = 0; prefix < primary; ++prefix) {
    if (!subBits[prefix]) continue;
    const size_t size = size_t(1) << subBits[prefix];
    if (used + size > capacity) return -1; // cannot happen within the bound; never overrun
    table[prefix] = makeEntry(KIND_LINK, subBits[prefix], 0, static_cast<uint32_t>(used));
    for (size_t i = 0; i < size; ++i) table[used + i] = none;
    used += size;
  }
  for (int32_t s = 0; s < n; ++s) {
    const uint32_t len = lengths[s];
    if (!len) continue;
    const uint32_t r = reversed[s];
    const uint32_t e = leafEntry(use, static_cast<uint32_t>(s), len);
    if (len <= static_cast<uint32_t>(primaryBits)) {
      for (uint32_t k = r; k < primary; k += 1u << len) table[k] = e;
    } else {
      const uint32_t link = table[r & mask];
      uint32_t* sub = table + entryValue(link);
      const uint32_t subSize = 1u << entryBits(link);
      for (uint32_t k = r >> primaryBits; k < subSize; k += 1u << (len - primaryBits)) sub[k] = e;
    }
  }
  return codes;
}

struct FixedTables {
  uint32_t lit[kLitTableSize];
  uint32_t dist[kDistTableSize];
  FixedTables() {
    uint8_t lengths[288];
    for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    buildTable(lit, kLitTableSize, kLitPrimaryBits, lengths, 288, USE_LITLEN);
    for (int s = 0; s < 32; ++s) lengths[s] = 5;
    buildTable(dist, kDistTableSize, kDistPrimaryBits, lengths, 32, USE_DIST);
  }
};

const FixedTables& fixedTables() {
  static const FixedTables tables; // thread-safe first use
  return tables;
}

// [SECTION] Bit reader and output

struct Inflater {
  const uint8_t* in;
  const uint8_t* inEnd;
  uint64_t bits;
  uint32_t count; // valid bits in `bits`, pad bits included
  uint32_t pad;   // zero bits appended past the end of the data (the top ones)
  uint8_t* outStart;
  uint8_t* out;
  uint8_t* outEnd;
  uint32_t lit[kLitTableSize];
  uint32_t dist[kDistTableSize];
  uint32_t codeLen[kCodeLenTableSize];
};

inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v); // little-endian hosts only
  return v;
}

// Needs eight readable bytes at z.in. The byte at z.in always belongs at bit `count`; the
// bits a load leaves above `count` are those same bytes' and are ORed in again unchanged.
inline void refillFast(Inflater& z) {
  z.bits |= load64(z.in) << z.count;
  z.in += (63 - z.count) >> 3;
  z.count |= 56;
}

inline void refillSlow(Inflater& z) {
  while (z.count < 56) {
    if (z.in < z.inEnd) z.bits |= uint64_t(*z.in++) << z.count;
    else z.pad += 8;
    z.count += 8;
  }
}

inline void refill(Inflater& z) {
  if (z.inEnd - z.in >= 8) refillFast(z);
  else refillSlow(z);
}

// Bits that come from the data (not from the pad).
inline uint32_t realBits(const Inflater& z) { return z.count - z.pad; }

inline void consume(Inflater& z, uint32_t n) {
  z.bits >>= n;
  z.count -= n;
}

inline uint32_t peek(const Inflater& z, uint32_t n) { return static_cast<uint32_t>(z.bits) & ((1u << n) - 1u); }

inline uint32_t lookup(const uint32_t* table, uint64_t bits, int primaryBits) {
  uint32_t e = table[bits & ((1u << primaryBits) - 1u)];
  if (entryKind(e) == KIND_LINK) e = table[entryValue(e) + ((bits >> primaryBits) & ((1u << entryBits(e)) - 1u))];
  return e;
}

// Copies a match of `length` bytes from `distance` back. May write up to 7 bytes past the
// match: the caller leaves that room.
inline uint8_t* copyMatchFast(uint8_t* out, uint32_t distance, uint32_t length) {
  uint8_t* const end = out + length;
  if (distance == 1) {
    std::memset(out, out[-1], length);
    return end;
  }
  const uint8_t* src = out - distance;
  if (distance < 8) {
    // The bytes repeat with period `distance`, so any multiple of it is the same match.
    // Copy single bytes until a multiple of at least 8 lies inside the output.
    const uint32_t step = distance * ((8 + distance - 1) / distance);
    for (uint32_t i = 0; i < step - distance && out < end; ++i) *out++ = *src++;
    src = out - step;
  }
  while (out < end) {
    std::memcpy(out, src, 8);
    out += 8;
    src += 8;
  }
  return end;
}

// [SECTION] Blocks

int32_t decodeHuffmanBlock(Inflater& z, const uint32_t* lit, const uint32_t* dist) {
  for (;;) {
    if (z.inEnd - z.in >= 8 && z.outEnd - z.out >= kFastOutRoom) {
      refillFast(z);
      uint32_t e = lookup(lit, z.bits, kLitPrimaryBits);
      uint32_t kind = entryKind(e);
      if (kind == KIND_LITERAL) {
        consume(z, entryBits(e));
        *z.out++ = static_cast<uint8_t>(entryValue(e));
        // A second literal from the same refill (at least 41 bits are left).
        e = lookup(lit, z.bits, kLitPrimaryBits);
        kind = entryKind(e);
        if (kind == KIND_LITERAL) {
          consume(z, entryBits(e));
          *z.out++ = static_cast<uint8_t>(entryValue(e));
          continue;
        }
        // The first refill may have left fewer than eight bytes: then the slow path
        // takes this symbol again, with its checks.
        if (z.inEnd - z.in < 8) continue;
        refillFast(z); // e stays valid: a refill only adds bits above the ones it used
      }
      if (kind == KIND_BASE) {
        consume(z, entryBits(e));
        const uint32_t length = entryValue(e) + peek(z, entryExtra(e));
        consume(z, entryExtra(e));
        const uint32_t d = lookup(dist, z.bits, kDistPrimaryBits);
        const uint32_t dkind = entryKind(d);
        if (dkind != KIND_BASE) return dkind == KIND_BAD ? PNG_ERROR_DISTANCE_SYMBOL : PNG_ERROR_CODE_OUTSIDE_TREE;
        consume(z, entryBits(d));
        const uint32_t distance = entryValue(d) + peek(z, entryExtra(d));
        consume(z, entryExtra(d));
        if (distance > static_cast<size_t>(z.out - z.outStart)) return PNG_ERROR_DISTANCE_TOO_FAR;
        z.out = copyMatchFast(z.out, distance, length);
        continue;
      }
      if (kind == KIND_END) {
        consume(z, entryBits(e));
        return PNG_OK;
      }
      return kind == KIND_BAD ? PNG_ERROR_LENGTH_SYMBOL : PNG_ERROR_CODE_OUTSIDE_TREE;
    }

    // Slow path: one symbol with every read and write checked.
    refill(z);
    const uint32_t e = lookup(lit, z.bits, kLitPrimaryBits);
    const uint32_t kind = entryKind(e);
    if (kind == KIND_NONE) {
      return z.pad && realBits(z) < kMaxCodeBits ? PNG_ERROR_SYMBOL_PAST_END : PNG_ERROR_CODE_OUTSIDE_TREE;
    }
    if (entryBits(e) > realBits(z)) return PNG_ERROR_SYMBOL_PAST_END;
    consume(z, entryBits(e));
    if (kind == KIND_LITERAL) {
      if (z.out == z.outEnd) return PNG_ERROR_DATA_LONG;
      *z.out++ = static_cast<uint8_t>(entryValue(e));
      continue;
    }
    if (kind == KIND_END) return PNG_OK;
    if (kind == KIND_BAD) return PNG_ERROR_LENGTH_SYMBOL;
    // At least 56 - 15 = 41 bits are left: enough for both extras and the distance code.
    if (entryExtra(e) > realBits(z)) return PNG_ERROR_EXTRA_PAST_END;
    const uint32_t length = entryValue(e) + peek(z, entryExtra(e));
    consume(z, entryExtra(e));
    const uint32_t d = lookup(dist, z.bits, kDistPrimaryBits);
    const uint32_t dkind = entryKind(d);
    if (dkind == KIND_NONE) {
      return z.pad && realBits(z) < kMaxCodeBits ? PNG_ERROR_SYMBOL_PAST_END : PNG_ERROR_CODE_OUTSIDE_TREE;
    }
    if (entryBits(d) > realBits(z)) return PNG_ERROR_SYMBOL_PAST_END;
    consume(z, entryBits(d));
    if (dkind == KIND_BAD) return PNG_ERROR_DISTANCE_SYMBOL;
    if (entryExtra(d) > realBits(z)) return PNG_ERROR_EXTRA_PAST_END;
    const uint32_t distance = entryValue(d) + peek(z, entryExtra(d));
    consume(z, entryExtra(d));
    if (distance > static_cast<size_t>(z.out - z.outStart)) return PNG_ERROR_DISTANCE_TOO_FAR;
    if (length > static_cast<size_t>(z.outEnd - z.out)) return PNG_ERROR_DATA_LONG;
    const uint8_t* src = z.out - distance;
    for (uint32_t i = 0; i < length; ++i) z.out[i] = src[i];
    z.out += length;
  }
}

int32_t decodeStoredBlock(Inflater& z) {
  // Back to a byte boundary, and hand the whole bytes still buffered back to the input.
  consume(z, z.count & 7u);
  z.in -= realBits(z) >> 3;
  z.bits = 0;
  z.count = 0;
  z.pad = 0;
  if (z.inEnd - z.in < 4) return PNG_ERROR_HEADER_PAST_END;
  const uint32_t len = uint32_t(z.in[0]) | uint32_t(z.in[1]) << 8;
  const uint32_t nlen = uint32_t(z.in[2]) | uint32_t(z.in[3]) << 8;
  z.in += 4;
  if ((len ^ nlen) != 0xFFFFu) return PNG_ERROR_STORED_LENGTH;
  if (static_cast<size_t>(z.inEnd - z.in) < len) return PNG_ERROR_STORED_PAST_END;
  if (static_cast<size_t>(z.outEnd - z.out) < len) return PNG_ERROR_DATA_LONG;
  if (len) std::memcpy(z.out, z.in, len);
  z.in += len;
  z.out += len;
  return PNG_OK;
}

// Reads the code descriptions of a dynamic block into z.lit and z.dist.
int32_t readDynamicTables(Inflater& z) {
  refill(z);
  if (realBits(z) < 14) return PNG_ERROR_TREE_HEADER_PAST_END;
  const uint32_t hlit = peek(z, 5) + 257;
  const uint32_t hdist = ((z.bits >> 5) & 31u) + 1;
  const uint32_t hclen = ((z.bits >> 10) & 15u) + 4;
  consume(z, 14);
  if (hlit > 286) return PNG_ERROR_TOO_MANY_LENGTH_CODES;
  if (hdist > 30) return PNG_ERROR_TOO_MANY_DISTANCE_CODES;

  uint8_t codeLenLengths[19] = {};
  for (uint32_t i = 0; i < hclen; ++i) {
    refill(z);
    if (realBits(z) < 3) return PNG_ERROR_TREE_HEADER_PAST_END;
    codeLenLengths[kCodeLenOrder[i]] = static_cast<uint8_t>(peek(z, 3));
    consume(z, 3);
  }
  if (buildTable(z.codeLen, kCodeLenTableSize, kCodeLenPrimaryBits, codeLenLengths, 19, USE_CODELEN) <= 0) {
    return PNG_ERROR_CODE_LENGTH_SET;
  }

  uint8_t lengths[286 + 30];
  const uint32_t total = hlit + hdist;
  uint32_t i = 0;
  while (i < total) {
    refill(z);
    const uint32_t e = z.codeLen[z.bits & (kCodeLenTableSize - 1)];
    if (entryKind(e) == KIND_NONE) {
      return z.pad && realBits(z) < 7 ? PNG_ERROR_TREE_LENGTHS_PAST_END : PNG_ERROR_CODE_LENGTH_SYMBOL;
    }
    if (entryBits(e) > realBits(z)) return PNG_ERROR_TREE_LENGTHS_PAST_END;
    consume(z, entryBits(e));
    const uint32_t symbol = entryValue(e);
    if (symbol < 16) {
      lengths[i++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint32_t extraBits = 2, base = 3;
    uint8_t value = 0;
    if (symbol == 16) {
      if (i == 0) return PNG_ERROR_REPEAT_NO_PREVIOUS;
      value = lengths[i - 1];
    } else if (symbol == 17) {
      extraBits = 3;
    } else {
      extraBits = 7;
      base = 11;
    }
    if (extraBits > realBits(z)) return PNG_ERROR_TREE_LENGTHS_PAST_END;
    const uint32_t repeat = base + peek(z, extraBits);
    consume(z, extraBits);
    if (repeat > total - i) return PNG_ERROR_REPEAT_PAST_END;
    std::memset(lengths + i, value, repeat);
    i += repeat;
  }
  if (lengths[256] == 0) return PNG_ERROR_CODE_SET;
  if (buildTable(z.lit, kLitTableSize, kLitPrimaryBits, lengths, static_cast<int32_t>(hlit), USE_LITLEN) < 0) {
    return PNG_ERROR_CODE_SET;
  }
  if (buildTable(z.dist, kDistTableSize, kDistPrimaryBits, lengths + hlit, static_cast<int32_t>(hdist), USE_DIST) < 0) {
    return PNG_ERROR_CODE_SET;
  }
  return PNG_OK;
}

} // namespace

// [SECTION] Streams

int32_t pngInflateRaw(uint8_t* out, size_t outSize, const uint8_t* in, size_t inSize) {
  Inflater z;
  z.in = in;
  z.inEnd = in + inSize;
  z.bits = 0;
  z.count = 0;
  z.pad = 0;
  z.outStart = out;
  z.out = out;
  z.outEnd = out + outSize;
  for (;;) {
    refill(z);
    if (realBits(z) < 3) return PNG_ERROR_HEADER_PAST_END;
    const uint32_t final = peek(z, 1);
    const uint32_t type = (z.bits >> 1) & 3u;
    consume(z, 3);
    int32_t result = PNG_OK;
    if (type == 0) {
      result = decodeStoredBlock(z);
    } else if (type == 1) {
      const FixedTables& fixed = fixedTables();
      result = decodeHuffmanBlock(z, fixed.lit, fixed.dist);
    } else if (type == 2) {
      result = readDynamicTables(z);
      if (result == PNG_OK) result = decodeHuffmanBlock(z, z.lit, z.dist);
    } else {
      result = PNG_ERROR_BLOCK_TYPE;
    }
    if (result != PNG_OK) return result;
    if (final) break;
  }
  return z.out == z.outEnd ? PNG_OK : PNG_ERROR_DATA_SHORT;
}

int32_t pngInflateZlib(uint8_t* out, size_t outSize, const uint8_t* in, size_t inSize) {
  if (inSize < 2) return PNG_ERROR_ZLIB_SHORT;
  const uint32_t cmf = in[0];
  const uint32_t flg = in[1];
  if ((cmf * 256 + flg) % 31 != 0) return PNG_ERROR_ZLIB_CHECK;
  if ((cmf & 15u) != 8 || (cmf >> 4) > 7) return PNG_ERROR_ZLIB_METHOD;
  if (flg & 0x20u) return PNG_ERROR_ZLIB_DICTIONARY;
  return pngInflateRaw(out, outSize, in + 2, inSize - 2);
}
