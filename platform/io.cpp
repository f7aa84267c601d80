#include "platform/io.h"
#include "platform/io_internal.h"
#include "platform/file.h"
#include "platform/thread.h"

#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <utility>

// [SECTION] Completion queues
// One queue per thread that ever waited alertably or issued a read. The registry maps
// thread ids to queues; posting holds the registry mutex so a queue cannot disappear
// under a poster (a thread's queue leaves the registry, under that mutex, when it ends).

namespace {

// The layer's own state lives outside the engine's heaps. It is made on first use,
// which may be while the heaps are up (the game's operator new then draws from them),
// and it is still used after they are gone: a thread's queue is destroyed when the
// thread ends, the main thread's at process exit, and the I/O thread is stopped by an
// exit handler.
template <typename T>
struct SystemAllocator {
  using value_type = T;
  SystemAllocator() = default;
  template <typename U>
  SystemAllocator(const SystemAllocator<U>&) {}
  T* allocate(size_t n) {
    if (void* p = std::malloc(n * sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t) { std::free(p); }
  template <typename U>
  bool operator==(const SystemAllocator<U>&) const {
    return true;
  }
};

template <typename T>
T* systemNew() {
  void* p = std::malloc(sizeof(T));
  if (!p) throw std::bad_alloc();
  return new (p) T();
}

template <typename T>
void systemDelete(T* p) {
  if (!p) return;
  p->~T();
  std::free(p);
}

struct CompletionItem {
  PlatformIoCompletion fn;
  void* user;
  uint32_t error;
  uint32_t bytes;
};

struct CompletionQueue {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<CompletionItem, SystemAllocator<CompletionItem>> items;
  bool alerted = false;
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<uint64_t, CompletionQueue*, std::hash<uint64_t>, std::equal_to<uint64_t>,
                     SystemAllocator<std::pair<const uint64_t, CompletionQueue*>>>
      queues;
};

// Never destroyed: threads may end (and unregister) during process exit.
Registry& registry() {
  static Registry* r = systemNew<Registry>();
  return *r;
}

struct QueueOwner {
  CompletionQueue* queue = nullptr;
  uint64_t id = 0;
  ~QueueOwner() {
    if (!queue) return;
    {
      Registry& r = registry();
      std::lock_guard<std::mutex> lock(r.mutex);
      r.queues.erase(id);
    }
    systemDelete(queue);
  }
};

thread_local QueueOwner tQueue;

CompletionQueue* currentQueue() {
  if (!tQueue.queue) {
    tQueue.queue = systemNew<CompletionQueue>();
    tQueue.id = platformThreadCurrentId();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.queues[tQueue.id] = tQueue.queue;
  }
  return tQueue.queue;
}

// Queues a completion (fn set) or an alert (fn null) to a thread; dropped when it ended.
void postToThread(uint64_t threadId, const CompletionItem* item) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.queues.find(threadId);
  if (it == r.queues.end()) return;
  CompletionQueue* q = it->second;
  {
    std::lock_guard<std::mutex> qlock(q->mutex);
    if (item) q->items.push_back(*item);
    else q->alerted = true;
  }
  q->cv.notify_all();
}

// [SECTION] Executors

struct IoRequest {
  int fd;
  uint64_t offset;
  uint32_t size;
  void* buffer;
  PlatformIoCompletion fn;
  void* user;
  uint64_t target;
  uint32_t faultError;
};

std::atomic<PlatformPreadFn> gPread{::pread};

// pread until the whole size is in, the file ends, or a real error (EINTR is retried).
void performRead(const IoRequest& req, uint32_t* error, uint32_t* bytes) {
  *error = 0;
  *bytes = 0;
  if (req.faultError) {
    *error = req.faultError;
    return;
  }
  uint8_t* dst = static_cast<uint8_t*>(req.buffer);
  uint32_t done = 0;
  while (done < req.size) {
    ssize_t n = gPread.load()(req.fd, dst + done, req.size - done, static_cast<off_t>(req.offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = static_cast<uint32_t>(errno);
      break;
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  *bytes = done;
}

void complete(const IoRequest& req) {
  CompletionItem item{req.fn, req.user, 0, 0};
  performRead(req, &item.error, &item.bytes);
  postToThread(req.target, &item);
}

std::atomic<int32_t> gExecutor{PLATFORM_IO_THREAD};
std::atomic<int32_t> gReadsIssued{0};
std::atomic<int32_t> gFaultIndex{-1};
std::atomic<uint32_t> gFaultError{0};
std::atomic<int32_t> gFaultRefuse{0};

// [SECTION] The I/O thread

struct IoThread {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<IoRequest, SystemAllocator<IoRequest>> queue;
  std::thread thread;
  bool running = false;
  bool stop = false;
  bool exitHookSet = false;
};

IoThread& ioThread() {
  static IoThread* t = systemNew<IoThread>(); // never destroyed; joined by platformIoShutdown
  return *t;
}

void ioThreadMain() {
  IoThread& t = ioThread();
  std::unique_lock<std::mutex> lock(t.mutex);
  for (;;) {
    t.cv.wait(lock, [&t] { return t.stop || !t.queue.empty(); });
    if (t.queue.empty()) break; // stop requested and nothing left
    IoRequest req = t.queue.front();
    t.queue.pop_front();
    lock.unlock();
    complete(req);
    lock.lock();
  }
}

void exitHook() { platformIoShutdown(); }

// 0, or an errno when the thread could not be started.
uint32_t ioThreadSubmit(const IoRequest& req) {
  IoThread& t = ioThread();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (!t.running) {
    t.stop = false;
    try {
      t.thread = std::thread(ioThreadMain);
    } catch (const std::system_error&) {
      return EAGAIN;
    }
    t.running = true;
    if (!t.exitHookSet) {
      t.exitHookSet = true;
      std::atexit(exitHook);
    }
  }
  t.queue.push_back(req);
  t.cv.notify_one();
  return 0;
}

} // namespace

uint32_t platformIoRead(int fd, uint64_t offset, uint32_t size, void* buffer,
                        PlatformIoCompletion completion, void* user) {
  if (fd < 0 || !completion || (!buffer && size)) {
    platformSetLastError(fd < 0 ? EBADF : EINVAL);
    return platformLastError();
  }
  IoRequest req{fd, offset, size, buffer, completion, user, platformThreadCurrentId(), 0};
  currentQueue(); // the issuing thread must own a queue before its completion is posted
  int32_t n = gReadsIssued.fetch_add(1);
  if (n == gFaultIndex.load()) {
    if (gFaultRefuse.load()) {
      platformSetLastError(gFaultError.load());
      return gFaultError.load();
    }
    req.faultError = gFaultError.load();
  }
  if (gExecutor.load() == PLATFORM_IO_INLINE) {
    complete(req);
    return 0;
  }
  uint32_t err = ioThreadSubmit(req);
  if (err) platformSetLastError(err);
  return err;
}

void platformIoShutdown() {
  IoThread& t = ioThread();
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!t.running) return;
    t.stop = true;
    t.running = false;
    thread = std::move(t.thread);
  }
  t.cv.notify_all();
  if (thread.joinable()) thread.join();
}

void platformIoSetPread(PlatformPreadFn fn) { gPread.store(fn ? fn : ::pread); }

void platformIoSetExecutor(PlatformIoExecutorKind kind) { gExecutor.store(kind); }

void platformIoInjectFault(int32_t pieceIndex, uint32_t error, int32_t refuse) {
  gFaultIndex.store(-1);
  gReadsIssued.store(0);
  gFaultError.store(error);
  gFaultRefuse.store(refuse);
  gFaultIndex.store(pieceIndex);
}

int32_t platformIoReadsIssued() { return gReadsIssued.load(); }

// [SECTION] Sleep

uint32_t platformSleepEx(uint32_t ms, bool alertable) {
  if (!alertable) {
    if (ms == PLATFORM_INFINITE) {
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return PLATFORM_WAIT_TIMEOUT;
  }
  CompletionQueue* q = currentQueue();
  std::unique_lock<std::mutex> lock(q->mutex);
  auto pred = [q] { return !q->items.empty() || q->alerted; };
  if (ms == PLATFORM_INFINITE) q->cv.wait(lock, pred);
  else if (ms) q->cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
  if (q->items.empty()) {
    if (!q->alerted) return PLATFORM_WAIT_TIMEOUT;
    q->alerted = false;
    return PLATFORM_WAIT_ALERTED;
  }
  // Made only when there is work: an empty deque allocates, and the frame loop's
  // SleepEx(0) must not allocate on idle frames.
  std::deque<CompletionItem, SystemAllocator<CompletionItem>> ready;
  ready.swap(q->items);
  lock.unlock();
  // Completions queued by these routines (the next piece of a chained read under the
  // inline executor) run in a later sleep, as they would on the I/O thread.
  for (const CompletionItem& item : ready) item.fn(item.error, item.bytes, item.user);
  return PLATFORM_WAIT_IO_COMPLETION;
}

void platformIoAttachThread() { currentQueue(); }

void platformAlertThread(uint64_t threadId) { postToThread(threadId, nullptr); }
