// Temporary stand-in for the front end's FmSample until it is merged.
#pragma once
#include <cstdint>
namespace emu {
struct FmSample {
  int32_t left;
  int32_t right;
};
} // namespace emu
