// Helpers shared by the logic, bit, shift, decimal, MOVEM/MOVEP and register-operation
// families: compile-time handler selection and operand-mode classes.
//
// Every handler that writes memory takes its register numbers, masks and counts from `ir`
// before the first write and never reads `ir` again: a write handler may run one further
// instruction through the delayed interrupt, which replaces `ir`.
#pragma once

#include "emulator/m68k/m68k_decode.h"
#include "emulator/m68k/m68k_internal.h"

namespace emu {

// Modes that name a memory operand m68kEaAddress can form.
constexpr bool m68kMemMode(int m) {
  return m == kModeAi || m == kModePi || m == kModePd || m == kModeDi || m == kModeIx || m == kModeAw ||
         m == kModeAl || m == kModePcdi || m == kModePcix || m == kModePi7 || m == kModePd7;
}
constexpr bool m68kMemAltMode(int m) { return m68kMemMode(m) && m != kModePcdi && m != kModePcix; }
constexpr bool m68kPcMode(int m) { return m == kModePcdi || m == kModePcix; }

constexpr int m68kSizeIndex(int size) { return size == 1 ? 0 : size == 2 ? 1 : 2; }
constexpr int m68kSizeOfIndex(int i) { return i == 0 ? 1 : i == 1 ? 2 : 4; }

// f.template operator()<Mode>() for the run-time mode.
template <typename F>
constexpr M68kHandler m68kPickMode(int mode, F f) {
  return m68kPick<kModeCount>(mode, f);
}

// f.template operator()<Size, Mode>() for a run-time size (1, 2, 4) and mode.
template <typename F>
constexpr M68kHandler m68kPickSizeMode(int size, int mode, F f) {
  return m68kPick<3>(m68kSizeIndex(size), [mode, f]<int S>() {
    return m68kPick<kModeCount>(mode, [f]<int M>() { return f.template operator()<m68kSizeOfIndex(S), M>(); });
  });
}

// Register i of the 0-15 numbering (D0-D7, then A0-A7).
inline uint32_t& m68kReg16(uint32_t i) { return i < 8 ? m68k.d[i] : m68k.a[i - 8]; }

template <int Size>
constexpr uint32_t kSignBit = Size == 1 ? 0x80u : Size == 2 ? 0x8000u : 0x80000000u;

}  // namespace emu
