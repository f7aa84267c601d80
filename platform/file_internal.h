// Replaceable system calls of the file layer, so tests can inject faults; no promise to
// anyone else.
#pragma once

#include <sys/types.h>

struct PlatformFileSyscalls {
  ssize_t (*write)(int fd, const void* buffer, size_t size);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
};

// The table in use; tests swap entries and put them back with platformFileSyscallsReset.
PlatformFileSyscalls* platformFileSyscalls();
void platformFileSyscallsReset();
