// startstate: the boot, the title presses, the capture and the check.
#include "tools/startstate/startstate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "content/cartridge/mailbox.h"
#include "emulator/console/emu.h"
#include "emulator/console/machine.h"
#include "emulator/console/state_capture_internal.h"
#include "foundation/text/name_hash.h"
#include "tools/toolsupport/tool_files.h"

namespace startstate {

namespace {

constexpr uint32_t kButtonA = 5;
constexpr int32_t kFirstPad = 0;
constexpr int32_t kSecondPad = 4;  // the pad on port 2 with one pad per port
// Frames a title button is held, and the frames between the two presses.
constexpr uint32_t kPressFrames = 3;

// The machine's buffers (the emulator keeps pointers to them while it runs).
struct Buffers {
  std::vector<uint8_t> picture = std::vector<uint8_t>(emu::EMU_FRAME_BUFFER_BYTES);
  std::vector<int16_t> samples = std::vector<int16_t>(size_t(emu::EMU_MAX_FRAME_SAMPLES) * 2);
  emu::EmuInitArgs args{};
};
// A function-local static: the vectors are allocated on first use and keep their addresses for
// every later load, so the pointers placed in args stay good from one run to the next.
Buffers& buffers() {
  static Buffers b;
  return b;
}

// Starts the machine on rom without copying it here: args holds rom's own data pointer, so the
// vector must neither die nor be resized before emuStop. The callbacks are cleared first, so none
// set earlier takes part in the run. Success is read from emuIsRunning.
bool load(const std::vector<uint8_t>& rom) {
  Buffers& b = buffers();
  b.args = emu::EmuInitArgs{0, b.picture.data(), b.samples.data(), rom.data(), int32_t(rom.size())};
  emu::emuSetInputCallback(nullptr);
  emu::emuSetSpriteLineCallback(nullptr);
  emu::emuSetLine0Callback(nullptr);
  emu::emuLoadRom(&b.args);
  return emu::emuIsRunning();
}

// Picture size and sample count are dropped, since only the machine's state matters here. Every
// emulated frame goes through this function, which keeps the caller's count exact.
void runFrame(uint32_t& frames) {
  int32_t w = 0, h = 0, n = 0;
  emu::emuRunFrame(&w, &h, &n);
  ++frames;
}

// Mailbox fields as the host sees them (a byte at emulated A is host byte (A & 0xFFFF) ^ 1).
uint32_t mailByte(uint32_t field) { return emu::emuGetWorkRam()[((MB_BASE + field) & 0xFFFF) ^ 1]; }
// Reads a 16-bit field at an even offset. The word 0x1234 has its high byte 0x12 at emulated A,
// which is host A + 1, and 0x34 at host A, so the low byte comes first here. An odd offset would
// mix bytes of two words.
uint32_t mailWord(uint32_t field) {
  const uint8_t* ram = emu::emuGetWorkRam();
  const uint32_t at = (MB_BASE + field) & 0xFFFF;
  return uint32_t(ram[at] | (ram[at + 1] << 8));
}

// Vector 0 means no exception and leaves error alone. The PC is joined from two words, high one
// first, and cut to 24 bits: 0x0001 and 0x2345 print as 0x012345.
bool faulted(std::string& error) {
  const uint32_t vector = mailWord(MB_FAULT);
  if (vector == 0) return false;
  char text[96];
  std::snprintf(text, sizeof text, "the cartridge stopped on exception vector %u at PC 0x%06X", vector,
                (mailWord(MB_FAULT_PC) << 16 | mailWord(MB_FAULT_PC + 2)) & 0xFFFFFF);
  error = text;
  return true;
}

// Always false, so a caller can set the message and fail in one return statement.
bool fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// Runs until the phase shows, at most limit frames.
bool runUntilPhase(uint32_t& frames, uint32_t phase, uint32_t limit, std::string& error) {
  for (uint32_t i = 0; i < limit; ++i) {
    // Tested before the frame is run, so a phase that already shows costs no frame.
    if (mailByte(MB_PHASE) == phase) return true;
    runFrame(frames);
    if (faulted(error)) return false;
  }
  // Looks at the phase left by the last frame, which the loop has not tested. A false from here
  // leaves error as it was, and that is how the caller tells a timeout from a fault.
  return mailByte(MB_PHASE) == phase;
}

// Takes six frames: the button is down for frames 0 to 2, is let go before frame 3 and stays up to
// frame 5. The released frames keep two presses in a row apart.
bool press(uint32_t& frames, int32_t pad, std::string& error) {
  emu::emuPadPress(pad, kButtonA);
  for (uint32_t i = 0; i < 2 * kPressFrames; ++i) {
    if (i == kPressFrames) emu::emuPadRelease(pad, kButtonA);
    runFrame(frames);
    if (faulted(error)) return false;
  }
  return true;
}

// Restores the image into a fresh machine: the capture must come back unchanged and the
// next frame must begin play for the same number of players.
bool checkRestored(const std::vector<uint8_t>& image, int players, std::string& error) {
  if (emu::emuLoadState(image.data(), uint32_t(image.size())) != 1)
    return fail(error, "the captured image does not restore");
  std::vector<uint8_t> again(image.size());
  if (emu::emuCaptureState(again.data(), again.size()) != image.size() || again != image)
    return fail(error, "the restored machine captures differently from the image");
  // A separate counter, so this test frame never shows in the reported frame count.
  uint32_t frames = 0;
  runFrame(frames);
  if (faulted(error)) return false;
  // The capture is taken with one frame of the round-start phase left, so a single frame must be
  // enough to reach play.
  if (mailByte(MB_PHASE) != MB_PHASE_PLAY || mailByte(MB_PLAYERS) != uint32_t(players))
    return fail(error, "the restored machine does not begin the round on its next frame");
  return true;
}

bool check(const std::vector<uint8_t>& rom, const std::vector<uint8_t>& image, int players, std::string& error) {
  if (!load(rom)) return fail(error, "the cartridge did not load a second time");
  const bool ok = checkRestored(image, players, error);
  // Reached whether the comparison passed or not, so a failed check does not leave the machine
  // running.
  emu::emuStop();
  return ok;
}

} // namespace

bool startstateRunToRound(const std::vector<uint8_t>& rom, int players, uint32_t* framesOut, std::string& error) {
  // Must start empty: an empty error after runUntilPhase is what marks a timeout below.
  error.clear();
  if (players != 1 && players != 2) return fail(error, "players must be 1 or 2");
  if (rom.empty()) return fail(error, "the ROM is empty");
  if (!load(rom)) return fail(error, "the ROM is not a cartridge image this machine can load");
  uint32_t frames = 0;
  // The steps sit in a lambda so that each can return early while the machine is stopped in one
  // place, after it.
  const bool ok = [&] {
    if (!runUntilPhase(frames, MB_PHASE_TITLE, STARTSTATE_TITLE_FRAMES, error))
      return error.empty() ? fail(error, "the cartridge never showed its title (mailbox phase 1)") : false;
    if (players == 2 && !press(frames, kSecondPad, error)) return false;
    if (!press(frames, kFirstPad, error)) return false;
    for (uint32_t i = 0; i < STARTSTATE_ROUND_FRAMES; ++i) {
      // Tested before running a frame, so the machine stays exactly one frame short of play.
      // Running it first would put the capture inside the round.
      if (mailByte(MB_PHASE) == MB_PHASE_ROUND_START && mailWord(MB_PHASE_LEFT) == 1) {
        if (mailByte(MB_PLAYERS) == uint32_t(players)) return true;
        return fail(error, "the cartridge starts a round for " + std::to_string(mailByte(MB_PLAYERS)) + " players");
      }
      runFrame(frames);
      if (faulted(error)) return false;
    }
    return fail(error, "the cartridge never reached the start of its round");
  }();
  if (!ok) {
    emu::emuStop();
    return false;
  }
  if (framesOut) *framesOut = frames;
  return true;
}

bool startstateMake(const std::vector<uint8_t>& rom, int players, StartState& out, std::string& error) {
  uint32_t frames = 0;
  if (!startstateRunToRound(rom, players, &frames, error)) return false;
  std::vector<uint8_t> image(emu::STATE_IMAGE_BYTES_TABLE);
  const size_t n = emu::emuCaptureState(image.data(), image.size());
  // Stopped before the size test, so that failure also leaves the emulator stopped, and before
  // check(), which loads the ROM again into the same static buffers.
  emu::emuStop();
  if (n != image.size()) return fail(error, "the machine state could not be captured");
  if (!check(rom, image, players, error)) return false;
  out.image = std::move(image);
  out.frames = frames;
  return true;
}

int startstateMain(int argc, const char* const* argv) {
  std::string rom, outPath, error;
  int players = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--players" && i + 1 < argc) {
      const std::string v = argv[++i];
      // Any value but 1 or 2 becomes -1. A missing option leaves 0, and the players <= 0 test
      // below sends both to the usage text.
      players = v == "1" ? 1 : (v == "2" ? 2 : -1);
    } else if (a == "--out" && i + 1 < argc) {
      outPath = argv[++i];
    } else if (a.rfind("--", 0) != 0 && rom.empty()) {
      rom = a;
    } else {
      // Reached by an unknown option, an option without its value, or a second ROM name.
      players = -1;
      break;
    }
  }
  if (rom.empty() || outPath.empty() || players <= 0) {
    std::fprintf(stderr, "usage: startstate ROM --players 1|2 --out FILE\n");
    return 2;
  }
  std::vector<uint8_t> romBytes;
  if (!toolsupport::toolReadFile(rom, size_t(emu::EMU_ROM_MAX_BYTES), romBytes, error)) {
    std::fprintf(stderr, "startstate: %s\n", error.c_str());
    return 1;
  }
  StartState s;
  if (!startstateMake(romBytes, players, s, error)) {
    std::fprintf(stderr, "startstate: %s: %s\n", rom.c_str(), error.c_str());
    return 1;
  }
  if (!toolsupport::toolWriteFile(outPath, s.image.data(), s.image.size(), error)) {
    std::fprintf(stderr, "startstate: %s\n", error.c_str());
    return 1;
  }
  std::printf("startstate: players=%d frames=%u bytes=%zu crc=0x%08X -> %s\n", players, s.frames, s.image.size(),
              crc32Raw(s.image.data(), s.image.size()), outPath.c_str());
  return 0;
}

} // namespace startstate
