// Units of emulated time. Every time the console's parts pass each other is in master clocks
// counted from the start of the current frame; the processors and the line advance in whole
// multiples of them.
#pragma once

#include <cstdint>

namespace emu {

inline constexpr uint32_t EMU_MASTER_CLOCK_NTSC_HZ = 53693175;
inline constexpr uint32_t EMU_MASTER_CLOCK_PAL_HZ = 53203424;

inline constexpr uint32_t EMU_M68K_CYCLE_CLOCKS = 7;   // master clocks per 68000 cycle
inline constexpr uint32_t EMU_Z80_TSTATE_CLOCKS = 15;  // master clocks per Z80 T-state
inline constexpr uint32_t EMU_LINE_CLOCKS = 3420;      // master clocks per scan line

inline constexpr uint32_t EMU_LINES_NTSC = 262;
inline constexpr uint32_t EMU_LINES_PAL = 313;
inline constexpr uint32_t EMU_FRAME_CLOCKS_NTSC = EMU_LINES_NTSC * EMU_LINE_CLOCKS;  // 896040
inline constexpr uint32_t EMU_FRAME_CLOCKS_PAL = EMU_LINES_PAL * EMU_LINE_CLOCKS;    // 1070460

} // namespace emu
