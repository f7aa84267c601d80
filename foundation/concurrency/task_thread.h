// Task threads: long one-shot work (profile load and save, atlas building, movie
// decoding) on a dedicated thread of its own.
//
// A started thread's handle sits in the running list (its owner joins it) or, once the
// owner let it go with threadDetach, in the finished list, from which threadsReap (once
// per frame) frees it after its function returned. threadsShutdown joins whatever is
// left. A thread function must return soon after state->stopRequested becomes 1.
//
// Handles are values: the caller keeps its own copy, which stays valid however the lists
// change. Both lists are guarded by the thread lock.
// Results: 1 done / 0 refused or not found (threadListContains: 1 yes / 0 no).
//
// [SECTION] Lists     ThreadList, threadListInit, threadListPush, threadListContains,
//                     threadListRemoveAt, threadListFree
// [SECTION] Threads   threadsInit, threadStart, threadDetach, threadJoin, threadsReap,
//                     threadStateRelease, threadsJoinAll, threadsShutdown, threadLock
#pragma once

#include <atomic>
#include <cstdint>

struct PlatformMutex;
struct ThreadState;
struct ThreadStartRecord;

using ThreadFn = void (*)(ThreadState* state, void* arg);

// Shared between the starter and the thread.
struct ThreadState {
  std::atomic<int32_t> finished;      // set to 1 by the thread, as its last act
  std::atomic<int32_t> stopRequested; // set to 1 when someone joins the thread
  void* arg;
  ThreadFn fn;
  void* reserved;
  ThreadStartRecord* startRecord;
};

// The list element; two handles are equal when all three fields are.
struct ThreadHandle {
  ThreadState* state;
  ThreadFn fn;
  void* arg;
};

// [SECTION] Lists

struct ThreadList {
  ThreadHandle* data;
  int32_t count;
  int32_t capacity;
  ThreadHandle* first; // null when empty
  ThreadHandle* last;  // null when empty
};

// Room for 8 handles from heap 4. Returns 1, or 0 when the block was refused.
int32_t threadListInit(ThreadList* list);
// Appends a copy of *handle. Returns 1, or 0 when the list could not grow.
int32_t threadListPush(ThreadList* list, const ThreadHandle* handle);
// 1 when an equal handle is in the list.
int32_t threadListContains(const ThreadList* list, const ThreadHandle* handle);
// Removes element i (later elements move down); an i outside the list asserts.
void threadListRemoveAt(ThreadList* list, int32_t i);
void threadListFree(ThreadList* list);

// [SECTION] Threads

// Both lists and the thread lock. Returns 1; 0 after a fatal message when either cannot
// be made (the caller ends the process).
int32_t threadsInit();

// Starts handle->fn(state, handle->arg) on a thread of its own and appends the handle to
// the running list. On success handle->state is set and the result is 1. When the
// thread cannot be started the result is 0, handle->state is null and nothing is kept. A
// null handle or fn is a caller's mistake: 0 and an assert.
int32_t threadStart(ThreadHandle* handle);
// Moves the handle from the running list to the finished list: the thread is left to
// finish by itself and threadsReap frees it. Returns 1, or 0 when it was not running.
int32_t threadDetach(const ThreadHandle* handle);
// Sets stopRequested, waits for the thread, removes the handle from whichever list holds
// it and frees the state; handle->state becomes null. Returns 1; 0 for null or for a
// handle that is in neither list (already joined or reaped).
int32_t threadJoin(ThreadHandle* handle);
// Frees every finished-list thread whose function has returned (last element first).
void threadsReap();
// Joins an unfinished thread and frees its start record (the state itself stays).
void threadStateRelease(ThreadState* state);
// Joins every thread of the finished list, then of the running list (last first); the
// lists and the lock stay, so threads may be started and joined again afterwards.
void threadsJoinAll();
// threadsJoinAll, then frees both lists and releases the thread lock.
void threadsShutdown();
// The lock that guards both lists (null before threadsInit).
PlatformMutex* threadLock();
