// soundgen: the recipe reader.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "foundation/text/name_hash.h"
#include "tools/soundgen/soundgen.h"
#include "tools/toolsupport/tool_words.h"

namespace soundgen {

namespace {

using toolsupport::ToolLine;
using toolsupport::ToolWord;

constexpr size_t kMaxNameChars = 63;
constexpr int kMaxRepeat = 1024;
// Checked in push against the expanded voices, so each repeat and each sounding note counts: 100
// notes repeated 200 times would be 20000 and are refused.
constexpr size_t kMaxVoicesPerSound = 16384;
constexpr double kMinHz = 20.0;
constexpr double kMaxHz = 20000.0;
constexpr double kMaxGain = 16.0;

// A decimal number: optional '-', digits with at most one '.', at least one digit.
bool parseReal(const std::string& text, double min, double max, double& out) {
  // The scan comes first because from_chars would also take words such as "inf" and "nan", and
  // would stop quietly at trailing text.
  size_t digits = 0, dots = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') ++digits;
    else if (c == '.') ++dots;
    else if (!(c == '-' && i == 0)) return false;
  }
  if (digits == 0 || dots > 1) return false;
  double v = 0.0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  // Phrased as "not inside the range" so that a NaN would fail too. On failure, out keeps its old
  // value.
  if (!(v >= min && v <= max)) return false;
  out = v;
  return true;
}

// Takes digits alone, with no sign or space. The limit of 9 characters keeps std::stoi from
// overflowing: the largest input is 999999999.
bool parseCount(const std::string& text, int min, int max, int& out) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const int v = std::stoi(text);
  if (v < min || v > max) return false;
  out = v;
  return true;
}

// A factor 0-16, or decibels (-96dB to +24dB).
bool parseGain(const std::string& text, double& out) {
  // Needs at least one character before the suffix; a bare "dB" falls through to parseReal and
  // fails there.
  if (text.size() > 2 && (text.compare(text.size() - 2, 2, "dB") == 0 || text.compare(text.size() - 2, 2, "db") == 0)) {
    double db = 0.0;
    if (!parseReal(text.substr(0, text.size() - 2), -96.0, 24.0, db)) return false;
    // Decibels of amplitude, hence the 20: -6dB gives 10^(-0.3), about 0.501, and the top value of
    // 24dB gives about 15.85, just under kMaxGain.
    out = std::pow(10.0, db / 20.0);
    return true;
  }
  return parseReal(text, 0.0, kMaxGain, out);
}

// A note name (C4, F#3, Bb2, A-1) or a frequency in Hz.
bool parsePitch(const std::string& text, double& hz) {
  if (text.empty()) return false;
  static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  const char letter = text[0];
  // Only capitals start a note name. A lower-case "a4" goes on to parseReal and is refused.
  if (letter >= 'A' && letter <= 'G') {
    int semitone = kSemitone[letter - 'A'];
    size_t i = 1;
    // The accidental may leave the range 0-11, which the sum below carries into the next octave:
    // Cb4 has semitone -1 and becomes 59, the same as B3.
    if (i < text.size() && (text[i] == '#' || text[i] == 'b')) {
      semitone += text[i] == '#' ? 1 : -1;
      ++i;
    }
    const std::string octaveText = text.substr(i);
    int octave = 0;
    // -1 is matched by itself because parseCount takes no sign; the size test refuses padded
    // octaves such as "04".
    if (octaveText == "-1") octave = -1;
    else if (!parseCount(octaveText, 0, 9, octave) || octaveText.size() != 1) return false;
    // F#3 has semitone 5 + 1 = 6, so midi is 4 * 12 + 6 = 54, which lies 15 semitones below A4 and
    // gives about 185 Hz.
    const int midi = (octave + 1) * 12 + semitone;  // C-1 = 0, A4 = 69
    hz = 440.0 * std::pow(2.0, double(midi - 69) / 12.0);
    // Notes may go lower than plain frequencies, which start at kMinHz: C-1, at about 8.18 Hz,
    // passes, while Cb-1, at about 7.72 Hz, fails.
    return hz >= 8.0 && hz <= kMaxHz;
  }
  return parseReal(text, kMinHz, kMaxHz, hz);
}

// Noise is not accepted as a wave name here; it is set by noise lines alone.
bool parseWave(const std::string& text, Wave& wave) {
  if (text == "sine") wave = Wave::Sine;
  else if (text == "square") wave = Wave::Square;
  else if (text == "triangle") wave = Wave::Triangle;
  else if (text == "saw") wave = Wave::Saw;
  else return false;
  return true;
}

// The name becomes part of a file name, and this character set has no dot or path separator, so
// NAME.wav stays directly in the output folder.
bool plainName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameChars) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// One NOTE:BEATS word of a melody. hz stays 0 for a rest, so rest must be tested before hz is
// used.
struct NoteStep {
  bool rest = false;
  double hz = 0.0;
  double beats = 0.0;
};

// Turns recipe lines into sounds, one call of line() at a time and in file order. Voice lines
// attach to the last sound in out_, so the sound line must come first. names_ lasts over the whole
// recipe, while line_ and words_ are replaced on each call. The file name, recipe and error text
// are held by reference and must outlive the parser.
class RecipeParser {
public:
  RecipeParser(const std::string& file, Recipe& out, std::string& error) : file_(file), out_(out), error_(error) {}

  // l must hold at least one word, since the first is read unchecked.
  bool line(const ToolLine& l) {
    line_ = l.number;
    words_ = &l.words;
    const std::string& head = l.words[0].text;
    if (l.words[0].quoted) return fail("a line starts with sound, tone, noise or notes, not a quoted word");
    if (head == "sound") return sound();
    if (head == "tone" || head == "noise" || head == "notes") {
      if (out_.sounds.empty()) return fail(head + " before the first sound line");
      if (head == "tone") return tone();
      if (head == "noise") return noise();
      return notes();
    }
    return fail("unknown word '" + head + "' (sound, tone, noise or notes)");
  }

private:
  // Returns false so that callers can report and leave in one statement.
  bool fail(const std::string& what) {
    error_ = file_ + ":" + std::to_string(line_) + ": " + what;
    return false;
  }
  size_t count() const { return words_->size(); }
  const std::string& word(size_t i) const { return (*words_)[i].text; }
  // The value after the option word at i, or a failure naming the option.
  bool value(size_t& i, std::string& v) {
    if (i + 1 >= count()) return fail(word(i) + " needs a value");
    // Leaves i on the value, so the ++i of the caller's loop moves on to the next option word.
    v = word(++i);
    return true;
  }

  bool sound() {
    if (count() < 2) return fail("sound needs a name");
    Sound s;
    s.line = line_;
    s.name = word(1);
    if ((*words_)[1].quoted || !plainName(s.name)) return fail("sound name '" + s.name + "' is not 1-63 letters, digits, '_' or '-'");
    // The set holds hashes, not text, so two names with equal hashes count as the same name.
    if (!names_.insert(nameHash(s.name.c_str())).second) return fail("sound " + s.name + " is named twice (names differ only in case?)");
    bool lengthGiven = false;
    for (size_t i = 2; i < count(); ++i) {
      const std::string& w = word(i);
      std::string v;
      if (w == "stereo") {
        s.channels = 2;
      } else if (w == "loop") {
        s.loop = true;
      } else if (w == "length") {
        if (!value(i, v)) return false;
        if (!parseReal(v, 0.001, SOUNDGEN_MAX_SECONDS, s.length)) return fail("bad length " + v + " (0.001 to 60 seconds)");
        lengthGiven = true;
      } else if (w == "gain") {
        if (!value(i, v)) return false;
        if (!parseGain(v, s.gain)) return fail("bad gain " + v + " (0 to 16, or -96dB to 24dB)");
      } else {
        return fail("unknown word '" + w + "' on a sound line (stereo, length, loop, gain)");
      }
    }
    // Tested after the loop because loop may stand before or after length on the line.
    if (s.loop && !lengthGiven) return fail("a loop needs its length");
    // Added only once the whole line is valid, so voice lines never attach to a half-read sound.
    out_.sounds.push_back(std::move(s));
    return true;
  }

  // Options shared by the voice lines, from word `first` on. Fills the voice template and
  // the repeat count and spacing.
  struct Repeat {
    // Total number of soundings, the first included.
    int times = 1;
    double every = -1.0;  // seconds; < 0 = not given
  };
  // glideHz and gate also act as permissions: when null, the words "to" and "gate" are refused.
  // Tone lines pass the first, notes lines the second, noise lines neither. The caller must set
  // v.wave beforehand, because duty and seed are checked against it. An option given twice keeps
  // its last value.
  bool options(size_t first, const std::string& kind, Voice& v, Repeat& rep, double* glideHz, double* gate) {
    Sound& s = out_.sounds.back();
    bool seedGiven = false;
    for (size_t i = first; i < count(); ++i) {
      const std::string& w = word(i);
      std::string t;
      if (w == "at") {
        if (!value(i, t)) return false;
        if (!parseReal(t, 0.0, SOUNDGEN_MAX_SECONDS, v.start)) return fail("bad start " + t + " (0 to 60 seconds)");
      } else if (w == "gain") {
        if (!value(i, t)) return false;
        if (!parseGain(t, v.gain)) return fail("bad gain " + t + " (0 to 16, or -96dB to 24dB)");
      } else if (w == "env") {
        // Four values must follow: with env at word 4 they are words 5 to 8, so count() has to be
        // at least 9.
        if (i + 4 >= count()) return fail("env needs attack, decay, sustain and release");
        const std::string a = word(i + 1), d = word(i + 2), su = word(i + 3), r = word(i + 4);
        i += 4;
        if (!parseReal(a, 0.0, 10.0, v.env.attack)) return fail("bad attack " + a + " (0 to 10 seconds)");
        if (!parseReal(d, 0.0, 10.0, v.env.decay)) return fail("bad decay " + d + " (0 to 10 seconds)");
        if (!parseReal(su, 0.0, 1.0, v.env.sustain)) return fail("bad sustain " + su + " (a level 0 to 1)");
        if (!parseReal(r, 0.0, 10.0, v.env.release)) return fail("bad release " + r + " (0 to 10 seconds)");
      } else if (w == "pan") {
        if (!value(i, t)) return false;
        if (s.channels != 2) return fail("pan in a mono sound (add stereo to its sound line)");
        if (!parseReal(t, -1.0, 1.0, v.pan)) return fail("bad pan " + t + " (-1 to 1)");
      } else if (w == "to") {
        if (!glideHz) return fail("to is for tone lines");
        if (!value(i, t)) return false;
        if (!parsePitch(t, *glideHz)) return fail("bad pitch " + t);
      } else if (w == "duty") {
        if (!value(i, t)) return false;
        if (v.wave != Wave::Square) return fail("duty is for square waves");
        if (!parseReal(t, 0.05, 0.95, v.duty)) return fail("bad duty " + t + " (0.05 to 0.95)");
      } else if (w == "lowpass" || w == "highpass") {
        if (!value(i, t)) return false;
        double hz = 0.0;
        if (!parseReal(t, kMinHz, kMaxHz, hz)) return fail("bad " + w + " " + t + " (20 to 20000 Hz)");
        (w == "lowpass" ? v.lowpassHz : v.highpassHz) = hz;
      } else if (w == "seed") {
        if (!value(i, t)) return false;
        if (v.wave != Wave::Noise) return fail("seed is for noise lines");
        int seed = 0;
        if (!parseCount(t, 0, 999999999, seed)) return fail("bad seed " + t + " (0 to 999999999)");
        v.seed = uint64_t(seed);
        seedGiven = true;
      } else if (w == "gate") {
        if (!gate) return fail("gate is for notes lines");
        if (!value(i, t)) return false;
        if (!parseReal(t, 0.01, 1.0, *gate)) return fail("bad gate " + t + " (0.01 to 1)");
      } else if (w == "repeat") {
        if (!value(i, t)) return false;
        if (!parseCount(t, 1, kMaxRepeat, rep.times)) return fail("bad repeat " + t + " (1 to 1024 times)");
        // "every" is recognised only straight after the repeat count; anywhere else it is an
        // unknown option.
        if (i + 1 < count() && word(i + 1) == "every") {
          ++i;
          if (!value(i, t)) return false;
          if (!parseReal(t, 0.001, SOUNDGEN_MAX_SECONDS, rep.every)) return fail("bad every " + t + " (0.001 to 60 seconds)");
        }
      } else {
        return fail("unknown option '" + w + "' on a " + kind + " line");
      }
    }
    // Waits for the end of the line because the filters may come in either order. 0 means no
    // filter, so one alone skips the test; equal frequencies are refused.
    if (v.highpassHz > 0.0 && v.lowpassHz > 0.0 && v.highpassHz >= v.lowpassHz) {
      return fail("highpass must lie below lowpass");
    }
    // Tests the flag and not the value, so an explicit "seed 0" is kept. Otherwise the name's hash
    // fills the upper 32 bits and the line number the lower ones.
    if (v.wave == Wave::Noise && !seedGiven) {
      // From the name and the line: another sound, or another line, is another noise.
      v.seed = (uint64_t(uint32_t(nameHash(s.name.c_str()))) << 32) ^ uint64_t(line_);
    }
    return true;
  }

  // Adds rep.times copies of v, period seconds apart: "at 1 repeat 3 every 0.5" starts them at 1,
  // 1.5 and 2 seconds. Tone and noise lines pass rep.every, which is -1 when not given, so a real
  // repeat without spacing fails. With a single copy the period is multiplied by 0 and has no
  // effect.
  bool push(const Voice& v, const Repeat& rep, double period) {
    Sound& s = out_.sounds.back();
    if (rep.times > 1 && period <= 0.0) return fail("repeat needs every SECONDS here");
    for (int k = 0; k < rep.times; ++k) {
      Voice copy = v;
      copy.start = v.start + period * k;
      // Limits the start alone; the end is held against the sound's length when it is rendered.
      if (copy.start > SOUNDGEN_MAX_SECONDS) return fail("a repeat starts after 60 seconds");
      // The first copy keeps the seed itself and each later one gets a different seed, so repeated
      // bursts are not the same noise. The unsigned arithmetic may wrap, which is well defined.
      if (copy.wave == Wave::Noise && k > 0) copy.seed = v.seed + uint64_t(k) * 0x9E3779B97F4A7C15ull;
      if (s.voices.size() >= kMaxVoicesPerSound) return fail("more than 16384 voices in one sound");
      s.voices.push_back(copy);
    }
    return true;
  }

  bool tone() {
    if (count() < 4) return fail("tone needs a wave, a pitch and seconds");
    Voice v;
    v.line = line_;
    if (!parseWave(word(1), v.wave)) return fail("unknown wave '" + word(1) + "' (sine, square, triangle, saw)");
    if (!parsePitch(word(2), v.hz)) return fail("bad pitch " + word(2) + " (a note such as A4 or F#3, or 20 to 20000 Hz)");
    if (!parseReal(word(3), 0.001, SOUNDGEN_MAX_SECONDS, v.gate)) return fail("bad seconds " + word(3) + " (0.001 to 60)");
    // Starts at the tone's own pitch, so without "to" hzEnd equals hz and the pitch stays level.
    double glide = v.hz;
    Repeat rep;
    if (!options(4, "tone", v, rep, &glide, nullptr)) return false;
    v.hzEnd = glide;
    return push(v, rep, rep.every);
  }

  // Has no wave or pitch word, so the seconds are word 1 and options start at word 2, against 3
  // and 4 for a tone.
  bool noise() {
    if (count() < 2) return fail("noise needs seconds");
    Voice v;
    v.line = line_;
    v.wave = Wave::Noise;
    if (!parseReal(word(1), 0.001, SOUNDGEN_MAX_SECONDS, v.gate)) return fail("bad seconds " + word(1) + " (0.001 to 60)");
    Repeat rep;
    if (!options(2, "noise", v, rep, nullptr, nullptr)) return false;
    return push(v, rep, rep.every);
  }

  bool notes() {
    if (count() < 4) return fail("notes needs a wave, a tempo and at least one NOTE:BEATS");
    Voice v;
    v.line = line_;
    if (!parseWave(word(1), v.wave)) return fail("unknown wave '" + word(1) + "' (sine, square, triangle, saw)");
    double bpm = 0.0;
    if (!parseReal(word(2), 20.0, 400.0, bpm)) return fail("bad tempo " + word(2) + " (20 to 400 beats a minute)");
    std::vector<NoteStep> steps;
    size_t i = 3;
    // The melody ends at the first word without a colon; i stays there and marks where the options
    // begin.
    for (; i < count() && word(i).find(':') != std::string::npos; ++i) {
      const std::string& w = word(i);
      const size_t colon = w.find(':');
      NoteStep step;
      const std::string pitch = w.substr(0, colon), beats = w.substr(colon + 1);
      if (pitch == "r") step.rest = true;
      else if (!parsePitch(pitch, step.hz)) return fail("bad note " + w + " (a pitch or r, a colon, the beats)");
      if (!parseReal(beats, 0.001, 64.0, step.beats)) return fail("bad beats in " + w + " (0.001 to 64)");
      steps.push_back(step);
    }
    if (steps.empty()) return fail("notes needs at least one NOTE:BEATS");
    double gate = 0.9;
    Repeat rep;
    if (!options(i, "notes", v, rep, nullptr, &gate)) return false;
    // Seconds per beat. At 120 BPM a beat is 0.5 s, so A4:2 with the default gate sounds for 0.9 s
    // and the next note starts 1 s after it.
    const double beat = 60.0 / bpm;
    double phrase = 0.0;
    for (const NoteStep& s : steps) phrase += s.beats * beat;
    // phrase includes rests, so by default passes follow each other without a gap. A shorter
    // "every" makes them overlap.
    const double period = rep.every > 0.0 ? rep.every : phrase;
    // Repeats are expanded here, a whole melody at a time, so push gets a default Repeat and adds
    // one voice per call.
    for (int k = 0; k < rep.times; ++k) {
      double t = v.start + period * k;
      for (const NoteStep& s : steps) {
        if (!s.rest) {
          Voice n = v;
          n.start = t;
          n.hz = n.hzEnd = s.hz;
          n.gate = s.beats * beat * gate;
          if (!push(n, Repeat{}, 0.0)) return false;
        }
        t += s.beats * beat;
        // Leaves room for one longest step of 64 beats past 60 seconds: at 120 BPM the limit is 60
        // + 32 = 92. It also stops long runs of rests, which never reach the start check in push.
        if (t > SOUNDGEN_MAX_SECONDS + 64.0 * beat) return fail("the melody runs past 60 seconds");
      }
    }
    return true;
  }

  const std::string& file_;
  Recipe& out_;
  std::string& error_;
  int line_ = 0;
  // Points into the line passed to line(), so it is valid only during that call.
  const std::vector<ToolWord>* words_ = nullptr;
  std::set<int32_t> names_;
};

}  // namespace

// Empties out first, then stops at the first error. After a failure out may still hold the sounds
// read before the bad line, so callers must go by the return value.
bool soundgenParse(const std::string& text, const std::string& file, Recipe& out, std::string& error) {
  out = Recipe{};
  if (text.size() > SOUNDGEN_MAX_RECIPE_BYTES) {
    error = file + ": larger than 1 MiB";
    return false;
  }
  std::vector<ToolLine> lines;
  if (!toolsupport::toolSplitWords(text, file, lines, error)) return false;
  RecipeParser parser(file, out, error);
  for (const ToolLine& l : lines) {
    if (!parser.line(l)) return false;
  }
  // A sound's voices come on later lines, so emptiness can be judged only at the end. A melody of
  // nothing but rests adds no voice and is refused here too, with the number of the sound line.
  for (const Sound& s : out.sounds) {
    if (s.voices.empty()) {
      error = file + ":" + std::to_string(s.line) + ": sound " + s.name + " has no tone, noise or notes";
      return false;
    }
  }
  return true;
}

}  // namespace soundgen
