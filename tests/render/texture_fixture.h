// Set-up of the texture tests: the renderer fixture with the texture manager, and writers
// of the three image kinds (PNG through libpng, 24-bit BMP, run-length TGA of either
// origin) from a list of RGBA texels, written here from the formats' published layouts.
#pragma once

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/texture.h"
#include "render/texture_internal.h"
#include "tests/render/render_fixture.h"

namespace texturetest {

using rendertest::Rgba;

// RGBA texels, row 0 first.
struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  Rgba at(uint32_t x, uint32_t y) const { return rendertest::pixelAt(rgba, width, x, y); }
};

// Every texel different in every channel, so a swapped channel, a flipped row or a
// mirrored column shows.
inline Picture pattern(uint32_t w, uint32_t h, bool opaque, uint32_t seed = 0) {
  Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* t = p.rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
      t[0] = static_cast<uint8_t>(17 * x + 3 * y + seed);
      t[1] = static_cast<uint8_t>(200 - 29 * y + x + 5 * seed);
      t[2] = static_cast<uint8_t>(61 * x + 41 * y + 7 + seed * 11);
      t[3] = opaque ? 255 : static_cast<uint8_t>(255 - 9 * x - 13 * y);
    }
  }
  return p;
}

inline std::vector<uint8_t> writePng(const Picture& p) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write";
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp s, png_bytep data, png_size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(s));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, p.width, p.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < p.height; ++y) png_write_row(png, p.rgba.data() + static_cast<size_t>(y) * p.width * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

inline void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}

// 24-bit BMP: file header, 40-byte info header, rows bottom-up, B G R, padded to 4 bytes.
// Alpha is not stored (it reads back as 255).
inline std::vector<uint8_t> writeBmp24(const Picture& p) {
  const uint32_t rowBytes = (p.width * 3 + 3) & ~3u;
  std::vector<uint8_t> v;
  v.push_back('B');
  v.push_back('M');
  put32(v, 54 + rowBytes * p.height);
  put32(v, 0);
  put32(v, 54);
  put32(v, 40);
  put32(v, p.width);
  put32(v, p.height); // positive: bottom-up
  put16(v, 1);
  put16(v, 24);
  put32(v, 0); // no compression
  put32(v, rowBytes * p.height);
  put32(v, 2835);
  put32(v, 2835);
  put32(v, 0);
  put32(v, 0);
  for (uint32_t row = 0; row < p.height; ++row) {
    const uint32_t y = p.height - 1 - row;
    for (uint32_t x = 0; x < p.width; ++x) {
      const Rgba c = p.at(x, y);
      v.push_back(static_cast<uint8_t>(c.b));
      v.push_back(static_cast<uint8_t>(c.g));
      v.push_back(static_cast<uint8_t>(c.r));
    }
    for (uint32_t i = p.width * 3; i < rowBytes; ++i) v.push_back(0);
  }
  return v;
}

// Run-length true-colour TGA (type 10), 32 bits B G R A. topLeft: rows top-down (descriptor
// bit 5), else bottom-up. Runs of equal texels become run packets, the rest raw packets;
// packets never cross a row.
inline std::vector<uint8_t> writeTgaRle(const Picture& p, bool topLeft) {
  std::vector<uint8_t> v = {0, 0, 10, 0, 0, 0, 0, 0};
  put16(v, 0);
  put16(v, 0);
  put16(v, p.width);
  put16(v, p.height);
  v.push_back(32);
  v.push_back(static_cast<uint8_t>(8 | (topLeft ? 0x20 : 0))); // 8 alpha bits
  auto texel = [&](uint32_t x, uint32_t y, uint8_t out[4]) {
    const Rgba c = p.at(x, y);
    out[0] = static_cast<uint8_t>(c.b);
    out[1] = static_cast<uint8_t>(c.g);
    out[2] = static_cast<uint8_t>(c.r);
    out[3] = static_cast<uint8_t>(c.a);
  };
  for (uint32_t row = 0; row < p.height; ++row) {
    const uint32_t y = topLeft ? row : p.height - 1 - row;
    uint32_t x = 0;
    while (x < p.width) {
      uint8_t first[4], next[4];
      texel(x, y, first);
      uint32_t run = 1;
      while (x + run < p.width && run < 128) {
        texel(x + run, y, next);
        if (std::memcmp(first, next, 4) != 0) break;
        ++run;
      }
      if (run >= 2) {
        v.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
        v.insert(v.end(), first, first + 4);
        x += run;
        continue;
      }
      // Raw: until two equal neighbours start a run.
      uint32_t raw = 1;
      while (x + raw < p.width && raw < 128) {
        uint8_t a[4], b[4];
        texel(x + raw, y, a);
        if (x + raw + 1 < p.width) {
          texel(x + raw + 1, y, b);
          if (std::memcmp(a, b, 4) == 0) break;
        }
        ++raw;
      }
      v.push_back(static_cast<uint8_t>(raw - 1));
      for (uint32_t i = 0; i < raw; ++i) {
        texel(x + i, y, next);
        v.insert(v.end(), next, next + 4);
      }
      x += raw;
    }
  }
  return v;
}

class TextureTest : public rendertest::RenderTest {
protected:
  explicit TextureTest(bool gl = true, bool record = false) : RenderTest(gl, record) {}

  void SetUp() override {
    RenderTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(textureManagerInit(), 1);
  }
  void TearDown() override {
    textureManagerShutdown();
    RenderTest::TearDown();
  }

  // Level `level` of t's device texture, through a staging copy: RGBA8 rows top-down.
  std::vector<uint8_t> readLevel(ClTexture* t, uint32_t level) {
    GfxTexture2DDesc d = t->texture->desc();
    d.usage = GFX_USAGE_STAGING;
    d.cpuAccessFlags = GFX_CPU_ACCESS_READ;
    d.bindFlags = 0;
    rendertest::Ref<ClGfxTexture2D> copy(set.device->createTexture2D(d, nullptr));
    EXPECT_TRUE(copy);
    if (!copy) return {};
    set.context->copyResource(copy.get(), t->texture);
    GfxMappedSubresource m{};
    EXPECT_EQ(set.context->map(copy.get(), level, GFX_MAP_READ, 0, &m), 1);
    const uint32_t w = std::max(1u, d.width >> level), h = std::max(1u, d.height >> level);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y) std::memcpy(out.data() + y * w * 4, static_cast<uint8_t*>(m.data) + y * m.rowPitch, w * 4);
    set.context->unmap(copy.get(), level);
    return out;
  }

  // t drawn 1:1 with "sh_copy_no_filt" into a target of its size, read back.
  std::vector<uint8_t> drawn(ClTexture* t) {
    ClShader* copy = shaderFind("sh_copy_no_filt");
    EXPECT_TRUE(copy && copy->working);
    const uint32_t w = static_cast<uint32_t>(t->width), h = static_cast<uint32_t>(t->height);
    bindTarget(w, h);
    clearTarget(0, 0, 0, 0);
    drawQuad(copy, t->view, 0xFFFFFFFFu, 0, 0, static_cast<float>(w), static_cast<float>(h));
    return readTarget();
  }
};

} // namespace texturetest
