// UI atlas image writer.

#include "render/atlas_file_writer.h"

#include <algorithm>
#include <cstring>

#include "render/asset_name.h"

namespace {

// Returns false in every case, so a failed check can report and leave in one statement. A null
// error drops the text.
bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Copies the value in the byte order of the machine, which matches the little-endian image on a
// little-endian host. The vector must already reach at + 4.
void put32(std::vector<uint8_t>* image, size_t at, uint32_t value) { std::memcpy(image->data() + at, &value, 4); }
void putF(std::vector<uint8_t>* image, size_t at, float value) { std::memcpy(image->data() + at, &value, 4); }

} // namespace

bool atlasWriterBuild(const AtlasWriterAtlas& atlas, std::vector<uint8_t>* image, std::string* error) {
  if (atlas.pageCount < 0 || atlas.pageCount > ATLAS_MAX_PAGES) return fail(error, "page count " + std::to_string(atlas.pageCount) + " is not 0-256");
  // Asks for the same spare room as the check in atlasFileView, so an unusable name is reported
  // here with its text.
  if (!assetNameFitsPath(atlas.baseName.c_str(), atlas.baseName.size(), ATLAS_PAGE_FOLDER, ASSET_NUMBER_SUFFIX_CHARS + ASSET_EXTENSION_CHARS)) {
    return fail(error, "base name \"" + atlas.baseName + "\" cannot be a path below " + ATLAS_PAGE_FOLDER);
  }
  // Sorts a copy: the caller's entries keep their order.
  std::vector<AtlasFileEntry> entries = atlas.entries;
  std::sort(entries.begin(), entries.end(), [](const AtlasFileEntry& a, const AtlasFileEntry& b) { return a.nameHash > b.nameHash; });
  // After the sort equal hashes are neighbours, so one pass finds every duplicate. The reader
  // needs a strictly descending table.
  for (size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].nameHash == entries[i - 1].nameHash) return fail(error, "two entries with name hash " + std::to_string(entries[i].nameHash));
  }

  // Sized first, then copied: g++ 12 warns falsely about an insert at the end here.
  std::vector<uint8_t> out(ATLAS_HEADER_BYTES + atlas.baseName.size(), 0);
  if (!atlas.baseName.empty()) std::memcpy(out.data() + ATLAS_HEADER_BYTES, atlas.baseName.data(), atlas.baseName.size());
  // The terminator, then zeros to a 4-byte boundary.
  out.resize((out.size() + 1 + 3) & ~size_t(3), 0);
  // With base name "ui" the header and name end at 30, and the terminator and padding bring the
  // table to 32. Two entries then put the records at 40 and 88 and the end at 136.
  const size_t table = out.size();
  // Full size before the first put32, since the put functions write in place and never grow the
  // vector.
  out.resize(table + 4 * entries.size() + ATLAS_ENTRY_BYTES * entries.size(), 0);
  put32(&out, ATLAS_ENTRY_TABLE_AT, static_cast<uint32_t>(table));
  put32(&out, ATLAS_NAME_OFFSET_AT, ATLAS_NAME_AT);
  put32(&out, ATLAS_ENTRY_COUNT_AT, static_cast<uint32_t>(entries.size()));
  put32(&out, ATLAS_PAGE_COUNT_AT, static_cast<uint32_t>(atlas.pageCount));
  for (size_t i = 0; i < entries.size(); ++i) {
    const AtlasFileEntry& e = entries[i];
    const size_t at = table + 4 * entries.size() + ATLAS_ENTRY_BYTES * i;
    put32(&out, table + 4 * i, static_cast<uint32_t>(at));
    put32(&out, at + ATLAS_ENTRY_HASH_AT, static_cast<uint32_t>(e.nameHash));
    // The page is written as given and is not compared with pageCount; the loader gives an entry
    // outside the range no texture.
    put32(&out, at + ATLAS_ENTRY_PAGE_AT, static_cast<uint32_t>(e.page));
    putF(&out, at + ATLAS_ENTRY_UV0_AT, e.u0);
    putF(&out, at + ATLAS_ENTRY_UV0_AT + 4, e.v0);
    putF(&out, at + ATLAS_ENTRY_UV1_AT, e.u1);
    putF(&out, at + ATLAS_ENTRY_UV1_AT + 4, e.v1);
    putF(&out, at + ATLAS_ENTRY_SIZE_AT, e.width);
    putF(&out, at + ATLAS_ENTRY_SIZE_AT + 4, e.height);
    putF(&out, at + ATLAS_ENTRY_FULL_SIZE_AT, e.fullWidth);
    putF(&out, at + ATLAS_ENTRY_FULL_SIZE_AT + 4, e.fullHeight);
    putF(&out, at + ATLAS_ENTRY_OFFSET_AT, e.offsetX);
    putF(&out, at + ATLAS_ENTRY_OFFSET_AT + 4, e.offsetY);
  }
  // The offsets above were cut to 32 bits, so they are only right if the whole image fits that
  // range; a larger one is dropped here.
  if (out.size() > UINT32_MAX) return fail(error, "the atlas image is over 4 GiB");

  char reason[160];
  AtlasFileView view;
  // The caller's image is replaced only after the view accepts the new one; on failure it keeps
  // its old bytes.
  if (!atlasFileView(out.data(), out.size(), &view, reason, sizeof reason)) return fail(error, std::string("the atlas image is refused: ") + reason);
  *image = std::move(out);
  return true;
}
