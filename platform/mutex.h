// Recursive mutexes, the storage behind the engine's pooled locks.
//  - A thread may enter a mutex it already holds; it must leave it as often as it entered
//    (leaving one it does not hold changes nothing and asserts).
//  - platformMutexInit must run before any other call on the record and
//    platformMutexDestroy after the last one; neither allocates.
//  - Results: 1 done / 0 failed (the try-enter: 0 when another thread holds it).
#pragma once

#include <pthread.h>

struct PlatformMutex {
  pthread_mutex_t handle;
};

// Returns 1, or 0 when the system could not set the mutex up (the record is then unusable).
int platformMutexInit(PlatformMutex* mutex);
void platformMutexDestroy(PlatformMutex* mutex);
void platformMutexEnter(PlatformMutex* mutex);
// Returns 1 when the mutex was entered, 0 when another thread holds it.
int platformMutexTryEnter(PlatformMutex* mutex);
void platformMutexLeave(PlatformMutex* mutex);
