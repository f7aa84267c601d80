// stb_image as the decoder tests' outside truth. Its implementation lives in this one
// translation unit, with internal linkage, so it can never clash with another user of it.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include "tests/render/png_writer.h"

namespace pngtest {

std::vector<uint8_t> stbDecode(const std::vector<uint8_t>& file, int* width, int* height) {
  int w = 0, h = 0, n = 0;
  *width = 0;
  *height = 0;
  stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 4);
  if (!pixels) return {};
  std::vector<uint8_t> out(pixels, pixels + size_t(w) * size_t(h) * 4);
  stbi_image_free(pixels);
  *width = w;
  *height = h;
  return out;
}

bool stbDecodeAndFree(const uint8_t* data, size_t size, int* width, int* height) {
  int n = 0;
  stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), width, height, &n, 4);
  stbi_image_free(pixels);
  return pixels != nullptr;
}

} // namespace pngtest
