// banktool: builds audio banks from a manifest of sound files, lists them, and plays one
// event into a WAV file through the engine.
//   banktool build MANIFEST OUT
//   banktool list BANK
//   banktool play BANK EVENT --seconds S --wav OUT
// Exit code 0 on success, 1 with the reason on stderr, 2 for a usage error.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_internal.h"
#include "tools/banktool/banktool.h"

namespace {

// Prints the usage text and also returns exit code 2, so main and play can end with "return
// usage()" wherever the arguments don't fit.
int usage() {
  std::fprintf(stderr,
               "usage: banktool build MANIFEST OUT\n"
               "       banktool list BANK\n"
               "       banktool play BANK EVENT --seconds S --wav OUT\n");
  return 2;
}

// Replaces the contents of bytes with the whole file. An empty file that opens still gives true
// and an empty vector, so judging the contents is left to the image check.
bool readFile(const char* path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

int list(const char* path) {
  std::vector<uint8_t> image;
  if (!readFile(path, &image)) {
    std::fprintf(stderr, "banktool: %s: cannot be read\n", path);
    return 1;
  }
  AudioBankView view;
  const char* reason = nullptr;
  // Must come before any audioBankRead call: it fills the view that those calls index into, and on
  // failure supplies the reason printed below.
  if (!audioBankCheckImage(image.data(), image.size(), &view, &reason)) {
    std::fprintf(stderr, "banktool: %s: %s\n", path, reason);
    return 1;
  }
  for (uint32_t i = 0; i < view.count[AUDIO_BANK_BUSES]; ++i) {
    const AudioBankBusRecord bus = audioBankReadBus(view, i);
    // Bus 0 is printed without a parent; each later bus stores its parent as an index, which a
    // second read turns into a path.
    if (i == 0) {
      std::printf("bus %s volume %g\n", bus.path, bus.volume);
    } else {
      std::printf("bus %s parent %s volume %g\n", bus.path, audioBankReadBus(view, bus.parent).path, bus.volume);
    }
  }
  for (uint32_t i = 0; i < view.count[AUDIO_BANK_VCAS]; ++i) {
    const AudioBankVcaRecord vca = audioBankReadVca(view, i);
    std::printf("vca %s volume %g buses", vca.path, vca.volume);
    // A VCA holds a range in a shared list of bus indices: with first 4 and busCount 2, entries 4
    // and 5 are read, and each gives the index of a bus.
    for (uint32_t b = 0; b < vca.busCount; ++b) {
      std::printf(" %s", audioBankReadBus(view, audioBankReadVcaBus(view, vca.first + b)).path);
    }
    std::printf("\n");
  }
  for (uint32_t i = 0; i < view.count[AUDIO_BANK_EVENTS]; ++i) {
    const AudioBankEventRecord event = audioBankReadEvent(view, i);
    const AudioBankSampleRecord sample = audioBankReadSample(view, event.sample);
    std::printf("event %s bus %s volume %g%s fadeout %u frames %u channels %u\n", event.path,
                audioBankReadBus(view, event.bus).path, event.volume,
                (event.flags & AUDIO_BANK_EVENT_LOOP) ? " loop" : "", event.fadeOutMs, sample.frames, sample.channels);
  }
  return 0;
}

int play(int argc, char** argv) {
  if (argc < 4) return usage();
  const char* bankPath = argv[2];
  const std::string eventName = argv[3];
  // -1 stands for "not given" and fails the range check after the loop, so a missing --seconds
  // ends in the usage text.
  double seconds = -1.0;
  const char* wavPath = nullptr;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      char* end = nullptr;
      seconds = std::strtod(argv[++i], &end);
      // strtod stops at the first character it can't use: "2.5s" leaves end at the "s", and the
      // whole value is refused rather than taken as 2.5.
      if (*end) seconds = -1.0;
    } else if (std::strcmp(argv[i], "--wav") == 0 && i + 1 < argc) {
      wavPath = argv[++i];
    } else {
      return usage();
    }
  }
  // The range is tested positively and then negated so that NaN, which strtod accepts as input, is
  // refused too: both comparisons are false for it.
  if (!wavPath || !(seconds >= 0.0 && seconds <= 3600.0)) return usage();
  // A length equal to AUDIO_PATH_CHARS is refused as well, because the strcpy below also writes
  // the terminating zero.
  if (std::strlen(wavPath) >= static_cast<size_t>(AUDIO_PATH_CHARS)) {
    std::fprintf(stderr, "banktool: the WAV path is too long\n");
    return 1;
  }
  std::vector<uint8_t> image;
  if (!readFile(bankPath, &image)) {
    std::fprintf(stderr, "banktool: %s: cannot be read\n", bankPath);
    return 1;
  }
  // The engine is given this buffer by pointer, so the vector must not be resized or destroyed
  // before audioEngineShutdown.
  std::vector<uint8_t> memory(AUDIO_MEMORY_BYTES);
  AudioEngineConfig config;
  config.memory = memory.data();
  config.memoryBytes = memory.size();
  config.sink.kind = AUDIO_SINK_WAV;
  config.sink.pacing = AUDIO_PACE_MANUAL;
  std::strcpy(config.sink.wavPath, wavPath);
  if (const int32_t r = audioEngineInit(&config); r != AUDIO_OK) {
    std::fprintf(stderr, "banktool: the engine cannot start (error %d): %s\n", r, wavPath);
    return 1;
  }
  // Once the engine has started, failures set exitCode instead of returning, so that every path
  // reaches the shutdown below.
  int exitCode = 0;
  AudioBank* bank = nullptr;
  const int32_t loaded = audioBankLoadMemory(image.data(), image.size(), &bank);
  AudioEventDescription* event = nullptr;
  const std::string path = "event:/" + eventName;
  // Testing loaded first keeps the loop from using bank after a failed load; testing event ends it
  // at the first match.
  for (int32_t i = 0; loaded == AUDIO_OK && i < audioBankEventCount(bank) && !event; ++i) {
    if (audioPathEquals(audioEventPath(audioBankEvent(bank, i)), path.c_str())) event = audioBankEvent(bank, i);
  }
  AudioInstance instance;
  if (loaded != AUDIO_OK) {
    const char* reason = "refused";
    // The load returned only an error code, so the image is checked again to get a reason in
    // words. The fallback covers a null reason.
    audioBankCheckImage(image.data(), image.size(), nullptr, &reason);
    std::fprintf(stderr, "banktool: %s: %s\n", bankPath, reason ? reason : "refused by the engine");
    exitCode = 1;
  } else if (!event) {
    std::fprintf(stderr, "banktool: %s: no event %s\n", bankPath, path.c_str());
    exitCode = 1;
  } else if (audioEventCreateInstance(event, &instance) != AUDIO_OK || audioInstanceStart(instance) != AUDIO_OK ||
             audioInstanceRelease(instance) != AUDIO_OK) {
    std::fprintf(stderr, "banktool: %s could not be started\n", path.c_str());
    exitCode = 1;
  } else {
    // Started before the first block is mixed.
    audioSinkRender(nullptr, static_cast<int32_t>(std::lround(seconds * AUDIO_SAMPLE_RATE)));
  }
  // The engine is shut down before the output is removed, so a failed play leaves no WAV file
  // behind.
  audioEngineShutdown();
  if (exitCode) std::remove(wavPath);
  return exitCode;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "build") {
    if (argc != 4) return usage();
    std::string error;
    if (!banktoolBuildFromManifest(argv[2], argv[3], &error)) {
      std::fprintf(stderr, "banktool: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (command == "list") {
    if (argc != 3) return usage();
    return list(argv[2]);
  }
  if (command == "play") return play(argc, argv);
  return usage();
}
