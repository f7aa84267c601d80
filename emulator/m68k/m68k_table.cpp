// The opcode, cycle and name tables, built at compile time from m68kDecode.
//
// m68kBuildEntry asks each family's hook in turn; the first that claims the decoded
// instruction supplies the handler. A valid instruction that no family claims stops the
// build (the throw cannot be evaluated at compile time). The hook order does not matter
// (the kinds are disjoint).
#include <array>
#include <cstdio>

#include "emulator/m68k/m68k_decode.h"
#include "emulator/m68k/m68k_internal.h"

// One include per family, in the same order as the hook lines below.
#include "emulator/m68k/ops_system.h"
#include "emulator/m68k/ops_move.h"
#include "emulator/m68k/ops_arith.h"
#include "emulator/m68k/ops_compare.h"
#include "emulator/m68k/ops_flow.h"
#include "emulator/m68k/ops_muldiv.h"
#include "emulator/m68k/ops_logic.h"
#include "emulator/m68k/ops_bits.h"
#include "emulator/m68k/ops_shift.h"
#include "emulator/m68k/ops_bcd.h"
#include "emulator/m68k/ops_movem.h"
#include "emulator/m68k/ops_addr.h"
#include "emulator/m68k/ops_clrtst.h"

namespace emu {

namespace {

constexpr M68kOpEntry m68kBuildEntry(uint32_t op) {
  const M68kInsn in = m68kDecode(op);
  M68kOpEntry e{};
  switch (in.kind) {
    case kInsIllegal:
    case kInsIllegalOp: return M68kOpEntry{m68kOpIllegal, m68kMakeName("Illegal")};
    case kInsLineA: return M68kOpEntry{m68kOpLineA, m68kMakeName("LineA")};
    case kInsLineF: return M68kOpEntry{m68kOpLineF, m68kMakeName("LineF")};
    case kInsNop: return M68kOpEntry{static_cast<M68kHandler>(emuNop), m68kMakeName("emuNop")};
    default: break;
  }
  // One line per family (its hook is in ops_<family>.h).
  if (opsSystemEntry(in, e)) return e;
  if (opsMoveEntry(in, e)) return e;
  if (opsArithEntry(in, e)) return e;
  if (opsCompareEntry(in, e)) return e;
  if (opsFlowEntry(in, e)) return e;
  if (opsMulDivEntry(in, e)) return e;
  if (opsLogicEntry(in, e)) return e;
  if (opsBitsEntry(in, e)) return e;
  if (opsShiftEntry(in, e)) return e;
  if (opsBcdEntry(in, e)) return e;
  if (opsMovemEntry(in, e)) return e;
  if (opsAddrEntry(in, e)) return e;
  if (opsClrTstEntry(in, e)) return e;
  throw "m68kBuildEntry: a valid instruction that no family claims";
}

// Built in slices so that no single constant evaluation grows too large.
template <uint32_t Base, uint32_t Count>
constexpr std::array<M68kHandler, Count> m68kBuildHandlers() {
  std::array<M68kHandler, Count> t{};
  for (uint32_t i = 0; i < Count; ++i) t[i] = m68kBuildEntry(Base + i).fn;
  return t;
}

template <uint32_t Base, uint32_t Count>
constexpr std::array<M68kOpName, Count> m68kBuildNames() {
  std::array<M68kOpName, Count> t{};
  for (uint32_t i = 0; i < Count; ++i) t[i] = m68kBuildEntry(Base + i).name;
  return t;
}

constexpr std::array<uint8_t, 65536> m68kBuildCycles() {
  std::array<uint8_t, 65536> t{};
  for (uint32_t i = 0; i < 65536; ++i) t[i] = static_cast<uint8_t>(7 * m68kDecodeCycles(m68kDecode(i)));
  return t;
}

template <typename T, size_t N, size_t... I>
constexpr std::array<T, N * sizeof...(I)> m68kJoin(const std::array<T, N> (&parts)[sizeof...(I)], std::index_sequence<I...>) {
  std::array<T, N * sizeof...(I)> r{};
  for (size_t p = 0; p < sizeof...(I); ++p)
    for (size_t i = 0; i < N; ++i) r[p * N + i] = parts[p][i];
  return r;
}

#define M68K_SLICES(build)                                                                                    \
  {build<0x0000, 0x1000>(), build<0x1000, 0x1000>(), build<0x2000, 0x1000>(), build<0x3000, 0x1000>(),      \
   build<0x4000, 0x1000>(), build<0x5000, 0x1000>(), build<0x6000, 0x1000>(), build<0x7000, 0x1000>(),      \
   build<0x8000, 0x1000>(), build<0x9000, 0x1000>(), build<0xA000, 0x1000>(), build<0xB000, 0x1000>(),      \
   build<0xC000, 0x1000>(), build<0xD000, 0x1000>(), build<0xE000, 0x1000>(), build<0xF000, 0x1000>()}

constexpr std::array<M68kHandler, 0x1000> kHandlerSlices[16] = M68K_SLICES(m68kBuildHandlers);
constexpr std::array<M68kOpName, 0x1000> kNameSlices[16] = M68K_SLICES(m68kBuildNames);
#undef M68K_SLICES

}  // namespace

constinit const std::array<M68kHandler, 65536> m68kOpTable = m68kJoin(kHandlerSlices, std::make_index_sequence<16>{});
constinit const std::array<M68kOpName, 65536> m68kOpNames = m68kJoin(kNameSlices, std::make_index_sequence<16>{});
constinit const std::array<uint8_t, 65536> m68kCycleTable = m68kBuildCycles();

static_assert([] {
  for (uint32_t i = 0; i < 65536; ++i) {
    const int t = 7 * m68kDecodeCycles(m68kDecode(i));
    if (t % 14 != 0 || t > 252) return false;
  }
  return true;
}(), "every table time is a whole number of cycles, even, and at most 36 cycles");

static const char* const kModeNames[kModeCount] = {"Dn", "An", "Ai", "Pi", "Pd", "Di", "Ix",
                                                   "Aw", "Al", "Pcdi", "Pcix", "Imm", "Pi7", "Pd7"};
static const char* const kCondNames[16] = {"t", "f", "hi", "ls", "cc", "cs", "ne", "eq",
                                           "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};

void m68kOpName(uint32_t opcode, char* out, size_t size) {
  if (size == 0) return;
  const M68kOpName& n = m68kOpNames[opcode & 0xFFFF];
  const bool verbatim = n.mnem[0] == 'e';  // shared functions such as emuNop keep their own name
  char sz[2] = {n.size, 0};
  const char* cond = n.cond < 16 ? kCondNames[n.cond] : "";
  const char* m1 = n.mode1 < kModeCount ? kModeNames[n.mode1] : nullptr;
  const char* m2 = n.mode2 < kModeCount ? kModeNames[n.mode2] : nullptr;
  std::snprintf(out, size, "%s%s%s%s%s%s%s%s%s", verbatim ? "" : "m68kOp", n.mnem, cond, n.suffix, sz,
                m1 ? "_" : "", m1 ? m1 : "", m2 ? "_" : "", m2 ? m2 : "");
}

}  // namespace emu
