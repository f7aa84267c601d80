// UI atlases: loading, page textures, the atlas map and entry lookups (see atlas.h).

#include "render/atlas.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/archive/archive.h"
#include "foundation/containers/hash_map.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "render/asset_name.h"
#include "render/asset_read_internal.h"
#include "render/texture.h"
#include "foundation/debug/miss_report.h"

namespace {

HashMap g_atlases{};

// "<prefix><base>_<page>", the texture name of a page; false when it does not fit.
bool pageName(char* out, size_t chars, const Atlas& atlas, int32_t page) {
  const int n = std::snprintf(out, chars, "%s%s_%d", atlas.pagePrefix, atlas.view.baseName, page);
  return n > 0 && static_cast<size_t>(n) < chars;
}

Atlas* newAtlas() {
  void* block = heapAlloc(HEAP_SYSTEM_SLOW, sizeof(Atlas));
  if (!block) return nullptr;
  auto* atlas = new (block) Atlas{};
  atlas->pagePrefix = ATLAS_PAGE_FOLDER;
  growArrayConstruct(&atlas->refs);
  growArrayConstruct(&atlas->pages);
  return atlas;
}

// Frees an array's block whether it was initialised or only pushed to.
template <typename T>
void releaseArray(GrowArray<T>* array) {
  if (array->data) heapFree(array->heapIndex, array->data);
  growArrayConstruct(array);
}

void freeAtlas(Atlas* atlas) {
  releaseArray(&atlas->refs);
  releaseArray(&atlas->pages);
  if (atlas->entry) archiveCloseEntry(atlas->entry);
  atlas->~Atlas();
  heapFree(HEAP_SYSTEM_SLOW, atlas);
}

// The references and the page slots of a checked atlas. false when heap 4 ran out.
bool build(Atlas* atlas) {
  const AtlasFileView& v = atlas->view;
  for (int32_t i = 0; i < v.entryCount; ++i) {
    if (!growArrayPush(&atlas->refs, AtlasEntryRef{atlasFileEntry(v, i), nullptr})) return false;
  }
  for (int32_t page = 0; page < v.pageCount; ++page) {
    char name[ASSET_PATH_CHARS];
    ClTexture* texture = nullptr;
    // The view checked that the base name fits a path with any page number.
    if (pageName(name, sizeof name, *atlas, page)) texture = textureLoad(name, 1, HEAP_SYSTEM_SLOW);
    if (!growArrayPush(&atlas->pages, texture)) return false;
  }
  for (int32_t i = 0; i < atlas->refs.count; ++i) {
    AtlasEntryRef& ref = atlas->refs.data[i];
    const int32_t page = ref.entry.page;
    ref.page = page >= 0 && page < atlas->pages.count ? atlas->pages.data[page] : nullptr;
  }
  return true;
}

} // namespace

// [SECTION] Map

int32_t atlasMapCreate() {
  atlasShutdown();
  return hashMapInit(&g_atlases, ATLAS_MAP_CAPACITY);
}

void atlasShutdown() {
  HashMap& map = g_atlases;
  for (int32_t i = 0; map.slots && i < map.capacity; ++i) {
    if (map.slots[i] == 0) continue;
    atlasDestroy(static_cast<Atlas*>(map.values[i]));
  }
  hashMapFree(&map);
}

int32_t atlasCount() { return g_atlases.count; }

int32_t atlasLoad(const char* name, const char* alias) {
  if (!name || !name[0] || !g_atlases.slots) return 0;
  const bool aliased = alias && alias[0];
  const int32_t nameKey = nameHash(name);
  const int32_t key = aliased ? nameHash(alias) : nameKey;
  if (key == 0) return 0;
  // Registered under either hash: nothing is read twice, and no key is held twice.
  if (hashMapFind(&g_atlases, nameKey) || hashMapFind(&g_atlases, key)) return 1;
  char path[ASSET_PATH_CHARS];
  if (!assetPathJoin(path, sizeof path, "", name, ".atf")) return 0;
  AssetRead read;
  if (!assetReadWhole(path, HEAP_SYSTEM_SLOW, &read)) return 0;
  Atlas* atlas = newAtlas();
  if (!atlas) {
    archiveCloseEntry(read.entry);
    return 0;
  }
  atlas->entry = read.entry;
  atlas->key = key;
  char reason[160];
  if (!atlasFileView(read.bytes, read.size, &atlas->view, reason, sizeof reason)) {
    gfxDebugLine("atlas: \"%s\" refused: %s", path, reason);
    freeAtlas(atlas);
    return 0;
  }
  if (!build(atlas)) {
    gfxDebugLine("atlas: \"%s\": no memory for %d entries", path, atlas->view.entryCount);
    atlasDestroy(atlas);
    return 0;
  }
  if (!hashMapInsert(&g_atlases, key, atlas)) {
    gfxDebugLine("atlas: \"%s\" refused: the atlas map is full", path);
    atlasDestroy(atlas);
    return 0;
  }
  return 1;
}

void atlasDestroy(Atlas* atlas) {
  if (!atlas) return;
  for (int32_t page = 0; page < atlas->pages.count; ++page) {
    // By name, and only the texture this atlas took: a page that failed holds nothing,
    // and a page another atlas of the same pages unloaded first is not there.
    ClTexture* texture = atlas->pages.data[page];
    char name[ASSET_PATH_CHARS];
    if (texture && pageName(name, sizeof name, *atlas, page) && textureFind(name) == texture) textureUnload(name);
  }
  freeAtlas(atlas);
}

Atlas* atlasFind(int32_t nameHashValue) { return static_cast<Atlas*>(hashMapFind(&g_atlases, nameHashValue)); }

// [SECTION] Lookups

int32_t atlasEntryIndex(const Atlas* atlas, int32_t entryNameHash) {
  if (!atlas) return -1;
  const AtlasEntryRef* refs = atlas->refs.data;
  int32_t lo = 0, hi = atlas->refs.count - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t hash = refs[mid].entry.nameHash;
    if (hash < entryNameHash) {
      hi = mid - 1;
    } else if (hash == entryNameHash) {
      return mid;
    } else {
      lo = mid + 1;
    }
  }
  return -1;
}

const AtlasEntryRef* atlasFindEntryByHash(int32_t atlasNameHash, int32_t entryNameHash) {
  const Atlas* atlas = atlasFind(atlasNameHash);
  const int32_t index = atlasEntryIndex(atlas, entryNameHash);
  return index >= 0 ? &atlas->refs.data[index] : nullptr;
}

const AtlasEntryRef* atlasFindEntry(const char* entryName) {
  if (!entryName) return nullptr;
  static const int32_t uiAtlas = nameHash(ATLAS_UI_ALIAS);
  const AtlasEntryRef* found = atlasFindEntryByHash(uiAtlas, nameHash(entryName));
  if (!found) missReport(MISS_ATLAS, entryName);
  return found;
}
