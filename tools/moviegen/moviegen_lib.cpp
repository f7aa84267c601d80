// The generated pattern (see moviegen.h). Layout from the top: eight colour bars, a
// diagonal gradient with a frame-dependent chroma sweep, and a band in which a box moves
// 3 pixels a frame; the bottom rows show the frame number's low 8 bits as blocks.

#include "tools/moviegen/moviegen.h"

#include <cstdio>

namespace {

struct Yuv {
  uint8_t y, u, v;
};

// BT.601 studio-range bars: white, yellow, cyan, green, magenta, red, blue, black.
constexpr Yuv kBars[8] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                          {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};

Yuv pixelAt(int32_t index, int32_t width, int32_t height, int32_t x, int32_t y) {
  const int32_t barsEnd = height / 4;
  const int32_t gradientEnd = height / 2;
  const int32_t numberTop = height - height / 8;
  if (y < barsEnd) return kBars[(x * 8) / width];
  if (y >= numberTop) {
    const int32_t bit = (x * 8) / width;
    return ((index >> (7 - bit)) & 1) ? Yuv{235, 128, 128} : Yuv{16, 128, 128};
  }
  if (y < gradientEnd) {
    const int32_t luma = 16 + (219 * (x + y - barsEnd)) / (width + gradientEnd - barsEnd);
    return {static_cast<uint8_t>(luma), static_cast<uint8_t>(16 + (224 * x) / width),
            static_cast<uint8_t>(16 + (index * 7 + y * 3) % 225)};
  }
  const int32_t side = (numberTop - gradientEnd) / 2 > 4 ? (numberTop - gradientEnd) / 2 : 4;
  const int32_t boxX = (index * 3) % (width > side ? width - side : 1);
  const int32_t boxY = gradientEnd + (numberTop - gradientEnd - side) / 2;
  if (x >= boxX && x < boxX + side && y >= boxY && y < boxY + side) return {200, 60, 200};
  return {static_cast<uint8_t>(60 + (x * 40) / width), 128, 128};
}

} // namespace

MovieGenFrame moviegenFrame(int32_t index, int32_t width, int32_t height) {
  MovieGenFrame f;
  f.width = width;
  f.height = height;
  const int32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
  f.y.resize(static_cast<size_t>(width) * height);
  f.u.resize(static_cast<size_t>(cw) * ch);
  f.v.resize(static_cast<size_t>(cw) * ch);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) f.y[static_cast<size_t>(y) * width + x] = pixelAt(index, width, height, x, y).y;
  }
  // Chroma from the top-left luma position of each 2 x 2 block.
  for (int32_t y = 0; y < ch; ++y) {
    for (int32_t x = 0; x < cw; ++x) {
      const Yuv p = pixelAt(index, width, height, 2 * x, 2 * y);
      f.u[static_cast<size_t>(y) * cw + x] = p.u;
      f.v[static_cast<size_t>(y) * cw + x] = p.v;
    }
  }
  return f;
}

bool moviegenWriteY4m(const std::string& path, int32_t width, int32_t height, int32_t count, std::string* error) {
  if (width < 8 || height < 8 || width > 8192 || height > 8192 || count < 0) {
    if (error) *error = "size must be 8 to 8192 and the count at least 0";
    return false;
  }
  FILE* out = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (!out) {
    if (error) *error = path + ": cannot be written";
    return false;
  }
  bool ok = std::fprintf(out, "YUV4MPEG2 W%d H%d F30:1 Ip A1:1 C420jpeg\n", width, height) > 0;
  for (int32_t i = 0; i < count && ok; ++i) {
    const MovieGenFrame f = moviegenFrame(i, width, height);
    ok = std::fputs("FRAME\n", out) >= 0 && std::fwrite(f.y.data(), 1, f.y.size(), out) == f.y.size() &&
         std::fwrite(f.u.data(), 1, f.u.size(), out) == f.u.size() &&
         std::fwrite(f.v.data(), 1, f.v.size(), out) == f.v.size();
  }
  if (out == stdout) {
    ok = std::fflush(out) == 0 && ok;
  } else {
    ok = std::fclose(out) == 0 && ok;
  }
  if (!ok && error) *error = path + ": write failed";
  return ok;
}
