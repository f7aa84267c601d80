// UI atlas (.atf) images: the check-and-view function, the in-place entry accessor and
// the entry search the atlas loader, atlaspack and the fuzz tests share. No device, no
// allocation.
//
// Image (little-endian, read-only; offsets from byte 0; every header offset field is
// followed by 4 bytes written as 0 and never read):
//   header  0x00 entry table   0x08 an offset that is never read (the writer puts the
//           base name's offset there)   0x10 i32 entry count   0x14 not read
//           0x18 i32 page count   0x1C base name of the pages, NUL-terminated
//   entry table   entry-count u32 offsets, by nameHash strictly descending (signed)
//   entry   0x00 i32 nameHash   0x04 i32 page (0-based)   0x08 f32 u0, v0 (top left)
//           0x10 f32 u1, v1 (bottom right)   0x18 f32 stored width, height (pixels)
//           0x20 f32 full width, height   0x28 f32 x, y of the stored image inside the
//           full one                                                           48 bytes
// Page i is the texture "TexturesUI/<base name>_<i>". An entry's page may lie outside
// 0 .. page count - 1: the loader gives such an entry no page texture.
//
// Refused (whole, with the reason): a header, table or entry not wholly inside the
// image; a negative entry count; a page count outside 0-256 (the loader tries each page
// in turn); a base name without a NUL inside the image, or one that holds "..", starts
// with a separator or does not fit a path (asset_name.h); entries out of order.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t ATLAS_HEADER_BYTES = 0x1C;
constexpr uint32_t ATLAS_ENTRY_TABLE_AT = 0x00;
constexpr uint32_t ATLAS_NAME_OFFSET_AT = 0x08;
constexpr uint32_t ATLAS_ENTRY_COUNT_AT = 0x10;
constexpr uint32_t ATLAS_PAGE_COUNT_AT = 0x18;
constexpr uint32_t ATLAS_NAME_AT = 0x1C;
constexpr uint32_t ATLAS_ENTRY_BYTES = 48;
constexpr uint32_t ATLAS_ENTRY_HASH_AT = 0x00;
constexpr uint32_t ATLAS_ENTRY_PAGE_AT = 0x04;
constexpr uint32_t ATLAS_ENTRY_UV0_AT = 0x08;
constexpr uint32_t ATLAS_ENTRY_UV1_AT = 0x10;
constexpr uint32_t ATLAS_ENTRY_SIZE_AT = 0x18;
constexpr uint32_t ATLAS_ENTRY_FULL_SIZE_AT = 0x20;
constexpr uint32_t ATLAS_ENTRY_OFFSET_AT = 0x28;
constexpr int32_t ATLAS_MAX_PAGES = 256;
constexpr const char* ATLAS_PAGE_FOLDER = "TexturesUI/";

struct AtlasFileView {
  const uint8_t* image; // the checked image (the caller's; must outlive the view)
  size_t size;
  uint32_t entryTable;
  int32_t entryCount;
  int32_t pageCount; // 0-256
  const char* baseName; // inside the image, NUL-terminated
};

struct AtlasFileEntry {
  int32_t nameHash;
  int32_t page;
  float u0, v0; // top left
  float u1, v1; // bottom right
  float width, height;         // stored (trimmed) image, pixels
  float fullWidth, fullHeight; // untrimmed image
  float offsetX, offsetY;      // stored image inside the full one
};

// Checks image[0 .. size) whole. 1 with *out filled; 0 with *out zeroed and the reason
// in reason[0 .. reasonChars) (always terminated; reason may be null).
int32_t atlasFileView(const uint8_t* image, size_t size, AtlasFileView* out, char* reason, size_t reasonChars);
// Entry `index` (0 .. entryCount - 1) of a checked view; outside, the caller's mistake
// (asserted), a zeroed entry.
AtlasFileEntry atlasFileEntry(const AtlasFileView& view, int32_t index);
// The index of the entry with nameHash `key` (bisection over the descending table with
// signed comparisons), or -1 (also for 0 entries).
int32_t atlasFileFindEntry(const AtlasFileView& view, int32_t key);
