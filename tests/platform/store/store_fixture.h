// Shared pieces of the store tests: a started service, its messages, and downloads read
// back through the client's own calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/store/store.h"
#include "platform/store/store_db.h"
#include "platform/store/store_internal.h"
#include "tests/support/test_support.h"

namespace storetest {

// A fresh scratch folder, removed with everything in it when the scope ends.
struct ScratchDir {
  explicit ScratchDir(const char* tag) : path(testsupport::makeScratchDir(tag)) {}
  ~ScratchDir() {
    // The error_code overload of remove_all reports a failure instead of throwing; an exception
    // leaving a destructor would end the whole test program.
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  // A copy would hold the same path, and whichever object died first would delete the folder under
  // the other.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string path;
};

// SQLite keeps a ":memory:" database only as long as its connection. A test that needs a file
// overwrites databasePath afterwards, and latencyRuns is passed on unchanged.
inline StoreConfig memoryConfig(int32_t latency = 1) {
  StoreConfig c;
  storeConfigDefaults(&c);
  c.databasePath = ":memory:";
  c.latencyRuns = latency;
  return c;
}

// The service for one scope.
struct Service {
  // A failed storeInit is only recorded in `started`, because a constructor cannot use ASSERT. The
  // destructor calls storeShutdown either way.
  explicit Service(const StoreConfig& config) { started = storeInit(&config) == 1; }
  ~Service() { storeShutdown(); }
  bool started = false;
};

// Collects the service's message lines for one scope.
struct Messages {
  // The sink is a plain function with no context argument, so the lines live in one static list.
  // Every Messages object clears that list when it is made, so an inner scope also drops what an
  // outer one had collected.
  static std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
  }
  static void sink(const char* line) { lines().push_back(line); }
  Messages() {
    lines().clear();
    previous = storeSetMessageSink(sink);
  }
  // Putting the earlier sink back makes scopes nest, provided they end in reverse order of their
  // start.
  ~Messages() { storeSetMessageSink(previous); }
  StoreMessageSink previous;
};

struct Row {
  int32_t rank;
  uint64_t user;
  int32_t score;
  std::vector<int32_t> details;
  bool operator==(const Row& o) const {
    return rank == o.rank && user == o.user && score == o.score && details == o.details;
  }
};

// GoogleTest finds this operator through Row's namespace when a comparison fails. Details appear
// only as a count, to keep long row lists readable.
inline std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{rank " << r.rank << ", user " << r.user << ", score " << r.score << ", " << r.details.size()
            << " details}";
}

struct Downloaded {
  bool delivered = false;
  int32_t ioFailure = 0;
  StoreDownloadResult result{};
  std::vector<Row> rows;
  bool readFailed = false;
};

// Runs inside storeRunCallbacks, with `context` pointing at the local Downloaded in download(). It
// turns the delivered handle into plain rows, so tests compare values and never touch the handle.
inline void onDownloaded(void* context, StoreCall, const void* result, uint32_t size, int32_t ioFailure) {
  auto* d = static_cast<Downloaded*>(context);
  d->delivered = true;
  d->ioFailure = ioFailure;
  EXPECT_EQ(size, sizeof d->result);
  std::memcpy(&d->result, result, sizeof d->result);
  for (int32_t i = 0; i < d->result.count; ++i) {
    StoreLeaderboardEntry e;
    int32_t details[STORE_DETAILS_MAX];
    if (!storeGetDownloadedLeaderboardEntry(d->result.entries, i, &e, details, STORE_DETAILS_MAX)) {
      // Rows read before the failure stay in place, and download() turns the flag into a test
      // failure.
      d->readFailed = true;
      return;
    }
    d->rows.push_back({e.globalRank, e.user, e.score, std::vector<int32_t>(details, details + e.detailCount)});
  }
}

// One download through the client's calls, delivered by as many runs as it takes.
inline Downloaded download(uint64_t board, int32_t request, int32_t a, int32_t b) {
  // The meaning of `a` and `b` follows the request: first and last rank for global, offsets from
  // the current user's rank for around-user.
  Downloaded d;
  StoreCall call = storeDownloadLeaderboardEntries(board, request, a, b);
  // EXPECT is used because ASSERT needs a function returning void. After a refused call the caller
  // therefore gets an undelivered result with no rows.
  EXPECT_NE(call, 0u);
  if (!call) return d;
  EXPECT_EQ(storeBindCallResult(call, STORE_RESULT_SCORES_DOWNLOADED, onDownloaded, &d), 1);
  // The cap of 100 runs turns a callback that never arrives into a failure rather than a hang.
  for (int i = 0; i < 100 && !d.delivered; ++i) storeRunCallbacks();
  EXPECT_TRUE(d.delivered);
  EXPECT_FALSE(d.readFailed);
  return d;
}

struct Uploaded {
  bool delivered = false;
  int32_t ioFailure = 0;
  StoreUploadResult result{};
};

inline void onUploaded(void* context, StoreCall, const void* result, uint32_t size, int32_t ioFailure) {
  auto* u = static_cast<Uploaded*>(context);
  u->delivered = true;
  u->ioFailure = ioFailure;
  EXPECT_EQ(size, sizeof u->result);
  std::memcpy(&u->result, result, sizeof u->result);
}

inline Uploaded upload(uint64_t board, int32_t method, int32_t score, const std::vector<int32_t>& details = {}) {
  Uploaded u;
  StoreCall call = storeUploadLeaderboardScore(board, method, score, details.data(),
                                               static_cast<int32_t>(details.size()));
  EXPECT_NE(call, 0u);
  if (!call) return u;
  EXPECT_EQ(storeBindCallResult(call, STORE_RESULT_SCORE_UPLOADED, onUploaded, &u), 1);
  for (int i = 0; i < 100 && !u.delivered; ++i) storeRunCallbacks();
  EXPECT_TRUE(u.delivered);
  return u;
}

// The board handle of `name` through the service's database.
inline uint64_t boardHandle(const char* name) {
  // Stays 0 when there is no database, so a caller carries on with handle 0 after the recorded
  // failure.
  uint64_t board = 0;
  StoreDb* db = storeTestDatabase();
  EXPECT_NE(db, nullptr);
  if (db) {
    EXPECT_EQ(storeDbBoardByName(db, name, &board), 1);
  }
  return board;
}

} // namespace storetest
