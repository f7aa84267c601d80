// artgen: PNG encoding (libpng) and the command line.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "tools/artgen/artgen.h"
#include "tools/toolsupport/tool_files.h"
#include "tools/toolsupport/tool_folder.h"

namespace artgen {

namespace {

// libpng hands over the encoded bytes in pieces; the pointer is the vector that encode()
// registered with png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// There is nothing to flush in memory. It is still passed, because with a null libpng falls back
// to its own flush, which treats the pointer as a FILE.
void noFlush(png_structp) {}

struct PngMessage {
  char text[256] = {};
};

// libpng doesn't allow an error handler to return, so this jumps back to the setjmp in encode().
// The text is copied first, cut to 255 characters if longer.
void onPngError(png_structp png, png_const_charp message) {
  auto* m = static_cast<PngMessage*>(png_get_error_ptr(png));
  std::snprintf(m->text, sizeof m->text, "%s", message ? message : "libpng failed");
  png_longjmp(png, 1);
}

// Keeps warnings quiet; without a handler libpng prints them to stderr.
void onPngWarning(png_structp, png_const_charp) {}

// The encoder's whole life in one frame without C++ objects that need destructors, since
// libpng leaves it by longjmp.
bool encode(const ArtPixels& pixels, std::vector<uint8_t>& png, PngMessage& message) {
  png_structp write = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, onPngError, onPngWarning);
  if (!write) return false;
  png_infop info = png_create_info_struct(write);
  // Errors raised after this point land here a second time with a nonzero value. write and info
  // are not changed between the setjmp and such a jump, so they still hold what has to be freed.
  if (!info || setjmp(png_jmpbuf(write))) {
    png_destroy_write_struct(&write, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(write, &png, appendBytes, noFlush);
  png_set_IHDR(write, info, png_uint_32(pixels.width), png_uint_32(pixels.height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Fast settings: the atlas packer reads these once and writes its own pages.
  png_set_compression_level(write, 1);
  png_set_filter(write, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(write, info);
  for (int32_t y = 0; y < pixels.height; ++y) {
    // Rows are packed with 4 bytes per pixel and no padding, which artgenEncodePng has checked
    // against the size of rgba.
    png_write_row(write, pixels.rgba.data() + size_t(y) * size_t(pixels.width) * 4);
  }
  png_write_end(write, nullptr);
  png_destroy_write_struct(&write, &info);
  return true;
}

constexpr const char* kDefaultSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDefaultBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kDefaultMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

int usage() {
  std::fprintf(stderr, "usage: artgen [--font TTF] [--bold TTF] [--mono TTF] LIST OUTDIR\n");
  return 2;
}

}  // namespace

// Clears png first, so one vector can serve many images. After a failure it may hold part of a
// file.
bool artgenEncodePng(const ArtPixels& pixels, std::vector<uint8_t>& png, std::string& error) {
  png.clear();
  if (pixels.width <= 0 || pixels.height <= 0 || pixels.rgba.size() != size_t(pixels.width) * size_t(pixels.height) * 4) {
    error = "an image without pixels";
    return false;
  }
  PngMessage message;
  if (!encode(pixels, png, message)) {
    // The message stays empty when libpng could not create its structs, since that path doesn't go
    // through onPngError.
    error = std::string("PNG encoding failed: ") + (message.text[0] ? message.text : "out of memory");
    return false;
  }
  return true;
}

// Reads the list, parses it, opens the fonts, then draws, encodes and writes one image at a time
// into a staging folder. commit comes last, after all images are written, and a failure returns
// before it. The result is 0 on success, 1 for a failure and 2 for a wrong command line.
int artgenMain(int argc, const char* const* argv) {
  std::string sans = kDefaultSans, bold = kDefaultBold, mono = kDefaultMono;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--font" || a == "--bold" || a == "--mono") {
      if (i + 1 >= argc) return usage();
      (a == "--font" ? sans : a == "--bold" ? bold : mono) = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return usage();
  const std::string& listPath = positional[0];
  const std::string& outDir = positional[1];
  const auto failed = [](const std::string& why) {
    std::fprintf(stderr, "artgen: %s\n", why.c_str());
    return 1;
  };

  std::vector<uint8_t> bytes;
  std::string error;
  if (!toolsupport::toolReadFile(listPath, ARTGEN_MAX_LIST_BYTES, bytes, error)) return failed(error);
  ArtList list;
  if (!artgenParse(std::string(bytes.begin(), bytes.end()), listPath, list, error)) return failed(error);
  ClArtFonts fonts;
  if (!fonts.open(sans, bold, mono, error)) return failed(error);
  toolsupport::ClToolStagingFolder staging;
  if (!staging.begin(outDir, "artgen", error)) return failed(error);
  // Both buffers are reused from image to image.
  ArtPixels pixels;
  std::vector<uint8_t> png;
  uint64_t total = 0;
  for (const ArtImage& image : list.images) {
    if (!artgenDraw(image, fonts, pixels, error) || !artgenEncodePng(pixels, png, error)) {
      // Names the list line the image came from; the frames of one flipbook share theirs.
      return failed(listPath + ":" + std::to_string(image.line) + ": " + image.name + ": " + error);
    }
    if (!toolsupport::toolWriteFile(staging.path() + "/" + image.name + ".png", png.data(), png.size(), error)) {
      return failed(error);
    }
    total += png.size();
  }
  if (!staging.commit(error)) return failed(error);
  std::printf("artgen: %zu images, %llu bytes, in %s\n", list.images.size(), static_cast<unsigned long long>(total),
              outDir.c_str());
  return 0;
}

}  // namespace artgen
