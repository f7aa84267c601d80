// Task-thread internals, for the module and its tests.
#pragma once

#include "foundation/concurrency/task_thread.h"

struct PlatformThread;

struct ThreadStartRecord {
  PlatformThread* thread; // null once joined
  ThreadState* state;
  ThreadFn fn;
  void* arg;
};

// The two lists (read them under threadLock()).
ThreadList* threadRunningList();
ThreadList* threadFinishedList();
