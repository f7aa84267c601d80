// Loose-file calls. Engine paths keep backslashes; every call here converts them to '/'
// just before it reaches the system. The file system is case-sensitive: a loose file is
// found only under its exact case.
//
// Each call that fails records the errno in the calling thread's last error, which
// platformLastError reads (0: no error).
// Results: 1 done / 0 failed (errno in the thread's last error); descriptors -1 on
// failure; platformFileClose the errno or 0.
//
// [SECTION] Last error   platformLastError, platformSetLastError, platformErrorText
// [SECTION] Paths        platformPathToOs
// [SECTION] Files        platformFileOpenRead, platformFileSize, platformFileClose,
//                        platformFileBlockSize, platformFileExists,
//                        platformFileWriteWhole
// [SECTION] Folders      platformIsDirectory, platformCreateDirectoryChain
#pragma once

#include <cstddef>
#include <cstdint>

// [SECTION] Last error

uint32_t platformLastError();
void platformSetLastError(uint32_t error);
// The system's text for an error code (static storage, never null).
const char* platformErrorText(uint32_t error);

// [SECTION] Paths

// Copies path into out (capacity outSize, always terminated) with every '\' turned into
// '/'. Returns 1, or 0 when the path does not fit (out then holds "").
int32_t platformPathToOs(const char* path, char* out, size_t outSize);

// [SECTION] Files

// Opens an existing file for reading. Returns the descriptor, or -1.
int platformFileOpenRead(const char* path);
// Size of an open file in bytes; 0 when it cannot be read (last error set).
uint64_t platformFileSize(int fd);
// Block size of the volume that holds an open file; 0 when unknown.
uint32_t platformFileBlockSize(int fd);
// Closes a descriptor. 0, or the errno of the failure.
uint32_t platformFileClose(int fd);
// 1 when fopen(path, "rb") succeeds (the stream is closed again at once).
int32_t platformFileExists(const char* path);

// Replaces the file at path with size bytes of buffer so that a crash at any moment
// leaves either the old file or the new one whole: the bytes go to a temporary file
// beside it (path + ".tmp." and a unique suffix), every byte written is counted, the temporary is flushed to
// disk and renamed over path, and the folder is flushed. On failure the temporary is
// removed, path is untouched, and the result is 0 (last error set); 1 on success.
int32_t platformFileWriteWhole(const char* path, const void* buffer, uint32_t size);

// [SECTION] Folders

int32_t platformIsDirectory(const char* path);
// Creates every missing folder of the chain. 1 when path is a folder afterwards.
int32_t platformCreateDirectoryChain(const char* path);
