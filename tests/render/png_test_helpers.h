// Shared pieces of the PNG decoder tests: memory up around every test, input buffers with
// a fault page after them, a decode into plain vectors, and a comparison that names the
// first differing pixel.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/png_decoder.h"
#include "tests/foundation/memory_environment.h"
#include "tests/render/png_writer.h"

namespace pngtest {

// The input placed so that its last byte is the last readable one: an inaccessible page
// follows, so any read past the input faults, in every build.
class GuardedInput {
public:
  explicit GuardedInput(const std::vector<uint8_t>& bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    m_dataPages = (bytes.size() + page - 1) / page * page + page;
    m_size = m_dataPages + page;
    void* block = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return;
    m_base = static_cast<uint8_t*>(block);
    mprotect(m_base + m_dataPages, page, PROT_NONE);
    m_data = m_base + m_dataPages - bytes.size();
    if (!bytes.empty()) std::memcpy(m_data, bytes.data(), bytes.size());
    m_bytes = bytes.size();
  }
  ~GuardedInput() {
    if (m_base) munmap(m_base, m_size);
  }
  GuardedInput(const GuardedInput&) = delete;
  GuardedInput& operator=(const GuardedInput&) = delete;
  const uint8_t* data() const { return m_data; }
  size_t size() const { return m_bytes; }

private:
  uint8_t* m_base = nullptr;
  uint8_t* m_data = nullptr;
  size_t m_size = 0, m_dataPages = 0, m_bytes = 0;
};

struct Decoded {
  int32_t code = -1;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
  bool holderEmpty = true; // the pixel holder had no block after the call
};

// Decodes from a guarded copy of the file, so a read past its end faults.
inline Decoded decodeOurs(const std::vector<uint8_t>& file) {
  Decoded d;
  ClPngPixels pixels;
  const GuardedInput in(file);
  d.code = pngDecode(&pixels, &d.width, &d.height, in.data(), in.size());
  d.holderEmpty = pixels.empty() && pixels.data() == nullptr;
  if (!pixels.empty()) d.rgba.assign(pixels.data(), pixels.data() + pixels.size());
  return d;
}

// "" when equal, else where and how they differ.
inline std::string rgbaDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, uint32_t width) {
  if (got.size() != want.size()) return "size " + std::to_string(got.size()) + " != " + std::to_string(want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == want[i]) continue;
    const size_t pixel = i / 4;
    return "pixel (" + std::to_string(width ? pixel % width : 0) + ", " + std::to_string(width ? pixel / width : 0) +
           ") channel " + std::to_string(i % 4) + ": " + std::to_string(got[i]) + " != " + std::to_string(want[i]);
  }
  return "";
}

// Decodes image.file with our decoder and with stb_image; both must give image.rgba.
inline void expectDecodesToTruth(const PngImage& image) {
  const Decoded ours = decodeOurs(image.file);
  ASSERT_EQ(ours.code, PNG_OK);
  EXPECT_EQ(ours.width, image.width);
  EXPECT_EQ(ours.height, image.height);
  EXPECT_EQ(rgbaDifference(ours.rgba, image.rgba, image.width), "") << "ours against the generator";
  int w = 0, h = 0;
  const std::vector<uint8_t> stb = stbDecode(image.file, &w, &h);
  ASSERT_FALSE(stb.empty()) << "stb_image refused the file";
  EXPECT_EQ(static_cast<uint32_t>(w), image.width);
  EXPECT_EQ(static_cast<uint32_t>(h), image.height);
  EXPECT_EQ(rgbaDifference(ours.rgba, stb, image.width), "") << "ours against stb_image";
}

} // namespace pngtest
