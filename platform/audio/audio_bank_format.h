// The bank file: buses, VCAs, events and their samples in one little-endian image.
// Shared by the engine's loader (audio_bank.cpp) and the writer of tools/banktool.
//
//   header   68 bytes
//     0  char[4] magic "PBNK"
//     4  u32     version (1)
//     8  u32     file size (the whole image, header included)
//    12  7 x {u32 offset; u32 count}, one per section, in the order of AudioBankSection
//   sections, each at its offset from byte 0 of the image:
//     strings      `count` bytes of NUL-terminated paths; records name a path by its
//                  byte offset in this block
//     buses        count x AUDIO_BANK_BUS_BYTES    {u32 path; u32 parent; f32 volume; u32 0}
//     vcas         count x AUDIO_BANK_VCA_BYTES    {u32 path; u32 first; u32 busCount; f32 volume}
//     vcaBusLists  count x 4 bytes                 u32 bus index; a VCA takes [first, first+busCount)
//     events       count x AUDIO_BANK_EVENT_BYTES  {u32 path; u32 bus; u32 sample; f32 volume;
//                                                   u32 flags; u32 fadeOutMs}
//     samples      count x AUDIO_BANK_SAMPLE_BYTES {u32 dataOffset; u32 frames; u16 channels;
//                                                   u16 0; u32 rate}
//     sampleData   `count` bytes of interleaved s16 frames; a sample's frames x channels x 2
//                  bytes start at its dataOffset in this block
//
// Rules the loader checks (and the writer keeps): every section lies inside the image;
// paths are NUL-terminated, shorter than AUDIO_BANK_PATH_CHARS, unique per kind and start
// with "bus:/", "vca:/" or "event:/"; bus 0 is "bus:/" with no parent and every other
// bus's parent index is below its own (so the chain to "bus:/" has no cycle); a bank with
// VCAs or events has buses; indexes name existing records; samples are 48000 Hz, 1 or 2
// channels, at least one frame, even data offsets; volumes are finite in [0, 16];
// fade-outs are at most 60 s.
#pragma once

#include <cstdint>

constexpr char AUDIO_BANK_MAGIC[4] = {'P', 'B', 'N', 'K'};
constexpr uint32_t AUDIO_BANK_VERSION = 1;

enum AudioBankSection : int32_t {
  AUDIO_BANK_STRINGS = 0,
  AUDIO_BANK_BUSES = 1,
  AUDIO_BANK_VCAS = 2,
  AUDIO_BANK_VCA_BUS_LISTS = 3,
  AUDIO_BANK_EVENTS = 4,
  AUDIO_BANK_SAMPLES = 5,
  AUDIO_BANK_SAMPLE_DATA = 6,
  AUDIO_BANK_SECTION_COUNT = 7,
};

constexpr uint32_t AUDIO_BANK_HEADER_BYTES = 12 + 8 * AUDIO_BANK_SECTION_COUNT;
constexpr uint32_t AUDIO_BANK_BUS_BYTES = 16;
constexpr uint32_t AUDIO_BANK_VCA_BYTES = 16;
constexpr uint32_t AUDIO_BANK_VCA_BUS_BYTES = 4;
constexpr uint32_t AUDIO_BANK_EVENT_BYTES = 24;
constexpr uint32_t AUDIO_BANK_SAMPLE_BYTES = 16;

// Bytes of one record of each section (1 for the two byte blocks), by AudioBankSection.
constexpr uint32_t AUDIO_BANK_RECORD_BYTES[AUDIO_BANK_SECTION_COUNT] = {
    1, AUDIO_BANK_BUS_BYTES, AUDIO_BANK_VCA_BYTES, AUDIO_BANK_VCA_BUS_BYTES, AUDIO_BANK_EVENT_BYTES,
    AUDIO_BANK_SAMPLE_BYTES, 1};
static_assert(sizeof(AUDIO_BANK_RECORD_BYTES) / sizeof(AUDIO_BANK_RECORD_BYTES[0]) == AUDIO_BANK_SECTION_COUNT);

// Paths, the terminator excluded, are at most 767 characters.
constexpr uint32_t AUDIO_BANK_PATH_CHARS = 768;
constexpr uint32_t AUDIO_BANK_NO_PARENT = 0xFFFFFFFFu;
constexpr uint32_t AUDIO_BANK_EVENT_LOOP = 1u; // flags bit: the sample repeats until stopped
constexpr uint32_t AUDIO_BANK_SAMPLE_RATE = 48000;
constexpr float AUDIO_BANK_MAX_VOLUME = 16.0f;
constexpr uint32_t AUDIO_BANK_MAX_FADE_MS = 60000;

// Limits of one bank (also the engine's pools for buses and VCAs).
constexpr uint32_t AUDIO_BANK_MAX_BUSES = 256;
constexpr uint32_t AUDIO_BANK_MAX_VCAS = 64;
constexpr uint32_t AUDIO_BANK_MAX_EVENTS = 4096;
constexpr uint32_t AUDIO_BANK_MAX_SAMPLES = 4096;
