// emurun: argument parsing, the input script, the frame loop and the outputs.
#include "tools/emurun/emurun.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string_view>

#include "emulator/console/emu.h"
#include "emulator/console/machine.h"
#include "emulator/console/state_capture_internal.h"
#include "emulator/console/sound/sound.h"
#include "emulator/console/video/vdp.h"
#include "emulator/console/video/vdp_render.h"
#include "emulator/m68k/m68k.h"
#include "tools/toolsupport/tool_files.h"
#include "tools/toolsupport/tool_number.h"

namespace emurun {

namespace {

// Bounds both --frames and the FRAME field of a script line, so a script may name frames past the
// end of the run.
constexpr uint32_t kMaxFrames = 1000000;

// One script line. button is the word's index in kButtons and goes to the emulator as it is, so
// the order of that table matters.
struct PadEvent {
  uint32_t frame;
  int32_t pad;
  uint32_t button;
  bool press;
};

// An empty string means the option was not given; run tests each one to decide what to load and
// write.
struct Options {
  std::string rom, state, input, ram, vram, cram, png, wav, saveState;
  uint32_t frames = 1;
};

// Frame loop state the hooks see.
struct RunState {
  // In non-decreasing frame order, which parseScript enforces and inputHook relies on. nextEvent
  // is the first one not yet applied.
  std::vector<PadEvent> events;
  size_t nextEvent = 0;
  uint32_t frame = 0;
  // RGBA at the full bitmap width, whatever the view size is; run crops it when it writes the PNG.
  std::vector<uint8_t> picture = std::vector<uint8_t>(size_t(emu::EMU_BITMAP_WIDTH) * emu::EMU_BITMAP_HEIGHT * 4);
};
// The hooks take no context argument, so they reach the state through here. It points at a local
// of run, which must clear it before returning.
RunState* runState = nullptr;

// Applies all events due in the current frame and moves past them, so a second call in the same
// frame adds nothing. With events at frames 0, 0 and 5, frame 0 applies two and frames 1 to 4
// none. The equality test needs a call in each frame that has events: one left behind would block
// those after it.
void inputHook() {
  RunState& s = *runState;
  while (s.nextEvent < s.events.size() && s.events[s.nextEvent].frame == s.frame) {
    const PadEvent& e = s.events[s.nextEvent++];
    if (e.press) emu::emuPadPress(e.pad, e.button);
    else emu::emuPadRelease(e.pad, e.button);
  }
}

// Turns one line of colour indices into RGBA while the frame is being drawn. Later frames
// overwrite earlier ones, so the picture ends up holding the last frame.
void lineTap(uint32_t line, const uint8_t* pixels, uint32_t width) {
  // The line number places the write in the picture, so lines past the bitmap are dropped; the
  // width is cut for the same reason.
  if (!runState || line >= uint32_t(emu::EMU_BITMAP_HEIGHT)) return;
  const uint32_t w = width < uint32_t(emu::EMU_BITMAP_WIDTH) ? width : uint32_t(emu::EMU_BITMAP_WIDTH);
  const uint32_t* colours = emu::vdpPixelColours();
  uint8_t* row = runState->picture.data() + size_t(line) * emu::EMU_BITMAP_WIDTH * 4;
  for (uint32_t x = 0; x < w; ++x) {
    // Colours are packed with red in bits 16 to 23: 0x00112233 becomes the bytes 11 22 33 FF.
    const uint32_t c = colours[pixels[x]];
    row[4 * x + 0] = uint8_t(c >> 16);
    row[4 * x + 1] = uint8_t(c >> 8);
    row[4 * x + 2] = uint8_t(c);
    row[4 * x + 3] = 0xFF;
  }
}

// The constant false lets callers report and give up in one expression, as in "return fail(...)"
// or "ok = fail(...)".
bool fail(const std::string& message) {
  std::fprintf(stderr, "emurun: %s\n", message.c_str());
  return false;
}

bool parseNumber(std::string_view text, uint32_t max, uint32_t& out) {
  uint64_t v = 0;
  if (!toolsupport::toolParseNumber(text, max, v)) return false;
  out = uint32_t(v);
  return true;
}

// An argument without a leading "--" is the ROM, and a second one is an error. Every option
// consumes the next argument whatever it looks like; when an option is repeated the last value
// stands.
bool parseArgs(int argc, const char* const* argv, Options& o) {
  if (argc < 2) return fail("usage: emurun ROM [--state FILE] [--frames N] [--input SCRIPT] [--ram FILE] "
                            "[--vram FILE] [--cram FILE] [--png FILE] [--wav FILE] [--save-state FILE]");
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--", 0) != 0) {
      if (!o.rom.empty()) return fail("more than one ROM given: " + a);
      o.rom = a;
      continue;
    }
    if (i + 1 >= argc) return fail(a + " needs a value");
    const char* v = argv[++i];
    if (a == "--frames") {
      if (!parseNumber(v, kMaxFrames, o.frames) || o.frames == 0)
        return fail("--frames must be 1 .. " + std::to_string(kMaxFrames));
    } else if (a == "--state") o.state = v;
    else if (a == "--input") o.input = v;
    else if (a == "--ram") o.ram = v;
    else if (a == "--vram") o.vram = v;
    else if (a == "--cram") o.cram = v;
    else if (a == "--png") o.png = v;
    else if (a == "--wav") o.wav = v;
    else if (a == "--save-state") o.saveState = v;
    else return fail("unknown option " + a);
  }
  if (o.rom.empty()) return fail("no ROM given");
  return true;
}

bool parseScript(const std::string& path, uint32_t frames, std::vector<PadEvent>& events) {
  std::vector<uint8_t> text;
  std::string error;
  if (!toolsupport::toolReadFile(path, 1u << 20, text, error)) return fail(error);
  // The result is a line number counted from 1, with 0 for a text that has no NUL.
  if (const size_t nul = toolsupport::toolFirstNulLine(text))
    return fail(path + ":" + std::to_string(nul) + ": a NUL byte; the script must be text");
  static const char* const kButtons[emu::EMU_PAD_BUTTONS] = {"up", "down", "left", "right", "start", "a", "b", "c"};
  std::istringstream in(std::string(text.begin(), text.end()));
  std::string line;
  int lineNo = 0;
  // Lines past the run are checked like the others but not kept, so the order rule looks
  // at every line, not only the kept ones.
  uint32_t lastFrame = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // A line holding just a comment becomes empty here and is skipped below, but it still counts
    // in lineNo.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream fields(line);
    std::string frame, pad, button, action, extra;
    if (!(fields >> frame)) continue;
    PadEvent e{};
    uint32_t padIndex = 0;
    // Exactly four fields are required, hence the read of a fifth that must fail. "10 0 a press"
    // gives frame 10, pad 0 and button 5.
    const bool ok = (fields >> pad >> button >> action) && !(fields >> extra) && parseNumber(frame, kMaxFrames, e.frame) &&
                    parseNumber(pad, emu::EMU_PAD_SLOTS - 1, padIndex) && (action == "press" || action == "release");
    e.pad = int32_t(padIndex);
    // One past the last valid index, so it still stands after the search when no name matched.
    e.button = emu::EMU_PAD_BUTTONS;
    for (uint32_t b = 0; b < uint32_t(emu::EMU_PAD_BUTTONS); ++b)
      if (button == kButtons[b]) e.button = b;
    if (!ok || e.button >= uint32_t(emu::EMU_PAD_BUTTONS))
      return fail(path + ":" + std::to_string(lineNo) + ": expected FRAME PAD(0-7) up|down|left|right|start|a|b|c press|release");
    // Equal frames are allowed, so several buttons can change in one frame; they are applied in
    // file order.
    if (e.frame < lastFrame)
      return fail(path + ":" + std::to_string(lineNo) + ": frames must not go backwards");
    lastFrame = e.frame;
    e.press = action == "press";
    // Frames count from 0: with --frames 60 the last event kept is at frame 59.
    if (e.frame < frames) events.push_back(e);
  }
  return true;
}

// Host-order 16-bit words to emulated (big-endian) byte order.
std::vector<uint8_t> emulatedOrder(const uint8_t* words, size_t bytes) {
  std::vector<uint8_t> out(bytes);
  // On a little-endian host the word 0x1234 lies in memory as 34 12 and comes out as 12 34.
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    out[i] = words[i + 1];
    out[i + 1] = words[i];
  }
  return out;
}

// All input files are read and checked before the emulator is touched, and outputs are written
// only after every frame has run. The first failed write ends the function, so outputs later in
// the order are not written then.
bool run(const Options& o) {
  std::string error;
  std::vector<uint8_t> rom, state;
  if (!toolsupport::toolReadFile(o.rom, size_t(emu::EMU_ROM_MAX_BYTES), rom, error)) return fail(error);
  if (rom.empty()) return fail(o.rom + " is empty");
  if (!o.state.empty()) {
    if (!toolsupport::toolReadFile(o.state, emu::STATE_MAX_BYTES, state, error)) return fail(error);
    // An empty file is no image, not "no state": running from power-on would hide the mistake.
    if (state.empty()) return fail(o.state + " is empty, not a machine-state image");
  }

  RunState s;
  // Lines the renderer never shows stay opaque black.
  for (size_t i = 3; i < s.picture.size(); i += 4) s.picture[i] = 0xFF;
  if (!o.input.empty() && !parseScript(o.input, o.frames, s.events)) return false;

  std::vector<uint8_t> frameBuffer(emu::EMU_FRAME_BUFFER_BYTES);
  std::vector<int16_t> frameSamples(size_t(emu::EMU_MAX_FRAME_SAMPLES) * 2);
  std::vector<int16_t> sound;
  // The emulator gets raw pointers into these vectors, so they must not be resized while frames
  // run.
  emu::EmuInitArgs args{0, frameBuffer.data(), frameSamples.data(), rom.data(), int32_t(rom.size())};

  runState = &s;
  emu::emuSetInputCallback(inputHook);
  emu::emuSetSpriteLineCallback(nullptr);
  emu::emuSetLine0Callback(nullptr);
  emu::vdpLineTap = o.png.empty() ? nullptr : lineTap;
  emu::emuLoadRom(&args);
  bool ok = emu::emuIsRunning();
  if (!ok) fail("the ROM could not be loaded");
  // The state goes on top of a loaded ROM, so this must follow emuLoadRom. A failure only clears
  // ok, so the hooks are still removed below.
  if (ok && !o.state.empty() && emu::emuLoadState(state.data(), uint32_t(state.size())) != 1)
    ok = fail(o.state + " is not a machine-state image for this machine");

  int32_t width = 0, height = 0;
  uint64_t total = 0;
  for (s.frame = 0; ok && s.frame < o.frames; ++s.frame) {
    int32_t n = 0;
    emu::emuRunFrame(&width, &height, &n);
    total += uint64_t(n);
    // n counts left and right pairs, so 800 samples append 1600 values.
    if (!o.wav.empty()) sound.insert(sound.end(), frameSamples.begin(), frameSamples.begin() + 2 * n);
  }
  // Reached on success and failure alike: the hooks must be gone before s is destroyed.
  emu::vdpLineTap = nullptr;
  emu::emuSetInputCallback(nullptr);
  runState = nullptr;
  if (!ok) return false;

  const uint32_t w = uint32_t(emu::emuBitmap.viewWidth), h = uint32_t(emu::emuBitmap.viewHeight);
  if (!o.ram.empty() && !toolsupport::toolWriteFile(o.ram, emulatedOrder(emu::emuGetWorkRam(), emu::EMU_WORK_RAM_BYTES).data(),
                                   emu::EMU_WORK_RAM_BYTES, error))
    return fail(error);
  if (!o.vram.empty() && !toolsupport::toolWriteFile(o.vram, emulatedOrder(emu::vdpVramBytes(), emu::VDP_VRAM_BYTES).data(),
                                    emu::VDP_VRAM_BYTES, error))
    return fail(error);
  if (!o.cram.empty() &&
      !toolsupport::toolWriteFile(o.cram, emulatedOrder(reinterpret_cast<const uint8_t*>(emu::vdpCram), sizeof(emu::vdpCram)).data(),
                 sizeof(emu::vdpCram), error))
    return fail(error);
  if (!o.png.empty()) {
    // Source rows are EMU_BITMAP_WIDTH pixels apart and the cropped rows w pixels apart, so the
    // copy goes row by row.
    std::vector<uint8_t> cropped(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
      std::memcpy(&cropped[size_t(y) * w * 4], &s.picture[size_t(y) * emu::EMU_BITMAP_WIDTH * 4], size_t(w) * 4);
    if (!writePng(o.png, cropped, w, h, error)) return fail(error);
  }
  if (!o.wav.empty()) {
    const std::vector<uint8_t> wav = toolsupport::toolWavImage(sound, uint32_t(emu::AUDIO_RATE));
    if (!toolsupport::toolWriteFile(o.wav, wav.data(), wav.size(), error)) return fail(error);
  }
  if (!o.saveState.empty()) {
    std::vector<uint8_t> image(emu::STATE_IMAGE_BYTES_TABLE);
    // Anything but a full-size image counts as a failure, so no partial state reaches the file.
    if (emu::emuCaptureState(image.data(), image.size()) != image.size()) return fail("the machine state could not be captured");
    if (!toolsupport::toolWriteFile(o.saveState, image.data(), image.size(), error)) return fail(error);
  }
  emu::emuStop();

  // The mask keeps the 24 address bits of the 68000: 0xFF001234 prints as 0x001234.
  std::printf("frames=%u picture=%ux%u samples=%llu pc=0x%06X\n", o.frames, w, h, (unsigned long long)total,
              emu::m68k.pc & 0xFFFFFF);
  return true;
}

} // namespace

int emurunMain(int argc, const char* const* argv) {
  Options o;
  if (!parseArgs(argc, argv, o)) return 1;
  return run(o) ? 0 : 1;
}

} // namespace emurun
