// Front-end callbacks of the YM2612 cycle core and the two YM2413 cores (the entries of
// fmCoreOps that sound_cores.cpp installs). Each syncs the FM core to the bus time where
// the core needs it, then calls the core.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu {

struct FmSample;

// [SECTION] YM2612 cycle core: 42 master clocks per FM sample (one chip cycle)

void fmPrepareYm2612Cycle();  // record, stored cycle outputs and sums cleared
uint8_t fmReadYm2612Cycle(uint32_t time, uint32_t port);          // syncs
void fmWriteYm2612Cycle(uint32_t time, uint32_t port, uint8_t data);  // syncs every port
void fmResetYm2612Cycle(uint32_t time);                           // syncs
void fmUpdateYm2612Cycle(FmSample* out, int32_t count);
size_t fmRestoreYm2612Cycle(const uint8_t* data, size_t size);

// [SECTION] YM2413 table core: 1080 master clocks per FM sample

void fmPrepareYm2413();
uint8_t fmReadYm2413(uint32_t time, uint32_t port);  // enable register OR 0xF8, no sync
void fmWriteYm2413(uint32_t time, uint32_t port, uint8_t data);  // syncs on data ports
void fmResetYm2413(uint32_t time);
void fmUpdateYm2413(FmSample* out, int32_t count);
size_t fmRestoreYm2413(const uint8_t* data, size_t size);

// [SECTION] YM2413 cycle core: 60 master clocks per FM sample (one chip cycle)

void fmPrepareYm2413Cycle();
uint8_t fmReadYm2413Cycle(uint32_t time, uint32_t port);  // enable register OR 0xF8
// Port bit 1: the enable register, without a sync; else sync, then the write latch.
void fmWriteYm2413Cycle(uint32_t time, uint32_t port, uint8_t data);
void fmResetYm2413Cycle(uint32_t time);
void fmUpdateYm2413Cycle(FmSample* out, int32_t count);
size_t fmRestoreYm2413Cycle(const uint8_t* data, size_t size);

} // namespace emu
