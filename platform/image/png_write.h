// PNG encoding of 8-bit RGBA pictures (libpng): the one encoder the program's shots,
// the asset tools and the test helpers share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Encodes width x height top-down RGBA8 pixels (rgba holds width * height * 4 bytes)
// as an 8-bit RGBA PNG into *png. false with *error for an empty or mis-sized picture
// or an encoder failure; *png is then unchanged.
bool pngEncodeRgba(const uint8_t* rgba, size_t bytes, uint32_t width, uint32_t height, std::vector<uint8_t>* png,
                   std::string* error);

// The same, written to path (replaced). false with *error naming the path when the file
// cannot be written completely.
bool pngWriteRgbaFile(const std::string& path, const uint8_t* rgba, size_t bytes, uint32_t width, uint32_t height,
                      std::string* error);
