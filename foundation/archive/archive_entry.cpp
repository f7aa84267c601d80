// Archive entries: open, prepare, read and close, and the loose-file fallback.
//
// Every entry's stored range is checked against the data it comes from when it is
// opened (the preloaded data, or the data file, or a nested archive's slice of it);
// a bad entry is marked corrupt and its read gives FILE_ERR_READ. Buffers are sized to
// hold the largest of what the caller asked for and what the entry can deliver, so no
// decode writes past them.

#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"

#include <zlib.h>

#include <cstring>
#include <mutex>

#include "foundation/containers/byte_reader.h"
#include "foundation/containers/indexed_pool.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text.h"
#include "foundation/debug/miss_report.h"

namespace {

IndexedPool<ArchiveOpenEntry, ARCHIVE_ENTRY_RECORD_COUNT> g_entries = [] {
  IndexedPool<ArchiveOpenEntry, ARCHIVE_ENTRY_RECORD_COUNT> p{};
  indexedPoolInit(p);
  return p;
}();
// Entries are opened from task threads as well as the main thread.
std::mutex g_entryGuard;

bool pathOk(const char* path) {
  return path && path[0] && strnlen(path, ARCHIVE_PATH_CHARS) < static_cast<size_t>(ARCHIVE_PATH_CHARS);
}

// Names reach the loose-file fallback from data (layouts, atlases, fonts, trees): only a
// name that stays below the base folder may open a file.
bool looseNameOk(const char* path) { return pathStaysInBase(path, std::strlen(path)) != 0; }

// The entry of path in the mounted archives (normalised, base stripped, hashed).
const ArchiveEntryInfo* findPath(const char* path, PackageArchive** archive) {
  char name[ARCHIVE_PATH_CHARS];
  strCopyBounded(name, path, sizeof name);
  pathNormalise(name);
  pathStripBase(name);
  return archiveFindEntry(nameHash(name), archive);
}

ArchiveOpenEntry* takeEntry() {
  std::lock_guard<std::mutex> hold(g_entryGuard);
  ArchiveOpenEntry* e = indexedPoolTake(g_entries);
  if (!e) return nullptr;
  const int32_t index = e->poolIndex;
  *e = ArchiveOpenEntry{};
  e->poolIndex = index;
  e->open = 1;
  e->heapIndex = HEAP_SYSTEM_SLOW;
  return e;
}

bool isCoded(const ArchiveEntryInfo* info) { return info->compressed || info->encrypted; }

uint32_t larger(uint32_t a, uint32_t b) { return a > b ? a : b; }

bool powerOfTwo(uint32_t v) { return v && (v & (v - 1)) == 0; }

// Copies count stored bytes at the entry's dataOffset into dst: from the preloaded data
// or through a waited read of the data file. The range was checked at open.
int32_t fetchStored(ArchiveOpenEntry* e, void* dst, uint32_t count) {
  if (count == 0) return FILE_OK;
  PackageArchive* a = e->archive;
  if (a->dataLoaded && a->data) {
    std::memcpy(dst, a->data + e->info->dataOffset, count);
    return FILE_OK;
  }
  if (!e->file) return FILE_ERR_READ;
  return fileReadWait(e->file, a->baseOffset + e->info->dataOffset, count, dst) == FILE_OK ? FILE_OK : FILE_ERR_READ;
}

// zlib stream of srcSize bytes to exactly contentSize bytes in data.
int32_t inflateInto(ArchiveOpenEntry* e, const void* src, uint32_t srcSize) {
  uLongf out = e->info->contentSize;
  const int z = uncompress(static_cast<Bytef*>(e->data), &out, static_cast<const Bytef*>(src), srcSize);
  if (z == Z_OK && out == e->info->contentSize) return FILE_OK;
  byteReaderCorrupt("package entry: the zlib stream does not inflate to its contents");
  return FILE_ERR_READ;
}

int32_t readCoded(ArchiveOpenEntry* e) {
  const ArchiveEntryInfo* info = e->info;
  if (!e->scratch) return FILE_ERR_READ;
  if (!info->encrypted) {
    if (fetchStored(e, e->scratch, info->compressedSize) != FILE_OK) return FILE_ERR_READ;
    return inflateInto(e, e->scratch, info->compressedSize);
  }
  if (fetchStored(e, e->scratch, info->storedSize) != FILE_OK) return FILE_ERR_READ;
  // No password configured: nothing to decrypt with.
  if (!e->archive->key[0]) return FILE_ERR_READ;
  char key[16];
  aesKeyFromPassword(key, e->archive->key);
  const uint8_t iv[16] = {};
  void* plain = nullptr;
  const int32_t decrypted = archiveDecryptEntry(e->scratch, info->storedSize, e->heapIndex, &plain, key, iv);
  std::memset(key, 0, sizeof key);
  if (!decrypted) return FILE_ERR_READ;
  int32_t result = FILE_OK;
  if (info->compressed) {
    result = inflateInto(e, plain, info->compressedSize);
  } else if (info->storedSize) {
    std::memcpy(e->data, plain, info->storedSize);
  }
  heapFree(e->heapIndex, plain);
  return result;
}

void freeBuffers(ArchiveOpenEntry* e) {
  if (e->scratch) heapFree(e->heapIndex, e->scratch);
  e->scratch = nullptr;
  if (e->state != ARCHIVE_ENTRY_PRELOADED && e->data) heapFree(e->heapIndex, e->data);
  e->data = nullptr;
  e->dataCapacity = 0;
}

} // namespace

int32_t archiveEntryPoolInit() {
  std::lock_guard<std::mutex> hold(g_entryGuard);
  indexedPoolInit(g_entries);
  return 1;
}

int32_t archiveEntriesUsed() {
  std::lock_guard<std::mutex> hold(g_entryGuard);
  return g_entries.used;
}

void archiveEntryRelease(ArchiveOpenEntry* entry) {
  if (!entry) return;
  std::lock_guard<std::mutex> hold(g_entryGuard);
  entry->open = 0;
  indexedPoolRelease(g_entries, entry);
}

int32_t archiveCloseAllEntries() {
  int32_t closed = 0;
  for (;;) {
    ArchiveOpenEntry* e = nullptr;
    {
      std::lock_guard<std::mutex> hold(g_entryGuard);
      if (g_entries.used == 0) break;
      e = g_entries.pointers[g_entries.used - 1];
    }
    if (e->open) {
      archiveCloseEntry(e);
      ++closed;
    } else {
      archiveEntryRelease(e); // taken but never opened: nothing to free
    }
  }
  return closed;
}

int32_t archiveExists(const char* path) {
  if (!pathOk(path)) return 0;
  if (findPath(path, nullptr)) return 1;
  return looseNameOk(path) ? fileExists(path) : 0;
}

namespace {

// Binds the taken record e to the loose file at path (ARCHIVE_ENTRY_LOOSE_FILE). FILE_OK,
// or the fileOpen result with the record released.
int32_t bindLooseFile(ArchiveOpenEntry* e, const char* path, uint32_t* size, ArchiveOpenEntry** entry) {
  uint32_t fileSize = 0;
  const int32_t result = fileOpen(path, &fileSize, &e->file);
  if (result != FILE_OK) {
    archiveEntryRelease(e);
    return result;
  }
  e->state = ARCHIVE_ENTRY_LOOSE_FILE;
  e->fileSize = fileSize;
  if (size) *size = fileSize;
  if (entry) *entry = e;
  return FILE_OK;
}

} // namespace

int32_t archiveOpenEntryAbsolute(const char* path, uint32_t* size, ArchiveOpenEntry** entry) {
  if (!pathOk(path)) return FILE_ERR_ARGUMENT;
  ArchiveOpenEntry* e = takeEntry();
  if (!e) return FILE_ERR_NO_ENTRY_RECORD;
  return bindLooseFile(e, path, size, entry);
}

int32_t archiveOpenEntry(const char* path, uint32_t* size, ArchiveOpenEntry** entry) {
  if (!pathOk(path)) return FILE_ERR_ARGUMENT;
  ArchiveOpenEntry* e = takeEntry();
  if (!e) return FILE_ERR_NO_ENTRY_RECORD;
  PackageArchive* archive = nullptr;
  const ArchiveEntryInfo* info = findPath(path, &archive);
  if (!info) {
    // No package holds the name: a loose file of that path stands in, when the name
    // cannot reach outside the base folder.
    if (!looseNameOk(path)) {
      archiveEntryRelease(e);
      missReport(MISS_ENTRY, path);
      return FILE_ERR_OPEN;
    }
    const int32_t loose = bindLooseFile(e, path, size, entry);
    if (loose != FILE_OK) missReport(MISS_ENTRY, path);
    return loose;
  }
  e->info = info;
  e->archive = archive;
  if (archive->dataLoaded && archive->data) {
    e->state = ARCHIVE_ENTRY_PRELOADED;
    e->corrupt = !archiveEntryInfoValid(*info, archive->dataSize);
  } else {
    e->state = ARCHIVE_ENTRY_READ;
    uint32_t fileSize = 0;
    const int32_t result = fileOpen(archive->dataFilePath, &fileSize, &e->file);
    if (result != FILE_OK) {
      archiveEntryRelease(e);
      if (entry) *entry = nullptr;
      return result;
    }
    // A nested archive's entries lie inside its slice of the parent's data file.
    const uint64_t available = archive->nestedTocEntry ? archive->nestedDataSize : fileSize;
    const uint64_t end = static_cast<uint64_t>(archive->baseOffset) + info->dataOffset + archiveEntryStoredBytes(*info);
    e->corrupt = !archiveEntryInfoValid(*info, available);
    if (!e->corrupt && end > fileSize) {
      e->corrupt = !byteReaderCorrupt("package entry: stored bytes past the data file's end");
    }
  }
  if (size) *size = info->contentSize;
  if (entry) *entry = e;
  return FILE_OK;
}

int32_t archiveEntryAllocData(ArchiveOpenEntry* entry, int32_t heapIndex, uint32_t size, uint32_t alignment) {
  if (!entry || !entry->open) return 0;
  uint32_t capacity = size;
  if (entry->info) {
    capacity = larger(capacity, entry->info->contentSize);
    if (entry->info->encrypted) capacity = larger(capacity, entry->info->storedSize);
  }
  // A block of 0 bytes is still a block: callers may append a terminator check.
  void* data = heapAllocAligned(heapIndex, capacity ? capacity : 1, alignment);
  if (!data) return 0;
  entry->data = data;
  entry->dataCapacity = capacity;
  return 1;
}

int32_t archiveEntryPrepare(ArchiveOpenEntry* entry, uint32_t size, uint32_t alignment, int32_t heapIndex) {
  if (!entry || !entry->open) return 0;
  if (alignment == 0) alignment = 16;
  if (!powerOfTwo(alignment)) return 0;
  // A second prepare replaces the first one's buffers.
  freeBuffers(entry);
  if (entry->corrupt) return 1; // nothing to hold: the read reports FILE_ERR_READ
  if (entry->state == ARCHIVE_ENTRY_PRELOADED) {
    const ArchiveEntryInfo* info = entry->info;
    const uint8_t* direct = entry->archive->data + info->dataOffset;
    if (!isCoded(info) && size == info->contentSize && reinterpret_cast<uintptr_t>(direct) % alignment == 0) {
      entry->data = const_cast<uint8_t*>(direct);
      return 1;
    }
    entry->state = ARCHIVE_ENTRY_READ;
  }
  if (entry->state == ARCHIVE_ENTRY_LOOSE_FILE) {
    entry->heapIndex = heapIndex;
    return archiveEntryAllocData(entry, heapIndex, size, alignment);
  }
  if (entry->state != ARCHIVE_ENTRY_READ) return 1;
  entry->heapIndex = heapIndex;
  if (!archiveEntryAllocData(entry, heapIndex, size, alignment)) return 0;
  const ArchiveEntryInfo* info = entry->info;
  uint32_t scratch = 0;
  if (info->encrypted && info->compressed) {
    scratch = larger(info->storedSize, info->compressedSize);
  } else if (info->encrypted) {
    scratch = info->storedSize;
  } else if (info->compressed) {
    scratch = info->compressedSize;
  }
  if (isCoded(info)) {
    entry->scratch = heapAllocAligned(heapIndex, scratch ? scratch : 1, alignment);
    if (!entry->scratch) {
      freeBuffers(entry);
      return 0;
    }
  }
  return 1;
}

int32_t archiveEntryRead(ArchiveOpenEntry* entry, uint32_t size) {
  if (!entry) return FILE_ERR_ARGUMENT;
  if (!entry->open) return FILE_ERR_NOT_OPEN;
  if (entry->corrupt) return FILE_ERR_READ;
  if (entry->state == ARCHIVE_ENTRY_PRELOADED) {
    // Unprepared coded bytes are not the contents.
    if (isCoded(entry->info)) return FILE_ERR_READ;
    entry->data = entry->archive->data + entry->info->dataOffset;
    return FILE_OK;
  }
  if (!entry->data) return FILE_ERR_READ; // not prepared
  if (entry->state == ARCHIVE_ENTRY_LOOSE_FILE) {
    uint32_t n = size < entry->dataCapacity ? size : entry->dataCapacity;
    if (n > entry->fileSize) n = entry->fileSize;
    if (!entry->file) return FILE_ERR_READ;
    return fileReadWait(entry->file, 0, n, entry->data) == FILE_OK ? FILE_OK : FILE_ERR_READ;
  }
  if (entry->state != ARCHIVE_ENTRY_READ) return FILE_OK;
  const ArchiveEntryInfo* info = entry->info;
  int32_t result;
  if (!isCoded(info)) {
    // At most what the entry holds and what the buffer has room for.
    uint32_t n = size < info->contentSize ? size : info->contentSize;
    if (n > entry->dataCapacity) n = entry->dataCapacity;
    result = fetchStored(entry, entry->data, n);
  } else {
    result = readCoded(entry);
  }
  if (entry->scratch) heapFree(entry->heapIndex, entry->scratch);
  entry->scratch = nullptr;
  return result;
}

int32_t archiveCloseEntry(ArchiveOpenEntry* entry) {
  if (!entry || !entry->open) return FILE_ERR_ARGUMENT;
  freeBuffers(entry);
  archiveEntryCloseFile(entry);
  archiveEntryRelease(entry);
  return ARCHIVE_CLOSED;
}

int32_t archiveEntryCloseFile(ArchiveOpenEntry* entry) {
  if (!entry || !entry->open) return FILE_ERR_ARGUMENT;
  if (entry->file) fileClose(entry->file);
  entry->file = nullptr;
  return ARCHIVE_CLOSED;
}

ArchiveOpenEntry* archiveReadWholeEntry(const char* path) {
  if (!archiveExists(path)) return nullptr;
  ArchiveOpenEntry* e = nullptr;
  uint32_t size = 0;
  if (archiveOpenEntry(path, &size, &e) != FILE_OK || !e) return nullptr;
  if (!archiveEntryPrepare(e, size, 16, HEAP_SYSTEM_SLOW) || archiveEntryRead(e, size) != FILE_OK) {
    archiveCloseEntry(e);
    return nullptr;
  }
  return e;
}

uint32_t archiveEntryLocation(const char* path, uint32_t* size) {
  const ArchiveEntryInfo* info = pathOk(path) ? findPath(path, nullptr) : nullptr;
  if (size) *size = info ? info->contentSize : 0;
  return info ? info->dataOffset : 0;
}
