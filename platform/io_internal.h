// Read executors and fault injection for tests; no promise to anyone else.
#pragma once

#include <sys/types.h>

#include <cstdint>

enum PlatformIoExecutorKind : int32_t {
  PLATFORM_IO_THREAD = 0, // the I/O thread performs reads (default)
  PLATFORM_IO_INLINE = 1, // the read happens inside platformIoRead; only the completion waits
};

// Selects how later reads are performed (process-wide).
void platformIoSetExecutor(PlatformIoExecutorKind kind);

// Fault injection: the read with that 0-based number, counted from this call, fails with
// error. refuse 1: platformIoRead refuses it (returns error); refuse 0: it is accepted and
// its completion reports error with 0 bytes. pieceIndex -1 turns injection off.
void platformIoInjectFault(int32_t pieceIndex, uint32_t error, int32_t refuse);

// Reads issued since the last platformIoInjectFault (or process start).
int32_t platformIoReadsIssued();

// The read call the executors use (default ::pread); tests swap it to feed interrupted
// and partial reads. Null restores the default.
using PlatformPreadFn = ssize_t (*)(int fd, void* buffer, size_t size, off_t offset);
void platformIoSetPread(PlatformPreadFn fn);
