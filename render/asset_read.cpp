// Whole-asset reads for the renderer's loaders (see asset_read_internal.h).

#include "render/asset_read_internal.h"

#include <cstdio>
#include <cstring>

#include "foundation/archive/archive.h"
#include "foundation/files/paths.h"
#include "render/asset_name.h"

int32_t assetPathJoin(char* path, size_t pathChars, const char* folder, const char* name, const char* extension) {
  if (!path || !pathChars) return 0;
  // Emptied before the checks so that the refusals below leave an empty string.
  path[0] = 0;
  if (!name || !name[0] || !folder || !extension) return 0;
  if (!assetNameFitsPath(name, std::strlen(name), folder, std::strlen(extension))) return 0;
  const int n = std::snprintf(path, pathChars, "%s%s%s%s", pathsBaseFolder(), folder, name, extension);
  // The name check assumes a base folder of fixed length and the engine's path size; this one
  // covers the real base folder and the caller's own capacity, and discards a truncated path.
  if (n < 0 || static_cast<size_t>(n) >= pathChars) {
    path[0] = 0;
    return 0;
  }
  pathNormalise(path);
  return 1;
}

int32_t assetReadWhole(const char* path, int32_t heap, AssetRead* out) {
  *out = AssetRead{};
  ArchiveOpenEntry* entry = nullptr;
  uint32_t size = 0;
  if (archiveOpenEntry(path, &size, &entry) != 0 || !entry) return 0;
  // The order matters: the buffer must be prepared before the read fills it. Once the entry is
  // open, a failure in this chain has to close it.
  if (size == 0 || !archiveEntryPrepare(entry, size, 16, heap) || archiveEntryRead(entry, size) != 0 || !entry->data) {
    archiveCloseEntry(entry);
    return 0;
  }
  // Only the file is closed here; the entry stays open because it owns the bytes handed out, until
  // the caller passes it to archiveCloseEntry.
  archiveEntryCloseFile(entry);
  *out = AssetRead{entry, static_cast<const uint8_t*>(entry->data), size};
  return 1;
}
