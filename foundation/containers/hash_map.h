// Open-addressing maps from int32 keys (usually nameHash values) to untyped pointers.
//  - HashMap has a fixed capacity; GrowHashMap doubles when it is full.
//  - Key 0 marks an empty slot: it is never stored, and finding it gives null.
//  - Probe order: start at (key & (capacity - 1)), then one slot down at a time,
//    wrapping from slot 0 to the last slot. Every walk is bounded by the capacity.
//  - Duplicates are not detected: a second insert of a key adds a second entry, and a
//    find returns the first one met in probe order.
//  - A HashMap keeps at least one slot empty: the insert that would fill it is refused.
//  - Removal re-inserts the rest of the cluster below the removed entry, so every
//    remaining entry stays reachable.
//  - Storage comes from heap 4; values are owned by the caller. No locking.
//  - Results: inits and inserts 1 stored / 0 refused; finds and removes give the value, or
//    null when the key is absent.
#pragma once

#include <cstdint>

#include "foundation/text/name_hash.h"

struct HashMap {
  int32_t allocated; // 1 once storage was obtained
  int32_t* slots;    // capacity keys (0 = empty)
  void** values;     // the value of key slot i at values[i] (same block, after the keys)
  int32_t slotWords; // 2 x capacity
  int32_t capacity;  // a power of two
  int32_t count;
};

struct GrowHashMap {
  int32_t allocated;
  int32_t* keys;
  void** values;
  int32_t slotWords;
  int32_t growAt; // equal to the capacity: the map holds that many before it doubles
  int32_t count;
  int32_t heapIndex; // always 4
};

// Largest capacity either map accepts (keeps 2 x capacity and the block size in range).
constexpr int32_t HASH_MAP_MAX_CAPACITY = 1 << 26;

// Capacity must be a power of two between 1 and HASH_MAP_MAX_CAPACITY. Returns 1; 0 for a
// refused capacity or when heap 4 gives no block (the map is then empty and inert:
// inserts are dropped, finds give null).
int32_t hashMapInit(HashMap* map, int32_t capacity);
// Returns the block to heap 4; slots, slotWords, capacity and count become 0.
void hashMapFree(HashMap* map);
// Returns 1 when stored; 0 for key 0, an inert map, or when storing would leave no slot
// empty (a HashMap never grows).
int32_t hashMapInsert(HashMap* map, int32_t key, void* value);
int32_t hashMapInsertByName(HashMap* map, const char* text, void* value);
// The value of the first entry with `key` in probe order, or null.
void* hashMapFind(const HashMap* map, int32_t key);
void* hashMapFindByName(const HashMap* map, const char* text);
// Removes the first entry with `key`; returns its value, or null when absent.
void* hashMapRemove(HashMap* map, int32_t key);

// Capacity as for hashMapInit. Returns 1, or 0 (inert map) as hashMapInit does.
int32_t growHashMapInit(GrowHashMap* map, int32_t capacity);
void growHashMapFree(GrowHashMap* map);
// Returns 1 when stored; 0 for key 0, an inert map, or when the map is full and the
// doubled block cannot be had (the map then stays exactly as it was).
int32_t growHashMapInsert(GrowHashMap* map, int32_t key, void* value);
int32_t growHashMapInsertByName(GrowHashMap* map, const char* text, void* value);
void* growHashMapFind(const GrowHashMap* map, int32_t key);
void* growHashMapRemove(GrowHashMap* map, int32_t key);
