// Task threads. A handle moves: threadStart -> running list -> (threadDetach) finished
// list -> threadsReap, or out of either list through threadJoin / threadsShutdown.

#include "foundation/concurrency/task_thread_internal.h"

#include <cstring>
#include <new>

#include "foundation/concurrency/lock.h"
#include "foundation/debug/assert.h"
#include "foundation/memory/heap.h"
#include "platform/fatal.h"
#include "platform/thread.h"

namespace {

// g_threadLock guards both lists. The thread's state stays allocated while a list holds its
// handle; whoever takes the handle out to end the thread also frees the state.
ThreadList g_running{};
ThreadList g_finished{};
PlatformMutex* g_threadLock = nullptr;

// first and last point into data, so they go stale whenever the block is replaced or the count
// changes. Push and remove both finish with this call; an empty list gets null for both.
void fixEnds(ThreadList* list) {
  list->first = list->count ? &list->data[0] : nullptr;
  list->last = list->count ? &list->data[list->count - 1] : nullptr;
}

// Lists hold copies of the caller's handle, so identity is by value. A caller that changes fn or
// arg after threadStart no longer matches its entry, and detach and join then return 0.
bool sameHandle(const ThreadHandle& a, const ThreadHandle& b) {
  return a.state == b.state && a.fn == b.fn && a.arg == b.arg;
}

int32_t indexOf(const ThreadList* list, const ThreadHandle* handle) {
  for (int32_t i = 0; i < list->count; ++i) {
    if (sameHandle(list->data[i], *handle)) return i;
  }
  return -1;
}

void threadTrampoline(void* arg) {
  auto* record = static_cast<ThreadStartRecord*>(arg);
  ThreadState* state = record->state;
  state->fn(state, state->arg);
  // Set only after fn has returned. threadsReap relies on this to join without waiting for the
  // task's work.
  state->finished.store(1);
}

void freeState(ThreadState* state) {
  state->~ThreadState();
  heapFree(HEAP_SYSTEM_SLOW, state);
}

} // namespace

// [SECTION] Lists

int32_t threadListInit(ThreadList* list) {
  if (!list) return 0;
  *list = ThreadList{};
  list->data = static_cast<ThreadHandle*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(ThreadHandle) * 8));
  if (!list->data) return 0;
  list->capacity = 8;
  return 1;
}

int32_t threadListPush(ThreadList* list, const ThreadHandle* handle) {
  if (!list || !handle) return 0;
  if (list->count == list->capacity) {
    // Capacity goes 8, 16, 32; a list emptied by threadListFree has capacity 0 and starts again at
    // 8. A refused block leaves the list as it was.
    const int32_t grown = list->capacity ? list->capacity * 2 : 8;
    auto* bigger = static_cast<ThreadHandle*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(ThreadHandle) * static_cast<size_t>(grown)));
    if (!bigger) return 0;
    if (list->count) std::memcpy(bigger, list->data, sizeof(ThreadHandle) * static_cast<size_t>(list->count));
    heapFree(HEAP_SYSTEM_SLOW, list->data);
    list->data = bigger;
    list->capacity = grown;
  }
  list->data[list->count++] = *handle;
  fixEnds(list);
  return 1;
}

int32_t threadListContains(const ThreadList* list, const ThreadHandle* handle) {
  if (!list || !handle) return 0;
  return indexOf(list, handle) >= 0 ? 1 : 0;
}

void threadListRemoveAt(ThreadList* list, int32_t i) {
  if (!list || i < 0 || i >= list->count) {
    PM_ASSERT(false && "removed a thread-list element that does not exist");
    return;
  }
  // Order is kept by closing the gap: removing i = 1 from 5 elements moves 5 - 1 - 1 = 3 down.
  // Removing the last one moves nothing.
  if (i + 1 < list->count)
    std::memmove(&list->data[i], &list->data[i + 1], sizeof(ThreadHandle) * static_cast<size_t>(list->count - i - 1));
  --list->count;
  fixEnds(list);
}

void threadListFree(ThreadList* list) {
  if (!list) return;
  heapFree(HEAP_SYSTEM_SLOW, list->data);
  *list = ThreadList{};
}

// [SECTION] Threads

int32_t threadsInit() {
  // The lock doubles as the "already initialised" mark, which is why it is created last: a failed
  // attempt leaves it null and a later call starts over.
  if (g_threadLock) return 1;
  if (!threadListInit(&g_running) || !threadListInit(&g_finished)) {
    threadListFree(&g_running);
    threadListFree(&g_finished);
    platformFatalMessage("The thread lists could not be allocated.", "Fatal error");
    return 0;
  }
  // Unlocked lists shared with task threads would corrupt: no lock is fatal.
  if (!lockCreate(&g_threadLock)) {
    threadListFree(&g_running);
    threadListFree(&g_finished);
    platformFatalMessage("The thread lock could not be created.", "Fatal error");
    return 0;
  }
  return 1;
}

PlatformMutex* threadLock() { return g_threadLock; }
ThreadList* threadRunningList() { return &g_running; }
ThreadList* threadFinishedList() { return &g_finished; }

int32_t threadStart(ThreadHandle* handle) {
  if (!handle) {
    PM_ASSERT(false && "started a task thread without a handle");
    return 0;
  }
  // Cleared before anything can fail, so a handle whose start was refused has a null state, and
  // threadDetach and threadJoin turn it away.
  handle->state = nullptr;
  if (!handle->fn) {
    PM_ASSERT(false && "started a task thread without a function");
    return 0;
  }
  // Held until the thread is both listed and running. A new thread that itself calls threadStart
  // or threadDetach waits here until this start is complete.
  ClLockScope hold(g_threadLock);
  void* stateBlock = heapAlloc(HEAP_SYSTEM_SLOW, sizeof(ThreadState));
  auto* record = static_cast<ThreadStartRecord*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(ThreadStartRecord)));
  if (!stateBlock || !record) {
    // Either block may be the one that failed, so both are handed back.
    heapFree(HEAP_SYSTEM_SLOW, stateBlock);
    heapFree(HEAP_SYSTEM_SLOW, record);
    return 0;
  }
  ThreadState* state = new (stateBlock) ThreadState{};
  state->arg = handle->arg;
  state->fn = handle->fn;
  state->startRecord = record;
  *record = ThreadStartRecord{nullptr, state, handle->fn, handle->arg};
  ThreadHandle element{state, handle->fn, handle->arg};
  // Room in the list first, so a started thread is never left untracked.
  if (!threadListPush(&g_running, &element)) {
    heapFree(HEAP_SYSTEM_SLOW, record);
    freeState(state);
    return 0;
  }
  record->thread = platformThreadStart(threadTrampoline, record);
  if (!record->thread) {
    // The lock has been held since the push, so the last element is still the one added above.
    threadListRemoveAt(&g_running, g_running.count - 1);
    heapFree(HEAP_SYSTEM_SLOW, record);
    freeState(state);
    return 0;
  }
  handle->state = state;
  return 1;
}

int32_t threadDetach(const ThreadHandle* handle) {
  if (!handle || !handle->state) return 0;
  ClLockScope hold(g_threadLock);
  int32_t i = indexOf(&g_running, handle);
  if (i < 0) return 0;
  // Pushed to the finished list before leaving the running one: if the push is refused, the handle
  // is still tracked as running. The lock hides the moment when both lists hold it. The thread
  // itself may still be working after this.
  if (!threadListPush(&g_finished, handle)) return 0;
  threadListRemoveAt(&g_running, i);
  return 1;
}

// Ends the thread and frees its start record, but leaves the state block to the caller, which
// follows up with freeState. A null startRecord marks a state already released, so a repeated call
// returns early.
void threadStateRelease(ThreadState* state) {
  if (!state) return;
  ThreadStartRecord* record = state->startRecord;
  if (!record) return;
  // Only a request: nothing here interrupts fn, so the join below lasts until fn returns by
  // itself.
  if (!state->finished.load()) state->stopRequested.store(1);
  if (record->thread) {
    platformThreadJoin(record->thread); // waits without time-out
    record->thread = nullptr;
  }
  // Freed only after the join, because the trampoline reads the record when the thread begins.
  heapFree(HEAP_SYSTEM_SLOW, record);
  state->startRecord = nullptr;
}

namespace {
// Takes the handle out of whichever list holds it (finished first). False when neither
// does: then someone else already owns its end.
bool claimHandle(const ThreadHandle* handle) {
  ClLockScope hold(g_threadLock);
  int32_t i = indexOf(&g_finished, handle);
  if (i >= 0) {
    threadListRemoveAt(&g_finished, i);
    return true;
  }
  if ((i = indexOf(&g_running, handle)) >= 0) {
    threadListRemoveAt(&g_running, i);
    return true;
  }
  return false;
}
} // namespace

// Works on running and detached threads alike, and asks the thread to stop rather than just
// waiting for its natural end. Returns 0 when another caller has already claimed the handle. On
// success the state is freed, so other copies of the handle hold a dead pointer.
int32_t threadJoin(ThreadHandle* handle) {
  if (!handle || !handle->state) return 0;
  // Claimed before the wait, so a reap or a second join cannot free it meanwhile, and
  // the wait happens outside the lock (the thread may itself start or detach threads).
  if (!claimHandle(handle)) return 0;
  ThreadState* state = handle->state;
  state->stopRequested.store(1);
  threadStateRelease(state);
  freeState(state);
  handle->state = nullptr;
  return 1;
}

void threadsReap() {
  ClLockScope hold(g_threadLock);
  // Walks backwards because removal shifts later elements down; those have been visited already,
  // so none is skipped.
  for (int32_t i = g_finished.count - 1; i >= 0; --i) {
    ThreadState* state = g_finished.data[i].state;
    // A detached thread still at work stays listed for a later reap. Joining it here would block
    // with the thread lock held.
    if (!state->finished.load()) continue;
    threadStateRelease(state);
    freeState(state);
    threadListRemoveAt(&g_finished, i);
  }
}

// Takes one handle per pass and looks at both lists afresh each time, so threads started by a task
// during the wait are joined too. Ends when both lists are empty.
void threadsJoinAll() {
  for (;;) {
    ThreadHandle h{};
    {
      ClLockScope hold(g_threadLock);
      ThreadList* list = g_finished.count ? &g_finished : &g_running;
      if (list->count == 0) break;
      // Copied out so that the lock can be dropped before threadJoin waits; a thread that needs
      // the lock to finish would otherwise never end.
      h = list->data[list->count - 1];
    }
    threadJoin(&h);
  }
}

void threadsShutdown() {
  threadsJoinAll();
  {
    ClLockScope hold(g_threadLock);
    threadListFree(&g_finished);
    threadListFree(&g_running);
  }
  // Released last, after the scope above has left it. This also nulls g_threadLock, so threadsInit
  // can set everything up again.
  lockRelease(&g_threadLock);
}
