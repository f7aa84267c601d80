// Internals of the store service for its own files, tools and tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/store/store.h"

struct StoreDb;

// The persona a new database gives its `me` user: the login name, else "Player".
std::string storeLoginName();

// Queues a callback record as the client would (with the configured latency), so tests
// can deliver what the game never asks for (a stored-statistics answer, another game's
// statistics). 0 when the service is down, the queue is full or size exceeds 64 bytes.
int32_t storeTestQueueCallback(int32_t callbackId, const void* data, uint32_t size);

// Logs the user off (1) or on (0) from now on, as the client does when the connection
// drops or returns.
void storeTestSetOffline(int32_t offline);

// The database, opened now when it was not yet (null when even the fallback failed).
StoreDb* storeTestDatabase();

// Callback runs since storeInit; results and callbacks waiting; entries sets alive.
uint64_t storeTestRuns();
int32_t storeTestPending();
int32_t storeTestLiveEntrySets();

// What the client recorded.
StoreWarningHook storeTestWarningHook();
int32_t storeTestOverlayPosition();

// Where the service's message lines go (one line each, without the line feed); null
// restores stderr. Returns the previous sink.
using StoreMessageSink = void (*)(const char* line);
StoreMessageSink storeSetMessageSink(StoreMessageSink sink);
