// The prefixed opcode pages: CB, DD, ED, FD and DDCB/FDCB, 1280 handlers in one table.
//
// [SECTION] Page handlers
// [SECTION] The table
// [SECTION] Handler names
//
// Handlers are template instances; the DD and FD pages share one function for every opcode
// that does not involve IX/IY, and that function is the unprefixed body itself.

#include <cstdio>
#include <utility>

#include "emulator/console/z80/z80_ops.h"

namespace emu {

// [SECTION] Page handlers

namespace {

template <int X, int OP>
void opMain() {
  z80Exec<X, OP>();
}

// DD CB d xx / FD CB d xx: neither d nor xx counts in R.
template <int X>
void opXyCb() {
  int8_t d = int8_t(z80FetchByte());
  uint32_t a = (z80XyReg<X>() + uint32_t(int32_t(d))) & 0xFFFF;
  z80EffAddr = a;
  z80State.wz = a;
  uint8_t op = z80FetchByte();
  z80Charge(z80CyclesXycb[op]);
  z80OpTable[Z80_PAGE_XYCB * 256 + op]();
}

// DD/FD followed by DD, ED or FD: the run loop handles the chain itself (without recursion),
// so these entries are never reached from it and do nothing.
void opXyPrefix() {}

template <int PAGE, int OP>
constexpr Z80Handler entry() {
  if constexpr (PAGE == Z80_PAGE_CB) {
    return &z80OpCb<OP>;
  } else if constexpr (PAGE == Z80_PAGE_DD || PAGE == Z80_PAGE_FD) {
    constexpr int X = PAGE == Z80_PAGE_DD ? Z80_X_IX : Z80_X_IY;
    if constexpr (OP == 0xCB) return &opXyCb<X>;
    else if constexpr (OP == 0xDD || OP == 0xED || OP == 0xFD) return &opXyPrefix;
    else if constexpr (z80UsesXy(OP)) return &opMain<X, OP>;
    else return &opMain<Z80_X_HL, OP>;
  } else if constexpr (PAGE == Z80_PAGE_ED) {
    if constexpr (z80EdDefined(OP)) return &z80OpEd<z80EdCanonical(OP)>;
    else return &z80OpEdNone;
  } else {
    // BIT b,(IX+d): the eight codes of one bit number share one handler.
    if constexpr (OP >= 0x40 && OP < 0x80) return &z80OpXycb<0x46 | (OP & 0x38)>;
    else return &z80OpXycb<OP>;
  }
}

template <size_t... I>
constexpr std::array<Z80Handler, 1280> makeTable(std::index_sequence<I...>) {
  return {entry<int(I / 256), int(I % 256)>()...};
}

} // namespace

// [SECTION] The table

constinit const std::array<Z80Handler, 1280> z80OpTable = makeTable(std::make_index_sequence<1280>{});

// [SECTION] Handler names

void z80OpName(int page, int opcode, char out[16]) {
  static constexpr const char* kPage[5] = {"Cb", "Dd", "Ed", "Fd", "Xycb"};
  page &= 7;
  opcode &= 0xFF;
  if (page > 4) page = 4;
  int shown = opcode;
  const char* pageName = kPage[page];
  if (page == Z80_PAGE_FD && !z80UsesXy(opcode) && opcode != 0xCB) pageName = "Dd";  // shared with DD
  if (page == Z80_PAGE_ED && !z80EdDefined(opcode)) {
    std::snprintf(out, 16, "z80OpEdNone");
    return;
  }
  if (page == Z80_PAGE_ED) shown = z80EdCanonical(opcode);
  if (page == Z80_PAGE_XYCB && opcode >= 0x40 && opcode < 0x80) shown = 0x46 | (opcode & 0x38);
  std::snprintf(out, 16, "z80Op%s%02X", pageName, shown);
}

} // namespace emu
