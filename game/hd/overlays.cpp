// The overlay configuration: the tree read, images decoded and prepared in the palette
// fade's 92 brightness variants.
#include "game/hd/overlays.h"

#include <cstring>

#include "foundation/archive/archive.h"
#include "foundation/data/datatree.h"
#include "foundation/memory/heap.h"
#include "game/app/language.h"
#include "platform/gfx/gfx.h"
#include "render/asset_read_internal.h"
#include "render/png_decoder.h"

namespace {

// Turns the overlay tree into a list of records whose two images are already expanded into every
// fade variant. Each child passes the language test, then loadImage checks, reads, decodes and
// expands its Detection and Replacement groups; a record joins the list only when both succeed.
// The list and the running byte count outlive a load, so a second load appends and shares the same
// budget until overlaysClear resets both.
GrowArray<OverlayRecord> overlays{};
uint64_t variantBytes = 0;

// Entry n is n * 255 / 7 rounded down, and dividing an entry by 36 gives n back, so a colour
// already on one of these steps keeps its level.
constexpr uint32_t kDisplay[8] = {0, 36, 72, 109, 145, 182, 218, 255};

int32_t clampLevel(int32_t level) { return level < 0 ? 0 : level > 7 ? 7 : level; }

// Writes out only when the first two children are both integers; further children are ignored.
bool intPair(const DataTreeNode* node, int32_t out[2]) {
  if (!node || node->childCount() < 2) return false;
  const DataTreeNode* a = node->child(0);
  const DataTreeNode* b = node->child(1);
  if (!a || !b || a->type != DATA_TREE_INT || b->type != DATA_TREE_INT) return false;
  out[0] = a->number;
  out[1] = b->number;
  return true;
}

void freeImage(OverlayImage* image) {
  heapFree(HEAP_SYSTEM_SLOW, image->variants);
  *image = OverlayImage{};
}

// One group ("Detection" or "Replacement") into image. false, with one debug line, when
// the overlay must be left out.
bool loadImage(const char* overlay, const char* groupName, const DataTreeNode* group, uint64_t budget, OverlayImage* image) {
  int32_t tl[2], size[2];
  const DataTreeNode* file = group ? group->findChild("Image") : nullptr;
  if (!group || !intPair(group->findChild("TL"), tl) || !intPair(group->findChild("Size"), size) || !file || !file->text) {
    gfxDebugLine("overlays: \"%s\" refused: %s needs TL, Size and Image", overlay, groupName);
    return false;
  }
  // The sign tests come first so that the subtractions cannot overflow, as adding TL and Size
  // could. Width 20 at x 300 just fits, width 21 does not.
  if (tl[0] < 0 || tl[1] < 0 || size[0] < 0 || size[1] < 0 || tl[0] > OVERLAY_PICTURE_WIDTH - size[0] ||
      tl[1] > OVERLAY_PICTURE_HEIGHT - size[1]) {
    gfxDebugLine("overlays: \"%s\" refused: %s TL + Size lies outside the 320 x 240 picture", overlay, groupName);
    return false;
  }
  char path[DATA_TREE_PATH_CHARS];
  if (!assetPathJoin(path, sizeof path, "Detectors\\", file->text, ".png")) {
    gfxDebugLine("overlays: \"%s\" refused: %s image name \"%s\" is not a plain name", overlay, groupName, file->text);
    return false;
  }
  AssetRead read{};
  if (!assetReadWhole(path, HEAP_SYSTEM_SLOW, &read)) {
    gfxDebugLine("overlays: \"%s\" refused: %s cannot be read", overlay, path);
    return false;
  }
  ClPngPixels pixels;
  uint32_t w = 0, h = 0;
  const int32_t result = pngDecode(&pixels, &w, &h, read.bytes, read.size);
  // Closed before the result is looked at, so none of the exits below has to release the entry;
  // from here on only the decoded pixels are used.
  archiveCloseEntry(read.entry);
  if (result != PNG_OK) {
    gfxDebugLine("overlays: \"%s\" refused: %s does not decode (PNG error %d)", overlay, path, int(result));
    return false;
  }
  if (w > uint32_t(OVERLAY_PICTURE_WIDTH) || h > uint32_t(OVERLAY_PICTURE_HEIGHT)) {
    gfxDebugLine("overlays: \"%s\" refused: %s is %u x %u, larger than the 320 x 240 picture", overlay, path, w, h);
    return false;
  }
  const uint64_t bytes = uint64_t(w) * h * 4 * OVERLAY_VARIANTS;
  // The budget spans all images. A full 320 x 240 image takes 28,262,400 bytes, so the default 64
  // MiB holds two of them and refuses a third.
  if (variantBytes + bytes > budget) {
    gfxDebugLine("overlays: \"%s\" refused: its variants pass the %llu-byte budget", overlay,
                 static_cast<unsigned long long>(budget));
    return false;
  }
  // At least 4 bytes are requested, so an image without pixels does not become a zero-byte
  // allocation.
  uint32_t* out = static_cast<uint32_t*>(heapAlloc(HEAP_SYSTEM_SLOW, size_t(bytes ? bytes : 4)));
  if (!out) {
    gfxDebugLine("overlays: \"%s\" refused: no memory for its variants", overlay);
    return false;
  }
  const uint8_t* rgba = pixels.data();
  const size_t count = size_t(w) * h;
  for (int32_t j = 1; j <= OVERLAY_VARIANTS; ++j) {
    // Variants are numbered from 1 but stored from 0: variant j starts (j - 1) * count pixels into
    // the block.
    uint32_t* v = out + size_t(j - 1) * count;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* px = rgba + i * 4;
      // Red goes to bits 16-23, green to 8-15 and blue to 0-7; the decoded alpha is dropped.
      v[i] = overlayVariantChannel(j, 0, px[0]) << 16 | overlayVariantChannel(j, 1, px[1]) << 8 |
             overlayVariantChannel(j, 2, px[2]);
    }
  }
  variantBytes += bytes;
  *image = OverlayImage{out, int32_t(w), int32_t(h), tl[0], tl[1], size[0], size[1]};
  return true;
}

bool languageAllows(const DataTreeNode* child, int32_t language) {
  const DataTreeNode* lang = child->findChild("Lang");
  if (!lang || !lang->text) return true;
  if (std::strcmp(lang->text, "FRA") == 0) return language == 1 || language == 27;
  if (std::strcmp(lang->text, "ENG") == 0) return language == 0;
  return true;
}

} // namespace

uint32_t overlayVariantChannel(int32_t j, int32_t channel, uint32_t value) {
  // Reduces the value to a level of 0 to 7; 255 / 36 is 7 and 100 / 36 is 2.
  const int32_t v = int32_t(value > 255 ? 255 : value) / 36;
  // Offsets of (red, green, blue) per quarter of the fade, from the palette's fade steps.
  int32_t level;
  // Fade down: a ceiling sinks from 7 by one every three steps, and levels already below it are
  // untouched. The offsets stagger the channels, so at j = 2 red's ceiling is 6 while green and
  // blue still have 7. By j = 23 all three are at 0.
  if (j <= 23) {
    static constexpr int32_t kDown[3] = {1, 0, -1};
    level = v < 7 - (j + kDown[channel]) / 3 ? v : 7 - (j + kDown[channel]) / 3;
  } else if (j <= 46) {
    static constexpr int32_t kFrom[3] = {22, 23, 24};
    // Fade up: the level starts 7 below its own value and climbs one every three steps, so bright
    // colours appear first. Green at level 5 with j = 35 gives 12 / 3 + 5 - 7 = 2, shown as 72.
    // The next two ramps work alike with other channel offsets.
    level = (j - kFrom[channel]) / 3 + v - 7;
  } else if (j <= 69) {
    static constexpr int32_t kFrom[3] = {47, 45, 46};
    level = (j - kFrom[channel]) / 3 + v - 7;
  } else {
    static constexpr int32_t kFrom[3] = {69, 70, 68};
    level = (j - kFrom[channel]) / 3 + v - 7;
  }
  // The ramps can leave 0 to 7 at either end, for example -7 for level 0 at j = 24, so the clamp
  // keeps the table index in range.
  return kDisplay[clampLevel(level)];
}

void overlaysLoadFromTree(const DataTreeNode* tree, int32_t language, uint64_t budget) {
  if (!tree) return;
  if (!overlays.initialised) growArrayInit(&overlays);
  for (int32_t i = 0; i < tree->childCount(); ++i) {
    const DataTreeNode* child = tree->child(i);
    if (!child || !languageAllows(child, language)) continue;
    const char* name = child->name ? child->name : "";
    OverlayRecord record{};
    if (!loadImage(name, "Detection", child->findChild("Detection"), budget, &record.detection)) continue;
    if (!loadImage(name, "Replacement", child->findChild("Replacement"), budget, &record.replacement)) {
      // The detection image was already counted, so its bytes are handed back for later overlays.
      // This must precede freeImage, which zeroes the width and height used here.
      variantBytes -= uint64_t(record.detection.width) * record.detection.height * 4 * OVERLAY_VARIANTS;
      freeImage(&record.detection);
      continue;
    }
    record.forceCallback = child->hasChild("ForceCallback");
    const size_t len = std::strlen(name);
    // The record gets its own copy of the name and so does not depend on the tree's text.
    record.name = static_cast<char*>(heapAlloc(HEAP_SYSTEM_SLOW, len + 1));
    if (record.name) std::memcpy(record.name, name, len + 1);
    if (!record.name || !growArrayPush(&overlays, record)) {
      gfxDebugLine("overlays: \"%s\" dropped: no memory for the record", name);
      heapFree(HEAP_SYSTEM_SLOW, record.name);
      freeImage(&record.detection);
      freeImage(&record.replacement);
    }
  }
}

void overlaysLoadConfig() { overlaysLoadFromTree(dataTreeLoad("Overlays"), appLanguageIndex); }

void overlaysClear() {
  for (int32_t i = 0; i < overlays.count; ++i) {
    OverlayRecord& r = overlays.data[i];
    heapFree(HEAP_SYSTEM_SLOW, r.name);
    freeImage(&r.detection);
    freeImage(&r.replacement);
  }
  // Freed last, because the records in this array hold the only pointers to the names and variant
  // blocks released above.
  growArrayFree(&overlays);
  variantBytes = 0;
}

const GrowArray<OverlayRecord>& overlaysList() { return overlays; }
