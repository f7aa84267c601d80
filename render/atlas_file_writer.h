// UI atlas image writer (atlas_file.h describes the image). Shared by tools/atlaspack and
// the tests; not used by the running engine.
//
// Bytes written: the header with the base name (zero padded to 4 bytes), the entry table,
// the entries in table order (nameHash descending, signed). The word at 0x08 holds the
// base name's offset; reserved words are 0. The image is checked with its view before it
// is handed back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/atlas_file.h"

struct AtlasWriterAtlas {
  std::string baseName;                // pages are "TexturesUI/<baseName>_<i>"
  int32_t pageCount = 0;               // 0-256
  std::vector<AtlasFileEntry> entries; // any order; written by nameHash descending
};

// The .atf image of atlas. false with *error for two entries of one nameHash, a page
// count outside 0-256 or a base name the view would refuse.
bool atlasWriterBuild(const AtlasWriterAtlas& atlas, std::vector<uint8_t>* image, std::string* error);
