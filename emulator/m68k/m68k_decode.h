// Compile-time classification of every opcode word of the MC68000 and its table time.
//
// m68kDecode says which instruction an opcode is (or that it is none), with its size,
// operand modes and condition; m68kDecodeCycles gives the fixed time in processor cycles
// from the instruction execution time tables of the M68000 User's Manual, with the
// conventions of this core for variable-time instructions (see m68kDecodeCycles).
#pragma once

#include <cstdint>

#include "emulator/m68k/m68k_internal.h"

namespace emu {

// Kinds fit in one byte because M68kInsn stores them as uint8_t. The illegal kind stands first so
// that its value is 0, and kInsCount stays last so that it equals the number of kinds. A new kind
// needs a return in m68kDecode and a case in m68kDecodeCycles, whose default would otherwise give
// it a time of 0.
enum M68kKind : uint8_t {
  kInsIllegal,  // no MC68000 instruction
  kInsIllegalOp,  // ILLEGAL 0x4AFC
  kInsLineA, kInsLineF,
  // system
  kInsOriCcr, kInsAndiCcr, kInsEoriCcr, kInsOriSr, kInsAndiSr, kInsEoriSr,
  kInsMoveToSr, kInsMoveFromSr, kInsMoveToCcr, kInsMoveToUsp, kInsMoveFromUsp,
  kInsTrap, kInsTrapv, kInsChk, kInsRte, kInsReset, kInsStop, kInsNop,
  // move
  kInsMove, kInsMovea, kInsMoveq,
  // add/subtract: m1 = source/operand mode, m2 = destination where there is one
  kInsAddEr, kInsAddRe, kInsAdda, kInsAddi, kInsAddq, kInsAddqAn, kInsAddxR, kInsAddxM,
  kInsSubEr, kInsSubRe, kInsSuba, kInsSubi, kInsSubq, kInsSubqAn, kInsSubxR, kInsSubxM,
  // compare/negate
  kInsCmp, kInsCmpa, kInsCmpi, kInsCmpm, kInsNeg, kInsNegx,
  // program flow
  kInsBcc, kInsBra, kInsBsr, kInsDbcc, kInsScc, kInsJmp, kInsJsr, kInsRts, kInsRtr,
  // multiply/divide
  kInsMulu, kInsMuls, kInsDivu, kInsDivs,
  // logic
  kInsAndEr, kInsAndRe, kInsAndi, kInsOrEr, kInsOrRe, kInsOri, kInsEor, kInsEori, kInsNot,
  // bits: m1 = destination mode
  kInsBtstR, kInsBchgR, kInsBclrR, kInsBsetR, kInsBtstS, kInsBchgS, kInsBclrS, kInsBsetS,
  // shifts: cond field holds the type (0 AS, 1 LS, 2 ROX, 3 RO); m2 = 1 left
  kInsShiftImm, kInsShiftReg, kInsShiftMem,
  // decimal
  kInsAbcdR, kInsAbcdM, kInsSbcdR, kInsSbcdM, kInsNbcd,
  // multiple and peripheral moves
  kInsMovemR2M, kInsMovemM2R, kInsMovepR2M, kInsMovepM2R,
  // address and register operations
  kInsLea, kInsPea, kInsExgDD, kInsExgAA, kInsExgDA, kInsSwap, kInsExt, kInsLink, kInsUnlk,
  kInsClr, kInsTst, kInsTas,
  kInsCount
};

// A default-built value already means "illegal": m68kDecode returns one for every encoding it
// refuses. The register numbers are not kept here, so a consumer takes them from the opcode word
// itself.
struct M68kInsn {
  uint8_t kind = kInsIllegal;
  // Stays 0 where the decoder records no operand size, as for TRAP, LINK, JMP or RTS. For branches
  // it tells the displacement width instead: 1 for the byte in the opcode, 2 for an extension
  // word.
  uint8_t size = 0;  // 1, 2, 4 or 0
  uint8_t m1 = kModeNone;
  uint8_t m2 = kModeNone;
  uint8_t cond = kCondNone;
};

// Mode of an effective-address field (mode bits, register bits) for an operand of size
// `size`; kModeNone for mode 7 with register 5-7. Byte (A7)+ / -(A7) become Pi7 / Pd7.
constexpr uint8_t m68kEaMode(uint32_t mode, uint32_t reg, int size) {
  switch (mode) {
    case 0: return kModeDn;
    case 1: return kModeAn;
    case 2: return kModeAi;
    // A7 must stay even as the stack pointer, so a byte access through it moves it by 2 instead of
    // 1. The separate mode lets a handler fix the step at compile time. Word and long accesses
    // keep the ordinary mode.
    case 3: return (size == 1 && reg == 7) ? kModePi7 : kModePi;
    case 4: return (size == 1 && reg == 7) ? kModePd7 : kModePd;
    case 5: return kModeDi;
    case 6: return kModeIx;
    default:
      switch (reg) {
        case 0: return kModeAw;
        case 1: return kModeAl;
        case 2: return kModePcdi;
        case 3: return kModePcix;
        case 4: return kModeImm;
        default: return kModeNone;
      }
  }
}

// Immediate and PC-relative operands count as memory here, since they are read from the
// instruction stream. A test for a writable memory destination must therefore use
// m68kIsMemAlterable.
constexpr bool m68kIsMem(uint8_t m) { return m != kModeDn && m != kModeAn && m != kModeNone; }
// Addressing categories of the manual.
constexpr bool m68kIsData(uint8_t m) { return m != kModeAn && m != kModeNone; }
// Address registers pass this test. Instructions that may not write one need m68kIsDataAlterable,
// which also excludes kModeAn.
constexpr bool m68kIsAlterable(uint8_t m) { return m != kModePcdi && m != kModePcix && m != kModeImm && m != kModeNone; }
constexpr bool m68kIsDataAlterable(uint8_t m) { return m68kIsData(m) && m68kIsAlterable(m); }
constexpr bool m68kIsMemAlterable(uint8_t m) { return m68kIsMem(m) && m68kIsAlterable(m); }
// Control modes name an address without changing a register, so postincrement and predecrement are
// left out, as are immediates. MOVEM adds back the one stepping mode that each of its directions
// allows.
constexpr bool m68kIsControl(uint8_t m) {
  return m == kModeAi || m == kModeDi || m == kModeIx || m == kModeAw || m == kModeAl || m == kModePcdi || m == kModePcix;
}
constexpr bool m68kIsControlAlterable(uint8_t m) { return m68kIsControl(m) && m68kIsAlterable(m); }

// Guards for the handler templates (usable in `if constexpr`): the A7 byte modes exist only
// for bytes; a data-alterable destination of the given size.
constexpr bool m68kModeFitsSize(int size, int mode) { return (mode != kModePi7 && mode != kModePd7) || size == 1; }
constexpr bool m68kDataAlterableOfSize(int size, int mode) {
  return mode != kModeAn && mode != kModePcdi && mode != kModePcix && mode != kModeImm && mode != kModeNone &&
         m68kModeFitsSize(size, mode);
}

constexpr int m68kSizeField(uint32_t ss) { return ss == 0 ? 1 : ss == 1 ? 2 : ss == 2 ? 4 : 0; }

constexpr M68kInsn m68kInsn(uint8_t kind, int size = 0, uint8_t m1 = kModeNone, uint8_t m2 = kModeNone,
                            uint8_t cond = kCondNone) {
  M68kInsn r;
  r.kind = kind;
  r.size = static_cast<uint8_t>(size);
  r.m1 = m1;
  r.m2 = m2;
  r.cond = cond;
  return r;
}

constexpr M68kInsn m68kDecode(uint32_t op) {
  const uint32_t line = op >> 12;
  const uint32_t reg9 = (op >> 9) & 7;
  const uint32_t mode = (op >> 3) & 7;
  const uint32_t reg = op & 7;
  const uint32_t ss = (op >> 6) & 3;
  const bool bit8 = op & 0x100;
  const M68kInsn bad{};
  switch (line) {
    case 0x0: {
      // These six words look like immediate operations with an immediate destination (mode 7,
      // register 4). They must be matched before the general path, where m68kIsDataAlterable would
      // refuse them as illegal.
      switch (op) {
        case 0x003C: return m68kInsn(kInsOriCcr, 1);
        case 0x007C: return m68kInsn(kInsOriSr, 2);
        case 0x023C: return m68kInsn(kInsAndiCcr, 1);
        case 0x027C: return m68kInsn(kInsAndiSr, 2);
        case 0x0A3C: return m68kInsn(kInsEoriCcr, 1);
        case 0x0A7C: return m68kInsn(kInsEoriSr, 2);
        default: break;
      }
      if (bit8) {
        // A bit operation cannot act on an address register, so mode 1 is free to encode MOVEP.
        // The upper ss bit gives the direction and the lower one the size: 0x0188 has ss = 2, a
        // register-to-memory move of a word.
        if (mode == 1) return m68kInsn(ss & 2 ? kInsMovepR2M : kInsMovepM2R, ss & 1 ? 4 : 2);
        uint8_t m = m68kEaMode(mode, reg, 1);
        // BTST only reads its operand, so PC-relative and immediate operands are accepted. The
        // other three write the result back and need a data-alterable destination.
        if (ss == 0) {
          if (!m68kIsData(m)) return bad;
          // Bit operations work on all 32 bits of a data register but on a single byte in memory,
          // hence size 4 or 1. The mode was still looked up with size 1, so that the byte forms of
          // A7 are recognised.
          return m68kInsn(kInsBtstR, m == kModeDn ? 4 : 1, m);
        }
        if (!m68kIsDataAlterable(m)) return bad;
        const uint8_t k = ss == 1 ? kInsBchgR : ss == 2 ? kInsBclrR : kInsBsetR;
        return m68kInsn(k, m == kModeDn ? 4 : 1, m);
      }
      if (reg9 == 4) {  // static bit operations
        uint8_t m = m68kEaMode(mode, reg, 1);
        if (ss == 0) {
          // Unlike the register form above, a static BTST cannot test an immediate operand, though
          // PC-relative ones remain valid.
          if (!m68kIsData(m) || m == kModeImm) return bad;
          return m68kInsn(kInsBtstS, m == kModeDn ? 4 : 1, m);
        }
        if (!m68kIsDataAlterable(m)) return bad;
        const uint8_t k = ss == 1 ? kInsBchgS : ss == 2 ? kInsBclrS : kInsBsetS;
        return m68kInsn(k, m == kModeDn ? 4 : 1, m);
      }
      if (reg9 == 7 || ss == 3) return bad;
      {
        const int size = m68kSizeField(ss);
        uint8_t m = m68kEaMode(mode, reg, size);
        if (!m68kIsDataAlterable(m)) return bad;
        // Indexed by bits 11-9. The zeros at 4 and 7 are never read: 4 was handled as a static bit
        // operation and 7 was refused just above.
        constexpr uint8_t kinds[8] = {kInsOri, kInsAndi, kInsSubi, kInsAddi, 0, kInsEori, kInsCmpi, 0};
        return m68kInsn(kinds[reg9], size, m);
      }
    }
    case 0x1: case 0x2: case 0x3: {
      // MOVE has its own size code in the line number: 1 is byte, 3 is word and 2 is long.
      // m68kSizeField uses another order and cannot serve here.
      const int size = line == 1 ? 1 : line == 3 ? 2 : 4;
      uint8_t src = m68kEaMode(mode, reg, size);
      if (src == kModeNone || (size == 1 && src == kModeAn)) return bad;
      // The destination field of MOVE is reversed compared with the source: its mode is in bits
      // 8-6 and its register in bits 11-9. For 0x1EC0 this gives mode 3, register 7, and with byte
      // size the destination becomes kModePi7.
      const uint32_t dmode = (op >> 6) & 7;
      // An address register destination is a separate instruction, MOVEA, which leaves the
      // condition codes alone and has no byte form.
      if (dmode == 1) {
        if (size == 1) return bad;
        return m68kInsn(kInsMovea, size, src, kModeAn);
      }
      uint8_t dst = m68kEaMode(dmode, reg9, size);
      if (!m68kIsDataAlterable(dst)) return bad;
      return m68kInsn(kInsMove, size, src, dst);
    }
    case 0x4: {
      if (bit8) {
        uint8_t m = m68kEaMode(mode, reg, 2);
        if (ss == 3) return m68kIsControl(m) ? m68kInsn(kInsLea, 4, m, kModeAn) : bad;
        if (ss == 2) return m68kIsData(m) ? m68kInsn(kInsChk, 2, m) : bad;
        return bad;
      }
      switch (reg9) {
        case 0: case 1: case 2: case 3: {
          // The size code 3 turns these four slots into moves from and to the status register.
          // Reading SR writes the operand, so it must be data-alterable; loading CCR or SR only
          // reads it, so PC-relative and immediate sources are allowed too.
          if (ss == 3) {
            uint8_t m = m68kEaMode(mode, reg, 2);
            if (reg9 == 0) return m68kIsDataAlterable(m) ? m68kInsn(kInsMoveFromSr, 2, m) : bad;
            if (reg9 == 1) return bad;
            if (reg9 == 2) return m68kIsData(m) ? m68kInsn(kInsMoveToCcr, 2, m) : bad;
            return m68kIsData(m) ? m68kInsn(kInsMoveToSr, 2, m) : bad;
          }
          const int size = m68kSizeField(ss);
          uint8_t m = m68kEaMode(mode, reg, size);
          if (!m68kIsDataAlterable(m)) return bad;
          constexpr uint8_t kinds[4] = {kInsNegx, kInsClr, kInsNeg, kInsNot};
          return m68kInsn(kinds[reg9], size, m);
        }
        case 4: {
          if (ss == 0) {
            uint8_t m = m68kEaMode(mode, reg, 1);
            return m68kIsDataAlterable(m) ? m68kInsn(kInsNbcd, 1, m) : bad;
          }
          if (ss == 1) {
            // SWAP sits in the data register slot of PEA, which has no use for that mode because
            // it takes control modes only.
            if (mode == 0) return m68kInsn(kInsSwap, 4, kModeDn);
            uint8_t m = m68kEaMode(mode, reg, 4);
            return m68kIsControl(m) ? m68kInsn(kInsPea, 4, m) : bad;
          }
          // Here ss is 2 or 3, and its low bit selects word or long. EXT uses the data register
          // slot that MOVEM cannot, so it must be tested first.
          if (mode == 0) return m68kInsn(kInsExt, ss == 2 ? 2 : 4, kModeDn);
          uint8_t m = m68kEaMode(mode, reg, 2);
          // Storing registers allows predecrement but not postincrement, the way a push works. The
          // load form under case 6 is the mirror image: it takes postincrement, and also
          // PC-relative sources because it only reads.
          if (!(m68kIsControlAlterable(m) || m == kModePd)) return bad;
          return m68kInsn(kInsMovemR2M, ss == 2 ? 2 : 4, m);
        }
        case 5: {
          // This word would otherwise be read as TAS with an immediate operand and come out as
          // kInsIllegal. Its own kind keeps the official ILLEGAL instruction apart, with a table
          // time of 4 instead of 0.
          if (op == 0x4AFC) return m68kInsn(kInsIllegalOp);
          if (ss == 3) {
            uint8_t m = m68kEaMode(mode, reg, 1);
            return m68kIsDataAlterable(m) ? m68kInsn(kInsTas, 1, m) : bad;
          }
          const int size = m68kSizeField(ss);
          uint8_t m = m68kEaMode(mode, reg, size);
          return m68kIsDataAlterable(m) ? m68kInsn(kInsTst, size, m) : bad;
        }
        case 6: {
          if (ss < 2) return bad;
          uint8_t m = m68kEaMode(mode, reg, 2);
          if (!(m68kIsControl(m) || m == kModePi)) return bad;
          return m68kInsn(kInsMovemM2R, ss == 2 ? 2 : 4, m);
        }
        default: {
          if (ss == 1) {
            // The TRAP number and the register of LINK, UNLK and the USP moves lie in the low bits
            // and are not recorded, so each whole range maps to one kind.
            if (op >= 0x4E40 && op <= 0x4E4F) return m68kInsn(kInsTrap);
            if (op >= 0x4E50 && op <= 0x4E57) return m68kInsn(kInsLink);
            if (op >= 0x4E58 && op <= 0x4E5F) return m68kInsn(kInsUnlk);
            if (op >= 0x4E60 && op <= 0x4E67) return m68kInsn(kInsMoveToUsp);
            if (op >= 0x4E68 && op <= 0x4E6F) return m68kInsn(kInsMoveFromUsp);
            switch (op) {
              case 0x4E70: return m68kInsn(kInsReset);
              case 0x4E71: return m68kInsn(kInsNop);
              case 0x4E72: return m68kInsn(kInsStop);
              case 0x4E73: return m68kInsn(kInsRte);
              case 0x4E75: return m68kInsn(kInsRts);
              case 0x4E76: return m68kInsn(kInsTrapv);
              case 0x4E77: return m68kInsn(kInsRtr);
              default: return bad;
            }
          }
          if (ss == 0) return bad;
          uint8_t m = m68kEaMode(mode, reg, 4);
          if (!m68kIsControl(m)) return bad;
          return m68kInsn(ss == 2 ? kInsJsr : kInsJmp, 0, m);
        }
      }
    }
    case 0x5: {
      const uint8_t cond = static_cast<uint8_t>((op >> 8) & 15);
      if (ss == 3) {
        // Scc cannot write an address register, so mode 1 encodes DBcc, which counts in a data
        // register.
        if (mode == 1) return m68kInsn(kInsDbcc, 2, kModeDn, kModeNone, cond);
        uint8_t m = m68kEaMode(mode, reg, 1);
        return m68kIsDataAlterable(m) ? m68kInsn(kInsScc, 1, m, kModeNone, cond) : bad;
      }
      const int size = m68kSizeField(ss);
      uint8_t m = m68kEaMode(mode, reg, size);
      // ADDQ and SUBQ on an address register get their own kinds because they change the whole
      // register and no condition codes, whatever the size. The byte size does not exist for them.
      if (m == kModeAn) {
        if (size == 1) return bad;
        return m68kInsn(bit8 ? kInsSubqAn : kInsAddqAn, size, m);
      }
      if (!m68kIsDataAlterable(m)) return bad;
      return m68kInsn(bit8 ? kInsSubq : kInsAddq, size, m);
    }
    case 0x6: {
      const uint32_t cc = (op >> 8) & 15;
      // A zero displacement byte means that a 16-bit displacement follows. Any other value, 0xFF
      // included, is the displacement itself: 0x60FE is a BRA of size 1 that goes back by 2.
      const int size = (op & 0xFF) ? 1 : 2;
      // Conditions 0 and 1 mean true and false in Scc and DBcc. A branch has no need of "never",
      // so code 1 encodes BSR and code 0 is the unconditional BRA.
      if (cc == 0) return m68kInsn(kInsBra, size);
      if (cc == 1) return m68kInsn(kInsBsr, size);
      return m68kInsn(kInsBcc, size, kModeNone, kModeNone, static_cast<uint8_t>(cc));
    }
    case 0x7:
      return bit8 ? bad : m68kInsn(kInsMoveq, 4, kModeImm, kModeDn);
    case 0x8: case 0xC: {
      const bool isAnd = line == 0xC;
      if (ss == 3) {
        uint8_t m = m68kEaMode(mode, reg, 2);
        if (!m68kIsData(m)) return bad;
        if (isAnd) return m68kInsn(bit8 ? kInsMuls : kInsMulu, 2, m);
        return m68kInsn(bit8 ? kInsDivs : kInsDivu, 2, m);
      }
      const int size = m68kSizeField(ss);
      if (!bit8) {
        uint8_t m = m68kEaMode(mode, reg, size);
        if (!m68kIsData(m)) return bad;
        return m68kInsn(isAnd ? kInsAndEr : kInsOrEr, size, m, kModeDn);
      }
      // With bit 8 set the effective address is the destination, and AND and OR to a register
      // already have the form with bit 8 clear. Modes 0 and 1 are therefore reused for decimal
      // arithmetic and, in line C only, for EXG.
      if (mode <= 1) {
        if (ss == 0) {
          if (isAnd) return m68kInsn(mode ? kInsAbcdM : kInsAbcdR, 1, mode ? kModePd : kModeDn);
          return m68kInsn(mode ? kInsSbcdM : kInsSbcdR, 1, mode ? kModePd : kModeDn);
        }
        if (!isAnd) return bad;
        if (ss == 1) return m68kInsn(mode ? kInsExgAA : kInsExgDD, 4);
        if (mode == 1) return m68kInsn(kInsExgDA, 4);
        return bad;
      }
      uint8_t m = m68kEaMode(mode, reg, size);
      if (!m68kIsMemAlterable(m)) return bad;
      return m68kInsn(isAnd ? kInsAndRe : kInsOrRe, size, kModeDn, m);
    }
    case 0x9: case 0xD: {
      const bool add = line == 0xD;
      if (ss == 3) {
        // For the address register forms bit 8 is the size and not the direction, since ss = 3 is
        // already used to mark them. Any valid source mode is accepted, address registers and
        // immediates included.
        const int size = bit8 ? 4 : 2;
        uint8_t m = m68kEaMode(mode, reg, size);
        if (m == kModeNone) return bad;
        return m68kInsn(add ? kInsAdda : kInsSuba, size, m, kModeAn);
      }
      const int size = m68kSizeField(ss);
      if (!bit8) {
        uint8_t m = m68kEaMode(mode, reg, size);
        if (m == kModeNone || (size == 1 && m == kModeAn)) return bad;
        return m68kInsn(add ? kInsAddEr : kInsSubEr, size, m, kModeDn);
      }
      // ADDX and SUBX take the two register modes that a memory destination leaves free. They must
      // be caught before the general path, where m68kIsMemAlterable would refuse mode 0 and mode
      // 1.
      if (mode == 0) return m68kInsn(add ? kInsAddxR : kInsSubxR, size, kModeDn, kModeDn);
      if (mode == 1) {
        // Byte memory forms through A7 step 2: m1 for Ay, m2 for Ax.
        uint8_t my = (size == 1 && reg == 7) ? kModePd7 : kModePd;
        uint8_t mx = (size == 1 && reg9 == 7) ? kModePd7 : kModePd;
        return m68kInsn(add ? kInsAddxM : kInsSubxM, size, my, mx);
      }
      uint8_t m = m68kEaMode(mode, reg, size);
      if (!m68kIsMemAlterable(m)) return bad;
      return m68kInsn(add ? kInsAddRe : kInsSubRe, size, kModeDn, m);
    }
    case 0xB: {
      if (ss == 3) {
        const int size = bit8 ? 4 : 2;
        uint8_t m = m68kEaMode(mode, reg, size);
        if (m == kModeNone) return bad;
        return m68kInsn(kInsCmpa, size, m, kModeAn);
      }
      const int size = m68kSizeField(ss);
      if (!bit8) {
        uint8_t m = m68kEaMode(mode, reg, size);
        if (m == kModeNone || (size == 1 && m == kModeAn)) return bad;
        return m68kInsn(kInsCmp, size, m, kModeDn);
      }
      // Mode 1 is CMPM, which steps both pointers upwards, so each side needs its own check for a
      // byte access through A7.
      if (mode == 1) {
        uint8_t my = (size == 1 && reg == 7) ? kModePi7 : kModePi;
        uint8_t mx = (size == 1 && reg9 == 7) ? kModePi7 : kModePi;
        return m68kInsn(kInsCmpm, size, my, mx);
      }
      uint8_t m = m68kEaMode(mode, reg, size);
      // EOR has no form with a memory source, so a data register destination is encoded here. That
      // is why the test is data-alterable, where AND and OR demand memory.
      if (!m68kIsDataAlterable(m)) return bad;
      return m68kInsn(kInsEor, size, kModeDn, m);
    }
    case 0xA: return m68kInsn(kInsLineA);
    case 0xE: {
      // The shift type moves with the form: bits 10-9 for a memory operand, bits 4-3 for a
      // register. 0xE3D0 has ss = 3 and type 1 with bit 8 set, a left logical shift of the word at
      // (A0); 0xE548 finds the same type 1 in bits 4-3.
      const uint8_t type = static_cast<uint8_t>(ss == 3 ? (op >> 9) & 3 : (op >> 3) & 3);
      const uint8_t left = bit8 ? 1 : 0;
      if (ss == 3) {
        if (op & 0x800) return bad;
        uint8_t m = m68kEaMode(mode, reg, 2);
        if (!m68kIsMemAlterable(m)) return bad;
        return m68kInsn(kInsShiftMem, 2, m, left, type);
      }
      return m68kInsn(op & 0x20 ? kInsShiftReg : kInsShiftImm, m68kSizeField(ss), kModeDn, left, type);
    }
    default: return m68kInsn(kInsLineF);
  }
}

// Effective-address calculation time in processor cycles (byte/word, or long).
constexpr int m68kEaCycles(uint8_t m, int size) {
  const bool l = size == 4;
  switch (m) {
    case kModeAi: case kModePi: case kModePi7: return l ? 8 : 4;
    case kModePd: case kModePd7: return l ? 10 : 6;
    case kModeDi: case kModePcdi: case kModeAw: return l ? 12 : 8;
    case kModeIx: case kModePcix: return l ? 14 : 10;
    case kModeAl: return l ? 16 : 12;
    case kModeImm: return l ? 8 : 4;
    default: return 0;
  }
}

// Destination write time of MOVE (the manual's MOVE tables).
constexpr int m68kMoveDstCycles(uint8_t m, int size) {
  const bool l = size == 4;
  switch (m) {
    case kModeAi: case kModePi: case kModePi7: case kModePd: case kModePd7: return l ? 8 : 4;
    case kModeDi: case kModeAw: return l ? 12 : 8;
    case kModeIx: return l ? 14 : 10;
    case kModeAl: return l ? 16 : 12;
    default: return 0;
  }
}

// Control-mode times of JMP, JSR, LEA, PEA.
constexpr int m68kControlCycles(uint8_t m, int ai, int di, int ix, int aw, int al) {
  switch (m) {
    case kModeAi: return ai;
    case kModeDi: case kModePcdi: return di;
    case kModeIx: case kModePcix: return ix;
    case kModeAw: return aw;
    case kModeAl: return al;
    default: return 0;
  }
}

// Fixed time in processor cycles. Variable-time instructions hold the base their handler
// corrects: Bcc/BRA taken 10, DBcc condition true 12, Scc Dn false 4 (ST 6), register
// shifts count 0, MUL/DIV the source's address time alone, MOVEM without registers,
// CHK without the trap, RESET 0, illegal opcodes 0 (ILLEGAL itself and lines A/F 4).
constexpr int m68kDecodeCycles(const M68kInsn& in) {
  const int s = in.size;
  const bool l = s == 4;
  const bool reg = in.m1 == kModeDn || in.m1 == kModeAn;
  switch (in.kind) {
    case kInsIllegal: return 0;
    case kInsIllegalOp: case kInsLineA: case kInsLineF: return 4;
    case kInsOriCcr: case kInsAndiCcr: case kInsEoriCcr: case kInsOriSr: case kInsAndiSr: case kInsEoriSr: return 20;
    case kInsMoveToSr: case kInsMoveToCcr: return 12 + m68kEaCycles(in.m1, 2);
    case kInsMoveFromSr: return in.m1 == kModeDn ? 6 : 8 + m68kEaCycles(in.m1, 2);
    case kInsMoveToUsp: case kInsMoveFromUsp: return 4;
    case kInsTrap: case kInsTrapv: return 4;
    case kInsChk: return 10 + m68kEaCycles(in.m1, 2);
    case kInsRte: case kInsRtr: return 20;
    case kInsReset: return 0;
    case kInsStop: case kInsNop: return 4;
    case kInsMove: return 4 + m68kEaCycles(in.m1, s) + m68kMoveDstCycles(in.m2, s);
    case kInsMovea: return 4 + m68kEaCycles(in.m1, s);
    case kInsMoveq: return 4;
    case kInsAddEr: case kInsSubEr: case kInsAndEr: case kInsOrEr:
      if (!l) return 4 + m68kEaCycles(in.m1, s);
      // The conditional covers the whole "register or immediate" test, then the address time is
      // added. ADD.L D0,D1 takes 8 + 0 = 8, ADD.L (A0),D1 takes 6 + 8 = 14, and an immediate long
      // source takes 8 + 8 = 16.
      return (reg || in.m1 == kModeImm ? 8 : 6) + m68kEaCycles(in.m1, s);
    case kInsAddRe: case kInsSubRe: case kInsAndRe: case kInsOrRe:
      // The address time must come from m2 here: m1 is the data register source and would add 0.
      return (l ? 12 : 8) + m68kEaCycles(in.m2, s);
    case kInsEor:
      if (in.m2 == kModeDn) return l ? 8 : 4;
      return (l ? 12 : 8) + m68kEaCycles(in.m2, s);
    case kInsAdda: case kInsSuba:
      // The word form is slower than a word ADD because the source is sign-extended and the full
      // 32-bit address register is changed.
      if (!l) return 8 + m68kEaCycles(in.m1, s);
      return (reg || in.m1 == kModeImm ? 8 : 6) + m68kEaCycles(in.m1, s);
    case kInsCmpa: return 6 + m68kEaCycles(in.m1, s);
    case kInsCmp: return (l ? 6 : 4) + m68kEaCycles(in.m1, s);
    case kInsAddi: case kInsSubi: case kInsOri: case kInsEori: case kInsAndi:
      if (in.m1 == kModeDn) return l ? (in.kind == kInsAndi ? 14 : 16) : 8;
      // The base already includes fetching the immediate; only the destination in m1 is added.
      // ORI.L to (A0) takes 20 + 8 = 28 cycles.
      return (l ? 20 : 12) + m68kEaCycles(in.m1, s);
    case kInsCmpi:
      if (in.m1 == kModeDn) return l ? 14 : 8;
      // Cheaper than the other immediate operations on a long in memory, 12 against 20, because a
      // comparison writes nothing back.
      return (l ? 12 : 8) + m68kEaCycles(in.m1, s);
    case kInsAddq: case kInsSubq:
      if (in.m1 == kModeDn) return l ? 8 : 4;
      return (l ? 12 : 8) + m68kEaCycles(in.m1, s);
    case kInsAddqAn: case kInsSubqAn: return 8;
    case kInsAddxR: case kInsSubxR: return l ? 8 : 4;
    // Both predecrement accesses and the write are included, so no address time is added for m1 or
    // m2.
    case kInsAddxM: case kInsSubxM: return l ? 30 : 18;
    case kInsCmpm: return l ? 20 : 12;
    case kInsNeg: case kInsNegx: case kInsNot: case kInsClr:
      if (in.m1 == kModeDn) return l ? 6 : 4;
      return (l ? 12 : 8) + m68kEaCycles(in.m1, s);
    case kInsTst: return 4 + m68kEaCycles(in.m1, s);
    case kInsTas: return in.m1 == kModeDn ? 4 : 14 + m68kEaCycles(in.m1, 1);
    case kInsNbcd: return in.m1 == kModeDn ? 6 : 8 + m68kEaCycles(in.m1, 1);
    case kInsBcc: case kInsBra: return 10;
    case kInsBsr: return 18;
    case kInsDbcc: return 12;
    case kInsScc:
      if (in.m1 == kModeDn) return in.cond == kCondT ? 6 : 4;
      return 8 + m68kEaCycles(in.m1, 1);
    case kInsJmp: return m68kControlCycles(in.m1, 8, 10, 14, 10, 12);
    case kInsJsr: return m68kControlCycles(in.m1, 16, 18, 22, 18, 20);
    case kInsLea: return m68kControlCycles(in.m1, 4, 8, 12, 8, 12);
    case kInsPea: return m68kControlCycles(in.m1, 12, 16, 20, 16, 20);
    case kInsRts: return 16;
    case kInsMulu: case kInsMuls: case kInsDivu: case kInsDivs: return m68kEaCycles(in.m1, 2);
    case kInsBtstR:
      if (in.m1 == kModeDn) return 6;
      // An immediate operand needs its own case, as the general formula below would give 4 + 4 = 8
      // instead of 10.
      if (in.m1 == kModeImm) return 10;
      return 4 + m68kEaCycles(in.m1, 1);
    case kInsBtstS: return in.m1 == kModeDn ? 10 : 8 + m68kEaCycles(in.m1, 1);
    case kInsBchgR: case kInsBsetR: return in.m1 == kModeDn ? 8 : 8 + m68kEaCycles(in.m1, 1);
    case kInsBclrR: return in.m1 == kModeDn ? 10 : 8 + m68kEaCycles(in.m1, 1);
    case kInsBchgS: case kInsBsetS: return in.m1 == kModeDn ? 12 : 12 + m68kEaCycles(in.m1, 1);
    case kInsBclrS: return in.m1 == kModeDn ? 14 : 12 + m68kEaCycles(in.m1, 1);
    case kInsShiftImm: case kInsShiftReg: return l ? 8 : 6;
    case kInsShiftMem: return 8 + m68kEaCycles(in.m1, 2);
    case kInsAbcdR: case kInsSbcdR: return 6;
    case kInsAbcdM: case kInsSbcdM: return 18;
    // m68kControlCycles returns 0 for predecrement, so the 8 is added separately. The load below
    // costs 4 more in each control mode, and its postincrement case is chosen before the call for
    // the same reason.
    case kInsMovemR2M: return m68kControlCycles(in.m1, 8, 12, 14, 12, 16) + (in.m1 == kModePd ? 8 : 0);
    case kInsMovemM2R: return in.m1 == kModePi ? 12 : m68kControlCycles(in.m1, 12, 16, 18, 16, 20);
    case kInsMovepR2M: case kInsMovepM2R: return l ? 24 : 16;
    case kInsExgDD: case kInsExgAA: case kInsExgDA: return 6;
    case kInsSwap: case kInsExt: return 4;
    case kInsLink: return 16;
    case kInsUnlk: return 12;
    default: return 0;
  }
}

}  // namespace emu
