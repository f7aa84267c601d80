// Internals of the 68000 core, for the family sources and the tests. No promise to anyone else.
//
// How an instruction family adds its entries
// ------------------------------------------
// The opcode table (m68k_table.cpp) is built at compile time. m68kDecode (m68k_decode.h)
// classifies every opcode word into an M68kInsn (kind, size, operand modes, condition) and
// gives its table time; that decoder covers the whole MC68000 set, so validity and timing
// do not depend on which families exist. Each family lives in ops_<family>.h and exposes one
// constexpr hook:
//
//     constexpr bool opsFooEntry(const M68kInsn& in, M68kOpEntry& out);
//
// which, for the kinds it owns, stores the handler and its name parts in `out` and returns
// true. Handlers are templates over size and modes; m68kPick turns the decoded mode numbers
// into template arguments. To add a family: write ops_foo.h with its handlers and hook (and
// ops_foo.cpp for anything that is not a template; the library collects *.cpp), then add
// its #include and its `if (opsFooEntry(in, e)) return e;` line in m68kBuildEntry
// (m68k_table.cpp). A valid kind no hook claims stops the build. LEA (An), LEA (xxx).W
// and LEA (xxx).L are claimed by opsMoveEntry (they share MOVEA handlers); the other LEA
// modes belong to the address family.
//
// m68kDecode has already checked the modes, so a hook returns true for every kind it owns;
// its `if constexpr` guards only keep invalid mode combinations from being instantiated.
// Do not compare handler pointers inside the constant evaluation (under the sanitizers
// such a comparison is not a constant expression); the census test finds a null entry.
//
// Index
//   [SECTION] Helpers of state and time
//   [SECTION] Memory access
//   [SECTION] Effective addresses
//   [SECTION] Flags and conditions
//   [SECTION] Exceptions
//   [SECTION] Opcode table
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "emulator/m68k/m68k.h"

namespace emu {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the memory layout assumes a little-endian host");

// [SECTION] Helpers of state and time

extern uint32_t m68kInRun;                  // non-zero inside m68kRun's loop
extern const std::array<uint8_t, 65536> m68kCycleTable;  // master clocks per opcode
extern const uint16_t m68kExceptionCycles[M68K_VECTORS];  // master clocks by vector

// Adds t master clocks (may be negative), scaled by cycleRatio in 64 bits.
inline void m68kAddCycles(int32_t t) {
  m68k.cycles += static_cast<uint32_t>((static_cast<int64_t>(t) * static_cast<int64_t>(m68k.cycleRatio)) >> 20);
}

// Data-dependent times of multiply and divide; each adds its time to cycles.
void m68kMulsCycles(uint32_t source);
void m68kDivuCycles(uint32_t dividend, uint32_t divisor);
void m68kDivsCycles(int32_t dividend, int16_t divisor);

// [SECTION] Memory access

// Thrown from the cold address-error path and caught by m68kRun.
struct M68kAddressError {};

// Odd word/long data address: raises the address error when enabled and a run's recovery
// point is armed; otherwise returns the address with bit 0 cleared so the access stays
// inside its block. write is 0x10 for a read, 0 for a write.
uint32_t m68kOddAddress(uint32_t address, uint32_t write);

inline M68kMemoryMapEntry& m68kBlock(uint32_t address) { return m68kMemoryMap[(address >> 16) & 0xFF]; }

inline uint32_t m68kDirectByte(uint32_t address) {
  return m68kBlock(address).base[(address & 0xFFFF) ^ 1];
}

// Odd direct word: high byte from A + 2 (possibly the next block), low byte from A - 1.
uint32_t m68kDirectRead16Odd(uint32_t address);

// Direct word read from block storage: opcode and extension fetches, PC-relative operands.
inline uint32_t m68kDirectRead16(uint32_t address) {
  uint32_t off = address & 0xFFFF;
  if (off & 1) [[unlikely]] return m68kDirectRead16Odd(address);
  uint16_t w;
  std::memcpy(&w, m68kBlock(address).base + off, 2);
  return w;
}

inline uint32_t m68kDirectRead32(uint32_t address) {
  return (m68kDirectRead16(address) << 16) | m68kDirectRead16(address + 2);
}

inline uint32_t m68kFetch16() {
  uint32_t pc = m68k.pc;
  m68k.pc = pc + 2;
  return m68kDirectRead16(pc);
}

inline uint32_t m68kFetch32() {
  uint32_t hi = m68kFetch16();
  return (hi << 16) | m68kFetch16();
}

inline uint32_t m68kReadByte(uint32_t address) {
  M68kMemoryMapEntry& b = m68kBlock(address);
  if (b.read8) return b.read8(address & 0xFFFFFF) & 0xFF;
  return b.base[(address & 0xFFFF) ^ 1];
}

inline void m68kWriteByte(uint32_t address, uint32_t data) {
  M68kMemoryMapEntry& b = m68kBlock(address);
  if (b.write8) {
    b.write8(address & 0xFFFFFF, data & 0xFF);
    return;
  }
  b.base[(address & 0xFFFF) ^ 1] = static_cast<uint8_t>(data);
}

uint32_t m68kRead16(uint32_t address);
void m68kWrite16(uint32_t address, uint32_t data);
uint32_t m68kRead32(uint32_t address);
void m68kWrite32(uint32_t address, uint32_t data);

// Shared read routines of the long address computations: each fetches its extension words
// at pc, forms the address from ir's register field and reads.
uint32_t m68kRead8AnDisp();
uint32_t m68kRead8AnIdx();
uint32_t m68kRead16AnIdx();
uint32_t m68kRead32AnIdx();
uint32_t m68kRead8AbsW();
uint32_t m68kRead8AbsL();
uint32_t m68kRead16AbsL();
uint32_t m68kRead8PcIdx();
uint32_t m68kRead16PcIdx();
uint32_t m68kRead32PcDisp();
uint32_t m68kRead32PcIdx();

// [SECTION] Effective addresses

// Operand modes. Pi7 and Pd7 are the byte forms through A7, which step by 2.
enum M68kMode : uint8_t {
  kModeDn, kModeAn, kModeAi, kModePi, kModePd, kModeDi, kModeIx, kModeAw, kModeAl,
  kModePcdi, kModePcix, kModeImm, kModePi7, kModePd7, kModeNone, kModeCount = kModeNone
};

template <int Size> constexpr uint32_t kSizeMask = Size == 1 ? 0xFFu : Size == 2 ? 0xFFFFu : 0xFFFFFFFFu;

inline uint32_t m68kIndexValue(uint32_t ext) {
  uint32_t n = (ext >> 12) & 7;
  uint32_t r = (ext & 0x8000) ? m68k.a[n] : m68k.d[n];
  if (!(ext & 0x800)) r = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r)));
  return r;
}

// Brief extension word at pc: base + d8 + index. The base is taken before the fetch.
inline uint32_t m68kIndexed(uint32_t base) {
  uint32_t ext = m68kFetch16();
  return base + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(ext & 0xFF))) + m68kIndexValue(ext);
}

inline uint32_t m68kSext16(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))); }
inline uint32_t m68kSext8(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v))); }

// Address of a memory operand: fetches its extension words, applies the (An)+ / -(An) step.
template <int Mode, int Size>
inline uint32_t m68kEaAddress(uint32_t reg) {
  constexpr uint32_t step = (Mode == kModePi7 || Mode == kModePd7) ? 2 : Size;
  if constexpr (Mode == kModeAi) {
    return m68k.a[reg];
  } else if constexpr (Mode == kModePi || Mode == kModePi7) {
    uint32_t a = m68k.a[reg];
    m68k.a[reg] = a + step;
    return a;
  } else if constexpr (Mode == kModePd || Mode == kModePd7) {
    m68k.a[reg] -= step;
    return m68k.a[reg];
  } else if constexpr (Mode == kModeDi) {
    uint32_t base = m68k.a[reg];
    return base + m68kSext16(m68kFetch16());
  } else if constexpr (Mode == kModeIx) {
    return m68kIndexed(m68k.a[reg]);
  } else if constexpr (Mode == kModeAw) {
    return m68kSext16(m68kFetch16());
  } else if constexpr (Mode == kModeAl) {
    return m68kFetch32();
  } else if constexpr (Mode == kModePcdi) {
    uint32_t base = m68k.pc;
    return base + m68kSext16(m68kFetch16());
  } else if constexpr (Mode == kModePcix) {
    return m68kIndexed(m68k.pc);
  } else {
    static_assert(Mode == kModeAi, "mode has no memory address");
    return 0;
  }
}

template <int Size>
inline uint32_t m68kReadSized(uint32_t address) {
  if constexpr (Size == 1) return m68kReadByte(address);
  else if constexpr (Size == 2) return m68kRead16(address);
  else return m68kRead32(address);
}

template <int Size>
inline void m68kWriteSized(uint32_t address, uint32_t v) {
  if constexpr (Size == 1) m68kWriteByte(address, v);
  else if constexpr (Size == 2) m68kWrite16(address, v);
  else m68kWrite32(address, v);
}

// Immediate operand: byte forms use the low byte of their one extension word.
template <int Size>
inline uint32_t m68kFetchImm() {
  if constexpr (Size == 4) return m68kFetch32();
  else return m68kFetch16() & kSizeMask<Size>;
}

// PC-relative operands are read straight from block storage, never checked.
template <int Size>
inline uint32_t m68kReadDirectSized(uint32_t address) {
  if constexpr (Size == 1) return m68kDirectByte(address);
  else if constexpr (Size == 2) return m68kDirectRead16(address);
  else return m68kDirectRead32(address);
}

// Source operand of the given size and mode (register field reg), zero-extended. The
// modes served by the shared read routines (byte (d16,An), (d8,An,Xn), (xxx).W/L, word
// (d8,An,Xn) and (xxx).L, the PC-relative ones) take the register from ir bits 0-2
// themselves, so reg must be m68kRegLow() for a source in the low field.
template <int Size, int Mode>
inline uint32_t m68kReadEa(uint32_t reg) {
  if constexpr (Mode == kModeDn) {
    return m68k.d[reg] & kSizeMask<Size>;
  } else if constexpr (Mode == kModeAn) {
    return m68k.a[reg] & kSizeMask<Size>;
  } else if constexpr (Mode == kModeImm) {
    return m68kFetchImm<Size>();
  } else if constexpr (Size == 1 && Mode == kModeDi) {
    return m68kRead8AnDisp();
  } else if constexpr (Size == 1 && Mode == kModeIx) {
    return m68kRead8AnIdx();
  } else if constexpr (Size == 2 && Mode == kModeIx) {
    return m68kRead16AnIdx();
  } else if constexpr (Size == 4 && Mode == kModeIx) {
    return m68kRead32AnIdx();
  } else if constexpr (Size == 1 && Mode == kModeAw) {
    return m68kRead8AbsW();
  } else if constexpr (Size == 1 && Mode == kModeAl) {
    return m68kRead8AbsL();
  } else if constexpr (Size == 2 && Mode == kModeAl) {
    return m68kRead16AbsL();
  } else if constexpr (Size == 1 && Mode == kModePcix) {
    return m68kRead8PcIdx();
  } else if constexpr (Size == 2 && Mode == kModePcix) {
    return m68kRead16PcIdx();
  } else if constexpr (Size == 4 && Mode == kModePcdi) {
    return m68kRead32PcDisp();
  } else if constexpr (Size == 4 && Mode == kModePcix) {
    return m68kRead32PcIdx();
  } else if constexpr (Mode == kModePcdi || Mode == kModePcix) {
    return m68kReadDirectSized<Size>(m68kEaAddress<Mode, Size>(reg));
  } else {
    return m68kReadSized<Size>(m68kEaAddress<Mode, Size>(reg));
  }
}

// Register fields of ir: bits 0-2 (source / effective-address register) and bits 9-11.
inline uint32_t m68kRegLow() { return m68k.ir & 7; }
inline uint32_t m68kRegHigh() { return (m68k.ir >> 9) & 7; }

// Operand read at an address already formed by m68kEaAddress, by the path of its mode:
// PC-relative modes read block storage directly, every other mode through the map.
template <int Size, int Mode>
inline uint32_t m68kReadAt(uint32_t address) {
  if constexpr (Mode == kModePcdi || Mode == kModePcix) return m68kReadDirectSized<Size>(address);
  else return m68kReadSized<Size>(address);
}

// Replaces the low byte, word or all of Dn.
template <int Size>
inline void m68kSetDn(uint32_t reg, uint32_t v) {
  if constexpr (Size == 4) m68k.d[reg] = v;
  else m68k.d[reg] = (m68k.d[reg] & ~kSizeMask<Size>) | (v & kSizeMask<Size>);
}

// Destination write of the given mode: Dn keeps the bits above the size; memory modes form
// the address (extension words, step) and write through the map.
template <int Size, int Mode>
inline void m68kWriteEa(uint32_t reg, uint32_t v) {
  if constexpr (Mode == kModeDn) m68kSetDn<Size>(reg, v);
  else if constexpr (Mode == kModeAn) m68k.a[reg] = v;
  else m68kWriteSized<Size>(m68kEaAddress<Mode, Size>(reg), v);
}

// [SECTION] Flags and conditions
//
// Stored forms: flagN sign in bit 7, notZ zero when Z, flagV overflow in bit 7, flagC and
// flagX carry in bit 8. Every reader masks.

template <int Size>
inline uint32_t m68kNFrom(uint32_t v) {
  if constexpr (Size == 1) return v;
  else if constexpr (Size == 2) return v >> 8;
  else return v >> 24;
}

template <int Size>
inline void m68kSetLogicFlags(uint32_t v) {
  m68k.flagN = m68kNFrom<Size>(v);
  m68k.notZ = v & kSizeMask<Size>;
  m68k.flagV = 0;
  m68k.flagC = 0;
}

// Flags of an add (res = dst + src [+ x]) or subtract (res = dst - src [- x]) with the
// operands zero-extended and res unmasked (32-bit wrap), so that bit 8 (byte) or bit 16
// (word) of res is the carry. X receives the carry. ExtZ: OR the result into notZ instead
// of replacing it (ADDX, SUBX, NEGX only ever clear Z).
template <int Size, bool ExtZ = false>
inline void m68kSetAddFlags(uint32_t src, uint32_t dst, uint32_t res) {
  uint32_t v = (src ^ res) & (dst ^ res);
  if constexpr (Size == 1) {
    m68k.flagC = res;
  } else if constexpr (Size == 2) {
    m68k.flagC = res >> 8;
    v >>= 8;
  } else {
    m68k.flagC = ((src & dst) | (~res & (src | dst))) >> 23;
    v >>= 24;
  }
  m68k.flagX = m68k.flagC;
  m68k.flagV = v;
  m68k.flagN = m68kNFrom<Size>(res);
  if constexpr (ExtZ) m68k.notZ |= res & kSizeMask<Size>;
  else m68k.notZ = res & kSizeMask<Size>;
}

// As m68kSetAddFlags for a subtraction; SetX false for the compares, which leave X alone.
template <int Size, bool ExtZ = false, bool SetX = true>
inline void m68kSetSubFlags(uint32_t src, uint32_t dst, uint32_t res) {
  uint32_t v = (src ^ dst) & (res ^ dst);
  uint32_t c;
  if constexpr (Size == 1) {
    c = res;
  } else if constexpr (Size == 2) {
    c = res >> 8;
    v >>= 8;
  } else {
    c = ((src & res) | (~dst & (src | res))) >> 23;
    v >>= 24;
  }
  m68k.flagC = c;
  if constexpr (SetX) m68k.flagX = c;
  m68k.flagV = v;
  m68k.flagN = m68kNFrom<Size>(res);
  if constexpr (ExtZ) m68k.notZ |= res & kSizeMask<Size>;
  else m68k.notZ = res & kSizeMask<Size>;
}

enum M68kCond : uint8_t {
  kCondT, kCondF, kCondHi, kCondLs, kCondCc, kCondCs, kCondNe, kCondEq,
  kCondVc, kCondVs, kCondPl, kCondMi, kCondGe, kCondLt, kCondGt, kCondLe, kCondNone
};

template <int Cond>
inline bool m68kTestCond() {
  const bool c = m68k.flagC & 0x100, z = m68k.notZ == 0, v = m68k.flagV & 0x80, n = m68k.flagN & 0x80;
  const bool lt = (m68k.flagN ^ m68k.flagV) & 0x80;
  if constexpr (Cond == kCondT) return true;
  else if constexpr (Cond == kCondF) return false;
  else if constexpr (Cond == kCondHi) return !c && !z;
  else if constexpr (Cond == kCondLs) return c || z;
  else if constexpr (Cond == kCondCc) return !c;
  else if constexpr (Cond == kCondCs) return c;
  else if constexpr (Cond == kCondNe) return !z;
  else if constexpr (Cond == kCondEq) return z;
  else if constexpr (Cond == kCondVc) return !v;
  else if constexpr (Cond == kCondVs) return v;
  else if constexpr (Cond == kCondPl) return !n;
  else if constexpr (Cond == kCondMi) return n;
  else if constexpr (Cond == kCondGe) return !lt;
  else if constexpr (Cond == kCondLt) return lt;
  else if constexpr (Cond == kCondGt) return !lt && !z;
  else return lt || z;
}

// CCR setting from the low 5 bits of v; touches nothing else and checks no interrupt.
inline void m68kSetCcr(uint32_t v) {
  m68k.flagX = (v & 0x10) << 4;
  m68k.flagN = (v & 8) << 4;
  m68k.notZ = (v & 4) ? 0 : 1;
  m68k.flagV = (v & 2) << 6;
  m68k.flagC = (v & 1) << 8;
}

inline uint32_t m68kGetCcr() {
  return ((m68k.flagX & 0x100) >> 4) | ((m68k.flagN & 0x80) >> 4) | (m68k.notZ == 0 ? 4u : 0u) |
         ((m68k.flagV & 0x80) >> 6) | ((m68k.flagC & 0x100) >> 8);
}

// [SECTION] Exceptions

// SR setting from a 16-bit value: flags, mask, stack switch, then the interrupt check.
void m68kSetSr(uint32_t v);
void m68kCheckInterrupts();
// Composes SR, clears T, switches to the supervisor stack; returns the SR from before.
uint32_t m68kEnterException();
// Group 1/2 exception with the current pc as return address, plus its exception time.
void m68kTakeException(uint32_t vector);
// Illegal-instruction class trap: return address pc - 2, instrMode 8, total
// M68K_CLOCKS_ILLEGAL. M68K_VECTOR_ILLEGAL for ILLEGAL, M68K_VECTOR_PRIVILEGE for a privilege
// violation.
void m68kIllegalTrap(uint32_t vector);
inline void m68kPrivilegeViolation() { m68kIllegalTrap(M68K_VECTOR_PRIVILEGE); }
// Pushes a six-byte frame (return address, SR) and loads pc from the vector.
void m68kPushFrame(uint32_t returnPc, uint32_t sr, uint32_t vector);

// [SECTION] Opcode table

using M68kHandler = void (*)();

extern const std::array<M68kHandler, 65536> m68kOpTable;

// Name parts of a table entry: "m68kOp" + mnem + cond + suffix + size + "_" + mode1 + "_" + mode2.
struct M68kOpName {
  const char* mnem;
  const char* suffix;
  char size;        // 'B', 'W', 'L' or 0
  uint8_t cond;     // M68kCond or kCondNone
  uint8_t mode1;    // M68kMode or kModeNone
  uint8_t mode2;
};

struct M68kOpEntry {
  M68kHandler fn;
  M68kOpName name;
};

extern const std::array<M68kOpName, 65536> m68kOpNames;

// Writes the documented handler name of an opcode into out (always terminated).
void m68kOpName(uint32_t opcode, char* out, size_t size);

// Handlers the core itself provides.
void m68kOpIllegal();
void m68kOpLineA();
void m68kOpLineF();

// Compile-time selection of a template instance from a run-time-shaped number: calls
// f.template operator()<I>() for the I equal to i (0 <= i < N).
template <typename F, size_t... I>
constexpr M68kHandler m68kPickImpl(int i, F f, std::index_sequence<I...>) {
  M68kHandler r = nullptr;
  ((i == static_cast<int>(I) ? (r = f.template operator()<static_cast<int>(I)>(), 0) : 0), ...);
  return r;
}

template <int N, typename F>
constexpr M68kHandler m68kPick(int i, F f) {
  return m68kPickImpl(i, f, std::make_index_sequence<N>{});
}

// As m68kPick over the operand sizes 1, 2 and 4: f.template operator()<Size>().
template <typename F>
constexpr M68kHandler m68kPickSize(int size, F f) {
  if (size == 1) return f.template operator()<1>();
  if (size == 2) return f.template operator()<2>();
  if (size == 4) return f.template operator()<4>();
  return nullptr;
}

constexpr M68kOpName m68kMakeName(const char* mnem, char size = 0, uint8_t m1 = kModeNone,
                                  uint8_t m2 = kModeNone, uint8_t cond = kCondNone, const char* suffix = "") {
  return M68kOpName{mnem, suffix, size, cond, m1, m2};
}

constexpr char m68kSizeChar(int size) { return size == 1 ? 'B' : size == 2 ? 'W' : size == 4 ? 'L' : 0; }

}  // namespace emu
