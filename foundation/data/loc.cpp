// String tables: registration over a checked image, lookup and the two formatters.
// Loading through the archive is in loc_load.cpp.

#include "foundation/data/loc.h"
#include "foundation/data/loc_internal.h"

#include <cstring>

#include "foundation/containers/byte_reader.h"
#include "foundation/containers/indexed_pool.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text.h"
#include "foundation/debug/miss_report.h"

namespace {

// Keeps a fixed pool of string tables and answers text lookups by key hash. Registration validates
// the whole image before it allocates, then builds an entry array whose text pointers lead into
// the image, or into a copy block for misaligned texts. The image must therefore stay in memory
// until locResetTables. Lookups search the tables in pool order, and the first one holding text
// for the key wins; the formatters expand a placeholder in the text found.
IndexedPool<StringTable, LOC_TABLE_COUNT> g_tables = [] {
  IndexedPool<StringTable, LOC_TABLE_COUNT> p{};
  indexedPoolInit(p);
  return p;
}();
// Becomes 1 with the first table registered, even one without entries, and returns to 0 only on
// reset.
int32_t g_loaded = 0;

// Every check a bad table can fail leaves through here.
int32_t corrupt(const char* why) {
  byteReaderCorrupt(why);
  return 0;
}

const StringTable* findTable(int32_t hash) {
  for (int32_t i = 0; i < g_tables.used; ++i) {
    if (g_tables.pointers[i]->nameHash == hash) return g_tables.pointers[i];
  }
  return nullptr;
}

// Copies text with a two-unit placeholder (percent or full-width percent, then one of
// the two letters) replaced by insert. The output holds at most 767 units and always
// ends with a terminator.
void formatInto(char16_t* buffer, const char16_t* text, char16_t lower, char16_t upper, const char16_t* insert) {
  constexpr int32_t kMax = LOC_TEXT_UNITS - 1;
  int32_t out = 0;
  for (int32_t src = 0; text[src] != 0; ++src) {
    if (out >= kMax) break;
    const char16_t u = text[src];
    // text[src + 1] exists: text[src] is not the terminator.
    if (src < kMax && (u == u'%' || u == 0xFF05) && (text[src + 1] == lower || text[src + 1] == upper)) {
      ++src;
      for (int32_t i = 0; insert && insert[i] != 0 && out < kMax; ++i) buffer[out++] = insert[i];
      continue;
    }
    buffer[out++] = u;
  }
  buffer[out] = 0;
}

} // namespace

// [SECTION] Tables

void locResetTables(void (*closeEntry)(ArchiveOpenEntry*)) {
  for (int32_t i = 0; i < g_tables.used; ++i) {
    StringTable* t = g_tables.pointers[i];
    heapFree(HEAP_SYSTEM_SLOW, t->entries);
    heapFree(HEAP_SYSTEM_SLOW, t->copies);
    if (closeEntry && t->entry) closeEntry(t->entry);
  }
  // Wiped before the pool is initialised again, so that nothing the initialisation writes is
  // erased.
  for (StringTable& t : g_tables.records) t = StringTable{};
  indexedPoolInit(g_tables);
  g_loaded = 0;
}

const StringTable* locTableAt(int32_t index) {
  return index >= 0 && index < g_tables.used ? g_tables.pointers[index] : nullptr;
}

int32_t locTablesLoaded() { return g_loaded; }
int32_t locTableCount() { return g_tables.used; }

int32_t locRegisterTable(const char* name, const void* imageIn, uint32_t size, ArchiveOpenEntry* entry) {
  const int32_t hash = nameHash(name);
  // Null with size 0 is an empty image (refused below as too short).
  if (findTable(hash) || g_tables.used >= LOC_TABLE_COUNT || (!imageIn && size)) return 0;
  const uint8_t* image = static_cast<const uint8_t*>(imageIn);
  const ByteReader r{image, size};
  uint32_t tableOffset = 0;
  int32_t count = 0;
  if (!byteReaderFits(r, 0, LOC_HEADER_BYTES)) return corrupt("string table: shorter than its header");
  byteReaderU32(r, 0, &tableOffset);
  byteReaderI32(r, 8, &count);
  // The count is trusted only as far as the image can hold its table.
  if (count < 0) return corrupt("string table: negative entry count");
  // The size is computed in 64 bits: a count of 0x40000000 needs 0x100000000 bytes, which would
  // wrap to 0 in 32 bits and pass the check.
  if (!byteReaderFits(r, tableOffset, uint64_t{4} * static_cast<uint64_t>(count))) {
    return corrupt("string table: entry table runs past the end");
  }

  // First pass: check every entry and size the copy block.
  uint64_t copyUnits = 0;
  // The second pass repeats these reads without checking them, so every offset it uses must be
  // proven here. Failing now also means there is nothing to free.
  for (int32_t i = 0; i < count; ++i) {
    uint32_t at = 0, textOffset = 0;
    byteReaderU32(r, uint64_t{tableOffset} + 4u * static_cast<uint64_t>(i), &at);
    if (!byteReaderFits(r, at, LOC_ENTRY_BYTES)) return corrupt("string table: entry past the end");
    byteReaderU32(r, at, &textOffset);
    if (textOffset == 0) continue; // no text
    const int64_t units = byteReaderText16Units(r, textOffset);
    if (units < 0) return corrupt("string table: text does not end inside the image");
    // With the image at 0x1000, a text at offset 0x21 has an odd address and cannot be read as
    // char16_t in place. If it has 5 units, it adds 6, counting the terminator.
    if ((reinterpret_cast<uintptr_t>(image) + textOffset) % alignof(char16_t)) copyUnits += static_cast<uint64_t>(units) + 1;
  }

  LocEntry* entries = nullptr;
  char16_t* copies = nullptr;
  if (count > 0) {
    entries = static_cast<LocEntry*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(LocEntry) * static_cast<size_t>(count)));
    if (!entries) return 0;
  }
  if (copyUnits) {
    copies = static_cast<char16_t*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(char16_t) * copyUnits));
    if (!copies) {
      heapFree(HEAP_SYSTEM_SLOW, entries);
      return 0;
    }
  }
  char16_t* nextCopy = copies;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t at = 0, textOffset = 0;
    byteReaderU32(r, uint64_t{tableOffset} + 4u * static_cast<uint64_t>(i), &at);
    byteReaderU32(r, at, &textOffset);
    byteReaderI32(r, uint64_t{at} + 8, &entries[i].keyHash);
    entries[i].text = nullptr;
    if (textOffset == 0) continue;
    const uint8_t* p = image + textOffset;
    if (reinterpret_cast<uintptr_t>(p) % alignof(char16_t)) {
      // Uses the same alignment test and length as the first pass, so the copies fill the block
      // exactly.
      const size_t units = static_cast<size_t>(byteReaderText16Units(r, textOffset)) + 1;
      std::memcpy(nextCopy, p, units * sizeof(char16_t));
      entries[i].text = nextCopy;
      nextCopy += units;
    } else {
      entries[i].text = reinterpret_cast<const char16_t*>(p);
    }
  }

  StringTable* t = indexedPoolTake(g_tables);
  // The whole record is overwritten next, so the pool's own index is saved and put back. The slot
  // is taken only after the allocations succeeded, which leaves nothing to undo on failure.
  const int32_t poolIndex = t->poolIndex;
  *t = StringTable{entry, image, size, hash, entries, count, copies, poolIndex};
  g_loaded = 1;
  return 1;
}

// [SECTION] Lookup

const char16_t* locGetTextByHash(int32_t keyHash) {
  // The binary search needs entries in ascending order of signed key hash, so 0xFFFFFFFF, being
  // -1, comes before 0. Registration keeps the order of the image. An empty table starts with hi
  // at -1 and is skipped without touching its null entry array.
  for (int32_t i = 0; i < g_tables.used; ++i) {
    const StringTable* t = g_tables.pointers[i];
    int32_t lo = 0;
    int32_t hi = t->count - 1;
    while (lo <= hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      const int32_t h = t->entries[mid].keyHash;
      if (keyHash < h) {
        hi = mid - 1;
      } else if (keyHash > h) {
        lo = mid + 1;
      } else {
        if (t->entries[mid].text) return t->entries[mid].text;
        // A key present without text ends only this table's search; a later table may still supply
        // it.
        break;
      }
    }
  }
  return nullptr;
}

// Reports a miss by name, whereas locGetTextByHash stays silent.
const char16_t* locGetText(const char* keyName) {
  const char16_t* text = locGetTextByHash(nameHash(keyName));
  if (!text) missReport(MISS_STRING, keyName);
  return text;
}

// A key that is absent is also reported as a miss, through locGetText.
int32_t locHasText(const char* keyName) { return locGetText(keyName) ? 1 : 0; }

// [SECTION] Format

int32_t locFormatText(char16_t* buffer, int32_t keyHash, const char16_t* argument) {
  const char16_t* text = locGetTextByHash(keyHash);
  if (!text || !buffer) return 0;
  formatInto(buffer, text, u's', u'S', argument);
  return 1;
}

int32_t locFormatNumberMessage(char16_t* buffer, int32_t value) {
  const char16_t* text = locGetText(LOC_NUMBER_MESSAGE_KEY);
  if (!text || !buffer) return 0;
  // The longest 32-bit decimal, -2147483648, takes 11 units plus a terminator.
  char16_t digits[16];
  wideFromInt(value, digits);
  formatInto(buffer, text, u'd', u'D', digits);
  return 1;
}
