// emurun: headless runner of the emulated console.
//
//   emurun ROM [--state FILE] [--frames N] [--input SCRIPT] [--ram FILE] [--vram FILE]
//              [--cram FILE] [--png FILE] [--wav FILE] [--save-state FILE]
//
// The input script has one press or release per line: FRAME PAD BUTTON press|release
// (buttons up down left right start a b c; '#' starts a comment). Dumps are in emulated
// byte order. --save-state writes the machine-state image after the last frame (the layout
// --state reads). Prints one summary line; returns 0, or 1 with a message on stderr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emurun {

int emurunMain(int argc, const char* const* argv);

// File helpers (emurun_files.cpp). readFile refuses files above maxBytes.
bool readFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out, std::string& error);
bool writeFile(const std::string& path, const void* data, size_t size, std::string& error);
// 16-bit stereo, interleaved.
bool writeWav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate, std::string& error);
// RGBA rows, 4 bytes per pixel.
bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
              std::string& error);

} // namespace emurun
