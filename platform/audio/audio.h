// The audio engine: banks of buses, VCAs and events, event instances, one user PCM
// stream, mixed in float at 48000 Hz stereo in blocks of 512 frames and written as s16
// to a sink (SDL audio, a null sink the caller pulls, or a WAV file).
//
//  - Threads. Every call here but the three marked otherwise is for one thread, the main
//    thread. The mixer runs on the sink's thread (SDL's callback, the null/WAV pacing
//    thread) or inside audioSinkRender. Main-thread calls never wait for the mixer: they
//    post to a bounded command queue that the mixer applies before its next block, and
//    read states from atomics. The exceptions are audioLockMixer, audioStreamStop and
//    audioStreamRelease, which take the mixer lock, and audioBankUnload and
//    audioEngineShutdown, which take it too (no block may read a freed sample).
//  - The mixer lock is recursive and held around every block, so the stream's read
//    callback (which runs inside a block) may take audioLockMixer itself.
//  - Memory. audioEngineInit is given the engine's only memory; banks are copied into it;
//    instances live in a fixed pool of AUDIO_INSTANCE_COUNT; the mixer never allocates.
//  - Handles. Banks, buses, VCAs, event descriptions and the stream are pointers valid
//    until their bank is unloaded (buses and VCAs: until shut-down). Instances are
//    generation-checked values: a call on a released and reclaimed instance does nothing
//    and returns AUDIO_ERR_INVALID_HANDLE.
//  - Results are AudioResult codes (0 success).
//
// [SECTION] Results and limits
// [SECTION] Engine      audioEngineInit, audioEngineShutdown, audioEngineReady, audioEngineUpdate
// [SECTION] Banks       audioBankLoadMemory, audioBankUnload, audioBankCount, audioBankAt, lists
// [SECTION] Buses/VCAs  audioGetBus, audioGetVca, audioBus*, audioVca*
// [SECTION] Events      audioEventPath, audioEventCreateInstance
// [SECTION] Instances   audioInstanceStart ... audioInstanceRelease
// [SECTION] Stream      audioStreamCreate, audioStreamPlay, audioChannel*, audioStreamStop/Release
// [SECTION] Mixer lock  audioLockMixer, audioUnlockMixer
// [SECTION] Sinks       AudioSinkChoice, audioChooseSink, audioSetHeadlessQuery, audioSinkRender
#pragma once

#include <cstddef>
#include <cstdint>

// [SECTION] Results and limits

enum AudioResult : int32_t {
  AUDIO_OK = 0,
  AUDIO_ERR_NOT_READY = 1,      // the engine is not up
  AUDIO_ERR_INVALID_HANDLE = 2, // null, stale or released handle
  AUDIO_ERR_INVALID_PARAM = 3,  // null pointer, out-of-range value, NaN
  AUDIO_ERR_MEMORY = 4,         // the engine's memory is exhausted
  AUDIO_ERR_BAD_BANK = 5,       // the bank image failed a check (nothing registered)
  AUDIO_ERR_NOT_FOUND = 6,      // no bus, VCA or event of that path
  AUDIO_ERR_QUEUE_FULL = 7,     // the command queue is full; the call had no effect
  AUDIO_ERR_OUTPUT_INIT = 8,    // the sink could not be opened
  AUDIO_ERR_IN_USE = 9,         // already initialised; a second stream; a pool is full
};

constexpr int32_t AUDIO_SAMPLE_RATE = 48000;
constexpr int32_t AUDIO_CHANNELS = 2;
constexpr int32_t AUDIO_BLOCK_FRAMES = 512;
constexpr int32_t AUDIO_INSTANCE_COUNT = 1024;
constexpr int32_t AUDIO_PATH_CHARS = 768;   // paths are at most 767 characters
constexpr int32_t AUDIO_BANK_COUNT = 32;    // banks loaded at once
constexpr size_t AUDIO_MEMORY_BYTES = 25165824; // what the manager gives the engine (24 MiB)

// Playback states as the callers test them (2 means stopped).
enum AudioPlaybackState : int32_t {
  AUDIO_STATE_PLAYING = 0,
  AUDIO_STATE_SUSTAINING = 1, // never reported: events have no sustain points
  AUDIO_STATE_STOPPED = 2,
  AUDIO_STATE_STARTING = 3,   // start() called, the mixer has not begun it yet
  AUDIO_STATE_STOPPING = 4,   // fading out after a stop that allows it
};

enum AudioStopMode : int32_t {
  AUDIO_STOP_ALLOW_FADEOUT = 0, // fade over the event's fade-out time (none: immediate)
  AUDIO_STOP_IMMEDIATE = 1,
};

struct AudioBank;
struct AudioBus;
struct AudioVca;
struct AudioEventDescription;
struct AudioStream;
struct AudioChannel;

// An event instance: slot index and generation. id 0 is no instance.
struct AudioInstance {
  uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const AudioInstance&) const = default;
};

// [SECTION] Sinks (choice; the sink itself opens inside audioEngineInit)

enum AudioSinkKind : int32_t {
  AUDIO_SINK_NULL = 0,
  AUDIO_SINK_SDL = 1,
  AUDIO_SINK_WAV = 2,
};

// Who pulls the null and WAV sinks (SDL pulls itself).
enum AudioSinkPacing : int32_t {
  AUDIO_PACE_REALTIME = 0, // a thread of the engine renders as wall-clock time passes
  AUDIO_PACE_FRAME = 1,    // audioEngineUpdate renders AUDIO_FRAME_PULL_FRAMES per call
  AUDIO_PACE_MANUAL = 2,   // only audioSinkRender renders (tests, tools)
};

// 800 frames: one 1/60 s frame of sound at 48000 Hz.
constexpr int32_t AUDIO_FRAME_PULL_FRAMES = 800;

struct AudioSinkChoice {
  int32_t kind = AUDIO_SINK_NULL;  // AudioSinkKind
  int32_t pacing = AUDIO_PACE_REALTIME;
  // 1: SDL was named (PELLMORA_AUDIO_SINK=sdl or SDL_AUDIODRIVER set), so a device that
  // does not open is a failure; 0: SDL is tried and the null sink stands in when it fails.
  int32_t required = 0;
  char wavPath[AUDIO_PATH_CHARS] = {};
};

// The window layer's decision "this run is headless" (1) or "has a display" (0).
using AudioHeadlessQuery = int32_t (*)();
// Installs the query audioChooseSink asks (null: unknown, treated as not headless).
void audioSetHeadlessQuery(AudioHeadlessQuery query);

// The sink for this run, the one place it is decided:
//   PELLMORA_AUDIO_SINK = "sdl" | "null" | "wav:PATH" chooses (anything else: as unset);
//   else the null sink when the headless query says headless;
//   else SDL (required when SDL_AUDIODRIVER names a driver, else with the null fallback).
// PELLMORA_UNPACED=1 makes the null and WAV sinks frame-pulled instead of real-time.
AudioSinkChoice audioChooseSink();

// [SECTION] Engine

struct AudioEngineConfig {
  void* memory = nullptr;  // the engine's only memory; the caller frees it after shut-down
  size_t memoryBytes = 0;
  AudioSinkChoice sink;
};

// Starts the engine over the given memory and opens the sink. AUDIO_OK, or
// AUDIO_ERR_IN_USE (already up), AUDIO_ERR_INVALID_PARAM (no memory block),
// AUDIO_ERR_MEMORY (the block is too small for the engine's state),
// AUDIO_ERR_OUTPUT_INIT (the sink cannot open); on failure nothing stays up.
int32_t audioEngineInit(const AudioEngineConfig* config);
// Closes the sink (joining its thread), unloads every bank, releases the stream and the
// instances. Safe when the engine is not up.
void audioEngineShutdown();
// 1 between a successful audioEngineInit and audioEngineShutdown.
int32_t audioEngineReady();
// Once per frame: for a frame-paced sink, renders AUDIO_FRAME_PULL_FRAMES frames.
void audioEngineUpdate();
// The sink that was opened (AudioSinkKind), -1 when the engine is down.
int32_t audioEngineSinkKind();

// [SECTION] Banks

// Checks the bank image whole, copies it into the engine's memory and registers its
// buses, VCAs and events. *bank receives the bank. AUDIO_ERR_BAD_BANK for any failed
// check, AUDIO_ERR_IN_USE when the bank, bus or VCA pools would overflow,
// AUDIO_ERR_MEMORY; on any failure nothing is registered and *bank is null.
int32_t audioBankLoadMemory(const void* data, size_t size, AudioBank** bank);
// Stops every instance of the bank's events, then frees the bank (its event
// descriptions die with it; buses and VCAs stay). Waits for the block being mixed.
int32_t audioBankUnload(AudioBank* bank);
// The loaded banks, in load order.
int32_t audioBankCount();
AudioBank* audioBankAt(int32_t index);
// The bank's buses, VCAs and events (index 0 .. count-1); null outside the range.
int32_t audioBankBusCount(const AudioBank* bank);
AudioBus* audioBankBus(const AudioBank* bank, int32_t index);
int32_t audioBankVcaCount(const AudioBank* bank);
AudioVca* audioBankVca(const AudioBank* bank, int32_t index);
int32_t audioBankEventCount(const AudioBank* bank);
AudioEventDescription* audioBankEvent(const AudioBank* bank, int32_t index);

// [SECTION] Buses and VCAs

// The bus or VCA whose path equals `path` (any letter case), or null.
AudioBus* audioGetBus(const char* path);
AudioVca* audioGetVca(const char* path);
// Its path ("" for null).
const char* audioBusPath(const AudioBus* bus);
const char* audioVcaPath(const AudioVca* vca);
// Volumes are linear gains, finite and at least 0 (else AUDIO_ERR_INVALID_PARAM).
// Changes reach the output at the next block, ramped over that block.
int32_t audioBusSetVolume(AudioBus* bus, float volume);
float audioBusGetVolume(const AudioBus* bus); // 0 for null
int32_t audioVcaSetVolume(AudioVca* vca, float volume);
float audioVcaGetVolume(const AudioVca* vca);

// [SECTION] Events

// 1 when two paths are equal in any (ASCII) letter case over their first
// AUDIO_PATH_CHARS characters, as the engine matches bus and VCA paths; 0 for null.
int32_t audioPathEquals(const char* a, const char* b);

const char* audioEventPath(const AudioEventDescription* event); // "" for null
// A new, stopped instance of the event in *instance. AUDIO_ERR_IN_USE when all
// AUDIO_INSTANCE_COUNT instances are taken (*instance is then no instance).
int32_t audioEventCreateInstance(AudioEventDescription* event, AudioInstance* instance);

// [SECTION] Instances

// (Re)starts from the beginning at the next block.
int32_t audioInstanceStart(AudioInstance instance);
int32_t audioInstanceStop(AudioInstance instance, int32_t stopMode);
// The instance is reclaimed once it has stopped (at once when it is not playing); the
// handle is stale from then on. Calls until then still act on it.
int32_t audioInstanceRelease(AudioInstance instance);
int32_t audioInstanceSetPaused(AudioInstance instance, int32_t paused);
int32_t audioInstanceGetPaused(AudioInstance instance, int32_t* paused);
int32_t audioInstanceSetVolume(AudioInstance instance, float volume);
int32_t audioInstanceGetVolume(AudioInstance instance, float* volume);
// *state = AudioPlaybackState; AUDIO_STATE_STOPPED (with AUDIO_ERR_INVALID_HANDLE) for
// a stale handle.
int32_t audioInstanceGetPlaybackState(AudioInstance instance, int32_t* state);

// [SECTION] Stream

// The read callback, on the mixer's thread inside a block: fill up to `bytes` bytes of
// interleaved s16 stereo at `data` (zeroed before the call, so what it leaves is
// silence). The result is ignored. May take audioLockMixer.
using AudioPcmReadFn = int32_t (*)(void* user, void* data, uint32_t bytes);
// The set-position callback, called once by audioStreamPlay with position 0.
using AudioPcmSetPositionFn = int32_t (*)(void* user, int32_t subsound, uint32_t position);

constexpr int32_t AUDIO_FORMAT_PCM16 = 2;

struct AudioStreamDesc {
  uint32_t lengthBytes = 0;        // of the (looping) user sound; must be > 0
  int32_t channels = 2;            // 2 only
  int32_t frequency = AUDIO_SAMPLE_RATE; // 48000 only
  int32_t format = AUDIO_FORMAT_PCM16;   // PCM16 only
  uint32_t decodeBufferFrames = 0; // frames asked of each read call (1 .. 65536)
  AudioPcmReadFn read = nullptr;   // required
  AudioPcmSetPositionFn setPosition = nullptr;
  void* user = nullptr;
};

// The one user stream. AUDIO_ERR_IN_USE when one exists; AUDIO_ERR_INVALID_PARAM for
// a description outside the limits above.
int32_t audioStreamCreate(const AudioStreamDesc* desc, AudioStream** stream);
// Plays the stream on the master bus ("bus:/"), paused or not, at volume 1: *channel
// receives the channel. A second play restarts the same channel.
int32_t audioStreamPlay(AudioStream* stream, int32_t paused, AudioChannel** channel);
// Both take effect at the next block. AUDIO_OK (0) on success.
int32_t audioChannelSetPaused(AudioChannel* channel, int32_t paused);
int32_t audioChannelSetVolume(AudioChannel* channel, float volume);
// Stops the channel; waits for the block being mixed: when it returns the read callback
// is never entered again until the next audioStreamPlay. The channel handle dies.
int32_t audioStreamStop(AudioStream* stream);
// Stops as above and frees the stream; the handle dies.
int32_t audioStreamRelease(AudioStream* stream);

// [SECTION] Mixer lock

// Any thread. Holds off the mixer (recursive; the read callback may take it too).
void audioLockMixer();
void audioUnlockMixer();

// [SECTION] Pulling the null and WAV sinks

// Renders `frames` frames (s16 stereo, interleaved) into out (may be null: rendered and
// dropped) and, for the WAV sink, appends them to the file. Any thread but the sink's
// own pacing thread. Returns the frames rendered: 0 when the engine is down or its sink
// is SDL.
int32_t audioSinkRender(int16_t* out, int32_t frames);
