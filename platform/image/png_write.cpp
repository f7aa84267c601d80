// PNG encoding (see png_write.h).

#include "platform/image/png_write.h"

#include <png.h>

#include <cstdio>
#include <utility>

namespace {

// libpng hands over the encoded bytes piece by piece; the io pointer is the vector that
// pngEncodeRgba registers.
void appendPngBytes(png_structp p, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
  out->insert(out->end(), data, data + length);
}

// Given a null flush callback, libpng would use its own, which treats the io pointer as a FILE.
void flushNothing(png_structp) {}

} // namespace

bool pngEncodeRgba(const uint8_t* rgba, size_t bytes, uint32_t width, uint32_t height, std::vector<uint8_t>* png,
                   std::string* error) {
  // Dividing first keeps a wrapped width * height * 4 from matching bytes; the product then
  // catches remainders. For 2 x 3, 24 and 25 bytes both divide to 3, but only 24 equals the
  // product.
  if (!rgba || width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu ||
      bytes / 4 / width != height || bytes != static_cast<size_t>(width) * height * 4) {
    *error = "an image to encode has no pixels or the wrong size";
    return false;
  }
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = p ? png_create_info_struct(p) : nullptr;
  std::vector<uint8_t> out;
  bool ok = p && info;
  // libpng reports its errors by longjmp; nothing with a destructor is made below here.
  if (ok && setjmp(png_jmpbuf(p))) ok = false;
  if (ok) {
    png_set_write_fn(p, &out, appendPngBytes, flushNothing);
    png_set_IHDR(p, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    for (uint32_t y = 0; y < height; ++y) png_write_row(p, const_cast<png_bytep>(rgba + static_cast<size_t>(y) * width * 4));
    png_write_end(p, nullptr);
  }
  png_destroy_write_struct(&p, &info);
  if (!ok) {
    *error = "libpng could not encode an image";
    return false;
  }
  *png = std::move(out);
  return true;
}

bool pngWriteRgbaFile(const std::string& path, const uint8_t* rgba, size_t bytes, uint32_t width, uint32_t height,
                      std::string* error) {
  std::vector<uint8_t> png;
  // Encoding comes before fopen, so a refused picture leaves an existing file untouched.
  if (!pngEncodeRgba(rgba, bytes, width, height, &png, error)) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = "cannot write " + path;
    return false;
  }
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose writes out the last buffered bytes and can fail by itself, so its result counts too; it
  // runs even after a short write.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    *error = "cannot write all of " + path;
    return false;
  }
  return true;
}
