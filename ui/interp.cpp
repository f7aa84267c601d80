// Float-pair interpolators.

#include "ui/interp.h"

#include <cmath>

#include "render/colour_interp.h"

namespace {

// Only the power ease uses exponent; any other ease value goes to colourEase with f as given.
float pairEase(int32_t ease, float f, float exponent) {
  if (ease == INTERP_EASE_POWER) return std::pow(f, exponent);
  return colourEase(ease, f);
}

} // namespace

void Interpolator::step() {
  // NaN, infinite and negative durations become 0, so a timed run then ends on its first step.
  const float seconds = std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
  switch (mode) {
    case INTERP_MODE_SET:
      current[0] = target[0];
      current[1] = target[1];
      running = 0;
      break;
    case INTERP_MODE_TIMED:
      // Tested before easing, so the last value is target itself, not a rounded start + delta * f.
      if (elapsed >= seconds) {
        current[0] = target[0];
        current[1] = target[1];
        running = 0;
        elapsed = seconds;
      } else {
        const float f = pairEase(ease, rate * elapsed, exponent);
        current[0] = start[0] + delta[0] * f;
        current[1] = start[1] + delta[1] * f;
      }
      break;
    case INTERP_MODE_ENDLESS: {
      // Subtracting keeps the overshoot: with duration 2, elapsed 2.5 becomes 0.5, and rate 0.5
      // gives f = 0.25.
      if (elapsed >= seconds) elapsed -= seconds;
      const float f = ease == INTERP_EASE_LINEAR ? rate * elapsed : 0.0f;
      current[0] = start[0] + delta[0] * f;
      current[1] = start[1] + delta[1] * f;
      break;
    }
    case INTERP_MODE_PULSE:
      if (stopFlag) {
        current[0] = start[0];
        current[1] = start[1];
        running = 0;
      } else {
        // Maps the sine's -1..1 to 0..1, so at elapsed 0 the pulse is halfway, f = 0.5.
        const float f = ease == INTERP_EASE_COSINE ? std::sin(rate * elapsed) * 0.5f + 0.5f : 0.0f;
        current[0] = start[0] + delta[0] * f;
        current[1] = start[1] + delta[1] * f;
      }
      break;
    default:
      break;
  }
}

void Interpolator::advance(float dtSeconds) {
  if (mode == INTERP_MODE_STOPPED || running != 1) return;
  if (delay > 0.0f) {
    delay -= dtSeconds;
    if (delay > 0.0f) return;
    current[0] = start[0];
    current[1] = start[1];
  }
  // The frame that ends a delay counts whole: 0.01 left and a 0.03 frame add 0.03.
  elapsed += dtSeconds;
  step();
}
