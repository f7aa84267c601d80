// soundwav: renders a register-write script through the console's sound chain and writes
// the result as a 48000 Hz 16-bit stereo WAV file, for listening to and diagnosing the
// PSG, the FM core and the output stage without a cartridge.
//
// Usage: soundwav SCRIPT OUT.wav [FRAMES]
// Script: one write per line, "FRAME TIME DEST VALUE" (numbers decimal or 0x hex):
//   FRAME  NTSC frame index (lines in non-decreasing frame order)
//   TIME   master clocks within the frame (0 .. 896039)
//   DEST   psg, fm0, fm1, fm2 or fm3 (FM port: 0/2 address, 1/3 data)
//   VALUE  the byte written
// '#' starts a comment. FRAMES defaults to 60 (one second).
#include "emulator/console/emu_config.h"
#include "emulator/console/sound/sound.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ScriptWrite {
  long frame;
  uint32_t time;
  int dest;  // -1 PSG, 0-3 FM port
  uint8_t value;
};

bool parseNumber(const char* text, long max, long& out) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || v < 0 || v > max) return false;
  out = v;
  return true;
}

bool readScript(const char* path, std::vector<ScriptWrite>& writes) {
  FILE* f = std::fopen(path, "r");
  if (!f) {
    std::fprintf(stderr, "soundwav: cannot open %s\n", path);
    return false;
  }
  char line[512];
  int lineNo = 0;
  long lastFrame = 0;
  bool ok = true;
  while (ok && std::fgets(line, sizeof line, f)) {
    ++lineNo;
    if (!std::strchr(line, '\n') && !std::feof(f)) {
      std::fprintf(stderr, "soundwav: %s:%d: line too long\n", path, lineNo);
      ok = false;
      break;
    }
    if (char* hash = std::strchr(line, '#')) *hash = '\0';
    // Empty texts for the fields a short line leaves unread, so none is read uninitialised.
    char a[64] = "", b[64] = "", c[64] = "", d[64] = "";
    const int n = std::sscanf(line, "%63s %63s %63s %63s", a, b, c, d);
    if (n <= 0) continue;
    long frame = 0, time = 0, value = 0;
    int dest = -2;
    if (!std::strcmp(c, "psg")) dest = -1;
    else if (!std::strncmp(c, "fm", 2) && c[2] >= '0' && c[2] <= '3' && c[3] == '\0') dest = c[2] - '0';
    if (n != 4 || !parseNumber(a, 1000000, frame) ||
        !parseNumber(b, emu::EMU_FRAME_CLOCKS_NTSC - 1, time) || dest == -2 ||
        !parseNumber(d, 255, value) || frame < lastFrame) {
      std::fprintf(stderr, "soundwav: %s:%d: expected FRAME TIME psg|fm0-3 VALUE in frame order\n",
                   path, lineNo);
      ok = false;
      break;
    }
    lastFrame = frame;
    writes.push_back({frame, static_cast<uint32_t>(time), dest, static_cast<uint8_t>(value)});
  }
  std::fclose(f);
  return ok;
}

void putLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool writeWav(const char* path, const std::vector<int16_t>& samples) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> h;
  h.insert(h.end(), {'R', 'I', 'F', 'F'});
  putLe(h, 36 + dataBytes, 4);
  h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  putLe(h, 16, 4);
  putLe(h, 1, 2);                        // PCM
  putLe(h, 2, 2);                        // stereo
  putLe(h, emu::AUDIO_RATE, 4);
  putLe(h, emu::AUDIO_RATE * 4, 4);      // bytes per second
  putLe(h, 4, 2);                        // bytes per frame
  putLe(h, 16, 2);
  h.insert(h.end(), {'d', 'a', 't', 'a'});
  putLe(h, dataBytes, 4);
  for (int16_t s : samples) putLe(h, static_cast<uint16_t>(s), 2);
  FILE* f = std::fopen(path, "wb");
  if (!f) {
    std::fprintf(stderr, "soundwav: cannot create %s\n", path);
    return false;
  }
  const bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size();
  return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: soundwav SCRIPT OUT.wav [FRAMES]\n");
    return 2;
  }
  long frames = 60;
  if (argc == 4 && !parseNumber(argv[3], 60 * 600, frames)) {
    std::fprintf(stderr, "soundwav: FRAMES must be 0 .. 36000\n");
    return 2;
  }
  std::vector<ScriptWrite> writes;
  if (!readScript(argv[1], writes)) return 1;

  emu::emuSetDefaults();
  if (emu::audioInit(emu::AUDIO_RATE, 0.0) != 0) {
    std::fprintf(stderr, "soundwav: cannot open the sample buffer\n");
    return 1;
  }
  emu::soundInitHardware(0x80);
  emu::soundReset();
  emu::audioReset();
  std::vector<int16_t> samples;
  int16_t buf[2 * emu::AUDIO_HOST_MAX_SAMPLES];
  size_t next = 0;
  for (long f = 0; f < frames; ++f) {
    for (; next < writes.size() && writes[next].frame == f; ++next) {
      const ScriptWrite& w = writes[next];
      if (w.dest < 0)
        emu::psgWrite(w.time, w.value);
      else
        emu::fmWrite(w.time, static_cast<uint32_t>(w.dest), w.value);
    }
    const int32_t n = emu::audioUpdate(buf, emu::AUDIO_HOST_MAX_SAMPLES, emu::EMU_FRAME_CLOCKS_NTSC);
    samples.insert(samples.end(), buf, buf + 2 * n);
  }
  emu::audioShutdown();
  if (!writeWav(argv[2], samples)) return 1;
  std::printf("%zu stereo samples written to %s\n", samples.size() / 2, argv[2]);
  return 0;
}
