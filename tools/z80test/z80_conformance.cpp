// Conformance runner core: reading vector files, running one instruction, classing failures.

#include "tools/z80test/z80_conformance.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "emulator/console/z80/z80_internal.h"
#include "tools/z80test/z80_flat_ram.h"

namespace z80conf {

namespace {

using nlohmann::json;
using emu::z80State;
using emu::Z80State;

// A vector file is a few hundred KB; anything past this is not one of ours.
constexpr size_t kMaxInflated = 64u << 20;

// Every refusal of a vector file ends here, so one breakpoint catches each bad file.
[[gnu::cold, gnu::noinline]] void confCorrupt(std::string& error, const char* why) { error = why; }

// Appends the inflated text to out chunk by chunk and closes f on each way out. A file that is not
// gzip is passed through unchanged by zlib, so plain JSON text loads as well. On failure out can
// hold a partial text, which the caller drops.
bool readGz(const std::string& path, std::string& out, std::string& error) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) {
    confCorrupt(error, "cannot open");
    return false;
  }
  char buf[1 << 16];
  for (;;) {
    int n = gzread(f, buf, sizeof buf);
    if (n < 0) {
      confCorrupt(error, "bad gzip data");
      gzclose(f);
      return false;
    }
    if (n == 0) break;
    if (out.size() + size_t(n) > kMaxInflated) {
      confCorrupt(error, "inflated size over limit");
      gzclose(f);
      return false;
    }
    out.append(buf, size_t(n));
  }
  gzclose(f);
  return true;
}

// A reference to the RAM that attach wires to the core, so a byte poked here is what the core
// fetches and reads. The array type is kept, which makes sizeof gMem 65536 for the memset in
// z80ConfRunFile.
uint8_t (&gMem)[65536] = z80flat::ram;
// Port traffic: reads answered from the vector in order, writes recorded.
struct PortEvent {
  uint16_t port;
  uint8_t value;
};
std::deque<PortEvent> gPortReads;  // expected reads, in order
std::vector<PortEvent> gPortWrites;
bool gPortReadBad = false;          // a read at another port than listed, or one too many

// Takes the front entry even when the port differs, so later reads stay lined up with the list;
// the flag alone records the mismatch. An extra read gets 0xFF.
uint8_t portRead(uint16_t p) {
  if (gPortReads.empty()) {
    gPortReadBad = true;
    return 0xFF;
  }
  PortEvent e = gPortReads.front();
  gPortReads.pop_front();
  if (e.port != p) gPortReadBad = true;
  return e.value;
}
void portWrite(uint16_t p, uint8_t v) { gPortWrites.push_back({p, v}); }

// Range-checked field access; false when absent, of the wrong type or out of range.
bool getU(const json& o, const char* key, uint32_t max, uint32_t& out) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number_unsigned()) return false;
  // Read at 64 bits before the range check: cut to 32 bits first, 4294967296 would become 0 and
  // pass.
  uint64_t v = it->get<uint64_t>();
  if (v > max) return false;
  out = uint32_t(v);
  return true;
}

// readRegs and the comparison in z80ConfRunFile walk these fields as an array from pc, so each
// must stay a uint32_t and keep the order of kRegNames and kRegMax. A field's index is also its
// bit in diffMask: pc 0, f 3, wz 13.
struct Regs {
  uint32_t pc, sp, a, f, b, c, d, e, h, l, i, r, ei, wz, ix, iy, af2, bc2, de2, hl2, im, iff1, iff2;
};

constexpr const char* kRegNames[] = {"pc", "sp", "a", "f", "b", "c", "d", "e", "h", "l", "i", "r",
                                     "ei", "wz", "ix", "iy", "af_", "bc_", "de_", "hl_", "im", "iff1", "iff2"};
// Highest value accepted per register, in field order. The assert below ties only the names to
// Regs, so a new register needs its entry added here by hand.
constexpr uint32_t kRegMax[] = {0xFFFF, 0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                1, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 2, 1, 1};
constexpr int kRegCount = int(sizeof kRegNames / sizeof kRegNames[0]);
static_assert(sizeof(Regs) == kRegCount * sizeof(uint32_t), "one name per register");

bool readRegs(const json& o, Regs& r) {
  uint32_t* p = &r.pc;
  for (int k = 0; k < kRegCount; ++k)
    if (!getU(o, kRegNames[k], kRegMax[k], p[k])) return false;
  return true;
}

bool readRam(const json& o, std::vector<std::pair<uint16_t, uint8_t>>& ram) {
  auto it = o.find("ram");
  if (it == o.end() || !it->is_array()) return false;
  for (const json& cell : *it) {
    if (!cell.is_array() || cell.size() != 2 || !cell[0].is_number_unsigned() || !cell[1].is_number_unsigned())
      return false;
    uint64_t a = cell[0].get<uint64_t>(), v = cell[1].get<uint64_t>();
    if (a > 0xFFFF || v > 0xFF) return false;
    ram.push_back({uint16_t(a), uint8_t(v)});
  }
  return true;
}

// Joins the vector's 8-bit halves into the core's pairs (a 0x12 and f 0x34 give af 0x1234). Runs
// before each vector, so it must set all state that one instruction could carry over into the next
// test.
void setState(const Regs& r) {
  Z80State& s = z80State;
  s.pc = r.pc;
  s.sp = r.sp;
  s.af = (r.a << 8) | r.f;
  s.bc = (r.b << 8) | r.c;
  s.de = (r.d << 8) | r.e;
  s.hl = (r.h << 8) | r.l;
  s.ix = r.ix;
  s.iy = r.iy;
  s.wz = r.wz;
  s.af2 = r.af2;
  s.bc2 = r.bc2;
  s.de2 = r.de2;
  s.hl2 = r.hl2;
  s.i = uint8_t(r.i);
  s.r = uint8_t(r.r);
  // Bit 7 of R is held apart here, and getState takes it from r2 and the low seven bits from s.r.
  // Starting from 0x7F, a step of s.r to 0x80 thus reads back as 0x00, not 0x80.
  s.r2 = uint8_t(r.r & 0x80);
  s.im = uint8_t(r.im);
  s.iff1 = uint8_t(r.iff1);
  s.iff2 = uint8_t(r.iff2);
  s.afterEi = uint8_t(r.ei);
  // halt is cleared so that a vector that halted the core can't affect the next. cycles starts at
  // 0 so that its value after the run is the instruction's own time.
  s.halt = 0;
  s.irqLine = 0;
  s.cycles = 0;
}

Regs getState() {
  const Z80State& s = z80State;
  Regs r{};
  r.pc = s.pc;
  r.sp = s.sp;
  r.a = s.af >> 8;
  r.f = s.af & 0xFF;
  r.b = s.bc >> 8;
  r.c = s.bc & 0xFF;
  r.d = s.de >> 8;
  r.e = s.de & 0xFF;
  r.h = s.hl >> 8;
  r.l = s.hl & 0xFF;
  r.i = s.i;
  r.r = uint32_t((s.r & 0x7F) | (s.r2 & 0x80));
  r.ei = s.afterEi;
  r.wz = s.wz;
  r.ix = s.ix;
  r.iy = s.iy;
  r.af2 = s.af2;
  r.bc2 = s.bc2;
  r.de2 = s.de2;
  r.hl2 = s.hl2;
  r.im = s.im;
  r.iff1 = s.iff1;
  r.iff2 = s.iff2;
  return r;
}

// Opcode bytes of the instruction under test, from the file name ("dd cb __ 06").
struct OpKey {
  int prefix = 0;  // 0, 0xCB, 0xDD, 0xED, 0xFD
  int op = -1;     // the opcode byte that selects the handler
  // Set for DD CB d op names. op is then a CB-table opcode, where 0x76 is a BIT instruction and
  // not HALT.
  bool xycb = false;
};

// Reads two characters per byte up to the first dot, with "__" stored as -1. "ed b0.json.gz" gives
// prefix 0xED, op 0xB0. No bytes, three, or more than four leave op at -1, which none of the class
// tests below accepts.
OpKey parseName(const std::string& path) {
  std::string base = std::filesystem::path(path).filename().string();
  std::vector<int> bytes;
  for (size_t k = 0; k + 1 < base.size() && base[k] != '.';) {
    if (base[k] == ' ') {
      ++k;
      continue;
    }
    if (base[k] == '_') {
      bytes.push_back(-1);
    } else {
      char hex[3] = {base[k], base[k + 1], 0};
      bytes.push_back(int(std::strtol(hex, nullptr, 16)));
    }
    k += 2;
  }
  OpKey key;
  if (bytes.empty()) return key;
  if (bytes.size() == 1) {
    key.op = bytes[0];
  } else if (bytes.size() == 2) {
    key.prefix = bytes[0];
    key.op = bytes[1];
  } else if (bytes.size() == 4) {
    key.prefix = bytes[0];
    key.op = bytes[3];
    key.xycb = true;
  }
  return key;
}

// Picks the DD/FD opcodes that use H or L as a plain register, which the prefix turns into an
// index half. The range 0x40-0x7F splits into target y and source z: 0x44 has y 0, z 4 and counts,
// while 0x66 has z 6, a memory operand, and does not.
bool isXyByteTiming(const OpKey& k) {
  if ((k.prefix != 0xDD && k.prefix != 0xFD) || k.xycb) return false;
  int op = k.op;
  if (op == 0x24 || op == 0x25 || op == 0x2C || op == 0x2D || op == 0x26 || op == 0x2E) return true;
  int y = (op >> 3) & 7, z = op & 7;
  if (op >= 0x40 && op < 0x80 && op != 0x76) {
    bool yr = y == 4 || y == 5, zr = z == 4 || z == 5;
    if (y == 6 || z == 6) return false;
    return yr || zr;
  }
  if (op >= 0x80 && op < 0xC0) return z == 4 || z == 5;
  return false;
}

// Holds the single and the repeating input forms, since the block I/O class below grants the extra
// time to the input opcodes alone.
bool isIni(const OpKey& k) {
  return k.prefix == 0xED && (k.op == 0xA2 || k.op == 0xAA || k.op == 0xB2 || k.op == 0xBA);
}
bool isHalt(const OpKey& k) { return k.op == 0x76 && !k.xycb && (k.prefix == 0 || k.prefix == 0xDD || k.prefix == 0xFD); }
bool isScfCcf(const OpKey& k) {
  return (k.op == 0x37 || k.op == 0x3F) && !k.xycb && (k.prefix == 0 || k.prefix == 0xDD || k.prefix == 0xFD);
}
bool isCPort(const OpKey& k) {
  return k.prefix == 0xED && k.op >= 0x40 && k.op < 0x80 && (k.op & 7) <= 1 && k.op != 0x78 && k.op != 0x79;
}
// The mask 6 ignores bits 0 and 3, so 0 selects 0xB0, 0xB1, 0xB8 and 0xB9; the next test's 2
// selects 0xB2, 0xB3, 0xBA and 0xBB.
bool isBlockRepeat(const OpKey& k) { return k.prefix == 0xED && k.op >= 0xB0 && k.op < 0xC0 && (k.op & 6) == 0; }
bool isBlockIoRepeat(const OpKey& k) { return k.prefix == 0xED && k.op >= 0xB0 && k.op < 0xC0 && (k.op & 6) == 2; }

// Cuts a JSON array text after its first n elements (parsing the rest would be wasted when
// only a sample is run). Leaves the text alone when it has no more than n.
void keepFirstElements(std::string& text, uint32_t n) {
  // Depth 1 is the inside of the outer array, so a closing bracket that returns to depth 1 ends
  // one element. With n = 1, [{"a":[1]},{}] becomes [{"a":[1]}]: the inner ] only drops to 2.
  int depth = 0;
  bool inString = false;
  uint32_t done = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    char ch = text[k];
    if (inString) {
      // Skips the escaped character, so \" doesn't end the string and brackets in a test name
      // aren't counted.
      if (ch == '\\') ++k;
      else if (ch == '"') inString = false;
      continue;
    }
    if (ch == '"') inString = true;
    else if (ch == '[' || ch == '{') ++depth;
    else if (ch == ']' || ch == '}') {
      --depth;
      if (depth == 1 && ++done == n) {
        text.resize(k + 1);
        text += ']';
        return;
      }
    }
  }
}

} // namespace

const char* z80ConfClassName(int cls) {
  static constexpr const char* kNames[Z80CONF_CLASS_COUNT] = {
      "should match", "index byte forms 9/12 T-states", "INI/IND +4 T-states", "HALT pc on HALT byte",
      "SCF/CCF bits 5 and 3", "IN r,(C)/OUT (C),r wz only for A", "LDIR/CPIR passes bits 5 and 3",
      "INIR/OTIR passes flags and wz"};
  return cls >= 0 && cls < Z80CONF_CLASS_COUNT ? kNames[cls] : "?";
}

std::vector<std::string> z80ConfListFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  // With ec passed, a folder that can't be opened gives an empty loop rather than an exception.
  // The order of a directory walk is unspecified, hence the sort.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = e.path().filename().string();
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".json.gz") == 0) files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Cuts, parses and runs the vectors in file order on the one global core, so calls must not
// overlap. Bad input ends the file at once: error is set, and the counts of the vectors already
// run stay in the result.
Z80ConfFileResult z80ConfRunFile(const std::string& path, uint32_t maxTests) {
  Z80ConfFileResult res;
  std::string text;
  if (!readGz(path, text, res.error)) return res;
  if (maxTests) keepFirstElements(text, maxTests);
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) {
    confCorrupt(res.error, "not a JSON array of tests");
    return res;
  }
  OpKey key = parseName(path);
  z80flat::attach(portRead, portWrite);

  for (const json& t : doc) {
    if (maxTests && res.tests >= maxTests) break;
    Regs in{}, want{};
    std::vector<std::pair<uint16_t, uint8_t>> ramIn, ramWant;
    // The order matters: contains must hold before a const object is indexed, as a missing key
    // there is undefined behaviour.
    if (!t.is_object() || !t.contains("initial") || !t.contains("final") || !t["initial"].is_object() ||
        !t["final"].is_object() || !readRegs(t["initial"], in) || !readRegs(t["final"], want) ||
        !readRam(t["initial"], ramIn) || !readRam(t["final"], ramWant)) {
      confCorrupt(res.error, "malformed test record");
      return res;
    }
    auto cyc = t.find("cycles");
    if (cyc == t.end() || !cyc->is_array() || cyc->size() > 1000) {
      confCorrupt(res.error, "malformed cycles list");
      return res;
    }
    std::vector<PortEvent> wantWrites;
    gPortReads.clear();
    gPortWrites.clear();
    gPortReadBad = false;
    if (auto pt = t.find("ports"); pt != t.end()) {
      if (!pt->is_array()) {
        confCorrupt(res.error, "malformed ports list");
        return res;
      }
      for (const json& p : *pt) {
        if (!p.is_array() || p.size() != 3 || !p[0].is_number_unsigned() || !p[1].is_number_unsigned() ||
            !p[2].is_string() || p[0].get<uint64_t>() > 0xFFFF || p[1].get<uint64_t>() > 0xFF) {
          confCorrupt(res.error, "malformed port entry");
          return res;
        }
        uint16_t port = uint16_t(p[0].get<uint64_t>());
        uint8_t value = uint8_t(p[1].get<uint64_t>());
        if (p[2].get<std::string>() == "r") gPortReads.push_back({port, value});
        else wantWrites.push_back({port, value});
      }
    }
    // RAM is wiped per vector, so cells the vector doesn't list read as 0 and not as leftovers of
    // the last one.
    std::memset(gMem, 0, sizeof gMem);
    for (auto [a, v] : ramIn) gMem[a] = v;
    setState(in);
    emu::z80Run(1);  // one instruction: the loop stops once any time has passed
    ++res.tests;

    Regs got = getState();
    const uint32_t* g = &got.pc;
    const uint32_t* w = &want.pc;
    std::string diff;
    int diffMask = 0;  // bit k = register k differs
    for (int k = 0; k < kRegCount; ++k) {
      if (g[k] != w[k]) {
        diffMask |= 1 << k;
        char buf[64];
        std::snprintf(buf, sizeof buf, " %s=%04X/%04X", kRegNames[k], g[k], w[k]);
        diff += buf;
      }
    }
    bool ramBad = false;
    for (auto [a, v] : ramWant) {
      if (gMem[a] != v) {
        ramBad = true;
        char buf[64];
        std::snprintf(buf, sizeof buf, " ram[%04X]=%02X/%02X", a, gMem[a], v);
        diff += buf;
      }
    }
    // Reads left in the queue mean the core made fewer than listed. The size test also comes first
    // to keep the loop below inside gPortWrites.
    bool portsBad = gPortReadBad || !gPortReads.empty() || gPortWrites.size() != wantWrites.size();
    for (size_t k = 0; !portsBad && k < wantWrites.size(); ++k)
      portsBad = gPortWrites[k].port != wantWrites[k].port || gPortWrites[k].value != wantWrites[k].value;
    if (portsBad) diff += " ports";
    uint32_t wantClocks = uint32_t(cyc->size()) * emu::Z80_CLOCKS_PER_TSTATE;
    bool timeBad = z80State.cycles != wantClocks;
    if (timeBad) {
      char buf[64];
      std::snprintf(buf, sizeof buf, " time=%u/%u", z80State.cycles / 15, wantClocks / 15);
      diff += buf;
    }
    if (diff.empty()) {
      ++res.passed;
      continue;
    }
    // Classify: a deliberate behaviour explains the whole difference, or it should match.
    constexpr int kPc = 1 << 0, kF = 1 << 3, kWz = 1 << 13;
    int cls = Z80CONF_SHOULD_MATCH;
    bool onlyTime = timeBad && diffMask == 0 && !ramBad && !portsBad;
    bool noTime = !timeBad && !ramBad && !portsBad;
    // A class needs the opcode, the set of differing parts and the exact amount to agree; anything
    // more stays "should match". 15 clocks are one T-state: 120 wanted and 135 run is the index
    // byte class, 60 more is the input class. Masking with ~0x28 ignores flag bits 5 and 3, ~0x3C
    // also bits 4 and 2. For HALT, a wanted pc of 0x0000 wraps to 0xFFFF.
    if (onlyTime && isXyByteTiming(key) && z80State.cycles == wantClocks + 15) cls = Z80CONF_XY_BYTE_TIMING;
    else if (onlyTime && isIni(key) && z80State.cycles == wantClocks + 60) cls = Z80CONF_INI_TIMING;
    else if (noTime && isHalt(key) && diffMask == kPc && got.pc == ((want.pc - 1) & 0xFFFF)) cls = Z80CONF_HALT_PC;
    else if (noTime && isScfCcf(key) && diffMask == kF && ((got.f ^ want.f) & ~0x28u) == 0) cls = Z80CONF_SCF_CCF_XY;
    else if (noTime && isCPort(key) && diffMask == kWz) cls = Z80CONF_C_PORT_WZ;
    else if (noTime && isBlockRepeat(key) && diffMask == kF && ((got.f ^ want.f) & ~0x28u) == 0)
      cls = Z80CONF_BLOCK_REPEAT_XY;
    else if (!ramBad && !portsBad && isBlockIoRepeat(key) && (diffMask & ~(kF | kWz)) == 0 &&
             ((got.f ^ want.f) & ~0x3Cu) == 0 && (!(diffMask & kWz) || want.wz == ((want.pc + 1) & 0xFFFF)) &&
             (!timeBad || (isIni(key) && z80State.cycles == wantClocks + 60)))
      cls = Z80CONF_BLOCK_IO_REPEAT;
    // Counts "should match" too, so passed plus all failed entries equals tests.
    ++res.failed[cls];
    if (cls == Z80CONF_SHOULD_MATCH && res.firstFailures.size() < 3) {
      std::string name = t.contains("name") && t["name"].is_string() ? t["name"].get<std::string>() : "?";
      res.firstFailures.push_back(name + ":" + diff);
    }
  }
  return res;
}

} // namespace z80conf
