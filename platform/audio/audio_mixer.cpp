// The mixer: applies the queued commands, then mixes one block of 512 frames in float
// (voices, then the stream) and writes it as s16. Runs under the mixer lock on whichever
// thread pulls the sink; never allocates and never waits for the main thread.
//
// Gains. A voice's gain is instance volume x event volume x the bus chain up to "bus:/",
// where each bus contributes its own volume times the volumes of the VCAs that control it.
// A voice starts at its gain; a later change ramps linearly over one block. A fade-out
// multiplies by a line from 1 to 0 over the event's fade-out frames and ends the voice.
// The stream's gain is its channel volume x the gain of "bus:/".
//
// Scale. s16 -> float is s / 32768 and float -> s16 is x * 32768, rounded to nearest and
// clamped, so one voice (or the stream) at unity gain comes out bit-exact.

#include <emmintrin.h>

#include <cstring>

#include "platform/audio/audio_internal.h"

namespace {

constexpr float kToFloat = 1.0f / 32768.0f;
constexpr float kRampStep = 1.0f / AUDIO_BLOCK_FRAMES;

// [SECTION] Voice states

// Stores a state unless the main thread has changed it since the mixer last did (a
// pending restart stays STARTING until its START command arrives).
void reportState(AudioInstanceSlot& slot, int32_t state) {
  int32_t expected = slot.voice.reported;
  slot.state.compare_exchange_strong(expected, state, std::memory_order_release, std::memory_order_relaxed);
  slot.voice.reported = state;
}

void unlist(AudioEngineState* engine, int32_t index) {
  AudioVoice& voice = engine->slots[index].voice;
  if (!voice.listed) return;
  for (int32_t i = 0; i < engine->activeCount; ++i) {
    if (engine->active[i] == index) {
      engine->active[i] = engine->active[--engine->activeCount];
      break;
    }
  }
  voice.listed = 0;
}

void reclaim(AudioEngineState* engine, int32_t index) {
  AudioInstanceSlot& slot = engine->slots[index];
  unlist(engine, index);
  slot.voice.playing = 0;
  slot.state.store(AUDIO_STATE_STOPPED, std::memory_order_relaxed);
  slot.free.store(1, std::memory_order_release); // the slot is the main thread's again
}

void endVoice(AudioEngineState* engine, int32_t index) {
  AudioInstanceSlot& slot = engine->slots[index];
  slot.voice.playing = 0;
  slot.voice.fading = 0;
  reportState(slot, AUDIO_STATE_STOPPED);
  if (slot.voice.released) reclaim(engine, index);
}

void logStart(AudioEngineState* engine, const char* path) {
  AudioStartedEvent& entry = engine->started[engine->startedTotal % AUDIO_STARTED_LOG_COUNT];
  std::strncpy(entry.path, path ? path : "", AUDIO_PATH_CHARS - 1);
  entry.path[AUDIO_PATH_CHARS - 1] = 0;
  entry.block = engine->blocksMixed.load(std::memory_order_relaxed);
  ++engine->startedTotal;
}

// [SECTION] Commands

void applyInstanceCommand(AudioEngineState* engine, const AudioCommand& command) {
  const int32_t index = command.slot;
  AudioInstanceSlot& slot = engine->slots[index];
  // A free slot may be being set up by the main thread: its voice is not ours to read.
  if (slot.free.load(std::memory_order_acquire)) return;
  if (slot.generation.load(std::memory_order_relaxed) != command.generation) return;
  AudioVoice& voice = slot.voice;
  switch (command.type) {
  case AUDIO_CMD_START: {
    const AudioEventDescription* event = slot.event;
    if (!event) return;
    voice.data = event->sample.data;
    voice.frames = event->sample.frames;
    voice.channels = event->sample.channels;
    voice.bus = event->bus;
    voice.eventVolume = event->volume;
    voice.loop = event->loop;
    voice.fadeOutFrames = event->fadeOutFrames;
    voice.position = 0;
    voice.fading = 0;
    voice.fadePosition = 0;
    voice.gainKnown = 0;
    voice.playing = 1;
    if (!voice.listed) {
      engine->active[engine->activeCount++] = static_cast<uint16_t>(index);
      voice.listed = 1;
    }
    slot.state.store(AUDIO_STATE_PLAYING, std::memory_order_release);
    voice.reported = AUDIO_STATE_PLAYING;
    logStart(engine, event->path);
    break;
  }
  case AUDIO_CMD_STOP:
    if (!voice.playing) break;
    if (command.arg == AUDIO_STOP_IMMEDIATE || voice.fadeOutFrames == 0) {
      endVoice(engine, index);
    } else if (!voice.fading) {
      voice.fading = 1;
      voice.fadePosition = 0;
      reportState(slot, AUDIO_STATE_STOPPING);
    }
    break;
  case AUDIO_CMD_RELEASE:
    voice.released = 1;
    if (!voice.playing) reclaim(engine, index);
    break;
  case AUDIO_CMD_PAUSE:
    voice.paused = command.arg;
    break;
  case AUDIO_CMD_VOLUME:
    voice.volume = command.value;
    break;
  default:
    break;
  }
}

void applyStreamCommand(AudioEngineState* engine, const AudioCommand& command) {
  AudioStreamVoice& stream = engine->streamVoice;
  // Stop and release bump the generation under the lock: older commands are dropped.
  if (command.generation != stream.generation) return;
  switch (command.type) {
  case AUDIO_CMD_STREAM_PLAY:
    stream.playing = 1;
    stream.paused = command.arg;
    stream.volume = 1.0f;
    stream.gainKnown = 0;
    stream.readPosition = 0;
    stream.filled = 0;
    break;
  case AUDIO_CMD_STREAM_PAUSE:
    if (stream.playing) stream.paused = command.arg;
    break;
  case AUDIO_CMD_STREAM_VOLUME:
    stream.volume = command.value;
    break;
  default:
    break;
  }
}

// [SECTION] Mixing

void computeBusGains(AudioEngineState* engine) {
  const int32_t vcas = engine->vcaCount.load(std::memory_order_acquire);
  for (int32_t v = 0; v < vcas; ++v) engine->vcaGain[v] = engine->vcas[v].volume.load(std::memory_order_relaxed);
  const int32_t buses = engine->busCount.load(std::memory_order_acquire);
  for (int32_t b = 0; b < buses; ++b) {
    const AudioBus& bus = engine->buses[b];
    float gain = bus.volume.load(std::memory_order_relaxed);
    for (uint64_t mask = bus.vcaMask.load(std::memory_order_relaxed); mask; mask &= mask - 1) {
      gain *= engine->vcaGain[__builtin_ctzll(mask)];
    }
    if (bus.parent >= 0) gain *= engine->busGain[bus.parent];
    engine->busGain[b] = gain;
  }
}

// Adds n frames of the voice's sample (from frame `from`) into the mix at block frame
// `at` with the gain at block frame k = g0 + (g1 - g0) * k / 512, times the fade line
// when fading.
void mixSegment(AudioEngineState* engine, const AudioVoice& voice, uint32_t from, int32_t at, int32_t n, float g0,
                float g1) {
  float* left = engine->mixLeft + at;
  float* right = engine->mixRight + at;
  const int16_t* data = voice.data + static_cast<size_t>(from) * voice.channels;
  if (g0 == g1 && !voice.fading) {
    const float g = g0 * kToFloat;
    if (voice.channels == 1) {
      for (int32_t k = 0; k < n; ++k) {
        const float s = static_cast<float>(data[k]) * g;
        left[k] += s;
        right[k] += s;
      }
    } else {
      for (int32_t k = 0; k < n; ++k) {
        left[k] += static_cast<float>(data[2 * k]) * g;
        right[k] += static_cast<float>(data[2 * k + 1]) * g;
      }
    }
    return;
  }
  const float delta = g1 - g0;
  const float fadeScale = voice.fading ? 1.0f / static_cast<float>(voice.fadeOutFrames) : 0.0f;
  for (int32_t k = 0; k < n; ++k) {
    float g = g0 + delta * (static_cast<float>(at + k) * kRampStep);
    if (voice.fading) g *= 1.0f - static_cast<float>(voice.fadePosition + static_cast<uint32_t>(k)) * fadeScale;
    g *= kToFloat;
    if (voice.channels == 1) {
      const float s = static_cast<float>(data[k]) * g;
      left[k] += s;
      right[k] += s;
    } else {
      left[k] += static_cast<float>(data[2 * k]) * g;
      right[k] += static_cast<float>(data[2 * k + 1]) * g;
    }
  }
}

void mixVoice(AudioEngineState* engine, int32_t index) {
  AudioVoice& voice = engine->slots[index].voice;
  if (!voice.playing || voice.paused) return;
  const float target = voice.volume * voice.eventVolume * engine->busGain[voice.bus];
  const float g0 = voice.gainKnown ? voice.gain : target;
  int32_t at = 0;
  while (at < AUDIO_BLOCK_FRAMES && voice.playing) {
    uint32_t n = static_cast<uint32_t>(AUDIO_BLOCK_FRAMES - at);
    if (voice.frames - voice.position < n) n = voice.frames - voice.position;
    if (voice.fading && voice.fadeOutFrames - voice.fadePosition < n) n = voice.fadeOutFrames - voice.fadePosition;
    mixSegment(engine, voice, voice.position, at, static_cast<int32_t>(n), g0, target);
    at += static_cast<int32_t>(n);
    voice.position += n;
    if (voice.fading) {
      voice.fadePosition += n;
      if (voice.fadePosition >= voice.fadeOutFrames) {
        endVoice(engine, index);
        break;
      }
    }
    if (voice.position >= voice.frames) {
      if (voice.loop) {
        voice.position = 0;
      } else {
        endVoice(engine, index);
      }
    }
  }
  voice.gain = target;
  voice.gainKnown = 1;
}

void mixStream(AudioEngineState* engine) {
  AudioStreamVoice& voice = engine->streamVoice;
  AudioStream& stream = engine->stream;
  if (!voice.playing || voice.paused) return; // release clears playing under the lock
  const uint32_t chunk = stream.desc.decodeBufferFrames;
  while (voice.filled < AUDIO_BLOCK_FRAMES) {
    // Keep what is left at the front, then one decode-buffer chunk after it, zeroed first
    // so that whatever the callback leaves unwritten plays as silence.
    int16_t* ring = stream.ring;
    if (voice.filled) {
      std::memmove(ring, ring + static_cast<size_t>(voice.readPosition) * 2, static_cast<size_t>(voice.filled) * 4);
    }
    voice.readPosition = 0;
    int16_t* into = ring + static_cast<size_t>(voice.filled) * 2;
    std::memset(into, 0, static_cast<size_t>(chunk) * 4);
    stream.desc.read(stream.desc.user, into, chunk * 4);
    voice.filled += chunk;
  }
  const float master = engine->busCount.load(std::memory_order_relaxed) > 0 ? engine->busGain[0] : 1.0f;
  const float target = voice.volume * master;
  const float g0 = voice.gainKnown ? voice.gain : target;
  const int16_t* data = stream.ring + static_cast<size_t>(voice.readPosition) * 2;
  if (g0 == target) {
    const float g = target * kToFloat;
    for (int32_t k = 0; k < AUDIO_BLOCK_FRAMES; ++k) {
      engine->mixLeft[k] += static_cast<float>(data[2 * k]) * g;
      engine->mixRight[k] += static_cast<float>(data[2 * k + 1]) * g;
    }
  } else {
    const float delta = target - g0;
    for (int32_t k = 0; k < AUDIO_BLOCK_FRAMES; ++k) {
      const float g = (g0 + delta * (static_cast<float>(k) * kRampStep)) * kToFloat;
      engine->mixLeft[k] += static_cast<float>(data[2 * k]) * g;
      engine->mixRight[k] += static_cast<float>(data[2 * k + 1]) * g;
    }
  }
  voice.readPosition += AUDIO_BLOCK_FRAMES;
  voice.filled -= AUDIO_BLOCK_FRAMES;
  voice.gain = target;
  voice.gainKnown = 1;
}

// x * 32768, clamped to the s16 range, rounded to nearest (even), interleaved L R.
void writeBlock(AudioEngineState* engine) {
  const __m128 scale = _mm_set1_ps(32768.0f);
  const __m128 low = _mm_set1_ps(-32768.0f);
  const __m128 high = _mm_set1_ps(32767.0f);
  for (int32_t k = 0; k < AUDIO_BLOCK_FRAMES; k += 4) {
    __m128 l = _mm_mul_ps(_mm_loadu_ps(engine->mixLeft + k), scale);
    __m128 r = _mm_mul_ps(_mm_loadu_ps(engine->mixRight + k), scale);
    l = _mm_min_ps(_mm_max_ps(l, low), high);
    r = _mm_min_ps(_mm_max_ps(r, low), high);
    const __m128i li = _mm_cvtps_epi32(l);
    const __m128i ri = _mm_cvtps_epi32(r);
    const __m128i lo = _mm_unpacklo_epi32(li, ri); // L0 R0 L1 R1
    const __m128i hi = _mm_unpackhi_epi32(li, ri); // L2 R2 L3 R3
    _mm_storeu_si128(reinterpret_cast<__m128i*>(engine->block + 2 * k), _mm_packs_epi32(lo, hi));
  }
}

} // namespace

// [SECTION] Entry points

int32_t audioPostCommand(AudioEngineState* engine, const AudioCommand& command) {
  const uint32_t head = engine->commandHead.load(std::memory_order_relaxed);
  const uint32_t tail = engine->commandTail.load(std::memory_order_acquire);
  if (head - tail >= AUDIO_COMMAND_CAPACITY) {
    engine->commandsDropped.fetch_add(1, std::memory_order_relaxed);
    return AUDIO_ERR_QUEUE_FULL;
  }
  engine->commands[head & (AUDIO_COMMAND_CAPACITY - 1)] = command;
  engine->commandHead.store(head + 1, std::memory_order_release);
  return AUDIO_OK;
}

void audioMixerApplyCommands(AudioEngineState* engine) {
  uint32_t tail = engine->commandTail.load(std::memory_order_relaxed);
  const uint32_t head = engine->commandHead.load(std::memory_order_acquire);
  for (; tail != head; ++tail) {
    const AudioCommand& command = engine->commands[tail & (AUDIO_COMMAND_CAPACITY - 1)];
    if (command.type >= AUDIO_CMD_STREAM_PLAY) {
      applyStreamCommand(engine, command);
    } else {
      applyInstanceCommand(engine, command);
    }
  }
  engine->commandTail.store(tail, std::memory_order_release);
}

void audioMixerDropVoice(AudioEngineState* engine, int32_t slot) {
  unlist(engine, slot);
  engine->slots[slot].voice.playing = 0;
}

void audioMixerMixBlock(AudioEngineState* engine) {
  audioMixerApplyCommands(engine);
  computeBusGains(engine);
  std::memset(engine->mixLeft, 0, sizeof(engine->mixLeft));
  std::memset(engine->mixRight, 0, sizeof(engine->mixRight));
  // Ending voices leave the list by swapping with the last one: walk it backwards.
  for (int32_t i = engine->activeCount - 1; i >= 0; --i) {
    if (i < engine->activeCount) mixVoice(engine, engine->active[i]);
  }
  for (int32_t i = engine->activeCount - 1; i >= 0; --i) {
    // Voices that ended but are kept (not released) leave the list too.
    const int32_t index = engine->active[i];
    if (!engine->slots[index].voice.playing) unlist(engine, index);
  }
  mixStream(engine);
  writeBlock(engine);
  engine->blocksMixed.fetch_add(1, std::memory_order_relaxed);
}

void audioMixerPull(int16_t* out, int32_t frames) {
  AudioEngineState* engine = audioEngine();
  if (!engine) return;
  platformMutexEnter(&engine->mixerLock);
  while (frames > 0) {
    if (engine->blockUsed >= AUDIO_BLOCK_FRAMES) {
      audioMixerMixBlock(engine);
      engine->blockUsed = 0;
    }
    int32_t n = AUDIO_BLOCK_FRAMES - engine->blockUsed;
    if (n > frames) n = frames;
    if (out) {
      std::memcpy(out, engine->block + engine->blockUsed * 2, static_cast<size_t>(n) * 4);
      out += n * 2;
    }
    engine->blockUsed += n;
    frames -= n;
  }
  platformMutexLeave(&engine->mixerLock);
}
