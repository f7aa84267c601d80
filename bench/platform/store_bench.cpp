// The local store's two hot calls on boards of 1k, 10k and 100k entries: a keep-best
// upload that improves the user's score, and the 13 rows around the user, with the user
// at the median and in the top 100, on an in-memory database and on a WAL file
// (synchronous=FULL: every upload commit waits for the disk). Each iteration is the call
// and the callback run that delivers its result.
//
// Arguments: storage (0 memory, 1 file), board size, position (0 median, 1 top 100).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/bench_smoke.h"
#include "platform/store/store.h"
#include "platform/store/store_db.h"
#include "platform/store/store_internal.h"

namespace {

constexpr int32_t kSpacing = 16; // between neighbours' scores: improving by 1 rarely passes one

struct Setup {
  int64_t storage = -1;
  int64_t size = 0;
  uint64_t board = 0;
  std::string file;
};
Setup g_setup;

void dropSetup() {
  storeShutdown();
  if (!g_setup.file.empty()) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((g_setup.file + suffix).c_str());
    rmdir(g_setup.file.substr(0, g_setup.file.rfind('/')).c_str());
  }
  g_setup = {};
}

// The service with a board of `size` other users (scores kSpacing apart); rebuilt only
// when the storage or size changes, so consecutive benchmarks share it.
bool ensureSetup(int64_t storage, int64_t size) {
  if (g_setup.storage == storage && g_setup.size == size && storeIsUp()) return true;
  dropSetup();
  StoreConfig config;
  storeConfigDefaults(&config);
  config.latencyRuns = 1;
  if (storage == 1) {
    char dir[] = "/tmp/pellmora-store-bench-XXXXXX";
    if (!mkdtemp(dir)) return false;
    g_setup.file = std::string(dir) + "/store.sqlite3";
    config.databasePath = g_setup.file.c_str();
  } else {
    config.databasePath = ":memory:";
  }
  if (!storeInit(&config)) return false;
  StoreDb* db = storeTestDatabase();
  if (!db || !storeDbBoardByName(db, STORE_BOARD_ONE_PLAYER, &g_setup.board)) return false;
  if (!storeDbBegin(db)) return false;
  StoreDbUploadOutcome o;
  for (int64_t u = 1; u <= size; ++u) {
    if (!storeDbUpload(db, g_setup.board, static_cast<uint64_t>(u) * 2654435761u, static_cast<int32_t>(u * kSpacing),
                       STORE_UPLOAD_KEEP_BEST, nullptr, 0, &o))
      return false;
  }
  if (!storeDbCommit(db)) return false;
  g_setup.storage = storage;
  g_setup.size = size;
  return true;
}

// Puts the user at the median or at rank 50 and returns his score.
int32_t placeUser(int64_t size, int64_t position, benchmark::State& state) {
  const int64_t rank = position == 0 ? size / 2 : 50;
  const int32_t score = static_cast<int32_t>((size - rank + 1) * kSpacing - kSpacing / 2);
  StoreDbUploadOutcome o;
  if (!storeDbUpload(storeTestDatabase(), g_setup.board, storeGetUserId(), score, STORE_UPLOAD_FORCE, nullptr, 0, &o))
    state.SkipWithError("cannot place the user");
  state.counters["rank"] = o.newRank;
  return score;
}

bool setUp(benchmark::State& state) {
  if (!ensureSetup(state.range(0), state.range(1))) {
    state.SkipWithError("cannot build the board");
    return false;
  }
  return true;
}

void BM_UploadKeepBestImproving(benchmark::State& state) {
  if (!setUp(state)) return;
  int32_t score = placeUser(state.range(1), state.range(2), state);
  for (auto _ : state) {
    StoreCall call = storeUploadLeaderboardScore(g_setup.board, STORE_UPLOAD_KEEP_BEST, ++score, nullptr, 0);
    if (!call) state.SkipWithError("upload refused");
    storeRunCallbacks();
  }
}

void BM_DownloadAroundUser13(benchmark::State& state) {
  if (!setUp(state)) return;
  placeUser(state.range(1), state.range(2), state);
  for (auto _ : state) {
    StoreCall call = storeDownloadLeaderboardEntries(g_setup.board, STORE_REQUEST_AROUND_USER, -6, 6);
    if (!call) state.SkipWithError("download refused");
    storeRunCallbacks();
  }
}

// Registered so that each board is built once: storage, then size, then the four cases.
void registerAll() {
  const bool smoke = benchSmoke();
  for (int64_t storage : {0, 1}) {
    for (int64_t size : {1000, 10000, 100000}) {
      if (smoke && size != 1000) continue;
      for (auto* b : {benchmark::RegisterBenchmark("BM_UploadKeepBestImproving", BM_UploadKeepBestImproving),
                      benchmark::RegisterBenchmark("BM_DownloadAroundUser13", BM_DownloadAroundUser13)}) {
        b->ArgNames({"file", "entries", "top100"})->Unit(benchmark::kMicrosecond);
        for (int64_t position : {0, 1}) b->Args({storage, size, position});
      }
    }
  }
}

} // namespace

int main(int argc, char** argv) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  dropSetup();
  return 0;
}
