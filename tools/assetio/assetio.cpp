// Asset generators' shared code: PNG through the shared encoder (out) and the engine's PNG decoder
// (in), files, command-line values.

#include "tools/assetio/assetio.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <numeric>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "foundation/memory/heap.h"
#include "platform/image/png_write.h"
#include "render/png_decoder.h"

// [SECTION] PNG

bool assetioEncodePng(const AssetImage& image, std::vector<uint8_t>* png, std::string* error) {
  // The product is taken in size_t, so large sides do not overflow int32_t. A 2 x 2 image must
  // hold exactly 16 bytes.
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    *error = "an image to encode has no pixels or the wrong size";
    return false;
  }
  return pngEncodeRgba(image.rgba.data(), image.rgba.size(), static_cast<uint32_t>(image.width),
                       static_cast<uint32_t>(image.height), png, error);
}

bool assetioMemoryUp(int32_t largestSide, std::string* error) {
  // The first successful call fixes the arena's size for the process, so it has to name the
  // largest side the tool will decode.
  if (memIsUp()) return true;
  // One decode at a time: the pixels, the inflated scanlines (a filter byte more a row)
  // and the joined data of a file, with room for the allocator's own records.
  const uint64_t side = static_cast<uint64_t>(largestSide > 0 ? largestSide : 1);
  const uint64_t pixels = side * side * 4;
  // For a side of 2048, pixels is 16 MiB, so the arena is 32 MiB + 2048 filter bytes + 64 MiB of
  // file data + 32 MiB of room, or 128 MiB and 2 KiB.
  const uint64_t arena = 2 * pixels + side + ASSETIO_MAX_FILE_BYTES + (32ull << 20);
  if (largestSide <= 0 || largestSide > static_cast<int32_t>(PNG_MAX_SIDE) || !memStartUp(static_cast<size_t>(arena), 1u << 20)) {
    *error = "the memory for images of " + std::to_string(largestSide) + " pixels a side cannot be had";
    return false;
  }
  // Registered only after a successful start, so the shutdown is queued once and has something to
  // take down.
  std::atexit(memShutDown);
  return true;
}

// image is written only after every check has passed, so a failed decode leaves the caller's image
// as it was.
bool assetioDecodePng(const std::vector<uint8_t>& bytes, int32_t maxSide, AssetImage* image, std::string* error) {
  if (bytes.empty() || bytes.size() > ASSETIO_MAX_FILE_BYTES) {
    *error = "empty or larger than 64 MiB";
    return false;
  }
  // The size is in the header chunk, which the decoder checks first: read it here so
  // that an oversized image is refused before anything is allocated for it.
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Signature in bytes 0-7, chunk length in 8-11, chunk type in 12-15, width in 16-19, height in
  // 20-23: hence at least 24 bytes. Anything of another shape goes on to the decoder, which
  // reports the error.
  if (bytes.size() >= 24 && std::equal(kSignature, kSignature + 8, bytes.begin()) && std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR")) {
    // PNG stores numbers high byte first: 00 00 08 00 reads as 2048.
    const auto be32 = [&](size_t at) {
      return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 | static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    const uint32_t w = be32(16), h = be32(20);
    if (w > static_cast<uint32_t>(maxSide) || h > static_cast<uint32_t>(maxSide)) {
      *error = std::to_string(w) + " x " + std::to_string(h) + " pixels is larger than " + std::to_string(maxSide) + " on a side";
      return false;
    }
  }
  if (!memIsUp()) {
    *error = "the tool decodes images before its memory is up";
    return false;
  }
  ClPngPixels pixels;
  uint32_t w = 0, h = 0;
  const int32_t result = pngDecode(&pixels, &w, &h, bytes.data(), bytes.size());
  if (result != PNG_OK) {
    *error = result == PNG_ERROR_NO_MEMORY ? "too large for the memory the tool has" : "not a readable image (PNG decoder error " + std::to_string(result) + ")";
    return false;
  }
  // Checked again on the decoder's own numbers, because the early check is skipped when the header
  // does not have the expected shape.
  if (w > static_cast<uint32_t>(maxSide) || h > static_cast<uint32_t>(maxSide)) {
    *error = std::to_string(w) + " x " + std::to_string(h) + " pixels is larger than " + std::to_string(maxSide) + " on a side";
    return false;
  }
  image->width = static_cast<int32_t>(w);
  image->height = static_cast<int32_t>(h);
  image->rgba.assign(pixels.data(), pixels.data() + pixels.size());
  return true;
}

// [SECTION] Files

bool assetioReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    *error = path + ": not a readable file";
    return false;
  }
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > ASSETIO_MAX_FILE_BYTES) {
    *error = path + (ec ? ": cannot be read" : ": larger than 64 MiB");
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  bytes->resize(static_cast<size_t>(size));
  // An empty file succeeds with no bytes. A file that became shorter since its size was taken
  // makes read fail, so a partial buffer is not reported as success.
  if (!in || (size && !in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(size)))) {
    *error = path + ": cannot be read";
    return false;
  }
  return true;
}

bool assetioWriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  const std::string temporary = path + ".part";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  bool ok = f != nullptr;
  if (ok && !bytes.empty()) ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may reach the disk only at fclose, so its result counts as part of the write
  // and is checked before the rename.
  if (f && std::fclose(f) != 0) ok = false;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    *error = path + ": cannot be written (" + std::strerror(errno) + ")";
    std::remove(temporary.c_str());
  }
  return ok;
}

// [SECTION] Command line

bool assetioParseInt(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  // 20 characters hold the longest int64_t, -9223372036854775808.
  if (text.empty() || text.size() > 20) return false;
  const bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // Each character is checked first because strtoll alone would also take leading blanks and a
  // plus sign. A minus is allowed in decimal only, so "-0x10" is refused at its x, and so is a
  // bare "0x", which is too short to count as hexadecimal.
  for (size_t i = hexadecimal ? 2 : (text[0] == '-' ? 1 : 0); i < text.size(); ++i) {
    if (!(hexadecimal ? std::isxdigit(static_cast<unsigned char>(text[i])) : std::isdigit(static_cast<unsigned char>(text[i])))) return false;
  }
  if (text == "-") return false;
  errno = 0;
  char* end = nullptr;
  // The base is given outright, so "010" is ten and not octal.
  const long long v = std::strtoll(text.c_str(), &end, hexadecimal ? 16 : 10);
  // strtoll reports overflow only through errno, which it does not clear on success; that is why
  // errno is set to 0 before the call.
  if (errno || *end || v < low || v > high) return false;
  *value = v;
  return true;
}

bool assetioParseIntList(const std::string& text, int64_t low, int64_t high, size_t maxCount, std::vector<int64_t>* values) {
  values->clear();
  std::set<int64_t> seen;
  std::stringstream ss(text);
  for (std::string part; std::getline(ss, part, ',');) {
    int64_t v;
    // Duplicates are found by value, not by spelling: "16,0x10" is refused. An empty item, as in
    // "1,,2", fails in assetioParseInt. On failure values keeps the items read so far.
    if (!assetioParseInt(part, low, high, &v) || !seen.insert(v).second) return false;
    values->push_back(v);
  }
  // A trailing comma leaves an empty last item that getline does not report.
  if (!text.empty() && text.back() == ',') return false;
  return !values->empty() && values->size() <= maxCount;
}

bool assetioPlainName(const std::string& name) {
  if (name.empty() || name.size() > 63) return false;
  for (const char c : name) {
    // Dots and slashes are refused, so a name can carry neither an extension nor a folder. The
    // cast is needed because isalnum is undefined for negative char values.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  }
  return true;
}

// [SECTION] Packing

bool assetioPack(const std::vector<AssetRect>& cells, int32_t pageSide, int32_t maxPages, std::vector<AssetPlacement>* out, int32_t* pages) {
  // out is indexed like cells, whatever order they are placed in; skipped cells keep this default
  // placement.
  out->assign(cells.size(), AssetPlacement{});
  *pages = 0;
  std::vector<size_t> order(cells.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // Indices are sorted instead of the cells, so each result can be written back to its cell's own
  // slot.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return cells[a].height != cells[b].height ? cells[a].height > cells[b].height : cells[a].width > cells[b].width;
  });
  // First fit by decreasing height: a cell goes on the first row with room across, else
  // opens a row on the first page with room below, else a page.
  struct Row {
    int32_t page, y, height, used;
  };
  std::vector<Row> rows;
  std::vector<int32_t> pageBottom; // first free y of each page
  // With pageSide 100 and cells 60x50, 50x40 and 40x30: the first opens a row at y 0; the second
  // would reach 110 across, so it opens a row at y 50; the third goes back to the first row at x
  // 60 and fills it to exactly 100.
  for (const size_t i : order) {
    const AssetRect& c = cells[i];
    if (c.width <= 0 || c.height <= 0) continue;
    if (c.width > pageSide || c.height > pageSide) return false;
    Row* row = nullptr;
    for (Row& r : rows) {
      // Rows were opened by earlier cells, which are at least as tall, so the width left normally
      // decides. The row's height stays that of the cell that opened it.
      if (r.height >= c.height && r.used + c.width <= pageSide) {
        row = &r;
        break;
      }
    }
    if (!row) {
      size_t page = 0;
      while (page < pageBottom.size() && pageBottom[page] + c.height > pageSide) ++page;
      if (page == pageBottom.size()) {
        if (static_cast<int32_t>(page) >= maxPages) return false;
        pageBottom.push_back(0);
      }
      rows.push_back(Row{static_cast<int32_t>(page), pageBottom[page], c.height, 0});
      // The whole row height is reserved at once, so later rows on this page start below it.
      pageBottom[page] += c.height;
      row = &rows.back();
    }
    (*out)[i] = AssetPlacement{row->page, row->used, row->y};
    // row may point into rows, and a later push_back can move that storage; it is therefore used
    // up within this pass and looked up afresh for the next cell.
    row->used += c.width;
  }
  *pages = static_cast<int32_t>(pageBottom.size());
  return true;
}
