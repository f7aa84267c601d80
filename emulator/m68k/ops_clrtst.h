// CLR, TST and TAS. All take their time from the opcode table alone.
//
// Particular to this core: CLR writes without reading first; TAS on memory reads the byte
// and sets the flags but never writes it back (this console's bus cannot complete the
// read-modify-write cycle), so 0x80 is never ORed into memory.
#pragma once

#include "emulator/m68k/ops_modes.h"

namespace emu {

// CLR <ea>: no read of the destination.
template <int Size, int Mode>
void m68kOpClr() {
  const uint32_t reg = m68k.ir & 7;
  if constexpr (Mode == kModeDn) m68kSetDn<Size>(reg, 0);
  else m68kWriteSized<Size>(m68kEaAddress<Mode, Size>(reg), 0);
  m68kSetLogicFlags<Size>(0);
}

template <int Size, int Mode>
void m68kOpTst() {
  m68kSetLogicFlags<Size>(m68kReadEa<Size, Mode>(m68k.ir & 7));
}

template <int Mode>
void m68kOpTas() {
  const uint32_t reg = m68k.ir & 7;
  if constexpr (Mode == kModeDn) {
    const uint32_t v = m68k.d[reg] & 0xFF;
    m68kSetLogicFlags<1>(v);
    m68k.d[reg] |= 0x80;
  } else {
    m68kSetLogicFlags<1>(m68kReadByte(m68kEaAddress<Mode, 1>(reg)));
  }
}

constexpr M68kHandler m68kTasPick(int mode) {
  return m68kPickMode(mode, []<int M>() -> M68kHandler {
    if constexpr (M == kModeDn || m68kMemAltMode(M)) return &m68kOpTas<M>;
    else return nullptr;
  });
}

// K: 0 CLR, 1 TST.
template <int K>
constexpr M68kHandler m68kClrTstPick(int size, int mode) {
  return m68kPickSizeMode(size, mode, []<int S, int M>() -> M68kHandler {
    if constexpr (m68kDataAlterableOfSize(S, M)) {
      if constexpr (K == 0) return &m68kOpClr<S, M>;
      else return &m68kOpTst<S, M>;
    } else {
      return nullptr;
    }
  });
}

// Registration hook: handlers and names of CLR, TST and TAS.
constexpr bool opsClrTstEntry(const M68kInsn& in, M68kOpEntry& out) {
  const char sz = m68kSizeChar(in.size);
  switch (in.kind) {
    case kInsClr: out.fn = m68kClrTstPick<0>(in.size, in.m1); out.name = m68kMakeName("Clr", sz, in.m1); return true;
    case kInsTst: out.fn = m68kClrTstPick<1>(in.size, in.m1); out.name = m68kMakeName("Tst", sz, in.m1); return true;
    case kInsTas: out.fn = m68kTasPick(in.m1); out.name = m68kMakeName("Tas", 'B', in.m1); return true;
    default: return false;
  }
}

}  // namespace emu
