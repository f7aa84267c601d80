// Image files to RGBA8 texels: stb_image, limited to .bmp, .png and .tga, compiled here
// with internal linkage so no other user of the library can clash with it, and the box
// filter of the mip chain.

#include <cstdlib>
#include <cstring>
#include <new>

#include "render/texture_internal.h"

namespace {

// Any single block the decoder asks for: a 16-bit RGBA image at the size cap needs twice the
// cap for its inflated rows. A stream that inflates beyond what the header promised (a
// zlib bomb) grows its buffer by doubling and meets this limit instead of memory's.
constexpr size_t kDecoderBlockLimit = 2 * TEXTURE_MAX_BYTES + (1u << 20);

void* decoderAlloc(size_t size) { return size <= kDecoderBlockLimit ? std::malloc(size) : nullptr; }
void* decoderRealloc(void* block, size_t size) { return size <= kDecoderBlockLimit ? std::realloc(block, size) : nullptr; }
void decoderFree(void* block) { std::free(block); }

} // namespace

#define STBI_MALLOC(size) decoderAlloc(size)
#define STBI_REALLOC(block, size) decoderRealloc(block, size)
#define STBI_FREE(block) decoderFree(block)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STBI_MAX_DIMENSIONS 16384
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

// The decoder reads through these so that a file that ends early is refused: the library
// itself reads zeros past the end of a .bmp or .tga.
struct Reader {
  const stbi_uc* data;
  size_t size;
  size_t position;
  bool overrun; // a byte past the end was asked for
};

int readBytes(void* user, char* out, int n) {
  auto* r = static_cast<Reader*>(user);
  const size_t left = r->size - r->position;
  if (left == 0) {
    r->overrun = true;
    return 0;
  }
  const size_t count = static_cast<size_t>(n) < left ? static_cast<size_t>(n) : left;
  std::memcpy(out, r->data + r->position, count);
  r->position += count;
  return static_cast<int>(count);
}

void skipBytes(void* user, int n) {
  auto* r = static_cast<Reader*>(user);
  if (n <= 0) return; // the library skips forwards only
  if (static_cast<size_t>(n) > r->size - r->position) {
    r->overrun = true;
    r->position = r->size;
    return;
  }
  r->position += static_cast<size_t>(n);
}

int atEnd(void* user) {
  const auto* r = static_cast<const Reader*>(user);
  return r->position >= r->size ? 1 : 0;
}

const stbi_io_callbacks kCallbacks = {readBytes, skipBytes, atEnd};

} // namespace

int32_t textureChainLevels(uint32_t width, uint32_t height) {
  int32_t levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}

void textureBoxFilter(const uint8_t* source, uint32_t width, uint32_t height, uint8_t* out) {
  const uint32_t w = width > 1 ? width / 2 : 1, h = height > 1 ? height / 2 : 1;
  const size_t pitch = static_cast<size_t>(width) * 4;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* texel = out + (static_cast<size_t>(y) * w + x) * 4;
      if (width > 1 && height > 1) {
        const uint8_t* a = source + 2 * y * pitch + 8 * static_cast<size_t>(x);
        const uint8_t* b = a + pitch;
        for (int c = 0; c < 4; ++c) texel[c] = static_cast<uint8_t>((a[c] + a[c + 4] + b[c] + b[c + 4] + 2) / 4);
      } else {
        // One texel thick: the two neighbours along the long side.
        const size_t step = width > 1 ? 4 : pitch;
        const uint8_t* a = source + (width > 1 ? 8 * static_cast<size_t>(x) : 2 * y * pitch);
        for (int c = 0; c < 4; ++c) texel[c] = static_cast<uint8_t>((a[c] + a[c + step] + 1) / 2);
      }
    }
  }
}

int32_t textureDecode(const void* data, size_t size, int32_t singleMip, TextureImage* out) {
  *out = TextureImage{};
  if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) return TEXTURE_ERR_KIND;
  const auto* bytes = static_cast<const stbi_uc*>(data);
  const int length = static_cast<int>(size);
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, length, &w, &h, &channels)) return TEXTURE_ERR_KIND;
  if (w <= 0 || h <= 0 || static_cast<uint32_t>(w) > TEXTURE_MAX_SIDE || static_cast<uint32_t>(h) > TEXTURE_MAX_SIDE ||
      static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4 > TEXTURE_MAX_BYTES) {
    return TEXTURE_ERR_SIZE;
  }
  int dw = 0, dh = 0;
  Reader reader{bytes, size, 0, false};
  stbi_uc* pixels = stbi_load_from_callbacks(&kCallbacks, &reader, &dw, &dh, &channels, 4);
  if (!pixels) return TEXTURE_ERR_DECODE;
  if (dw != w || dh != h || reader.overrun) {
    stbi_image_free(pixels);
    return TEXTURE_ERR_DECODE;
  }
  const uint32_t width = static_cast<uint32_t>(w), height = static_cast<uint32_t>(h);
  const int32_t levels = singleMip ? 1 : textureChainLevels(width, height);
  TextureImage image;
  image.width = width;
  image.height = height;
  image.levels = levels;
  uint64_t total = 0;
  for (int32_t level = 0; level < levels; ++level) {
    image.offset[level] = total;
    total += static_cast<uint64_t>(image.levelWidth(level)) * image.levelHeight(level) * 4;
  }
  image.texels.reset(new (std::nothrow) uint8_t[total]);
  if (!image.texels) {
    stbi_image_free(pixels);
    return TEXTURE_ERR_MEMORY;
  }
  image.bytes = total;
  std::memcpy(image.texels.get(), pixels, static_cast<size_t>(width) * height * 4);
  stbi_image_free(pixels);
  for (int32_t level = 1; level < levels; ++level) {
    textureBoxFilter(image.texels.get() + image.offset[level - 1], image.levelWidth(level - 1), image.levelHeight(level - 1),
                     image.texels.get() + image.offset[level]);
  }
  *out = std::move(image);
  return TEXTURE_OK;
}
