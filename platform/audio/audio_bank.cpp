// Bank image checks: the whole image is checked before anything is built from it, so a
// bank that fails any rule registers nothing (see audio_bank_format.h for the rules).

#include <cmath>
#include <cstring>

#include "platform/audio/audio_internal.h"

namespace {

// Copies the bytes out rather than casting the pointer, because nothing forces a record to start
// on a 4-byte boundary of the image. The bytes keep the machine's order, so the host must be
// little-endian like the file.
uint32_t readU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint16_t readU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

float readF32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// Does no bounds check: the section must have passed checkSections and index must be below its
// count. Event 3, for instance, starts 3 x 24 = 72 bytes into the events section.
const uint8_t* record(const AudioBankView& view, AudioBankSection section, uint32_t index) {
  return view.image + view.offset[section] + static_cast<size_t>(index) * AUDIO_BANK_RECORD_BYTES[section];
}

// NaN and infinity are refused along with negative values, since one such gain would spoil
// everything it is multiplied into.
bool volumeValid(float v) { return std::isfinite(v) && v >= 0.0f && v <= AUDIO_BANK_MAX_VOLUME; }

// Also handles a text shorter than the prefix: its terminator differs from the next prefix
// character, so the loop returns before reading past it.
bool startsWith(const char* text, const char* prefix) {
  for (; *prefix; ++prefix, ++text) {
    if (*text != *prefix) return false;
  }
  return true;
}

// The path at `offset` of the strings block: NUL-terminated within it and shorter than
// AUDIO_BANK_PATH_CHARS, else null.
const char* pathAt(const AudioBankView& view, uint32_t offset) {
  const uint32_t blockSize = view.count[AUDIO_BANK_STRINGS];
  if (offset >= blockSize) return nullptr;
  const char* start = reinterpret_cast<const char*>(view.image + view.offset[AUDIO_BANK_STRINGS] + offset);
  const uint32_t room = blockSize - offset;
  // The search stops at the end of the block or at the path limit, whichever is nearer. With a
  // 10-byte block and offset 6 only 4 bytes are searched, so a path of at most 3 characters fits
  // there.
  const uint32_t limit = room < AUDIO_BANK_PATH_CHARS ? room : AUDIO_BANK_PATH_CHARS;
  const void* nul = std::memchr(start, 0, limit);
  return nul ? start : nullptr;
}

// Returns null on success or the text of the first broken rule, as the other check functions do.
// The view is complete only on success; the later checks rely on its offsets and counts to stay
// inside the image.
const char* checkSections(const uint8_t* image, size_t size, AudioBankView* view) {
  if (!image || size < AUDIO_BANK_HEADER_BYTES) return "truncated header";
  if (std::memcmp(image, AUDIO_BANK_MAGIC, 4) != 0) return "bad magic";
  if (readU32(image + 4) != AUDIO_BANK_VERSION) return "unknown version";
  if (readU32(image + 8) != size) return "file size field differs from the image size";
  // The two byte blocks have no limit of their own; the comparison with the image size below
  // bounds them.
  static constexpr uint32_t kMaxCount[AUDIO_BANK_SECTION_COUNT] = {
      0xFFFFFFFFu,          AUDIO_BANK_MAX_BUSES,   AUDIO_BANK_MAX_VCAS,
      AUDIO_BANK_MAX_BUSES * AUDIO_BANK_MAX_VCAS,   AUDIO_BANK_MAX_EVENTS,
      AUDIO_BANK_MAX_SAMPLES, 0xFFFFFFFFu};
  for (int32_t s = 0; s < AUDIO_BANK_SECTION_COUNT; ++s) {
    const uint32_t offset = readU32(image + 12 + 8 * s);
    const uint32_t count = readU32(image + 16 + 8 * s);
    if (count > kMaxCount[s]) return "section count over its limit";
    const uint64_t bytes = static_cast<uint64_t>(count) * AUDIO_BANK_RECORD_BYTES[s];
    // Compares with the space left instead of adding offset and bytes. The offset test comes first
    // so that size - offset can't wrap around.
    if (offset > size || bytes > size - offset) return "section past the end";
    // An empty section may carry an offset inside the header, because nothing is read from it.
    if (bytes && offset < AUDIO_BANK_HEADER_BYTES) return "section inside the header";
    view->offset[s] = offset;
    view->count[s] = count;
  }
  // Together with the even dataOffset that checkSamples demands, this keeps each sample at an even
  // distance from the image start, as audioBankReadSample needs for its int16_t pointer.
  if (view->offset[AUDIO_BANK_SAMPLE_DATA] % 2) return "sample data not 2-byte aligned";
  view->image = image;
  view->size = size;
  return nullptr;
}

const char* checkBuses(const AudioBankView& v) {
  const uint32_t buses = v.count[AUDIO_BANK_BUSES];
  // Without this rule, the bank could hold VCAs and events that have no bus to act on or play
  // through.
  if (!buses && (v.count[AUDIO_BANK_VCAS] || v.count[AUDIO_BANK_EVENTS])) return "VCAs or events without buses";
  for (uint32_t i = 0; i < buses; ++i) {
    const uint8_t* r = record(v, AUDIO_BANK_BUSES, i);
    const char* path = pathAt(v, readU32(r));
    if (!path) return "bus path without terminator or too long";
    const uint32_t parent = readU32(r + 4);
    if (!volumeValid(readF32(r + 8))) return "bus volume out of range";
    if (readU32(r + 12) != 0) return "bus reserved field not 0";
    if (i == 0) {
      if (std::strcmp(path, "bus:/") != 0) return "bus 0 is not \"bus:/\"";
      if (parent != AUDIO_BANK_NO_PARENT) return "bus:/ has a parent";
    } else {
      if (!startsWith(path, "bus:/")) return "bus path does not start with \"bus:/\"";
      // Bus 3 may name only parents 0 to 2. Registration depends on this order, since it looks up
      // a parent's pool entry while walking the buses upwards. The no-parent value fails here too,
      // so bus 0 is the only root.
      if (parent >= i) return "bus parent not below its index";
    }
  }
  return nullptr;
}

const char* checkVcas(const AudioBankView& v) {
  const uint32_t lists = v.count[AUDIO_BANK_VCA_BUS_LISTS];
  for (uint32_t i = 0; i < v.count[AUDIO_BANK_VCAS]; ++i) {
    const AudioBankVcaRecord vca = audioBankReadVca(v, i);
    // Must come before the prefix test, because vca.path is null when the path is bad and
    // startsWith would read through it.
    if (!pathAt(v, readU32(record(v, AUDIO_BANK_VCAS, i)))) return "VCA path without terminator or too long";
    if (!startsWith(vca.path, "vca:/")) return "VCA path does not start with \"vca:/\"";
    if (!volumeValid(vca.volume)) return "VCA volume out of range";
    // With 10 list entries, first 8 and busCount 2 pass while busCount 3 fails. An empty list may
    // start at 10, the very end.
    if (vca.first > lists || vca.busCount > lists - vca.first) return "VCA bus list past the end";
  }
  for (uint32_t i = 0; i < lists; ++i) {
    if (audioBankReadVcaBus(v, i) >= v.count[AUDIO_BANK_BUSES]) return "VCA names a missing bus";
  }
  return nullptr;
}

const char* checkSamples(const AudioBankView& v) {
  const uint64_t dataBytes = v.count[AUDIO_BANK_SAMPLE_DATA];
  for (uint32_t i = 0; i < v.count[AUDIO_BANK_SAMPLES]; ++i) {
    const uint8_t* r = record(v, AUDIO_BANK_SAMPLES, i);
    const uint32_t dataOffset = readU32(r);
    const uint32_t frames = readU32(r + 4);
    const uint32_t channels = readU16(r + 8);
    if (readU16(r + 10) != 0) return "sample reserved field not 0";
    if (readU32(r + 12) != AUDIO_BANK_SAMPLE_RATE) return "sample rate is not 48000";
    if (channels != 1 && channels != 2) return "sample channels not 1 or 2";
    if (frames == 0) return "sample without frames";
    if (dataOffset % 2) return "sample data offset odd";
    // Two bytes for each channel of each frame: 100 stereo frames take 400 bytes. The 64-bit
    // product can't overflow for the largest frame count.
    const uint64_t bytes = static_cast<uint64_t>(frames) * channels * 2;
    if (dataOffset > dataBytes || bytes > dataBytes - dataOffset) return "sample data past the end";
  }
  return nullptr;
}

const char* checkEvents(const AudioBankView& v) {
  for (uint32_t i = 0; i < v.count[AUDIO_BANK_EVENTS]; ++i) {
    const uint8_t* r = record(v, AUDIO_BANK_EVENTS, i);
    const char* path = pathAt(v, readU32(r));
    if (!path) return "event path without terminator or too long";
    if (!startsWith(path, "event:/")) return "event path does not start with \"event:/\"";
    if (readU32(r + 4) >= v.count[AUDIO_BANK_BUSES]) return "event names a missing bus";
    if (readU32(r + 8) >= v.count[AUDIO_BANK_SAMPLES]) return "event names a missing sample";
    if (!volumeValid(readF32(r + 12))) return "event volume out of range";
    // Flags 0 and 1 pass; any other bit fails instead of being ignored.
    if (readU32(r + 16) & ~AUDIO_BANK_EVENT_LOOP) return "unknown event flags";
    if (readU32(r + 20) > AUDIO_BANK_MAX_FADE_MS) return "event fade-out too long";
  }
  return nullptr;
}

} // namespace

// Stops at the first failing check, and that order matters: the later ones read through offsets
// which checkSections has proved. The caller's view is written only when the whole image passes,
// while reason, if given, is set either way and is null on success.
int32_t audioBankCheckImage(const uint8_t* image, size_t size, AudioBankView* view, const char** reason) {
  AudioBankView checked;
  const char* why = checkSections(image, size, &checked);
  if (!why) why = checkBuses(checked);
  if (!why) why = checkVcas(checked);
  if (!why) why = checkSamples(checked);
  if (!why) why = checkEvents(checked);
  if (reason) *reason = why;
  if (why) return 0;
  if (view) *view = checked;
  return 1;
}

// This reader and the ones below don't validate anything. They expect a view accepted by
// audioBankCheckImage and an index below the section's count; the returned path points into the
// image and lives only as long as it does.
AudioBankBusRecord audioBankReadBus(const AudioBankView& view, uint32_t index) {
  const uint8_t* r = record(view, AUDIO_BANK_BUSES, index);
  return {pathAt(view, readU32(r)), readU32(r + 4), readF32(r + 8)};
}

AudioBankVcaRecord audioBankReadVca(const AudioBankView& view, uint32_t index) {
  const uint8_t* r = record(view, AUDIO_BANK_VCAS, index);
  return {pathAt(view, readU32(r)), readU32(r + 4), readU32(r + 8), readF32(r + 12)};
}

uint32_t audioBankReadVcaBus(const AudioBankView& view, uint32_t index) {
  return readU32(record(view, AUDIO_BANK_VCA_BUS_LISTS, index));
}

AudioBankEventRecord audioBankReadEvent(const AudioBankView& view, uint32_t index) {
  const uint8_t* r = record(view, AUDIO_BANK_EVENTS, index);
  return {pathAt(view, readU32(r)), readU32(r + 4), readU32(r + 8), readF32(r + 12), readU32(r + 16), readU32(r + 20)};
}

// No samples are copied: data points straight into the image, so whoever keeps this record must
// keep the image too.
AudioBankSampleRecord audioBankReadSample(const AudioBankView& view, uint32_t index) {
  const uint8_t* r = record(view, AUDIO_BANK_SAMPLES, index);
  const uint32_t dataOffset = readU32(r);
  const auto* data =
      reinterpret_cast<const int16_t*>(view.image + view.offset[AUDIO_BANK_SAMPLE_DATA] + dataOffset);
  return {data, dataOffset, readU32(r + 4), readU16(r + 8), readU32(r + 12)};
}

// Ignores case for ASCII letters only, and a null on either side never matches, not even another
// null. Texts that agree for AUDIO_PATH_CHARS characters count as equal without a terminator being
// seen.
int32_t audioPathEquals(const char* a, const char* b) {
  if (!a || !b) return 0;
  for (int32_t i = 0; i < AUDIO_PATH_CHARS; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return 0;
    if (!x) return 1;
  }
  return 1;
}
