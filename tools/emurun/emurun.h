// emurun: headless runner of the emulated console.
//
//   emurun ROM [--state FILE] [--frames N] [--input SCRIPT] [--ram FILE] [--vram FILE]
//              [--cram FILE] [--png FILE] [--wav FILE] [--save-state FILE]
//
// The input script has one press or release per line: FRAME PAD BUTTON press|release
// (buttons up down left right start a b c; '#' starts a comment; numbers as
// toolsupport/tool_number.h reads them). Dumps are in emulated byte order. --save-state
// writes the machine-state image after the last frame (the layout --state reads). Prints
// one summary line; returns 0, or 1 with a message on stderr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emurun {

int emurunMain(int argc, const char* const* argv);

// RGBA rows, 4 bytes per pixel (emurun_files.cpp). Reading, writing and the WAV image are
// toolsupport's (tools/toolsupport/tool_files.h).
bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
              std::string& error);

} // namespace emurun
