// The PNG decoder's inflater: round trips of zlib's output at every level, strategy and
// window size, the exact-size rule, and a table of hand-made DEFLATE streams, one per
// error the inflater reports.
#include <zlib.h>

#include <cstring>
#include <functional>
#include <random>

#include "render/png_decoder_internal.h"
#include "tests/render/png_test_helpers.h"

using namespace pngtest;

namespace {

// [SECTION] Data kinds

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Words from a small vocabulary: many short and medium matches.
std::vector<uint8_t> textLike(size_t n, uint32_t seed) {
  static const char* kWords[] = {"sprite ", "batch ", "texture ", "render ", "quad ", "depth ", "the ", "a ", "\n"};
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  while (v.size() < n) {
    const char* w = kWords[rng() % 9];
    while (*w && v.size() < n) v.push_back(static_cast<uint8_t>(*w++));
  }
  return v;
}

// Runs with periods 1-9: the short-distance copies.
std::vector<uint8_t> periodic(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  while (v.size() < n) {
    const uint32_t period = 1 + rng() % 9;
    uint8_t pattern[9];
    for (auto& b : pattern) b = static_cast<uint8_t>(rng());
    const size_t run = 3 + rng() % 600;
    // With period 3 the run reads ABCABC and so on, and a match at distance 3 may be longer than
    // 3, so it copies bytes that it has itself just written. Runs are 3 to 602 bytes long, the
    // last one cut at n.
    for (size_t i = 0; i < run && v.size() < n; ++i) v.push_back(pattern[i % period]);
  }
  return v;
}

// A random block repeated at distances near the 32 KiB window limit.
std::vector<uint8_t> farRepeats(size_t n, uint32_t seed) {
  // Byte i equals byte i + 32760, 8 less than the largest DEFLATE distance. A repeat needs an n
  // above 32760: 70000 bytes are two whole blocks and 4480 bytes of a third, while for 5000 the
  // result is the same as randomBytes(5000, seed).
  const std::vector<uint8_t> block = randomBytes(32760, seed);
  std::vector<uint8_t> v;
  while (v.size() < n) v.insert(v.end(), block.begin(), block.begin() + static_cast<long>(std::min(block.size(), n - v.size())));
  return v;
}

struct DataKind {
  const char* name;
  std::function<std::vector<uint8_t>(size_t, uint32_t)> make;
};

const DataKind kKinds[] = {
    {"Random", randomBytes},
    {"Zeros", [](size_t n, uint32_t) { return std::vector<uint8_t>(n, 0); }},
    {"Text", textLike},
    {"Periodic", periodic},
    {"FarRepeats", farRepeats},
};

struct StrategyRow {
  const char* name;
  int strategy;
};
const StrategyRow kStrategies[] = {{"default", Z_DEFAULT_STRATEGY}, {"filtered", Z_FILTERED},
                                   {"huffman-only", Z_HUFFMAN_ONLY}, {"rle", Z_RLE}, {"fixed", Z_FIXED}};

// The size of out is the size the stream must fill exactly, so callers set it before the call and
// nothing here changes it. When out is empty, out.data() may be null with size 0, and the inflater
// has to take that.
int32_t inflateInto(std::vector<uint8_t>& out, const std::vector<uint8_t>& z) {
  const GuardedInput in(z);
  return pngInflateZlib(out.data(), out.size(), in.data(), in.size());
}

TEST(PngInflate, ZlibRoundTripsEveryLevelAndStrategy) {
  // 0 leaves a stream without output. 257 is one below the longest DEFLATE match, 258. 70000 is
  // more than one stored block can hold (65535), so stored data needs at least two. With five
  // kinds, five strategies and ten levels these sizes make 1500 streams.
  const size_t sizes[] = {0, 1, 2, 257, 4000, 70000};
  uint32_t seed = 1;
  for (const DataKind& kind : kKinds) {
    for (size_t n : sizes) {
      const std::vector<uint8_t> plain = kind.make(n, seed++);
      for (const StrategyRow& s : kStrategies) {
        for (int level = 0; level <= 9; ++level) {
          const std::vector<uint8_t> z = zlibCompress(plain, level, s.strategy);
          std::vector<uint8_t> out(plain.size());
          ASSERT_EQ(inflateInto(out, z), PNG_OK) << kind.name << " " << n << " " << s.name << " level " << level;
          ASSERT_TRUE(out == plain) << kind.name << " " << n << " " << s.name << " level " << level;
        }
      }
    }
  }
}

TEST(PngInflate, EveryWindowSize) {
  for (const DataKind& kind : kKinds) {
    const std::vector<uint8_t> plain = kind.make(200000, 5);
    for (int bits = 9; bits <= 15; ++bits) {
      const std::vector<uint8_t> z = zlibCompress(plain, 9, Z_DEFAULT_STRATEGY, bits);
      std::vector<uint8_t> out(plain.size());
      ASSERT_EQ(inflateInto(out, z), PNG_OK) << kind.name << " window " << bits;
      ASSERT_TRUE(out == plain) << kind.name << " window " << bits;
    }
  }
}

TEST(PngInflate, OutputMustBeExactlyTheExpectedSize) {
  for (const DataKind& kind : kKinds) {
    for (size_t n : {size_t(1), size_t(300), size_t(50000)}) {
      const std::vector<uint8_t> plain = kind.make(n, 11);
      for (int level : {0, 1, 9}) {
        const std::vector<uint8_t> z = zlibCompress(plain, level);
        // With n = 1 the shorter buffer is empty, so the first byte of output already has no room.
        // Level 0 puts the size rule to the copying of stored blocks, levels 1 and 9 to literals
        // and matches.
        std::vector<uint8_t> shorter(n - 1), longer(n + 1);
        EXPECT_EQ(inflateInto(shorter, z), PNG_ERROR_DATA_LONG) << kind.name << " " << n << " level " << level;
        EXPECT_EQ(inflateInto(longer, z), PNG_ERROR_DATA_SHORT) << kind.name << " " << n << " level " << level;
      }
    }
  }
}

TEST(PngInflate, TooMuchDataNeverWritesPastTheRoom) {
  // Rooms ending anywhere in the last 300 bytes of each kind of data, which random bytes
  // follow so that the input is far from its end (the unchecked fast path runs): long
  // matches, short-period copies and literals meet the end of the room at every offset.
  // Bytes past the room must stay as they were.
  for (const DataKind& kind : kKinds) {
    std::vector<uint8_t> plain = kind.make(3000, 3);
    const std::vector<uint8_t> tail = randomBytes(400, 4);
    plain.insert(plain.end(), tail.begin(), tail.end());
    const std::vector<uint8_t> z = zlibCompress(plain, 9);
    for (size_t shortBy = 0; shortBy < 300; ++shortBy) {
      const size_t room = 3000 - shortBy;
      // The 64 bytes after the room are filled with 0xA5 and lie inside the vector, so a write a
      // little past the room is seen by the loop below instead of corrupting memory. For this the
      // inflater gets the room, not out.size(), and inflateInto cannot be used.
      std::vector<uint8_t> out(room + 64, 0xA5);
      ASSERT_EQ(pngInflateZlib(out.data(), room, z.data(), z.size()), PNG_ERROR_DATA_LONG) << kind.name << " " << shortBy;
      for (size_t i = room; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << kind.name << " " << shortBy << " byte " << i;
    }
  }
}

TEST(PngInflate, InputEndsWithRoomToSpare) {
  // The output has room left when the input runs out (every path of the decode loop meets
  // the end of the input); nothing past the input may be read.
  for (const DataKind& kind : kKinds) {
    for (size_t n : {size_t(100), size_t(5000), size_t(70000)}) {
      const std::vector<uint8_t> plain = kind.make(n, 21);
      for (int level : {0, 1, 6, 9}) {
        for (int strategy : {Z_DEFAULT_STRATEGY, Z_HUFFMAN_ONLY, Z_FIXED}) {
          std::vector<uint8_t> z = zlibCompress(plain, level, strategy);
          z.erase(z.end() - 4, z.end()); // without the Adler-32, the stream ends at the input's end
          std::vector<uint8_t> out(n + 2000);
          // The final block ended properly and left 2000 bytes of room, so the answer is too
          // little data, not an input that ran out; nor is the missing Adler-32 reported.
          EXPECT_EQ(inflateInto(out, z), PNG_ERROR_DATA_SHORT) << kind.name << " " << n << " level " << level;
          // Cut short as well: the stream itself runs out.
          for (size_t cut : {size_t(1), size_t(2), size_t(5), size_t(9)}) {
            if (cut >= z.size()) continue;
            const std::vector<uint8_t> shorter(z.begin(), z.end() - static_cast<long>(cut));
            // Which error comes depends on where the cut falls: in a symbol, in extra bits, in
            // stored bytes or in a tree description. So the check just rules out success.
            EXPECT_NE(inflateInto(out, shorter), PNG_OK) << kind.name << " " << n << " level " << level << " cut " << cut;
          }
        }
      }
    }
  }
}

// [SECTION] Hand-made streams

// Canonical codes of the given lengths (the DEFLATE rule).
std::vector<uint32_t> canonicalCodes(const std::vector<int>& lengths) {
  // One slot for each length from 0 to 15, the longest code DEFLATE has. For lengths {2, 1, 3, 3}
  // the first codes are 0, 10 and 110 for lengths 1, 2 and 3, so the symbols get 10, 0, 110 and
  // 111.
  int count[16] = {};
  for (int l : lengths) ++count[l];
  // Length 0 means that a symbol has no code. Were those counted, the first code of length 1 would
  // no longer be 0.
  count[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (int b = 1; b < 16; ++b) {
    code = (code + static_cast<uint32_t>(count[b - 1])) << 1;
    next[b] = code;
  }
  // A symbol of length 0 keeps 0 here, which is no usable code. The set is not checked, so an
  // oversubscribed one passes through, as some error streams need.
  std::vector<uint32_t> codes(lengths.size());
  for (size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s]) codes[s] = next[lengths[s]]++;
  return codes;
}

// A dynamic block's description. `codeLenLengths` are the 19 code-length code lengths in
// symbol order; `ops` the code-length symbols with their extra bits. When ops is empty the
// literal and distance lengths are sent one symbol each.
struct Dynamic {
  int hlit = 257;
  int hdist = 1;
  int hclen = 19;
  // Nineteen codes of 5 bits, so symbol s has code s. They use 19 of 32 places, an incomplete set;
  // the tests that expect PNG_OK from a dynamic block rely on the inflater accepting that.
  std::vector<int> codeLenLengths = std::vector<int>(19, 5);
  // The size has to agree with hlit, and that of distLengths with hdist, when the lengths are sent
  // one by one. writeDynamic does not compare them, so a case that uses symbol 257 sets hlit to
  // 258 as well.
  std::vector<int> litLengths;  // hlit entries
  std::vector<int> distLengths; // hdist entries
  // Symbol and the value of its extra bits, not the repeat count: {18, 127} stands for 11 + 127 =
  // 138 zeros.
  std::vector<std::pair<int, int>> ops;
};

// The code-length lengths travel in this order, not by symbol: the first belongs to 16, the fourth
// to 0. Those at the end can be left off through a smaller hclen.
constexpr int kCodeLenOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Writes the block header (final, type 2) and the description; returns the literal and
// distance codes for the data.
void writeDynamic(BitWriter& bw, const Dynamic& d, std::vector<uint32_t>* litCodes, std::vector<uint32_t>* distCodes) {
  // The final bit is fixed at 1, so a block written here must be the last of its stream.
  bw.bits(1, 1);
  bw.bits(2, 2);
  bw.bits(static_cast<uint32_t>(d.hlit - 257), 5);
  bw.bits(static_cast<uint32_t>(d.hdist - 1), 5);
  bw.bits(static_cast<uint32_t>(d.hclen - 4), 4);
  for (int i = 0; i < d.hclen; ++i) bw.bits(static_cast<uint32_t>(d.codeLenLengths[kCodeLenOrder[i]]), 3);
  const std::vector<uint32_t> clCodes = canonicalCodes(d.codeLenLengths);
  // Sends one code-length symbol. 16 repeats the previous length and has 2 extra bits, 17 and 18
  // stand for runs of zeros with 3 and 7; for 0 to 15, which are lengths themselves, extra is
  // ignored.
  auto op = [&](int symbol, int extra) {
    bw.huffman(clCodes[symbol], d.codeLenLengths[symbol]);
    if (symbol == 16) bw.bits(static_cast<uint32_t>(extra), 2);
    if (symbol == 17) bw.bits(static_cast<uint32_t>(extra), 3);
    if (symbol == 18) bw.bits(static_cast<uint32_t>(extra), 7);
  };
  if (!d.ops.empty()) {
    for (const auto& o : d.ops) op(o.first, o.second);
  } else {
    // Literal and distance lengths form a single run without a mark between them; hlit tells the
    // reader where the second part begins.
    for (int l : d.litLengths) op(l, 0);
    for (int l : d.distLengths) op(l, 0);
  }
  if (litCodes) *litCodes = canonicalCodes(d.litLengths);
  if (distCodes) *distCodes = canonicalCodes(d.distLengths);
}

// Literal and distance lengths with the given symbols set.
std::vector<int> lengthsWith(int n, std::initializer_list<std::pair<int, int>> set) {
  std::vector<int> v(static_cast<size_t>(n), 0);
  for (const auto& s : set) v[static_cast<size_t>(s.first)] = s.second;
  return v;
}

// A final fixed block, positioned so that the next `codeBits` bits end on a byte boundary.
void fixedBlockAligning(BitWriter& bw, int codeBits) {
  // The last code then fills its byte, and no zero padding follows which the inflater could take
  // for the missing bits. For codeBits = 7: 3 header bits and 8 for 'x' make 11; six more literals
  // bring 65, and 65 + 7 = 72 is 9 bytes. At most seven such literals are needed.
  bw.bits(1, 1);
  bw.bits(1, 2);
  bw.fixedLiteral('x');
  // Each 9-bit literal moves the position by one modulo 8.
  while ((bw.bitCount() + static_cast<size_t>(codeBits)) % 8 != 0) bw.fixedLiteral(200);
}

struct StreamCase {
  const char* name;
  std::function<std::vector<uint8_t>()> stream; // raw DEFLATE
  // Chosen so that the room is not what fails, apart from the cases about data that is too long or
  // too short.
  size_t outSize;
  int32_t expected;
};

const StreamCase kStreams[] = {
    {"EmptyStream", [] { return std::vector<uint8_t>{}; }, 1, PNG_ERROR_HEADER_PAST_END},
    {"BlockType3",
     [] {
       BitWriter bw;
       bw.bits(1, 1);
       bw.bits(3, 2);
       return bw.bytes();
     },
     1, PNG_ERROR_BLOCK_TYPE},
    {"StoredLengthsDisagree",
     [] {
       BitWriter bw;
       bw.bits(1, 1);
       bw.bits(0, 2);
       bw.align();
       // LEN is 0x0005, so NLEN would have to be 0xFFFA; it is 0xFEFB. Five bytes of data and room
       // for five leave the lengths as the one thing to report.
       for (uint32_t b : {0x05u, 0x00u, 0xFBu, 0xFEu, 1u, 2u, 3u, 4u, 5u}) bw.bits(b, 8);
       return bw.bytes();
     },
     5, PNG_ERROR_STORED_LENGTH},
    {"StoredBytesPastEnd",
     [] {
       BitWriter bw;
       bw.bits(1, 1);
       bw.bits(0, 2);
       bw.align();
       for (uint32_t b : {0x0Au, 0x00u, 0xF5u, 0xFFu, 1u, 2u, 3u}) bw.bits(b, 8);
       return bw.bytes();
     },
     10, PNG_ERROR_STORED_PAST_END},
    {"StoredLengthsCut",
     [] {
       BitWriter bw;
       bw.bits(1, 1);
       bw.bits(0, 2);
       bw.align();
       bw.bits(0x0A, 8);
       bw.bits(0x00, 8);
       return bw.bytes();
     },
     10, PNG_ERROR_HEADER_PAST_END},
    {"SecondBlockHeaderMissing",
     [] {
       BitWriter bw; // a non-final empty stored block, then nothing
       // The output is complete with 0 bytes, yet the block is not final, so the inflater has to
       // go on and look for the next header.
       bw.bits(0, 1);
       bw.bits(0, 2);
       bw.align();
       for (uint32_t b : {0x00u, 0x00u, 0xFFu, 0xFFu}) bw.bits(b, 8);
       return bw.bytes();
     },
     0, PNG_ERROR_HEADER_PAST_END},
    {"SymbolPastEnd",
     [] {
       BitWriter bw; // 3 + 8 bits: five zero pad bits, short of the 7-bit end code
       bw.bits(1, 1);
       bw.bits(1, 2);
       // The pad bits look like the start of the end code, which is seven zeros. The inflater must
       // report the two missing bits and not make them up as zeros.
       bw.fixedLiteral('A');
       return bw.bytes();
     },
     1, PNG_ERROR_SYMBOL_PAST_END},
    {"CodeOutsideTree",
     [] {
       BitWriter bw;
       Dynamic d;
       d.litLengths = lengthsWith(257, {{'A', 2}, {256, 2}}); // 00 and 01; 10 and 11 unused
       d.distLengths = {0};
       std::vector<uint32_t> lit;
       writeDynamic(bw, d, &lit, nullptr);
       bw.huffman(lit['A'], 2);
       // 3 in two bits is 11, which no symbol has. The ones after it keep the input long enough,
       // so that the error is the code and not the end of the data.
       bw.huffman(3, 2);
       bw.bits(0xFFFF, 16);
       return bw.bytes();
     },
     4, PNG_ERROR_CODE_OUTSIDE_TREE},
    {"LengthWithoutDistanceCodes",
     [] {
       BitWriter bw;
       Dynamic d;
       // 'A' is 0, 256 is 10 and 257 is 11, a complete set. The single distance length of 0 means
       // that there are no distance codes, which is allowed until a match asks for one.
       d.litLengths = lengthsWith(258, {{'A', 1}, {256, 2}, {257, 2}});
       d.hlit = 258;
       d.distLengths = {0};
       std::vector<uint32_t> lit;
       writeDynamic(bw, d, &lit, nullptr);
       bw.huffman(lit['A'], 1);
       bw.huffman(lit[257], 2);
       bw.bits(0xFFFF, 16);
       return bw.bytes();
     },
     8, PNG_ERROR_CODE_OUTSIDE_TREE},
    {"DistanceBeforeTheStart",
     [] {
       BitWriter bw;
       bw.bits(1, 1);
       bw.bits(1, 2);
       bw.fixedLiteral('A');
       bw.fixedLiteral(257); // length 3
       bw.fixedDistance(1);  // distance 2, one byte written so far
       bw.fixedLiteral(256);
       return bw.bytes();
     },
     4, PNG_ERROR_DISTANCE_TOO_FAR},
    {"LengthExtraPastEnd",
     [] {
       BitWriter bw;
       fixedBlockAligning(bw, 7);
       bw.fixedLiteral(265); // lengths 11-12: one extra bit, not there
       return bw.bytes();
     },
     100, PNG_ERROR_EXTRA_PAST_END},
    {"DistanceCodePastEnd",
     [] {
       BitWriter bw;
       fixedBlockAligning(bw, 7);
       bw.fixedLiteral(257);
       return bw.bytes();
     },
     100, PNG_ERROR_SYMBOL_PAST_END},
    {"DistanceExtraPastEnd",
     [] {
       BitWriter bw;
       // 7 bits for the length code and 5 for the distance code. Just two bytes of output exist by
       // then, fewer than the distance of 5 or 6, so this case also settles that the missing extra
       // bit is reported first.
       fixedBlockAligning(bw, 7 + 5);
       bw.fixedLiteral(257);
       bw.fixedDistance(4); // distances 5-6: one extra bit, not there
       return bw.bytes();
     },
     100, PNG_ERROR_EXTRA_PAST_END},
    {"FixedLengthSymbol286",
     [] {
       BitWriter bw;
       bw.bits(1, 1);
       bw.bits(1, 2);
       bw.fixedLiteral('A');
       // The fixed set gives 286 and 287 codes of 8 bits although they stand for no length, so the
       // symbol has to be refused after its code was read normally.
       bw.fixedLiteral(286);
       bw.bits(0xFFFF, 16);
       return bw.bytes();
     },
     8, PNG_ERROR_LENGTH_SYMBOL},
    {"FixedLengthSymbol287",
     [] {
       BitWriter bw;
       bw.bits(1, 1);
       bw.bits(1, 2);
       bw.fixedLiteral(287);
       bw.bits(0xFFFF, 16);
       return bw.bytes();
     },
     8, PNG_ERROR_LENGTH_SYMBOL},
    {"FixedDistanceSymbol30",
     [] {
       BitWriter bw;
       bw.bits(1, 1);
       bw.bits(1, 2);
       bw.fixedLiteral('A');
       bw.fixedLiteral(257);
       // The fixed distance codes cover all 32 values of 5 bits, but just 0 to 29 stand for
       // distances.
       bw.fixedDistance(30);
       bw.bits(0xFFFF, 16);
       return bw.bytes();
     },
     8, PNG_ERROR_DISTANCE_SYMBOL},
    {"FixedDistanceSymbol31",
     [] {
       BitWriter bw;
       bw.bits(1, 1);
       bw.bits(1, 2);
       bw.fixedLiteral('A');
       bw.fixedLiteral(257);
       bw.fixedDistance(31);
       bw.bits(0xFFFF, 16);
       return bw.bytes();
     },
     8, PNG_ERROR_DISTANCE_SYMBOL},
    {"MoreThan286LiteralCodes",
     [] {
       BitWriter bw;
       bw.bits(1, 1);
       bw.bits(2, 2);
       bw.bits(30, 5); // 287
       bw.bits(0, 5);
       bw.bits(15, 4);
       bw.bits(0xFFFFFFFF, 32);
       return bw.bytes();
     },
     1, PNG_ERROR_TOO_MANY_LENGTH_CODES},
    {"MoreThan30DistanceCodes",
     [] {
       BitWriter bw;
       bw.bits(1, 1);
       bw.bits(2, 2);
       bw.bits(0, 5);
       bw.bits(30, 5); // 31
       bw.bits(15, 4);
       bw.bits(0xFFFFFFFF, 32);
       return bw.bytes();
     },
     1, PNG_ERROR_TOO_MANY_DISTANCE_CODES},
    {"CodeLengthCodeEmpty",
     [] {
       BitWriter bw;
       Dynamic d;
       d.codeLenLengths = std::vector<int>(19, 0);
       d.ops = {{0, 0}};
       writeDynamic(bw, d, nullptr, nullptr);
       bw.bits(0xFFFF, 16);
       return bw.bytes();
     },
     1, PNG_ERROR_CODE_LENGTH_SET},
    {"CodeLengthCodeOversubscribed",
     [] {
       BitWriter bw;
       Dynamic d;
       d.codeLenLengths = std::vector<int>(19, 0);
       d.codeLenLengths[0] = d.codeLenLengths[1] = d.codeLenLengths[2] = 1;
       d.ops = {{0, 0}};
       writeDynamic(bw, d, nullptr, nullptr);
       bw.bits(0xFFFF, 16);
       return bw.bytes();
     },
     1, PNG_ERROR_CODE_LENGTH_SET},
    {"RepeatWithoutPrevious",
     [] {
       BitWriter bw;
       Dynamic d;
       // 16 repeats the length before it, and here it comes first.
       d.ops = {{16, 0}};
       writeDynamic(bw, d, nullptr, nullptr);
       bw.bits(0xFFFF, 16);
       return bw.bytes();
     },
     1, PNG_ERROR_REPEAT_NO_PREVIOUS},
    {"RepeatPastTheLengths",
     [] {
       BitWriter bw;
       Dynamic d; // 258 lengths; 138 + 138 zeros overrun them
       d.ops = {{18, 127}, {18, 127}};
       writeDynamic(bw, d, nullptr, nullptr);
       bw.bits(0xFFFF, 16);
       return bw.bytes();
     },
     1, PNG_ERROR_REPEAT_PAST_END},
    {"CodeLengthSymbolOutsideItsTree",
     [] {
       BitWriter bw;
       Dynamic d;
       d.codeLenLengths = std::vector<int>(19, 0);
       d.codeLenLengths[0] = d.codeLenLengths[8] = 2; // 00 and 01; 11 unused
       d.ops = {{8, 0}};
       writeDynamic(bw, d, nullptr, nullptr);
       bw.huffman(3, 2);
       bw.bits(0xFFFF, 16);
       return bw.bytes();
     },
     1, PNG_ERROR_CODE_LENGTH_SYMBOL},
    {"TreeCountsCut",
     [] {
       BitWriter bw;
       bw.bits(1, 1);
       bw.bits(2, 2);
       // 1 + 2 + 5 bits fill the one byte, so there are no pad bits from which HDIST could be
       // read.
       bw.bits(0, 5); // HDIST and HCLEN missing
       return bw.bytes();
     },
     1, PNG_ERROR_TREE_HEADER_PAST_END},
    {"CodeLengthLengthsCut",
     [] {
       BitWriter bw;
       bw.bits(1, 1);
       bw.bits(2, 2);
       bw.bits(0, 5);
       bw.bits(0, 5);
       bw.bits(15, 4);
       bw.bits(5, 3); // one of 19
       return bw.bytes();
     },
     1, PNG_ERROR_TREE_HEADER_PAST_END},
    {"LiteralLengthsCut",
     [] {
       BitWriter bw;
       Dynamic d;
       // The description takes 1 + 2 + 5 + 5 + 4 + 19 x 3 = 74 bits and the four codes 20, so 12
       // bytes leave 2 pad bits, too few for another 5-bit code.
       d.ops = {{8, 0}, {8, 0}, {8, 0}, {8, 0}}; // 4 of 258 lengths
       writeDynamic(bw, d, nullptr, nullptr);
       return bw.bytes();
     },
     1, PNG_ERROR_TREE_LENGTHS_PAST_END},
    {"RepeatBitsCut",
     [] {
       BitWriter bw;
       Dynamic d;
       d.ops = {{8, 0}};
       writeDynamic(bw, d, nullptr, nullptr);
       // Then code 18 with its seven extra bits cut off at the end of the data.
       const std::vector<uint32_t> cl = canonicalCodes(d.codeLenLengths);
       while ((bw.bitCount() + 5) % 8 != 0) bw.huffman(cl[0], 5);
       // The first length ends at bit 79. Four zeros of 5 bits bring that to 99, and code 18 ends
       // at 104, exactly 13 bytes, so none of its extra bits exist.
       bw.huffman(cl[18], 5);
       return bw.bytes();
     },
     1, PNG_ERROR_TREE_LENGTHS_PAST_END},
    {"NoEndOfBlockCode",
     [] {
       BitWriter bw;
       Dynamic d;
       d.litLengths = lengthsWith(257, {{'A', 1}, {'B', 1}});
       d.distLengths = {0};
       writeDynamic(bw, d, nullptr, nullptr);
       bw.bits(0xFFFF, 16);
       return bw.bytes();
     },
     1, PNG_ERROR_CODE_SET},
    {"LiteralCodeOversubscribed",
     [] {
       BitWriter bw;
       Dynamic d;
       d.litLengths = lengthsWith(257, {{'A', 1}, {'B', 1}, {256, 1}});
       d.distLengths = {0};
       writeDynamic(bw, d, nullptr, nullptr);
       bw.bits(0xFFFF, 16);
       return bw.bytes();
     },
     1, PNG_ERROR_CODE_SET},
    {"DistanceCodeOversubscribed",
     [] {
       BitWriter bw;
       Dynamic d;
       // Has to follow the three distance lengths below. The literal set is complete, so the
       // distance set, three codes of 1 bit where two fit, is the one to refuse.
       d.hdist = 3;
       d.litLengths = lengthsWith(257, {{'A', 1}, {256, 1}});
       d.distLengths = {1, 1, 1};
       writeDynamic(bw, d, nullptr, nullptr);
       bw.bits(0xFFFF, 16);
       return bw.bytes();
     },
     1, PNG_ERROR_CODE_SET},
    {"MoreLiteralsThanRoom",
     [] {
       BitWriter bw;
       bw.bits(1, 1);
       bw.bits(1, 2);
       for (int i = 0; i < 5; ++i) bw.fixedLiteral('a' + static_cast<uint32_t>(i));
       bw.fixedLiteral(256);
       return bw.bytes();
     },
     4, PNG_ERROR_DATA_LONG},
    {"MatchPastTheRoom",
     [] {
       BitWriter bw;
       bw.bits(1, 1);
       bw.bits(1, 2);
       bw.fixedLiteral('a');
       bw.fixedLiteral(258); // length 4
       bw.fixedDistance(0);  // distance 1
       bw.fixedLiteral(256);
       return bw.bytes();
     },
     4, PNG_ERROR_DATA_LONG},
    {"StoredPastTheRoom",
     [] {
       BitWriter bw;
       bw.bits(1, 1);
       bw.bits(0, 2);
       bw.align();
       // 0xFFFA is the complement of 0x0005, so the length check passes and the fifth byte is what
       // has no room.
       for (uint32_t b : {0x05u, 0x00u, 0xFAu, 0xFFu, 1u, 2u, 3u, 4u, 5u}) bw.bits(b, 8);
       return bw.bytes();
     },
     4, PNG_ERROR_DATA_LONG},
    {"FinalBlockEndsEarly",
     [] {
       BitWriter bw;
       bw.bits(1, 1);
       bw.bits(1, 2);
       for (int i = 0; i < 3; ++i) bw.fixedLiteral('a');
       bw.fixedLiteral(256);
       return bw.bytes();
     },
     4, PNG_ERROR_DATA_SHORT},
};

class PngInflateStream : public testing::TestWithParam<StreamCase> {};

TEST_P(PngInflateStream, GivesItsCode) {
  const StreamCase& c = GetParam();
  const std::vector<uint8_t> stream = c.stream();
  // One byte more than the room, as a marker for writes past it. It also keeps out.data() from
  // being null where outSize is 0.
  std::vector<uint8_t> out(c.outSize + 1, 0xEE);
  const GuardedInput raw(stream);
  EXPECT_EQ(pngInflateRaw(out.data(), c.outSize, raw.data(), raw.size()), c.expected);
  EXPECT_EQ(out[c.outSize], 0xEE) << "wrote past the output";
  // The same stream behind a zlib header gives the same code (no Adler-32 after it: the
  // past-the-end cases must stay at the end).
  std::vector<uint8_t> z = {0x78, 0x9C};
  z.insert(z.end(), stream.begin(), stream.end());
  const GuardedInput wrapped(z);
  EXPECT_EQ(pngInflateZlib(out.data(), c.outSize, wrapped.data(), wrapped.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Streams, PngInflateStream, testing::ValuesIn(kStreams),
                         [](const testing::TestParamInfo<StreamCase>& row) { return std::string(row.param.name); });

TEST(PngInflate, HandMadeBlocksInSequence) {
  // Stored, fixed and dynamic blocks, the last one with a single one-bit distance code
  // (an incomplete code the format allows).
  BitWriter bw;
  bw.bits(0, 1);
  bw.bits(0, 2);
  bw.align();
  for (uint32_t b : {3u, 0u, 0xFCu, 0xFFu, uint32_t('a'), uint32_t('b'), uint32_t('c')}) bw.bits(b, 8);
  bw.bits(0, 1);
  bw.bits(1, 2);
  bw.fixedLiteral('d');
  bw.fixedLiteral(258); // length 4
  // The copy reaches back over the block border into the bytes of the stored block, so output
  // history has to outlast a block.
  bw.fixedDistance(3);  // distance 4: "abcd"
  bw.fixedLiteral(256);
  Dynamic d;
  d.hlit = 258;
  d.litLengths = lengthsWith(258, {{'e', 2}, {256, 2}, {257, 1}});
  d.distLengths = {1};
  std::vector<uint32_t> lit, dist;
  writeDynamic(bw, d, &lit, &dist);
  bw.huffman(lit['e'], 2);
  bw.huffman(lit[257], 1); // length 3
  // Each copied byte is the one written just before, so the copy has to work byte by byte or as if
  // it did.
  bw.huffman(dist[0], 1);  // distance 1: "eee"
  bw.huffman(lit[256], 2);
  const std::vector<uint8_t> stream = bw.bytes();
  const std::string want = "abcdabcdeeee";
  std::vector<uint8_t> out(want.size());
  ASSERT_EQ(pngInflateRaw(out.data(), out.size(), stream.data(), stream.size()), PNG_OK);
  EXPECT_EQ(std::string(out.begin(), out.end()), want);
}

TEST(PngInflate, LongestCodesUseTheSubtables) {
  // 15-bit codes: a skewed literal alphabet (lengths 1, 2, ..., 15, 15) round-trips.
  Dynamic d;
  d.hlit = 257;
  d.litLengths = std::vector<int>(257, 0);
  // Symbol s has s + 1 bits: 0 is 0, 1 is 10, and so on to 14 with fourteen ones and a zero.
  // Symbol 256 takes the remaining code, fifteen ones, which makes the set complete.
  for (int i = 0; i < 15; ++i) d.litLengths[static_cast<size_t>(i)] = i + 1;
  d.litLengths[256] = 15;
  d.distLengths = {0};
  BitWriter bw;
  std::vector<uint32_t> lit;
  writeDynamic(bw, d, &lit, nullptr);
  std::vector<uint8_t> want;
  for (int round = 0; round < 40; ++round) {
    // Longest code first. A round takes 1 + 2 + ... + 15 = 120 bits for 15 bytes of output, so 40
    // rounds give 600 bytes.
    for (int s = 14; s >= 0; --s) {
      bw.huffman(lit[static_cast<size_t>(s)], d.litLengths[static_cast<size_t>(s)]);
      want.push_back(static_cast<uint8_t>(s));
    }
  }
  bw.huffman(lit[256], 15);
  const std::vector<uint8_t> stream = bw.bytes();
  std::vector<uint8_t> out(want.size());
  ASSERT_EQ(pngInflateRaw(out.data(), out.size(), stream.data(), stream.size()), PNG_OK);
  EXPECT_EQ(out, want);
}

// [SECTION] zlib header

struct HeaderCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int32_t expected;
};

// FLG completed so that (CMF x 256 + FLG) is a multiple of 31.
std::vector<uint8_t> header(uint8_t cmf, uint8_t flagBits) {
  uint32_t flg = flagBits;
  // 0x78 with no flags is 30720, which leaves 30 modulo 31, so FLG becomes 1. The outer % 31 adds
  // 0, not 31, when the sum already fits. At most 30 is added, so flagBits needs its low five bits
  // clear to stay intact.
  flg += (31 - (cmf * 256u + flg) % 31) % 31;
  return {cmf, static_cast<uint8_t>(flg), 0x03, 0x00}; // then an empty fixed block
}

// The low half of the first byte is the method, which must be 8; the high half is the window, at
// most 7, so 0x88 is refused with the same code. Rows made by header() pass the check on 31, so it
// cannot hide the error meant; 0x789D is one above a multiple and fails it.
const HeaderCase kHeaders[] = {
    {"NoBytes", {}, PNG_ERROR_ZLIB_SHORT},
    {"OneByte", {0x78}, PNG_ERROR_ZLIB_SHORT},
    {"CheckFails", {0x78, 0x9D, 0x03, 0x00}, PNG_ERROR_ZLIB_CHECK},
    {"Method7", header(0x77, 0), PNG_ERROR_ZLIB_METHOD},
    {"Method15", header(0x7F, 0), PNG_ERROR_ZLIB_METHOD},
    {"Window8", header(0x88, 0), PNG_ERROR_ZLIB_METHOD},
    {"PresetDictionary", header(0x78, 0x20), PNG_ERROR_ZLIB_DICTIONARY},
    {"Window0", header(0x08, 0), PNG_OK},
    {"Window7Level3", header(0x78, 0xC0), PNG_OK},
};

class PngInflateHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(PngInflateHeader, GivesItsCode) {
  const HeaderCase& c = GetParam();
  // A null output with size 0 has to be accepted. The two rows that expect PNG_OK carry no
  // Adler-32 after the empty block, so its absence is not an error.
  EXPECT_EQ(pngInflateZlib(nullptr, 0, c.bytes.data(), c.bytes.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Headers, PngInflateHeader, testing::ValuesIn(kHeaders),
                         [](const testing::TestParamInfo<HeaderCase>& row) { return std::string(row.param.name); });

} // namespace
