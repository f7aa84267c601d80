// The package archive: a table of contents (".mtc") listing entries by name hash and a
// data file (".mdf") holding their stored bytes, optionally zlib-compressed and/or
// AES-128-CBC encrypted; and the one way every asset is read:
//   archiveOpenEntry -> archiveEntryPrepare -> archiveEntryRead -> use data ->
//   archiveCloseEntry (optional files are tested with archiveExists first).
//
//  - Both files are untrusted. The table is checked whole when it is mounted (offsets,
//    counts, ranges, order) and decoded into a side array; a bad table fails the mount
//    and leaves no record. Each entry's sizes and its stored range inside the data are
//    checked when it is opened; a bad entry reads as FILE_ERR_READ.
//  - A failed decryption or inflation, or an inflated size other than contentSize, reads
//    as FILE_ERR_READ: a wrong password or a corrupt stream never passes for success
//    (except that a wrong password cannot be told from the right one for an entry that is
//    encrypted and not compressed: the format carries no check).
//  - The package password is a setting: archiveSetPassword, else the environment
//    variable PELLMORA_PACKAGE_PASSWORD, else the first line of the key file beside the
//    package (AR_win32.key). It is never built in and never written anywhere.
//  - A name found in no mounted archive is opened as a loose file (ARCHIVE_ENTRY_LOOSE_FILE)
//    when it stays below the base folder (pathStaysInBase): a name with a ".." component,
//    a rooted or drive-qualified name is not found (FILE_ERR_OPEN; archiveExists 0), so
//    names read from layouts, atlases, fonts and trees never reach outside it. Names
//    inside a package are compared by hash only. Code that must open a file by a path of
//    its own choosing (absolute, outside the base) calls archiveOpenEntryAbsolute.
//
// Results. The values are fixed by the callers that test them; each call keeps one of
// three forms:
//  - Opening and reading (archiveOpenEntry, archiveOpenEntryAbsolute, archiveEntryRead):
//    a code of foundation/files/file.h, FILE_OK (0) on success, FILE_ERR_* otherwise.
//  - Closing (archiveCloseEntry, archiveEntryCloseFile): ARCHIVE_CLOSED (1), or
//    FILE_ERR_ARGUMENT (2) for a null entry or one that is not open.
//  - Everything else (mount, preload, unmount, prepare, allocate, exists, decrypt):
//    1 done or yes, 0 refused or no.
//
// Record states (ArchiveOpenEntry::state, ARCHIVE_ENTRY_*):
//   PRELOADED   contents lie in the preloaded data (data points into it; nothing owned)
//   READ        contents are read, decoded, into data (owned), from memory or the data file
//   LOOSE_FILE  bound to a loose file
// Transitions: archiveOpenEntry -> any of the three; archiveEntryPrepare may move
// PRELOADED to READ (a size other than contentSize, a flag, or an alignment the data does
// not have); archiveCloseEntry returns the record.
//
// [SECTION] Records   PackageArchive, ArchiveEntryInfo, ArchiveOpenEntry
// [SECTION] Archive   archivePoolInit ... archiveUnmountToc, archiveUnmountAll, archiveFindEntry,
//                     archiveExists
// [SECTION] Entries   archiveOpenEntry ... archiveCloseEntry, archiveEntryCloseFile,
//                     archiveCloseAllEntries
// [SECTION] Cipher    aesKeyFromPassword, aesCbcDecrypt, archiveDecryptEntry
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/containers/grow_array.h"
#include "foundation/files/file.h"

// [SECTION] Records

constexpr int32_t ARCHIVE_RECORD_COUNT = 32;
constexpr int32_t ARCHIVE_ENTRY_RECORD_COUNT = 768;
constexpr int32_t ARCHIVE_MOUNT_REQUEST_COUNT = 128;
constexpr int32_t ARCHIVE_PATH_CHARS = 768;

// ArchiveOpenEntry::state.
constexpr int32_t ARCHIVE_ENTRY_PRELOADED = 0;
constexpr int32_t ARCHIVE_ENTRY_READ = 1;
constexpr int32_t ARCHIVE_ENTRY_LOOSE_FILE = 2;

// archiveCloseEntry and archiveEntryCloseFile on success (failure: FILE_ERR_ARGUMENT).
constexpr int32_t ARCHIVE_CLOSED = 1;

// One entry's decoded info record.
struct ArchiveEntryInfo {
  uint32_t compressed;     // non-zero: the stored bytes are (or begin with) a zlib stream
  uint32_t encrypted;      // non-zero: the stored bytes are AES-128-CBC ciphertext
  uint32_t dataOffset;     // of the stored bytes within the data
  uint32_t contentSize;    // of the contents
  uint32_t compressedSize; // of the zlib stream
  uint32_t storedSize;     // of the ciphertext, a multiple of 16
};

// One decoded table row; the rows are sorted by nameHash (signed).
struct ArchiveTocRow {
  int32_t nameHash;
  ArchiveEntryInfo info;
};

struct ArchiveUnloadCallback {
  void (*callback)(void* user);
  void* user;
};

struct ArchiveOpenEntry;

struct PackageArchive {
  int32_t tocLoaded;
  ArchiveTocRow* toc; // side array decoded from the table image (heap 4)
  int32_t entryCount;
  int32_t dataLoaded;
  uint8_t* data;      // the whole data in memory once preloaded
  uint32_t dataSize;  // bytes of data (0 until known)
  int32_t nameHash;   // nameHash("AR"); -1 while being set up
  GrowArray<ArchiveUnloadCallback> tocUnloadCallbacks;
  GrowArray<ArchiveUnloadCallback> dataUnloadCallbacks;
  int32_t tocHeap;
  int32_t dataHeap;
  char key[16];       // the package password, at most 14 characters, zero filled
  char dataFilePath[ARCHIVE_PATH_CHARS];
  uint32_t baseOffset;     // added to dataOffset when reading the data file
  uint32_t nestedDataSize; // this archive's data as an entry of its parent
  char nestedDataPath[ARCHIVE_PATH_CHARS];
  ArchiveOpenEntry* nestedTocEntry;
  ArchiveOpenEntry* nestedDataEntry;
  int32_t poolIndex;
};

using ArchiveAsyncDoneFn = void (*)(ArchiveOpenEntry* entry, uint32_t contentSize, void* user);
using ArchiveAsyncErrorFn = void (*)(int32_t stage, int32_t code, void* user);

struct ArchiveOpenEntry {
  void* data;     // the contents once read
  void* scratch;  // stored bytes of a coded entry, freed by the read
  int32_t heapIndex;
  int32_t state; // ARCHIVE_ENTRY_*
  FileRecord* file;
  const ArchiveEntryInfo* info;
  PackageArchive* archive;
  ArchiveAsyncDoneFn asyncDone;
  void* asyncDoneUser;
  ArchiveAsyncErrorFn asyncError;
  void* asyncErrorUser;
  uint32_t dataCapacity; // bytes allocated for data (states 1 and 2)
  uint32_t fileSize;     // loose file size (state 2)
  int32_t corrupt;       // the entry's sizes or range do not fit its data: reads give FILE_ERR_READ
  int32_t open;
  int32_t poolIndex;
};

// [SECTION] Archive

// Set up the pools (no record may be in use). Each returns 1.
int32_t archivePoolInit();
int32_t archiveEntryPoolInit();
int32_t archiveMountRequestPoolInit();

// Sets the package password for every later mount (null clears it, so the environment
// and the key file are asked again). The text is copied, never logged.
void archiveSetPassword(const char* password);

// Mounts "AR": AR_win32.mdf / AR_win32.mtc in the base folder, else under "Mag/". 1, or
// 0 with no record left behind (no free record, no table, a read failure, a bad table,
// a coded nested table).
int32_t archiveMount();
// Loads the data of the mounted archive of that name into memory. 1; 0 when there is
// none, the data is already loaded, or it cannot be read (the archive stays mounted
// and entries come from the data file).
int32_t archivePreloadData(int32_t nameHash);
// Each: 1 when a record of that name was found, else 0. The record returns to the pool
// once both its table and its data are gone.
int32_t archiveUnmountToc(int32_t nameHash);
int32_t archiveUnloadData(int32_t nameHash);
int32_t archiveReleaseMountRequest(int32_t nameHash);
// Shut-down: releases every mount request, then unloads the data and unmounts the table
// of every archive still mounted (their unload callbacks run, nested archives close
// their entries). Afterwards no archive record or mount request is in use. Returns the
// number of archive records released.
int32_t archiveUnmountAll();

// The info of the entry with that hash in the first mounted archive (pool order) that
// has it, and that archive; null (and archive null) when none has it.
const ArchiveEntryInfo* archiveFindEntry(int32_t hash, PackageArchive** archive);
// 1 when a mounted archive has an entry for path or a loose file of that path opens (a
// path that leaves the base folder never does); 0 otherwise and for null, empty or 768+
// character paths.
int32_t archiveExists(const char* path);

// [SECTION] Entries

// Opens path (normalised, base folder stripped, hashed) as an entry, else as a loose
// file when the path stays below the base folder. On FILE_OK: *size = contentSize (or the
// loose file's size) and *entry is set. FILE_ERR_ARGUMENT: null, empty or 768+ character
// path; FILE_ERR_NO_ENTRY_RECORD: all 768 records in use; FILE_ERR_OPEN: no entry and no
// loose file (or a loose name that leaves the base folder); otherwise the data file's or
// loose file's fileOpen result.
int32_t archiveOpenEntry(const char* path, uint32_t* size, ArchiveOpenEntry** entry);
// Opens the loose file at path (any path the system takes, absolute ones included) as an
// ARCHIVE_ENTRY_LOOSE_FILE entry without looking in the packages. For paths chosen by code
// (a file the user picked, a tool's argument), never for names read from files. Results as
// archiveOpenEntry's.
int32_t archiveOpenEntryAbsolute(const char* path, uint32_t* size, ArchiveOpenEntry** entry);
// Allocates the buffers for size bytes of contents (size >= contentSize leaves room for
// a terminator) on heapIndex with alignment (a power of two; 0 means 16). A preloaded
// plain entry asked for its contentSize at an alignment its data has gets a pointer
// into the data and no allocation. 1 ready; 0 for a null or closed entry, an alignment
// that is no power of two, or no memory (no buffer left behind).
int32_t archiveEntryPrepare(ArchiveOpenEntry* entry, uint32_t size, uint32_t alignment, int32_t heapIndex);
// Allocates data: the larger of size, contentSize and (encrypted) storedSize. 1 or 0.
int32_t archiveEntryAllocData(ArchiveOpenEntry* entry, int32_t heapIndex, uint32_t size, uint32_t alignment);
// Reads the contents into data (decrypting and inflating as flagged). size is what an
// uncoded entry delivers (at most what the entry holds is copied). FILE_OK;
// FILE_ERR_ARGUMENT null entry; FILE_ERR_NOT_OPEN not open; FILE_ERR_READ the read
// failed, the entry was not prepared, or the stored bytes are bad.
int32_t archiveEntryRead(ArchiveOpenEntry* entry, uint32_t size);
// Frees data (states READ and LOOSE_FILE), closes the file and returns the record.
// ARCHIVE_CLOSED, or FILE_ERR_ARGUMENT for null or an entry that is not open.
int32_t archiveCloseEntry(ArchiveOpenEntry* entry);
// Closes the entry's file (if any) but keeps the record and its data. ARCHIVE_CLOSED, or
// FILE_ERR_ARGUMENT for null or an entry that is not open.
int32_t archiveEntryCloseFile(ArchiveOpenEntry* entry);
// Returns the record to the pool without freeing anything; null ignored (a record that
// is not in use asserts).
void archiveEntryRelease(ArchiveOpenEntry* entry);
// Shut-down, after archiveUnmountAll: closes every entry still open as archiveCloseEntry
// does (buffers freed, file closed, record returned). Returns the number closed. No
// other thread may open or close entries meanwhile.
int32_t archiveCloseAllEntries();
// Opens, prepares (heap 4, alignment 16, contentSize) and reads path. The open entry,
// or null; the caller closes it.
ArchiveOpenEntry* archiveReadWholeEntry(const char* path);
// dataOffset and contentSize of path's entry; 0 and size 0 when there is none.
uint32_t archiveEntryLocation(const char* path, uint32_t* size);

// [SECTION] Cipher

// key = the password's characters (at most 15 used), zero filled; key[15] is always 0.
void aesKeyFromPassword(char key[16], const char* password);
// AES-128-CBC decryption without padding. inputSize must be a multiple of 16. 1 with
// *length = inputSize; 0 on any failure (out untouched). out and input may not overlap.
int32_t aesCbcDecrypt(void* out, uint32_t* length, const void* input, uint32_t inputSize,
                      const uint8_t iv[16], const char key[16]);
// *plain = a new buffer of size bytes from heapIndex holding the plaintext. 1 or 0
// (nothing allocated on 0).
int32_t archiveDecryptEntry(const void* input, uint32_t size, int32_t heapIndex, void** plain,
                            const char key[16], const uint8_t iv[16]);
