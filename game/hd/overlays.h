// The overlay configuration: regions of the 320 x 240 console picture, each with an image
// to detect there and one to put in its place, read at start-up from the tree "Overlays"
// and kept until shut-down. The images are prepared in 92 brightness variants, one per
// step of the console's palette fade. Nothing consumes the list yet.
//
// Tree: one child per overlay, with "Lang" (optional text: "FRA" only for languages 1 and
// 27, "ENG" only for 0, anything else always), "Detection" and "Replacement" (groups of
// "TL" x y, "Size" w h, "Image" file name) and "ForceCallback" (presence sets the flag).
// Images are "<base folder>Detectors\<Image>.png", decoded as PNG.
//
// Refused, with one debug line each (the overlay is left out, the rest load): a missing
// or malformed group, an image name that would leave the base folder, a file that does not
// read or decode, an image larger than 320 x 240, a TL + Size outside the picture, and
// overlays past the memory budget for variants.
//
// Main thread; start-up and shut-down only.
#pragma once

#include <cstdint>

#include "foundation/containers/grow_array.h"

struct DataTreeNode;

constexpr int32_t OVERLAY_VARIANTS = 92;
constexpr int32_t OVERLAY_PICTURE_WIDTH = 320;
constexpr int32_t OVERLAY_PICTURE_HEIGHT = 240;
// Bytes of variant pixels all overlays together may hold.
constexpr uint64_t OVERLAY_VARIANT_BUDGET_BYTES = uint64_t(64) << 20;

struct OverlayImage {
  uint32_t* variants; // OVERLAY_VARIANTS images of width x height 0x00RRGGBB, one heap-4 block
  int32_t width, height;
  int32_t x, y;          // TL
  int32_t sizeW, sizeH;  // Size
};

struct OverlayRecord {
  char* name; // the tree child's name, heap-4 copy
  OverlayImage detection;
  OverlayImage replacement;
  int32_t forceCallback;
};

// Loads "Overlays" for the current language (appLanguageIndex). Missing tree: no overlays.
void overlaysLoadConfig();
// The same from a given tree and language index, with a variant budget (tests, tools).
void overlaysLoadFromTree(const DataTreeNode* tree, int32_t languageIndex,
                          uint64_t budgetBytes = OVERLAY_VARIANT_BUDGET_BYTES);
// Frees every record's images and name, then the list.
void overlaysClear();
const GrowArray<OverlayRecord>& overlaysList();

// Variant j (1..92) of one 0..255 channel value for channel c (0 red, 1 green, 2 blue):
// the palette-fade level (0..7) turned back into 0, 36, 72, 109, 145, 182, 218 or 255.
uint32_t overlayVariantChannel(int32_t j, int32_t channel, uint32_t value);
