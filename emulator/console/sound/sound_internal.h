// Sound front end internals, for the sound files, the FM cores and the tests.
#pragma once

#include "emulator/console/sound/eq.h"
#include "emulator/console/sound/sound.h"

#include <cstdint>

namespace emu {

struct BlipBuffer;

// [SECTION] FM synchronisation state

extern FmSample fmSampleBuffer[FM_SAMPLE_BUFFER_PAIRS];  // filled from 0 each frame
extern int32_t fmWritePos;    // next free pair of fmSampleBuffer
extern int32_t fmClock;       // master clocks the FM core has been run to
extern uint32_t fmOutTime;    // master-clock time of the first unmixed FM sample
extern int32_t fmPrevLeft;    // last FM levels handed to the buffer (after the pre-amp)
extern int32_t fmPrevRight;
extern uint32_t fmBusyUntil;  // the YM2612 table core reports busy before this time

// [SECTION] Audio output state

extern BlipBuffer* audioBlip;  // null before audioInit, after a failed one and after stop
extern int32_t audioRate;
extern double audioFps;
extern bool audioPal;
extern int16_t lowPassPrevLeft;
extern int16_t lowPassPrevRight;
extern EqChannel audioEqLeft;
extern EqChannel audioEqRight;
extern double audioRateFactor;
extern double audioClockFactor;
extern double audioTrimClock;  // 0: no trim yet

// The output stage on n read-out stereo frames in place: the low-pass (filter bit 0) or
// the equaliser (bit 1), then the mono fold-down.
void audioApplyOutputFilter(int16_t* out, int32_t n);

// Master clock and frame length of the machine the audio was opened for.
double audioMasterClock();
uint32_t audioFrameClocks();

// [SECTION] YM2612 table-core callbacks (installed by default in console mode)

uint8_t fmReadYm2612(uint32_t time, uint32_t port);
void fmWriteYm2612(uint32_t time, uint32_t port, uint8_t data);
void fmResetYm2612(uint32_t time);
void fmUpdateYm2612(FmSample* out, int32_t count);
void fmPrepareYm2612();
size_t fmRestoreYm2612(const uint8_t* data, size_t size);

// No FM unit: status 0xFF, writes and resets ignored, nothing rendered.
uint8_t fmReadNone(uint32_t time, uint32_t port);
void fmWriteNone(uint32_t time, uint32_t port, uint8_t data);
void fmResetNone(uint32_t time);

// Machine mode remembered by soundInitHardware (the state restore picks layouts by it).
extern bool soundConsoleMode;

} // namespace emu
