// Picture checks for the end-to-end runs: PNG files read to RGBA, box-downscaled to a
// common size, compared pixel by pixel within a tolerance, and a difference image for
// a failed comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagecompare {

struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba; // top-down, width * height * 4
};

// Reads an 8-bit RGBA picture from a PNG file (any PNG colour type is converted). true
// with *out set; false with *error (missing file, not a PNG, a side over 16384).
bool readPng(const std::string& path, Image* out, std::string* error);
// Writes an RGBA picture as PNG. false with *error.
bool writePng(const std::string& path, const Image& image, std::string* error);

// The picture box-filtered to width x height: each output pixel is the mean of the
// source pixels its box covers (fractional edges weighted). An empty source gives an
// empty picture.
Image downscale(const Image& source, uint32_t width, uint32_t height);

constexpr uint32_t kCompareWidth = 480;
constexpr uint32_t kCompareHeight = 270;

struct Comparison {
  bool sameSize = false;
  double withinFraction = 0.0; // pixels whose every channel (R, G, B, A) is within tolerance
  int32_t worstChannelDifference = 0;
  Image difference; // per pixel |a - b| per channel times 4 (alpha 255), for looking at
};

// Compares two pictures of the same size.
Comparison compare(const Image& a, const Image& b, int32_t tolerance = 8);

struct MatchResult {
  bool matched = false;
  std::string message; // why not (read error, sizes, the fraction)
};

// Both files downscaled to 480 x 270 and compared: matched when at least minFraction
// of the pixels are within tolerance (default 99% within 8/255). On a mismatch, when
// differencePath is not empty, the difference image is written there and named in the
// message.
MatchResult matchFiles(const std::string& actualPath, const std::string& expectedPath,
                       const std::string& differencePath = "", double minFraction = 0.99, int32_t tolerance = 8);

} // namespace imagecompare
