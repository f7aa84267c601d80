// Runs the per-instruction 68000 vector files (gzip'd binary, one instruction per test)
// against the core and sorts every failure into a class.
//
// A file is untrusted input: every block length, count and offset is checked against the
// inflated buffer and a bad file gives an error text, never an over-read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

// Failure classes. kConfShouldMatch is the only one that counts as a failure; the others
// are differences by design, each documented in emulator/m68k/KNOWN_DIFFERENCES.md.
enum M68kConfClass : int {
  kConfShouldMatch,
  kConfOddProgram,     // a jump, branch or return to an odd address: the core never checks pc
  kConfAddressFrame,   // data address error: only vector, S/T, frame address, FC, R/W, IR, SR compared
  kConfTasNoWrite,     // TAS on memory does not write
  kConfBitRegTime,     // BCHG/BCLR/BSET on Dn charge the maximum time
  kConfExceptionTime,  // exception totals as this core states them
  kConfUndocFlags,     // flags the manual leaves undefined
  kConfTrace,          // trace is never taken
  kConfDoubleFault,    // second address error halts
  kConfAndiLongTime,   // ANDI.L #imm,Dn charged the manual's 14 CPU cycles
  kConfLinkA7,         // LINK A7 pushes the already lowered A7
  kConfClassCount
};

const char* m68kConfClassName(int c);

struct M68kConfFileResult {
  std::string file;         // base name
  std::string error;        // non-empty: the file could not be read (bad gzip, truncated block...)
  uint32_t tests = 0;
  uint32_t passed = 0;      // matched in every field
  uint32_t failed[kConfClassCount] = {};
  std::vector<std::string> firstFailures;  // names and fields of up to a few should-match failures
};

// Runs every test of one file. Sets up its own flat 16 MB memory map; the core's state is
// overwritten.
M68kConfFileResult m68kConfRunFile(const std::string& path, uint32_t keepFailures = 5);

// The result as one line: "<file>: <tests> tests, <passed> passed, <class> <n>...".
std::string m68kConfFormat(const M68kConfFileResult& r);

}  // namespace emu
