// The movie player's state machine, decoding thread and picture queue (see movie.h).
//
// Threads: the decoding thread appends to the queue, the main thread takes from it, both
// under the queue lock. The thread alone reads the in-memory file while it runs; the
// main thread touches the file again only after joining it (movieStop). The thread
// waits, 5 ms at a time, while more than 4 pictures are queued, so decoding runs just
// ahead of display; a stop request ends that wait.

#include <cstdio>
#include <cstring>

#include "foundation/archive/archive.h"
#include "foundation/concurrency/lock.h"
#include "foundation/concurrency/task_thread.h"
#include "foundation/containers/grow_array.h"
#include "foundation/files/paths.h"
#include "media/movie/movie_internal.h"
#include "platform/io.h"

namespace {

constexpr int32_t kMovieStopped = 0;
constexpr int32_t kMoviePlaying = 2;
constexpr int32_t kMovieNeverPlayed = 4;
constexpr int32_t kQueueAhead = 4;   // the thread waits while more than this are queued
constexpr uint32_t kQueueWaitMs = 5;

std::atomic<int32_t> g_state{kMovieStopped};
ThreadHandle g_thread{};
int32_t g_skip = 0;
GrowArray<Dav1dPicture*> g_queue{};
PlatformMutex* g_queueLock = nullptr;
ArchiveOpenEntry* g_entry = nullptr;
MovieMemoryFile g_file;
MovieCounters g_counters{};
bool g_lockstep = false;
constexpr uint32_t kLockstepWaitMs = 1;
constexpr uint32_t kLockstepGiveUpMs = 2000;

bool nameAllowed(const char* name) {
  if (!name) return false;
  if (std::strpbrk(name, "\\/:")) return false;
  return std::strstr(name, "..") == nullptr;
}

int32_t queueDepth() {
  ClLockScope hold(g_queueLock);
  return g_queue.count;
}

Dav1dPicture* takeOldest() {
  ClLockScope hold(g_queueLock);
  if (g_queue.count == 0) return nullptr;
  Dav1dPicture* picture = g_queue.data[0];
  if (g_queue.count > 1) std::memmove(g_queue.data, g_queue.data + 1, sizeof(Dav1dPicture*) * static_cast<size_t>(g_queue.count - 1));
  --g_queue.count;
  g_queue.first = g_queue.count ? g_queue.data : nullptr;
  g_queue.last = g_queue.count ? g_queue.data + g_queue.count - 1 : nullptr;
  return picture;
}

int32_t queuePicture(void* user, Dav1dPicture* picture, int32_t draining) {
  auto* state = static_cast<ThreadState*>(user);
  if (!draining) {
    while (queueDepth() > kQueueAhead && !state->stopRequested.load(std::memory_order_acquire)) {
      platformSleepEx(kQueueWaitMs, true);
    }
  }
  if (state->stopRequested.load(std::memory_order_acquire)) {
    movieReleasePicture(picture);
    return 0;
  }
  int32_t pushed;
  {
    ClLockScope hold(g_queueLock);
    pushed = growArrayPush(&g_queue, picture);
  }
  if (!pushed) movieReleasePicture(picture); // no memory: the picture is skipped
  return 1;
}

// Any failure simply ends the thread; the main thread sees a movie that ends early.
void movieDecodeThread(ThreadState* state, void*) {
  MovieDecodeSink sink;
  sink.user = state;
  sink.picture = queuePicture;
  movieDecode(&g_file, sink, &state->stopRequested, nullptr);
}

} // namespace

int32_t movieInit() {
  g_state.store(kMovieNeverPlayed, std::memory_order_release);
  return 1;
}

int32_t movieState() { return g_state.load(std::memory_order_acquire); }

int32_t moviePlay(const char* name) {
  if (!nameAllowed(name)) return 0;
  char path[PATHS_TEXT_CHARS];
  const int written = std::snprintf(path, sizeof(path), "%sFMV\\%s.ivf", pathsBaseFolder(), name);
  if (written < 0 || written >= static_cast<int>(sizeof(path))) return 0;
  pathNormalise(path);

  // The new file first: a movie that cannot be read leaves the one playing alone.
  ArchiveOpenEntry* entry = nullptr;
  uint32_t size = 0;
  if (archiveOpenEntry(path, &size, &entry) != FILE_OK) return 0;
  if (!archiveEntryPrepare(entry, size, 16, HEAP_SYSTEM_SLOW) || archiveEntryRead(entry, size) != FILE_OK) {
    archiveCloseEntry(entry);
    return 0;
  }
  archiveEntryCloseFile(entry); // the entry and its data stay
  if (g_thread.state || g_entry) movieStop(); // one movie at a time
  if (!lockCreate(&g_queueLock)) {
    archiveCloseEntry(entry);
    return 0;
  }
  g_entry = entry;
  g_file.data = static_cast<const uint8_t*>(entry->data);
  g_file.size = size;
  g_file.position = 0;
  growArrayInit(&g_queue);
  g_counters = MovieCounters{};
  g_thread = ThreadHandle{nullptr, movieDecodeThread, nullptr};
  if (!threadStart(&g_thread)) {
    movieStop();
    g_state.store(kMovieStopped, std::memory_order_release);
    return 0;
  }
  g_state.store(kMoviePlaying, std::memory_order_release);
  g_skip = 0;
  return 1;
}

void movieSetLockstep(int32_t on) { g_lockstep = on != 0; }

namespace {

bool decoderFinished() { return !g_thread.state || g_thread.state->finished.load(std::memory_order_acquire); }

// Lockstep: with the queue empty, each call waits for the decoder's next picture or its end
// (bounded, so a stuck decoder cannot hang the frame loop).
void waitForPicture() {
  for (uint32_t waited = 0; waited < kLockstepGiveUpMs && queueDepth() == 0 && !decoderFinished(); waited += kLockstepWaitMs)
    platformSleepEx(kLockstepWaitMs, true);
}

} // namespace

void movieUpdate(ClTexture* texture) {
  if (g_state.load(std::memory_order_relaxed) != kMoviePlaying) return;
  if (g_lockstep && g_thread.state) waitForPicture();
  if (g_thread.state && decoderFinished()) {
    // The thread has returned: the frame tick's reaping frees it.
    threadDetach(&g_thread);
    g_thread = ThreadHandle{};
  }
  // Lockstep also shows what the finished decoder left queued, at the same pace, so a
  // movie lasts the same number of frames however fast it decoded.
  if (g_thread.state || (g_lockstep && queueDepth() > 0)) {
    // One picture every second call: 30 a second at 60 frames a second.
    if (g_skip) {
      --g_skip;
      return;
    }
    if (Dav1dPicture* picture = takeOldest()) {
      if (movieConvertPicture(picture, texture)) {
        ++g_counters.shown;
      } else {
        ++g_counters.unwritten;
      }
      movieReleasePicture(picture);
    }
    g_skip = 1;
    return;
  }
  // What is still queued is dropped, one picture a call.
  if (Dav1dPicture* picture = takeOldest()) {
    ++g_counters.dropped;
    movieReleasePicture(picture);
  }
  if (queueDepth() == 0) g_state.store(kMovieStopped, std::memory_order_release);
}

void movieStop() {
  if (g_thread.state) {
    threadJoin(&g_thread); // asks the thread to stop and waits, even in its queue wait
    g_thread = ThreadHandle{};
  }
  g_state.store(kMovieStopped, std::memory_order_release);
  if (g_queueLock) lockRelease(&g_queueLock);
  for (int32_t i = 0; i < g_queue.count; ++i) movieReleasePicture(g_queue.data[i]);
  growArrayFree(&g_queue);
  g_file = MovieMemoryFile{};
  if (g_entry) {
    archiveCloseEntry(g_entry);
    g_entry = nullptr;
  }
}

int32_t movieStreamRead(void* buffer, uint32_t length) { return movieFileRead(&g_file, buffer, length); }

// [SECTION] Diagnosis

int32_t movieQueueDepth() { return g_queueLock ? queueDepth() : 0; }

int32_t movieDecoderFinished() {
  return !g_thread.state || g_thread.state->finished.load(std::memory_order_acquire) ? 1 : 0;
}

MovieCounters movieCounters() { return g_counters; }
