// Package archive: pools, mounting, the table of contents and lookup.
//
// An archive record goes: free -> set up (name, key; archiveMountFolder) -> table
// loaded (tocLoaded) -> data loaded (archivePreloadData). Unloading the table
// (unmountTocRecord) and the data (unloadDataRecord) are independent; the record goes
// back to the pool (releaseIfEmpty) once both are gone.

#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "foundation/concurrency/lock.h"
#include "foundation/containers/byte_reader.h"
#include "foundation/containers/indexed_pool.h"
#include "foundation/debug/assert.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text.h"
#include "platform/file.h"

namespace {

struct ArchiveMountRequest {
  PackageArchive* archive;
  void* buffer;
  char path[ARCHIVE_PATH_CHARS];
  int32_t nameHash;
  int32_t heapIndex;
  ArchiveOpenEntry* entry;
  int32_t poolIndex;
};

IndexedPool<PackageArchive, ARCHIVE_RECORD_COUNT> g_archives = [] {
  IndexedPool<PackageArchive, ARCHIVE_RECORD_COUNT> p{};
  indexedPoolInit(p);
  return p;
}();
IndexedPool<ArchiveMountRequest, ARCHIVE_MOUNT_REQUEST_COUNT> g_requests = [] {
  IndexedPool<ArchiveMountRequest, ARCHIVE_MOUNT_REQUEST_COUNT> p{};
  indexedPoolInit(p);
  return p;
}();

std::mutex g_passwordGuard;
char g_password[64];
bool g_passwordSet = false;

constexpr int32_t kArchiveName = nameHash("AR");

void wipe(void* p, size_t n) {
  volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
  while (n--) *b++ = 0;
}

PackageArchive* findRecord(int32_t hash) {
  for (int32_t i = 0; i < g_archives.used; ++i) {
    if (g_archives.pointers[i]->nameHash == hash) return g_archives.pointers[i];
  }
  return nullptr;
}

PackageArchive* findUnmounted() {
  PackageArchive* r = findRecord(kArchiveName);
  return r && !r->tocLoaded ? r : nullptr;
}

void runCallbacks(GrowArray<ArchiveUnloadCallback>* callbacks) {
  for (int32_t i = 0; i < callbacks->count; ++i) {
    if (callbacks->data[i].callback) callbacks->data[i].callback(callbacks->data[i].user);
  }
  callbacks->count = 0;
  callbacks->first = nullptr;
  callbacks->last = nullptr;
}

void releaseIfEmpty(PackageArchive* r) {
  if (r->tocLoaded || r->toc || r->dataLoaded || r->data) return;
  if (r->nestedDataEntry) {
    archiveCloseEntry(r->nestedDataEntry);
    r->nestedDataEntry = nullptr;
  }
  growArrayFree(&r->tocUnloadCallbacks);
  growArrayFree(&r->dataUnloadCallbacks);
  wipe(r->key, sizeof r->key);
  indexedPoolRelease(g_archives, r);
}

void unmountTocRecord(PackageArchive* r) {
  runCallbacks(&r->tocUnloadCallbacks);
  // The table is always the decoded side array; a nested table's image belongs to the
  // parent's entry, closed here.
  heapFree(r->tocHeap, r->toc);
  if (r->nestedTocEntry) {
    archiveCloseEntry(r->nestedTocEntry);
    r->nestedTocEntry = nullptr;
  }
  r->toc = nullptr;
  r->entryCount = 0;
  r->tocLoaded = 0;
  releaseIfEmpty(r);
}

void unloadDataRecord(PackageArchive* r) {
  runCallbacks(&r->dataUnloadCallbacks);
  // A nested archive's data belongs to nestedDataEntry.
  if (!r->nestedDataEntry) heapFree(r->dataHeap, r->data);
  r->data = nullptr;
  r->dataSize = 0;
  r->dataLoaded = 0;
  if (r->nestedDataEntry) {
    archiveCloseEntry(r->nestedDataEntry);
    r->nestedDataEntry = nullptr;
  }
  releaseIfEmpty(r);
}

// Decodes a table image into r (a side array on tocHeap). 1 or 0.
int32_t loadTable(PackageArchive* r, const uint8_t* image, size_t size) {
  const int32_t count = archiveTocCount(image, size);
  if (count < 0) return 0;
  const size_t bytes = sizeof(ArchiveTocRow) * static_cast<size_t>(count > 0 ? count : 1);
  ArchiveTocRow* rows = static_cast<ArchiveTocRow*>(heapAllocAligned(r->tocHeap, bytes, 16));
  if (!rows) return 0;
  if (!archiveTocDecode(image, size, rows, count)) {
    heapFree(r->tocHeap, rows);
    return 0;
  }
  r->toc = rows;
  r->entryCount = count;
  r->tocLoaded = 1;
  return 1;
}

void copyKey(PackageArchive* r, const char* folder) {
  char password[64];
  archiveResolvePassword(folder, password, sizeof password);
  // At most 14 characters and a terminator; the rest (and key[15]) stay zero.
  std::memset(r->key, 0, sizeof r->key);
  for (size_t i = 0; i < 14 && password[i]; ++i) r->key[i] = password[i];
  wipe(password, sizeof password);
}

// folder + [sub] + stem + extension, normalised; 0 when it does not fit.
int32_t packagePath(char* out, const char* folder, const char* sub, const char* extension) {
  const int n = std::snprintf(out, ARCHIVE_PATH_CHARS, "%s%s%s%s", folder, sub, ARCHIVE_FILE_STEM, extension);
  if (n < 0 || n >= ARCHIVE_PATH_CHARS) return 0;
  pathNormalise(out);
  return 1;
}

} // namespace

// [SECTION] Table image

int32_t archiveTocCount(const uint8_t* image, size_t size) {
  if (!image) return -1;
  const ByteReader r{image, size};
  uint32_t table = 0;
  int32_t count = 0;
  if (!byteReaderFits(r, 0, ARCHIVE_TOC_HEADER_BYTES) || !byteReaderU32(r, 0, &table) || !byteReaderI32(r, 8, &count)) {
    byteReaderCorrupt("package table: shorter than its header");
    return -1;
  }
  if (count < 0) {
    byteReaderCorrupt("package table: negative entry count");
    return -1;
  }
  if (!byteReaderFits(r, table, 4ull * static_cast<uint64_t>(count))) {
    byteReaderCorrupt("package table: entry table runs past the end");
    return -1;
  }
  return count;
}

int32_t archiveTocDecode(const uint8_t* image, size_t size, ArchiveTocRow* rows, int32_t count) {
  if (archiveTocCount(image, size) != count) return 0;
  const ByteReader r{image, size};
  uint32_t table = 0;
  byteReaderU32(r, 0, &table);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t entry = 0, info = 0;
    byteReaderU32(r, table + 4ull * static_cast<uint64_t>(i), &entry);
    if (!byteReaderFits(r, entry, ARCHIVE_TOC_ENTRY_BYTES)) {
      return byteReaderCorrupt("package table: entry record past the end");
    }
    byteReaderU32(r, entry, &info);
    if (!byteReaderFits(r, info, ARCHIVE_TOC_INFO_BYTES)) {
      return byteReaderCorrupt("package table: info record past the end");
    }
    ArchiveTocRow& row = rows[i];
    byteReaderI32(r, uint64_t{entry} + 8, &row.nameHash);
    byteReaderU32(r, uint64_t{info} + 0, &row.info.compressed);
    byteReaderU32(r, uint64_t{info} + 4, &row.info.encrypted);
    byteReaderU32(r, uint64_t{info} + 8, &row.info.dataOffset);
    byteReaderU32(r, uint64_t{info} + 16, &row.info.contentSize);
    byteReaderU32(r, uint64_t{info} + 20, &row.info.compressedSize);
    byteReaderU32(r, uint64_t{info} + 24, &row.info.storedSize);
    // The search halves a sorted table: out of order, entries would silently vanish.
    if (i > 0 && row.nameHash < rows[i - 1].nameHash) return byteReaderCorrupt("package table: hashes out of order");
  }
  return 1;
}

uint64_t archiveEntryStoredBytes(const ArchiveEntryInfo& info) {
  if (info.encrypted) return info.storedSize;
  if (info.compressed) return info.compressedSize;
  return info.contentSize;
}

int32_t archiveEntryInfoValid(const ArchiveEntryInfo& info, uint64_t available) {
  if (info.encrypted) {
    if (info.storedSize % 16 != 0) return byteReaderCorrupt("package entry: stored size not a multiple of 16");
    // The plaintext must hold the stream, or the contents when there is no stream.
    if (info.compressed ? info.compressedSize > info.storedSize : info.contentSize > info.storedSize) {
      return byteReaderCorrupt("package entry: ciphertext shorter than what it holds");
    }
  }
  // Deflate cannot expand a stream by more than 1032 to 1: a larger contentSize is damage,
  // and would only make the reader allocate for bytes that can never arrive.
  if (info.compressed && info.contentSize > 1032ull * info.compressedSize + 64) {
    return byteReaderCorrupt("package entry: contents larger than its stream can inflate to");
  }
  if (static_cast<uint64_t>(info.dataOffset) + archiveEntryStoredBytes(info) > available) {
    return byteReaderCorrupt("package entry: stored bytes outside the data");
  }
  return 1;
}

// [SECTION] Pools and password

int32_t archivePoolInit() {
  indexedPoolInit(g_archives);
  return 1;
}

int32_t archiveMountRequestPoolInit() {
  indexedPoolInit(g_requests);
  return 1;
}

int32_t archiveRecordsUsed() { return g_archives.used; }

void archiveSetPassword(const char* password) {
  std::lock_guard<std::mutex> hold(g_passwordGuard);
  wipe(g_password, sizeof g_password);
  g_passwordSet = password != nullptr;
  if (password) std::strncpy(g_password, password, sizeof g_password - 1);
}

void archiveResolvePassword(const char* folder, char* out, size_t outSize) {
  if (!out || outSize == 0) return;
  std::memset(out, 0, outSize);
  {
    std::lock_guard<std::mutex> hold(g_passwordGuard);
    if (g_passwordSet) {
      std::strncpy(out, g_password, outSize - 1);
      return;
    }
  }
  if (const char* env = std::getenv("PELLMORA_PACKAGE_PASSWORD"); env && env[0]) {
    std::strncpy(out, env, outSize - 1);
    return;
  }
  char keyPath[ARCHIVE_PATH_CHARS];
  if (!packagePath(keyPath, folder ? folder : "", "", ".key")) return;
  char osPath[ARCHIVE_PATH_CHARS];
  if (!platformPathToOs(keyPath, osPath, sizeof osPath)) return;
  FILE* f;
  {
    ClLockScope hold(fileLock());
    f = std::fopen(osPath, "rb");
  }
  if (!f) return;
  char line[64] = {};
  if (std::fgets(line, sizeof line, f)) {
    line[std::strcspn(line, "\r\n")] = 0;
    std::strncpy(out, line, outSize - 1);
  }
  wipe(line, sizeof line);
  std::fclose(f);
}

// [SECTION] Mount

int32_t archiveMount() { return archiveMountFolder(pathsBaseFolder()); }

int32_t archiveMountFolder(const char* folder) {
  if (!folder) return 0;
  PackageArchive* r = findUnmounted();
  if (!r) {
    r = indexedPoolTake(g_archives);
    if (!r) return 0;
    const int32_t index = r->poolIndex;
    *r = PackageArchive{};
    r->poolIndex = index;
    r->nameHash = -1;
    growArrayConstruct(&r->tocUnloadCallbacks);
    growArrayConstruct(&r->dataUnloadCallbacks);
    r->tocHeap = HEAP_SYSTEM_SLOW;
    r->dataHeap = HEAP_SYSTEM_SLOW;
  }
  r->nameHash = kArchiveName;

  char dataPath[ARCHIVE_PATH_CHARS];
  char tocPath[ARCHIVE_PATH_CHARS];
  const char* sub = "";
  if (!packagePath(dataPath, folder, "", ".mdf")) {
    releaseIfEmpty(r);
    return 0;
  }
  if (!fileExists(dataPath) && !archiveExists(dataPath)) {
    sub = "Mag/";
    if (!packagePath(dataPath, folder, sub, ".mdf")) {
      releaseIfEmpty(r);
      return 0;
    }
  }
  char keyFolder[ARCHIVE_PATH_CHARS];
  std::snprintf(keyFolder, sizeof keyFolder, "%s%s", folder, sub);
  copyKey(r, keyFolder);
  if (!packagePath(tocPath, folder, sub, ".mtc")) {
    releaseIfEmpty(r);
    return 0;
  }

  // A table that is itself an entry of a mounted archive makes a nested archive.
  char entryName[ARCHIVE_PATH_CHARS];
  strCopyBounded(entryName, tocPath, sizeof entryName);
  pathStripBase(entryName);
  PackageArchive* parent = nullptr;
  const ArchiveEntryInfo* nested = archiveFindEntry(nameHash(entryName), &parent);
  if (nested && parent != r) {
    if (nested->compressed || nested->encrypted) {
      releaseIfEmpty(r);
      return 0;
    }
    char dataName[ARCHIVE_PATH_CHARS];
    strCopyBounded(dataName, dataPath, sizeof dataName);
    pathStripBase(dataName);
    PackageArchive* dataParent = nullptr;
    const ArchiveEntryInfo* dataInfo = archiveFindEntry(nameHash(dataName), &dataParent);
    // The nested data must be a plain entry of the same parent: its entries are read at
    // offsets inside it.
    const bool dataOk = dataInfo && dataParent == parent && !dataInfo->compressed && !dataInfo->encrypted;
    const uint64_t base = dataOk ? static_cast<uint64_t>(dataInfo->dataOffset) + parent->baseOffset : 0;
    ArchiveOpenEntry* tocEntry = dataOk ? archiveReadWholeEntry(tocPath) : nullptr;
    if (!tocEntry || base > 0xFFFFFFFFull ||
        !loadTable(r, static_cast<const uint8_t*>(tocEntry->data), tocEntry->info->contentSize)) {
      if (tocEntry) archiveCloseEntry(tocEntry);
      releaseIfEmpty(r);
      return 0;
    }
    // The table is decoded; the entry's file record is not needed any more (there are
    // only two).
    archiveEntryCloseFile(tocEntry);
    strCopyBounded(r->dataFilePath, parent->dataFilePath, sizeof r->dataFilePath);
    strCopyBounded(r->nestedDataPath, dataPath, sizeof r->nestedDataPath);
    r->baseOffset = static_cast<uint32_t>(base);
    r->nestedDataSize = dataInfo->contentSize;
    r->nestedTocEntry = tocEntry;
    return 1;
  }

  strCopyBounded(r->dataFilePath, dataPath, sizeof r->dataFilePath);
  FileRecord* file = nullptr;
  uint32_t size = 0;
  if (const int32_t opened = fileOpen(tocPath, &size, &file); opened != FILE_OK) {
    if (opened == FILE_ERR_EMPTY) byteReaderCorrupt("package table: the file is empty");
    releaseIfEmpty(r);
    return 0;
  }
  uint8_t* image = static_cast<uint8_t*>(heapAllocAligned(r->tocHeap, size, 16));
  const bool ok = image && fileReadWait(file, 0, size, image) == FILE_OK && loadTable(r, image, size);
  fileClose(file);
  heapFree(r->tocHeap, image);
  if (!ok) {
    releaseIfEmpty(r);
    return 0;
  }
  return 1;
}

int32_t archivePreloadData(int32_t hash) {
  PackageArchive* r = findRecord(hash);
  if (!r || r->dataLoaded || r->data) return 0;
  r->dataHeap = HEAP_SYSTEM_SLOW;
  if (r->nestedTocEntry) {
    ArchiveOpenEntry* entry = archiveReadWholeEntry(r->nestedDataPath);
    if (!entry) return 0;
    archiveEntryCloseFile(entry);
    r->data = static_cast<uint8_t*>(entry->data);
    r->dataSize = entry->info->contentSize;
    r->nestedDataEntry = entry;
    r->dataLoaded = 1;
    return 1;
  }
  FileRecord* file = nullptr;
  uint32_t size = 0;
  if (fileOpen(r->dataFilePath, &size, &file) != FILE_OK) return 0;
  uint8_t* data = static_cast<uint8_t*>(heapAllocAligned(r->dataHeap, size, 16));
  if (!data) {
    // Without memory the archive stays mounted and entries come from the data file.
    fileClose(file);
    return 0;
  }
  const int32_t result = fileReadWait(file, 0, size, data);
  fileClose(file);
  if (result != FILE_OK) {
    heapFree(r->dataHeap, data);
    return 0;
  }
  r->data = data;
  r->dataSize = size;
  r->dataLoaded = 1;
  return 1;
}

int32_t archiveUnmountToc(int32_t hash) {
  PackageArchive* r = findRecord(hash);
  if (!r) return 0;
  unmountTocRecord(r);
  return 1;
}

int32_t archiveUnloadData(int32_t hash) {
  PackageArchive* r = findRecord(hash);
  if (!r) return 0;
  unloadDataRecord(r);
  return 1;
}

int32_t archiveReleaseMountRequest(int32_t hash) {
  ArchiveMountRequest* q = nullptr;
  for (int32_t i = 0; i < g_requests.used && !q; ++i) {
    if (g_requests.pointers[i]->nameHash == hash) q = g_requests.pointers[i];
  }
  if (!q) return 0;
  if (PackageArchive* r = q->archive) {
    if (r->dataLoaded || r->data) unloadDataRecord(r);
    if (r->tocLoaded || r->toc) unmountTocRecord(r);
  }
  if (q->entry) archiveCloseEntry(q->entry);
  heapFree(q->heapIndex, q->buffer);
  indexedPoolRelease(g_requests, q);
  return 1;
}

int32_t archiveUnmountAll() {
  while (g_requests.used > 0) archiveReleaseMountRequest(g_requests.pointers[g_requests.used - 1]->nameHash);
  int32_t released = 0;
  // Last mounted first: a nested archive holds entries of the archive it lies in.
  while (g_archives.used > 0) {
    PackageArchive* r = g_archives.pointers[g_archives.used - 1];
    const int32_t before = g_archives.used;
    unloadDataRecord(r);
    if (g_archives.used == before) unmountTocRecord(r);
    PM_ASSERT(g_archives.used < before && "an archive record without table or data stayed in use");
    if (g_archives.used == before) indexedPoolRelease(g_archives, r);
    ++released;
  }
  return released;
}

// [SECTION] Lookup

const ArchiveEntryInfo* archiveFindEntry(int32_t hash, PackageArchive** archive) {
  for (int32_t i = 0; i < g_archives.used; ++i) {
    PackageArchive* r = g_archives.pointers[i];
    if (!r->tocLoaded || !r->toc) continue;
    int32_t lo = 0;
    int32_t hi = r->entryCount - 1;
    while (lo <= hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      const int32_t h = r->toc[mid].nameHash;
      if (hash < h) {
        hi = mid - 1;
      } else if (hash > h) {
        lo = mid + 1;
      } else {
        if (archive) *archive = r;
        return &r->toc[mid].info;
      }
    }
  }
  if (archive) *archive = nullptr;
  return nullptr;
}
