// Worker threads and the job graph.
//
// A job splits a piece of work into tasks; jobPump hands pending tasks to idle workers
// and retires the tasks they finished. Completion and finish code run only on the
// thread that pumps (normally the main thread, once per frame), under the job lock;
// workers run nothing but the tasks' execute functions.
//  - Dispatch is last in, first out: the most recently submitted task goes to the most
//    recently idled worker.
//  - A job lives from jobCreate until its owner's jobWait, which frees it. jobIsDone
//    tests it without waiting.
//  - jobWait blocks (alertably, so file completions of the waiting thread run) until
//    the job is done; when no worker is alive it runs the job's pending tasks itself.
//    It holds the job lock while it waits, so a task's execute must not call into the
//    job system (it would wait for the lock while the lock waits for it).
//  - Results: int32 1 done / 0 refused (each call lists its refusals); jobIsDone answers
//    true/false.
//
// Lifecycle: jobSystemInit (job lock, job list, workersInit, function-job pool) ...
// jobSystemShutdown (workersShutdown joins every worker, then the lists and the lock).
//
// [SECTION] Types       JobType, jobRegisterType
// [SECTION] Start-up    jobSystemInit, jobSystemShutdown, workersInit, workersShutdown,
//                       functionJobPoolInit, workersCount
// [SECTION] Jobs        jobCreate, jobSubmitTask, jobTaskListPush, jobPump, jobIsDone, jobWait
#pragma once

#include <cstdint>

struct PlatformMutex;

// [SECTION] Types

struct Job {
  int32_t type;
  void* context;
  int32_t submitted; // tasks submitted so far
  int32_t completed; // tasks whose completion ran on the pumping thread
  int32_t reserved;
};

using JobSplitFn = void (*)(void* context, Job* job); // submits the job's tasks
using JobExecuteFn = void (*)(void* data);            // runs on a worker
using JobFinishFn = void (*)(void* context);          // runs on the pumping thread

struct JobType {
  JobSplitFn split;
  JobExecuteFn execute;
  JobFinishFn finish;
};

constexpr int32_t JOB_TYPE_COUNT = 8;
constexpr int32_t JOB_TYPE_FUNCTION = 3; // the generic function job; not replaceable

// Installs the functions of job type 0-2 (the renderer's batch jobs) or 4-7. Any of the
// three may be null (a null split submits nothing, a null finish does nothing).
// Returns 1, or 0 for type 3 or a type outside 0-7 (a caller's mistake: asserts).
int32_t jobRegisterType(int32_t type, const JobType& row);

// [SECTION] Start-up

// The job lock, the job list, the workers and the function-job pool. Returns 1; 0 when
// the job lock or a list could not be made (a fatal message has been shown: the caller
// ends the process).
int32_t jobSystemInit();
// Joins every worker and frees the lists (and any job nobody waited for), the function
// job pool and the job lock. Safe to call when not initialised.
void jobSystemShutdown();

// One worker per logical processor (at least one), each asleep on its own binary
// semaphore. A worker whose thread or semaphore could not be made is never given a task.
// Returns 1; 0 when the worker array or the lists cannot be allocated.
int32_t workersInit();
// Stops and joins every worker (a running task is allowed to finish), then frees the
// worker array and the lists.
void workersShutdown();
// Empties the pool of 64 function-job contexts. Returns 1.
int32_t functionJobPoolInit();
// Workers started by workersInit (0 before it or after workersShutdown).
int32_t workersCount();
// The job lock (null before jobSystemInit).
PlatformMutex* jobLock();

// [SECTION] Jobs

// Creates a job of `type` on `context`, runs the type's split (which submits the tasks)
// and pumps. Returns 1 with *jobOut set; 0 for a type outside 0-7 or a null jobOut (both
// assert), or when the job could not be allocated (*jobOut untouched).
int32_t jobCreate(int32_t type, void* context, Job** jobOut);
// Queues one task of `job` with `data` for its type's execute. Returns 1; 0 for a null
// job (asserts) or when the pending list cannot grow (nothing is counted then).
int32_t jobSubmitTask(Job* job, void* data);
// The name later callers use for jobSubmitTask.
inline int32_t jobTaskListPush(Job* job, void* data) { return jobSubmitTask(job, data); }
// Retires finished tasks (running their completions and finishes here) and hands pending
// tasks to idle workers. Does nothing before the workers are up.
void jobPump();
// True for null or when every submitted task has completed.
bool jobIsDone(const Job* job);
// Pumps until the job is done, then frees it (the pointer is dead afterwards). Returns 1;
// 0 for null or a job already waited for (both assert; nothing is read from the pointer).
int32_t jobWait(Job* job);
