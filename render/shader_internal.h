// The shader module's own state, shared by its files and read by its tests. No promise to
// anyone else.
#pragma once

#include "foundation/containers/hash_map.h"
#include "foundation/containers/indexed_pool.h"
#include "render/shader.h"

constexpr int32_t SHADER_LAYOUT_CACHE_ENTRIES = 256;

// One cached input layout. Entries of equal key are chained from the map's entry.
struct ShaderLayoutEntry {
  uint32_t key;
  int32_t count;
  GfxInputElementDesc elements[SHADER_INPUTS_MAX];
  const void* bytecode;
  ClGfxInputLayout* layout;
  ShaderLayoutEntry* next;
  int32_t poolIndex;
};

struct ShaderSystem {
  int32_t up;
  int32_t ready;
  HashMap shaderCache;   // nameHash of the registered name -> ClShader
  // nameHash of the name -> ShaderConstant. 256 slots for a pool of 128: a map keeps one
  // slot empty, so a map of 128 could hold only 127.
  HashMap constantMap;
  IndexedPool<ShaderConstant, SHADER_CONSTANT_POOL> constants;
  HashMap layoutMap;     // layout key -> first ShaderLayoutEntry (512 slots for 256)
  IndexedPool<ShaderLayoutEntry, SHADER_LAYOUT_CACHE_ENTRIES> layouts;
};

ShaderSystem& shaderSystem();

// The key a list gets: crc32Raw over the element records XOR the source address; never 0.
uint32_t shaderLayoutKey(const GfxInputElementDesc* elements, int32_t count, const void* bytecode);
// Releases every cached layout and empties the layout cache.
void shaderLayoutCacheClear();
