// Workers and the job graph.
//
// State (all under the job lock, which is recursive: jobCreate and jobWait pump while
// holding it): the pending tasks (taken from the end), the busy tasks with their
// workers, the idle-worker stack (taken from the end), the job list, the type table.
//
// Hand-off with a worker: the pump stores taskFn/taskData and posts the worker's
// semaphore; the worker runs the task, sets `done` and alerts the thread in jobWait (if
// any) so that it wakes without polling; the next pump sees `done`, runs the task's
// completion and puts the worker back on the idle stack.

#include "foundation/concurrency/jobs_internal.h"

#include <new>

#include "foundation/concurrency/heap_array_internal.h"
#include "foundation/concurrency/lock.h"
#include "foundation/containers/indexed_pool.h"
#include "foundation/debug/assert.h"
#include "foundation/memory/heap.h"
#include "platform/fatal.h"
#include "platform/io.h"
#include "platform/thread.h"

// [SECTION] State

namespace {

void functionJobSplit(void* context, Job* job);
void functionJobExecute(void* data);
void functionJobFinish(void* context);

// Rows 4-7 start as do-nothing rows; rows 0-2 belong to the renderer.
JobType g_types[JOB_TYPE_COUNT] = {
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {functionJobSplit, functionJobExecute, functionJobFinish},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
};

PlatformMutex* g_jobLock = nullptr;
std::atomic<int32_t> g_workersUp{0};
bool g_systemUp = false;

HeapArray<JobTask> g_pending{};
HeapArray<JobTask> g_busy{};
HeapArray<WorkerThread*> g_idle{};
HeapArray<Job*> g_jobs{};

WorkerThread* g_workers = nullptr;
int32_t g_workerCount = 0;
int32_t g_coreCount = 0;
int32_t g_countOverride = 0;

// The thread inside jobWait (0: none). Only one thread can be there at a time, since
// jobWait holds the job lock throughout; nested waits on that thread save and restore it.
std::atomic<uint64_t> g_waiter{0};

IndexedPool<FunctionJobContext, FUNCTION_JOB_POOL_SIZE> g_functionJobs;

// [SECTION] Worker thread

void workerThreadProc(void* arg) {
  WorkerThread* w = static_cast<WorkerThread*>(arg);
  w->threadId.store(platformThreadCurrentId());
  w->exitState.store(WORKER_RUNNING);
  if (!w->stop.load()) {
    for (;;) {
      w->busy.store(0);
      platformSemaphoreWait(w->event);
      w->busy.store(1);
      JobExecuteFn fn = w->taskFn.load();
      if (fn) fn(w->taskData.load());
      else if (w->stop.load()) w->exitState.store(WORKER_STOPPED);
      w->done.store(1);
      // Wake a waiter; the alert is kept until its sleep takes it, so none is lost.
      if (uint64_t waiter = g_waiter.load()) platformAlertThread(waiter);
      if (w->stop.load()) break;
    }
  }
  if (w->exitState.load() == WORKER_RUNNING) w->exitState.store(WORKER_STOPPED);
  w->busy.store(0);
}

bool anyWorkerAlive() {
  for (int32_t i = 0; i < g_workerCount; ++i) {
    if (g_workers[i].exitState.load() == WORKER_RUNNING && !g_workers[i].stop.load()) return true;
  }
  return false;
}

void freeLists() {
  heapArrayFree(g_busy);
  heapArrayFree(g_pending);
  heapArrayFree(g_idle);
}

// [SECTION] Function job

void functionJobSplit(void* context, Job* job) {
  auto* ctx = static_cast<FunctionJobContext*>(context);
  ctx->job = job;
  jobSubmitTask(job, ctx);
}

void functionJobExecute(void* data) {
  auto* ctx = static_cast<FunctionJobContext*>(data);
  if (ctx->fn) ctx->fn(ctx->args[0], ctx->args[1], ctx->args[2]);
}

// The job itself is left for its owner's jobWait: freeing it here, inside a pump,
// would leave the owner holding a dead pointer.
void functionJobFinish(void* context) {
  auto* ctx = static_cast<FunctionJobContext*>(context);
  ClLockScope hold(g_jobLock);
  if (ctx->callback) ctx->callback(ctx->args[0], ctx->args[1], ctx->args[2]);
  ctx->job = nullptr;
  indexedPoolRelease(g_functionJobs, ctx);
}

// Runs the pending tasks of `job` on the calling thread (no worker can take them).
void runPendingInline(Job* job) {
  for (int32_t i = g_pending.count - 1; i >= 0; --i) {
    if (i >= g_pending.count || g_pending.data[i].job != job) continue;
    JobTask task = g_pending.data[i];
    heapArrayRemoveAt(g_pending, i);
    if (task.execute) task.execute(task.data);
    task.completion(task.job);
  }
}

} // namespace

// [SECTION] Types

int32_t jobRegisterType(int32_t type, const JobType& row) {
  if (type < 0 || type >= JOB_TYPE_COUNT || type == JOB_TYPE_FUNCTION) {
    PM_ASSERT(false && "job type outside 0-7, or the function-job type 3, which is not replaceable");
    return 0;
  }
  ClLockScope hold(g_jobLock);
  g_types[type] = row;
  return 1;
}

// [SECTION] Workers

void workersSetCountOverride(int32_t count) { g_countOverride = count > 0 ? count : 0; }

int32_t workersInit() {
  if (g_workers) return 1;
  int32_t logical = 0, cores = 0;
  cpuCountProcessors(&logical, &cores);
  g_coreCount = cores > 0 ? cores : 1;
  int32_t count = g_countOverride ? g_countOverride : (logical > 0 ? logical : 1);

  if (!heapArrayInit(g_busy) || !heapArrayInit(g_pending) || !heapArrayInit(g_idle)) {
    freeLists();
    return 0;
  }
  void* block = heapAlloc(HEAP_SYSTEM_SLOW, sizeof(WorkerThread) * static_cast<size_t>(count));
  if (!block) {
    freeLists();
    return 0;
  }
  g_workers = static_cast<WorkerThread*>(block);
  for (int32_t i = 0; i < count; ++i) new (&g_workers[i]) WorkerThread{};
  g_workerCount = count;
  for (int32_t i = 0; i < count; ++i) {
    WorkerThread* w = &g_workers[i];
    w->index = i;
    w->exitState.store(WORKER_RUNNING);
    w->event = platformSemaphoreCreate();
    if (w->event) w->thread = platformThreadStart(workerThreadProc, w);
    if (!w->event || !w->thread) {
      w->exitState.store(WORKER_FAILED);
      continue;
    }
    heapArrayPush(g_idle, w);
  }
  return 1;
}

void workersShutdown() {
  if (!g_workers) return;
  for (int32_t i = 0; i < g_workerCount; ++i) {
    WorkerThread* w = &g_workers[i];
    if (w->thread) {
      // A running task is allowed to finish: the join below waits for it.
      w->taskFn.store(nullptr);
      w->taskData.store(nullptr);
      w->stop.store(1);
      platformSemaphorePost(w->event);
      platformThreadJoin(w->thread);
      w->thread = nullptr;
    } else {
      w->stop.store(1);
    }
    platformSemaphoreDestroy(w->event);
    w->event = nullptr;
  }
  for (int32_t i = 0; i < g_workerCount; ++i) g_workers[i].~WorkerThread();
  heapFree(HEAP_SYSTEM_SLOW, g_workers);
  g_workers = nullptr;
  g_workerCount = 0;
  freeLists();
}

int32_t workersCount() { return g_workerCount; }

int32_t functionJobPoolInit() {
  ClLockScope hold(g_jobLock);
  indexedPoolInit(g_functionJobs);
  return 1;
}

FunctionJobContext* functionJobContextTake() {
  ClLockScope hold(g_jobLock);
  FunctionJobContext* ctx = indexedPoolTake(g_functionJobs);
  if (ctx) {
    int32_t index = ctx->poolIndex;
    *ctx = FunctionJobContext{};
    ctx->poolIndex = index;
  }
  return ctx;
}

int32_t functionJobContextsUsed() {
  ClLockScope hold(g_jobLock);
  return g_functionJobs.used;
}

PlatformMutex* jobLock() { return g_jobLock; }

// [SECTION] Start-up

int32_t jobSystemInit() {
  if (g_systemUp) return 1;
  // Without its lock the job system would run unguarded between the main thread and
  // task threads, so a missing lock is fatal rather than "no locking".
  if (!lockCreate(&g_jobLock)) {
    platformFatalMessage("The job lock could not be created.", "Fatal error");
    return 0;
  }
  if (!heapArrayInit(g_jobs) || !workersInit()) {
    heapArrayFree(g_jobs);
    lockRelease(&g_jobLock);
    platformFatalMessage("The worker threads could not be set up.", "Fatal error");
    return 0;
  }
  g_workersUp.store(1);
  functionJobPoolInit();
  g_systemUp = true;
  return 1;
}

void jobSystemShutdown() {
  if (!g_systemUp) return;
  if (g_workersUp.load()) workersShutdown();
  g_workersUp.store(0);
  {
    ClLockScope hold(g_jobLock);
    for (int32_t i = 0; i < g_jobs.count; ++i) heapFree(HEAP_SYSTEM_SLOW, g_jobs.data[i]);
    heapArrayFree(g_jobs);
    for (int32_t t = 0; t < JOB_TYPE_COUNT; ++t) {
      if (t != JOB_TYPE_FUNCTION) g_types[t] = JobType{nullptr, nullptr, nullptr};
    }
    g_functionJobs.used = 0;
  }
  lockRelease(&g_jobLock);
  g_systemUp = false;
}

// [SECTION] Jobs

void jobTaskDone(Job* job) {
  job->completed += 1;
  if (job->completed == job->submitted) {
    JobFinishFn finish = g_types[job->type].finish;
    if (finish) finish(job->context);
  }
}

int32_t jobCreate(int32_t type, void* context, Job** jobOut) {
  if (type < 0 || type >= JOB_TYPE_COUNT || !jobOut) {
    PM_ASSERT(false && "job type outside 0-7, or no place for the job pointer");
    return 0;
  }
  ClLockScope hold(g_jobLock);
  Job* job = static_cast<Job*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(Job)));
  if (!job) return 0;
  *job = Job{type, context, 0, 0, 0};
  if (!heapArrayPush(g_jobs, job)) {
    heapFree(HEAP_SYSTEM_SLOW, job);
    return 0;
  }
  *jobOut = job;
  if (JobSplitFn split = g_types[type].split) split(context, job);
  jobPump();
  return 1;
}

int32_t jobSubmitTask(Job* job, void* data) {
  if (!job) {
    PM_ASSERT(false && "submitted a task to a null job");
    return 0;
  }
  ClLockScope hold(g_jobLock);
  JobTask task{data, g_types[job->type].execute, jobTaskDone, nullptr, job};
  if (!heapArrayPush(g_pending, task)) return 0;
  job->submitted += 1;
  return 1;
}

void jobPump() {
  if (!g_workersUp.load()) return;
  ClLockScope hold(g_jobLock);
  // (1) Retire finished tasks; their completions may submit more work.
  for (int32_t i = 0; i < g_busy.count;) {
    WorkerThread* w = g_busy.data[i].worker;
    if (!w->done.load()) {
      ++i;
      continue;
    }
    JobTask task = g_busy.data[i];
    w->taskFn.store(nullptr);
    w->taskData.store(nullptr);
    w->done.store(0);
    heapArrayRemoveAt(g_busy, i);
    heapArrayPush(g_idle, w); // cannot fail: the stack once held this worker
    task.completion(task.job);
  }
  // (2) Last pending task to the last idle worker.
  while (g_idle.count > 0 && g_pending.count > 0) {
    if (g_busy.count == g_busy.capacity) {
      // Make room first so a started task is always tracked.
      JobTask probe{};
      if (!heapArrayPush(g_busy, probe)) break;
      --g_busy.count;
    }
    JobTask task = g_pending.data[g_pending.count - 1];
    WorkerThread* w = g_idle.data[g_idle.count - 1];
    --g_pending.count;
    --g_idle.count;
    task.worker = w;
    heapArrayPush(g_busy, task);
    w->taskData.store(task.data);
    w->taskFn.store(task.execute);
    platformSemaphorePost(w->event);
  }
}

bool jobIsDone(const Job* job) {
  if (!job) return true;
  ClLockScope hold(g_jobLock);
  return job->completed == job->submitted;
}

int32_t jobWait(Job* job) {
  if (!job) {
    PM_ASSERT(false && "waited for a null job");
    return 0;
  }
  ClLockScope hold(g_jobLock);
  // A job that is not in the list was waited for (and freed) already: refused before any
  // of its fields is read.
  int32_t listed = -1;
  for (int32_t i = 0; i < g_jobs.count && listed < 0; ++i) {
    if (g_jobs.data[i] == job) listed = i;
  }
  if (listed < 0) {
    PM_ASSERT(false && "waited for a job that was already waited for (or never created)");
    return 0;
  }
  platformIoAttachThread(); // so that no worker's alert is dropped before the first sleep
  const uint64_t previous = g_waiter.exchange(platformThreadCurrentId());
  for (;;) {
    jobPump();
    if (job->completed == job->submitted) break;
    if (!g_workersUp.load() || !anyWorkerAlive()) {
      runPendingInline(job);
      continue;
    }
    // Woken by a worker's alert when a task ends, or by a file completion.
    platformSleepEx(PLATFORM_INFINITE, true);
  }
  g_waiter.store(previous);
  // Pumping may have created or freed other jobs (a nested wait): find it again.
  for (int32_t i = 0; i < g_jobs.count; ++i) {
    if (g_jobs.data[i] == job) {
      heapArrayRemoveAt(g_jobs, i);
      break;
    }
  }
  heapFree(HEAP_SYSTEM_SLOW, job);
  return 1;
}

// [SECTION] Test views

int32_t jobPendingCount() {
  ClLockScope hold(g_jobLock);
  return g_pending.count;
}
int32_t jobBusyCount() {
  ClLockScope hold(g_jobLock);
  return g_busy.count;
}
int32_t jobIdleCount() {
  ClLockScope hold(g_jobLock);
  return g_idle.count;
}
int32_t jobListCount() {
  ClLockScope hold(g_jobLock);
  return g_jobs.count;
}
WorkerThread* workerAt(int32_t index) {
  return index >= 0 && index < g_workerCount ? &g_workers[index] : nullptr;
}
