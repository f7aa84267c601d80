// Whole-file reading and writing for the command-line tools. Each failure comes back as a
// message naming the file and what went wrong, for the tool to print.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace toolsupport {

// Reads the whole file at path into out. Refuses a folder, a file it cannot open or read,
// and one larger than maxBytes (read in chunks, so a file that grows cannot pass the
// limit). Returns false with the reason in error.
bool toolReadFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out, std::string& error);

// Writes size bytes to path, replacing it. A short write, a failed flush or a failed close
// (a full disk) is an error. Returns false with the reason in error.
bool toolWriteFile(const std::string& path, const void* data, size_t size, std::string& error);

// The WAV image of interleaved 16-bit stereo samples at rate Hz (44-byte header, PCM).
std::vector<uint8_t> toolWavImage(const std::vector<int16_t>& samples, uint32_t rate);

// The first line (1-based) of text that holds a NUL byte, or 0 when there is none. Scripts
// are text: a NUL would end a field early where C strings read it.
size_t toolFirstNulLine(const std::vector<uint8_t>& text);

}  // namespace toolsupport
