// pngdecode: runs the engine's PNG decoder on one file.
//
//   pngdecode FILE   prints "ok <w>x<h> <crc>" with <crc> the CRC-32 (8 hex digits) of
//                    the decoded RGBA rows, top to bottom, and exits 0; or prints
//                    "error <code>" with the decoder's result code and exits 1
//
// Exit code 2: the file cannot be read, memory cannot be brought up, or a usage error.

#include <cstdio>
#include <vector>

#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "render/png_decoder.h"

namespace {

// The decoder's largest working set: 16-bit RGBA scanlines of the largest image
// (512 MiB), its RGBA pixels (256 MiB), and the gathered IDAT data (at most the file).
constexpr size_t kArenaBaseBytes = size_t(800) << 20;
constexpr size_t kArenaMaxBytes = (size_t(7) << 29) - (size_t(1) << 20); // below the allocator's 4 GiB block limit
constexpr size_t kAudioBytes = size_t(1) << 20;

bool readWhole(const char* path, std::vector<uint8_t>* bytes) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The standard CRC-32 (reflected, initial and final inversion) over nameHash's table.
uint32_t crc32Standard(const uint8_t* p, size_t size) {
  const uint32_t* table = nameHashTable();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ table[(crc ^ p[i]) & 0xFFu];
  return ~crc;
}

struct Memory {
  bool up;
  explicit Memory(size_t arenaBytes) : up(memStartUp(arenaBytes, kAudioBytes) == 1) {}
  ~Memory() {
    if (up) memShutDown();
  }
};

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pngdecode FILE\n");
    return 2;
  }
  std::vector<uint8_t> file;
  if (!readWhole(argv[1], &file)) {
    std::fprintf(stderr, "pngdecode: cannot read %s\n", argv[1]);
    return 2;
  }
  const size_t arena = file.size() < kArenaMaxBytes - kArenaBaseBytes ? kArenaBaseBytes + file.size() : kArenaMaxBytes;
  Memory memory(arena);
  if (!memory.up) {
    std::fprintf(stderr, "pngdecode: no memory\n");
    return 2;
  }
  int32_t code;
  uint32_t width = 0, height = 0;
  uint32_t crc = 0;
  {
    ClPngPixels pixels;
    code = pngDecode(&pixels, &width, &height, file.data(), file.size());
    if (code == PNG_OK) crc = crc32Standard(pixels.data(), pixels.size());
  }
  if (code != PNG_OK) {
    std::printf("error %d\n", code);
    return 1;
  }
  std::printf("ok %ux%u %08x\n", width, height, crc);
  return 0;
}
