// Conformance runner over the 68000 single-step vector files.
//
// Index
//   [SECTION] Bounds-checked reader
//   [SECTION] Flat memory
//   [SECTION] One test
//   [SECTION] Classification
//   [SECTION] One file
#include "tools/m68ktest/m68k_conformance.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "emulator/m68k/m68k_decode.h"
#include "emulator/m68k/m68k_internal.h"

namespace emu {

namespace {

// [SECTION] Bounds-checked reader

struct ConfReader {
  const uint8_t* p = nullptr;
  size_t n = 0;
  size_t pos = 0;
  bool ok = true;

  bool need(size_t k) {
    if (!ok || k > n - pos) ok = false;
    return ok;
  }
  uint32_t u32() {
    if (!need(4)) return 0;
    uint32_t v;
    std::memcpy(&v, p + pos, 4);
    pos += 4;
    return v;
  }
  uint16_t u16() {
    if (!need(2)) return 0;
    uint16_t v;
    std::memcpy(&v, p + pos, 2);
    pos += 2;
    return v;
  }
  // A block: u32 byte count (header included) and u32 magic. Returns a reader over the
  // block's body and moves past the block.
  ConfReader block(uint32_t magic) {
    ConfReader r;
    const size_t start = pos;
    const uint32_t bytes = u32();
    const uint32_t m = u32();
    if (!ok || m != magic || bytes < 8 || bytes > n - start) {
      ok = false;
      r.ok = false;
      return r;
    }
    r.p = p + start + 8;
    r.n = bytes - 8;
    pos = start + bytes;
    return r;
  }
};

constexpr uint32_t kFileMagic = 0x1A3F5D71;
constexpr uint32_t kTestMagic = 0xABC12367;
constexpr uint32_t kNameMagic = 0x89ABCDEF;
constexpr uint32_t kStateMagic = 0x01234567;
constexpr uint32_t kTxnMagic = 0x456789AB;

struct ConfState {
  uint32_t d[8], a[7], usp, ssp, sr, pc;
  uint32_t prefetch[2];
  std::vector<std::pair<uint32_t, uint16_t>> ram;
};

bool readState(ConfReader& outer, ConfState& s) {
  ConfReader r = outer.block(kStateMagic);
  for (auto& v : s.d) v = r.u32();
  for (auto& v : s.a) v = r.u32();
  s.usp = r.u32();
  s.ssp = r.u32();
  s.sr = r.u32();
  s.pc = r.u32();
  s.prefetch[0] = r.u32();
  s.prefetch[1] = r.u32();
  const uint32_t count = r.u32();
  // 6 bytes per entry; checked against what is left before reserving anything.
  if (!r.ok || static_cast<uint64_t>(count) * 6 > r.n - r.pos) return false;
  s.ram.clear();
  s.ram.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t addr = r.u32();
    const uint16_t w = r.u16();
    s.ram.emplace_back(addr & 0xFFFFFE, w);
  }
  return r.ok && outer.ok;
}

// [SECTION] Flat memory

std::unique_ptr<uint8_t[]> g_mem;

void confMapMemory() {
  if (!g_mem) g_mem.reset(new uint8_t[1u << 24]());
  for (uint32_t b = 0; b < 256; ++b) m68kMemoryMap[b] = M68kMemoryMapEntry{g_mem.get() + (b << 16), nullptr, nullptr, nullptr, nullptr};
}

inline void memPut(uint32_t addr, uint16_t w) { std::memcpy(g_mem.get() + (addr & 0xFFFFFE), &w, 2); }
inline uint16_t memGet(uint32_t addr) {
  uint16_t w;
  std::memcpy(&w, g_mem.get() + (addr & 0xFFFFFE), 2);
  return w;
}

// [SECTION] One test

struct ConfOutcome {
  bool regs = true, sr = true, pc = true, ram = true, time = true;
  uint32_t srDiff = 0;
  bool ourAddressError = false, ourHalt = false;
  std::string detail;
};

void note(ConfOutcome& o, const char* what, uint32_t exp, uint32_t got) {
  if (o.detail.size() > 200) return;
  char buf[80];
  std::snprintf(buf, sizeof buf, " %s exp %08X got %08X", what, exp, got);
  o.detail += buf;
}

ConfOutcome runOne(const ConfState& in, const ConfState& out, uint32_t totalCycles) {
  ConfOutcome o;
  std::memset(&m68k, 0, sizeof m68k);
  m68kInit();
  m68k.addressErrorEnable = 1;
  irqDelayGuard = 0;
  for (int i = 0; i < 8; ++i) m68k.d[i] = in.d[i];
  for (int i = 0; i < 7; ++i) m68k.a[i] = in.a[i];
  m68k.flagS = 0;
  m68k.a[7] = in.usp;
  m68k.sp[4] = in.ssp;
  m68kSetSr(in.sr);
  for (const auto& [addr, w] : in.ram) memPut(addr, static_cast<uint16_t>(w));
  memPut(in.pc - 4, static_cast<uint16_t>(in.prefetch[0]));
  memPut(in.pc - 2, static_cast<uint16_t>(in.prefetch[1]));
  m68k.pc = in.pc - 4;
  m68k.cycles = 1000;
  m68kRun(1001);

  o.ourAddressError = m68k.runMode == 1;
  o.ourHalt = (m68k.stopped & 2) != 0;
  const bool s = m68k.flagS != 0;
  const uint32_t usp = s ? m68k.sp[0] : m68k.a[7];
  const uint32_t ssp = s ? m68k.a[7] : m68k.sp[4];
  static const char* const kD[8] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
  static const char* const kA[7] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6"};
  for (int i = 0; i < 8; ++i)
    if (m68k.d[i] != out.d[i]) o.regs = false, note(o, kD[i], out.d[i], m68k.d[i]);
  for (int i = 0; i < 7; ++i)
    if (m68k.a[i] != out.a[i]) o.regs = false, note(o, kA[i], out.a[i], m68k.a[i]);
  if (usp != out.usp) o.regs = false, note(o, "USP", out.usp, usp);
  if (ssp != out.ssp) o.regs = false, note(o, "SSP", out.ssp, ssp);
  const uint32_t sr = m68kGetSr();
  if (sr != out.sr) o.sr = false, o.srDiff = sr ^ out.sr, note(o, "SR", out.sr, sr);
  // A stopped processor prefetches nothing more and ends the run at its target; what is
  // compared is the pc after STOP and the STOP's own table time.
  const bool stopped = (m68k.stopped & 1) != 0;
  const uint32_t pcSeen = stopped ? m68k.pc : m68k.pc + 4;
  if (pcSeen != out.pc) o.pc = false, note(o, "PC", out.pc, pcSeen);
  for (const auto& [addr, w] : out.ram) {
    const uint16_t got = memGet(addr);
    if (got != w) {
      o.ram = false;
      char what[24];
      std::snprintf(what, sizeof what, "[%06X]", addr);
      note(o, what, w, got);
    }
  }
  const uint32_t clocks = stopped ? m68kCycleTable[m68k.ir & 0xFFFF] : m68k.cycles - 1000;
  if (clocks != totalCycles * 7) o.time = false, note(o, "clocks", totalCycles * 7, clocks);
  return o;
}

void clearMemory(const ConfState& in, const ConfState& out) {
  for (const auto& [addr, w] : in.ram) memPut(addr, 0);
  for (const auto& [addr, w] : out.ram) memPut(addr, 0);
  memPut(in.pc - 4, 0);
  memPut(in.pc - 2, 0);
  // Whatever the core wrote outside the listed words (a frame on a stack the vectors do not
  // list, for example) is cleared through its final stack pointers.
  for (uint32_t sp : {m68k.a[7], m68k.sp[0], m68k.sp[4]})
    for (uint32_t k = 0; k < 16; k += 2) memPut(sp + k, 0);
}

// [SECTION] Classification

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Expected word at addr in the final RAM list, or -1.
int32_t finalWord(const ConfState& out, uint32_t addr) {
  for (const auto& [a, w] : out.ram)
    if (a == (addr & 0xFFFFFE)) return w;
  return -1;
}

// Long word in the initial RAM list at addr, or -1 when either half is missing.
int64_t initialLong(const ConfState& in, uint32_t addr) {
  int32_t hi = -1, lo = -1;
  for (const auto& [a, w] : in.ram) {
    if (a == addr) hi = w;
    if (a == addr + 2) lo = w;
  }
  return hi < 0 || lo < 0 ? -1 : (static_cast<int64_t>(hi) << 16) | lo;
}

// The exception vector the expected state continued at (its handler address is final pc
// less the two prefetched words), or -1.
int expectedVector(const ConfState& in, const ConfState& out) {
  for (int v = 2; v < 48; ++v) {
    const int64_t target = initialLong(in, 4u * v);
    if (target >= 0 && static_cast<uint32_t>(target) == out.pc - 4) return v;
  }
  return -1;
}

enum FrameVerdict { kFrameDiffers, kFrameAgrees, kFrameCcrOnly, kFrameProgram };

// Data address error on both sides: compares only what the frames are guaranteed to share
// (vector, S and T, access address, function code, R/W, opcode and SR).
FrameVerdict addressFrameAgrees(const ConfState& in, const ConfState& out) {
  if (m68k.pc + 4 != out.pc) return kFrameDiffers;
  if ((m68kGetSr() & 0xA000) != (out.sr & 0xA000)) return kFrameDiffers;
  const uint32_t ours = m68k.a[7];
  const uint32_t theirs = out.ssp;
  auto exp = [&](uint32_t off) { return finalWord(out, theirs + off); };
  auto got = [&](uint32_t off) { return static_cast<int32_t>(memGet(ours + off)); };
  const uint32_t op = in.prefetch[0] & 0xFFFF;
  const M68kInsn insn = m68kDecode(op);
  // Instructions that write without reading first: the processor faults on the read it
  // makes anyway, this core on its write.
  const bool noReadFirst = insn.kind == kInsMoveFromSr || insn.kind == kInsClr || insn.kind == kInsScc;
  const int32_t rwMask = noReadFirst ? 0x07 : 0x17;
  if (exp(0) < 0) return kFrameDiffers;
  // A program-space fault (function code 2 or 6): an odd PC-relative operand, which this
  // core reads without a check, so it faulted later or elsewhere.
  if ((exp(0) & 3) == 2) return kFrameProgram;
  if ((exp(0) & rwMask) != (got(0) & rwMask)) return kFrameDiffers;
  const uint32_t expAddr = (static_cast<uint32_t>(exp(2)) << 16) | static_cast<uint32_t>(exp(4));
  const uint32_t gotAddr = (static_cast<uint32_t>(got(2)) << 16) | static_cast<uint32_t>(got(4));
  // A long through -(An): the processor touches the word at +2 first and reports that one.
  const bool longPredec = expAddr == gotAddr + 2 && m68k.faultAddress == gotAddr;
  if (exp(2) < 0 || exp(4) < 0 || (expAddr != gotAddr && !longPredec)) return kFrameDiffers;
  // MOVE to -(An): the processor has fetched the next opcode before its write, and the
  // frame shows that word; this core shows the MOVE itself.
  const bool moveToPd = (insn.kind == kInsMove) && (insn.m2 == kModePd || insn.m2 == kModePd7);
  if (exp(6) != got(6) && !moveToPd) return kFrameDiffers;
  if (exp(8) < 0) return kFrameDiffers;
  if (exp(8) != got(8)) return (exp(8) & 0xFF00) == (got(8) & 0xFF00) ? kFrameCcrOnly : kFrameDiffers;
  return kFrameAgrees;
}

bool hasPcRelative(uint32_t op) {
  const M68kInsn insn = m68kDecode(op);
  return insn.m1 == kModePcdi || insn.m1 == kModePcix || insn.m2 == kModePcdi || insn.m2 == kModePcix;
}

int classify(const std::string& family, const ConfState& in, const ConfState& out, const ConfOutcome& o) {
  const int vec = expectedVector(in, out);
  const uint32_t op = in.prefetch[0] & 0xFFFF;
  if ((in.sr & 0x8000) && vec == 9) return kConfTrace;
  if (o.ourHalt) return kConfDoubleFault;
  if (o.ourAddressError) {
    switch (addressFrameAgrees(in, out)) {
      case kFrameAgrees: return kConfAddressFrame;
      case kFrameCcrOnly: return kConfUndocFlags;
      case kFrameProgram: return kConfOddProgram;
      default: return kConfShouldMatch;
    }
  }
  // The processor faults on odd program addresses (an odd pc, a PC-relative operand at an
  // odd address); this core never checks them.
  if ((m68k.pc & 1) || (vec == 3 && hasPcRelative(op))) return kConfOddProgram;
  const bool onlyTime = o.regs && o.sr && o.pc && o.ram && !o.time;
  if (family == "TAS" && o.regs && o.sr && o.pc) return kConfTasNoWrite;
  if ((family == "BCHG" || family == "BCLR" || family == "BSET") && ((op >> 3) & 7) == 0 && onlyTime)
    return kConfBitRegTime;
  if (onlyTime && vec >= 4) return kConfExceptionTime;
  if (onlyTime && (op & 0xFFF8) == 0x0280) return kConfAndiLongTime;
  // LINK A7: only the pushed long differs (the processor stores A7 from before the step).
  if (op == 0x4E57 && o.regs && o.sr && o.pc && o.time && !o.ram) return kConfLinkA7;
  if (o.regs && o.pc && o.ram && o.time && !o.sr) {
    uint32_t undefinedBits = 0;
    if (family == "CHK") undefinedBits = 0x0F;
    else if (startsWith(family, "DIV")) undefinedBits = 0x0C;
    else if (family == "ABCD" || family == "SBCD" || family == "NBCD") undefinedBits = 0x0A;
    if (o.srDiff && (o.srDiff & ~undefinedBits) == 0) return kConfUndocFlags;
  }
  return kConfShouldMatch;
}

// Every refusal of a vector file ends here, so one breakpoint catches each bad file.
[[gnu::cold, gnu::noinline]] void confCorrupt(std::string& error, std::string why) { error = std::move(why); }

std::vector<uint8_t> inflateFile(const std::string& path, std::string& error) {
  std::vector<uint8_t> data;
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) {
    confCorrupt(error, "cannot open");
    return data;
  }
  uint8_t buf[1 << 16];
  for (;;) {
    const int k = gzread(f, buf, sizeof buf);
    if (k < 0) {
      confCorrupt(error, "bad gzip data");
      break;
    }
    if (k == 0) break;
    if (data.size() + static_cast<size_t>(k) > (512u << 20)) {
      confCorrupt(error, "inflated file larger than 512 MB");
      break;
    }
    data.insert(data.end(), buf, buf + k);
  }
  gzclose(f);
  return data;
}

}  // namespace

const char* m68kConfClassName(int c) {
  static const char* const kNames[kConfClassCount] = {"should-match", "odd-pc", "address-frame", "tas-no-write",
                                                      "bit-reg-time", "exception-time", "undoc-flags", "trace",
                                                      "double-fault", "andi-long-time", "link-a7"};
  return c >= 0 && c < kConfClassCount ? kNames[c] : "?";
}

// [SECTION] One file

M68kConfFileResult m68kConfRunFile(const std::string& path, uint32_t keepFailures) {
  M68kConfFileResult r;
  const size_t slash = path.find_last_of('/');
  r.file = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = r.file.find(".json.bin");
  const std::string family = r.file.substr(0, r.file.find('.') == dot ? dot : r.file.find('.'));
  std::vector<uint8_t> data = inflateFile(path, r.error);
  if (!r.error.empty()) return r;
  ConfReader fr{data.data(), data.size()};
  if (fr.u32() != kFileMagic) {
    confCorrupt(r.error, "not a vector file (magic)");
    return r;
  }
  const uint32_t count = fr.u32();
  confMapMemory();
  ConfState in, out;
  for (uint32_t t = 0; t < count; ++t) {
    ConfReader tr = fr.block(kTestMagic);
    ConfReader nr = tr.block(kNameMagic);
    const uint32_t len = nr.u32();
    std::string name;
    if (nr.need(len)) name.assign(reinterpret_cast<const char*>(nr.p + nr.pos), len);
    const bool states = readState(tr, in) && readState(tr, out);
    ConfReader xr = tr.block(kTxnMagic);
    const uint32_t total = xr.u32();
    if (!fr.ok || !tr.ok || !nr.ok || !states || !xr.ok) {
      confCorrupt(r.error, "truncated or malformed test " + std::to_string(t));
      return r;
    }
    ++r.tests;
    const ConfOutcome o = runOne(in, out, total);
    if (o.regs && o.sr && o.pc && o.ram && o.time) {
      ++r.passed;
    } else {
      const int c = classify(family, in, out, o);
      ++r.failed[c];
      if (c == kConfShouldMatch && r.firstFailures.size() < keepFailures) r.firstFailures.push_back(name + ":" + o.detail);
    }
    clearMemory(in, out);
  }
  return r;
}

std::string m68kConfFormat(const M68kConfFileResult& r) {
  std::string s = r.file + ": ";
  if (!r.error.empty()) return s + "error: " + r.error;
  s += std::to_string(r.tests) + " tests, " + std::to_string(r.passed) + " passed";
  for (int c = 0; c < kConfClassCount; ++c) {
    if (r.failed[c]) s += std::string(", ") + m68kConfClassName(c) + " " + std::to_string(r.failed[c]);
  }
  return s;
}

}  // namespace emu
