/*
 * Moves whole files through C stdio, builds WAV bytes in memory and finds NUL bytes in text.
 * Reading and writing both clear errno before the open, so the reason added to a message cannot be
 * left over from earlier work. The WAV builder touches no file; its bytes can go to the writer.
 */
#include "tools/toolsupport/tool_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace toolsupport {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

// Empty when errno is 0, so the message then ends after the path.
std::string reason() { return errno ? std::string(": ") + std::strerror(errno) : std::string(); }

// Lowest byte first: v = 0x1234 with bytes = 2 appends 34 12.
void putLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

bool toolReadFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = path + " is a folder, not a file";
    return false;
  }
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    error = "cannot open " + path + reason();
    return false;
  }
  out.clear();
  std::vector<uint8_t> chunk(65536);
  for (;;) {
    const size_t n = std::fread(chunk.data(), 1, chunk.size(), f.get());
    if (n > 0) {
      // Tested before the insert, so out never holds more than maxBytes; a file of exactly that
      // size passes.
      if (out.size() + n > maxBytes) {
        error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
      }
      out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<long>(n));
    }
    // A short read means the end or an error; ferror tells them apart below.
    if (n < chunk.size()) break;
  }
  if (std::ferror(f.get())) {
    error = "cannot read " + path + reason();
    return false;
  }
  return true;
}

bool toolWriteFile(const std::string& path, const void* data, size_t size, std::string& error) {
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = "cannot create " + path + reason();
    return false;
  }
  bool ok = std::fwrite(data, 1, size, f) == size && std::fflush(f) == 0;
  // fclose may change errno, so the value from a failed write or flush is kept and put back unless
  // the close fails too.
  const int writeErrno = errno;
  if (std::fclose(f) != 0) ok = false;
  else if (!ok) errno = writeErrno;
  if (!ok) {
    error = "cannot write " + path + reason();
    return false;
  }
  return true;
}

std::vector<uint8_t> toolWavImage(const std::vector<int16_t>& samples, uint32_t rate) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> b;
  b.reserve(44 + size_t(dataBytes));
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out the first 8 bytes: 44 - 8 = 36, so two frames (8 data bytes) give 44.
  putLe(b, 36 + dataBytes, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  putLe(b, 16, 4);
  putLe(b, 1, 2);         // PCM
  putLe(b, 2, 2);         // stereo
  putLe(b, rate, 4);
  putLe(b, rate * 4, 4);  // bytes per second
  putLe(b, 4, 2);         // bytes per frame
  putLe(b, 16, 2);        // bits per sample
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  putLe(b, dataBytes, 4);
  for (int16_t s : samples) putLe(b, static_cast<uint16_t>(s), 2);
  return b;
}

size_t toolFirstNulLine(const std::vector<uint8_t>& text) {
  size_t line = 1;
  for (uint8_t c : text) {
    if (c == 0) return line;
    if (c == '\n') ++line;
  }
  return 0;
}

}  // namespace toolsupport
