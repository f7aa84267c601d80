// Threads, binary semaphores and the processor count.
// Results: threads and semaphores or null; platformSemaphoreWaitMs 1 posted / 0 timed
// out; cpuCountProcessors 0 counted / 1 unavailable (the system's convention).
//
// [SECTION] Threads      platformThreadStart, platformThreadJoin, platformThreadCurrentId
// [SECTION] Semaphores   platformSemaphoreCreate, ...Post, ...Wait, ...WaitMs, ...Destroy
// [SECTION] Processors   cpuCountProcessors
#pragma once

#include <cstdint>

// [SECTION] Threads

struct PlatformThread;
typedef void (*PlatformThreadFn)(void* arg);

// Starts fn(arg) on a new thread that runs at once (default stack).
// Returns the thread, or null when it could not be started (nothing runs then; a null fn
// also asserts).
// The thread must be given back exactly once with platformThreadJoin.
PlatformThread* platformThreadStart(PlatformThreadFn fn, void* arg);

// Waits without time-out for the thread to return, then frees it. Null is ignored.
void platformThreadJoin(PlatformThread* thread);

// A small number naming the calling thread for as long as the process lives (never 0,
// never reused). Completion queues and alerts address threads by it.
uint64_t platformThreadCurrentId();

// [SECTION] Semaphores
// A binary semaphore: posting an already posted semaphore leaves it posted once, and a
// wait that returns consumes the post (the behaviour of an auto-reset event).

struct PlatformSemaphore;

// A null semaphore passed to the calls below is refused (wait-ms returns 0) and asserts.
PlatformSemaphore* platformSemaphoreCreate(); // null when out of memory
void platformSemaphoreDestroy(PlatformSemaphore* sem);
void platformSemaphorePost(PlatformSemaphore* sem);
void platformSemaphoreWait(PlatformSemaphore* sem);
// Waits at most ms milliseconds; 1 when the post was consumed, 0 on time-out.
int32_t platformSemaphoreWaitMs(PlatformSemaphore* sem, uint32_t ms);

// [SECTION] Processors

// Counts the online logical processors (sysconf) and the physical cores (distinct
// package and core ids under /sys/devices/system/cpu). Writes both counts (0 when unknown)
// and returns 0; 1 when the logical count is unavailable (both then 0). When the topology
// cannot be read the core count equals the logical count.
int32_t cpuCountProcessors(int32_t* logicalOut, int32_t* coresOut);
