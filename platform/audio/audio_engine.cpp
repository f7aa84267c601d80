// The engine's main-thread side: start-up and shut-down, its memory, bank registration,
// buses, VCAs, events, instances and the stream's calls. Everything that changes what is
// heard is posted to the mixer's command queue (audio_mixer.cpp); only bank unloads,
// stream stops and shut-down take the mixer lock.
//
// [SECTION] Memory and state
// [SECTION] Engine
// [SECTION] Banks
// [SECTION] Buses and VCAs
// [SECTION] Events and instances
// [SECTION] Stream
// [SECTION] Mixer lock and diagnosis

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/concurrency/lock.h"
#include "foundation/debug/assert.h"
#include "foundation/memory/allocator.h"
#include "foundation/memory/heap_internal.h"
#include "platform/audio/audio_internal.h"
#include "platform/thread.h"

// [SECTION] Memory and state

namespace {

#if defined(PELLMORA_SYSTEM_HEAP) && PELLMORA_SYSTEM_HEAP
using ClAudioAllocator = ClSystemMemoryAllocator;
#else
using ClAudioAllocator = ClGenericMemoryAllocator;
#endif

// Built in place by audioEngineInit and destroyed by shut-down, so a later start-up gets
// a fresh allocator over its new block.
alignas(ClAudioAllocator) unsigned char g_allocatorStorage[sizeof(ClAudioAllocator)];
// Null whenever no allocator is built; audioEngineAlloc and audioEngineFree test it under the
// allocator lock.
ClAudioAllocator* g_allocator = nullptr;
// The single running engine. It is set late in start-up and cleared late in shut-down, and null
// makes the public calls report that the engine isn't ready.
AudioEngineState* g_engine = nullptr;
// Kept outside the engine state, so it can be set before start-up and survives a shut-down.
AudioHeadlessQuery g_headlessQuery = nullptr;

// An instance id holds the generation above the low 10 slot bits. Slot 3 in generation 5 has the
// id 5 x 1024 + 3 = 5123.
constexpr uint32_t kGenerationBits = 22;
constexpr uint32_t kGenerationMask = (1u << kGenerationBits) - 1;
static_assert(AUDIO_INSTANCE_COUNT == 1 << (32 - kGenerationBits), "an instance id is 10 bits of slot, 22 of generation");

bool onMainThread(const AudioEngineState* engine) { return platformThreadCurrentId() == engine->mainThread; }

// Entry point of the calls that touch main-thread state, which has no lock of its own. A missing
// engine passes the assertion, so callers must still handle null.
AudioEngineState* mainEngine() {
  AudioEngineState* engine = g_engine;
  PM_ASSERT((!engine || onMainThread(engine)) && "audio engine calls belong to the thread that started it");
  return engine;
}

// Sets no upper limit, unlike the check on volumes stored in a bank.
bool validVolume(float volume) { return std::isfinite(volume) && volume >= 0.0f; }

// Cuts a longer path to fit. The terminator is written by hand because strncpy adds none when the
// source fills the space.
void copyPath(char* out, const char* path) {
  std::strncpy(out, path, AUDIO_PATH_CHARS - 1);
  out[AUDIO_PATH_CHARS - 1] = 0;
}

// The live slot an instance names, or null for a stale or malformed id.
AudioInstanceSlot* liveSlot(AudioEngineState* engine, AudioInstance instance) {
  if (!engine || !instance) return nullptr;
  const uint32_t index = instance.id & (AUDIO_INSTANCE_COUNT - 1);
  const uint32_t generation = instance.id >> (32 - kGenerationBits);
  AudioInstanceSlot& slot = engine->slots[index];
  // A free slot is refused before generations are compared, so a matching number alone never
  // revives a handle.
  if (slot.free.load(std::memory_order_acquire)) return nullptr;
  // The slot may have been given to a newer instance since; its generation then differs and the
  // old handle is refused.
  if (slot.generation.load(std::memory_order_relaxed) != generation) return nullptr;
  if (!slot.event) return nullptr;
  return &slot;
}

// Queues one command for the slot and passes on the queue's result. Callers update their own copy
// of a setting only when this returns AUDIO_OK, so a refused command leaves both sides as they
// were.
int32_t postForSlot(AudioEngineState* engine, AudioInstanceSlot* slot, AudioCommandType type, float value,
                    int32_t arg) {
  AudioCommand command{};
  command.type = type;
  command.slot = static_cast<uint16_t>(slot - engine->slots);
  // Stamping the current generation ties the command to this instance: if the slot changes hands
  // before the command is handled, the numbers no longer match.
  command.generation = slot->generation.load(std::memory_order_relaxed);
  command.value = value;
  command.arg = arg;
  return audioPostCommand(engine, command);
}

} // namespace

AudioEngineState* audioEngine() { return g_engine; }

// The engine's allocator is used on the main thread only, but its set-up and tear-down
// touch the allocators' shared owner registry, so every call holds the process-wide
// allocator lock as the heaps do.
void* audioEngineAlloc(size_t size) {
  ClLockScope hold(heapAllocatorLock());
  return g_allocator ? g_allocator->allocate(size) : nullptr;
}

// Accepts null, which lets freeBank clean up a bank whose arrays were only partly allocated.
void audioEngineFree(void* block) {
  ClLockScope hold(heapAllocatorLock());
  if (g_allocator && block) g_allocator->free(block);
}

namespace {

// Builds the allocator over the block and the engine state inside it; null when the
// block is refused or too small.
AudioEngineState* createState(void* memory, size_t bytes) {
  // The lock is held over the whole set-up, so allocation below goes to the allocator directly
  // instead of through audioEngineAlloc, which takes the lock itself.
  ClLockScope hold(heapAllocatorLock());
  g_allocator = new (g_allocatorStorage) ClAudioAllocator();
  // The engine state lives in the caller's block, next to the banks and the stream ring, so that
  // block must outlive the engine.
  void* block = g_allocator->init(memory, bytes) ? g_allocator->allocate(sizeof(AudioEngineState)) : nullptr;
  if (!block) {
    // The allocator was built in static storage, so its destructor has to be called by hand before
    // the pointer is cleared.
    g_allocator->~ClAudioAllocator();
    g_allocator = nullptr;
    return nullptr;
  }
  return new (block) AudioEngineState();
}

// Undoes createState in reverse: the state's destructor runs, its memory goes back, then the
// allocator ends. Everything else taken from the allocator must have been returned before this
// call.
void destroyState(AudioEngineState* engine) {
  ClLockScope hold(heapAllocatorLock());
  engine->~AudioEngineState();
  g_allocator->free(engine);
  g_allocator->~ClAudioAllocator();
  g_allocator = nullptr;
}

} // namespace

// [SECTION] Engine

void audioSetHeadlessQuery(AudioHeadlessQuery query) { g_headlessQuery = query; }
AudioHeadlessQuery audioHeadlessQuery() { return g_headlessQuery; }

// Each failing step undoes the ones before it, so a failed start leaves no engine behind and may
// be tried again. The calling thread becomes the main thread for all later calls.
int32_t audioEngineInit(const AudioEngineConfig* config) {
  if (g_engine) return AUDIO_ERR_IN_USE;
  if (!config || !config->memory || !config->memoryBytes) return AUDIO_ERR_INVALID_PARAM;
  AudioEngineState* engine = createState(config->memory, config->memoryBytes);
  if (!engine) return AUDIO_ERR_MEMORY;
  engine->mainThread = platformThreadCurrentId();
  if (!platformMutexInit(&engine->mixerLock)) {
    destroyState(engine);
    return AUDIO_ERR_MEMORY;
  }
  // Must precede any instance creation, which takes only slots marked free.
  for (AudioInstanceSlot& slot : engine->slots) slot.free.store(1);
  // Published before the sink opens, which is why the failure path below has to clear it first.
  g_engine = engine;
  const int32_t opened = audioSinkOpen(engine, config->sink);
  if (opened != AUDIO_OK) {
    g_engine = nullptr;
    platformMutexDestroy(&engine->mixerLock);
    destroyState(engine);
    return opened;
  }
  return AUDIO_OK;
}

// Does nothing when no engine runs. The sink closes first, so nothing can still be reading the
// stream ring or bank samples when they are freed.
void audioEngineShutdown() {
  AudioEngineState* engine = mainEngine();
  if (!engine) return;
  audioSinkClose(engine); // no block is mixed after this
  if (engine->stream.alive) audioStreamRelease(&engine->stream);
  while (engine->bankCount > 0) audioBankUnload(engine->bankOrder[engine->bankCount - 1]);
  // Cleared only now, because releasing the stream and unloading banks both go through mainEngine
  // and would fail with AUDIO_ERR_NOT_READY, leaving their memory allocated.
  g_engine = nullptr;
  platformMutexDestroy(&engine->mixerLock);
  destroyState(engine);
}

int32_t audioEngineReady() { return g_engine ? 1 : 0; }

void audioEngineUpdate() {
  if (AudioEngineState* engine = mainEngine()) audioSinkFrameTick(engine);
}

int32_t audioEngineSinkKind() { return g_engine ? audioSinkKindOpen(g_engine) : -1; }

// [SECTION] Banks

namespace {

// A linear search that ignores letter case. Relaxed loading is enough because registerBus raises
// the count on this same thread.
AudioBus* findBus(AudioEngineState* engine, const char* path) {
  const int32_t count = engine->busCount.load(std::memory_order_relaxed);
  for (int32_t i = 0; i < count; ++i) {
    if (audioPathEquals(engine->buses[i].path, path)) return &engine->buses[i];
  }
  return nullptr;
}

AudioVca* findVca(AudioEngineState* engine, const char* path) {
  const int32_t count = engine->vcaCount.load(std::memory_order_relaxed);
  for (int32_t i = 0; i < count; ++i) {
    if (audioPathEquals(engine->vcas[i].path, path)) return &engine->vcas[i];
  }
  return nullptr;
}

// How many buses and VCAs the bank would add; -1 when one of its buses is known (from
// an earlier bank or earlier in this one) with another parent.
int32_t planRegistration(AudioEngineState* engine, const AudioBankView& view, int32_t* newBuses,
                         int32_t* newVcas) {
  // New buses get the pool indexes registerBus will later hand out, without touching the pool.
  // With 5 pooled buses and a bank of "bus:/" (known, index 0), a new child and its new child,
  // mapped becomes 0, 5, 6, addedParent 0, 5, and two buses are counted.
  const int32_t pooled = engine->busCount.load(std::memory_order_relaxed);
  int32_t mapped[AUDIO_BANK_MAX_BUSES];      // bank bus -> pool index (new ones past `pooled`)
  int32_t addedParent[AUDIO_BANK_MAX_BUSES]; // parents of the new ones
  int32_t added = 0;
  for (uint32_t i = 0; i < view.count[AUDIO_BANK_BUSES]; ++i) {
    const AudioBankBusRecord bus = audioBankReadBus(view, i);
    // The image check guarantees that a parent index is below i, so its mapped entry is already
    // filled in.
    const int32_t parent = i == 0 ? -1 : mapped[bus.parent];
    int32_t known = -1;
    int32_t knownParent = -1;
    if (const AudioBus* existing = findBus(engine, bus.path)) {
      known = existing->index;
      knownParent = existing->parent;
    } else {
      // Not in the pool, but the same path may have come earlier in this bank; counting it twice
      // would overstate the room needed.
      for (uint32_t j = 0; j < i; ++j) {
        if (audioPathEquals(audioBankReadBus(view, j).path, bus.path)) {
          known = mapped[j];
          // Since the path isn't pooled, the earlier entry was a new one. Its index is therefore
          // at least pooled, and the subtraction gives its place in addedParent.
          knownParent = addedParent[known - pooled];
          break;
        }
      }
    }
    if (known >= 0) {
      // Buses are shared between banks by path, so one path can have only one place in the tree.
      if (knownParent != parent) return -1;
      mapped[i] = known;
    } else {
      mapped[i] = pooled + added;
      addedParent[added++] = parent;
    }
  }
  *newBuses = added;
  *newVcas = 0;
  // VCAs have no parent to disagree about; a path is new when neither the pool nor an earlier
  // entry of this bank has it.
  for (uint32_t i = 0; i < view.count[AUDIO_BANK_VCAS]; ++i) {
    const char* path = audioBankReadVca(view, i).path;
    bool known = findVca(engine, path) != nullptr;
    for (uint32_t j = 0; j < i && !known; ++j) known = audioPathEquals(audioBankReadVca(view, j).path, path);
    if (!known) ++*newVcas;
  }
  return 0;
}

// A bus that is already known keeps its current volume, so loading another bank doesn't undo a
// volume set meanwhile. The caller has checked that the pool has room.
AudioBus* registerBus(AudioEngineState* engine, const AudioBankBusRecord& record, int32_t parent) {
  if (AudioBus* existing = findBus(engine, record.path)) return existing;
  const int32_t index = engine->busCount.load(std::memory_order_relaxed);
  AudioBus& bus = engine->buses[index];
  copyPath(bus.path, record.path);
  bus.index = index;
  bus.parent = parent;
  bus.volume.store(record.volume, std::memory_order_relaxed);
  // Starts under no VCA; audioBankLoadMemory adds the bits when it walks the bank's VCA lists.
  bus.vcaMask.store(0, std::memory_order_relaxed);
  engine->busCount.store(index + 1, std::memory_order_release); // the mixer sees it whole
  return &bus;
}

// Follows registerBus: a known VCA is returned unchanged, and a new one is filled in before the
// count makes it visible.
AudioVca* registerVca(AudioEngineState* engine, const AudioBankVcaRecord& record) {
  if (AudioVca* existing = findVca(engine, record.path)) return existing;
  const int32_t index = engine->vcaCount.load(std::memory_order_relaxed);
  AudioVca& vca = engine->vcas[index];
  copyPath(vca.path, record.path);
  vca.index = index;
  vca.volume.store(record.volume, std::memory_order_relaxed);
  engine->vcaCount.store(index + 1, std::memory_order_release);
  return &vca;
}

// Frees the pointer arrays but not the buses and VCAs they name. Those sit in the engine's pools
// and stay registered after the bank is gone.
void freeBank(AudioBank* bank) {
  audioEngineFree(bank->image);
  audioEngineFree(bank->buses);
  audioEngineFree(bank->vcas);
  audioEngineFree(bank->events);
  *bank = AudioBank{};
}

} // namespace

// Builds the bank in steps that can fail, then commits in steps that can't, so an error leaves the
// pools and the bank list untouched. The caller's data may be discarded after the call, since the
// bank works from its own copy.
int32_t audioBankLoadMemory(const void* data, size_t size, AudioBank** bankOut) {
  if (bankOut) *bankOut = nullptr;
  AudioEngineState* engine = mainEngine();
  if (!engine) return AUDIO_ERR_NOT_READY;
  if (!data || !bankOut) return AUDIO_ERR_INVALID_PARAM;
  AudioBank* bank = nullptr;
  for (AudioBank& b : engine->banks) {
    if (!b.used) {
      bank = &b;
      break;
    }
  }
  if (!bank) return AUDIO_ERR_IN_USE;

  // The copy is what gets checked and kept.
  auto* image = static_cast<uint8_t*>(audioEngineAlloc(size ? size : 1));
  if (!image) return AUDIO_ERR_MEMORY;
  std::memcpy(image, data, size);
  AudioBankView view;
  int32_t newBuses = 0, newVcas = 0;
  // The order matters: planRegistration reads through the view, which is filled in only when the
  // image check succeeds.
  if (!audioBankCheckImage(image, size, &view, nullptr) ||
      planRegistration(engine, view, &newBuses, &newVcas) != 0) {
    audioEngineFree(image);
    return AUDIO_ERR_BAD_BANK;
  }
  // Tested before anything is registered, because buses and VCAs are never taken out of the pools
  // again.
  if (engine->busCount.load() + newBuses > AUDIO_BUS_COUNT || engine->vcaCount.load() + newVcas > AUDIO_VCA_COUNT) {
    audioEngineFree(image);
    return AUDIO_ERR_IN_USE;
  }
  const uint32_t busCount = view.count[AUDIO_BANK_BUSES];
  const uint32_t vcaCount = view.count[AUDIO_BANK_VCAS];
  const uint32_t eventCount = view.count[AUDIO_BANK_EVENTS];
  // Assembled in a local first, so the engine's bank slot stays unused until everything is in
  // place.
  AudioBank staged{};
  staged.image = image;
  staged.size = size;
  // One extra element keeps the request above zero bytes when the bank has no buses; a null result
  // then always means that memory ran out.
  staged.buses = static_cast<AudioBus**>(audioEngineAlloc(sizeof(AudioBus*) * (busCount + 1)));
  staged.vcas = static_cast<AudioVca**>(audioEngineAlloc(sizeof(AudioVca*) * (vcaCount + 1)));
  staged.events = static_cast<AudioEventDescription*>(audioEngineAlloc(sizeof(AudioEventDescription) * (eventCount + 1)));
  if (!staged.buses || !staged.vcas || !staged.events) {
    // Also frees the image, which staged owns by now.
    freeBank(&staged);
    return AUDIO_ERR_MEMORY;
  }

  // Nothing below can fail.
  for (uint32_t i = 0; i < busCount; ++i) {
    const AudioBankBusRecord record = audioBankReadBus(view, i);
    // Translates the bank's parent index into the pool's. Parents come earlier in the bank, so
    // that entry of staged.buses is already set.
    const int32_t parent = i == 0 ? -1 : staged.buses[record.parent]->index;
    staged.buses[i] = registerBus(engine, record, parent);
  }
  for (uint32_t i = 0; i < vcaCount; ++i) {
    const AudioBankVcaRecord record = audioBankReadVca(view, i);
    AudioVca* vca = registerVca(engine, record);
    staged.vcas[i] = vca;
    for (uint32_t b = 0; b < record.busCount; ++b) {
      AudioBus* bus = staged.buses[audioBankReadVcaBus(view, record.first + b)];
      // Each VCA owns one bit of the mask: index 3 sets the value 8. Bits are only added, so a VCA
      // known from an earlier bank gains this bank's buses and keeps its old ones.
      bus->vcaMask.fetch_or(uint64_t{1} << vca->index, std::memory_order_relaxed);
    }
  }
  for (uint32_t i = 0; i < eventCount; ++i) {
    const AudioBankEventRecord record = audioBankReadEvent(view, i);
    const AudioBankSampleRecord sample = audioBankReadSample(view, record.sample);
    AudioEventDescription& event = staged.events[i];
    // Points into the image rather than copying. An event ends with its bank, whereas buses and
    // VCAs outlive it and therefore copy their paths.
    event.path = record.path;
    event.bus = staged.buses[record.bus]->index;
    // The samples stay in the image too, which is why unloading must end the bank's voices before
    // freeing it.
    event.sample = AudioSample{sample.data, sample.frames, static_cast<int32_t>(sample.channels)};
    event.volume = record.volume;
    event.loop = (record.flags & AUDIO_BANK_EVENT_LOOP) ? 1 : 0;
    // Dividing first gives whole frames per millisecond; at 48000 Hz that is 48, so a 250 ms fade
    // lasts 12000 frames.
    event.fadeOutFrames = record.fadeOutMs * static_cast<uint32_t>(AUDIO_SAMPLE_RATE / 1000);
  }
  staged.busCount = static_cast<int32_t>(busCount);
  staged.vcaCount = static_cast<int32_t>(vcaCount);
  staged.eventCount = static_cast<int32_t>(eventCount);
  staged.used = 1;
  *bank = staged;
  // Done after the copy, because the events must point to the engine's lasting slot and not to the
  // local staged.
  for (int32_t i = 0; i < bank->eventCount; ++i) bank->events[i].bank = bank;
  // Keeps the order of loading, which can differ from the order of the slots once a bank has been
  // unloaded and its slot reused.
  engine->bankOrder[engine->bankCount++] = bank;
  *bankOut = bank;
  return AUDIO_OK;
}

// Instances of the bank become stale, and its event descriptions no longer exist afterwards. Its
// buses and VCAs remain.
int32_t audioBankUnload(AudioBank* bank) {
  AudioEngineState* engine = mainEngine();
  if (!engine) return AUDIO_ERR_NOT_READY;
  int32_t at = -1;
  for (int32_t i = 0; i < engine->bankCount; ++i) {
    // Only the address is compared, so an unknown or already unloaded pointer is refused without
    // being read.
    if (engine->bankOrder[i] == bank) at = i;
  }
  if (at < 0) return AUDIO_ERR_INVALID_HANDLE;
  {
    // Under the lock no block is being mixed: voices of this bank end here, their slots
    // are reclaimed and commands still queued for them are dropped (new generation).
    platformMutexEnter(&engine->mixerLock);
    for (AudioInstanceSlot& slot : engine->slots) {
      if (slot.free.load(std::memory_order_relaxed) || !slot.event || slot.event->bank != bank) continue;
      // The voice must go first, since it plays samples from the image that is freed below.
      audioMixerDropVoice(engine, static_cast<int32_t>(&slot - engine->slots));
      slot.event = nullptr;
      slot.generation.store((slot.generation.load() + 1) & kGenerationMask, std::memory_order_relaxed);
      slot.state.store(AUDIO_STATE_STOPPED, std::memory_order_relaxed);
      // Marked free last, with release order, so whoever sees the slot as free also sees the other
      // fields reset.
      slot.free.store(1, std::memory_order_release);
    }
    platformMutexLeave(&engine->mixerLock);
  }
  // Can wait until the lock is released, because no slot refers to the bank any more. This keeps
  // the time the mixer is held up short.
  freeBank(bank);
  // Closes the gap by shifting, so the remaining banks keep their loading order.
  for (int32_t i = at; i + 1 < engine->bankCount; ++i) engine->bankOrder[i] = engine->bankOrder[i + 1];
  engine->bankOrder[--engine->bankCount] = nullptr;
  return AUDIO_OK;
}

int32_t audioBankCount() {
  AudioEngineState* engine = mainEngine();
  return engine ? engine->bankCount : 0;
}

// Indexes follow the loading order and move down when an earlier bank is unloaded, so they are not
// lasting names for a bank.
AudioBank* audioBankAt(int32_t index) {
  AudioEngineState* engine = mainEngine();
  if (!engine || index < 0 || index >= engine->bankCount) return nullptr;
  return engine->bankOrder[index];
}

// An unloaded or null bank counts as empty. audioBankBus bounds its index by this count and so
// returns null for such a bank; the VCA and event pairs work the same way.
int32_t audioBankBusCount(const AudioBank* bank) { return bank && bank->used ? bank->busCount : 0; }
AudioBus* audioBankBus(const AudioBank* bank, int32_t index) {
  return index >= 0 && index < audioBankBusCount(bank) ? bank->buses[index] : nullptr;
}
int32_t audioBankVcaCount(const AudioBank* bank) { return bank && bank->used ? bank->vcaCount : 0; }
AudioVca* audioBankVca(const AudioBank* bank, int32_t index) {
  return index >= 0 && index < audioBankVcaCount(bank) ? bank->vcas[index] : nullptr;
}
int32_t audioBankEventCount(const AudioBank* bank) { return bank && bank->used ? bank->eventCount : 0; }
// The pointer leads into the bank's own array and is valid only until the bank is unloaded.
AudioEventDescription* audioBankEvent(const AudioBank* bank, int32_t index) {
  return index >= 0 && index < audioBankEventCount(bank) ? &bank->events[index] : nullptr;
}

// [SECTION] Buses and VCAs

AudioBus* audioGetBus(const char* path) {
  AudioEngineState* engine = mainEngine();
  return engine && path ? findBus(engine, path) : nullptr;
}

// The VCA lives in the engine's pool, so the pointer stays good after the bank that brought it in
// is unloaded.
AudioVca* audioGetVca(const char* path) {
  AudioEngineState* engine = mainEngine();
  return engine && path ? findVca(engine, path) : nullptr;
}

const char* audioBusPath(const AudioBus* bus) { return bus ? bus->path : ""; }
const char* audioVcaPath(const AudioVca* vca) { return vca ? vca->path : ""; }

// Writes the atomic directly instead of queueing a command. The value stands alone, so relaxed
// order is enough and a full queue can't refuse it.
int32_t audioBusSetVolume(AudioBus* bus, float volume) {
  if (!mainEngine()) return AUDIO_ERR_NOT_READY;
  if (!bus) return AUDIO_ERR_INVALID_HANDLE;
  if (!validVolume(volume)) return AUDIO_ERR_INVALID_PARAM;
  bus->volume.store(volume, std::memory_order_relaxed);
  return AUDIO_OK;
}

float audioBusGetVolume(const AudioBus* bus) { return bus ? bus->volume.load(std::memory_order_relaxed) : 0.0f; }

// Works as audioBusSetVolume does, with one store for the VCA however many buses carry its bit.
int32_t audioVcaSetVolume(AudioVca* vca, float volume) {
  if (!mainEngine()) return AUDIO_ERR_NOT_READY;
  if (!vca) return AUDIO_ERR_INVALID_HANDLE;
  if (!validVolume(volume)) return AUDIO_ERR_INVALID_PARAM;
  vca->volume.store(volume, std::memory_order_relaxed);
  return AUDIO_OK;
}

float audioVcaGetVolume(const AudioVca* vca) { return vca ? vca->volume.load(std::memory_order_relaxed) : 0.0f; }

// [SECTION] Events and instances

const char* audioEventPath(const AudioEventDescription* event) { return event && event->path ? event->path : ""; }

// Takes the next free slot after the last one handed out and makes an id from slot and new
// generation. The instance is silent until started, and on failure the caller's handle is left
// blank.
int32_t audioEventCreateInstance(AudioEventDescription* event, AudioInstance* instance) {
  if (instance) *instance = AudioInstance{};
  AudioEngineState* engine = mainEngine();
  if (!engine) return AUDIO_ERR_NOT_READY;
  if (!event || !instance || !event->bank || !event->bank->used) return AUDIO_ERR_INVALID_HANDLE;
  for (int32_t n = 0; n < AUDIO_INSTANCE_COUNT; ++n) {
    // The count is a power of two, so the mask wraps the search: after slot 1023 comes slot 0.
    const uint32_t index = (engine->createCursor + static_cast<uint32_t>(n)) & (AUDIO_INSTANCE_COUNT - 1);
    AudioInstanceSlot& slot = engine->slots[index];
    if (!slot.free.load(std::memory_order_acquire)) continue;
    // Starting beyond this slot next time delays its reuse, so a generation takes longer to come
    // round again.
    engine->createCursor = index + 1;
    // The slot is ours now: reset the mixer's part before any command can reach it.
    uint32_t generation = (slot.generation.load(std::memory_order_relaxed) + 1) & kGenerationMask;
    // After the largest 22-bit generation the mask gives 0, which is skipped. An id is therefore
    // at least 1024 and can't be zero, even for slot 0.
    if (!generation) generation = 1;
    slot.generation.store(generation, std::memory_order_relaxed);
    slot.event = event;
    slot.volume = 1.0f;
    slot.paused = 0;
    slot.released = 0;
    slot.voice = AudioVoice{};
    slot.voice.volume = 1.0f;
    slot.voice.reported = AUDIO_STATE_STOPPED;
    slot.state.store(AUDIO_STATE_STOPPED, std::memory_order_relaxed);
    // Comes last, with release order, so the slot isn't seen as taken before its fields are reset.
    slot.free.store(0, std::memory_order_release);
    instance->id = (generation << (32 - kGenerationBits)) | index;
    return AUDIO_OK;
  }
  return AUDIO_ERR_IN_USE;
}

// AUDIO_OK means that the start was queued, not that sound is already playing.
int32_t audioInstanceStart(AudioInstance instance) {
  AudioEngineState* engine = mainEngine();
  if (!engine) return AUDIO_ERR_NOT_READY;
  AudioInstanceSlot* slot = liveSlot(engine, instance);
  if (!slot) return AUDIO_ERR_INVALID_HANDLE;
  const int32_t posted = postForSlot(engine, slot, AUDIO_CMD_START, 0.0f, 0);
  if (posted == AUDIO_OK) slot->state.store(AUDIO_STATE_STARTING, std::memory_order_relaxed);
  return posted;
}

// The state isn't changed here, since a stop that allows a fade-out takes effect over time. The
// mode travels as the command's argument.
int32_t audioInstanceStop(AudioInstance instance, int32_t stopMode) {
  AudioEngineState* engine = mainEngine();
  if (!engine) return AUDIO_ERR_NOT_READY;
  AudioInstanceSlot* slot = liveSlot(engine, instance);
  if (!slot) return AUDIO_ERR_INVALID_HANDLE;
  if (stopMode != AUDIO_STOP_ALLOW_FADEOUT && stopMode != AUDIO_STOP_IMMEDIATE) return AUDIO_ERR_INVALID_PARAM;
  return postForSlot(engine, slot, AUDIO_CMD_STOP, 0.0f, stopMode);
}

int32_t audioInstanceRelease(AudioInstance instance) {
  AudioEngineState* engine = mainEngine();
  if (!engine) return AUDIO_ERR_NOT_READY;
  AudioInstanceSlot* slot = liveSlot(engine, instance);
  // A second release is refused, but the other calls don't test released, so the handle still
  // works for them while its slot is live.
  if (!slot || slot->released) return AUDIO_ERR_INVALID_HANDLE;
  const int32_t posted = postForSlot(engine, slot, AUDIO_CMD_RELEASE, 0.0f, 0);
  if (posted == AUDIO_OK) slot->released = 1;
  return posted;
}

// Any nonzero value is turned into 1, both in the command and in the copy that
// audioInstanceGetPaused returns.
int32_t audioInstanceSetPaused(AudioInstance instance, int32_t paused) {
  AudioEngineState* engine = mainEngine();
  if (!engine) return AUDIO_ERR_NOT_READY;
  AudioInstanceSlot* slot = liveSlot(engine, instance);
  if (!slot) return AUDIO_ERR_INVALID_HANDLE;
  const int32_t posted = postForSlot(engine, slot, AUDIO_CMD_PAUSE, 0.0f, paused ? 1 : 0);
  if (posted == AUDIO_OK) slot->paused = paused ? 1 : 0;
  return posted;
}

// Reports the last request the queue accepted, which the mixer may not have acted on yet. Without
// an engine the result is AUDIO_ERR_INVALID_HANDLE, because liveSlot turns a null engine into a
// null slot.
int32_t audioInstanceGetPaused(AudioInstance instance, int32_t* paused) {
  AudioInstanceSlot* slot = liveSlot(mainEngine(), instance);
  if (!slot) return AUDIO_ERR_INVALID_HANDLE;
  if (!paused) return AUDIO_ERR_INVALID_PARAM;
  *paused = slot->paused;
  return AUDIO_OK;
}

// Changes this instance's own volume, which starts at 1; the event's volume from the bank is left
// alone.
int32_t audioInstanceSetVolume(AudioInstance instance, float volume) {
  AudioEngineState* engine = mainEngine();
  if (!engine) return AUDIO_ERR_NOT_READY;
  AudioInstanceSlot* slot = liveSlot(engine, instance);
  if (!slot) return AUDIO_ERR_INVALID_HANDLE;
  if (!validVolume(volume)) return AUDIO_ERR_INVALID_PARAM;
  const int32_t posted = postForSlot(engine, slot, AUDIO_CMD_VOLUME, volume, 0);
  if (posted == AUDIO_OK) slot->volume = volume;
  return posted;
}

int32_t audioInstanceGetVolume(AudioInstance instance, float* volume) {
  AudioInstanceSlot* slot = liveSlot(mainEngine(), instance);
  if (!slot) return AUDIO_ERR_INVALID_HANDLE;
  if (!volume) return AUDIO_ERR_INVALID_PARAM;
  *volume = slot->volume;
  return AUDIO_OK;
}

// A stale handle still writes AUDIO_STATE_STOPPED, so a caller that only polls the state sees its
// instance as ended.
int32_t audioInstanceGetPlaybackState(AudioInstance instance, int32_t* state) {
  if (!state) return AUDIO_ERR_INVALID_PARAM;
  AudioInstanceSlot* slot = liveSlot(mainEngine(), instance);
  if (!slot) {
    *state = AUDIO_STATE_STOPPED;
    return AUDIO_ERR_INVALID_HANDLE;
  }
  *state = slot->state.load(std::memory_order_acquire);
  return AUDIO_OK;
}

// [SECTION] Stream

int32_t audioStreamCreate(const AudioStreamDesc* desc, AudioStream** streamOut) {
  if (streamOut) *streamOut = nullptr;
  AudioEngineState* engine = mainEngine();
  if (!engine) return AUDIO_ERR_NOT_READY;
  // The format must match the mixer's exactly, as no conversion is set up here. The buffer limits
  // also keep the ring size below from being zero or unbounded.
  if (!desc || !streamOut || !desc->read || desc->lengthBytes == 0 || desc->channels != AUDIO_CHANNELS ||
      desc->frequency != AUDIO_SAMPLE_RATE || desc->format != AUDIO_FORMAT_PCM16 || desc->decodeBufferFrames == 0 ||
      desc->decodeBufferFrames > AUDIO_MAX_DECODE_FRAMES)
    return AUDIO_ERR_INVALID_PARAM;
  // The engine holds a single stream, so the current one must be released before another is
  // created.
  if (engine->stream.alive) return AUDIO_ERR_IN_USE;
  // Room for one chunk beyond a block's worth, so a read never overwrites unplayed frames.
  const uint32_t ringFrames = desc->decodeBufferFrames + AUDIO_BLOCK_FRAMES;
  auto* ring = static_cast<int16_t*>(audioEngineAlloc(sizeof(int16_t) * AUDIO_CHANNELS * ringFrames));
  if (!ring) return AUDIO_ERR_MEMORY;
  // The mixer reads these only after a play command (the queue orders them); no lock.
  engine->stream.desc = *desc;
  engine->stream.ring = ring;
  engine->stream.ringFrames = ringFrames;
  engine->stream.alive = 1;
  *streamOut = &engine->stream;
  return AUDIO_OK;
}

// Rewinds the source, then queues the start. The channel becomes usable only if the queue accepts
// the command.
int32_t audioStreamPlay(AudioStream* stream, int32_t paused, AudioChannel** channel) {
  if (channel) *channel = nullptr;
  AudioEngineState* engine = mainEngine();
  if (!engine) return AUDIO_ERR_NOT_READY;
  if (!stream || stream != &engine->stream || !stream->alive) return AUDIO_ERR_INVALID_HANDLE;
  // The callback is optional; a source without one isn't rewound here.
  if (stream->desc.setPosition) stream->desc.setPosition(stream->desc.user, 0, 0);
  AudioCommand command{};
  command.type = AUDIO_CMD_STREAM_PLAY;
  // audioStreamStop raises this number, so a play still queued at that point no longer matches.
  command.generation = engine->streamVoice.generation;
  command.arg = paused ? 1 : 0;
  const int32_t posted = audioPostCommand(engine, command);
  if (posted != AUDIO_OK) return posted;
  engine->channel.stream = stream;
  engine->channel.alive = 1;
  // The engine has one channel, so each successful play hands out the same pointer.
  if (channel) *channel = &engine->channel;
  return AUDIO_OK;
}

namespace {
// Shared by the channel setters. Stopping the stream clears alive, so a channel pointer kept from
// before is refused until the stream is played again.
int32_t postForChannel(AudioChannel* channel, AudioCommandType type, float value, int32_t arg) {
  AudioEngineState* engine = mainEngine();
  if (!engine) return AUDIO_ERR_NOT_READY;
  if (!channel || channel != &engine->channel || !channel->alive) return AUDIO_ERR_INVALID_HANDLE;
  AudioCommand command{};
  command.type = type;
  command.generation = engine->streamVoice.generation;
  command.value = value;
  command.arg = arg;
  return audioPostCommand(engine, command);
}
} // namespace

int32_t audioChannelSetPaused(AudioChannel* channel, int32_t paused) {
  return postForChannel(channel, AUDIO_CMD_STREAM_PAUSE, 0.0f, paused ? 1 : 0);
}

int32_t audioChannelSetVolume(AudioChannel* channel, float volume) {
  // Tested before the engine and the channel, so a bad volume gives AUDIO_ERR_INVALID_PARAM even
  // when no engine is running.
  if (!validVolume(volume)) return AUDIO_ERR_INVALID_PARAM;
  return postForChannel(channel, AUDIO_CMD_STREAM_VOLUME, volume, 0);
}

// Ends playback at once but keeps the stream and its ring, so it can be played again without being
// created anew.
int32_t audioStreamStop(AudioStream* stream) {
  AudioEngineState* engine = mainEngine();
  if (!engine) return AUDIO_ERR_NOT_READY;
  if (!stream || stream != &engine->stream || !stream->alive) return AUDIO_ERR_INVALID_HANDLE;
  // Waits for the block in progress; the generation drops commands still queued.
  platformMutexEnter(&engine->mixerLock);
  engine->streamVoice.playing = 0;
  // Drops the decoded frames left in the ring; otherwise the next play would begin with the tail
  // of the previous one.
  engine->streamVoice.filled = 0;
  engine->streamVoice.readPosition = 0;
  ++engine->streamVoice.generation;
  platformMutexLeave(&engine->mixerLock);
  engine->channel.alive = 0;
  engine->channel.stream = nullptr;
  return AUDIO_OK;
}

// Stopping first also validates the stream and leaves the voice idle, so nothing uses the ring
// when it is taken away. A failed stop releases nothing.
int32_t audioStreamRelease(AudioStream* stream) {
  const int32_t stopped = audioStreamStop(stream);
  if (stopped != AUDIO_OK) return stopped;
  AudioEngineState* engine = g_engine;
  platformMutexEnter(&engine->mixerLock);
  // Saved before the stream is blanked, since the blanking would lose the only pointer to the
  // ring.
  int16_t* ring = engine->stream.ring;
  engine->stream = AudioStream{};
  platformMutexLeave(&engine->mixerLock);
  audioEngineFree(ring);
  return AUDIO_OK;
}

// [SECTION] Mixer lock and diagnosis

void audioLockMixer() {
  if (AudioEngineState* engine = g_engine) platformMutexEnter(&engine->mixerLock);
}

void audioUnlockMixer() {
  if (AudioEngineState* engine = g_engine) platformMutexLeave(&engine->mixerLock);
}

// Counts every start logged, not just those still in the log, so it can exceed
// AUDIO_STARTED_LOG_COUNT.
uint64_t audioStartedEventTotal() {
  AudioEngineState* engine = g_engine;
  if (!engine) return 0;
  platformMutexEnter(&engine->mixerLock);
  const uint64_t total = engine->startedTotal;
  platformMutexLeave(&engine->mixerLock);
  return total;
}

// Index 0 is the oldest entry still kept. Returns 0 and leaves out untouched when the index is
// past the newest one.
int32_t audioStartedEventAt(int32_t index, AudioStartedEvent* out) {
  AudioEngineState* engine = g_engine;
  if (!engine || !out || index < 0) return 0;
  platformMutexEnter(&engine->mixerLock);
  // Total and entry are read under one lock, so the mixer can't move the log on between them. With
  // 8 places and 11 starts, 8 are kept: index 0 reads place 3 and index 7 reads place 10 % 8 = 2.
  const uint64_t total = engine->startedTotal;
  const uint64_t kept = total < AUDIO_STARTED_LOG_COUNT ? total : AUDIO_STARTED_LOG_COUNT;
  int32_t found = 0;
  if (static_cast<uint64_t>(index) < kept) {
    *out = engine->started[(total - kept + static_cast<uint64_t>(index)) % AUDIO_STARTED_LOG_COUNT];
    found = 1;
  }
  platformMutexLeave(&engine->mixerLock);
  return found;
}

uint64_t audioBlocksMixed() {
  AudioEngineState* engine = g_engine;
  return engine ? engine->blocksMixed.load(std::memory_order_relaxed) : 0;
}

// Counts the slots one by one without the lock, so slots freed during the loop can make the result
// slightly out of date.
int32_t audioInstancesInUse() {
  AudioEngineState* engine = g_engine;
  if (!engine) return 0;
  int32_t used = 0;
  for (const AudioInstanceSlot& slot : engine->slots) used += slot.free.load(std::memory_order_acquire) ? 0 : 1;
  return used;
}

// A relaxed read is enough for a diagnostic counter; it returns 0 when no engine is running.
uint32_t audioCommandsDropped() {
  AudioEngineState* engine = g_engine;
  return engine ? engine->commandsDropped.load(std::memory_order_relaxed) : 0;
}
