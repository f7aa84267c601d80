// Colour interpolation: the player that turns an elapsed time (seconds) into the packed
// 0xAARRGGBB colour a widget's image and text are drawn with.
//  - Types: 0 stopped, 1 set (the target colour), 2 timed fade, 3 hold the start colour,
//    4 pulse. Eases: 1 linear, 2 cosine, 3 quadratic out, 4 quartic out; a pulse uses 2
//    (sine) and holds the start colour with any other ease.
//  - Channels: r = bits 16..23, g = 8..15, b = 0..7, a = 24..31; a float channel is the
//    byte divided by 255.
//  - start() -> running; advance() counts the delay down, then grows elapsed and
//    evaluates; evaluate() clears running when a fade reaches its duration or a limited
//    pulse passes it. setNow() shows a colour at once and stops.
//  - A duration that is not finite or is below 0 (layouts carry them as plain floats)
//    counts as 0: the target shows at once.
//  - Packing clamps each channel to 0..1 (NaN gives 0) before the x255 truncation, so a
//    negative elapsed time or an overshooting ease never converts an out-of-range float.
//  - Plain record, main thread only, no allocation.
#pragma once

#include <cstdint>

constexpr int32_t COLOUR_INTERP_STOPPED = 0;
constexpr int32_t COLOUR_INTERP_SET = 1;
constexpr int32_t COLOUR_INTERP_FADE = 2;
constexpr int32_t COLOUR_INTERP_HOLD = 3;
constexpr int32_t COLOUR_INTERP_PULSE = 4;

constexpr int32_t INTERP_EASE_LINEAR = 1;
constexpr int32_t INTERP_EASE_COSINE = 2; // also the sine pulse
constexpr int32_t INTERP_EASE_QUAD_OUT = 3;
constexpr int32_t INTERP_EASE_QUARTIC_OUT = 4;
constexpr int32_t INTERP_EASE_POWER = 5; // float-pair interpolators only

// The single-precision pi every ease and pulse uses.
constexpr float COLOUR_INTERP_PI = 3.1415927f;

// The parameters of ColourInterpolator::start; the first eight mirror the record's first
// eight fields.
struct ColourParams {
  int32_t reserved;
  int32_t type;
  int32_t ease;
  uint32_t startColour;  // ARGB
  uint32_t targetColour; // ARGB
  float delay;           // seconds before the interpolation starts
  float initialElapsed;  // seconds to start from
  float duration;        // seconds
  int32_t startFromCurrent; // 1: the start colour is the current colour
};

struct ColourInterpolator {
  int32_t reserved;
  int32_t type;
  int32_t ease;
  uint32_t startColour;
  uint32_t targetColour;
  float delay;          // seconds
  float initialElapsed; // seconds
  float duration;       // seconds (a sine pulse keeps three quarters of its period here)
  int32_t startFromCurrent;
  int32_t running;
  int32_t limited; // 1: a pulse stops after its duration; 0 after every start
  float rate;      // 1 / duration, or 2 pi / period for a sine pulse
  float startRgba[4];
  float targetRgba[4];
  float deltaRgba[4];
  uint32_t currentColour; // what the renderer draws with
  float elapsed;          // seconds since the start

  // Starts from params (type 0 stops; duration 0 shows the target at once, not running).
  void start(const ColourParams& params);
  // A linear fade from the current colour to colour over duration seconds after delay
  // seconds.
  void fadeTo(float duration, uint32_t colour, float delay);
  // Shows colour at once (type 1); running is left as it is.
  void setNow(uint32_t colour);
  // While running: a timed fade in the same ease from the current colour to colour that
  // keeps the elapsed time and the duration; otherwise setNow.
  void setOrRestart(uint32_t colour);
  // Computes currentColour at the current elapsed time.
  void evaluate();
  // One frame of dtSeconds: only while type is not 0 and running. A positive delay is
  // counted down first and nothing else happens while it stays positive; when it runs
  // out the start colour shows. Then elapsed grows by dtSeconds and evaluate() runs.
  void advance(float dtSeconds);
};

// Packs r, g, b, a (each clamped to 0..1, NaN as 0) as 0xAARRGGBB: x255, truncated.
uint32_t colourPackArgb(const float rgba[4]);
// The inverse split: each byte / 255 into r, g, b, a.
void colourUnpackArgb(uint32_t argb, float rgba[4]);

// The ease of f (0..1) for codes 1-4; any other code gives 0 (the power ease needs its
// exponent and is the pair interpolator's own).
float colourEase(int32_t ease, float f);
