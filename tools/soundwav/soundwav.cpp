// soundwav: renders a register-write script through the console's sound chain and writes
// the result as a 48000 Hz 16-bit stereo WAV file, for listening to and diagnosing the
// PSG, the FM core and the output stage without a cartridge.
//
// Usage: soundwav SCRIPT OUT.wav [FRAMES]
// Script: one write per line, "FRAME TIME DEST VALUE" (numbers decimal, or hexadecimal
// after 0x; no sign):
//   FRAME  NTSC frame index (lines in non-decreasing frame order)
//   TIME   master clocks within the frame (0 .. 896039)
//   DEST   psg, fm0, fm1, fm2 or fm3 (FM port: 0/2 address, 1/3 data)
//   VALUE  the byte written
// '#' starts a comment. FRAMES defaults to 60 (one second).
// Exit status: 0 written, 1 a bad script or a file that cannot be read or written (with a
// message), 2 bad arguments.
#include "emulator/console/emu_config.h"
#include "emulator/console/sound/sound.h"
#include "tools/toolsupport/tool_files.h"
#include "tools/toolsupport/tool_number.h"

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kMaxFrames = 60 * 600;
constexpr uint64_t kMaxScriptFrame = 1000000;  // writes past the frames rendered are read, then unused
constexpr size_t kMaxScriptBytes = 64u << 20;

struct ScriptWrite {
  uint64_t frame;
  uint32_t time;
  int dest;  // -1 PSG, 0-3 FM port
  uint8_t value;
};

bool readScript(const std::string& path, std::vector<ScriptWrite>& writes) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!toolsupport::toolReadFile(path, kMaxScriptBytes, bytes, error)) {
    std::fprintf(stderr, "soundwav: %s\n", error.c_str());
    return false;
  }
  if (const size_t nul = toolsupport::toolFirstNulLine(bytes)) {
    std::fprintf(stderr, "soundwav: %s:%zu: a NUL byte; the script must be text\n", path.c_str(), nul);
    return false;
  }
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  size_t lineNo = 0;
  uint64_t lastFrame = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream fields(line);
    std::string a, b, c, d, extra;
    if (!(fields >> a)) continue;
    uint64_t frame = 0, time = 0, value = 0;
    int dest = -2;
    const bool four = (fields >> b >> c >> d) && !(fields >> extra);
    if (c == "psg") dest = -1;
    else if (c.size() == 3 && c.compare(0, 2, "fm") == 0 && c[2] >= '0' && c[2] <= '3') dest = c[2] - '0';
    if (!four || !toolsupport::toolParseNumber(a, kMaxScriptFrame, frame) ||
        !toolsupport::toolParseNumber(b, emu::EMU_FRAME_CLOCKS_NTSC - 1, time) || dest == -2 ||
        !toolsupport::toolParseNumber(d, 255, value) || frame < lastFrame) {
      std::fprintf(stderr, "soundwav: %s:%zu: expected FRAME TIME psg|fm0-3 VALUE in frame order\n", path.c_str(),
                   lineNo);
      return false;
    }
    lastFrame = frame;
    writes.push_back({frame, static_cast<uint32_t>(time), dest, static_cast<uint8_t>(value)});
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: soundwav SCRIPT OUT.wav [FRAMES]\n");
    return 2;
  }
  uint64_t frames = 60;
  if (argc == 4 && !toolsupport::toolParseNumber(argv[3], kMaxFrames, frames)) {
    std::fprintf(stderr, "soundwav: FRAMES must be a number 0 .. %llu\n", static_cast<unsigned long long>(kMaxFrames));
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
  for (uint64_t f = 0; f < frames; ++f) {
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
  const std::vector<uint8_t> wav = toolsupport::toolWavImage(samples, uint32_t(emu::AUDIO_RATE));
  std::string error;
  if (!toolsupport::toolWriteFile(argv[2], wav.data(), wav.size(), error)) {
    std::fprintf(stderr, "soundwav: %s\n", error.c_str());
    return 1;
  }
  std::printf("%zu stereo samples written to %s\n", samples.size() / 2, argv[2]);
  return 0;
}
