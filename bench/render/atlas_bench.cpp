// Atlas lookups (part of render_bench): 10,000 atlasFindEntry calls a round in a
// 1,000-entry atlas loaded through atlasLoad (no pages, so no device), by name (hashing
// it) and by hash, with the time of one lookup as a counter.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "render/atlas.h"
#include "render/atlas_file_writer.h"

namespace {

// Writes an atlas file to disk, loads it through the ordinary loader and times rounds of lookups
// in it. Both benchmarks call loadAtlas first and share its one result. They prepare their keys
// before the timed loop, so a round holds just the lookups and the hit count, and they walk the
// same entries in the same order, which keeps their times comparable.
constexpr int kEntries = 1000;
constexpr int kLookups = 10000;

std::string entryName(int i) {
  std::string name("IM-BenchEntry");
  name += std::to_string(i);
  name += "_224";
  return name;
}

// The atlas written to a temporary folder and loaded as "UIAtlas"; false when it could
// not be made.
bool loadAtlas() {
  // The lambda runs on the first call alone. A failure is remembered like a success, so the second
  // benchmark gets the same answer without another try.
  static const bool loaded = [] {
    AtlasWriterAtlas model;
    model.baseName = "Bench";
    model.pageCount = 0;
    for (int i = 0; i < kEntries; ++i) {
      AtlasFileEntry e{};
      e.nameHash = nameHash(entryName(i).c_str());
      e.u1 = e.v1 = 1.0f;
      e.width = e.height = e.fullWidth = e.fullHeight = 16.0f;
      model.entries.push_back(e);
    }
    std::vector<uint8_t> image;
    std::string error;
    char dir[] = "/tmp/pellmora-atlasbench-XXXXXX";
    if (!atlasWriterBuild(model, &image, &error) || !mkdtemp(dir)) return false;
    {
      // The block closes the stream, so the whole file is written out before the load.
      std::ofstream out(std::string(dir) + "/Bench.atf", std::ios::binary);
      out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    // atlasLoad gets a bare name, so the process moves into the folder for the load. It moves back
    // even when the load fails.
    char previous[PATH_MAX];
    if (!getcwd(previous, sizeof previous) || chdir(dir) != 0) return false;
    const bool ok = atlasMapCreate() && atlasLoad("Bench", ATLAS_UI_ALIAS) == 1;
    const bool back = chdir(previous) == 0;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return ok && back;
  }();
  return loaded;
}

void atlasFindByName(benchmark::State& state) {
  if (!loadAtlas()) {
    state.SkipWithError("the atlas did not load");
    return;
  }
  std::vector<std::string> names;
  // 7919 shares no factor with 1000, so the walk jumps about (0, 919, 838, ...) and meets each
  // entry exactly ten times in a round.
  for (int i = 0; i < kLookups; ++i) names.push_back(entryName((i * 7919) % kEntries));
  int64_t found = 0;
  for (auto _ : state) {
    for (const std::string& name : names) found += atlasFindEntry(name.c_str()) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  if (found != static_cast<int64_t>(state.iterations()) * kLookups) state.SkipWithError("an entry was not found");
  // The flags turn the count into time / (rounds * 10,000), in seconds: a round of 200 us shows as
  // 20 ns.
  state.counters["s_per_lookup"] = benchmark::Counter(kLookups, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(atlasFindByName)->Name("AtlasFind");

void atlasFindByHash(benchmark::State& state) {
  if (!loadAtlas()) {
    state.SkipWithError("the atlas did not load");
    return;
  }
  const int32_t atlas = nameHash(ATLAS_UI_ALIAS);
  std::vector<int32_t> hashes;
  // Hashed outside the timing, unlike in atlasFindByName.
  for (int i = 0; i < kLookups; ++i) hashes.push_back(nameHash(entryName((i * 7919) % kEntries).c_str()));
  int64_t found = 0;
  for (auto _ : state) {
    for (const int32_t hash : hashes) found += atlasFindEntryByHash(atlas, hash) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  if (found != static_cast<int64_t>(state.iterations()) * kLookups) state.SkipWithError("an entry was not found");
  state.counters["s_per_lookup"] = benchmark::Counter(kLookups, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(atlasFindByHash)->Name("AtlasFindByHash");

} // namespace
