// Worker and job-graph internals, for the job system itself and its tests.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/concurrency/jobs.h"

struct PlatformThread;
struct PlatformSemaphore;

// Worker exit states.
constexpr int32_t WORKER_RUNNING = -1;
constexpr int32_t WORKER_STOPPED = 0;
constexpr int32_t WORKER_FAILED = 1; // thread or semaphore could not be made

// One per worker. The pump writes taskFn/taskData before posting the semaphore and
// clears them after it saw `done`; the worker writes busy, done and exitState. Every
// word another thread reads is atomic.
struct WorkerThread {
  PlatformThread* thread;
  std::atomic<uint64_t> threadId;
  int32_t index;
  PlatformSemaphore* event;
  std::atomic<void*> taskData;
  std::atomic<JobExecuteFn> taskFn;
  std::atomic<int32_t> busy;      // 1 while the worker is not waiting
  std::atomic<int32_t> done;      // 1 after a task ran, until the pump retires it
  std::atomic<int32_t> stop;      // 1 asks the worker to end
  std::atomic<int32_t> exitState; // WORKER_RUNNING, WORKER_STOPPED or WORKER_FAILED
};

struct JobTask {
  void* data;
  JobExecuteFn execute;
  void (*completion)(Job* job); // always jobTaskDone
  WorkerThread* worker;         // null while pending
  Job* job;
};

// The generic function job (type 3): one task calling fn with the three argument areas,
// then callback with the same areas on the pumping thread.
constexpr int32_t FUNCTION_JOB_POOL_SIZE = 64;
constexpr int32_t FUNCTION_JOB_ARG_BYTES = 32;
using FunctionJobFn = void (*)(void* arg1, void* arg2, void* arg3);

struct FunctionJobContext {
  Job* job;
  FunctionJobFn fn;
  FunctionJobFn callback;
  void* reserved;
  alignas(8) uint8_t args[3][FUNCTION_JOB_ARG_BYTES];
  int32_t counterIndex;
  int32_t poolIndex;
};

// Takes a context from the pool (null when all 64 are in use); the finish returns it.
FunctionJobContext* functionJobContextTake();
int32_t functionJobContextsUsed();

void jobTaskDone(Job* job);

// Test views of the job system's state (under the job lock).
int32_t jobPendingCount();
int32_t jobBusyCount();
int32_t jobIdleCount();
int32_t jobListCount();
WorkerThread* workerAt(int32_t index);

// The next workersInit starts this many workers instead of one per logical processor
// (0: back to the processor count).
void workersSetCountOverride(int32_t count);
