// Float-pair interpolators: two per widget, stepped by the widget's tick beside its two
// colour interpolators (render/colour_interp.h).
//  - Modes: 0 stopped, 1 set (the target at once), 2 timed, 3 endless ramp, 4 pulse.
//  - Eases: 1-4 as the colour eases (colourEase), 5 power: (rate x elapsed) ^ exponent.
//  - Nothing in the UI core starts one; whoever does fills start, target, delta (target
//    minus start), rate (1 / duration, or the pulse's angular rate), duration, delay and
//    sets running. A duration that is not finite or is below 0 counts as 0.
//  - Plain record, main thread only.
#pragma once

#include <cstdint>

constexpr int32_t INTERP_MODE_STOPPED = 0;
constexpr int32_t INTERP_MODE_SET = 1;
constexpr int32_t INTERP_MODE_TIMED = 2;
constexpr int32_t INTERP_MODE_ENDLESS = 3;
constexpr int32_t INTERP_MODE_PULSE = 4;

struct Interpolator {
  float exponent; // of the power ease
  int32_t reserved0;
  int32_t mode;
  int32_t ease;
  float start[2];
  float target[2];
  float delay; // seconds
  int32_t reserved1;
  float duration; // seconds
  int32_t reserved2;
  int32_t running;
  float delta[2];
  float rate;
  float current[2];
  float elapsed; // seconds
  int32_t stopFlag; // a pulse with this set comes back to start and stops

  // Computes current from elapsed for the mode (mode 1 and a finished mode 2 stop).
  void step();
  // One frame of dtSeconds while mode is not 0 and running: a positive delay is counted
  // down first (nothing else while it stays positive; current = start when it runs out),
  // then elapsed grows by dtSeconds and step() runs.
  void advance(float dtSeconds);
};
