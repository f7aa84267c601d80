// The PNG writer of emurun.
#include <png.h>

#include <cstring>

#include "tools/emurun/emurun.h"

namespace emurun {

bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
              std::string& error) {
  // Keeps libpng from reading past the end of rgba; a 320 x 224 picture needs 286720 bytes.
  if (width == 0 || height == 0 || rgba.size() < size_t(width) * height * 4) {
    error = "no picture to write";
    return false;
  }
  png_image image;
  // libpng's simplified API expects a cleared structure with the version set before use.
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  // The positive stride, in bytes, means the rows run from the top down.
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), png_int_32(width * 4), nullptr)) {
    error = "cannot write " + path + ": " + image.message;
    return false;
  }
  return true;
}

} // namespace emurun
