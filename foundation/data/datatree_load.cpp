// Data tree loading through the archive and the cache of loaded trees.

#include "foundation/data/datatree.h"

#include "foundation/archive/archive.h"
#include "foundation/containers/hash_map.h"
#include "foundation/data/data_path_internal.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "foundation/debug/miss_report.h"

namespace {

HashMap g_cache{};
// Trees loaded once the cache was full (or under key 0): not found again, but freed by
// dataTreeCacheClear.
GrowArray<DataTreeNode*> g_uncached{};
// The entry the loader holds while it reads (main thread only).
ArchiveOpenEntry* g_loaderEntry = nullptr;

void closeLoaderEntry() {
  if (g_loaderEntry) archiveCloseEntry(g_loaderEntry);
  g_loaderEntry = nullptr;
}

} // namespace

DataTreeNode* dataTreeLoadFile(const char* name, int32_t useScriptsFolder) {
  if (!name) return nullptr;
  char path[DATA_TREE_PATH_CHARS] = {0};
  if (!dataPathAppend(path, sizeof path, pathsBaseFolder()) ||
      (useScriptsFolder && !dataPathAppend(path, sizeof path, "Scripts\\")) ||
      !dataPathAppend(path, sizeof path, name) || !dataPathAppend(path, sizeof path, ".eds")) {
    return nullptr;
  }
  pathNormalise(path);
  uint32_t size = 0;
  if (archiveOpenEntry(path, &size, &g_loaderEntry) != FILE_OK) {
    g_loaderEntry = nullptr;
    return nullptr;
  }
  if (!archiveEntryPrepare(g_loaderEntry, size, 16, HEAP_SYSTEM_SLOW) || archiveEntryRead(g_loaderEntry, size) != FILE_OK) {
    closeLoaderEntry();
    return nullptr;
  }
  archiveEntryCloseFile(g_loaderEntry);
  // The reader never writes into the bytes, so they are used where they lie (possibly
  // inside the preloaded archive data).
  DataTreeNode* root = dataTreeParse(static_cast<const uint8_t*>(g_loaderEntry->data), size);
  closeLoaderEntry();
  return root;
}

DataTreeNode* dataTreeLoad(const char* name) {
  if (!g_cache.allocated) hashMapInit(&g_cache, DATA_TREE_CACHE_SLOTS);
  const int32_t key = nameHash(name);
  if (DataTreeNode* cached = static_cast<DataTreeNode*>(hashMapFind(&g_cache, key))) return cached;
  DataTreeNode* root = dataTreeLoadFile(name, 1);
  if (!root) {
    missReport(MISS_TREE, name);
    return nullptr;
  }
  // A full cache stops caching rather than overrunning its slots.
  if (!hashMapInsert(&g_cache, key, root) && !growArrayPush(&g_uncached, root)) {
    dataTreeNodeDestroy(root); // nowhere to keep it: no memory left
    return nullptr;
  }
  return root;
}

int32_t dataTreeCacheCount() { return g_cache.allocated ? g_cache.count : 0; }

void dataTreeCacheClear() {
  if (g_cache.allocated) {
    for (int32_t i = 0; i < g_cache.capacity; ++i) {
      if (g_cache.slots[i] != 0) dataTreeNodeDestroy(static_cast<DataTreeNode*>(g_cache.values[i]));
    }
    hashMapFree(&g_cache);
  }
  g_cache = HashMap{};
  for (int32_t i = 0; i < g_uncached.count; ++i) dataTreeNodeDestroy(g_uncached.data[i]);
  growArrayFree(&g_uncached);
  g_uncached = GrowArray<DataTreeNode*>{};
  closeLoaderEntry();
}
