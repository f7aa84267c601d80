// Both maps share one probing core over (keys, values, capacity).

#include "foundation/containers/hash_map.h"

#include <cstring>

#include "foundation/memory/heap.h"

namespace {

struct Table {
  int32_t* keys;
  void** values;
  int32_t capacity;
};

inline int32_t startSlot(int32_t key, int32_t capacity) {
  return static_cast<int32_t>(static_cast<uint32_t>(key) & static_cast<uint32_t>(capacity - 1));
}
inline int32_t below(int32_t slot, int32_t capacity) { return slot == 0 ? capacity - 1 : slot - 1; }

bool validCapacity(int32_t capacity) {
  return capacity > 0 && capacity <= HASH_MAP_MAX_CAPACITY && (capacity & (capacity - 1)) == 0;
}

// The slot holding `key` (first in probe order), or -1. Stops at an empty slot or after
// visiting every slot once.
int32_t findSlot(const Table& t, int32_t key) {
  int32_t slot = startSlot(key, t.capacity);
  for (int32_t probe = 0; probe < t.capacity; ++probe) {
    const int32_t k = t.keys[slot];
    if (k == 0) return -1;
    if (k == key) return slot;
    slot = below(slot, t.capacity);
  }
  return -1;
}

// Stores at the first empty slot in probe order; false when there is none.
bool place(const Table& t, int32_t key, void* value) {
  int32_t slot = startSlot(key, t.capacity);
  for (int32_t probe = 0; probe < t.capacity; ++probe) {
    if (t.keys[slot] == 0) {
      t.keys[slot] = key;
      t.values[slot] = value;
      return true;
    }
    slot = below(slot, t.capacity);
  }
  return false;
}

// Empties the slot of `key` and re-inserts the cluster below it. The count is the
// caller's. Returns the removed value, or null (found = false) when absent.
void* removeKey(const Table& t, int32_t key, bool& found) {
  found = false;
  if (key == 0) return nullptr;
  int32_t slot = findSlot(t, key);
  if (slot < 0) return nullptr;
  found = true;
  void* removed = t.values[slot];
  t.keys[slot] = 0;
  t.values[slot] = nullptr;
  slot = below(slot, t.capacity);
  // At most capacity - 1 entries follow; each is lifted out and put back by the insert
  // rule, which may move it up into the gap.
  for (int32_t step = 1; step < t.capacity && t.keys[slot] != 0; ++step) {
    const int32_t k = t.keys[slot];
    void* v = t.values[slot];
    t.keys[slot] = 0;
    t.values[slot] = nullptr;
    place(t, k, v);
    slot = below(slot, t.capacity);
  }
  return removed;
}

// One block: capacity keys, then capacity values. Null when refused.
void* allocateBlock(int32_t heapIndex, int32_t capacity, int32_t*& keys, void**& values) {
  const size_t keyBytes = ((sizeof(int32_t) * static_cast<size_t>(capacity)) + 15) & ~size_t(15);
  const size_t bytes = keyBytes + sizeof(void*) * static_cast<size_t>(capacity);
  void* block = heapAlloc(heapIndex, bytes);
  if (!block) return nullptr;
  std::memset(block, 0, bytes);
  keys = static_cast<int32_t*>(block);
  values = reinterpret_cast<void**>(static_cast<char*>(block) + keyBytes);
  return block;
}

Table tableOf(const HashMap* m) { return {m->slots, m->values, m->capacity}; }
Table tableOf(const GrowHashMap* m) { return {m->keys, m->values, m->growAt}; }

} // namespace

// [SECTION] HashMap

int32_t hashMapInit(HashMap* map, int32_t capacity) {
  if (!map) return 0;
  *map = HashMap{};
  if (!validCapacity(capacity)) return 0;
  map->slotWords = 2 * capacity;
  map->capacity = capacity;
  if (!allocateBlock(HEAP_SYSTEM_SLOW, capacity, map->slots, map->values)) {
    map->slots = nullptr;
    map->values = nullptr;
    return 0;
  }
  map->allocated = 1;
  return 1;
}

void hashMapFree(HashMap* map) {
  if (!map) return;
  if (map->allocated && map->slots) heapFree(HEAP_SYSTEM_SLOW, map->slots);
  map->slots = nullptr;
  map->values = nullptr;
  map->slotWords = 0;
  map->capacity = 0;
  map->count = 0;
}

int32_t hashMapInsert(HashMap* map, int32_t key, void* value) {
  if (!map || !map->slots || key == 0) return 0;
  // One slot always stays empty so that every walk meets an empty slot.
  if (map->count >= map->capacity - 1) return 0;
  if (!place(tableOf(map), key, value)) return 0;
  ++map->count;
  return 1;
}

int32_t hashMapInsertByName(HashMap* map, const char* text, void* value) {
  return hashMapInsert(map, nameHash(text), value);
}

void* hashMapFind(const HashMap* map, int32_t key) {
  if (!map || !map->slots || key == 0) return nullptr;
  const Table t = tableOf(map);
  const int32_t slot = findSlot(t, key);
  return slot < 0 ? nullptr : t.values[slot];
}

void* hashMapFindByName(const HashMap* map, const char* text) { return hashMapFind(map, nameHash(text)); }

void* hashMapRemove(HashMap* map, int32_t key) {
  if (!map || !map->slots) return nullptr;
  bool found = false;
  void* value = removeKey(tableOf(map), key, found);
  if (found) --map->count;
  return value;
}

// [SECTION] GrowHashMap

int32_t growHashMapInit(GrowHashMap* map, int32_t capacity) {
  if (!map) return 0;
  *map = GrowHashMap{};
  map->heapIndex = HEAP_SYSTEM_SLOW;
  if (!validCapacity(capacity)) return 0;
  map->slotWords = 2 * capacity;
  map->growAt = capacity;
  if (!allocateBlock(map->heapIndex, capacity, map->keys, map->values)) {
    map->keys = nullptr;
    map->values = nullptr;
    return 0;
  }
  map->allocated = 1;
  return 1;
}

void growHashMapFree(GrowHashMap* map) {
  if (!map) return;
  if (map->allocated && map->keys) heapFree(map->heapIndex, map->keys);
  map->keys = nullptr;
  map->values = nullptr;
  map->slotWords = 0;
  map->growAt = 0;
  map->count = 0;
  map->allocated = 0;
}

namespace {

// Doubles the map. On failure the old map is kept whole and false is returned.
bool grow(GrowHashMap* map) {
  const int32_t oldCapacity = map->growAt;
  if (oldCapacity > HASH_MAP_MAX_CAPACITY / 2) return false;
  const int32_t newCapacity = oldCapacity * 2;
  int32_t* keys = nullptr;
  void** values = nullptr;
  if (!allocateBlock(map->heapIndex, newCapacity, keys, values)) return false;
  const Table fresh{keys, values, newCapacity};
  int32_t count = 0;
  for (int32_t i = 0; i < oldCapacity; ++i) {
    if (map->keys[i] == 0) continue;
    place(fresh, map->keys[i], map->values[i]);
    ++count;
  }
  heapFree(map->heapIndex, map->keys);
  map->keys = keys;
  map->values = values;
  map->growAt = newCapacity;
  map->slotWords = 2 * newCapacity;
  map->count = count;
  return true;
}

} // namespace

int32_t growHashMapInsert(GrowHashMap* map, int32_t key, void* value) {
  if (!map || !map->allocated || !map->keys || key == 0) return 0;
  if (map->count >= map->growAt && !grow(map)) return 0;
  if (!place(tableOf(map), key, value)) return 0;
  ++map->count;
  return 1;
}

int32_t growHashMapInsertByName(GrowHashMap* map, const char* text, void* value) {
  return growHashMapInsert(map, nameHash(text), value);
}

void* growHashMapFind(const GrowHashMap* map, int32_t key) {
  if (!map || !map->keys || key == 0) return nullptr;
  const Table t = tableOf(map);
  const int32_t slot = findSlot(t, key);
  return slot < 0 ? nullptr : t.values[slot];
}

void* growHashMapRemove(GrowHashMap* map, int32_t key) {
  if (!map || !map->keys) return nullptr;
  bool found = false;
  void* value = removeKey(tableOf(map), key, found);
  if (found) --map->count;
  return value;
}
