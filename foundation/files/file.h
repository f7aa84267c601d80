// Loose files: asynchronous reads whose completions run on the issuing thread, whole-file
// writes, existence tests and directory creation.
//
// Results: every call that can fail in more than one way returns a code of one table
// shared with the package archive (FILE_OK 0 on success, FILE_ERR_* below; the values are
// fixed by the callers that test them). fileExists and the lock calls answer 1 yes / 0 no;
// fileReportLastError returns the system's error number.
//
// Reads are issued on one thread and complete there, inside its alertable sleeps
// (platformSleepEx(ms, true): the frame loop's, fileReadWait's and jobWait's). A record
// is used by one thread at a time. At most two files are open at once.
//
// A chained read (fileReadAsyncChunked) runs from its call through its pieces of at most
// 1 MiB to exactly one callback: doneCallback when every byte arrived, errorCallback on
// the first failed or short piece. Both callbacks are cleared when the chain ends.
//
// [SECTION] Codes      FILE_OK ... FILE_ERR_MKDIR
// [SECTION] Records    FileRecord, filePoolInit, fileOpen, fileClose, fileRecordRelease
// [SECTION] Reads      fileReadAsync, fileReadAsyncChunked, fileReadWait
// [SECTION] Others     fileWriteWhole, fileExists, fileCreateDirectory, fileReportLastError
// [SECTION] Lock       fileLockCreate, fileLockRelease, fileLock
#pragma once

#include <cstdint>

struct PlatformMutex;

// [SECTION] Codes

constexpr int32_t FILE_OK = 0;
constexpr int32_t FILE_ERR_OPEN = 1;            // open failed (or no archive entry of that name)
constexpr int32_t FILE_ERR_ARGUMENT = 2;        // null/empty/overlong path, read over 1 MiB, null record
constexpr int32_t FILE_ERR_NO_ENTRY_RECORD = 3; // no free file record / open-entry record
constexpr int32_t FILE_ERR_READ = 9;            // read refused, failed or short
constexpr int32_t FILE_ERR_WRITE = 10;          // whole-file write failed
constexpr int32_t FILE_ERR_CLOSE = 11;          // close failed
constexpr int32_t FILE_ERR_NOT_OPEN = 12;       // the open-entry record is not open
constexpr int32_t FILE_ERR_EMPTY = 13;          // the file has size 0
constexpr int32_t FILE_ERR_MKDIR = 14;          // the directory still does not exist

constexpr uint32_t FILE_PIECE_BYTES = 1u << 20; // largest single read
constexpr int32_t FILE_PATH_CHARS = 768;        // path buffer; paths are at most 767 characters
constexpr int32_t FILE_RECORD_COUNT = 2;
// Error passed to errorCallback when a piece delivered fewer bytes than asked (the file
// ended first).
constexpr uint32_t FILE_IO_SHORT_READ = 61; // ENODATA

// [SECTION] Records

struct FileRecord;
using FileDoneFn = void (*)(FileRecord* record, void* user);
using FileErrorFn = void (*)(FileRecord* record, uint32_t error, void* user);

struct FileRecord {
  uint32_t position;  // file position of the read in flight (32-bit)
  int fd;             // -1 while closed
  FileDoneFn doneCallback;
  FileErrorFn errorCallback;
  uint32_t fileSize;
  void* pendingBuffer; // destination of the read in flight; null once it completed
  uint32_t pendingLength;
  int32_t reserved;
  uint32_t bytesPerSector; // block size of the volume, recorded at open
  void* doneUser;
  void* errorUser;
  int32_t chunksLeft; // whole pieces still to issue in a chain; -1 when no chain runs
  uint32_t tailBytes; // bytes of the last, partial piece still to issue
  uint32_t bytesDone; // bytes completed so far in the chain
  uint32_t chainOffset; // file position where the chain started
  uint32_t lastError;   // of the last completed read: 0, or the system error
  uint32_t lastBytes;   // bytes the last completed read delivered
  char path[FILE_PATH_CHARS];
  int32_t poolIndex;
};

// Frees every record (start-up; no file may be open). Returns 1.
int32_t filePoolInit();
// Open records (for diagnosis and tests).
int32_t fileRecordsUsed();

// Opens path (engine form: backslashes allowed, exact case) for reading. On FILE_OK writes
// the size and the record; otherwise writes nothing. FILE_ERR_ARGUMENT: null, empty or
// 768+ character path; FILE_ERR_NO_ENTRY_RECORD: both records in use; FILE_ERR_OPEN: the
// file cannot be opened, is a folder, or is 4 GiB or larger (positions are 32-bit);
// FILE_ERR_EMPTY: it is empty.
int32_t fileOpen(const char* path, uint32_t* sizeOut, FileRecord** recordOut);
// Waits for a read in flight (it must have been issued by this thread), closes the file
// and returns the record to the pool. FILE_OK; FILE_ERR_CLOSE when the close failed (after
// the error box); FILE_ERR_ARGUMENT for null or a record that is not open.
int32_t fileClose(FileRecord* record);
// Returns a record to the pool (closing its file if still open); null is ignored, a record
// that is not in use asserts.
void fileRecordRelease(FileRecord* record);

// [SECTION] Reads

// One read of at most 1 MiB at offset into buffer. FILE_OK when issued (its completion
// runs in a later alertable sleep of this thread and calls the record's callbacks, if
// any); FILE_ERR_ARGUMENT for a null record or buffer, a closed record or size over 1 MiB
// (nothing issued); FILE_ERR_READ when the read was refused (a read already in flight,
// offset at or past the end, or the system refused it; after the error box).
int32_t fileReadAsync(FileRecord* record, uint32_t offset, uint32_t size, void* buffer);
// A read of any size as a chain of 1 MiB pieces and a tail, back to back in file and
// buffer. FILE_OK when the first piece was issued; FILE_ERR_ARGUMENT / FILE_ERR_READ as
// for fileReadAsync. The callbacks report the end (exactly one of them runs; either may
// be null).
int32_t fileReadAsyncChunked(FileRecord* record, uint32_t offset, uint32_t size, void* buffer,
                             FileDoneFn doneCallback, void* doneUser, FileErrorFn errorCallback,
                             void* errorUser);
// Reads size bytes in pieces of 1 MiB, waiting alertably for each. FILE_OK when every byte
// arrived; FILE_ERR_READ when a piece was refused, failed or came back short;
// FILE_ERR_ARGUMENT as for fileReadAsync.
int32_t fileReadWait(FileRecord* record, uint32_t offset, uint32_t size, void* buffer);

// [SECTION] Others

// Replaces path with size bytes of buffer atomically (temporary beside it, every byte
// counted, flushed, renamed over it): a failure or crash leaves the old file whole.
// FILE_OK; FILE_ERR_WRITE on any failure (bad path, missing folder, short write...).
int32_t fileWriteWhole(const char* path, const void* buffer, uint32_t size);
// 1 when path opens for binary reading (under the file lock), else 0.
int32_t fileExists(const char* path);
// Creates the folder chain widePath (UTF-16). FILE_OK at once when it already is a folder;
// otherwise tries up to 11 times with alertable sleeps of 500 ms then 250 ms; FILE_ERR_MKDIR
// when it still is not a folder (or the path is 768 units or longer), after the error box
// whose caption is the narrowed path.
int32_t fileCreateDirectory(const char16_t* widePath);
// Shows "File operation failed with error %d: %s" for the calling thread's last system
// error with `caption` and returns the code; 0 (nothing shown) when there is none.
uint32_t fileReportLastError(const char* caption);

// [SECTION] Lock

// The file lock, held around opens and creates only (never during reads). Returns 1; 0
// after a fatal message when no lock could be had (the caller ends the process).
int32_t fileLockCreate();
void fileLockRelease();
PlatformMutex* fileLock();
