// Band-limited sample buffer: amplitude steps placed at input-clock times (master clocks
// from the start of the frame) become 16-bit stereo samples at the output rate.
//
// Steps are written as a 16-tap band-limited step response picked from 32 sub-sample
// phases (linear interpolation between neighbouring phases); reading integrates the
// stored differences, scales by 2^-15, saturates to 16 bits and applies a ~15 Hz
// high-pass (a leak of 2^-9 of the level per sample).
//
// Every entry accepts a null buffer and then does nothing (reads return 0), so a failed
// open or a buffer deleted at stop is never written.
//
// Limits the caller keeps: clock rate above the output rate; at most 4095 samples
// available at any time; at most `size` samples produced between reads.
#pragma once

#include <cstdint>

namespace emu {

struct BlipBuffer;

// Allocates the buffer with room for `size` samples (plus the 18 kernel entries).
// Returns null when an allocation fails (nothing is leaked), and when size is not positive
// (a caller's mistake: it also asserts).
// Starts at factor 2^32, offset 2^31, integrators and arrays zero.
BlipBuffer* blipNew(int32_t size);
void blipDelete(BlipBuffer* b);

// factor = 2^52 x sampleRate / clockRate, rounded up. Rates that do not give a factor
// below 2^52 (the clock at or below the sample rate, zero, NaN) are a caller's mistake:
// they assert and leave the factor as it was.
void blipSetRates(BlipBuffer* b, double clockRate, double sampleRate);
// Half an input clock of offset, integrators and arrays cleared.
void blipClear(BlipBuffer* b);
// Accurate step (16 taps per side) at input-clock time t of the frame being built.
void blipAddDelta(BlipBuffer* b, uint32_t time, int32_t deltaLeft, int32_t deltaRight);
// Cheap step (two linearly interpolated taps per side).
void blipAddDeltaFast(BlipBuffer* b, uint32_t time, int32_t deltaLeft, int32_t deltaRight);
// Ends the frame at `time` input clocks; its samples become available.
void blipEndFrame(BlipBuffer* b, uint32_t time);
int32_t blipSamplesAvail(const BlipBuffer* b);
// Writes up to `count` stereo frames (left, right interleaved) into out and removes
// them. Returns the number written (count clamped to what is available; 0 on null).
int32_t blipReadSamples(BlipBuffer* b, int16_t* out, int32_t count);
// Drops up to `count` samples from the front.
void blipRemoveSamples(BlipBuffer* b, int32_t count);

} // namespace emu
