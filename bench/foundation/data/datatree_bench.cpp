// Data trees: parsing a tree of a few thousand nodes, child lookup by name. (The
// string-table benchmarks in loc_bench.cpp share this program.)
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "foundation/data/datatree.h"
#include "foundation/data/datatree_writer.h"
#include "foundation/memory/heap.h"

namespace {

// Ties the memory system to a scope. It is declared first in each benchmark, so it is up before
// anything allocates and goes down after the later locals are destroyed.
struct Memory {
  Memory() { memStartUp(64u << 20, 1u << 20); }
  ~Memory() { memShutDown(); }
};

// Writes the tree as text and compiles it to the binary form that dataTreeParse reads. Two spaces
// of indent make a key a child of its group; even keys hold text and odd ones an int, so
// bigTree(1, 8) gives Group0 with Key0 to Key7.
std::vector<uint8_t> bigTree(int groups, int perGroup) {
  std::string text;
  for (int g = 0; g < groups; ++g) {
    text += "Group" + std::to_string(g) + " group\n";
    for (int i = 0; i < perGroup; ++i) {
      text += "  Key" + std::to_string(i) + (i % 2 ? " int 5\n" : " text \"value text\"\n");
    }
  }
  std::vector<uint8_t> out;
  std::string error;
  edsWriterCompileText(text, &out, &error);
  return out;
}

void BM_DataTreeParse(benchmark::State& state) {
  Memory memory;
  // 64 groups of 64 keys are 4096 keys plus the 64 group nodes; the short run has 8 groups, so 512
  // keys.
  const int groups = benchSize(64, 8);
  const std::vector<uint8_t> b = bigTree(groups, 64);
  for (auto _ : state) {
    DataTreeNode* root = dataTreeParse(b.data(), b.size());
    benchmark::DoNotOptimize(root);
    // Destroyed in every round, so the timing covers building and freeing the tree, and the heap
    // does not fill up.
    dataTreeNodeDestroy(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_DataTreeParse);

void BM_DataTreeFindChild(benchmark::State& state) {
  Memory memory;
  const std::vector<uint8_t> b = bigTree(1, static_cast<int>(state.range(0)));
  DataTreeNode* root = dataTreeParse(b.data(), b.size());
  // Group0 is the only group here. The pointer belongs to the tree and is good until root is
  // destroyed.
  const DataTreeNode* group = root->child(0);
  // The last key written, for example Key63 with 64 children.
  const std::string last = "Key" + std::to_string(state.range(0) - 1);
  for (auto _ : state) benchmark::DoNotOptimize(group->findChild(last.c_str()));
  dataTreeNodeDestroy(root);
}
BENCHMARK(BM_DataTreeFindChild)->Arg(8)->Arg(64);


} // namespace

BENCHMARK_MAIN();
