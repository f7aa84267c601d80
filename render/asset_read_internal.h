// Reading a whole asset (font, family, atlas image) the way the renderer's loaders do:
// base folder + folder + name + extension, normalised, opened as a package entry (or a
// loose file), read whole and its file closed again. For the render module's loaders.
#pragma once

#include <cstddef>
#include <cstdint>

struct ArchiveOpenEntry;

struct AssetRead {
  ArchiveOpenEntry* entry; // owns the bytes; archiveCloseEntry frees them
  const uint8_t* bytes;
  uint32_t size;
};

// Joins pathsBaseFolder(), folder, name and extension into path (capacity pathChars),
// normalised. 1, or 0 (path "") when name is null or empty, holds "..", starts with a
// separator or the whole does not fit.
int32_t assetPathJoin(char* path, size_t pathChars, const char* folder, const char* name, const char* extension);

// Opens path, prepares it (alignment 16, heap) and reads it whole, then closes its file.
// 1 with *out filled; 0 with *out zeroed and nothing held (no entry, an empty file, no
// memory, a failed read).
int32_t assetReadWhole(const char* path, int32_t heap, AssetRead* out);
