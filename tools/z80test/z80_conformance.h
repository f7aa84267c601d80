// Single-step conformance checking of the Z80 core against per-instruction vector files
// (gzip-compressed JSON arrays of {initial, final, cycles, ports} records).
//
// Each vector runs one instruction from its initial state on a flat 64 KB memory with the
// port reads supplied in order, then compares every register (wz, R, the IFFs and IM among
// them), every listed RAM byte, the port writes in order and the time (15 master clocks per
// T-state). A failure is classed either as "should match" or as one of the core's deliberate
// behaviours listed in emulator/console/z80/KNOWN_DIFFERENCES.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace z80conf {

enum Z80ConfClass : int {
  Z80CONF_SHOULD_MATCH = 0,
  Z80CONF_XY_BYTE_TIMING,    // IXh/IXl/IYh/IYl forms at 9 T-states, LD IXh,n at 12
  Z80CONF_INI_TIMING,        // INI/IND/INIR/INDR charge 4 T-states more
  Z80CONF_HALT_PC,           // HALT leaves pc on the HALT byte
  Z80CONF_SCF_CCF_XY,        // bits 5 and 3 of SCF/CCF from (F | A)
  Z80CONF_C_PORT_WZ,         // IN r,(C) and OUT (C),r set wz only for A
  Z80CONF_BLOCK_REPEAT_XY,   // LDIR/LDDR/CPIR/CPDR passes keep bits 5 and 3 of the single step
  Z80CONF_BLOCK_IO_REPEAT,   // INIR/INDR/OTIR/OTDR passes keep the single-step flags and wz
  Z80CONF_CLASS_COUNT
};

const char* z80ConfClassName(int cls);

struct Z80ConfFileResult {
  std::string error;        // non-empty when the file could not be read or parsed
  uint32_t tests = 0;
  uint32_t passed = 0;
  uint32_t failed[Z80CONF_CLASS_COUNT] = {};  // by class
  std::vector<std::string> firstFailures;     // up to a few "should match" details
};

// Runs the vectors of one file; at most maxTests of them (0 = all). Never throws on bad
// input: a damaged or hostile file gives result.error and counts nothing more.
Z80ConfFileResult z80ConfRunFile(const std::string& path, uint32_t maxTests);

// The vector files of a folder (…/v1/*.json.gz), sorted; empty when none.
std::vector<std::string> z80ConfListFiles(const std::string& folder);

} // namespace z80conf
