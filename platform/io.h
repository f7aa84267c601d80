// Overlapped reads with completion routines, per-thread completion queues and the
// alertable sleep.
//
// A read is issued by one thread and performed elsewhere (the I/O thread) or at once
// (the inline executor); either way its completion routine is queued to the issuing
// thread and runs only inside that thread's alertable sleep, platformSleepEx(ms, true).
// A completion whose issuing thread has ended is dropped.
// Results: platformIoRead 0 or the errno of the refusal; platformSleepEx one of
// PLATFORM_WAIT_*.
//
// [SECTION] Reads        platformIoRead, platformIoShutdown
// [SECTION] Sleep        platformSleepEx, platformIoAttachThread, platformAlertThread
#pragma once

#include <cstdint>

// [SECTION] Reads

// Runs on the issuing thread. error: 0, or the errno of the failed read. bytes: bytes
// transferred, fewer than asked when the file ended first.
typedef void (*PlatformIoCompletion)(uint32_t error, uint32_t bytes, void* user);

// Issues a read of size bytes at offset of fd into buffer. Returns 0 when the read was
// accepted (its completion will be queued exactly once), else the errno of the refusal
// (nothing is queued; platformLastError reads the same code).
uint32_t platformIoRead(int fd, uint64_t offset, uint32_t size, void* buffer,
                        PlatformIoCompletion completion, void* user);

// Stops the I/O thread after the reads already handed to it (their completions are
// queued). The next read starts it again. Also run at process exit.
void platformIoShutdown();

// [SECTION] Sleep

constexpr uint32_t PLATFORM_WAIT_TIMEOUT = 0;
constexpr uint32_t PLATFORM_WAIT_IO_COMPLETION = 0xC0; // one or more completions ran
constexpr uint32_t PLATFORM_WAIT_ALERTED = 0xC1;       // woken by platformAlertThread
constexpr uint32_t PLATFORM_INFINITE = 0xFFFFFFFFu;

// Sleeps ms milliseconds (PLATFORM_INFINITE: no time-out). When alertable, returns early
// as soon as completions are queued for the calling thread (it runs all of them and
// returns PLATFORM_WAIT_IO_COMPLETION) or the thread is alerted. ms 0 with alertable runs
// whatever is queued and returns.
uint32_t platformSleepEx(uint32_t ms, bool alertable);

// Gives the calling thread its completion queue now (a thread gets one on its first
// read or alertable sleep otherwise). An alert or completion sent to a thread without a
// queue is dropped, so a thread that publishes its id for others to alert calls this
// first.
void platformIoAttachThread();

// Ends the current or next alertable sleep of the thread with that platformThreadCurrentId
// (the alert is kept until a sleep consumes it). A thread that has ended is ignored.
void platformAlertThread(uint64_t threadId);
