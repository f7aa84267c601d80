// atlaspack: packs PNG images into a UI atlas for the engine.
//
//   atlaspack [--name TexturesUI] [--page-size 2048] [--pad 2] [--trim] OUTDIR INPUT...
//
// INPUT is a PNG file or a folder, searched recursively for *.png (in name order).
// Writes OUTDIR/TexturesUI/<name>.atf and its pages OUTDIR/TexturesUI/<name>_<i>.png
// (square, page-size pixels, at most 256).
//  - The entry name is the file name without its extension; two names with one nameHash
//    (it folds case) are an error. An empty folder gives an atlas of 0 entries.
//  - --trim cuts fully transparent rows and columns off the borders and records the full
//    size and the offsets of what is kept (an image with nothing visible keeps one
//    transparent pixel).
//  - Every image sits in a cell with --pad pixels on each side, filled with copies of
//    its nearest edge pixel; uv edges lie on the texel edges of the stored rectangle, so
//    filtering at an edge meets the image's own colours, never a neighbour.
//  - Everything is built in memory, read back through the engine's atlas reader and the
//    PNG decoder and compared with the source pixels before any file is written. One
//    summary line; exit 0, 1 with a message for a failure, 2 for bad arguments.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "render/atlas_file.h"
#include "render/atlas_file_writer.h"
#include "tools/assetio/assetio.h"

namespace {

constexpr size_t kMaxImages = 65536;

int usage(const std::string& why) {
  std::fprintf(stderr,
               "atlaspack: %s\n"
               "usage: atlaspack [--name NAME] [--page-size N] [--pad N] [--trim] OUTDIR INPUT...\n",
               why.c_str());
  return 2;
}

int failure(const std::string& why) {
  std::fprintf(stderr, "atlaspack: %s\n", why.c_str());
  return 1;
}

struct Options {
  std::string name = "TexturesUI";
  int32_t pageSize = 2048;
  int32_t pad = 2;
  bool trim = false;
  std::string outDir;
  std::vector<std::string> inputs;
};

int parseOptions(int argc, char** argv, Options* o) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    int64_t v;
    if (a == "--name" && hasValue) {
      o->name = argv[++i];
      if (!assetioPlainName(o->name)) return usage("the name must be 1-63 letters, digits, '_' or '-'");
    } else if (a == "--page-size" && hasValue) {
      if (!assetioParseInt(argv[++i], 16, 8192, &v)) return usage("--page-size takes 16-8192 pixels");
      o->pageSize = static_cast<int32_t>(v);
    } else if (a == "--pad" && hasValue) {
      if (!assetioParseInt(argv[++i], 0, 64, &v)) return usage("--pad takes 0-64 pixels");
      o->pad = static_cast<int32_t>(v);
    } else if (a == "--trim") {
      o->trim = true;
    } else if (!a.empty() && a[0] == '-') {
      return usage("unknown option or missing value: " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() < 2) return usage("an output folder and at least one input are needed");
  if (o->pageSize <= 2 * o->pad) return usage("the padding leaves no room on a page");
  o->outDir = positional[0];
  o->inputs.assign(positional.begin() + 1, positional.end());
  return 0;
}

struct Source {
  std::string path;
  std::string name;
  AssetImage image;           // as read
  int32_t keepX = 0, keepY = 0; // the stored part
  int32_t keepW = 0, keepH = 0;
  AtlasFileEntry entry{};
};

bool isPng(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".png";
}

bool collect(const Options& o, std::vector<Source>* sources, std::string* error) {
  std::vector<std::string> paths;
  for (const std::string& input : o.inputs) {
    std::error_code ec;
    if (std::filesystem::is_directory(input, ec)) {
      std::vector<std::string> found;
      for (auto it = std::filesystem::recursive_directory_iterator(input, ec); !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && isPng(it->path())) found.push_back(it->path().string());
      }
      if (ec) {
        *error = input + ": the folder cannot be read";
        return false;
      }
      std::sort(found.begin(), found.end());
      paths.insert(paths.end(), found.begin(), found.end());
    } else if (std::filesystem::is_regular_file(input, ec)) {
      paths.push_back(input);
    } else {
      *error = input + ": not a file or folder";
      return false;
    }
  }
  if (paths.size() > kMaxImages) {
    *error = "more than 65536 images";
    return false;
  }
  std::map<int32_t, std::string> byHash;
  for (const std::string& path : paths) {
    Source s;
    s.path = path;
    s.name = std::filesystem::path(path).stem().string();
    const int32_t hash = nameHash(s.name.c_str());
    if (hash == 0) {
      *error = path + ": the entry name is empty";
      return false;
    }
    const auto [at, fresh] = byHash.emplace(hash, path);
    if (!fresh) {
      *error = at->second + " and " + path + " give entries of one name hash (names fold case)";
      return false;
    }
    std::vector<uint8_t> bytes;
    if (!assetioReadFile(path, &bytes, error)) return false;
    const int32_t room = o.pageSize - 2 * o.pad;
    if (!assetioDecodePng(bytes, room, &s.image, error)) {
      *error = path + ": " + *error + " (a page holds " + std::to_string(room) + " with the padding)";
      return false;
    }
    s.entry.nameHash = hash;
    sources->push_back(std::move(s));
  }
  return true;
}

void trim(Source* s, bool enabled) {
  const AssetImage& im = s->image;
  int32_t x0 = 0, y0 = 0, x1 = im.width, y1 = im.height;
  if (enabled) {
    x0 = im.width;
    y0 = im.height;
    x1 = y1 = 0;
    for (int32_t y = 0; y < im.height; ++y) {
      for (int32_t x = 0; x < im.width; ++x) {
        if (!im.at(x, y)[3]) continue;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
      }
    }
    if (x1 <= x0) {
      x0 = y0 = 0;
      x1 = y1 = 1;
    }
  }
  s->keepX = x0;
  s->keepY = y0;
  s->keepW = x1 - x0;
  s->keepH = y1 - y0;
}

// The stored pixel at (x, y) of the cell's image area, clamped into the stored part.
const uint8_t* storedPixel(const Source& s, int32_t x, int32_t y) {
  x = std::clamp(x, 0, s.keepW - 1);
  y = std::clamp(y, 0, s.keepH - 1);
  return s.image.at(s.keepX + x, s.keepY + y);
}

bool verify(const Options& o, const std::vector<Source>& sources, const std::vector<uint8_t>& atlas, const std::vector<std::vector<uint8_t>>& pngs, std::string* error) {
  AtlasFileView v;
  char reason[160];
  if (!atlasFileView(atlas.data(), atlas.size(), &v, reason, sizeof reason)) {
    *error = o.name + ".atf is refused by the engine's reader: " + reason;
    return false;
  }
  if (v.entryCount != static_cast<int32_t>(sources.size()) || v.pageCount != static_cast<int32_t>(pngs.size())) {
    *error = "the entry or page count read back differs";
    return false;
  }
  std::vector<AssetImage> pages(pngs.size());
  for (size_t p = 0; p < pngs.size(); ++p) {
    if (!assetioDecodePng(pngs[p], o.pageSize, &pages[p], error)) {
      *error = "page " + std::to_string(p) + " does not decode: " + *error;
      return false;
    }
  }
  for (const Source& s : sources) {
    const int32_t index = atlasFileFindEntry(v, nameHash(s.name.c_str()));
    if (index < 0) {
      *error = s.path + ": its entry is not found by name";
      return false;
    }
    const AtlasFileEntry e = atlasFileEntry(v, index);
    if (e.page < 0 || e.page >= v.pageCount || e.width != static_cast<float>(s.keepW) || e.height != static_cast<float>(s.keepH) ||
        e.fullWidth != static_cast<float>(s.image.width) || e.fullHeight != static_cast<float>(s.image.height)) {
      *error = s.path + ": its entry reads back with other sizes";
      return false;
    }
    const AssetImage& page = pages[e.page];
    const int32_t x0 = static_cast<int32_t>(e.u0 * page.width), y0 = static_cast<int32_t>(e.v0 * page.height);
    if (e.u0 * page.width != static_cast<float>(x0) || e.v0 * page.height != static_cast<float>(y0) ||
        e.u1 * page.width != static_cast<float>(x0 + s.keepW) || e.v1 * page.height != static_cast<float>(y0 + s.keepH)) {
      *error = s.path + ": its uv rectangle is off its texels";
      return false;
    }
    // The full image again from the stored part and its offsets.
    for (int32_t y = 0; y < s.image.height; ++y) {
      for (int32_t x = 0; x < s.image.width; ++x) {
        const uint8_t* want = s.image.at(x, y);
        const int32_t sx = x - static_cast<int32_t>(e.offsetX), sy = y - static_cast<int32_t>(e.offsetY);
        const bool stored = sx >= 0 && sy >= 0 && sx < s.keepW && sy < s.keepH;
        if (stored ? !std::equal(want, want + 4, page.at(x0 + sx, y0 + sy)) : want[3] != 0) {
          *error = s.path + ": the page does not give back its pixels";
          return false;
        }
      }
    }
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  Options o;
  if (const int bad = parseOptions(argc, argv, &o)) return bad;
  std::vector<Source> sources;
  std::string error;
  // Inputs (at most a page less its padding) and pages are decoded one at a time.
  if (!assetioMemoryUp(o.pageSize, &error)) return failure(error);
  if (!collect(o, &sources, &error)) return failure(error);

  std::vector<AssetRect> cells;
  for (Source& s : sources) {
    trim(&s, o.trim);
    cells.push_back({s.keepW + 2 * o.pad, s.keepH + 2 * o.pad});
  }
  std::vector<AssetPlacement> places;
  int32_t pageCount = 0;
  if (!assetioPack(cells, o.pageSize, ATLAS_MAX_PAGES, &places, &pageCount)) {
    return failure("the images do not fit 256 pages of " + std::to_string(o.pageSize) + " pixels");
  }
  std::vector<AssetImage> pages(static_cast<size_t>(pageCount));
  for (AssetImage& page : pages) {
    page.width = page.height = o.pageSize;
    page.rgba.assign(static_cast<size_t>(o.pageSize) * o.pageSize * 4, 0);
  }
  AtlasWriterAtlas atlas;
  atlas.baseName = o.name;
  atlas.pageCount = pageCount;
  const float side = static_cast<float>(o.pageSize);
  for (size_t i = 0; i < sources.size(); ++i) {
    Source& s = sources[i];
    const AssetPlacement& at = places[i];
    AssetImage& page = pages[at.page];
    for (int32_t y = -o.pad; y < s.keepH + o.pad; ++y) {
      for (int32_t x = -o.pad; x < s.keepW + o.pad; ++x) {
        const uint8_t* px = storedPixel(s, x, y);
        std::copy(px, px + 4, page.at(at.x + o.pad + x, at.y + o.pad + y));
      }
    }
    AtlasFileEntry& e = s.entry;
    const int32_t x0 = at.x + o.pad, y0 = at.y + o.pad;
    e.page = at.page;
    e.u0 = static_cast<float>(x0) / side;
    e.v0 = static_cast<float>(y0) / side;
    e.u1 = static_cast<float>(x0 + s.keepW) / side;
    e.v1 = static_cast<float>(y0 + s.keepH) / side;
    e.width = static_cast<float>(s.keepW);
    e.height = static_cast<float>(s.keepH);
    e.fullWidth = static_cast<float>(s.image.width);
    e.fullHeight = static_cast<float>(s.image.height);
    e.offsetX = static_cast<float>(s.keepX);
    e.offsetY = static_cast<float>(s.keepY);
    atlas.entries.push_back(e);
  }
  std::vector<uint8_t> image;
  if (!atlasWriterBuild(atlas, &image, &error)) return failure(error);
  std::vector<std::vector<uint8_t>> pngs(pages.size());
  for (size_t p = 0; p < pages.size(); ++p) {
    if (!assetioEncodePng(pages[p], &pngs[p], &error)) return failure(error);
  }
  if (!verify(o, sources, image, pngs, &error)) return failure(error);

  const std::filesystem::path dir = std::filesystem::path(o.outDir) / "TexturesUI";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!assetioWriteFile((dir / (o.name + ".atf")).string(), image, &error)) return failure(error);
  for (size_t p = 0; p < pngs.size(); ++p) {
    if (!assetioWriteFile((dir / (o.name + "_" + std::to_string(p) + ".png")).string(), pngs[p], &error)) return failure(error);
  }
  std::printf("atlaspack: %s: %zu entries on %d pages of %d pixels -> %s\n", o.name.c_str(), sources.size(), pageCount, o.pageSize,
              o.outDir.c_str());
  return 0;
}
