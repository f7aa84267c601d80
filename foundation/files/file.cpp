// Loose files.
//
// Record states: free (in the pool) -> open (fd valid, pendingBuffer null) -> reading
// (pendingBuffer set, by fileReadAsync) -> open again (fileCompletion clears it) ...
// -> free (fileClose). A chain: fileReadAsyncChunked sets chunksLeft/tailBytes, each
// fileCompletion issues the next piece, and the last one (or the first failure) resets
// the chain and clears both callbacks before calling one of them.

#include "foundation/files/file.h"
#include "foundation/files/file_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "foundation/concurrency/lock.h"
#include "foundation/containers/indexed_pool.h"
#include "foundation/files/paths.h"
#include "foundation/text/text.h"
#include "platform/fatal.h"
#include "platform/file.h"
#include "platform/io.h"

static_assert(FILE_IO_SHORT_READ == ENODATA, "the short-read code is the system's own");

namespace {

IndexedPool<FileRecord, FILE_RECORD_COUNT> g_pool = [] {
  IndexedPool<FileRecord, FILE_RECORD_COUNT> p{};
  indexedPoolInit(p);
  return p;
}();
// Files are opened and closed from task threads as well as the main thread.
std::mutex g_poolGuard;
PlatformMutex* g_fileLock = nullptr;

void defaultRetrySleep(uint32_t ms) { platformSleepEx(ms, true); }
FileRetrySleepFn g_retrySleep = defaultRetrySleep;

bool pathOk(const char* path) {
  return path && path[0] && strnlen(path, FILE_PATH_CHARS) < static_cast<size_t>(FILE_PATH_CHARS);
}

void resetChain(FileRecord* r) {
  r->chunksLeft = -1;
  r->tailBytes = 0;
  r->bytesDone = 0;
}

void clearCallbacks(FileRecord* r) {
  r->doneCallback = nullptr;
  r->errorCallback = nullptr;
  r->doneUser = nullptr;
  r->errorUser = nullptr;
}

void fileCompletion(uint32_t error, uint32_t bytes, void* user);

// Hands one piece to the platform. 0 when issued; else the system error (last error set).
uint32_t issuePiece(FileRecord* r, uint32_t offset, uint32_t size, void* buffer) {
  if (size > 0 && offset >= r->fileSize) {
    // Past the end nothing can be read; the system refuses such a read too.
    platformSetLastError(FILE_IO_SHORT_READ);
    return FILE_IO_SHORT_READ;
  }
  r->pendingBuffer = buffer;
  r->pendingLength = size;
  r->position = offset;
  r->reserved = 0;
  uint32_t error = platformIoRead(r->fd, offset, size, buffer, fileCompletion, r);
  if (error) {
    r->pendingBuffer = nullptr;
    r->pendingLength = 0;
  }
  return error;
}

// Ends a chain with its error callback (callbacks cleared first, so a later plain read
// calls nothing).
void failChain(FileRecord* r, uint32_t error) {
  FileErrorFn onError = r->errorCallback;
  void* user = r->errorUser;
  resetChain(r);
  clearCallbacks(r);
  if (onError) onError(r, error, user);
}

void fileCompletion(uint32_t error, uint32_t bytes, void* user) {
  FileRecord* r = static_cast<FileRecord*>(user);
  uint8_t* old = static_cast<uint8_t*>(r->pendingBuffer);
  const uint32_t asked = r->pendingLength;
  r->pendingBuffer = nullptr;
  r->pendingLength = 0;
  r->reserved = 0;
  if (!error && bytes < asked) error = FILE_IO_SHORT_READ;
  r->lastError = error;
  r->lastBytes = bytes;
  if (error) {
    failChain(r, error);
    return;
  }
  r->bytesDone += bytes;
  if (r->chunksLeft != -1) {
    r->chunksLeft -= 1;
    uint32_t next = 0;
    if (r->chunksLeft > 0) {
      next = FILE_PIECE_BYTES;
    } else if (r->tailBytes) {
      next = r->tailBytes;
      r->tailBytes = 0;
    }
    if (next) {
      if (uint32_t refused = issuePiece(r, r->chainOffset + r->bytesDone, next, old + bytes)) {
        // A refused piece ends the chain through the error callback, so nobody waits
        // for a chain that will never finish.
        fileReportLastError("Error");
        failChain(r, refused);
      }
      return;
    }
  }
  FileDoneFn onDone = r->doneCallback;
  void* doneUser = r->doneUser;
  resetChain(r);
  clearCallbacks(r);
  if (onDone) onDone(r, doneUser);
}

// Common argument checks of the read calls: 0, 2 or 9 (9 after the error box).
int32_t checkRead(FileRecord* r, const void* buffer) {
  if (!r || !buffer || r->fd < 0) return FILE_ERR_ARGUMENT;
  if (r->pendingBuffer) {
    // One read in flight per record: a second would overwrite its state.
    platformSetLastError(EBUSY);
    fileReportLastError("Error");
    return FILE_ERR_READ;
  }
  return FILE_OK;
}

// Waits alertably until the read in flight on r has completed.
void waitForPiece(FileRecord* r) {
  while (r->pendingBuffer) platformSleepEx(PLATFORM_INFINITE, true);
}

} // namespace

// [SECTION] Records

int32_t filePoolInit() {
  std::lock_guard<std::mutex> hold(g_poolGuard);
  indexedPoolInit(g_pool);
  return 1;
}

int32_t fileRecordsUsed() {
  std::lock_guard<std::mutex> hold(g_poolGuard);
  return g_pool.used;
}

void fileRecordRelease(FileRecord* record) {
  if (!record) return;
  if (record->fd >= 0) {
    platformFileClose(record->fd);
    record->fd = -1;
  }
  std::lock_guard<std::mutex> hold(g_poolGuard);
  indexedPoolRelease(g_pool, record);
}

int32_t fileOpen(const char* path, uint32_t* sizeOut, FileRecord** recordOut) {
  if (!pathOk(path)) return FILE_ERR_ARGUMENT;
  FileRecord* r;
  {
    // Cleared under the guard: a release on another thread may renumber this record's
    // poolIndex at any time.
    std::lock_guard<std::mutex> hold(g_poolGuard);
    r = indexedPoolTake(g_pool);
    if (!r) return FILE_ERR_NO_ENTRY_RECORD;
    const int32_t index = r->poolIndex;
    *r = FileRecord{};
    r->poolIndex = index;
  }
  r->fd = -1;
  resetChain(r);
  std::strncpy(r->path, path, FILE_PATH_CHARS - 1);

  uint64_t size = 0;
  {
    ClLockScope hold(g_fileLock);
    r->fd = platformFileOpenRead(path);
    if (r->fd >= 0) {
      size = platformFileSize(r->fd);
      r->bytesPerSector = platformFileBlockSize(r->fd);
    }
  }
  if (r->fd < 0) {
    fileRecordRelease(r);
    return FILE_ERR_OPEN;
  }
  if (size == 0 || size > 0xFFFFFFFFull) {
    // File positions are 32-bit: a file of 4 GiB or more cannot be read whole.
    fileRecordRelease(r);
    return size == 0 ? FILE_ERR_EMPTY : FILE_ERR_OPEN;
  }
  r->fileSize = static_cast<uint32_t>(size);
  if (sizeOut) *sizeOut = r->fileSize;
  if (recordOut) *recordOut = r;
  return FILE_OK;
}

int32_t fileClose(FileRecord* record) {
  if (!record || record->fd < 0) return FILE_ERR_ARGUMENT;
  // The completion still points at this record: let it land before the record is reused.
  waitForPiece(record);
  uint32_t error = platformFileClose(record->fd);
  record->fd = -1;
  int32_t result = FILE_OK;
  if (error) {
    platformSetLastError(error);
    fileReportLastError("Error");
    result = FILE_ERR_CLOSE;
  }
  fileRecordRelease(record);
  return result;
}

// [SECTION] Reads

int32_t fileReadAsync(FileRecord* record, uint32_t offset, uint32_t size, void* buffer) {
  if (size > FILE_PIECE_BYTES) return FILE_ERR_ARGUMENT;
  if (int32_t bad = checkRead(record, buffer)) return bad;
  if (issuePiece(record, offset, size, buffer)) {
    fileReportLastError("Error");
    return FILE_ERR_READ;
  }
  return FILE_OK;
}

int32_t fileReadAsyncChunked(FileRecord* record, uint32_t offset, uint32_t size, void* buffer,
                             FileDoneFn doneCallback, void* doneUser, FileErrorFn errorCallback,
                             void* errorUser) {
  if (int32_t bad = checkRead(record, buffer)) return bad;
  uint32_t first = size;
  if (size > FILE_PIECE_BYTES) {
    record->chunksLeft = static_cast<int32_t>(size / FILE_PIECE_BYTES);
    record->tailBytes = size % FILE_PIECE_BYTES;
    first = FILE_PIECE_BYTES;
  } else {
    resetChain(record);
  }
  record->bytesDone = 0;
  record->chainOffset = offset;
  record->doneCallback = doneCallback;
  record->doneUser = doneUser;
  record->errorCallback = errorCallback;
  record->errorUser = errorUser;
  if (issuePiece(record, offset, first, buffer)) {
    resetChain(record);
    clearCallbacks(record);
    fileReportLastError("Error");
    return FILE_ERR_READ;
  }
  return FILE_OK;
}

int32_t fileReadWait(FileRecord* record, uint32_t offset, uint32_t size, void* buffer) {
  if (int32_t bad = checkRead(record, buffer)) return bad;
  uint8_t* dst = static_cast<uint8_t*>(buffer);
  uint64_t position = offset;
  uint32_t left = size;
  do {
    const uint32_t piece = left > FILE_PIECE_BYTES ? FILE_PIECE_BYTES : left;
    if (position + piece > 0xFFFFFFFFull) return FILE_ERR_READ;
    int32_t result = fileReadAsync(record, static_cast<uint32_t>(position), piece, dst);
    if (result) return result == FILE_ERR_ARGUMENT ? FILE_ERR_ARGUMENT : FILE_ERR_READ;
    waitForPiece(record);
    // A failed or short piece is a failed read, not a success with a partial buffer.
    if (record->lastError || record->lastBytes != piece) return FILE_ERR_READ;
    dst += piece;
    position += piece;
    left -= piece;
  } while (left > 0);
  return FILE_OK;
}

// [SECTION] Others

int32_t fileWriteWhole(const char* path, const void* buffer, uint32_t size) {
  if (!pathOk(path) || (!buffer && size)) return FILE_ERR_WRITE;
  ClLockScope hold(g_fileLock);
  return platformFileWriteWhole(path, buffer, size) ? FILE_OK : FILE_ERR_WRITE;
}

int32_t fileExists(const char* path) {
  if (!pathOk(path)) return 0;
  ClLockScope hold(g_fileLock);
  return platformFileExists(path);
}

void fileSetRetrySleep(FileRetrySleepFn fn) { g_retrySleep = fn ? fn : defaultRetrySleep; }

int32_t fileCreateDirectory(const char16_t* widePath) {
  size_t n = 0;
  if (widePath) {
    while (n < static_cast<size_t>(FILE_PATH_CHARS) && widePath[n]) ++n;
  }
  // The narrowed path is the error box's caption: units above 255 become '_'.
  char caption[FILE_PATH_CHARS] = {};
  if (widePath) narrowFromWide(caption, widePath, sizeof caption);
  if (!widePath || n == 0 || n >= static_cast<size_t>(FILE_PATH_CHARS)) {
    // A cut path would name a different folder.
    platformSetLastError(widePath && n ? ENAMETOOLONG : EINVAL);
    fileReportLastError(caption);
    return FILE_ERR_MKDIR;
  }
  // UTF-8 for the system; a unit takes at most 3 bytes (a pair 4 for its 2 units).
  char path[FILE_PATH_CHARS * 3];
  textWideToUtf8(widePath, path, sizeof path);
  if (platformIsDirectory(path)) return FILE_OK;

  uint32_t error = 0;
  for (int attempt = 0; attempt < 11; ++attempt) {
    if (attempt > 0 && platformIsDirectory(path)) break;
    if (!platformCreateDirectoryChain(path)) error = platformLastError();
    g_retrySleep(attempt == 0 ? 500 : 250);
  }
  if (platformIsDirectory(path)) return FILE_OK;
  platformSetLastError(error ? error : EIO);
  fileReportLastError(caption);
  return FILE_ERR_MKDIR;
}

uint32_t fileReportLastError(const char* caption) {
  const uint32_t error = platformLastError();
  if (error == 0) return 0;
  char text[512];
  std::snprintf(text, sizeof text, "File operation failed with error %d: %s", static_cast<int>(error),
                platformErrorText(error));
  platformFatalMessage(text, caption);
  return error;
}

// [SECTION] Lock

int32_t fileLockCreate() {
  if (g_fileLock) return 1;
  if (!lockCreate(&g_fileLock)) {
    platformFatalMessage("The file lock could not be created.", "Fatal error");
    return 0;
  }
  return 1;
}

void fileLockRelease() { lockRelease(&g_fileLock); }

PlatformMutex* fileLock() { return g_fileLock; }
