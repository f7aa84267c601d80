// Sound section of a machine-state image: layout flag, the FM core's state in the layout
// the flag names, the PSG's 124 bytes and the FM clock (all little-endian).
#include "emulator/console/sound/psg.h"
#include "emulator/console/sound/sound_internal.h"
#include "emulator/console/state_reader.h"
#include "emulator/console/sound/ym2612.h"

namespace emu {

static_assert(YM2612_STATE_BYTES == YM2612_CONTEXT_BYTES + 24 * 2, "context + 24 detune entries");
static_assert(fmStateBytes[FM_CORE_YM2612_TABLE] == YM2612_STATE_BYTES, "table-core layout size");
static_assert(SOUND_STATE_BYTES_TABLE == 3513 && SOUND_STATE_BYTES_CYCLE == 1493,
              "console sound section sizes");
static_assert(PSG_STATE_BYTES == 124, "PSG layout size");

size_t soundRestoreState(const uint8_t* section, size_t length) {
  if (!section || length < 1) return stateImageCorrupt("sound section missing");
  // The flag, not the installed core, picks the layout and the record that receives it.
  const bool cycleLayout = section[0] != 0;
  const FmCoreKind kind = soundConsoleMode
                              ? (cycleLayout ? FM_CORE_YM2612_CYCLE : FM_CORE_YM2612_TABLE)
                              : (cycleLayout ? FM_CORE_YM2413_CYCLE : FM_CORE_YM2413_TABLE);
  const size_t fmBytes = fmStateBytes[kind];
  const size_t total = 1 + fmBytes + PSG_STATE_BYTES + 4;
  if (length < total) return stateImageCorrupt("sound section shorter than its layout");

  // A core not built into this program leaves its layout unread (a sized record).
  if (fmCoreOps[kind].restoreState) fmCoreOps[kind].restoreState(section + 1, fmBytes);
  psgRestoreState(section + 1 + fmBytes, PSG_STATE_BYTES);

  StateReader r{section + 1 + fmBytes + PSG_STATE_BYTES, 4};
  uint32_t clock = r.u32();
  // The FM clock counts from the frame start; beyond the longest frame it would make the
  // next sync render far past the frame's buffer.
  if (clock > EMU_FRAME_CLOCKS_PAL) clock = EMU_FRAME_CLOCKS_PAL;
  fmClock = static_cast<int32_t>(clock);
  fmOutTime = clock;
  fmWritePos = 0;
  return total;
}

} // namespace emu
