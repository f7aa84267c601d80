// Workers and the job graph.
// Cases still wanted: a pending list that cannot grow (needs a refusing heap).
#include "foundation/concurrency/jobs.h"
#include "foundation/concurrency/jobs_internal.h"
#include "platform/io.h"
#include "platform/thread.h"
#include "platform/thread_internal.h"
#include "tests/foundation/memory_environment.h"
#include "tests/support/assert_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// A gate the test opens once; tasks block on it.
struct Gate {
  // Guards open, so the flag and the condition variable stay in step.
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  void wait() {
    std::unique_lock<std::mutex> lock(m);
    // The predicate is tested before sleeping, so a task that arrives after release() passes
    // straight through, and a spurious wakeup goes back to sleep.
    cv.wait(lock, [this] { return open; });
  }
  void release() {
    {
      // The flag changes under the mutex. Otherwise a waiter that had just read false could miss
      // the notification and sleep for good.
      std::lock_guard<std::mutex> lock(m);
      open = true;
    }
    // Several workers may block on one gate, so all of them are woken.
    cv.notify_all();
  }
};

// Gives each test a fresh job system with exactly four workers; the idle and busy counts expected
// below rest on that number.
class JobGraph : public ::testing::Test {
protected:
  void SetUp() override {
    // Must come before jobSystemInit, which starts the workers.
    workersSetCountOverride(4);
    ASSERT_EQ(jobSystemInit(), 1);
  }
  void TearDown() override {
    jobSystemShutdown();
    // The override and the start failures outlive the job system, so they are cleared here to keep
    // them out of the next test.
    workersSetCountOverride(0);
    platformThreadFailNextStarts(0);
  }
};

// [SECTION] Dispatch order and finish

struct LatchedJob {
  Gate gate;
  struct Task {
    LatchedJob* owner;
    int index;
    std::atomic<uint64_t> ranOn{0};
  } tasks[6];
  // Atomic because several workers add to it at the same time.
  std::atomic<int> executed{0};
  int finishes = 0;
  // Starts at -1 so that a finish which never ran differs from one that ran before any task, which
  // would leave 0.
  int executedAtFinish = -1;
  uint64_t finishThread = 0;
};

// Submits tasks 0 to 5 in index order, which fixes the order the dispatch check relies on. Owner
// and index are filled in before the submit, because the execute function reaches the gate through
// them.
void latchedSplit(void* context, Job* job) {
  auto* j = static_cast<LatchedJob*>(context);
  for (int i = 0; i < 6; ++i) {
    j->tasks[i].owner = j;
    j->tasks[i].index = i;
    // A fatal assertion in a helper leaves only the helper, so a failure here is recorded while
    // the calling test carries on.
    ASSERT_EQ(jobSubmitTask(job, &j->tasks[i]), 1);
  }
}
// Holds its worker at the gate so the test can look at a steady state. The count is raised last,
// so a count of 6 means every thread id has been stored.
void latchedExecute(void* data) {
  auto* t = static_cast<LatchedJob::Task*>(data);
  t->owner->gate.wait();
  t->ranOn.store(platformThreadCurrentId());
  t->owner->executed.fetch_add(1);
}
void latchedFinish(void* context) {
  auto* j = static_cast<LatchedJob*>(context);
  ++j->finishes;
  j->executedAtFinish = j->executed.load();
  j->finishThread = platformThreadCurrentId();
}

// Six tasks meet four idle workers: tasks 5, 4, 3 and 2 go to workers 3, 2, 1 and 0, while tasks 1
// and 0 stay pending. The closed gate keeps it that way until the checks are done.
TEST_F(JobGraph, OnePumpStartsTheLastFourSubmittedOnTheLastIdleWorkers) {
  ASSERT_EQ(jobRegisterType(0, JobType{latchedSplit, latchedExecute, latchedFinish}), 1);
  LatchedJob lj;
  Job* job = nullptr;
  ASSERT_EQ(jobCreate(0, &lj, &job), 1); // jobCreate's own pump is the one pump
  EXPECT_EQ(jobBusyCount(), 4);
  EXPECT_EQ(jobPendingCount(), 2);
  EXPECT_EQ(jobIdleCount(), 0);
  // Last in, first out: task 5 went to the last idle worker (3), task 2 to worker 0.
  for (int w = 0; w < 4; ++w) EXPECT_EQ(workerAt(w)->taskData.load(), &lj.tasks[2 + w]) << "worker " << w;
  EXPECT_FALSE(jobIsDone(job));
  EXPECT_EQ(lj.finishes, 0);

  lj.gate.release();
  // Only four tasks have been handed out so far, so the wait also has to get the two pending ones
  // run before it can finish the job.
  ASSERT_EQ(jobWait(job), 1);
  EXPECT_EQ(lj.finishes, 1);
  EXPECT_EQ(lj.executedAtFinish, 6);
  // The finish runs on the thread that waits, which is why the fields it writes can be plain ones.
  EXPECT_EQ(lj.finishThread, platformThreadCurrentId());
  for (auto& t : lj.tasks) EXPECT_NE(t.ranOn.load(), platformThreadCurrentId());
  // A completed wait takes the job off the list, so the job pointer must not be used from here on.
  EXPECT_EQ(jobListCount(), 0);
  EXPECT_EQ(jobIdleCount(), 4);
}

// [SECTION] Many jobs

constexpr int kSumJobs = 1000;
// Sizes the arrays in SumJob and bounds the loops, so split, execute and finish agree on the
// number of parts.
constexpr int kSumTasks = 8;

// Tasks point back into this object, so it must stay at one address from jobCreate until the job
// has been waited for.
struct SumJob {
  struct Task {
    SumJob* owner;
    int index;
  } tasks[kSumTasks];
  int jobIndex;
  int64_t part[kSumTasks]; // plain words written by workers, read by the finish
  int64_t total;
  int finishes;
};

// Adds 1000 remainders modulo 97. For job 0, task 0 that is ten full runs of 0..96, 10 * 4656 =
// 46560, plus 0..29 = 435, giving 46995. Worker and test share this function, so the test checks
// that each part was computed and landed in its own slot, not the arithmetic itself.
int64_t expectedPart(int job, int task) {
  int64_t s = 0;
  for (int k = 0; k < 1000; ++k) s += (static_cast<int64_t>(job) * 31 + task * 7 + k) % 97;
  return s;
}

void sumSplit(void* context, Job* job) {
  auto* s = static_cast<SumJob*>(context);
  for (int i = 0; i < kSumTasks; ++i) {
    s->tasks[i] = {s, i};
    // The result is not checked here; a refused task would leave its part at zero and show up as a
    // wrong total.
    jobSubmitTask(job, &s->tasks[i]);
  }
}
// Each task writes only the slot of its own index, so the workers need no lock between them.
void sumExecute(void* data) {
  auto* t = static_cast<SumJob::Task*>(data);
  t->owner->part[t->index] = expectedPart(t->owner->jobIndex, t->index);
}
void sumFinish(void* context) {
  auto* s = static_cast<SumJob*>(context);
  s->total = 0;
  for (int64_t p : s->part) s->total += p;
  ++s->finishes;
}

TEST_F(JobGraph, ThousandJobsOfEightTasksGiveTheRightSums) {
  ASSERT_EQ(jobRegisterType(1, JobType{sumSplit, sumExecute, sumFinish}), 1);
  // Sized once and never grown, since a reallocation would move the objects that queued tasks
  // point into.
  std::vector<SumJob> sums(kSumJobs);
  std::vector<Job*> jobs(kSumJobs, nullptr);
  for (int j = 0; j < kSumJobs; ++j) {
    sums[j] = SumJob{};
    // Set before jobCreate, because a worker may read it before that call returns.
    sums[j].jobIndex = j;
    ASSERT_EQ(jobCreate(1, &sums[j], &jobs[j]), 1);
  }
  // Jobs stay listed until they are waited for, even those whose tasks have already run.
  EXPECT_EQ(jobListCount(), kSumJobs);
  for (int j = 0; j < kSumJobs; ++j) ASSERT_EQ(jobWait(jobs[j]), 1);
  for (int j = 0; j < kSumJobs; ++j) {
    int64_t want = 0;
    for (int t = 0; t < kSumTasks; ++t) want += expectedPart(j, t);
    ASSERT_EQ(sums[j].total, want) << "job " << j;
    ASSERT_EQ(sums[j].finishes, 1) << "job " << j;
  }
  EXPECT_EQ(jobListCount(), 0);
  EXPECT_EQ(jobPendingCount(), 0);
  EXPECT_EQ(jobBusyCount(), 0);
}

// [SECTION] Failed workers

struct WhereJob {
  // Each element is the data of one task, which stores the id of the thread it ran on there.
  std::atomic<uint64_t> ranOn[3];
  int finishes = 0;
};
void whereSplit(void* context, Job* job) {
  auto* w = static_cast<WhereJob*>(context);
  for (auto& r : w->ranOn) jobSubmitTask(job, &r);
}
void whereExecute(void* data) { static_cast<std::atomic<uint64_t>*>(data)->store(platformThreadCurrentId()); }
void whereFinish(void* context) { ++static_cast<WhereJob*>(context)->finishes; }

struct FailedStartCase {
  const char* name;
  int32_t failed; // of 4 worker starts
  bool inline_;   // tasks run on the waiting thread
};

// Has no SetUp, because each row must arrange its failing starts before the job system is
// initialised.
class JobFailedWorkers : public ::testing::TestWithParam<FailedStartCase> {
protected:
  void TearDown() override {
    jobSystemShutdown();
    workersSetCountOverride(0);
    platformThreadFailNextStarts(0);
  }
};

TEST_P(JobFailedWorkers, WaitCompletesWithWhateverWorkersStarted) {
  // Before: with no live worker jobWait looped forever.
  workersSetCountOverride(4);
  platformThreadFailNextStarts(GetParam().failed);
  ASSERT_EQ(jobSystemInit(), 1);
  // Ends the injected failures once the workers have been started.
  platformThreadFailNextStarts(0);
  EXPECT_EQ(jobIdleCount(), 4 - GetParam().failed); // failed workers never get a task
  for (int i = 0; i < 4; ++i) {
    // The failures hit the first starts: with 3 of 4 failing, workers 0 to 2 are marked failed and
    // worker 3 lives.
    EXPECT_EQ(workerAt(i)->exitState.load() == WORKER_FAILED, i < GetParam().failed) << "worker " << i;
  }
  ASSERT_EQ(jobRegisterType(2, JobType{whereSplit, whereExecute, whereFinish}), 1);
  WhereJob w;
  Job* job = nullptr;
  ASSERT_EQ(jobCreate(2, &w, &job), 1);
  ASSERT_EQ(jobWait(job), 1);
  EXPECT_EQ(w.finishes, 1);
  // With no live worker the waiting thread runs all three tasks itself; with one alive, that
  // worker runs them all.
  for (auto& r : w.ranOn) EXPECT_EQ(r.load() == platformThreadCurrentId(), GetParam().inline_);
}

INSTANTIATE_TEST_SUITE_P(Rows, JobFailedWorkers,
                         ::testing::Values(FailedStartCase{"noneAlive", 4, true},
                                           FailedStartCase{"oneAlive", 3, false}),
                         [](const ::testing::TestParamInfo<FailedStartCase>& i) { return std::string(i.param.name); });

// [SECTION] Edges

int g_emptyFinishes = 0;
void emptySplit(void*, Job*) {}
void countingFinish(void*) { ++g_emptyFinishes; }

// Counts caller mistakes as it goes: two from the null wait and null submit, then five from the
// refused creates and registrations, making seven. Asking whether a null job is done adds none.
TEST_F(JobGraph, NullsAndBadTypesAreRefused) {
  testsupport::ScopedAssertCounter asserts;
  EXPECT_EQ(jobWait(nullptr), 0);
  EXPECT_EQ(jobSubmitTask(nullptr, nullptr), 0);
  EXPECT_TRUE(jobIsDone(nullptr)) << "a documented answer, not a mistake";
  EXPECT_EQ(asserts.hitCount(), asserts.expected(2));
  // A marker that is only compared, never dereferenced, to show that a refused create does not
  // write its output.
  Job* job = reinterpret_cast<Job*>(0x1);
  EXPECT_EQ(jobCreate(-1, nullptr, &job), 0);
  EXPECT_EQ(jobCreate(JOB_TYPE_COUNT, nullptr, &job), 0);
  EXPECT_EQ(job, reinterpret_cast<Job*>(0x1)); // untouched on refusal
  EXPECT_EQ(jobCreate(0, nullptr, nullptr), 0);
  EXPECT_EQ(jobRegisterType(JOB_TYPE_FUNCTION, JobType{}), 0);
  EXPECT_EQ(jobRegisterType(8, JobType{}), 0);
  EXPECT_EQ(asserts.hitCount(), asserts.expected(7));
  EXPECT_EQ(jobListCount(), 0);
}

TEST_F(JobGraph, WaitingTwiceIsRefusedWithoutTouchingTheFreedJob) {
  ASSERT_EQ(jobRegisterType(5, JobType{emptySplit, nullptr, nullptr}), 1);
  Job* job = nullptr;
  ASSERT_EQ(jobCreate(5, nullptr, &job), 1);
  ASSERT_EQ(jobWait(job), 1);
  // Opened after the first, valid wait, so only the second one is counted.
  testsupport::ScopedAssertCounter asserts;
  // The pointer is dead: under the address sanitizer a read through it would be reported.
  EXPECT_EQ(jobWait(job), 0);
  EXPECT_EQ(asserts.hitCount(), asserts.expected(1));
  EXPECT_EQ(jobListCount(), 0);
}

// With no task there is no last task to trigger the finish, so the counter stays 0. The job still
// has to be waited for like any other.
TEST_F(JobGraph, ASplitThatSubmitsNothingIsDoneAtOnceWithoutItsFinish) {
  g_emptyFinishes = 0;
  ASSERT_EQ(jobRegisterType(5, JobType{emptySplit, nullptr, countingFinish}), 1);
  Job* job = nullptr;
  ASSERT_EQ(jobCreate(5, nullptr, &job), 1);
  EXPECT_TRUE(jobIsDone(job));
  EXPECT_EQ(jobWait(job), 1);
  EXPECT_EQ(g_emptyFinishes, 0);
}

// [SECTION] Function job

struct FnRecord {
  int calls = 0;
  int callbacks = 0;
  uint64_t callbackThread = 0;
};
// Global because the callback receives only the three argument pointers and no context of the
// test's.
FnRecord g_fn;

// Reads two integers from the first two argument blocks and writes their sum to the third. memcpy
// is used because the blocks are untyped memory.
void fnBody(void* a1, void* a2, void* a3) {
  int32_t x, y;
  memcpy(&x, a1, 4);
  memcpy(&y, a2, 4);
  int32_t sum = x + y;
  memcpy(a3, &sum, 4);
}
void fnCallback(void*, void*, void* a3) {
  int32_t sum;
  memcpy(&sum, a3, 4);
  // Holds the sum read from the third block, here 40 + 2 = 42, not a tally of calls.
  g_fn.calls = sum;
  ++g_fn.callbacks;
  g_fn.callbackThread = platformThreadCurrentId();
}

TEST_F(JobGraph, FunctionJobFinishLeavesTheJobToItsOwner) {
  g_fn = FnRecord{};
  FunctionJobContext* ctx = functionJobContextTake();
  ASSERT_NE(ctx, nullptr);
  int32_t x = 40, y = 2;
  memcpy(ctx->args[0], &x, 4);
  memcpy(ctx->args[1], &y, 4);
  ctx->fn = fnBody;
  ctx->callback = fnCallback;
  Job* job = nullptr;
  ASSERT_EQ(jobCreate(JOB_TYPE_FUNCTION, ctx, &job), 1);
  // Polls instead of waiting, so the pump has to collect the finished task and run the callback on
  // this thread.
  while (!jobIsDone(job)) {
    jobPump();
    platformSleepEx(1, true);
  }
  // Before: the finish freed the job inside the pump, leaving `job` dangling here.
  EXPECT_EQ(jobListCount(), 1);
  EXPECT_EQ(job->completed, 1);
  EXPECT_EQ(g_fn.callbacks, 1);
  EXPECT_EQ(g_fn.calls, 42);
  EXPECT_EQ(g_fn.callbackThread, platformThreadCurrentId());
  // The argument context is already given back at this point, although the job itself is still
  // listed.
  EXPECT_EQ(functionJobContextsUsed(), 0);
  EXPECT_EQ(jobWait(job), 1);
  EXPECT_EQ(jobListCount(), 0);
}

// [SECTION] Shut-down

std::atomic<int> g_slowTaskStarted{0};
std::atomic<int> g_slowTaskEnded{0};
// A null data pointer is accepted for a task; slowExecute ignores its argument.
void slowSplit(void*, Job* job) { jobSubmitTask(job, nullptr); }
// Sets one flag on each side of a sleep, so started without ended means the task was cut off or
// not waited for.
void slowExecute(void*) {
  g_slowTaskStarted.store(1);
  platformSleepEx(150, false); // longer than the old shut-down's 100 ms grace
  g_slowTaskEnded.store(1);
}

// Waits until the task has really begun, then shuts down in the middle of its sleep. The ended
// flag can be 1 right afterwards only if the shut-down waited for the worker. TearDown shuts down
// a second time, which must be harmless.
TEST_F(JobGraph, ShutdownJoinsAWorkerStillRunningItsTask) {
  g_slowTaskStarted.store(0);
  g_slowTaskEnded.store(0);
  ASSERT_EQ(jobRegisterType(6, JobType{slowSplit, slowExecute, nullptr}), 1);
  Job* job = nullptr;
  ASSERT_EQ(jobCreate(6, nullptr, &job), 1);
  ASSERT_EQ(jobBusyCount(), 1);
  // A task handed out but not yet begun is dropped by the shut-down; one that is
  // running must be allowed to end.
  while (!g_slowTaskStarted.load()) platformSleepEx(1, false);
  jobSystemShutdown(); // frees the unwaited job too
  EXPECT_EQ(g_slowTaskEnded.load(), 1);
  EXPECT_EQ(workersCount(), 0);
}

} // namespace
