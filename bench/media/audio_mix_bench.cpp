// One 512-frame block of the mixer: 64 looping voices (half mono, half stereo) on four
// buses under three VCAs, with ramping volumes, plus the user stream. Goal: under 0.2 ms
// on one core (2% of the block's 10.7 ms), no heap allocation, no wait.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/support/alloc_count.h"
#include "platform/audio/audio.h"
#include "tools/banktool/banktool.h"

namespace {

// Voice i picks its format and its bus from its index: even voices are mono and land on Music or
// SFX/UI, odd ones are stereo and land on SFX or Voice. With 64 voices, each of the four buses
// gets 16.
BankSpec mixBank(int32_t voices) {
  BankSpec spec;
  spec.buses = {{"bus:/", "", 1.0f}, {"bus:/Music", "bus:/", 0.9f}, {"bus:/SFX", "bus:/", 0.8f},
                {"bus:/SFX/UI", "bus:/SFX", 0.7f}, {"bus:/Voice", "bus:/", 1.0f}};
  spec.vcas = {{"vca:/Music", {"bus:/Music"}, 0.9f}, {"vca:/SFX", {"bus:/SFX", "bus:/SFX/UI"}, 0.8f},
               {"vca:/Master", {"bus:/Music", "bus:/SFX", "bus:/Voice"}, 1.0f}};
  const char* buses[] = {"bus:/Music", "bus:/SFX", "bus:/SFX/UI", "bus:/Voice"};
  for (int32_t i = 0; i < voices; ++i) {
    BankSound sound;
    sound.channels = 1 + (i % 2);
    // Each sound has its own length, so the loops wrap at different times: voice 0 has 4000
    // frames, voice 63 has 6331.
    const size_t frames = 4000 + 37 * static_cast<size_t>(i);
    // Runs over interleaved samples, not frames, so a stereo sound takes twice as many steps. The
    // peak of 8000 stays well inside int16_t.
    for (size_t f = 0; f < frames * static_cast<size_t>(sound.channels); ++f) {
      sound.frames.push_back(static_cast<int16_t>(8000.0 * std::sin(0.01 * double(f) * (1 + i))));
    }
    spec.sounds.push_back(std::move(sound));
    BankEventSpec e;
    e.path = "event:/Voice" + std::to_string(i);
    e.bus = buses[i % 4];
    e.sound = i;
    // Looping keeps the voice sounding however many blocks the benchmark decides to run.
    e.loop = true;
    e.volume = 0.25f;
    spec.events.push_back(e);
  }
  return spec;
}

// Fills only the buffer it is handed and allocates nothing, so it adds nothing to the allocation
// count.
int32_t streamRead(void*, void* data, uint32_t bytes) {
  auto* s = static_cast<int16_t*>(data);
  for (uint32_t i = 0; i < bytes / 2; ++i) s[i] = static_cast<int16_t>(i * 3);
  return 0;
}

void BM_MixBlock(benchmark::State& state) {
  const int32_t voices = static_cast<int32_t>(state.range(0));
  // The engine is given this buffer, so it must outlive the engine: each return after a successful
  // init shuts the engine down first.
  std::vector<uint8_t> memory(AUDIO_MEMORY_BYTES);
  AudioEngineConfig config;
  config.memory = memory.data();
  config.memoryBytes = memory.size();
  config.sink.kind = AUDIO_SINK_NULL;
  config.sink.pacing = AUDIO_PACE_MANUAL;
  if (audioEngineInit(&config) != AUDIO_OK) {
    state.SkipWithError("the engine did not start");
    return;
  }
  std::vector<uint8_t> image;
  std::string error;
  AudioBank* bank = nullptr;
  if (!banktoolBuildImage(mixBank(voices), &image, &error) ||
      audioBankLoadMemory(image.data(), image.size(), &bank) != AUDIO_OK) {
    state.SkipWithError("the bank did not load");
    audioEngineShutdown();
    return;
  }
  std::vector<AudioInstance> instances;
  for (int32_t i = 0; i < audioBankEventCount(bank); ++i) {
    AudioInstance instance;
    audioEventCreateInstance(audioBankEvent(bank, i), &instance);
    audioInstanceStart(instance);
    instances.push_back(instance);
  }
  AudioStreamDesc desc;
  desc.lengthBytes = 8192;
  desc.decodeBufferFrames = 4096;
  desc.read = streamRead;
  AudioStream* stream = nullptr;
  AudioChannel* channel = nullptr;
  audioStreamCreate(&desc, &stream);
  audioStreamPlay(stream, 0, &channel);
  std::vector<int16_t> out(AUDIO_BLOCK_FRAMES * 2);
  // One block is rendered before the count is taken, which keeps first-render costs out of
  // allocs_per_block.
  audioSinkRender(out.data(), AUDIO_BLOCK_FRAMES);
  const uint64_t before = benchAllocations();
  int64_t block = 0;
  for (auto _ : state) {
    // A quarter of the voices change volume each block, so the ramp path runs too.
    for (int32_t i = static_cast<int32_t>(block % 4); i < voices; i += 4) {
      // Bit 2 of block flips every four blocks, so a voice alternates between the two levels:
      // voice 0 is set to 1.0 at block 0, 0.5 at block 4 and 1.0 at block 8.
      audioInstanceSetVolume(instances[i], (block & 4) ? 0.5f : 1.0f);
    }
    audioSinkRender(out.data(), AUDIO_BLOCK_FRAMES);
    benchmark::DoNotOptimize(out.data());
    ++block;
  }
  // The count also covers the volume calls; the floor of 1 avoids dividing by zero.
  state.counters["allocs_per_block"] =
      double(benchAllocations() - before) / double(std::max<int64_t>(1, state.iterations()));
  audioEngineShutdown();
}
BENCHMARK(BM_MixBlock)->Arg(64)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
