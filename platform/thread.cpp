/*
 * Wraps the C++ threading primitives and the Linux processor information behind opaque structs and
 * plain functions. A started thread lives in a heap PlatformThread, which the caller holds until
 * the join deletes it. Semaphores pair a flag with a mutex and a condition variable, so a post
 * made before the wait is not lost. Failures come back as null or a status value, and the injected
 * start failures take the same null path as a real refusal.
 */
#include "platform/thread.h"
#include "platform/thread_internal.h"

#include "platform/assert.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

// [SECTION] Threads

struct PlatformThread {
  std::thread thread;
};

namespace {
std::atomic<int32_t> gFailStarts{0};
std::atomic<uint64_t> gNextThreadId{1};
thread_local uint64_t tThreadId = 0;
} // namespace

void platformThreadFailNextStarts(int32_t count) { gFailStarts.store(count); }

PlatformThread* platformThreadStart(PlatformThreadFn fn, void* arg) {
  if (!fn) {
    PM_ASSERT(false && "started a thread without a function");
    return nullptr;
  }
  // A failed exchange reloads left, so concurrent starts use up exactly the requested number of
  // failures: with a count of 2, two calls return null and the third goes on. Zero or a negative
  // count skips the loop.
  for (int32_t left = gFailStarts.load(); left > 0;) {
    if (gFailStarts.compare_exchange_weak(left, left - 1)) return nullptr;
  }
  PlatformThread* t = new (std::nothrow) PlatformThread;
  if (!t) return nullptr;
  try {
    // The std::thread constructor reports a refused thread by throwing std::system_error; the
    // catch frees the wrapper and turns that into null.
    t->thread = std::thread(fn, arg);
  } catch (const std::system_error&) {
    delete t;
    return nullptr;
  }
  return t;
}

void platformThreadJoin(PlatformThread* thread) {
  if (!thread) return;
  if (thread->thread.joinable()) thread->thread.join();
  delete thread;
}

uint64_t platformThreadCurrentId() {
  // Zero means this thread has no number yet. The number is drawn on the thread's first call, so
  // ids follow the order of asking, not of starting.
  if (tThreadId == 0) tThreadId = gNextThreadId.fetch_add(1);
  return tThreadId;
}

// [SECTION] Semaphores

struct PlatformSemaphore {
  std::mutex mutex;
  std::condition_variable cv;
  bool posted = false;
};

PlatformSemaphore* platformSemaphoreCreate() { return new (std::nothrow) PlatformSemaphore; }

void platformSemaphoreDestroy(PlatformSemaphore* sem) { delete sem; }

void platformSemaphorePost(PlatformSemaphore* sem) {
  if (!sem) {
    PM_ASSERT(false && "null semaphore");
    return;
  }
  {
    // The flag changes under the mutex so that a waiter cannot test it, miss the post and then
    // sleep. Notifying after the unlock spares the woken thread from blocking on a mutex still
    // held.
    std::lock_guard<std::mutex> lock(sem->mutex);
    sem->posted = true;
  }
  sem->cv.notify_one();
}

void platformSemaphoreWait(PlatformSemaphore* sem) {
  if (!sem) {
    PM_ASSERT(false && "null semaphore");
    return;
  }
  std::unique_lock<std::mutex> lock(sem->mutex);
  // The predicate returns at once for an earlier post and goes back to sleep after a spurious
  // wake-up.
  sem->cv.wait(lock, [sem] { return sem->posted; });
  sem->posted = false;
}

int32_t platformSemaphoreWaitMs(PlatformSemaphore* sem, uint32_t ms) {
  if (!sem) {
    PM_ASSERT(false && "null semaphore");
    return 0;
  }
  std::unique_lock<std::mutex> lock(sem->mutex);
  // The result is the predicate's last value, so a post that lands right at the deadline still
  // counts; with ms 0 this is a poll.
  if (!sem->cv.wait_for(lock, std::chrono::milliseconds(ms), [sem] { return sem->posted; })) return 0;
  sem->posted = false;
  return 1;
}

// [SECTION] Processors

namespace {
bool readSysInt(const char* path, long* out) {
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  bool ok = std::fscanf(f, "%ld", out) == 1;
  std::fclose(f);
  return ok;
}
} // namespace

int32_t cpuCountProcessors(int32_t* logicalOut, int32_t* coresOut) {
  if (logicalOut) *logicalOut = 0;
  if (coresOut) *coresOut = 0;
  long logical = sysconf(_SC_NPROCESSORS_ONLN);
  if (logical < 1) return 1;
  if (logical > 4096) logical = 4096;
  // Cores: distinct (package, core) pairs of the online processors. Offline or missing
  // entries are skipped; an unreadable topology counts every logical processor as a core.
  long configured = sysconf(_SC_NPROCESSORS_CONF);
  // Processor numbers can have gaps: with cpu1 of four offline, three are online, yet the loop
  // must still reach cpu3.
  if (configured < logical) configured = logical;
  if (configured > 4096) configured = 4096;
  std::set<std::pair<long, long>> cores;
  char path[128];
  for (long cpu = 0; cpu < configured; ++cpu) {
    long online = 1;
    std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu%ld/online", cpu);
    // A processor without a readable "online" entry keeps the preset 1 and is counted.
    if (readSysInt(path, &online) && online == 0) continue;
    long package = 0, core = 0;
    std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu%ld/topology/physical_package_id", cpu);
    if (!readSysInt(path, &package)) continue;
    std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu%ld/topology/core_id", cpu);
    if (!readSysInt(path, &core)) continue;
    // Hardware threads of one core share a pair and collapse in the set: (0,0), (0,0), (0,1),
    // (0,1) gives 2 cores.
    cores.insert({package, core});
  }
  if (logicalOut) *logicalOut = static_cast<int32_t>(logical);
  if (coresOut) *coresOut = cores.empty() ? static_cast<int32_t>(logical) : static_cast<int32_t>(cores.size());
  return 0;
}
