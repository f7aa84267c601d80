// soundgen: sounds synthesised from a readable recipe, written as 48000 Hz 16-bit WAV
// files (libsndfile), one per sound.
//
//   soundgen RECIPE OUTDIR
//
// Recipe lines (one per line; a '#' that starts a word and stands alone, followed by
// white space or the line's end, starts a comment):
//
//   sound NAME [stereo] [length S] [loop] [gain G]
//       starts a sound, written as NAME.wav (NAME: 1-63 letters, digits, '_', '-';
//       unique without regard to case). Mono unless stereo. length S: the file's length
//       in seconds; without it the sound ends where its last voice (with release) ends.
//       loop (needs length): what rings past the end wraps round to the start, so the
//       file loops without a seam. gain G scales the whole mix.
//   tone WAVE PITCH S [options]          a tone of S seconds (the gate; release follows)
//   noise S [options]                    a white noise burst of S seconds
//   notes WAVE BPM NOTE:BEATS... [options]
//       a melody: each NOTE (a pitch, or r for a rest) lasts BEATS beats at BPM beats
//       a minute; options apply to every note.
//
// WAVE: sine, square, triangle, saw. PITCH: a note name C..B, an optional # or b and an
// octave -1..9 (A4 = 440 Hz, equal temperament), or a frequency in Hz (20 to 20000).
// G: a factor (0 to 16) or decibels (for example -6dB).
//
// Options of the voice lines, all optional, any order:
//   at S                  start time in seconds (default 0)
//   gain G                level of the voice (default 1)
//   env A D S R           attack and decay seconds, sustain level 0-1, release seconds
//                         (default 0.002 0 1 0.01: no clicks)
//   pan P                 -1 left .. 1 right (stereo sounds only; 0 keeps full level on
//                         both sides)
//   to PITCH              tone only: glides exponentially to PITCH over the gate
//   duty D                square only: the high part of the cycle, 0.05-0.95 (0.5)
//   lowpass HZ, highpass HZ   two-pole filters on the voice (both give a band)
//   seed N                noise only: the generator's seed (default: from the sound's
//                         name and the line number, so a recipe always sounds the same)
//   gate F                notes only: the part of each note's beats that it sounds (0.9)
//   repeat N [every S]    the voice N times (1-1024), S seconds apart; for notes S
//                         defaults to the melody's length
//
// The same recipe always gives the same bytes. A bad line, a voice that ends after a
// non-looping sound's length, or a mix that would clip fails with "file:line: reason".
//
// [SECTION] Recipe   SoundRecipe, soundgenParse
// [SECTION] Render   soundgenRender
// [SECTION] Files    soundgenWriteWav, soundgenMain
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

inline constexpr int32_t SOUNDGEN_RATE = 48000;
inline constexpr double SOUNDGEN_MAX_SECONDS = 60.0;
inline constexpr size_t SOUNDGEN_MAX_RECIPE_BYTES = 1u << 20;
// The voices of one sound may last this long in all (seconds; overlaps count each time).
inline constexpr double SOUNDGEN_MAX_VOICE_SECONDS = 3600.0;

// [SECTION] Recipe

enum class Wave { Sine, Square, Triangle, Saw, Noise };

struct Envelope {
  double attack = 0.002;   // seconds
  double decay = 0.0;      // seconds
  double sustain = 1.0;    // level 0-1
  double release = 0.01;   // seconds
};

// One sounding event: a tone, a noise burst or one note of a melody.
struct Voice {
  int line = 0;            // recipe line, for messages
  Wave wave = Wave::Sine;
  double start = 0.0;      // seconds
  double gate = 0.0;       // seconds the voice sounds before its release
  double hz = 0.0;         // tones: pitch at the start
  double hzEnd = 0.0;      // tones: pitch at the end of the gate (= hz without a glide)
  double duty = 0.5;
  double gain = 1.0;
  double pan = 0.0;
  double lowpassHz = 0.0;  // 0: none
  double highpassHz = 0.0; // 0: none
  uint64_t seed = 0;       // noise
  Envelope env;
};

struct Sound {
  int line = 0;
  std::string name;
  int32_t channels = 1;
  double length = 0.0;     // seconds; 0 = to the end of the last voice
  bool loop = false;
  double gain = 1.0;
  std::vector<Voice> voices;
};

struct Recipe {
  std::vector<Sound> sounds;
};

// Parses recipe text; `file` names it in messages. false with error "file:line: reason"
// on the first bad line (unknown word, number out of range, missing value, pan in a mono
// sound, a name used twice, voice lines before any sound, ...).
bool soundgenParse(const std::string& text, const std::string& file, Recipe& out, std::string& error);

// [SECTION] Render

// The samples of one sound, interleaved, at SOUNDGEN_RATE. false with error
// "file:line: reason" when a voice ends after a non-looping sound's fixed length, the
// voices last more than SOUNDGEN_MAX_VOICE_SECONDS in all, or the mix goes above full
// scale.
bool soundgenRender(const Sound& sound, const std::string& file, std::vector<int16_t>& samples, std::string& error);

// [SECTION] Files

// Writes samples as a WAV file (PCM 16-bit, SOUNDGEN_RATE) through libsndfile. false
// with error naming the file.
bool soundgenWriteWav(const std::string& path, int32_t channels, const std::vector<int16_t>& samples, std::string& error);

// Command line: returns the exit code (0 written, 1 a failure with its message on
// stderr, 2 bad arguments).
int soundgenMain(int argc, const char* const* argv);

}  // namespace soundgen
