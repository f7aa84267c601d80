// UI atlas images: the whole-image check, the entry accessor and the search.

#include "render/atlas_file.h"

#include "foundation/debug/assert.h"
#include "render/file_image_internal.h"

using fileimage::f32;
using fileimage::i32;
using fileimage::u32;

namespace {

// The checks run from the outside in: the size before any header field, the table before its
// offsets, each record before its hash. The view is filled along the way, so a false return leaves
// it partly filled.
bool checkAtlas(const uint8_t* image, size_t size, AtlasFileView* view, char* reason, size_t reasonChars) {
  fileimage::Checker c(image, size, reason, reasonChars);
  if (!image || size < ATLAS_HEADER_BYTES) return c.fail("the file is shorter than the atlas header");
  c.charge(ATLAS_HEADER_BYTES);
  view->image = image;
  view->size = size;
  view->entryTable = c.u32(ATLAS_ENTRY_TABLE_AT);
  view->entryCount = c.i32(ATLAS_ENTRY_COUNT_AT);
  view->pageCount = c.i32(ATLAS_PAGE_COUNT_AT);
  if (view->pageCount < 0 || view->pageCount > ATLAS_MAX_PAGES) return c.fail("page count %d is not 0-%d", view->pageCount, ATLAS_MAX_PAGES);
  // The name starts right behind the 28 header bytes. The room kept for a number suffix and an
  // extension lets the loader build any page name from it later.
  if (!c.pathName(ATLAS_NAME_AT, size, ATLAS_PAGE_FOLDER, ASSET_NUMBER_SUFFIX_CHARS + ASSET_EXTENSION_CHARS, "base name", 0)) return false;
  view->baseName = reinterpret_cast<const char*>(image + ATLAS_NAME_AT);
  if (!c.table(view->entryTable, view->entryCount, "entry")) return false;
  int32_t previous = 0;
  for (int32_t i = 0; i < view->entryCount; ++i) {
    // 4ull makes the sum 64 bits wide, so a table near the top of the 32-bit range cannot wrap
    // round to a low offset.
    const uint32_t at = c.u32(view->entryTable + 4ull * i);
    if (!c.record(at, ATLAS_ENTRY_BYTES, "entry", i)) return false;
    const int32_t hash = c.i32(at + ATLAS_ENTRY_HASH_AT);
    // The search halves the table: out of order, entries would silently vanish.
    if (i > 0 && hash >= previous) return c.fail("entry %d (hash %d) is not below entry %d (hash %d)", i, hash, i - 1, previous);
    // Comparing neighbours proves the whole order. Equal hashes fail too: 9, 4, -2 passes, 9, 4, 4
    // does not.
    previous = hash;
  }
  return true;
}

} // namespace

int32_t atlasFileView(const uint8_t* image, size_t size, AtlasFileView* out, char* reason, size_t reasonChars) {
  // The check works on a local view, so the caller never sees fields from a refused image.
  AtlasFileView view{};
  const bool good = checkAtlas(image, size, &view, reason, reasonChars);
  *out = good ? view : AtlasFileView{};
  return good ? 1 : 0;
}

AtlasFileEntry atlasFileEntry(const AtlasFileView& view, int32_t index) {
  PM_ASSERT(index >= 0 && index < view.entryCount && "atlasFileEntry: index outside the entries");
  if (index < 0 || index >= view.entryCount) return AtlasFileEntry{};
  const uint8_t* m = view.image;
  // The table word is the entry's offset from byte 0 of the image. These reads have no bounds test
  // of their own and rely on checkAtlas having accepted the image.
  const uint32_t at = u32(m, view.entryTable + 4ull * index);
  AtlasFileEntry e;
  e.nameHash = i32(m, at + ATLAS_ENTRY_HASH_AT);
  e.page = i32(m, at + ATLAS_ENTRY_PAGE_AT);
  e.u0 = f32(m, at + ATLAS_ENTRY_UV0_AT);
  e.v0 = f32(m, at + ATLAS_ENTRY_UV0_AT + 4);
  e.u1 = f32(m, at + ATLAS_ENTRY_UV1_AT);
  e.v1 = f32(m, at + ATLAS_ENTRY_UV1_AT + 4);
  e.width = f32(m, at + ATLAS_ENTRY_SIZE_AT);
  e.height = f32(m, at + ATLAS_ENTRY_SIZE_AT + 4);
  e.fullWidth = f32(m, at + ATLAS_ENTRY_FULL_SIZE_AT);
  e.fullHeight = f32(m, at + ATLAS_ENTRY_FULL_SIZE_AT + 4);
  e.offsetX = f32(m, at + ATLAS_ENTRY_OFFSET_AT);
  e.offsetY = f32(m, at + ATLAS_ENTRY_OFFSET_AT + 4);
  return e;
}

int32_t atlasFileFindEntry(const AtlasFileView& view, int32_t key) {
  // With hashes 9, 4, -2, -7 and key -2, mid 1 holds 4, which is larger, so lo becomes 2; mid 2
  // then matches and 2 is returned.
  int32_t lo = 0;
  int32_t hi = view.entryCount - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t hash = i32(view.image, u32(view.image, view.entryTable + 4ull * mid) + ATLAS_ENTRY_HASH_AT);
    if (hash < key) {
      hi = mid - 1;
    } else if (hash == key) {
      return mid;
    } else {
      lo = mid + 1;
    }
  }
  return -1;
}
