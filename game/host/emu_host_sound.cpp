// The emulator host's sound: the user PCM stream, its queue of one block per emulated
// frame, the read callback on the mixer's thread, and the rate trim.
//
// The queue is a ring over a fixed pool of EMU_HOST_QUEUE_CAP blocks made at the start,
// so no frame allocates. Main thread: emuHostQueueSamples appends, emuHostFlushSound
// empties, emuHostUpdateSound reads the depth. Mixer thread: emuHostReadSamples consumes.
// All of it under the stream lock; the mixer holds its own lock around the read first.

#include <cstring>

#include "foundation/concurrency/lock.h"
#include "foundation/memory/heap.h"
#include "game/app/frame.h"
#include "game/host/emu_host_internal.h"
#include "media/audio/audio_manager.h"

float emuHostSoundVolume = 1.0f;

namespace {

constexpr uint32_t kBytesPerFrame = 4; // s16 stereo

bool audioUp() { return ClAudioManager::ready() != 0; }

// The channel's volume, posted only when it changes: every post is a command the mixer
// must take, and a stalled mixer would otherwise fill the engine's queue with repeats.
void sendVolume(EmuHostState& h) {
  const float volume = emuHostClampStreamVolume(h.streamVolume);
  if (!h.channel || volume == h.sentVolume) return;
  if (audioChannelSetVolume(h.channel, volume) == AUDIO_OK) h.sentVolume = volume;
}

} // namespace

// [SECTION] Queue

int32_t emuHostCreateSoundQueue() {
  EmuHostState& h = emuHostState();
  if (!h.streamLock && !lockCreate(&h.streamLock)) return 0;
  if (!h.blocks) {
    h.blocks = static_cast<EmuSoundBlock*>(
        heapAllocAligned(HEAP_SYSTEM_SLOW, sizeof(EmuSoundBlock) * EMU_HOST_QUEUE_CAP, 16));
    if (!h.blocks) return 0;
  }
  h.head = 0;
  h.queued = 0;
  h.underruns = 0;
  h.overruns = 0;
  h.dropped = 0;
  return 1;
}

void emuHostQueueSamples(uint32_t bytes) {
  EmuHostState& h = emuHostState();
  // Without a channel nothing would ever read the queue.
  if (!h.channel || !h.blocks || !h.sampleBuffer || bytes == 0) return;
  if (bytes > emu::EMU_SAMPLE_BUFFER_BYTES) bytes = emu::EMU_SAMPLE_BUFFER_BYTES;
  ClLockScope hold(h.streamLock);
  if (h.queued == EMU_HOST_QUEUE_CAP) {
    // The stream stalled or the machine outruns the output (a PAL cartridge at 60 frames
    // per second): the oldest sound goes, the latency stays bounded.
    h.head = (h.head + 1) % EMU_HOST_QUEUE_CAP;
    --h.queued;
    ++h.dropped;
  }
  EmuSoundBlock& block = h.blocks[(h.head + h.queued) % EMU_HOST_QUEUE_CAP];
  std::memcpy(block.data, h.sampleBuffer, bytes);
  block.size = bytes;
  block.readPosition = 0;
  ++h.queued;
}

int32_t emuHostReadSamples(void* buffer, uint32_t length, uint32_t* written) {
  EmuHostState& h = emuHostState();
  uint32_t done = 0;
  {
    ClLockScope hold(h.streamLock);
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < length && h.queued > 0) {
      EmuSoundBlock& block = h.blocks[h.head];
      const uint32_t left = block.size - block.readPosition;
      const uint32_t take = left < length - done ? left : length - done;
      std::memcpy(out + done, reinterpret_cast<const uint8_t*>(block.data) + block.readPosition, take);
      block.readPosition += take;
      done += take;
      if (block.readPosition == block.size) {
        h.head = (h.head + 1) % EMU_HOST_QUEUE_CAP;
        --h.queued;
      }
    }
    // What the queue could not supply stays as the engine left it: zeros.
    if (h.queued == 0) ++h.underruns;
  }
  if (written) *written = done;
  return done == length ? 1 : 0;
}

int32_t emuHostPcmRead(void*, void* data, uint32_t bytes) {
  // Already inside the mixer's block; the lock is recursive and keeps the order mixer
  // lock, then stream lock.
  audioLockMixer();
  emuHostReadSamples(data, bytes, nullptr);
  audioUnlockMixer();
  return 0;
}

int32_t emuHostQueuedBlocks() {
  EmuHostState& h = emuHostState();
  ClLockScope hold(h.streamLock);
  return h.queued;
}

void emuHostFlushSound() {
  EmuHostState& h = emuHostState();
  if (!audioUp() || !h.streamLock) return;
  ClLockScope hold(h.streamLock);
  h.head = 0;
  h.queued = 0;
}

// [SECTION] Stream

float emuHostClampStreamVolume(float volume) {
  if (!(volume > 0.0f)) return 0.01f; // 0, below 0 and NaN: never fully silent
  return volume > 1.0f ? 1.0f : volume;
}

void emuHostCreateSoundStream() {
  EmuHostState& h = emuHostState();
  if (!audioUp() || h.stream) return;
  AudioStreamDesc desc;
  desc.lengthBytes = EMU_HOST_STREAM_LENGTH_BYTES;
  desc.channels = AUDIO_CHANNELS;
  desc.frequency = AUDIO_SAMPLE_RATE;
  desc.format = AUDIO_FORMAT_PCM16;
  desc.decodeBufferFrames = EMU_HOST_DECODE_FRAMES;
  desc.read = emuHostPcmRead;
  desc.setPosition = nullptr; // the stream is never repositioned
  AudioStream* stream = nullptr;
  if (audioStreamCreate(&desc, &stream) != AUDIO_OK) return;
  AudioChannel* channel = nullptr;
  if (audioStreamPlay(stream, 1, &channel) != AUDIO_OK) {
    audioStreamRelease(stream);
    return;
  }
  h.stream = stream;
  h.channel = channel;
  sendVolume(h);
}

void emuHostReleaseSound() {
  EmuHostState& h = emuHostState();
  // Not under the stream lock: the release waits for the mixer, which may be waiting for
  // that lock inside the read callback.
  if (h.stream) audioStreamRelease(h.stream);
  h.stream = nullptr;
  h.channel = nullptr;
  h.sentVolume = -1.0f;
  h.streamStarted = 0;
  heapFree(HEAP_SYSTEM_SLOW, h.blocks);
  h.blocks = nullptr;
  h.head = 0;
  h.queued = 0;
  lockRelease(&h.streamLock);
}

void emuHostSetChannelPaused(int32_t paused) {
  EmuHostState& h = emuHostState();
  if (audioUp() && h.channel) audioChannelSetPaused(h.channel, paused);
}

// [SECTION] Volumes

void emuHostSetStreamVolume(float volume) { emuHostState().streamVolume = volume; }
float emuHostStreamVolume() { return emuHostState().streamVolume; }
void emuHostSetFadeTimer(float seconds) { emuHostState().fadeTimer = seconds; }

// [SECTION] Per frame

void emuHostUpdateSound() {
  EmuHostState& h = emuHostState();
  if (!audioUp() || !h.running) return;
  const float gain = ClAudioManager::globalGain();
  // 1. The mute hold after a restart runs on the gameplay clock.
  if (h.fadeTimer > 0.0f) {
    h.fadeTimer -= gameplayClock.dt;
    if (h.fadeTimer <= 0.0f) {
      h.fadeTimer = 0.0f;
      h.streamVolume = emuHostSoundVolume * gain;
    }
  }
  // 2. The channel follows the stream volume.
  sendVolume(h);
  // 3. A new in-game volume reaches the channel on the next update.
  if (emuHostSoundVolume != h.lastSoundVolume) {
    h.lastSoundVolume = emuHostSoundVolume;
    h.streamVolume = emuHostSoundVolume * gain;
  }
  if (h.soundPaused) return;
  {
    ClLockScope hold(h.streamLock);
    if (h.streamStarted) {
      // 5. The fill trims the emulated sound clock: more than half full slows it.
      if (h.queued >= EMU_HOST_QUEUE_TARGET) ++h.overruns;
      float fill = static_cast<float>(h.queued) / static_cast<float>(EMU_HOST_QUEUE_TARGET);
      emu::emuSetAudioRateTrim(fill > 1.0f ? 1.0f : fill);
    } else {
      if (h.startDelay > 0) --h.startDelay;
      // The command is only posted, so the mixer is never waited for under the lock.
      if (h.startDelay == 0 && h.channel && audioChannelSetPaused(h.channel, 0) == AUDIO_OK) h.streamStarted = 1;
    }
  }
  // 6. This frame's samples.
  emuHostQueueSamples(static_cast<uint32_t>(h.sampleCount > 0 ? h.sampleCount : 0) * kBytesPerFrame);
}
