// Package archive: preload throughput of a 64 MiB data file, the open/prepare/read/close
// round of a preloaded plain entry (no allocation), and decode throughput of
// compressed, encrypted and compressed-and-encrypted entries.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"
#include "foundation/archive/archive_writer.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "platform/io_internal.h"

namespace {

// Under PELLMORA_BENCH_SMOKE the preloaded data is 1 MiB and the coded entries 64 KiB.
const uint32_t kBigBytes = benchSize(64u << 20, 1u << 20);
// Decoded size of each of the three coded entries; BM_DecodeEntry reports its byte rate from this
// same constant.
const uint32_t kCodedBytes = benchSize(1u << 20, 64u << 10);
const char* const kBenchPassword = "Bench-Pw-01";
std::string g_folder;

// Fills n bytes from a linear congruential generator with a fixed start value, so every run builds
// the same archive. Only bits 16 and up are used, because the low bits of such a generator repeat
// after very few steps.
std::vector<uint8_t> content(size_t n, bool text) {
  std::vector<uint8_t> v(n);
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // Text-like bytes compress about as asset scripts do; the rest is noise.
    v[i] = text ? static_cast<uint8_t>("abcdefgh ijk\n"[(x >> 16) % 13]) : static_cast<uint8_t>(x >> 16);
  }
  return v;
}

// Builds the five-entry archive in a fresh scratch folder and leaves the folder, with its trailing
// slash, in g_folder for main to mount and later delete. The name must be a writable array because
// mkdtemp replaces the X characters in place.
bool makeArchive() {
  char name[] = "/tmp/pellmora-archive-bench-XXXXXX";
  if (!mkdtemp(name)) return false;
  g_folder = std::string(name) + "/";
  std::vector<ArchiveWriterItem> items(5);
  items[0].name = "Big.bin";
  items[0].content = content(kBigBytes, false);
  items[1].name = "Scripts\\Small.eds";
  items[1].content = content(256, true);
  items[2].name = "Zip.bin";
  items[2].content = content(kCodedBytes, true);
  items[2].compress = true;
  items[3].name = "Enc.bin";
  items[3].content = content(kCodedBytes, false);
  items[3].encrypt = true;
  items[4].name = "Both.bin";
  items[4].content = content(kCodedBytes, true);
  items[4].compress = items[4].encrypt = true;
  ArchiveWriterOutput out;
  std::string error;
  if (!archiveWriterBuild(items, kBenchPassword, &out, &error)) return false;
  return archiveWriterSave(out, g_folder + ARCHIVE_FILE_STEM, &error);
}

void BM_PreloadData(benchmark::State& state) {
  // main has already preloaded the data, so it is dropped first; otherwise the first iteration
  // would not measure a load.
  archiveUnloadData(nameHash("AR")); // the table stays mounted
  for (auto _ : state) {
    if (!archivePreloadData(nameHash("AR"))) {
      state.SkipWithError("preload failed");
      break;
    }
    // The unload has to happen in every round so that the next preload starts without data, but
    // its cost is kept out of the result.
    state.PauseTiming();
    archiveUnloadData(nameHash("AR"));
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBigBytes);
  // Puts the data back as main left it: the plain-entry benchmark that runs next reports an error
  // if its entry is not served from preloaded data.
  archivePreloadData(nameHash("AR"));
}
BENCHMARK(BM_PreloadData)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OpenPrepareReadClosePlain(benchmark::State& state) {
  for (auto _ : state) {
    ArchiveOpenEntry* e = nullptr;
    uint32_t size = 0;
    // The order matters: open yields the size and the entry that prepare and read work on, and the
    // chain stops at the first step that fails. A state other than 0 after the read counts as not
    // served from memory.
    if (archiveOpenEntry(".\\Scripts\\Small.eds", &size, &e) != FILE_OK || !archiveEntryPrepare(e, size, 16, HEAP_SYSTEM_SLOW) ||
        archiveEntryRead(e, size) != FILE_OK || e->state != 0) {
      state.SkipWithError("entry not served from the preloaded data");
      break;
    }
    benchmark::DoNotOptimize(e->data);
    archiveCloseEntry(e);
  }
}
BENCHMARK(BM_OpenPrepareReadClosePlain);

// The argument picks the entry: 0 compressed, 1 encrypted, 2 both. DenseRange(0, 2) registers
// exactly these three, so the index stays inside kNames.
void BM_DecodeEntry(benchmark::State& state) {
  static const char* const kNames[] = {"Zip.bin", "Enc.bin", "Both.bin"};
  const char* name = kNames[state.range(0)];
  state.SetLabel(state.range(0) == 0 ? "compressed" : state.range(0) == 1 ? "encrypted" : "both");
  for (auto _ : state) {
    ArchiveOpenEntry* e = nullptr;
    uint32_t size = 0;
    if (archiveOpenEntry(name, &size, &e) != FILE_OK || !archiveEntryPrepare(e, size, 16, HEAP_SYSTEM_SLOW) ||
        archiveEntryRead(e, size) != FILE_OK) {
      state.SkipWithError("decode failed");
      // e starts as null in each round, so it is closed here only if the open had set it before a
      // later step failed.
      if (e) archiveCloseEntry(e);
      break;
    }
    archiveCloseEntry(e);
  }
  // Counts decoded bytes, which are equal for all three entries, so the three rates can be
  // compared directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCodedBytes);
}
BENCHMARK(BM_DecodeEntry)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  if (!memStartUp(256u << 20, 4u << 20)) return 1;
  fileLockCreate();
  pathsInit();
  platformIoSetExecutor(PLATFORM_IO_THREAD);
  // Must be the password the writer used in makeArchive, or the encrypted entries cannot be
  // decoded.
  archiveSetPassword(kBenchPassword);
  // Runs strictly left to right: g_folder is empty until makeArchive has filled it, and the
  // preload needs the mounted table.
  if (!makeArchive() || !archiveMountFolder(g_folder.c_str()) || !archivePreloadData(nameHash("AR"))) {
    std::fprintf(stderr, "archive set-up failed\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Tear-down mirrors the set-up: data, then table, then the files on disk, then the file lock,
  // with the memory system last.
  archiveUnloadData(nameHash("AR"));
  archiveUnmountToc(nameHash("AR"));
  // The error_code overload keeps a failed delete from throwing at exit.
  std::error_code ec;
  std::filesystem::remove_all(g_folder, ec);
  fileLockRelease();
  memShutDown();
  return 0;
}
