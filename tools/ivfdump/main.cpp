// ivfdump: decodes an AV1 IVF file through the movie player's reader and decoder.
//   ivfdump FILE [--yuv OUT] [--png DIR]
// --yuv writes every picture's Y, U and V planes with unpadded rows (8-bit samples, or
// 16-bit little-endian above 8 bits); --png writes DIR/frame_NNNN.png through the
// player's conversion (8-bit 4:2:0 only). Prints "frames N WxH". Exit 0; 1 with the
// reason for a file the player refuses or that cannot be written; 2 for a usage error.

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/movie/movie_internal.h"

namespace {

// State shared between main and onPicture through the sink's user pointer. The frame count also
// numbers the PNG files, the size is that of the first picture, and an empty error means that no
// output problem was noted.
struct Dump {
  FILE* yuv = nullptr;
  std::string pngDir;
  int32_t frames = 0;
  int32_t width = 0, height = 0;
  std::string error;
};

// Takes one 32-bit texel per pixel with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7,
// and drops the top byte: 0xFF336699 is written as 33 66 99.
bool writePng(const std::string& path, const std::vector<uint32_t>& texels, int32_t width, int32_t height) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info;
  // Built before setjmp, so that a jump back from libpng doesn't skip its destructor.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  // libpng reports a failure by jumping back here with a nonzero value; the writing is then
  // skipped and control goes on to the cleanup.
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t t = texels[static_cast<size_t>(y) * width + x];
        row[3 * x] = static_cast<uint8_t>(t >> 16);
        row[3 * x + 1] = static_cast<uint8_t>(t >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(t);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  // fclose stands first so the file is closed even when ok is false. It also flushes, so a write
  // that fails only at that point counts as a failure.
  return std::fclose(f) == 0 && ok;
}

// Writes row by row because the stride between rows can be larger than the visible width.
// Monochrome pictures have just the Y plane.
bool writePlanes(FILE* out, const Dav1dPicture* p) {
  const int32_t bytes = p->p.bpc > 8 ? 2 : 1;
  const int32_t ss = p->p.layout == DAV1D_PIXEL_LAYOUT_I420 ? 1 : 0;
  const int32_t planes = p->p.layout == DAV1D_PIXEL_LAYOUT_I400 ? 1 : 3;
  for (int32_t plane = 0; plane < planes; ++plane) {
    // Halved chroma sizes round up: a 5x3 picture in 4:2:0 has 3x2 chroma planes.
    const int32_t w = plane ? (p->p.w + ss) >> ss : p->p.w;
    const int32_t h = plane ? (p->p.h + ss) >> ss : p->p.h;
    const auto* base = static_cast<const uint8_t*>(p->data[plane]);
    // dav1d keeps one stride for luma and one shared by both chroma planes, counted in bytes.
    const ptrdiff_t stride = p->stride[plane ? 1 : 0];
    for (int32_t y = 0; y < h; ++y) {
      if (std::fwrite(base + y * stride, 1, static_cast<size_t>(w) * bytes, out) != static_cast<size_t>(w) * bytes) return false;
    }
  }
  return true;
}

// Owns the picture it is given and releases it on success and failure alike. Returns 1 when the
// requested outputs were written, else 0.
int32_t onPicture(void* user, Dav1dPicture* picture, int32_t) {
  auto* dump = static_cast<Dump*>(user);
  if (dump->frames == 0) {
    dump->width = picture->p.w;
    dump->height = picture->p.h;
  }
  bool ok = true;
  if (dump->yuv) ok = writePlanes(dump->yuv, picture);
  if (ok && !dump->pngDir.empty()) {
    if (picture->p.bpc != 8 || picture->p.layout != DAV1D_PIXEL_LAYOUT_I420) {
      dump->error = "PNG output needs 8-bit 4:2:0 pictures";
      ok = false;
    } else {
      std::vector<uint32_t> texels(static_cast<size_t>(picture->p.w) * picture->p.h);
      MovieTextureMapping mapping;
      mapping.texels = reinterpret_cast<uint8_t*>(texels.data());
      mapping.pitch = static_cast<uint32_t>(picture->p.w) * 4;
      mapping.width = static_cast<uint32_t>(picture->p.w);
      mapping.height = static_cast<uint32_t>(picture->p.h);
      movieConvertInto(picture, mapping);
      char name[32];
      std::snprintf(name, sizeof(name), "/frame_%04d.png", dump->frames);
      ok = writePng(dump->pngDir + name, texels, picture->p.w, picture->p.h);
      if (!ok) dump->error = dump->pngDir + name + ": cannot be written";
    }
  } else if (!ok) {
    // Reached only when writePlanes failed, since the PNG branch sets its own reason.
    dump->error = "the YUV output cannot be written";
  }
  movieReleasePicture(picture);
  ++dump->frames;
  return ok ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ivfdump FILE [--yuv OUT] [--png DIR]\n");
    return 2;
  }
  Dump dump;
  const char* yuvPath = nullptr;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--yuv") == 0 && i + 1 < argc) {
      yuvPath = argv[++i];
    } else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
      dump.pngDir = argv[++i];
    } else {
      std::fprintf(stderr, "ivfdump: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "ivfdump: %s: cannot be read\n", argv[1]);
    return 1;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Opened after the input has been read, so an unreadable input doesn't leave an emptied output
  // file behind.
  if (yuvPath && !(dump.yuv = std::fopen(yuvPath, "wb"))) {
    std::fprintf(stderr, "ivfdump: %s: cannot be written\n", yuvPath);
    return 1;
  }
  MovieMemoryFile file;
  // The file record only points into bytes, which therefore has to stay alive and unchanged
  // through movieDecode.
  file.data = bytes.data();
  file.size = bytes.size();
  MovieDecodeSink sink;
  sink.user = &dump;
  sink.picture = onPicture;
  const char* reason = nullptr;
  const int32_t decoded = movieDecode(&file, sink, nullptr, &reason);
  // Closing flushes the last samples and can fail by itself; an earlier, more specific error is
  // kept.
  if (dump.yuv && std::fclose(dump.yuv) != 0 && dump.error.empty()) dump.error = "the YUV output cannot be written";
  // Checked before the decode result, so a failed output is reported with its own reason and not
  // as a refused file.
  if (!dump.error.empty()) {
    std::fprintf(stderr, "ivfdump: %s\n", dump.error.c_str());
    return 1;
  }
  if (!decoded) {
    std::fprintf(stderr, "ivfdump: %s: %s\n", argv[1], reason ? reason : "refused");
    return 1;
  }
  std::printf("frames %d %dx%d\n", dump.frames, dump.width, dump.height);
  return 0;
}
