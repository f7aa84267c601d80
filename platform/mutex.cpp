/*
 * Wraps pthread mutexes set up as recursive and turns pthread results into the header's 1 and 0.
 */
#include "platform/mutex.h"

#include "platform/assert.h"

int platformMutexInit(PlatformMutex* mutex) {
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return 0;
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  const int result = pthread_mutex_init(&mutex->handle, &attr);
  pthread_mutexattr_destroy(&attr);
  return result == 0 ? 1 : 0;
}

void platformMutexDestroy(PlatformMutex* mutex) { pthread_mutex_destroy(&mutex->handle); }

void platformMutexEnter(PlatformMutex* mutex) { pthread_mutex_lock(&mutex->handle); }

// Also succeeds for the thread that already holds the mutex, so each 1 returned here needs a leave
// of its own.
int platformMutexTryEnter(PlatformMutex* mutex) { return pthread_mutex_trylock(&mutex->handle) == 0 ? 1 : 0; }

void platformMutexLeave(PlatformMutex* mutex) {
  const int result = pthread_mutex_unlock(&mutex->handle);
  PM_ASSERT(result == 0 && "left a mutex the calling thread does not hold");
}
