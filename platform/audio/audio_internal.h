// Audio engine internals: the bank image checker, the engine state shared by the
// module's files, the mixer and the sinks. For the module, tools/banktool and tests.
//
// Ownership of an instance slot moves between two threads:
//   free (free = 1)  --audioEventCreateInstance (main)-->  live: the main thread resets the
//   voice, bumps the generation and from then on only posts commands; the mixer owns the
//   voice  --mixer reclaims a released, stopped voice-->  free again (the mixer never
//   touches a free slot's voice). Commands carry the generation they were posted for and
//   the mixer drops those that no longer match (or that reach a reclaimed slot).
//
// [SECTION] Bank image      AudioBankView, audioBankCheckImage, record readers
// [SECTION] Engine state    AudioEngineState and its parts
// [SECTION] Mixer           audioMixerPull, audioMixerApplyCommands
// [SECTION] Sinks           audioSinkOpen, audioSinkClose
// [SECTION] Diagnosis       started-event log, counters
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/audio/audio.h"
#include "platform/audio/audio_bank_format.h"
#include "platform/mutex.h"

// [SECTION] Bank image

// A bank image whose header and sections were checked whole.
struct AudioBankView {
  const uint8_t* image = nullptr;
  size_t size = 0;
  uint32_t offset[AUDIO_BANK_SECTION_COUNT] = {};
  uint32_t count[AUDIO_BANK_SECTION_COUNT] = {};
};

struct AudioBankBusRecord {
  const char* path;
  uint32_t parent; // AUDIO_BANK_NO_PARENT for bus 0
  float volume;
};
struct AudioBankVcaRecord {
  const char* path;
  uint32_t first;    // into the VCA bus lists
  uint32_t busCount;
  float volume;
};
struct AudioBankEventRecord {
  const char* path;
  uint32_t bus;
  uint32_t sample;
  float volume;
  uint32_t flags;
  uint32_t fadeOutMs;
};
struct AudioBankSampleRecord {
  const int16_t* data; // inside the image (2-byte aligned when the image is)
  uint32_t dataOffset;
  uint32_t frames;
  uint32_t channels;
  uint32_t rate;
};

// Checks the whole image against the rules of audio_bank_format.h. 1 with *view filled;
// 0 with *reason (a static text) for the first rule broken.
int32_t audioBankCheckImage(const uint8_t* image, size_t size, AudioBankView* view, const char** reason);
// Records of a checked view (index below its count; no further checks).
AudioBankBusRecord audioBankReadBus(const AudioBankView& view, uint32_t index);
AudioBankVcaRecord audioBankReadVca(const AudioBankView& view, uint32_t index);
uint32_t audioBankReadVcaBus(const AudioBankView& view, uint32_t index);
AudioBankEventRecord audioBankReadEvent(const AudioBankView& view, uint32_t index);
AudioBankSampleRecord audioBankReadSample(const AudioBankView& view, uint32_t index);

// [SECTION] Engine state

constexpr int32_t AUDIO_BUS_COUNT = static_cast<int32_t>(AUDIO_BANK_MAX_BUSES);
constexpr int32_t AUDIO_VCA_COUNT = static_cast<int32_t>(AUDIO_BANK_MAX_VCAS);
constexpr uint32_t AUDIO_COMMAND_CAPACITY = 8192; // a power of two
constexpr int32_t AUDIO_STARTED_LOG_COUNT = 256;
constexpr uint32_t AUDIO_MAX_DECODE_FRAMES = 65536;
static_assert(AUDIO_VCA_COUNT <= 64, "a bus keeps its VCAs as a 64-bit mask");
static_assert((AUDIO_COMMAND_CAPACITY & (AUDIO_COMMAND_CAPACITY - 1)) == 0);

struct AudioSample {
  const int16_t* data;
  uint32_t frames;
  int32_t channels;
};

struct AudioBus {
  char path[AUDIO_PATH_CHARS];
  int32_t index;
  int32_t parent;                 // pool index below this one; -1 for "bus:/"
  std::atomic<float> volume;
  std::atomic<uint64_t> vcaMask;  // bit v: VCA v controls this bus
};

struct AudioVca {
  char path[AUDIO_PATH_CHARS];
  int32_t index;
  std::atomic<float> volume;
};

struct AudioEventDescription {
  const char* path;  // inside its bank's image
  AudioBank* bank;
  int32_t bus;       // pool index
  AudioSample sample;
  float volume;
  int32_t loop;
  uint32_t fadeOutFrames;
};

struct AudioBank {
  int32_t used;
  uint8_t* image;   // the engine's copy
  size_t size;
  AudioBus** buses;
  int32_t busCount;
  AudioVca** vcas;
  int32_t vcaCount;
  AudioEventDescription* events;
  int32_t eventCount;
};

// The mixer's part of an instance.
struct AudioVoice {
  const int16_t* data;
  uint32_t frames;
  int32_t channels;
  int32_t bus;
  float eventVolume;
  int32_t loop;
  uint32_t fadeOutFrames;
  uint32_t position;     // next frame of the sample
  float volume;          // the instance volume
  float gain;            // the gain reached at the end of the last block
  int32_t gainKnown;     // 0 until the first block (which starts at its gain)
  int32_t playing;
  int32_t paused;
  int32_t fading;
  uint32_t fadePosition; // frames into the fade-out
  int32_t released;
  int32_t listed;        // in the mixer's active list
  int32_t reported;      // the AudioPlaybackState the mixer last stored
};

struct AudioInstanceSlot {
  std::atomic<uint32_t> generation; // written by the main thread, 1 .. 2^22-1 cycling
  std::atomic<int32_t> state;       // AudioPlaybackState
  std::atomic<int32_t> free;        // 1: may be created; set by the mixer, cleared by main
  // Main thread: what the getters report and what a start plays.
  AudioEventDescription* event;
  float volume;
  int32_t paused;
  int32_t released;
  AudioVoice voice; // mixer (see the ownership note at the top)
};

enum AudioCommandType : uint16_t {
  AUDIO_CMD_START = 0,
  AUDIO_CMD_STOP = 1,
  AUDIO_CMD_RELEASE = 2,
  AUDIO_CMD_PAUSE = 3,
  AUDIO_CMD_VOLUME = 4,
  AUDIO_CMD_STREAM_PLAY = 5,
  AUDIO_CMD_STREAM_PAUSE = 6,
  AUDIO_CMD_STREAM_VOLUME = 7,
};

struct AudioCommand {
  uint16_t type;
  uint16_t slot;
  uint32_t generation;
  float value;
  int32_t arg;
};

struct AudioStream {
  AudioStreamDesc desc;
  int16_t* ring;        // ringFrames interleaved stereo frames
  uint32_t ringFrames;
  int32_t alive;
};

struct AudioChannel {
  AudioStream* stream;
  int32_t alive;
};

// The mixer's part of the stream, guarded by the mixer lock.
struct AudioStreamVoice {
  uint32_t generation;  // main bumps it (under the lock) when the stream stops
  int32_t playing;
  int32_t paused;
  float volume;
  float gain;
  int32_t gainKnown;
  uint32_t readPosition; // ring frames
  uint32_t filled;
};

struct AudioStartedEvent {
  char path[AUDIO_PATH_CHARS];
  uint64_t block; // index of the first block that mixes it
};

struct AudioSinkState;

struct AudioEngineState {
  uint64_t mainThread;
  PlatformMutex mixerLock; // recursive; held around every block

  AudioInstanceSlot slots[AUDIO_INSTANCE_COUNT];
  uint32_t createCursor;

  AudioBus buses[AUDIO_BUS_COUNT];
  std::atomic<int32_t> busCount;
  AudioVca vcas[AUDIO_VCA_COUNT];
  std::atomic<int32_t> vcaCount;

  AudioBank banks[AUDIO_BANK_COUNT];
  AudioBank* bankOrder[AUDIO_BANK_COUNT];
  int32_t bankCount;

  AudioCommand commands[AUDIO_COMMAND_CAPACITY];
  std::atomic<uint32_t> commandHead; // next to write (main)
  std::atomic<uint32_t> commandTail; // next to read (mixer)
  std::atomic<uint32_t> commandsDropped;

  AudioStream stream;
  AudioChannel channel;
  AudioStreamVoice streamVoice; // mixer lock

  // Mixer only (under the lock).
  uint16_t active[AUDIO_INSTANCE_COUNT];
  int32_t activeCount;
  float mixLeft[AUDIO_BLOCK_FRAMES];
  float mixRight[AUDIO_BLOCK_FRAMES];
  float busGain[AUDIO_BUS_COUNT];
  float vcaGain[AUDIO_VCA_COUNT];
  int16_t block[AUDIO_BLOCK_FRAMES * AUDIO_CHANNELS];
  int32_t blockUsed;            // frames of `block` already handed out
  std::atomic<uint64_t> blocksMixed;

  AudioStartedEvent started[AUDIO_STARTED_LOG_COUNT]; // mixer lock
  uint64_t startedTotal;

  AudioSinkState* sink;
};

// The engine state while up, else null.
AudioEngineState* audioEngine();
// Allocation from the engine's memory (main thread). Null when exhausted.
void* audioEngineAlloc(size_t size);
void audioEngineFree(void* block);

// [SECTION] Mixer

// Renders frames into out (null: dropped) under the mixer lock, mixing whole blocks
// as needed. Called by every sink.
void audioMixerPull(int16_t* out, int32_t frames);
// Applies every queued command (mixer lock held).
void audioMixerApplyCommands(AudioEngineState* engine);
// Mixes one block into engine->block (mixer lock held).
void audioMixerMixBlock(AudioEngineState* engine);
// Takes a voice out of the mix and the active list (mixer lock held).
void audioMixerDropVoice(AudioEngineState* engine, int32_t slot);
// Posts a command (main thread). AUDIO_OK or AUDIO_ERR_QUEUE_FULL.
int32_t audioPostCommand(AudioEngineState* engine, const AudioCommand& command);

// [SECTION] Sinks

// The query installed with audioSetHeadlessQuery (null when none).
AudioHeadlessQuery audioHeadlessQuery();
// Opens the sink of the choice for the engine (SDL falls back to null unless required).
// AUDIO_OK or AUDIO_ERR_OUTPUT_INIT.
int32_t audioSinkOpen(AudioEngineState* engine, const AudioSinkChoice& choice);
// Stops pulling (joins the pacing thread, closes the device), finishes the WAV file.
void audioSinkClose(AudioEngineState* engine);
// The frame-paced pull of audioEngineUpdate.
void audioSinkFrameTick(AudioEngineState* engine);
int32_t audioSinkKindOpen(const AudioEngineState* engine);
// Mixes frames for a pulled sink and writes them to its file (mixer lock taken here).
int32_t audioSinkPull(AudioEngineState* engine, int16_t* out, int32_t frames);

// [SECTION] Diagnosis

// Events started since the engine came up (the mixer's count).
uint64_t audioStartedEventTotal();
// The i-th started event counting from the oldest still logged (the log keeps the
// last AUDIO_STARTED_LOG_COUNT). 1 and *out filled, or 0 outside the log.
int32_t audioStartedEventAt(int32_t index, AudioStartedEvent* out);
// Blocks mixed since the engine came up.
uint64_t audioBlocksMixed();
// Instances currently created (not free).
int32_t audioInstancesInUse();
// Commands refused because the queue was full.
uint32_t audioCommandsDropped();
