// Generated test pictures for movies: colour bars, gradients, a moving box and the frame
// number as blocks, as 8-bit 4:2:0 planes, and their Y4M file. Shared by the moviegen
// program (whose Y4M the build encodes into the test clips) and the tests, which compare
// decoded pictures with the frames they were made from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MovieGenFrame {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> y; // width x height
  std::vector<uint8_t> u; // ((width + 1) / 2) x ((height + 1) / 2)
  std::vector<uint8_t> v;
};

// Frame `index` of the pattern at width x height (both at least 8).
MovieGenFrame moviegenFrame(int32_t index, int32_t width, int32_t height);

// Writes frames 0 .. count-1 as a Y4M stream (4:2:0, 30 fps) to path ("-" for standard
// output). false with *error.
bool moviegenWriteY4m(const std::string& path, int32_t width, int32_t height, int32_t count, std::string* error);

// The logo picture: `label` (A-Z, 0-9 and spaces; lower case drawn as upper case) in
// large block letters centred on a dark blue ground. Over `count` frames the letters
// appear one by one in the first half, a bar grows beneath them, and the last fifth
// fades to black. Frame `index` of that at width x height (both at least 8).
MovieGenFrame moviegenLogoFrame(int32_t index, int32_t count, int32_t width, int32_t height, const std::string& label);
// True when every character of label has a block letter (and label is not empty).
bool moviegenLogoLabelOk(const std::string& label);

// Writes frames 0 .. count-1 of the logo as a Y4M stream, as moviegenWriteY4m does.
bool moviegenWriteLogoY4m(const std::string& path, int32_t width, int32_t height, int32_t count,
                          const std::string& label, std::string* error);
