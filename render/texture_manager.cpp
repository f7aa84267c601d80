// The texture manager: the map of loaded textures by name hash, and the loaders that
// find a name's file (package, loose file, language folder, absolute path).

#include <cstring>
#include <new>

#include "foundation/archive/archive.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text.h"
#include "render/texture_internal.h"
#include "foundation/debug/miss_report.h"

namespace {

TextureManager g_manager{};

const char* const kExtensions[] = {".bmp", ".png", ".tga"};

// A name part ".." would climb out of the folder the prefix names: names come from layout
// and atlas files.
bool climbsOut(const char* name) {
  const char* part = name;
  for (const char* p = name;; ++p) {
    if (*p == '\\' || *p == '/' || *p == 0) {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return true;
      if (*p == 0) return false;
      part = p + 1;
    }
  }
}

// prefix + name, normalised. false when it does not fit in 767 characters with the
// longest extension.
bool joinPath(char* out, const char* prefix, const char* name) {
  out[0] = 0;
  strCopyBounded(out, prefix, TEXT_BUFFER_CHARS);
  if (strAppendBounded(out, name) > TEXT_MAX_LENGTH - 4) return false;
  pathNormalise(out);
  return true;
}

// The first of path + ".bmp", ".png", ".tga" that exists becomes the path; else it stays.
void chooseExtension(char* path, int32_t (*exists)(const char*)) {
  char candidate[TEXT_BUFFER_CHARS];
  for (const char* extension : kExtensions) {
    strCopyBounded(candidate, path, sizeof candidate);
    strAppendBounded(candidate, extension);
    if (exists(candidate)) {
      strCopyBounded(path, candidate, TEXT_BUFFER_CHARS);
      return;
    }
  }
}

ClTexture* newTexture(int32_t heap) {
  void* block = heapAlloc(heap, sizeof(ClTexture));
  return block ? new (block) ClTexture() : nullptr;
}

// Registers t under key, or destroys it when the map is full.
ClTexture* registerTexture(int32_t key, ClTexture* t, const char* name) {
  if (!hashMapInsert(&g_manager.map, key, t)) {
    gfxDebugLine("texture: \"%s\" refused: the texture map is full (%d textures)", name, g_manager.map.count);
    textureDestroy(t);
    return nullptr;
  }
  return t;
}

ClTexture* loadWithPrefix(const char* name, const char* prefix, int32_t singleMip, int32_t heap) {
  if (!g_manager.up || !name || !name[0] || climbsOut(name)) return nullptr;
  const int32_t key = nameHash(name);
  if (key == 0) return nullptr; // could be neither registered nor found
  if (auto* found = static_cast<ClTexture*>(hashMapFind(&g_manager.map, key))) return found;
  char path[TEXT_BUFFER_CHARS];
  if (!joinPath(path, prefix, name)) return nullptr;
  chooseExtension(path, archiveExists);
  if (!archiveExists(path)) {
    missReport(MISS_TEXTURE, name);
    return nullptr;
  }
  ClTexture* t = newTexture(HEAP_SYSTEM_FAST);
  if (!t) return nullptr;
  const int32_t result = t->loadFromPackage(path, 0, singleMip, heap);
  if (result != TEXTURE_OK) {
    gfxDebugLine("texture: \"%s\" did not load (%d)", path, result);
    textureDestroy(t);
    return nullptr;
  }
  return registerTexture(key, t, name);
}

// Clears the root prefix for one scope.
class ClPrefixCleared {
public:
  ClPrefixCleared() : m_previous(g_manager.prefixCleared) { g_manager.prefixCleared = 1; }
  ~ClPrefixCleared() { g_manager.prefixCleared = m_previous; }
  ClPrefixCleared(const ClPrefixCleared&) = delete;
  ClPrefixCleared& operator=(const ClPrefixCleared&) = delete;

private:
  int32_t m_previous;
};

} // namespace

TextureManager& textureManager() { return g_manager; }

int32_t textureManagerInit() {
  if (g_manager.up) textureManagerShutdown();
  g_manager.prefixCleared = 0;
  textureSetPoolInit();
  drawBindingPoolInit();
  drawBindingCacheClear();
  if (!hashMapInit(&g_manager.map, TEXTURE_MAP_SLOTS)) return 0;
  g_manager.up = 1;
  return 1;
}

void textureManagerShutdown() {
  // The pools go first, so destroying each texture finds nothing to purge.
  textureSetPoolInit();
  drawBindingPoolInit();
  drawBindingCacheClear();
  HashMap& map = g_manager.map;
  for (int32_t i = 0; map.slots && i < map.capacity; ++i) {
    if (map.slots[i] == 0) continue;
    textureDestroy(static_cast<ClTexture*>(map.values[i]));
  }
  hashMapFree(&map);
  g_manager.up = 0;
  g_manager.prefixCleared = 0;
}

int32_t textureCount() { return g_manager.up ? g_manager.map.count : 0; }

ClTexture* textureFind(const char* name) {
  if (!g_manager.up) return nullptr;
  return static_cast<ClTexture*>(hashMapFind(&g_manager.map, nameHash(name)));
}

const char* textureRootPrefix() { return g_manager.prefixCleared ? "" : pathsBaseFolder(); }

ClTexture* textureLoad(const char* name, int32_t singleMip, int32_t heap) {
  return loadWithPrefix(name, textureRootPrefix(), singleMip, heap);
}

ClTexture* textureLoadLocalized(const char* name) {
  return loadWithPrefix(name, pathsLanguageFolder(), 1, HEAP_SYSTEM_SLOW);
}

ClTexture* textureLoadLooseFile(const char* name, const char* alias) {
  if (!g_manager.up || !name || !name[0]) return nullptr;
  const char* keyText = alias && alias[0] ? alias : name;
  const int32_t key = nameHash(keyText);
  if (key == 0) return nullptr;
  if (auto* found = static_cast<ClTexture*>(hashMapFind(&g_manager.map, key))) return found;
  // Relative to the base folder a name stays inside it; only the absolute-path entry,
  // which clears the prefix, reaches other folders.
  if (!g_manager.prefixCleared && climbsOut(name)) return nullptr;
  char path[TEXT_BUFFER_CHARS];
  if (!joinPath(path, textureRootPrefix(), name)) return nullptr;
  chooseExtension(path, fileExists);
  if (!fileExists(path)) {
    missReport(MISS_TEXTURE, keyText);
    return nullptr;
  }
  ClTexture* t = newTexture(HEAP_SYSTEM_FAST);
  if (!t) return nullptr;
  const int32_t result = t->loadFromFile(path, 0, 0);
  if (result != TEXTURE_OK) {
    gfxDebugLine("texture: \"%s\" did not load (%d)", path, result);
    textureDestroy(t);
    return nullptr;
  }
  return registerTexture(key, t, keyText);
}

ClTexture* textureLoadFromAbsolutePath(const char* path, const char* alias) {
  if (!path || !path[0] || !fileExists(path)) return nullptr;
  ClPrefixCleared cleared;
  return textureLoadLooseFile(path, alias);
}

void textureUnload(const char* name) {
  if (!g_manager.up) return;
  auto* t = static_cast<ClTexture*>(hashMapRemove(&g_manager.map, nameHash(name)));
  textureDestroy(t);
}
