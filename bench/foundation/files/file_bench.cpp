// Loose-file read throughput: the I/O thread with completion routines (fileReadWait in
// 1 MiB pieces) against plain pread of the same pieces on the calling thread.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "bench/support/memory_bench_main.h"
#include "foundation/files/file.h"
#include "foundation/memory/heap.h"
#include "platform/io_internal.h"

namespace {

// 2 MiB under PELLMORA_BENCH_SMOKE (still two whole pieces).
const uint32_t kFileBytes = benchSize(32u << 20, 2u << 20);
std::string g_path;

// Creates the scratch file that both benchmarks read and leaves its path in g_path. Any failure
// aborts, since there would be nothing to measure.
void makeFile() {
  char name[] = "/tmp/pellmora-bench-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) std::abort();
  std::vector<uint8_t> block(1u << 20);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 31);
  // Writes whole 1 MiB blocks, 32 of them or 2 in the short run, so kFileBytes has to be a
  // multiple of 1 MiB. A short write counts as a failure.
  for (uint32_t done = 0; done < kFileBytes; done += static_cast<uint32_t>(block.size())) {
    if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) std::abort();
  }
  close(fd);
  g_path = name;
}

// The argument is an executor kind passed as an integer: the same reads run once through the I/O
// thread and once inline.
void BM_IoThreadReadWait(benchmark::State& state) {
  platformIoSetExecutor(static_cast<PlatformIoExecutorKind>(state.range(0)));
  // Allocated before the timed loop, so that the loop holds only the reads.
  std::vector<uint8_t> buf(kFileBytes);
  uint32_t size = 0;
  FileRecord* r = nullptr;
  if (fileOpen(g_path.c_str(), &size, &r) != FILE_OK) {
    state.SkipWithError("open failed");
    return;
  }
  for (auto _ : state) {
    if (fileReadWait(r, 0, size, buf.data()) != FILE_OK) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(buf.data());
  }
  fileClose(r);
  // The executor is a global setting, so it is put back to the I/O thread for whatever runs next.
  platformIoSetExecutor(PLATFORM_IO_THREAD);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileBytes);
}
// Wall time: with the I/O thread the issuing thread sleeps while the bytes arrive.
BENCHMARK(BM_IoThreadReadWait)->Arg(PLATFORM_IO_THREAD)->Arg(PLATFORM_IO_INLINE)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlainPread(benchmark::State& state) {
  std::vector<uint8_t> buf(kFileBytes);
  int fd = open(g_path.c_str(), O_RDONLY);
  for (auto _ : state) {
    // Steps through the file in the same 1 MiB pieces. A piece that comes back shorter is treated
    // as an error, since the byte rate below assumes complete reads.
    for (uint32_t off = 0; off < kFileBytes; off += 1u << 20) {
      if (pread(fd, buf.data() + off, 1u << 20, off) != (1 << 20)) state.SkipWithError("pread failed");
    }
    benchmark::DoNotOptimize(buf.data());
  }
  close(fd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileBytes);
}
// Wall time here too, so the figures can be set beside those of BM_IoThreadReadWait.
BENCHMARK(BM_PlainPread)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksWithMemory(
      argc, argv, 64u << 20, 4u << 20,
      [] {
        // The file pool must be ready before fileOpen is called, and the file must exist before
        // either benchmark opens it.
        filePoolInit();
        makeFile();
      },
      [] { std::remove(g_path.c_str()); });
}
