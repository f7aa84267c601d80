// The checker the font and atlas views share: bounds-checked little-endian reads, the
// reason text, the byte charge against shared structures, and terminated names. For the
// render module's file views only.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "render/asset_name.h"

namespace fileimage {

inline uint32_t u32(const uint8_t* image, uint64_t at) {
  uint32_t v;
  std::memcpy(&v, image + at, sizeof v);
  return v;
}
inline int32_t i32(const uint8_t* image, uint64_t at) { return static_cast<int32_t>(u32(image, at)); }
inline float f32(const uint8_t* image, uint64_t at) {
  float v;
  std::memcpy(&v, image + at, sizeof v);
  return v;
}
inline uint16_t u16(const uint8_t* image, uint64_t at) {
  uint16_t v;
  std::memcpy(&v, image + at, sizeof v);
  return v;
}

class Checker {
public:
  Checker(const uint8_t* image, size_t size, char* reason, size_t reasonChars)
      : image_(image), size_(size), reason_(reason), reasonChars_(reasonChars) {
    if (reason_ && reasonChars_) reason_[0] = '\0';
  }

  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (reason_ && reasonChars_) {
      va_list arguments;
      va_start(arguments, format);
      std::vsnprintf(reason_, reasonChars_, format, arguments);
      va_end(arguments);
    }
    return false;
  }

  bool inside(uint64_t offset, uint64_t bytes) const { return offset <= size_ && bytes <= size_ - offset; }

  // A record of `bytes` at offset, wholly inside, charged.
  bool record(uint64_t offset, uint64_t bytes, const char* what, int64_t index) {
    if (!inside(offset, bytes)) return fail("%s %lld at 0x%llX runs past the end", what, static_cast<long long>(index), static_cast<unsigned long long>(offset));
    return charge(bytes);
  }

  // A table of count u32 offsets at offset, wholly inside, charged.
  bool table(uint64_t offset, int32_t count, const char* what) {
    if (count < 0) return fail("%s count %d is negative", what, count);
    const uint64_t bytes = 4ull * static_cast<uint64_t>(count);
    if (!inside(offset, bytes)) return fail("%s table at 0x%llX (%d offsets) runs past the end", what, static_cast<unsigned long long>(offset), count);
    return charge(bytes);
  }

  // Structures are charged their bytes as they are met; the writer never shares one, so
  // a total above the image size means shared tables that would multiply the work.
  bool charge(uint64_t bytes) {
    charged_ += bytes;
    return charged_ <= size_ || fail("the structures add up to more bytes than the image (shared tables)");
  }

  // The length of the NUL-terminated text at offset when its NUL lies within `limit`
  // bytes and inside the image, else -1.
  int64_t text(uint64_t offset, uint64_t limit) const {
    if (offset >= size_) return -1;
    const uint64_t room = size_ - offset < limit ? size_ - offset : limit;
    const void* nul = std::memchr(image_ + offset, 0, room);
    return nul ? static_cast<const uint8_t*>(nul) - (image_ + offset) : -1;
  }

  // A name at offset that becomes a path part below folder with a suffix of suffixChars;
  // charged unless it lies in a structure already charged.
  bool pathName(uint64_t offset, uint64_t limit, const char* folder, size_t suffixChars, const char* what, int64_t index,
                bool charged = true) {
    const int64_t length = text(offset, limit);
    if (length < 0) return fail("%s %lld has no terminator inside the file", what, static_cast<long long>(index));
    const char* name = reinterpret_cast<const char*>(image_ + offset);
    if (!assetNameFitsPath(name, static_cast<size_t>(length), folder, suffixChars)) {
      return fail("%s %lld \"%.40s\" leaves its folder or does not fit a path", what, static_cast<long long>(index), name);
    }
    return !charged || charge(static_cast<uint64_t>(length) + 1);
  }

  uint32_t u32(uint64_t at) const { return fileimage::u32(image_, at); }
  int32_t i32(uint64_t at) const { return fileimage::i32(image_, at); }

private:
  const uint8_t* image_;
  size_t size_;
  char* reason_;
  size_t reasonChars_;
  uint64_t charged_ = 0;
};

} // namespace fileimage
