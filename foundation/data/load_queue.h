// Load queue: requests to read a whole file (an archive entry or a loose file) into
// memory, advanced one state per loadQueueStep, with reads that complete in the main
// thread's alertable sleeps. Each request ends with its done or its fail callback
// (each called at most once).
//
// States (LoadRequest::state) and the step that makes each transition:
//   0 new --open--> 1 opened --buffer, read issued--> 2 reading --read done, file
//   closed--> 3 read done --data taken--> 4 finished (done called on the next step)
//   any step --failure--> 5 failed (fail called on the next step or by the sweep)
//   7 cancelled (set by owners only); -1 released (loadRequestWaitAndFree)
//
//  - Coded archive entries (compressed or encrypted) are read through the archive's
//    own read, which decodes them; a failed decode fails the request at stage 3. A raw
//    read never hands out stored bytes as contents.
//  - loadRequestWaitAndFree never frees memory a read is still writing: after its
//    bounded wait it cancels the request and waits for the read's completion.
//  - Main thread only; callbacks run on it.
//  - Results: requests or null; loadRequestWaitAndFree 1 / 0; a failed request reports its
//    stage (LOAD_FAIL_*) and the file layer's code (FILE_ERR_*) through its fail callback;
//    archiveOpenEntryAsync returns a file-layer code.
//
// [SECTION] Records   LoadRequest, LoadSignal
// [SECTION] Queue     loadQueueAdd, loadQueuePickCurrent, loadQueueStep, loadQueueSweep,
//                     loadRequestWaitAndFree, loadQueueShutdown, archiveOpenEntryAsync
#pragma once

#include <cstdint>

#include "foundation/containers/intrusive_list.h"
#include "foundation/files/file.h"

struct ArchiveOpenEntry;

// [SECTION] Records

constexpr int32_t LOAD_STATE_NEW = 0;
constexpr int32_t LOAD_STATE_OPENED = 1;
constexpr int32_t LOAD_STATE_READING = 2;
constexpr int32_t LOAD_STATE_READ_DONE = 3;
constexpr int32_t LOAD_STATE_FINISHED = 4;
constexpr int32_t LOAD_STATE_FAILED = 5;
constexpr int32_t LOAD_STATE_CANCELLED = 7;
constexpr int32_t LOAD_STATE_RELEASED = -1;

constexpr int32_t LOAD_FAIL_ALLOC = 1;
constexpr int32_t LOAD_FAIL_OPEN = 2;
constexpr int32_t LOAD_FAIL_READ = 3;

// Signal stages raised by completions.
constexpr int32_t LOAD_SIGNAL_OPENED = 2;
constexpr int32_t LOAD_SIGNAL_READ_DONE = 3;
constexpr int32_t LOAD_SIGNAL_CLOSED = 4;
constexpr int32_t LOAD_SIGNAL_FAILED = 5;

// Passes of loadRequestWaitAndFree's bounded wait (each ~1 ms of alertable sleep).
constexpr int32_t LOAD_WAIT_PASSES = 60;

struct LoadRequest;

struct LoadRequestOps {
  void (*destroy)(LoadRequest* request, int32_t flags); // called before the free; may be null
};

using LoadDoneFn = void (*)(LoadRequest* request, void* user);
using LoadFailFn = void (*)(LoadRequest* request, void* user, int32_t failStage, int32_t error);

struct LoadRequest {
  const LoadRequestOps* ops;
  ListLink link;
  int32_t heapIndex;       // of the request, a loose file's data and the extra buffer
  void* data;              // the contents once finished
  uint32_t size;
  ArchiveOpenEntry* entry; // archive requests: the entry (it owns data)
  char name[FILE_PATH_CHARS];
  int32_t state;           // LOAD_STATE_*
  int32_t failStage;       // LOAD_FAIL_*
  int32_t error;           // file-layer result code of the failed step
  LoadDoneFn done;
  LoadFailFn fail;
  void* user;
  int32_t doneCalled;
  int32_t failCalled;
  int32_t fromLooseFile;
  void* extra;             // freed with the request
  int32_t extraValue;
  int32_t cancelNow;       // ends loadRequestWaitAndFree's wait at once
  FileRecord* file;        // loose requests: the open file
  int32_t readInFlight;    // 1 from issuing the asynchronous read to its completion
  int32_t linked;
};

struct LoadSignal {
  int32_t stage;
  int32_t raised;
  int32_t code;
};

// [SECTION] Queue

// A new request for path (at most 767 characters) on heapIndex, appended to the queue.
// Null for a bad path or no memory.
LoadRequest* loadQueueAdd(const char* path, int32_t heapIndex, int32_t fromLooseFile, LoadDoneFn done, LoadFailFn fail,
                          void* user);
// The current request: kept when set, else the first request in state 0, else null.
LoadRequest* loadQueuePickCurrent();
// Advances the current request by one state.
void loadQueueStep();
// Frees every request in state 5, 7 or -1 after calling its fail callback (once).
// Finished requests (4) are left for their owner.
void loadQueueSweep();
// Waits (bounded) for the request to settle, then frees it and its data. 1; 0 for null.
int32_t loadRequestWaitAndFree(LoadRequest* request);
// The list-element form of loadRequestWaitAndFree (the queue's free callback).
void loadRequestWaitAndFreeLink(ListLink* link);
// Shut-down: waits for and frees every request.
void loadQueueShutdown();
// Requests in the queue, the current one and the signal (diagnosis and tests).
int32_t loadQueueCount();
LoadRequest* loadQueueCurrent();
const LoadSignal& loadQueueSignal();

// Opens path for the current request as archiveOpenEntry does (entry or loose file) and
// raises the opened signal; the current request takes the entry. 0 with *found = 1,
// *size and *isArchive set; else the archiveOpenEntry result, or 2 when there is no
// current request (*found = 0).
int32_t archiveOpenEntryAsync(const char* path, int32_t* found, uint32_t* size, int32_t* isArchive);
