// Package archive internals: the table image layout, its checker, the folder-based
// mount and pool counts. For the module, the writer library and tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/archive/archive.h"

// Table image (little-endian; offsets count from byte 0 of the file; each offset field
// is 8 bytes: 4 of offset and 4 the reader does not use):
//   header  {u32 entryTableOffset; u32 -; i32 entryCount}
//   table   entryCount x u32 offsets of entry records, by nameHash ascending (signed)
//   entry   {u32 infoOffset; u32 -; i32 nameHash}
//   info    {u32 compressed; u32 encrypted; u32 dataOffset; u32 -; u32 contentSize;
//            u32 compressedSize; u32 storedSize}
constexpr uint32_t ARCHIVE_TOC_HEADER_BYTES = 12;
constexpr uint32_t ARCHIVE_TOC_ENTRY_BYTES = 12;
constexpr uint32_t ARCHIVE_TOC_INFO_BYTES = 28;
// The package file stem: "AR" + "_" + the platform name.
constexpr const char* ARCHIVE_FILE_STEM = "AR_win32";

// entryCount of a table image whose header and entry table lie inside it, else -1.
int32_t archiveTocCount(const uint8_t* image, size_t size);
// Decodes count rows (count from archiveTocCount) into rows, checking that every entry
// and info record lies inside the image and that the hashes ascend (signed). 1 or 0.
int32_t archiveTocDecode(const uint8_t* image, size_t size, ArchiveTocRow* rows, int32_t count);
// 1 when the entry's sizes agree with its flags and its stored bytes
// [dataOffset, dataOffset + stored length) lie within `available` bytes of data.
int32_t archiveEntryInfoValid(const ArchiveEntryInfo& info, uint64_t available);
// Bytes of data the entry's stored bytes take.
uint64_t archiveEntryStoredBytes(const ArchiveEntryInfo& info);

// archiveMount with the package files looked for in `folder` (an engine path ending in
// a separator, or "") instead of the base folder.
int32_t archiveMountFolder(const char* folder);

// Records in use (diagnosis and tests).
int32_t archiveRecordsUsed();
int32_t archiveEntriesUsed();

// The password that later mounts copy: the set one, else the environment variable, else
// the key file in folder. Writes at most outSize - 1 characters (always terminated).
void archiveResolvePassword(const char* folder, char* out, size_t outSize);
