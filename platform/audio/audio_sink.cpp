// Sinks: where mixed blocks go. SDL audio pulls the mixer from its own callback thread;
// the null and WAV sinks are pulled by a real-time pacing thread, by the frame loop
// (audioEngineUpdate, 800 frames a call) or by the caller (audioSinkRender).
//
// [SECTION] Choice      audioChooseSink
// [SECTION] SDL         sdlOpen, sdlCallback
// [SECTION] Null/WAV    pacing thread, audioSinkPull
// [SECTION] Open/close  audioSinkOpen, audioSinkClose

#include <SDL.h>
#include <sndfile.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/audio/audio_internal.h"
#include "platform/clock.h"
#include "platform/thread.h"

// One shared state serves whichever sink is open. kind is -1 until a sink is ready, and
// audioSinkPull renders nothing while it is negative.
struct AudioSinkState {
  int32_t kind = -1;
  int32_t pacing = AUDIO_PACE_MANUAL;
  SDL_AudioDeviceID device = 0;
  SNDFILE* wav = nullptr;
  PlatformThread* thread = nullptr;
  PlatformSemaphore* wake = nullptr;
  std::atomic<int32_t> stop{0};
  int16_t scratch[AUDIO_BLOCK_FRAMES * 2 * AUDIO_CHANNELS]; // mixer lock
};

namespace {

AudioSinkState g_sink;

constexpr int32_t kScratchFrames = AUDIO_BLOCK_FRAMES * 2;
// The pacing thread renders what wall-clock time asks for, but after a stall (a debugger,
// a suspended machine) it skips ahead instead of bursting more than 100 ms at once.
constexpr uint64_t kMaxCatchUpFrames = AUDIO_SAMPLE_RATE / 10;
constexpr uint32_t kPaceSleepMs = 5;

bool envIs(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, value) == 0;
}

// [SECTION] SDL

void sdlCallback(void*, Uint8* stream, int len) {
  // SDL gives the length in bytes while the mixer counts frames of 16-bit samples: with two
  // channels a frame is 4 bytes, so 4096 bytes are 1024 frames.
  audioMixerPull(reinterpret_cast<int16_t*>(stream), len / (2 * AUDIO_CHANNELS));
}

// Each successful subsystem init needs one matching quit: a failed device open does it here, a
// successful one leaves it to sdlClose.
bool sdlOpen(AudioSinkState* sink) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = AUDIO_SAMPLE_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = AUDIO_CHANNELS;
  want.samples = AUDIO_BLOCK_FRAMES;
  want.callback = sdlCallback;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts if the device wants another format.
  sink->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!sink->device) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(sink->device, 0);
  return true;
}

void sdlClose(AudioSinkState* sink) {
  if (!sink->device) return;
  SDL_CloseAudioDevice(sink->device); // returns after the last callback
  sink->device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// [SECTION] Null/WAV

void pacingThread(void* arg) {
  auto* engine = static_cast<AudioEngineState*>(arg);
  AudioSinkState* sink = engine->sink;
  const uint64_t start = platformMilliseconds();
  uint64_t rendered = 0; // frames
  while (!sink->stop.load(std::memory_order_acquire)) {
    // Due frames are counted from the thread's start, not added up per wake-up, so late wake-ups
    // do not accumulate drift.
    const uint64_t due = (platformMilliseconds() - start) * (AUDIO_SAMPLE_RATE / 1000);
    // After a 2 s stall, rendered moves to 100 ms behind due and the other 1.9 s are never mixed.
    // The comparison also keeps the subtraction from wrapping.
    if (due > rendered + kMaxCatchUpFrames) rendered = due - kMaxCatchUpFrames;
    // Only whole blocks are rendered; a remainder waits for a later pass. Testing stop again lets
    // a close end a catch-up after the current block.
    while (rendered + AUDIO_BLOCK_FRAMES <= due && !sink->stop.load(std::memory_order_relaxed)) {
      audioSinkPull(engine, nullptr, AUDIO_BLOCK_FRAMES);
      rendered += AUDIO_BLOCK_FRAMES;
    }
    platformSemaphoreWaitMs(sink->wake, kPaceSleepMs);
  }
}

bool wavOpen(AudioSinkState* sink, const char* path) {
  SF_INFO info{};
  info.samplerate = AUDIO_SAMPLE_RATE;
  info.channels = AUDIO_CHANNELS;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  sink->wav = sf_open(path, SFM_WRITE, &info);
  return sink->wav != nullptr;
}

} // namespace

// [SECTION] Choice

AudioSinkChoice audioChooseSink() {
  AudioSinkChoice choice;
  choice.pacing = envIs("PELLMORA_UNPACED", "1") ? AUDIO_PACE_FRAME : AUDIO_PACE_REALTIME;
  if (const char* named = std::getenv("PELLMORA_AUDIO_SINK")) {
    if (std::strcmp(named, "sdl") == 0) {
      choice.kind = AUDIO_SINK_SDL;
      choice.required = 1;
      return choice;
    }
    if (std::strcmp(named, "null") == 0) {
      choice.kind = AUDIO_SINK_NULL;
      return choice;
    }
    // "wav:out.wav" stores "out.wav". A bare "wav:", or a path too long to fit with its
    // terminator, is treated like an unknown name and falls through to the automatic choice below.
    if (std::strncmp(named, "wav:", 4) == 0 && named[4] && std::strlen(named + 4) < AUDIO_PATH_CHARS) {
      choice.kind = AUDIO_SINK_WAV;
      std::strcpy(choice.wavPath, named + 4);
      return choice;
    }
  }
  const AudioHeadlessQuery headless = audioHeadlessQuery();
  if (headless && headless()) {
    choice.kind = AUDIO_SINK_NULL;
    return choice;
  }
  choice.kind = AUDIO_SINK_SDL;
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  // Naming a driver makes SDL mandatory: audioSinkOpen then reports a failed open instead of
  // falling back to the null sink.
  choice.required = driver && *driver ? 1 : 0;
  return choice;
}

// [SECTION] Open/close

int32_t audioSinkOpen(AudioEngineState* engine, const AudioSinkChoice& choice) {
  AudioSinkState* sink = &g_sink;
  sink->kind = -1;
  sink->pacing = choice.pacing;
  // The state is reused, and an earlier close may have left stop at 1, which would end a new
  // pacing thread at once.
  sink->stop.store(0);
  engine->sink = sink;
  engine->blockUsed = AUDIO_BLOCK_FRAMES; // nothing mixed yet
  int32_t kind = choice.kind;
  if (kind == AUDIO_SINK_SDL) {
    if (sdlOpen(sink)) {
      sink->kind = AUDIO_SINK_SDL;
      return AUDIO_OK;
    }
    if (choice.required) return AUDIO_ERR_OUTPUT_INIT;
    kind = AUDIO_SINK_NULL;
  }
  if (kind == AUDIO_SINK_WAV) {
    if (!wavOpen(sink, choice.wavPath)) return AUDIO_ERR_OUTPUT_INIT;
  } else if (kind != AUDIO_SINK_NULL) {
    return AUDIO_ERR_OUTPUT_INIT;
  }
  // Set before the thread starts: audioSinkPull returns 0 while kind is negative, yet the pacing
  // thread would still count those blocks as rendered.
  sink->kind = kind;
  if (sink->pacing == AUDIO_PACE_REALTIME) {
    sink->wake = platformSemaphoreCreate();
    sink->thread = sink->wake ? platformThreadStart(pacingThread, engine) : nullptr;
    // A failed semaphore also ends here; audioSinkClose releases whatever was created, including
    // an open WAV file.
    if (!sink->thread) {
      audioSinkClose(engine);
      return AUDIO_ERR_OUTPUT_INIT;
    }
  }
  return AUDIO_OK;
}

// Whatever pulls audio stops before the things it uses are released: the thread is joined before
// its semaphore is destroyed and the WAV file closed. Clearing engine->sink makes a repeated call
// return at once.
void audioSinkClose(AudioEngineState* engine) {
  AudioSinkState* sink = engine->sink;
  if (!sink) return;
  sdlClose(sink);
  if (sink->thread) {
    sink->stop.store(1, std::memory_order_release);
    platformSemaphorePost(sink->wake);
    platformThreadJoin(sink->thread);
    sink->thread = nullptr;
  }
  if (sink->wake) {
    platformSemaphoreDestroy(sink->wake);
    sink->wake = nullptr;
  }
  if (sink->wav) {
    sf_close(sink->wav);
    sink->wav = nullptr;
  }
  sink->kind = -1;
  engine->sink = nullptr;
}

int32_t audioSinkKindOpen(const AudioEngineState* engine) { return engine->sink ? engine->sink->kind : -1; }

// Mixes in chunks of at most two blocks, the size of scratch: 2.5 blocks become one chunk of two
// and one of a half. With a null out the samples land in scratch, but the mixer still advances and
// an open WAV file still gets them. An SDL sink gives 0, since its callback does the pulling.
int32_t audioSinkPull(AudioEngineState* engine, int16_t* out, int32_t frames) {
  AudioSinkState* sink = engine->sink;
  if (!sink || sink->kind == AUDIO_SINK_SDL || sink->kind < 0 || frames <= 0) return 0;
  platformMutexEnter(&engine->mixerLock); // one puller at a time, the file in order
  for (int32_t done = 0; done < frames;) {
    const int32_t n = frames - done < kScratchFrames ? frames - done : kScratchFrames;
    int16_t* into = out ? out + static_cast<size_t>(done) * AUDIO_CHANNELS : sink->scratch;
    audioMixerPull(into, n);
    if (sink->wav) sf_writef_short(sink->wav, into, n);
    done += n;
  }
  platformMutexLeave(&engine->mixerLock);
  return frames;
}

void audioSinkFrameTick(AudioEngineState* engine) {
  if (engine->sink && engine->sink->pacing == AUDIO_PACE_FRAME) {
    audioSinkPull(engine, nullptr, AUDIO_FRAME_PULL_FRAMES);
  }
}

int32_t audioSinkRender(int16_t* out, int32_t frames) {
  AudioEngineState* engine = audioEngine();
  return engine ? audioSinkPull(engine, out, frames) : 0;
}
