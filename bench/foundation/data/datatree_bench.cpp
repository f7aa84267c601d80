// Data trees and string tables: parsing a tree of a few thousand nodes, child lookup by
// name, string-table lookup across a large table and the two formatters.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/data/datatree.h"
#include "foundation/data/datatree_writer.h"
#include "foundation/data/loc.h"
#include "foundation/data/loc_internal.h"
#include "foundation/data/loc_writer.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"

namespace {

struct Memory {
  Memory() { memStartUp(64u << 20, 1u << 20); }
  ~Memory() { memShutDown(); }
};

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
  const std::vector<uint8_t> b = bigTree(64, 64);
  for (auto _ : state) {
    DataTreeNode* root = dataTreeParse(b.data(), b.size());
    benchmark::DoNotOptimize(root);
    dataTreeNodeDestroy(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_DataTreeParse);

void BM_DataTreeFindChild(benchmark::State& state) {
  Memory memory;
  const std::vector<uint8_t> b = bigTree(1, static_cast<int>(state.range(0)));
  DataTreeNode* root = dataTreeParse(b.data(), b.size());
  const DataTreeNode* group = root->child(0);
  const std::string last = "Key" + std::to_string(state.range(0) - 1);
  for (auto _ : state) benchmark::DoNotOptimize(group->findChild(last.c_str()));
  dataTreeNodeDestroy(root);
}
BENCHMARK(BM_DataTreeFindChild)->Arg(8)->Arg(64);

void BM_LocLookupAndFormat(benchmark::State& state) {
  Memory memory;
  std::vector<LangWriterEntry> entries;
  for (int i = 0; i < 4096; ++i) {
    const std::string key = "KEY_" + std::to_string(i);
    entries.push_back({nameHash(key.c_str()), u"Some text with a %s placeholder"});
  }
  std::vector<uint8_t> image;
  std::string error;
  langWriterBuild(entries, &image, &error);
  locResetTables(nullptr);
  locRegisterTable("Bench", image.data(), static_cast<uint32_t>(image.size()), nullptr);
  char16_t buffer[LOC_TEXT_UNITS];
  const int32_t hash = nameHash("KEY_4000");
  for (auto _ : state) {
    benchmark::DoNotOptimize(locGetTextByHash(hash));
    benchmark::DoNotOptimize(locFormatText(buffer, hash, u"argument"));
  }
  locResetTables(nullptr);
}
BENCHMARK(BM_LocLookupAndFormat);

} // namespace

BENCHMARK_MAIN();
