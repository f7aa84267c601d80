// Picture checks (see image_compare.h).

#include "tests/e2e/image_compare.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/image/png_write.h"

namespace imagecompare {

// Decides whether two PNG files look alike. matchFiles drives the work: both files are decoded to
// RGBA, averaged down to one small size and compared channel by channel, and a mismatch can leave
// a brightened difference image behind. Read and write failures travel as a false return plus an
// error string, while downscale and compare check that the byte count fits the sides before they
// index pixels.
bool readPng(const std::string& path, Image* out, std::string* error) {
  png_image image;
  // libpng's simplified API needs a zeroed struct with the version set before the begin call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  // Checked before the buffer is sized: at the limit, 16384 x 16384 x 4 bytes is already 1 GiB.
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
    *error = path + ": the picture is " + std::to_string(image.width) + " x " + std::to_string(image.height);
    png_image_free(&image);
    return false;
  }
  // Must come after the begin call, which fills in the file's own format, and before
  // PNG_IMAGE_SIZE, which computes the byte count from it.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  // out is written only once decoding has succeeded, so a failed read leaves it as it was.
  out->width = image.width;
  out->height = image.height;
  out->rgba = std::move(pixels);
  return true;
}

bool writePng(const std::string& path, const Image& image, std::string* error) {
  return pngWriteRgbaFile(path, image.rgba.data(), image.rgba.size(), image.width, image.height, error);
}

// Going from 3 pixels to 2, sx is 1.5: output 0 takes source 0 with weight 1 and source 1 with
// weight 0.5, output 1 takes the other half of source 1 and all of source 2.
Image downscale(const Image& source, uint32_t width, uint32_t height) {
  Image out;
  if (source.width == 0 || source.height == 0 || width == 0 || height == 0 ||
      source.rgba.size() != static_cast<size_t>(source.width) * source.height * 4)
    return out;
  out.width = width;
  out.height = height;
  out.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  const double sx = static_cast<double>(source.width) / width;
  const double sy = static_cast<double>(source.height) / height;
  for (uint32_t oy = 0; oy < height; ++oy) {
    const double y0 = oy * sy, y1 = (oy + 1) * sy;
    for (uint32_t ox = 0; ox < width; ++ox) {
      const double x0 = ox * sx, x1 = (ox + 1) * sx;
      double sum[4] = {0, 0, 0, 0};
      double area = 0;
      // The bound on source.height stops a y1 rounded slightly upwards from reading past the last
      // row; the x loop does the same for columns.
      for (uint32_t y = static_cast<uint32_t>(y0); y < source.height && y < y1; ++y) {
        const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (uint32_t x = static_cast<uint32_t>(x0); x < source.width && x < x1; ++x) {
          const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
          const uint8_t* p = &source.rgba[(static_cast<size_t>(y) * source.width + x) * 4];
          for (int c = 0; c < 4; ++c) sum[c] += w * p[c];
          area += w;
        }
      }
      uint8_t* q = &out.rgba[(static_cast<size_t>(oy) * width + ox) * 4];
      for (int c = 0; c < 4; ++c) q[c] = static_cast<uint8_t>(std::lround(area > 0 ? sum[c] / area : 0));
    }
  }
  return out;
}

Comparison compare(const Image& a, const Image& b, int32_t tolerance) {
  Comparison r;
  r.sameSize = a.width == b.width && a.height == b.height && a.rgba.size() == b.rgba.size() &&
               a.rgba.size() == static_cast<size_t>(a.width) * a.height * 4;
  // Two empty pictures return here with sameSize true but withinFraction still 0.
  if (!r.sameSize || a.rgba.empty()) return r;
  r.difference.width = a.width;
  r.difference.height = a.height;
  r.difference.rgba.resize(a.rgba.size());
  size_t within = 0;
  const size_t pixels = a.rgba.size() / 4;
  for (size_t i = 0; i < pixels; ++i) {
    bool ok = true;
    for (int c = 0; c < 4; ++c) {
      const int32_t d = std::abs(static_cast<int32_t>(a.rgba[i * 4 + c]) - b.rgba[i * 4 + c]);
      r.worstChannelDifference = std::max(r.worstChannelDifference, d);
      if (d > tolerance) ok = false;
      // A difference of 3 is drawn as 12, and from 64 up it saturates at 255. Alpha differences
      // count in the figures but cannot be seen here, as the image is kept opaque.
      r.difference.rgba[i * 4 + c] = c == 3 ? 255 : static_cast<uint8_t>(std::min(255, d * 4));
    }
    within += ok ? 1 : 0;
  }
  r.withinFraction = static_cast<double>(within) / pixels;
  return r;
}

MatchResult matchFiles(const std::string& actualPath, const std::string& expectedPath, const std::string& differencePath,
                       double minFraction, int32_t tolerance) {
  MatchResult m;
  Image actual, expected;
  std::string error;
  if (!readPng(actualPath, &actual, &error) || !readPng(expectedPath, &expected, &error)) {
    m.message = error;
    return m;
  }
  // Both sides become 480 x 270 whatever their original sizes, so a differing resolution is not a
  // mismatch in itself. Of the 129600 pixels, a minFraction of 0.99 lets 1296 fall outside the
  // tolerance.
  const Comparison c = compare(downscale(actual, kCompareWidth, kCompareHeight),
                               downscale(expected, kCompareWidth, kCompareHeight), tolerance);
  m.matched = c.sameSize && c.withinFraction >= minFraction;
  if (m.matched) return m;
  m.message = actualPath + " against " + expectedPath + ": " + std::to_string(c.withinFraction * 100.0) +
              "% of pixels within " + std::to_string(tolerance) + "/255 (needed " + std::to_string(minFraction * 100.0) +
              "%), worst channel difference " + std::to_string(c.worstChannelDifference);
  if (!differencePath.empty() && c.sameSize) {
    // A failed write only adds its error to the message; the verdict stays a mismatch.
    if (writePng(differencePath, c.difference, &error)) m.message += "; difference image " + differencePath;
    else m.message += "; " + error;
  }
  return m;
}

} // namespace imagecompare
