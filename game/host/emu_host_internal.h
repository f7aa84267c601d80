// Emulator host internals: the state record, the sound queue and the stream callbacks,
// for the module's own files, its tests and its benchmark.
#pragma once

#include <cstdint>

#include "game/host/emu_host.h"

struct AudioChannel;
struct AudioStream;
struct PlatformMutex;

// The stream as the audio engine plays it: a looping user sound read in chunks of the
// decode buffer. The engine reads a whole chunk whenever less than one output block is
// left, so the chunk is what one read takes from the queue at once: 1024 frames (1.3
// blocks of a 60 Hz frame) keep the queue within a few blocks of where the rate trim
// holds it, where 4096 would swing it by five.
constexpr uint32_t EMU_HOST_STREAM_LENGTH_BYTES = 8192;
constexpr uint32_t EMU_HOST_DECODE_FRAMES = 1024; // stereo frames per read callback

// One frame's samples, a slot of the fixed queue pool.
struct EmuSoundBlock {
  uint32_t size;         // bytes of data
  uint32_t readPosition; // bytes already read by the mixer
  int16_t data[emu::EMU_MAX_FRAME_SAMPLES * 2];
};

struct EmuHostState {
  int32_t paused;
  uint32_t frameCounter;
  int32_t running;
  int32_t ready;
  int16_t* sampleBuffer; // EMU_SAMPLE_BUFFER_BYTES, heap 4
  int32_t sampleCount;   // stereo samples of the last frame
  float fadeTimer;       // seconds
  int32_t soundPaused;
  int32_t streamStarted;
  int32_t startDelay;    // host frames
  // Counted under the stream lock (the mixer's thread counts underruns).
  uint32_t underruns;
  uint32_t overruns;     // updates that found the queue at or above its target
  uint32_t dropped;      // blocks pushed out at the cap
  PlatformMutex* streamLock;
  AudioChannel* channel;
  AudioStream* stream;
  uint8_t* picture;      // EMU_FRAME_BUFFER_BYTES, heap 4: the machine's frame buffer
  int32_t width;
  int32_t height;
  int32_t pictureHold;
  int32_t inputHold;
  int32_t romSize;
  uint8_t* rom;          // heap 4
  char romPath[EMU_HOST_ROM_PATH_CHARS];
  // The sound queue: a ring over a fixed pool of EMU_HOST_QUEUE_CAP blocks (heap 4),
  // oldest at head. Under the stream lock.
  EmuSoundBlock* blocks;
  int32_t head;
  int32_t queued;
  // Beside the record.
  float streamVolume;
  float lastSoundVolume;
  float sentVolume;      // the channel volume last posted; -1 before the first
  uint32_t framesRun;    // emuRunFrame calls made by the host (diagnosis)
};

EmuHostState& emuHostState();

// [SECTION] Sound (emu_host_sound.cpp)

// The stream lock and the queue's pool. 1, or 0 when either could not be had.
int32_t emuHostCreateSoundQueue();
// When audio is up: the stream, played paused, at the clamped stream volume. Without it
// (or when the engine refuses the stream) there is no channel and nothing is queued.
void emuHostCreateSoundStream();
// Releases the stream first (after it the read callback can no longer run), then the
// queue's pool and the stream lock.
void emuHostReleaseSound();
// Pauses or unpauses the channel, when audio is up and the channel exists.
void emuHostSetChannelPaused(int32_t paused);

// Under the stream lock: copies bytes of the sample buffer (at most
// EMU_SAMPLE_BUFFER_BYTES) into the next block; at the cap the oldest goes first. Nothing
// is queued without a channel or for 0 bytes.
void emuHostQueueSamples(uint32_t bytes);
// Under the stream lock: fills buffer from the oldest blocks, at most length bytes, and
// writes the count to *written (may be null). Counts an underrun when the queue is empty
// at the end. Returns 1 when all of length was written.
int32_t emuHostReadSamples(void* buffer, uint32_t length, uint32_t* written);
// The stream's read callback (mixer thread): the mixer lock, then emuHostReadSamples.
int32_t emuHostPcmRead(void* user, void* data, uint32_t bytes);
// Blocks in the queue (under the stream lock).
int32_t emuHostQueuedBlocks();
// The channel volume a stream volume is sent as.
float emuHostClampStreamVolume(float volume);
