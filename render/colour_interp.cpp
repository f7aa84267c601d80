// Colour interpolation: start, fade, evaluation and packing.

#include "render/colour_interp.h"

#include <cmath>

namespace {

// Durations come from layout floats: anything not finite or below 0 is no duration.
float sanitisedDuration(float seconds) { return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f; }

// Runs one colour over time: start turns parameters into start and target channels, a rate and a
// clock; advance counts the delay down, then the clock up; evaluate turns the clock into the
// packed currentColour. fadeTo, and setOrRestart while a run is going, build parameters and go
// through start. running ties them together: advance works only while it is 1, and evaluate clears
// it when a run ends. Channels are floats in r, g, b, a order, nominally 0 to 1.
uint32_t packChannel(float value) {
  if (!(value > 0.0f)) return 0; // also NaN
  if (value >= 1.0f) return 255;
  return static_cast<uint32_t>(value * 255.0f);
}

void blendInto(const ColourInterpolator& c, float f, float out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = c.startRgba[i] + c.deltaRgba[i] * f;
}

} // namespace

// The fraction of a channel is cut off, not rounded: {1, 0, 0, 0.5} has alpha 127.5, so it gives
// 0x7FFF0000.
uint32_t colourPackArgb(const float rgba[4]) {
  return packChannel(rgba[3]) << 24 | packChannel(rgba[0]) << 16 | packChannel(rgba[1]) << 8 | packChannel(rgba[2]);
}

void colourUnpackArgb(uint32_t argb, float rgba[4]) {
  rgba[0] = static_cast<float>((argb >> 16) & 0xFFu) / 255.0f;
  rgba[1] = static_cast<float>((argb >> 8) & 0xFFu) / 255.0f;
  rgba[2] = static_cast<float>(argb & 0xFFu) / 255.0f;
  rgba[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// At f = 0.5 the cosine gives 0.5, the quadratic 0.75 and the quartic 0.9375. An unknown ease
// gives 0, so a fade stays on its start colour until the duration ends it.
float colourEase(int32_t ease, float f) {
  switch (ease) {
    case INTERP_EASE_LINEAR: return f;
    case INTERP_EASE_COSINE: return (std::cos((1.0f - f) * COLOUR_INTERP_PI) + 1.0f) * 0.5f;
    case INTERP_EASE_QUAD_OUT: {
      const float g = 1.0f - f;
      return 1.0f - g * g;
    }
    case INTERP_EASE_QUARTIC_OUT: {
      const float g = 1.0f - f;
      return 1.0f - g * g * g * g;
    }
    default: return 0.0f;
  }
}

void ColourInterpolator::start(const ColourParams& params) {
  if (params.type == COLOUR_INTERP_STOPPED) {
    type = COLOUR_INTERP_STOPPED;
    return;
  }
  const float seconds = sanitisedDuration(params.duration);
  // Rejected durations arrive here as 0 too; returning now also keeps the divisions by seconds
  // below away from 0.
  if (seconds == 0.0f) {
    type = COLOUR_INTERP_SET;
    targetColour = params.targetColour;
    colourUnpackArgb(targetColour, targetRgba);
    currentColour = targetColour;
    running = 0;
    return;
  }
  reserved = params.reserved;
  type = params.type;
  ease = params.ease;
  startColour = params.startFromCurrent ? currentColour : params.startColour;
  targetColour = params.targetColour;
  delay = params.delay;
  initialElapsed = params.initialElapsed;
  duration = seconds;
  startFromCurrent = params.startFromCurrent;
  if (type == COLOUR_INTERP_PULSE && ease == INTERP_EASE_COSINE) {
    // A quarter period back, the sine is at its minimum: the pulse opens on the start
    // colour.
    rate = 2.0f * COLOUR_INTERP_PI / seconds;
    // With 4 seconds, elapsed starts at -1 and duration is 3. The sine is -1 at both, so the span
    // is one whole period, from start colour to start colour.
    elapsed = -seconds / 4.0f;
    duration = seconds - seconds / 4.0f;
  } else {
    rate = 1.0f / seconds;
    elapsed = 0.0f;
  }
  currentColour = startColour;
  // A pulse goes on without end unless limited is set after start; evaluate compares it with
  // duration only then.
  limited = 0;
  colourUnpackArgb(startColour, startRgba);
  colourUnpackArgb(targetColour, targetRgba);
  for (int i = 0; i < 4; ++i) deltaRgba[i] = targetRgba[i] - startRgba[i];
  if (initialElapsed != 0.0f) {
    elapsed = initialElapsed;
    evaluate();
  }
  running = 1;
}

void ColourInterpolator::fadeTo(float seconds, uint32_t colour, float delaySeconds) {
  ColourParams p{};
  p.type = COLOUR_INTERP_FADE;
  p.ease = INTERP_EASE_LINEAR;
  p.targetColour = colour;
  p.delay = delaySeconds;
  p.duration = seconds;
  p.startFromCurrent = 1;
  start(p);
}

void ColourInterpolator::setNow(uint32_t colour) {
  type = COLOUR_INTERP_SET;
  targetColour = colour;
  colourUnpackArgb(colour, targetRgba);
  currentColour = colour;
}

void ColourInterpolator::setOrRestart(uint32_t colour) {
  if (!running) {
    setNow(colour);
    return;
  }
  ColourParams p{};
  p.type = COLOUR_INTERP_FADE;
  p.ease = ease;
  p.targetColour = colour;
  // The clock carries over: 1.5 seconds into a 2 second fade, the new one ends 0.5 seconds later,
  // not 2.
  p.initialElapsed = elapsed;
  p.duration = duration;
  p.startFromCurrent = 1;
  start(p);
}

void ColourInterpolator::evaluate() {
  const float t = elapsed;
  float rgba[4];
  switch (type) {
    case COLOUR_INTERP_SET:
      // setNow leaves running alone, so a run it interrupts gets one more advance, which ends
      // here.
      running = 0;
      currentColour = colourPackArgb(targetRgba);
      break;
    case COLOUR_INTERP_FADE:
      if (t >= duration) {
        running = 0;
        currentColour = colourPackArgb(targetRgba);
        elapsed = duration;
      } else {
        blendInto(*this, colourEase(ease, rate * t), rgba);
        currentColour = colourPackArgb(rgba);
      }
      break;
    case COLOUR_INTERP_HOLD:
      // A hold neither looks at duration nor clears running.
      currentColour = colourPackArgb(startRgba);
      break;
    case COLOUR_INTERP_PULSE:
      if (limited && t > duration) {
        running = 0;
        currentColour = colourPackArgb(startRgba);
      } else {
        const float f = ease == INTERP_EASE_COSINE ? std::sin(t * rate) * 0.5f + 0.5f : 0.0f;
        blendInto(*this, f, rgba);
        currentColour = colourPackArgb(rgba);
      }
      break;
    default:
      break;
  }
}

void ColourInterpolator::advance(float dtSeconds) {
  if (type == COLOUR_INTERP_STOPPED || running != 1) return;
  if (delay > 0.0f) {
    delay -= dtSeconds;
    // The step that uses up the delay carries on and is evaluated in the same call.
    if (delay > 0.0f) return;
    currentColour = startColour;
  }
  elapsed += dtSeconds;
  evaluate();
}
