// ByteReader: the foundation's one bounded little-endian reader over an untrusted file
// image (package tables, data trees, string tables, and the writers that read them back).
//  - Every read names an offset and checks [offset, offset + width) against the image
//    before it touches a byte; offsets and lengths are 64-bit, so no sum wraps. Values are
//    copied out with memcpy (no cast struct pointers, any alignment).
//  - A read that does not fit returns false (or null) and leaves its output untouched.
//  - Every foundation parser leaves through byteReaderCorrupt when it finds its image bad,
//    so one breakpoint on that function catches every bad file; the reason stays readable
//    through byteReaderLastCorruption for the tools' messages.
//  - The reader never writes into the image and owns nothing.
//  - Results: true when the read lies inside the image (output written), false otherwise
//    (output untouched); the text readers give null / -1 for a text that does not end
//    inside; byteReaderCorrupt always false, so a parser can return it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "images are read in host order");

struct ByteReader {
  const uint8_t* bytes;
  size_t size;
};

// True when [offset, offset + length) lies inside the image.
inline bool byteReaderFits(const ByteReader& r, uint64_t offset, uint64_t length) {
  return offset <= r.size && r.size - offset >= length;
}

// The u32 at offset into *out; false when it does not lie inside the image.
inline bool byteReaderU32(const ByteReader& r, uint64_t offset, uint32_t* out) {
  if (!byteReaderFits(r, offset, 4)) return false;
  std::memcpy(out, r.bytes + offset, 4);
  return true;
}

// The i32 at offset (the same bits as the u32).
inline bool byteReaderI32(const ByteReader& r, uint64_t offset, int32_t* out) {
  uint32_t v = 0;
  if (!byteReaderU32(r, offset, &v)) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// The NUL-terminated 8-bit text that starts at offset and ends inside the image, or null.
inline const char* byteReaderText(const ByteReader& r, uint64_t offset) {
  if (offset >= r.size) return nullptr;
  const void* end = std::memchr(r.bytes + offset, 0, r.size - offset);
  return end ? reinterpret_cast<const char*>(r.bytes + offset) : nullptr;
}

// Units of the little-endian UTF-16 text at offset before its 0 unit; -1 when the text
// does not end inside the image. The text need not be aligned.
inline int64_t byteReaderText16Units(const ByteReader& r, uint64_t offset) {
  for (uint64_t at = offset; at <= r.size && r.size - at >= 2; at += 2) {
    if (r.bytes[at] == 0 && r.bytes[at + 1] == 0) return static_cast<int64_t>((at - offset) / 2);
  }
  return -1;
}

// The exit of every parser that finds its image corrupt: records `why` (a text with static
// storage) as the calling thread's last corruption and returns false. Cold and never
// inlined, so a breakpoint on it stops at the first check any bad file fails.
[[gnu::cold, gnu::noinline]] bool byteReaderCorrupt(const char* why);
// The reason of the calling thread's last byteReaderCorrupt ("" before the first).
const char* byteReaderLastCorruption();
