// System control: SR and CCR moves and immediates, MOVE USP, TRAP, TRAPV, CHK, RTE,
// RESET, STOP, and the illegal, line-A and line-F traps (declared in m68k_internal.h).
// Privileged handlers test flagS before fetching anything, so a privilege violation's
// return address pc - 2 is always the opcode's own address.
#pragma once

#include "emulator/m68k/m68k_decode.h"
#include "emulator/m68k/m68k_internal.h"

namespace emu {

void m68kOpOriCcr();
void m68kOpAndiCcr();
void m68kOpEoriCcr();
void m68kOpOriSr();
void m68kOpAndiSr();
void m68kOpEoriSr();
void m68kOpMoveToUsp();
void m68kOpMoveFromUsp();
void m68kOpTrap();
void m68kOpTrapv();
void m68kOpRte();
void m68kOpReset();
void m68kOpStop();

template <int Mode>
void m68kOpMoveToSr() {
  if (!m68k.flagS) {
    m68kPrivilegeViolation();
    return;
  }
  m68kSetSr(m68kReadEa<2, Mode>(m68kRegLow()));
}

template <int Mode>
void m68kOpMoveToCcr() {
  m68kSetCcr(m68kReadEa<2, Mode>(m68kRegLow()));
}

// Allowed in user mode on the 68000. Memory is written without a prior read.
template <int Mode>
void m68kOpMoveFromSr() {
  m68kWriteEa<2, Mode>(m68kRegLow(), m68kGetSr());
}

// Traps (M68K_VECTOR_CHK, +280 master clocks) when Dn's low word is negative or above the
// bound.
template <int Mode>
void m68kOpChk() {
  const int32_t bound = static_cast<int16_t>(m68kReadEa<2, Mode>(m68kRegLow()));
  const uint32_t raw = m68k.d[m68kRegHigh()] & 0xFFFF;
  const int32_t value = static_cast<int16_t>(raw);
  m68k.notZ = raw;
  m68k.flagV = 0;
  m68k.flagC = 0;
  if (value < 0) {
    m68k.flagN = 0x80;
    m68kTakeException(M68K_VECTOR_CHK);
  } else if (value > bound) {
    m68k.flagN = 0;
    m68kTakeException(M68K_VECTOR_CHK);
  }
}

constexpr bool opsSystemEntry(const M68kInsn& in, M68kOpEntry& e) {
  auto modeHandler = [&](auto pick, const char* mnem) {
    e.fn = m68kPick<kModeCount>(in.m1, pick);
    e.name = m68kMakeName(mnem, 0, in.m1);
    return true;
  };
  switch (in.kind) {
    case kInsOriCcr: e.fn = m68kOpOriCcr; e.name = m68kMakeName("OriCcr"); return true;
    case kInsAndiCcr: e.fn = m68kOpAndiCcr; e.name = m68kMakeName("AndiCcr"); return true;
    case kInsEoriCcr: e.fn = m68kOpEoriCcr; e.name = m68kMakeName("EoriCcr"); return true;
    case kInsOriSr: e.fn = m68kOpOriSr; e.name = m68kMakeName("OriSr"); return true;
    case kInsAndiSr: e.fn = m68kOpAndiSr; e.name = m68kMakeName("AndiSr"); return true;
    case kInsEoriSr: e.fn = m68kOpEoriSr; e.name = m68kMakeName("EoriSr"); return true;
    case kInsMoveToUsp: e.fn = m68kOpMoveToUsp; e.name = m68kMakeName("MoveToUsp"); return true;
    case kInsMoveFromUsp: e.fn = m68kOpMoveFromUsp; e.name = m68kMakeName("MoveFromUsp"); return true;
    case kInsTrap: e.fn = m68kOpTrap; e.name = m68kMakeName("Trap"); return true;
    case kInsTrapv: e.fn = m68kOpTrapv; e.name = m68kMakeName("Trapv"); return true;
    case kInsRte: e.fn = m68kOpRte; e.name = m68kMakeName("Rte"); return true;
    case kInsReset: e.fn = m68kOpReset; e.name = m68kMakeName("Reset"); return true;
    case kInsStop: e.fn = m68kOpStop; e.name = m68kMakeName("Stop"); return true;
    case kInsMoveToSr:
      return modeHandler([]<int M>() -> M68kHandler {
        if constexpr (M != kModeAn && M != kModePi7 && M != kModePd7) return m68kOpMoveToSr<M>;
        else return nullptr;
      }, "MoveToSr");
    case kInsMoveToCcr:
      return modeHandler([]<int M>() -> M68kHandler {
        if constexpr (M != kModeAn && M != kModePi7 && M != kModePd7) return m68kOpMoveToCcr<M>;
        else return nullptr;
      }, "MoveToCcr");
    case kInsChk:
      return modeHandler([]<int M>() -> M68kHandler {
        if constexpr (M != kModeAn && M != kModePi7 && M != kModePd7) return m68kOpChk<M>;
        else return nullptr;
      }, "Chk");
    case kInsMoveFromSr:
      return modeHandler([]<int M>() -> M68kHandler {
        if constexpr (M != kModeAn && M != kModePi7 && M != kModePd7 && M != kModePcdi && M != kModePcix &&
                      M != kModeImm)
          return m68kOpMoveFromSr<M>;
        else return nullptr;
      }, "MoveFromSr");
    default: return false;
  }
}

}  // namespace emu
