// UI atlases: .atf images (atlas_file.h) loaded from the package with their page
// textures, registered by name in the atlas map, and their entries found by name with
// the page texture that holds them.
//
//  - atlasLoad reads "<name>.atf" below the base folder, checks it whole with the view
//    (a refused file loads nothing, one debug line) and loads page i as the texture
//    "TexturesUI/<base name>_<i>" (single level, heap 4).
//  - Pages are indexed by number: a page that fails to load keeps its slot, null, so an
//    entry always gets the page its file names, or null when that page failed or lies
//    outside the page count. Nothing is shifted.
//  - An atlas is registered under nameHash of its alias (or of its name without one); a
//    load whose name or alias is already registered reads nothing and answers 1.
//  - The image stays as read, owned by its package entry; one side array of entry
//    references (entry fields and page) in table order, so lookups are a map probe and a
//    bisection with no allocation.
//
// Life cycle: atlasMapCreate (graphics start-up) -> atlasLoad (the load mode's atlas
// job) -> lookups -> atlasShutdown (shut-down, before the texture manager: it unloads
// every page texture by name). Main thread only, no locks.
//
// [SECTION] Records   AtlasEntryRef, Atlas
// [SECTION] Map       atlasMapCreate, atlasShutdown, atlasLoad, atlasDestroy, atlasFind
// [SECTION] Lookups   atlasFindEntry, atlasFindEntryByHash, atlasEntryIndex
#pragma once

#include <cstdint>

#include "foundation/containers/grow_array.h"
#include "render/atlas_file.h"

class ClTexture;
struct ArchiveOpenEntry;

// [SECTION] Records

constexpr int32_t ATLAS_MAP_CAPACITY = 1024;
// The two atlases the load mode loads, as (name, alias).
constexpr const char* ATLAS_UI_NAME = "TexturesUI/TexturesUI";
constexpr const char* ATLAS_UI_ALIAS = "UIAtlas";
constexpr const char* ATLAS_UI_FULL_NAME = "TexturesUI/TexturesUIFull";
constexpr const char* ATLAS_UI_FULL_ALIAS = "UIAtlasFull";

struct AtlasEntryRef {
  AtlasFileEntry entry; // the file's fields
  ClTexture* page;      // null when its page failed or lies outside the page count
};

struct Atlas {
  const char* pagePrefix;          // "TexturesUI/"
  ArchiveOpenEntry* entry;         // holds the image
  AtlasFileView view;
  int32_t key;                     // the hash it is registered under
  GrowArray<AtlasEntryRef> refs;   // heap 4, in entry-table order
  GrowArray<ClTexture*> pages;     // heap 4, one slot per page number
};

// [SECTION] Map

// Graphics start-up: the atlas map (1024 slots; a second call first destroys what the
// old one held). 1, or 0 when heap 4 refused it.
int32_t atlasMapCreate();
// Shut-down: destroys every atlas (unloading its pages) and frees the map.
void atlasShutdown();
// Atlases registered (diagnosis and tests).
int32_t atlasCount();

// Loads the atlas "<name>.atf" and registers it under alias (null or "": under name).
// 1 when loaded, or when name or alias is already registered (nothing is read); 0 when
// there is no map, the file is missing, unreadable or refused, or the map is full.
int32_t atlasLoad(const char* name, const char* alias);
// Unloads each page texture by name, frees the arrays, closes the package entry and
// frees the record. The caller removes it from the map first (atlasShutdown does).
void atlasDestroy(Atlas* atlas);
// The atlas registered under nameHash, or null.
Atlas* atlasFind(int32_t nameHash);

// [SECTION] Lookups

// The entry named entryName in the atlas registered as "UIAtlas", or null (no such
// atlas or entry, a null name).
const AtlasEntryRef* atlasFindEntry(const char* entryName);
// The entry of entryNameHash in the atlas registered under atlasNameHash, or null.
const AtlasEntryRef* atlasFindEntryByHash(int32_t atlasNameHash, int32_t entryNameHash);
// The index of the entry of entryNameHash in atlas (bisection over the signed
// descending table), or -1 (also for a null atlas or one of 0 entries).
int32_t atlasEntryIndex(const Atlas* atlas, int32_t entryNameHash);
