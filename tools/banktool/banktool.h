// Bank building: the manifest reader, sound files through libsndfile, the band-limited
// resampler to 48000 Hz and the writer of the bank image (platform/audio/
// audio_bank_format.h). Shared by the banktool program and the tests, which build their
// banks at test time.
//
// Manifest lines (one per line, '#' starts a comment, double quotes hold blanks):
//   bus PATH [parent PATH] [volume V]
//   vca PATH BUS...
//   event PATH FILE [bus PATH] [volume V] [loop] [fadeout MS]
// A path without its kind's prefix gets it ("SFX" is "bus:/SFX" on a bus line, "UISelect"
// is "event:/UISelect"). Buses name parents declared before them; "bus:/" exists in every
// non-empty bank and may only take a volume. FILE is relative to the manifest's folder.
//
// [SECTION] Specs       BankSpec and its parts
// [SECTION] Writer      banktoolBuildImage
// [SECTION] Sounds      banktoolReadSound, banktoolResample
// [SECTION] Manifest    banktoolParseManifest, banktoolBuildFromManifest
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// [SECTION] Specs

struct BankSound {
  int32_t channels = 1;          // 1 or 2
  std::vector<int16_t> frames;   // interleaved, 48000 Hz
};

struct BankBusSpec {
  std::string path;
  std::string parent; // empty only for "bus:/"
  float volume = 1.0f;
};

struct BankVcaSpec {
  std::string path;
  std::vector<std::string> buses;
  float volume = 1.0f;
};

struct BankEventSpec {
  std::string path;
  std::string bus = "bus:/";
  int32_t sound = 0; // index into BankSpec::sounds
  float volume = 1.0f;
  bool loop = false;
  uint32_t fadeOutMs = 0;
};

struct BankSpec {
  std::vector<BankBusSpec> buses; // "bus:/" first when there are any
  std::vector<BankVcaSpec> vcas;
  std::vector<BankEventSpec> events;
  std::vector<BankSound> sounds;
};

// [SECTION] Writer

// The bank image of spec, laid out in section order with the sample data 4-byte aligned.
// false with *error when the spec breaks a rule of the format (unknown bus, bus 0 not
// "bus:/", parent after child, path too long, bad channel count, empty sound, ...).
bool banktoolBuildImage(const BankSpec& spec, std::vector<uint8_t>* image, std::string* error);

// [SECTION] Sounds

// Reads a sound file (WAV, FLAC, OGG, anything libsndfile opens). 48000 Hz files are read
// as s16 exactly as libsndfile delivers them; other rates are read as float, resampled to
// 48000 Hz and rounded to s16. false with *error naming the file for a file that cannot
// be read, has more than 2 channels or no frames.
bool banktoolReadSound(const std::string& path, BankSound* sound, std::string* error);

// Band-limited (Kaiser-windowed sinc) resampling of interleaved float frames from inRate
// to outRate. The output has round(frames x outRate / inRate) frames.
std::vector<float> banktoolResample(const std::vector<float>& in, int32_t channels, int32_t inRate, int32_t outRate);

// [SECTION] Manifest

// Parses manifest text; sound files are read relative to baseDir. false with *error
// ("line N: ..." or the file's error).
bool banktoolParseManifest(const std::string& text, const std::string& baseDir, BankSpec* spec, std::string* error);
// Reads the manifest file, parses it and writes the bank image to outPath.
bool banktoolBuildFromManifest(const std::string& manifestPath, const std::string& outPath, std::string* error);
