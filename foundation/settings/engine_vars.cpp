/*
 * Hands out addresses of named four-byte values: a hash map leads from the name's hash to a slot
 * in one block, and a new name takes the next slot in order. The block never grows or moves, so an
 * address stays good until engineVarsShutdown, which engineVarsInit also runs first.
 */
#include "foundation/settings/engine_vars.h"

#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"

namespace {

HashMap gMap{};
uint32_t* gValues = nullptr; // ENGINE_VAR_MAX four-byte values
int32_t gCount = 0;

} // namespace

int32_t engineVarsInit() {
  engineVarsShutdown();
  gValues = static_cast<uint32_t*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(uint32_t) * ENGINE_VAR_MAX));
  if (!gValues) return 0;
  std::memset(gValues, 0, sizeof(uint32_t) * ENGINE_VAR_MAX);
  if (!hashMapInit(&gMap, ENGINE_VAR_MAP_SLOTS)) {
    engineVarsShutdown();
    return 0;
  }
  return 1;
}

void engineVarsShutdown() {
  hashMapFree(&gMap);
  gMap = HashMap{};
  heapFree(HEAP_SYSTEM_SLOW, gValues);
  gValues = nullptr;
  gCount = 0;
}

void* engineVarGet(const char* name) {
  const int32_t key = nameHash(name);
  if (key == 0 || !gValues) return nullptr;
  if (void* found = hashMapFind(&gMap, key)) return found;
  if (gCount >= ENGINE_VAR_MAX) return nullptr;
  uint32_t* slot = &gValues[gCount];
  // The count rises only after a successful insert, so a failed one leaves this slot for the next
  // new name.
  if (!hashMapInsert(&gMap, key, slot)) return nullptr;
  *slot = 0;
  ++gCount;
  return slot;
}

const HashMap* engineVarMap() { return &gMap; }
int32_t engineVarCount() { return gCount; }
