// Bank building: writer, sound reading, resampler and manifest reader (see banktool.h).
//
// [SECTION] Writer
// [SECTION] Resampler
// [SECTION] Sounds
// [SECTION] Manifest

#include "tools/banktool/banktool.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/audio/audio_bank_format.h"

// [SECTION] Writer

namespace {

// The put helpers copy the value in the host's byte order and do not check bounds: out must
// already have its full size. memcpy lets at be any offset, aligned or not.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); }
void putF32(std::vector<uint8_t>& out, size_t at, float v) { std::memcpy(out.data() + at, &v, 4); }
void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) { std::memcpy(out.data() + at, &v, 2); }

// rfind with start 0 can match only at the beginning, so the rest of the text is not searched.
bool hasPrefix(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Paths that differ only in case count as the same path throughout the manifest reader and the
// writer. The casts keep tolower defined for bytes above 127.
bool sameLower(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

int32_t findBus(const BankSpec& spec, const std::string& path) {
  for (size_t i = 0; i < spec.buses.size(); ++i) {
    if (sameLower(spec.buses[i].path, path)) return static_cast<int32_t>(i);
  }
  return -1;
}

// Refuses NaN and infinities as well as values outside the range.
bool volumeOk(float v) { return std::isfinite(v) && v >= 0.0f && v <= AUDIO_BANK_MAX_VOLUME; }

} // namespace

// Works in three passes: check the spec and flatten it into records, lay out the sections, then
// write the bytes. image is not touched until the last check has passed, so a failed build leaves
// it unchanged. error may be null.
bool banktoolBuildImage(const BankSpec& spec, std::vector<uint8_t>* image, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // A wholly empty spec passes and gives a bank with a header and empty sections.
  if (spec.buses.empty() && (!spec.vcas.empty() || !spec.events.empty())) return fail("VCAs or events without buses");
  if (spec.buses.size() > AUDIO_BANK_MAX_BUSES) return fail("too many buses");
  if (spec.vcas.size() > AUDIO_BANK_MAX_VCAS) return fail("too many VCAs");
  if (spec.events.size() > AUDIO_BANK_MAX_EVENTS) return fail("too many events");
  if (spec.sounds.size() > AUDIO_BANK_MAX_SAMPLES) return fail("too many sounds");

  // Strings, each path once.
  std::vector<uint8_t> strings;
  // Maps a path to its byte offset in strings. Matching is exact here, unlike in sameLower.
  // "bus:/" takes 6 bytes with its end zero, so the path after it starts at 6.
  std::map<std::string, uint32_t> stringAt;
  auto addString = [&](const std::string& path, uint32_t* offset) {
    // The limit includes the closing zero, so a path of exactly AUDIO_BANK_PATH_CHARS characters
    // is already too long.
    if (path.size() >= AUDIO_BANK_PATH_CHARS) return false;
    auto found = stringAt.find(path);
    if (found != stringAt.end()) {
      *offset = found->second;
      return true;
    }
    *offset = static_cast<uint32_t>(strings.size());
    stringAt[path] = *offset;
    strings.insert(strings.end(), path.begin(), path.end());
    strings.push_back(0);
    return true;
  };

  struct BusOut { uint32_t path, parent; float volume; };
  std::vector<BusOut> buses;
  for (size_t i = 0; i < spec.buses.size(); ++i) {
    const BankBusSpec& b = spec.buses[i];
    BusOut out{0, AUDIO_BANK_NO_PARENT, b.volume};
    if (!addString(b.path, &out.path)) return fail("bus path too long: " + b.path.substr(0, 40));
    if (!volumeOk(b.volume)) return fail("bus volume out of range: " + b.path);
    if (i == 0) {
      if (b.path != "bus:/" || !b.parent.empty()) return fail("the first bus must be \"bus:/\" without parent");
    } else {
      if (!hasPrefix(b.path, "bus:/") || b.path == "bus:/") return fail("bad bus path: " + b.path);
      const int32_t parent = findBus(spec, b.parent);
      // A parent must have a smaller index than its child. That rules out cycles and a bus being
      // its own parent, and one pass in index order meets each parent before its children.
      if (parent < 0 || parent >= static_cast<int32_t>(i)) return fail("bus " + b.path + ": parent " + b.parent + " is not declared before it");
      out.parent = static_cast<uint32_t>(parent);
    }
    for (size_t j = 0; j < i; ++j) {
      if (sameLower(spec.buses[j].path, b.path)) return fail("duplicate bus " + b.path);
    }
    buses.push_back(out);
  }

  // first and count select a run of vcaBuses, the one list shared by all VCAs. Two VCAs with 2 and
  // 3 buses get first 0, count 2 and first 2, count 3.
  struct VcaOut { uint32_t path, first, count; float volume; };
  std::vector<VcaOut> vcas;
  std::vector<uint32_t> vcaBuses;
  for (size_t i = 0; i < spec.vcas.size(); ++i) {
    const BankVcaSpec& v = spec.vcas[i];
    // first is the list's length before this VCA adds its buses, so the record has to be made
    // ahead of the loop that appends them.
    VcaOut out{0, static_cast<uint32_t>(vcaBuses.size()), static_cast<uint32_t>(v.buses.size()), v.volume};
    if (!hasPrefix(v.path, "vca:/")) return fail("bad VCA path: " + v.path);
    if (!addString(v.path, &out.path)) return fail("VCA path too long: " + v.path.substr(0, 40));
    if (!volumeOk(v.volume)) return fail("VCA volume out of range: " + v.path);
    for (size_t j = 0; j < i; ++j) {
      if (sameLower(spec.vcas[j].path, v.path)) return fail("duplicate VCA " + v.path);
    }
    for (const std::string& busPath : v.buses) {
      const int32_t bus = findBus(spec, busPath);
      if (bus < 0) return fail("VCA " + v.path + ": unknown bus " + busPath);
      vcaBuses.push_back(static_cast<uint32_t>(bus));
    }
    vcas.push_back(out);
  }

  for (const BankSound& s : spec.sounds) {
    // Must come before the next two checks, which divide by the channel count.
    if (s.channels != 1 && s.channels != 2) return fail("a sound has other than 1 or 2 channels");
    // Five samples in a stereo sound would leave half a frame, so they are refused.
    if (s.frames.empty() || s.frames.size() % static_cast<size_t>(s.channels)) return fail("a sound has no whole frames");
    // The sample record holds the frame count in 32 bits.
    if (s.frames.size() / static_cast<size_t>(s.channels) > 0xFFFFFFFFu) return fail("a sound is too long");
  }

  struct EventOut { uint32_t path, bus, sample; float volume; uint32_t flags, fade; };
  std::vector<EventOut> events;
  for (size_t i = 0; i < spec.events.size(); ++i) {
    const BankEventSpec& e = spec.events[i];
    // The sound index is converted before its range is known; the check further down returns
    // before a negative or too large index can reach the events list.
    EventOut out{0, 0, static_cast<uint32_t>(e.sound), e.volume, e.loop ? AUDIO_BANK_EVENT_LOOP : 0u, e.fadeOutMs};
    if (!hasPrefix(e.path, "event:/")) return fail("bad event path: " + e.path);
    if (!addString(e.path, &out.path)) return fail("event path too long: " + e.path.substr(0, 40));
    for (size_t j = 0; j < i; ++j) {
      if (sameLower(spec.events[j].path, e.path)) return fail("duplicate event " + e.path);
    }
    const int32_t bus = findBus(spec, e.bus);
    if (bus < 0) return fail("event " + e.path + ": unknown bus " + e.bus);
    out.bus = static_cast<uint32_t>(bus);
    if (e.sound < 0 || static_cast<size_t>(e.sound) >= spec.sounds.size()) return fail("event " + e.path + ": no sound");
    if (!volumeOk(e.volume)) return fail("event volume out of range: " + e.path);
    if (e.fadeOutMs > AUDIO_BANK_MAX_FADE_MS) return fail("event fade-out over 60 s: " + e.path);
    events.push_back(out);
  }

  // Layout.
  uint64_t at = AUDIO_BANK_HEADER_BYTES;
  // offsets are bytes from the start of the image; counts are records, which for the strings and
  // the sample data means bytes. The order of the initializer has to follow the numbering of the
  // AUDIO_BANK_ sections.
  uint64_t offsets[AUDIO_BANK_SECTION_COUNT] = {};
  uint64_t counts[AUDIO_BANK_SECTION_COUNT] = {strings.size(), buses.size(), vcas.size(), vcaBuses.size(),
                                               events.size(), spec.sounds.size(), 0};
  uint64_t dataBytes = 0;
  // Each sound takes 2 bytes a sample, rounded up to a multiple of 4: 3 mono samples are 6 bytes
  // and take 8. The copy loop at the end must advance by the same formula, or sounds would overlap
  // or run past the section.
  for (const BankSound& s : spec.sounds) dataBytes += (s.frames.size() * 2 + 3) & ~uint64_t{3};
  counts[AUDIO_BANK_SAMPLE_DATA] = dataBytes;
  for (int32_t s = 0; s < AUDIO_BANK_SECTION_COUNT; ++s) {
    // Strings can end on any byte, so the buses are moved up to the next multiple of 4: an end at
    // 101 becomes 104. The sample data is aligned in the same way.
    if (s == AUDIO_BANK_BUSES || s == AUDIO_BANK_SAMPLE_DATA) at = (at + 3) & ~uint64_t{3};
    offsets[s] = at;
    at += counts[s] * AUDIO_BANK_RECORD_BYTES[s];
  }
  // Offsets are stored in 32 bits. Summing in 64 bits lets a total that is too large be seen here
  // instead of wrapping round.
  if (at > 0xFFFFFFFFu) return fail("the bank would be larger than 4 GiB");

  std::vector<uint8_t>& out = *image;
  // Filling with zeros gives padding and bytes that no put call writes a fixed value, so equal
  // specs give equal images.
  out.assign(static_cast<size_t>(at), 0);
  std::memcpy(out.data(), AUDIO_BANK_MAGIC, 4);
  put32(out, 4, AUDIO_BANK_VERSION);
  put32(out, 8, static_cast<uint32_t>(at));
  // Each section has an 8-byte pair in the header, offset then count: section 2 has them at bytes
  // 28 and 32.
  for (int32_t s = 0; s < AUDIO_BANK_SECTION_COUNT; ++s) {
    put32(out, 12 + 8 * s, static_cast<uint32_t>(offsets[s]));
    put32(out, 16 + 8 * s, static_cast<uint32_t>(counts[s]));
  }
  // An empty vector may return a null pointer, which memcpy must not be given.
  if (!strings.empty()) std::memcpy(out.data() + offsets[AUDIO_BANK_STRINGS], strings.data(), strings.size());
  for (size_t i = 0; i < buses.size(); ++i) {
    // r is the start of the record; the fields below are written at fixed distances from it and
    // have to match the bank format's record layout.
    const size_t r = offsets[AUDIO_BANK_BUSES] + i * AUDIO_BANK_BUS_BYTES;
    put32(out, r, buses[i].path);
    put32(out, r + 4, buses[i].parent);
    putF32(out, r + 8, buses[i].volume);
  }
  for (size_t i = 0; i < vcas.size(); ++i) {
    const size_t r = offsets[AUDIO_BANK_VCAS] + i * AUDIO_BANK_VCA_BYTES;
    put32(out, r, vcas[i].path);
    put32(out, r + 4, vcas[i].first);
    put32(out, r + 8, vcas[i].count);
    putF32(out, r + 12, vcas[i].volume);
  }
  for (size_t i = 0; i < vcaBuses.size(); ++i) put32(out, offsets[AUDIO_BANK_VCA_BUS_LISTS] + 4 * i, vcaBuses[i]);
  for (size_t i = 0; i < events.size(); ++i) {
    const size_t r = offsets[AUDIO_BANK_EVENTS] + i * AUDIO_BANK_EVENT_BYTES;
    put32(out, r, events[i].path);
    put32(out, r + 4, events[i].bus);
    put32(out, r + 8, events[i].sample);
    putF32(out, r + 12, events[i].volume);
    put32(out, r + 16, events[i].flags);
    put32(out, r + 20, events[i].fade);
  }
  // Counts from the start of the sample data section, not of the image; the records store it in
  // that form.
  uint64_t dataAt = 0;
  for (size_t i = 0; i < spec.sounds.size(); ++i) {
    const BankSound& s = spec.sounds[i];
    const size_t r = offsets[AUDIO_BANK_SAMPLES] + i * AUDIO_BANK_SAMPLE_BYTES;
    put32(out, r, static_cast<uint32_t>(dataAt));
    put32(out, r + 4, static_cast<uint32_t>(s.frames.size() / static_cast<size_t>(s.channels)));
    // This field is 2 bytes wide and the next one starts at r + 12, so bytes 10 and 11 of the
    // record stay zero.
    put16(out, r + 8, static_cast<uint16_t>(s.channels));
    put32(out, r + 12, AUDIO_BANK_SAMPLE_RATE);
    std::memcpy(out.data() + offsets[AUDIO_BANK_SAMPLE_DATA] + dataAt, s.frames.data(), s.frames.size() * 2);
    dataAt += (s.frames.size() * 2 + 3) & ~uint64_t{3};
  }
  return true;
}

// [SECTION] Resampler

namespace {

// Zero crossings of the sinc on each side, and table steps per crossing.
constexpr int32_t kZeroCrossings = 24;
// More steps make the linear interpolation between entries more exact at the cost of a larger
// table.
constexpr int32_t kTableSteps = 512;
// Shape of the Kaiser window: a higher value lowers the side lobes, which means less aliasing, but
// widens the transition band.
constexpr double kKaiserBeta = 8.6;
constexpr double kRolloff = 0.96; // passband edge as a fraction of the lower Nyquist rate

// Modified Bessel function of order 0, from its power series. Each term is the one before times (x
// / 2k) squared: for x = 2 the terms are 1, 1, 0.25, 0.0278, ..., adding up to about 2.2796. It
// stops once a term is too small to change a double.
double besselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 64; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

// The windowed sinc over u = 0 .. kZeroCrossings (in zero crossings), tabled.
const std::vector<double>& kernelTable() {
  // Built on the first call and shared by all later ones.
  static const std::vector<double> table = [] {
    const double pi = 3.14159265358979323846;
    // 24 x 512 + 2 = 12290 entries. Index 12288 is the window's rim, and the one after it lets
    // interpolation at the rim read a right-hand neighbour.
    std::vector<double> t(kZeroCrossings * kTableSteps + 2);
    // Dividing by the window's centre value makes the table start at exactly 1.
    const double norm = besselI0(kKaiserBeta);
    for (size_t i = 0; i < t.size(); ++i) {
      const double u = static_cast<double>(i) / kTableSteps;
      const double r = u / kZeroCrossings;
      // sin(x)/x has the limit 1 at 0, where the division itself would give NaN.
      const double sinc = u == 0.0 ? 1.0 : std::sin(pi * u) / (pi * u);
      // The test on r also keeps the square root from a negative argument in the last entry.
      t[i] = r >= 1.0 ? 0.0 : sinc * besselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / norm;
    }
    return t;
  }();
  return table;
}

} // namespace

// For each output frame it finds the matching position in the input and sums the input frames
// around it, weighted by the tabled kernel. Channels are filtered separately. A channel count or
// rate of 0 or less gives an empty result.
std::vector<float> banktoolResample(const std::vector<float>& in, int32_t channels, int32_t inRate, int32_t outRate) {
  std::vector<float> out;
  if (channels <= 0 || inRate <= 0 || outRate <= 0) return out;
  const int64_t inFrames = static_cast<int64_t>(in.size()) / channels;
  // Adding half the divisor rounds to the nearest frame: 100 frames from 44100 to 48000 Hz give
  // 4822050 / 44100 = 109, where the exact value is 108.84.
  const int64_t outFrames = (inFrames * outRate + inRate / 2) / inRate;
  out.assign(static_cast<size_t>(outFrames * channels), 0.0f);
  const std::vector<double>& table = kernelTable();
  const double step = static_cast<double>(inRate) / outRate;  // input frames per output frame
  // Going down in rate, the cutoff follows the lower output rate, since content above its Nyquist
  // limit would fold back as aliasing. From 96000 to 48000 Hz step is 2, the cutoff 0.48 and
  // halfWidth 50 frames; going up, they are 0.96 and 25.
  const double cutoff = kRolloff * std::min(1.0, 1.0 / step);  // of the input Nyquist rate
  const double halfWidth = kZeroCrossings / cutoff;            // input frames on each side
  for (int64_t n = 0; n < outFrames; ++n) {
    // Computed from n each time instead of adding step repeatedly, so rounding errors do not build
    // up over a long sound.
    const double t = static_cast<double>(n) * step;
    // The window is cut off at both ends of the input, so frames before the start and after the
    // end count as silence.
    const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(t - halfWidth)));
    const int64_t last = std::min<int64_t>(inFrames - 1, static_cast<int64_t>(std::floor(t + halfWidth)));
    for (int32_t c = 0; c < channels; ++c) {
      double sum = 0.0;
      for (int64_t k = first; k <= last; ++k) {
        // Distance from the output position in table steps: the whole part picks the entry, the
        // fraction blends it with the next. The kernel is symmetric, so the absolute value is
        // enough.
        const double u = std::fabs(t - static_cast<double>(k)) * cutoff * kTableSteps;
        const size_t i = static_cast<size_t>(u);
        // The window bounds keep u to about 12288, so this catches rounding at the rim, where the
        // weight is zero anyway.
        if (i + 1 >= table.size()) continue;
        const double frac = u - static_cast<double>(i);
        const double h = table[i] + (table[i + 1] - table[i]) * frac;
        sum += in[static_cast<size_t>(k * channels + c)] * h;
      }
      // A kernel stretched by 1 / cutoff has weights that add up to about 1 / cutoff; multiplying
      // by cutoff keeps a steady level at its original loudness.
      out[static_cast<size_t>(n * channels + c)] = static_cast<float>(sum * cutoff);
    }
  }
  return out;
}

// [SECTION] Sounds

bool banktoolReadSound(const std::string& path, BankSound* sound, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return false;
  };
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // With no handle to ask, a null argument makes libsndfile return the error of the failed open.
  if (!file) return fail(sf_strerror(nullptr));
  // Closes the file on every return below, the failures included.
  struct Closer {
    SNDFILE* f;
    ~Closer() { sf_close(f); }
  } closer{file};
  if (info.channels < 1 || info.channels > 2) return fail("has " + std::to_string(info.channels) + " channels (1 or 2 allowed)");
  if (info.frames <= 0 || info.samplerate <= 0) return fail("has no frames");
  // Checked before the frame count is used to size a buffer.
  if (info.frames > (int64_t{1} << 31)) return fail("is too long");
  // Set before decoding, so sound may be partly changed when a later step fails.
  // banktoolParseManifest passes a fresh one and drops it on failure.
  sound->channels = info.channels;
  const size_t samples = static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels);
  if (info.samplerate == static_cast<int>(AUDIO_BANK_SAMPLE_RATE)) {
    sound->frames.assign(samples, 0);
    const sf_count_t got = sf_readf_short(file, sound->frames.data(), info.frames);
    if (got <= 0) return fail("cannot be decoded");
    // The header may announce more frames than can be decoded. got counts frames, not samples, so
    // it is multiplied by the channels to cut the buffer to what was really read.
    sound->frames.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
    return true;
  }
  // Read as float so that rounding to 16 bits happens once, after the filter.
  std::vector<float> in(samples);
  const sf_count_t got = sf_readf_float(file, in.data(), info.frames);
  if (got <= 0) return fail("cannot be decoded");
  in.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
  const std::vector<float> resampled =
      banktoolResample(in, info.channels, info.samplerate, static_cast<int32_t>(AUDIO_BANK_SAMPLE_RATE));
  // A very short sound can round down to nothing: 1 frame at 192000 Hz gives (48000 + 96000) /
  // 192000 = 0 frames.
  if (resampled.empty()) return fail("has no frames after resampling");
  sound->frames.resize(resampled.size());
  for (size_t i = 0; i < resampled.size(); ++i) {
    // 0.5 becomes 16384 and -1.0 becomes -32768, but 1.0 gives 32768, one more than int16_t holds.
    // The filter can also overshoot full scale, so the value is clamped before the cast.
    const float x = std::nearbyint(resampled[i] * 32768.0f);
    sound->frames[i] = static_cast<int16_t>(std::clamp(x, -32768.0f, 32767.0f));
  }
  return true;
}

// [SECTION] Manifest

namespace {

// Splits a line into tokens: blanks separate, double quotes hold blanks, '#' outside
// quotes ends the line. false for an unterminated quote.
bool tokenize(const std::string& line, std::vector<std::string>* tokens) {
  tokens->clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // Counting '\r' as a blank lets files with CRLF line ends parse the same way.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      // There is no escape for a quote inside quotes. "" gives an empty token, which still counts
      // as one.
      const size_t end = line.find('"', i + 1);
      if (end == std::string::npos) return false;
      tokens->push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      size_t end = i;
      // A bare token also ends at '#' or a quote: a#b gives only a, and a"b c" gives two tokens. A
      // file name with '#' in it has to be quoted.
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' && line[end] != '#' &&
             line[end] != '"')
        ++end;
      tokens->push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

std::string withPrefix(const std::string& path, const char* prefix) {
  // The prefix is matched with case, so "BUS:/x" on a bus line becomes "bus:/BUS:/x".
  return hasPrefix(path, prefix) ? path : std::string(prefix) + path;
}

bool parseVolume(const std::string& text, float* out) {
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  // The empty text needs its own test: strtof leaves end at its closing zero, which looks like a
  // complete number. out is written only on success.
  if (text.empty() || *end || !volumeOk(v)) return false;
  *out = v;
  return true;
}

bool parseMs(const std::string& text, uint32_t* out) {
  // Digits only and at most six of them, so stoul below can neither throw nor see a sign.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long v = std::stoul(text);
  if (v > AUDIO_BANK_MAX_FADE_MS) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

} // namespace

// Reads the lines in one pass, so a bus must be declared above the lines that use it. spec is
// cleared first; after a failure it holds whatever the earlier lines gave.
bool banktoolParseManifest(const std::string& text, const std::string& baseDir, BankSpec* spec, std::string* error) {
  *spec = BankSpec{};
  // Events that name the same file share one stored sound, and the file is decoded once.
  std::map<std::string, int32_t> soundOf; // resolved file -> sound index
  std::istringstream lines(text);
  std::string line;
  std::vector<std::string> t;
  int lineNumber = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
    return false;
  };
  // Puts "bus:/" at index 0 ahead of anything else, as banktoolBuildImage demands. It runs on
  // declaring lines only, so a manifest of blanks and comments still gives an empty bank.
  auto ensureMaster = [&] {
    if (spec->buses.empty()) spec->buses.push_back(BankBusSpec{"bus:/", "", 1.0f});
  };
  while (std::getline(lines, line)) {
    ++lineNumber;
    if (!tokenize(line, &t)) return fail("unterminated quote");
    if (t.empty()) continue;
    const std::string& kind = t[0];
    if (kind == "bus") {
      if (t.size() < 2) return fail("bus needs a path");
      ensureMaster();
      BankBusSpec bus{withPrefix(t[1], "bus:/"), "bus:/", 1.0f};
      bool parentGiven = false;
      // Options come in name and value pairs after the path, hence the step of 2; a name left
      // without a value is refused.
      for (size_t i = 2; i < t.size(); i += 2) {
        if (i + 1 >= t.size()) return fail("'" + t[i] + "' needs a value");
        if (t[i] == "parent") {
          bus.parent = withPrefix(t[i + 1], "bus:/");
          // The default parent is "bus:/" too, so the value alone cannot show whether the line
          // named one.
          parentGiven = true;
        } else if (t[i] == "volume") {
          if (!parseVolume(t[i + 1], &bus.volume)) return fail("bad volume " + t[i + 1]);
        } else {
          return fail("unknown bus option " + t[i]);
        }
      }
      // The master bus already exists at index 0, so its line changes the volume instead of adding
      // a bus. With several such lines the last one counts.
      if (bus.path == "bus:/") {
        if (parentGiven) return fail("bus:/ has no parent");
        spec->buses[0].volume = bus.volume;
        continue;
      }
      if (findBus(*spec, bus.path) >= 0) return fail("duplicate bus " + bus.path);
      // The new bus is not in the list yet, so naming itself as parent fails here as well. Adding
      // it after its parent gives the index order the writer checks.
      if (findBus(*spec, bus.parent) < 0) return fail("parent " + bus.parent + " is not declared before " + bus.path);
      spec->buses.push_back(bus);
    } else if (kind == "vca") {
      if (t.size() < 3) return fail("vca needs a path and at least one bus");
      ensureMaster();
      BankVcaSpec vca{withPrefix(t[1], "vca:/"), {}, 1.0f};
      for (const BankVcaSpec& other : spec->vcas) {
        if (sameLower(other.path, vca.path)) return fail("duplicate VCA " + vca.path);
      }
      for (size_t i = 2; i < t.size(); ++i) {
        const std::string bus = withPrefix(t[i], "bus:/");
        if (findBus(*spec, bus) < 0) return fail("unknown bus " + bus);
        // Kept as a path; banktoolBuildImage turns it into an index.
        vca.buses.push_back(bus);
      }
      spec->vcas.push_back(vca);
    } else if (kind == "event") {
      if (t.size() < 3) return fail("event needs a path and a file");
      ensureMaster();
      BankEventSpec event;
      event.path = withPrefix(t[1], "event:/");
      for (const BankEventSpec& other : spec->events) {
        if (sameLower(other.path, event.path)) return fail("duplicate event " + event.path);
      }
      for (size_t i = 3; i < t.size(); ++i) {
        // loop takes no value, so it is tested before the check for a missing one and may stand
        // last on the line. The other options step i over their value.
        if (t[i] == "loop") {
          event.loop = true;
        } else if (i + 1 >= t.size()) {
          return fail("'" + t[i] + "' needs a value");
        } else if (t[i] == "bus") {
          event.bus = withPrefix(t[++i], "bus:/");
          if (findBus(*spec, event.bus) < 0) return fail("unknown bus " + event.bus);
        } else if (t[i] == "volume") {
          if (!parseVolume(t[++i], &event.volume)) return fail("bad volume " + t[i]);
        } else if (t[i] == "fadeout") {
          if (!parseMs(t[++i], &event.fadeOutMs)) return fail("bad fade-out " + t[i] + " (0 to 60000 ms)");
        } else {
          return fail("unknown event option " + t[i]);
        }
      }
      // Normalizing makes "a/../b.wav" and "b.wav" one key. It works on the text alone, so two
      // links to one file remain two sounds. An absolute file name replaces baseDir.
      const std::string file = (std::filesystem::path(baseDir) / t[2]).lexically_normal().string();
      auto known = soundOf.find(file);
      if (known == soundOf.end()) {
        BankSound sound;
        std::string why;
        if (!banktoolReadSound(file, &sound, &why)) return fail(why);
        // The index is the list's length before the sound is added, so this must stay ahead of the
        // push_back.
        known = soundOf.emplace(file, static_cast<int32_t>(spec->sounds.size())).first;
        spec->sounds.push_back(std::move(sound));
      }
      event.sound = known->second;
      spec->events.push_back(event);
    } else {
      return fail("unknown line kind '" + kind + "' (bus, vca or event)");
    }
  }
  return true;
}

// Parses, builds in memory and only then opens outPath, so an error in the manifest or a sound
// leaves an existing bank file alone.
bool banktoolBuildFromManifest(const std::string& manifestPath, const std::string& outPath, std::string* error) {
  std::ifstream in(manifestPath, std::ios::binary);
  if (!in) {
    if (error) *error = manifestPath + ": cannot be read";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  BankSpec spec;
  // The inner calls report into this string because error may be null; the manifest's path is put
  // in front of it.
  std::string why;
  // A bare file name has no parent path; "." then stands for the current folder.
  const std::string base = std::filesystem::path(manifestPath).parent_path().string();
  if (!banktoolParseManifest(text.str(), base.empty() ? "." : base, &spec, &why)) {
    if (error) *error = manifestPath + ": " + why;
    return false;
  }
  std::vector<uint8_t> image;
  if (!banktoolBuildImage(spec, &image, &why)) {
    if (error) *error = manifestPath + ": " + why;
    return false;
  }
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // Closing flushes what is still buffered and sets the stream's fail state if that goes wrong, so
  // the test has to come after it.
  out.close();
  if (!out) {
    if (error) *error = outPath + ": cannot be written";
    return false;
  }
  return true;
}
