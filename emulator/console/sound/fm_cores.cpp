// Front-end callbacks of the YM2612 cycle core and the two YM2413 cores.
#include "emulator/console/sound/fm_cores.h"

#include "emulator/console/sound/sound.h"
#include "emulator/console/sound/ym2413.h"
#include "emulator/console/sound/ym2413_cycle.h"
#include "emulator/console/sound/ym2612_cycle.h"

namespace emu {

// [SECTION] YM2612 cycle core

void fmPrepareYm2612Cycle() { ym2612CycUnitInit(); }

uint8_t fmReadYm2612Cycle(uint32_t time, uint32_t port) {
  // The chip has to reach the bus time first, or the value read would belong to an earlier moment.
  fmSync(static_cast<int32_t>(time));
  return ym2612CycUnitRead(port);
}

void fmWriteYm2612Cycle(uint32_t time, uint32_t port, uint8_t data) {
  // Samples due before this write must be made with the old register contents, so the sync comes
  // first.
  fmSync(static_cast<int32_t>(time));
  ym2612CycUnitWrite(port, data);
}

void fmResetYm2612Cycle(uint32_t time) {
  fmSync(static_cast<int32_t>(time));
  ym2612CycUnitReset();
}

void fmUpdateYm2612Cycle(FmSample* out, int32_t count) { ym2612CycUnitUpdate(out, count); }

size_t fmRestoreYm2612Cycle(const uint8_t* data, size_t size) {
  return ym2612CycUnitRestore(data, size);
}

// [SECTION] YM2413 table core

void fmPrepareYm2413() { ym2413Init(); }

// The upper five bits read as ones; only the low three come from the enable register.
uint8_t fmReadYm2413(uint32_t, uint32_t) { return static_cast<uint8_t>(ym2413Enable() | 0xF8); }

void fmWriteYm2413(uint32_t time, uint32_t port, uint8_t data) {
  // Odd ports sync before the write; even ones go straight to the core, leaving the samples due so
  // far to a later sync.
  if (port & 1) fmSync(static_cast<int32_t>(time));
  ym2413Write(port, data);
}

void fmResetYm2413(uint32_t time) {
  // Output up to the reset time is produced before the chip state is lost.
  fmSync(static_cast<int32_t>(time));
  ym2413Reset();
}

void fmUpdateYm2413(FmSample* out, int32_t count) { ym2413Update(out, count); }

size_t fmRestoreYm2413(const uint8_t* data, size_t size) { return ym2413RestoreState(data, size); }

// [SECTION] YM2413 cycle core

void fmPrepareYm2413Cycle() { ym2413CycUnitInit(); }

uint8_t fmReadYm2413Cycle(uint32_t, uint32_t) { return ym2413CycUnitRead(); }

void fmWriteYm2413Cycle(uint32_t time, uint32_t port, uint8_t data) {
  // The test differs from the table core's: port 0 syncs here but not there, and port 3 the other
  // way round.
  if (!(port & 2)) fmSync(static_cast<int32_t>(time));
  ym2413CycUnitWrite(port, data);
}

void fmResetYm2413Cycle(uint32_t time) {
  fmSync(static_cast<int32_t>(time));
  ym2413CycUnitReset();
}

void fmUpdateYm2413Cycle(FmSample* out, int32_t count) { ym2413CycUnitUpdate(out, count); }

size_t fmRestoreYm2413Cycle(const uint8_t* data, size_t size) {
  return ym2413CycUnitRestore(data, size);
}

} // namespace emu
