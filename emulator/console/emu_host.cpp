// Host entries: cartridge load, state load, frame run, pads, rate trim, stop, hooks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "emulator/console/cart.h"
#include "emulator/console/emu.h"
#include "emulator/console/machine.h"
#include "emulator/console/sound/sound.h"
#include "emulator/console/state_reader.h"
#include "emulator/console/video/vdp.h"
#include "foundation/debug/assert.h"

namespace emu {

namespace {

// The emulator's own copy of the load arguments.
constinit EmuInitArgs hostArgs = {};
// A cartridge is loaded and the machine initialised and reset.
constinit bool hostLoaded = false;
// Loaded and not stopped: frames may run.
constinit bool hostRunning = false;

} // namespace

bool emuIsRunning() { return hostRunning; }

// A failed load reports nothing: the caller sees it through emuIsRunning, and args->romSize is
// overwritten only once the cartridge has accepted the image.
void emuLoadRom(EmuInitArgs* args) {
  hostArgs = EmuInitArgs{};
  // Whatever happens below, the old copy of the buffers is gone: no frame may run on it.
  hostLoaded = false;
  hostRunning = false;
  if (!args || !args->romData) return;

  hostArgs = *args;
  emuSetDefaults();

  // A negative size counts as 0 and an oversized one is cut to EMU_ROM_MAX_BYTES.
  const int32_t used = args->romSize <= 0 ? 0 : std::min(args->romSize, EMU_ROM_MAX_BYTES);
  if (cartLoadImage(hostArgs.romData, used) <= 0) return;
  hostArgs.romSize = used;
  args->romSize = used;

  emuBitmap = EmuBitmap{};
  emuBitmap.width = EMU_BITMAP_WIDTH;
  emuBitmap.height = EMU_BITMAP_HEIGHT;
  emuBitmap.pitch = EMU_BITMAP_PITCH;
  emuBitmap.data = hostArgs.frameBuffer;
  // The dirty viewport makes the first frame compute its picture size, and the size flag makes
  // emuRunFrame report it.
  emuBitmap.changed = EMU_BITMAP_SIZE_CHANGED | EMU_BITMAP_VIEWPORT_DIRTY;

  // Must precede emuInitHardware, whose ioInit picks the port handlers from these types; other
  // modes leave the port types and pad kinds alone.
  if (hostArgs.inputMode <= 1) {
    const uint8_t type = hostArgs.inputMode == 0 ? EMU_PORT_PAD : EMU_PORT_MULTITAP;
    emuPortTypes[0] = type;
    emuPortTypes[1] = type;
    std::memset(emuConfig.padKinds, 0, sizeof(emuConfig.padKinds));
  }

  audioInit(AUDIO_RATE, 0.0, palFlag != 0);
  // Devices are attached here, before emuReset, because ioReset skips slots that hold no pad.
  emuInitHardware();
  emuReset();
  hostLoaded = true;
  hostRunning = true;
}

// Needs a loaded cartridge but not a running one, so a state can still be restored after emuStop;
// that does not restart frames.
int32_t emuLoadState(const void* image, uint32_t size) {
  if (!hostLoaded) return 0;
  if (size > STATE_MAX_BYTES) return int32_t(stateImageCorrupt("image larger than any layout"));
  const auto* bytes = static_cast<const uint8_t*>(image);
  const size_t need = emuStateImageBytes(bytes, size);
  if (need == 0) return 0;
  if (size < need) return int32_t(stateImageCorrupt("image shorter than its layout"));
  return emuRestoreState(bytes, size) > 0 ? 1 : 0;
}

// Width and height are written only when the picture size changed, so the caller must keep the
// earlier values.
void emuRunFrame(int32_t* width, int32_t* height, int32_t* samples) {
  if (!hostRunning) {
    if (samples) *samples = 0;
    return;
  }
  emuExecuteFrame(0);
  if (emuBitmap.changed & EMU_BITMAP_SIZE_CHANGED) {
    emuBitmap.changed &= ~EMU_BITMAP_SIZE_CHANGED;
    if (width) *width = emuBitmap.viewWidth;
    if (height) *height = emuBitmap.viewHeight;
  }
  // The frame has left lineStartClock at its full length, e.g. 262 lines x 3420 = 896040 master
  // clocks.
  const int32_t n = audioUpdate(hostArgs.sampleBuffer, EMU_MAX_FRAME_SAMPLES, lineStartClock);
  if (samples) *samples = n;
}

uint8_t* emuGetWorkRam() { return workRam; }

namespace {

// A pad slot and button index from the host's code.
bool hostPadIndexValid(int32_t player, uint32_t button) {
  const bool valid = player >= 0 && player < EMU_PAD_SLOTS && button < uint32_t(EMU_PAD_BUTTONS);
  PM_ASSERT(valid && "emuPadPress/emuPadRelease: player must be 0-7 and button 0-7");
  return valid;
}

} // namespace

void emuPadPress(int32_t player, uint32_t button) {
  if (!hostPadIndexValid(player, button)) return;
  // The bit stays set across frames until released; a ROM load clears every pad word.
  emuPadWords[player] = uint16_t(emuPadWords[player] | emuPadButtonBits[button]);
}

void emuPadRelease(int32_t player, uint32_t button) {
  if (!hostPadIndexValid(player, button)) return;
  emuPadWords[player] = uint16_t(emuPadWords[player] & ~emuPadButtonBits[button]);
}

void emuSetAudioRateTrim(float fill) {
  // NaN would pass through the clamp, since its comparisons are all false, so it becomes the
  // midpoint.
  if (std::isnan(fill)) fill = 0.5f;
  fill = std::clamp(fill, 0.0f, 1.0f);
  audioSetRateTrim(AUDIO_RATE, 0.0, fill);
}

void emuStop() {
  audioShutdown();
  hostRunning = false;
}

// Null installs a no-op because emuExecuteFrame calls the hook unchecked.
void emuSetInputCallback(EmuInputHook fn) { emuInputHook = fn ? fn : static_cast<EmuInputHook>(emuNop); }
void emuSetSpriteLineCallback(EmuSpriteLineHook fn) { emuSpriteLineHook = fn ? fn : emuNopSpriteLine; }
void emuSetLine0Callback(EmuLine0Hook fn) { emuLine0Hook = fn ? fn : emuNopLine0; }

} // namespace emu
