// artgen's own helpers shared by its files (no promise to anyone else).
#pragma once

#include <algorithm>
#include <cmath>

#include "tools/artgen/artgen.h"

namespace artgen {

// The colour with its red, green and blue multiplied by f (clamped), alpha kept.
inline ArtColour artShade(ArtColour c, double f) {
  const auto s = [f](uint8_t v) { return uint8_t(std::lround(std::clamp(double(v) * f, 0.0, 255.0))); };
  return ArtColour{s(c.r), s(c.g), s(c.b), c.a};
}

}  // namespace artgen
