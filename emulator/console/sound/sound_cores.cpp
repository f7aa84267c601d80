// The FM core table: one entry per core the front end can install. Cores not built into
// this program keep a null read callback; soundInitHardware then falls back (console:
// the YM2612 table core, 8-bit modes: no FM unit) and their state layouts are skipped
// as sized records.
#include "emulator/console/sound/sound_internal.h"

namespace emu {

FmCoreOps fmCoreOps[FM_CORE_COUNT] = {
    // FM_CORE_YM2612_TABLE: 1008 master clocks per sample (about 53267 Hz NTSC).
    {fmPrepareYm2612, {fmReadYm2612, fmWriteYm2612, fmResetYm2612, fmUpdateYm2612, 1008},
     fmRestoreYm2612},
    // FM_CORE_YM2612_CYCLE: 42 master clocks per sample.
    {nullptr, {nullptr, nullptr, nullptr, nullptr, 42}, nullptr},
    // FM_CORE_YM2413_TABLE: 1080 master clocks per sample.
    {nullptr, {nullptr, nullptr, nullptr, nullptr, 1080}, nullptr},
    // FM_CORE_YM2413_CYCLE: 60 master clocks per sample.
    {nullptr, {nullptr, nullptr, nullptr, nullptr, 60}, nullptr},
};

} // namespace emu
