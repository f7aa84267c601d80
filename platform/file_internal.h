// Replaceable system calls of the file layer, so tests can inject faults; no promise to
// anyone else.
#pragma once

#include <sys/types.h>

#include <cstdint>

struct PlatformFileSyscalls {
  ssize_t (*write)(int fd, const void* buffer, size_t size);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
};

// The table in use; tests swap entries and put them back with platformFileSyscallsReset.
PlatformFileSyscalls* platformFileSyscalls();
void platformFileSyscallsReset();

// Opens of files by path so far in the process (platformFileOpenRead and
// platformFileExists, successful or not): tests count the files a load touches.
uint64_t platformFileOpenAttempts();
