// File reading and writing for emurun: bounded reads, WAV and PNG writers.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/emurun/emurun.h"

namespace emurun {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

void putLe32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void putLe16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

} // namespace

bool readFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out, std::string& error) {
  std::FILE* raw = std::fopen(path.c_str(), "rb");
  if (!raw) {
    error = "cannot open " + path;
    return false;
  }
  std::unique_ptr<std::FILE, FileCloser> f(raw);
  out.clear();
  // Read in chunks so that a file growing or lying about its size cannot overrun the limit.
  std::vector<uint8_t> chunk(65536);
  for (;;) {
    const size_t n = std::fread(chunk.data(), 1, chunk.size(), f.get());
    if (n > 0) {
      if (out.size() + n > maxBytes) {
        error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
      }
      out.insert(out.end(), chunk.begin(), chunk.begin() + long(n));
    }
    if (n < chunk.size()) break;
  }
  if (std::ferror(f.get())) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

bool writeFile(const std::string& path, const void* data, size_t size, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f || std::fwrite(data, 1, size, f.get()) != size || std::fflush(f.get()) != 0) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool writeWav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate, std::string& error) {
  const uint32_t dataBytes = uint32_t(samples.size() * 2);
  std::vector<uint8_t> b;
  b.reserve(44 + dataBytes);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  putLe32(b, 36 + dataBytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  putLe32(b, 16);
  putLe16(b, 1);  // PCM
  putLe16(b, 2);  // stereo
  putLe32(b, rate);
  putLe32(b, rate * 4);
  putLe16(b, 4);
  putLe16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  putLe32(b, dataBytes);
  for (int16_t s : samples) putLe16(b, uint16_t(s));
  return writeFile(path, b.data(), b.size(), error);
}

bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
              std::string& error) {
  if (width == 0 || height == 0 || rgba.size() < size_t(width) * height * 4) {
    error = "no picture to write";
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), png_int_32(width * 4), nullptr)) {
    error = "cannot write " + path + ": " + image.message;
    return false;
  }
  return true;
}

} // namespace emurun
