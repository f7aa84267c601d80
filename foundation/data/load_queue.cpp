// Load queue state machine (see load_queue.h for the states and their transitions).

#include "foundation/data/load_queue.h"

#include <cstring>
#include <new>

#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"
#include "foundation/memory/heap.h"
#include "platform/io.h"

namespace {

// Drives file loads one request at a time. loadQueueAdd appends requests, and each loadQueueStep
// moves the current one forward according to its state and the one shared signal. Opens, reads and
// closes raise that signal, either at once or from a read completion in an alertable sleep, and
// the next step consumes it. Because the signal does not say which request it belongs to, it is
// cleared whenever the current request is dropped. Step and sweep deliver the callbacks, while
// loadRequestWaitAndFree is the one place that releases a request.
struct QueueState {
  IntrusiveList list;
  LoadRequest* current;
  ArchiveOpenEntry* currentEntry;
  FileRecord* currentFile;
  LoadSignal signal;
};

QueueState g_queue{};

// The link is not the first field of LoadRequest, so a plain cast would be wrong. With an 8-byte
// ops pointer in front, a link at 0x1008 belongs to the request at 0x1000.
LoadRequest* fromLink(ListLink* link) {
  return reinterpret_cast<LoadRequest*>(reinterpret_cast<char*>(link) - offsetof(LoadRequest, link));
}

// There is one slot and no queue: a new signal overwrites the previous one.
void raise(int32_t stage, int32_t code) { g_queue.signal = LoadSignal{stage, 1, code}; }
void clearSignal() { g_queue.signal = LoadSignal{}; }

// Only drops the queue's pointers. The request's own file, entry and state stay as they are, so
// closing remains the caller's job.
void forgetCurrent() {
  g_queue.current = nullptr;
  g_queue.currentEntry = nullptr;
  g_queue.currentFile = nullptr;
  clearSignal();
}

// Sets the state directly without raising a signal; the callback follows on the next step or in
// the sweep.
void fail(LoadRequest* r, int32_t stage, int32_t error) {
  r->failStage = stage;
  r->error = error;
  r->state = LOAD_STATE_FAILED;
}

void closeEntry(LoadRequest* r) {
  if (r->entry) {
    // The file first: its close waits for a read in flight, which writes into the
    // entry's data that archiveCloseEntry frees.
    archiveEntryCloseFile(r->entry);
    archiveCloseEntry(r->entry);
  }
  r->entry = nullptr;
  if (g_queue.current == r) g_queue.currentEntry = nullptr;
}

// Leaves r->data alone, since a loose file's buffer belongs to the request and must outlive the
// file for the done callback.
void closeFile(LoadRequest* r) {
  if (r->file) fileClose(r->file);
  r->file = nullptr;
  if (g_queue.current == r) g_queue.currentFile = nullptr;
}

// Completions of the asynchronous reads (run in alertable sleeps). A request that is no
// longer current (its owner is freeing it) only learns that its read has landed.
void readDone(FileRecord*, void* user) {
  LoadRequest* r = static_cast<LoadRequest*>(user);
  // Cleared before the early return, so that even a cancelled request learns that its read no
  // longer writes into the buffer.
  r->readInFlight = 0;
  if (r->cancelNow || g_queue.current != r) return;
  // A loose request has had its data pointer since the buffer was allocated; an archive request
  // takes it from the entry now.
  if (!r->fromLooseFile && r->entry) r->data = r->entry->data;
  raise(LOAD_SIGNAL_READ_DONE, 0);
}

void readFailed(FileRecord*, uint32_t, void* user) {
  LoadRequest* r = static_cast<LoadRequest*>(user);
  r->readInFlight = 0;
  if (r->cancelNow || g_queue.current != r) return;
  r->failStage = LOAD_FAIL_READ;
  r->error = FILE_ERR_READ;
  raise(LOAD_SIGNAL_FAILED, FILE_ERR_READ);
}

// Both branches leave the opened signal raised on success: the loose one here, the archive one
// inside archiveOpenEntryAsync, which also attaches the entry to the current request. The request
// must therefore be current when this runs.
void stepOpen(LoadRequest* r) {
  clearSignal();
  if (r->fromLooseFile) {
    uint32_t size = 0;
    FileRecord* file = nullptr;
    const int32_t result = fileOpen(r->name, &size, &file);
    if (result != FILE_OK) {
      fail(r, LOAD_FAIL_OPEN, result);
      return;
    }
    r->file = file;
    g_queue.currentFile = file;
    r->size = size;
    raise(LOAD_SIGNAL_OPENED, 0);
  } else {
    int32_t found = 0, isArchive = 0;
    uint32_t size = 0;
    const int32_t result = archiveOpenEntryAsync(r->name, &found, &size, &isArchive);
    if (result != FILE_OK) {
      closeEntry(r);
      fail(r, LOAD_FAIL_OPEN, result);
      return;
    }
  }
  r->state = LOAD_STATE_OPENED;
}

void stepRead(LoadRequest* r) {
  clearSignal();
  if (r->fromLooseFile) {
    r->data = heapAllocAligned(r->heapIndex, r->size, 16);
    if (!r->data) {
      closeFile(r);
      fail(r, LOAD_FAIL_ALLOC, 0);
      return;
    }
    r->state = LOAD_STATE_READING;
    // Set before the read is issued, so that a completion's reset to 0 cannot be overwritten
    // afterwards.
    r->readInFlight = 1;
    const int32_t result = fileReadAsyncChunked(r->file, 0, r->size, r->data, readDone, r, readFailed, r);
    // A read that could not be issued gets no further signal here, so the loose branch closes and
    // fails at once. The archive branch below raises the failed signal instead and lets the next
    // step close the entry.
    if (result != FILE_OK) {
      r->readInFlight = 0;
      closeFile(r);
      fail(r, LOAD_FAIL_READ, result);
    }
    return;
  }
  ArchiveOpenEntry* e = r->entry;
  if (!archiveEntryPrepare(e, r->size, 16, r->heapIndex)) {
    closeEntry(r);
    fail(r, LOAD_FAIL_ALLOC, 0);
    return;
  }
  r->state = LOAD_STATE_READING;
  // The contents are already in memory, so the done signal is raised without any read and the next
  // step continues as if one had landed.
  if (e->state == ARCHIVE_ENTRY_PRELOADED) {
    r->data = e->data;
    raise(LOAD_SIGNAL_READ_DONE, 0);
    return;
  }
  const bool coded = e->info && (e->info->compressed || e->info->encrypted);
  const bool inMemory = e->state == ARCHIVE_ENTRY_READ && e->archive && e->archive->data;
  if (coded || inMemory || e->corrupt) {
    // The archive's read decodes (and checks) what it reads; this costs one waited read
    // from the data file for a coded entry, none for data in memory.
    const int32_t result = archiveEntryRead(e, r->size);
    if (result != FILE_OK) {
      r->failStage = LOAD_FAIL_READ;
      r->error = result;
      raise(LOAD_SIGNAL_FAILED, result);
      return;
    }
    r->data = e->data;
    raise(LOAD_SIGNAL_READ_DONE, 0);
    return;
  }
  // Plain bytes from a file: an asynchronous chained read straight into the entry.
  uint64_t position = 0;
  // The sum is made in 64 bits so that the check below can catch an overflow: base 0xFFFFFF00 plus
  // offset 0x200 gives 0x100000100, which is refused, where 32 bits would wrap to 0x100. An entry
  // in another state is read from position 0.
  if (e->state == ARCHIVE_ENTRY_READ) position = uint64_t{e->archive->baseOffset} + e->info->dataOffset;
  if (position + r->size > 0xFFFFFFFFull || !e->file) {
    r->failStage = LOAD_FAIL_READ;
    r->error = FILE_ERR_READ;
    raise(LOAD_SIGNAL_FAILED, FILE_ERR_READ);
    return;
  }
  r->readInFlight = 1;
  const int32_t result = fileReadAsyncChunked(e->file, static_cast<uint32_t>(position), r->size, e->data, readDone, r,
                                              readFailed, r);
  if (result != FILE_OK) {
    r->readInFlight = 0;
    r->failStage = LOAD_FAIL_READ;
    r->error = result;
    raise(LOAD_SIGNAL_FAILED, result);
  }
}

void callDone(LoadRequest* r) {
  // The flag is set before the call, so a callback that re-enters the queue cannot be called
  // twice. Nothing touches the request after the callback returns, as it may have freed it.
  if (r->doneCalled) return;
  r->doneCalled = 1;
  if (r->done) r->done(r, r->user);
}

void callFail(LoadRequest* r) {
  if (r->failCalled) return;
  r->failCalled = 1;
  if (r->fail) r->fail(r, r->user, r->failStage, r->error);
}

// Forgetting comes first because loadQueuePickCurrent returns an existing current request
// unchanged.
void pickNext() {
  forgetCurrent();
  loadQueuePickCurrent();
}

} // namespace

LoadRequest* loadQueueAdd(const char* path, int32_t heapIndex, int32_t fromLooseFile, LoadDoneFn done, LoadFailFn failFn,
                          void* user) {
  // The length test also bounds the strcpy below: a path that would leave no room for its
  // terminator is refused.
  if (!path || !path[0] || strnlen(path, FILE_PATH_CHARS) >= static_cast<size_t>(FILE_PATH_CHARS)) return nullptr;
  void* block = heapAlloc(heapIndex, sizeof(LoadRequest));
  if (!block) return nullptr;
  // Value initialisation zeroes every field, which makes the state LOAD_STATE_NEW and the pointers
  // null. No I/O starts until a step picks the request.
  LoadRequest* r = new (block) LoadRequest{};
  r->heapIndex = heapIndex;
  std::strcpy(r->name, path);
  r->done = done;
  r->fail = failFn;
  r->user = user;
  r->fromLooseFile = fromLooseFile;
  intrusiveListAppend(&g_queue.list, &r->link);
  r->linked = 1;
  return r;
}

LoadRequest* loadQueuePickCurrent() {
  if (g_queue.current) return g_queue.current;
  // Requests are appended at the tail, so the oldest new one wins. Finished and failed ones may
  // still be linked and are passed over.
  for (ListLink* l = g_queue.list.head; l; l = l->next) {
    LoadRequest* r = fromLink(l);
    if (r->state == LOAD_STATE_NEW) {
      g_queue.current = r;
      return r;
    }
  }
  return nullptr;
}

// A preloaded entry takes five steps from new: open, read, close, take the data, call done. A step
// that finds no signal in a waiting state changes nothing, so calling this repeatedly during a
// read does no harm.
void loadQueueStep() {
  LoadRequest* r = loadQueuePickCurrent();
  if (!r) return;
  LoadSignal& s = g_queue.signal;
  switch (r->state) {
  case LOAD_STATE_NEW: stepOpen(r); break;
  case LOAD_STATE_OPENED:
    if (!s.raised) break;
    if (s.stage != LOAD_SIGNAL_OPENED) {
      r->state = LOAD_STATE_FAILED;
      break;
    }
    stepRead(r);
    break;
  case LOAD_STATE_READING:
    if (!s.raised) break;
    // The stage and error code were stored when the failed signal was raised; only the cleanup and
    // the state change are left.
    if (s.stage != LOAD_SIGNAL_READ_DONE) {
      if (r->fromLooseFile) closeFile(r);
      else closeEntry(r);
      r->state = LOAD_STATE_FAILED;
      break;
    }
    r->state = LOAD_STATE_READ_DONE;
    // A loose file is finished with here, but an archive entry stays open because it owns the
    // data.
    if (r->fromLooseFile) closeFile(r);
    else archiveEntryCloseFile(r->entry);
    raise(LOAD_SIGNAL_CLOSED, 0);
    break;
  case LOAD_STATE_READ_DONE:
    if (!s.raised) break;
    if (s.stage != LOAD_SIGNAL_CLOSED) {
      r->state = LOAD_STATE_FAILED;
      break;
    }
    clearSignal();
    if (!r->fromLooseFile) r->data = r->entry->data;
    r->state = LOAD_STATE_FINISHED;
    break;
  case LOAD_STATE_FINISHED:
    // The request stops being current before its callback runs, so the callback may free it
    // without the queue still pointing to it.
    pickNext();
    callDone(r);
    break;
  case LOAD_STATE_FAILED:
    pickNext();
    callFail(r);
    break;
  default: break;
  }
}

void loadQueueSweep() {
  ListLink* l = g_queue.list.head;
  while (l) {
    // Read in advance, because freeing the request below also destroys its link.
    ListLink* next = l->next;
    LoadRequest* r = fromLink(l);
    if (r->state == LOAD_STATE_FAILED || r->state == LOAD_STATE_CANCELLED || r->state == LOAD_STATE_RELEASED) {
      if (g_queue.current == r) forgetCurrent();
      callFail(r);
      loadRequestWaitAndFree(r);
    }
    l = next;
  }
}

int32_t loadRequestWaitAndFree(LoadRequest* r) {
  if (!r) return 0;
  // Only requests in progress are waited for. The state is tested before each step, so a request
  // that finishes or fails here is freed without the step that would call its callback.
  for (int32_t pass = 0; pass < LOAD_WAIT_PASSES; ++pass) {
    const int32_t st = r->state;
    if (st == LOAD_STATE_NEW || st == LOAD_STATE_FINISHED || st == LOAD_STATE_FAILED || st == LOAD_STATE_CANCELLED) break;
    if (r->cancelNow) break;
    // Read completions run only in alertable sleeps; without them a reading request could not
    // advance.
    platformSleepEx(1, true);
    platformSleepEx(0, true);
    loadQueueStep();
  }
  // The queue must not keep a pointer to the request, whatever its state; the next
  // current one is picked once this one has left the list.
  const bool wasCurrent = g_queue.current == r;
  if (wasCurrent) forgetCurrent();
  // A read still in flight writes into data and reports to the request: cancel it and
  // let it land (closing the file waits for its completion) before anything is freed.
  r->cancelNow = 1;
  // The owner of the data differs: a loose buffer is freed from the request's heap, while an
  // archive entry frees its own data on closing, so freeing r->data there would release it twice.
  if (r->fromLooseFile) {
    closeFile(r);
    heapFree(r->heapIndex, r->data);
  } else {
    closeEntry(r);
  }
  r->data = nullptr;
  heapFree(r->heapIndex, r->extra);
  r->extra = nullptr;
  if (r->linked && g_queue.list.count > 0) intrusiveListRemove(&g_queue.list, &r->link);
  r->linked = 0;
  // Picking any earlier could choose this same request again if it was still new.
  if (wasCurrent) loadQueuePickCurrent();
  r->state = LOAD_STATE_RELEASED;
  // The hook still gets a valid request block, but one already unlinked and stripped of its data
  // and extra buffer.
  if (r->ops && r->ops->destroy) r->ops->destroy(r, 0);
  heapFree(r->heapIndex, r);
  return 1;
}

void loadRequestWaitAndFreeLink(ListLink* link) {
  if (link) loadRequestWaitAndFree(fromLink(link));
}

// Each pass unlinks the head it frees, which is what ends the loop.
void loadQueueShutdown() {
  while (g_queue.list.head) loadRequestWaitAndFreeLink(g_queue.list.head);
  forgetCurrent();
  intrusiveListInit(&g_queue.list);
}

int32_t loadQueueCount() { return g_queue.list.count; }
LoadRequest* loadQueueCurrent() { return g_queue.current; }
const LoadSignal& loadQueueSignal() { return g_queue.signal; }

int32_t archiveOpenEntryAsync(const char* path, int32_t* found, uint32_t* size, int32_t* isArchive) {
  *found = 0;
  ArchiveOpenEntry* e = nullptr;
  uint32_t contentSize = 0;
  const int32_t result = archiveOpenEntry(path, &contentSize, &e);
  if (result != FILE_OK) return result;
  LoadRequest* r = g_queue.current;
  // The entry goes to whichever request is current, whatever path was passed.
  if (!r) {
    // Nothing would own the entry.
    archiveCloseEntry(e);
    return FILE_ERR_ARGUMENT;
  }
  r->entry = e;
  r->size = contentSize;
  g_queue.currentEntry = e;
  *found = 1;
  *size = contentSize;
  *isArchive = e->state != ARCHIVE_ENTRY_LOOSE_FILE;
  // The open is synchronous here (the data file, if any, is open now): the request sees
  // it on its next step.
  raise(LOAD_SIGNAL_OPENED, 0);
  return FILE_OK;
}
