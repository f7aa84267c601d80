// A CP/M-style harness for the Z80 core: runs a .com program at 0x0100 on a flat 64 KB RAM.
//
// BDOS calls (CALL 5) land on a port trap at 0x0005 (OUT (0xFF),A; RET) that answers
// function 2 (print the character in E) and function 9 (print from DE up to '$'); other
// functions return at once. The program ends when it jumps to 0x0000 (a RET from the
// program's top level does the same, as the stack starts with 0x0000 on it).
//
// What the program prints goes to a sink as it is printed, so a program that prints
// without end costs no memory; the string form keeps a bounded amount.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace z80cpm {

enum Z80CpmResult : int {
  Z80CPM_OK = 0,              // reached 0x0000
  Z80CPM_BAD_PROGRAM = 1,     // empty, or too large for 0x0100-0xFEFF
  Z80CPM_LIMIT = 2,           // the instruction limit ran out first
  Z80CPM_OUTPUT_STOPPED = 3,  // the sink refused more output (the string form: more than it keeps)
};

constexpr size_t Z80CPM_MAX_PROGRAM = 0xFF00 - 0x0100;
// Most output the string form keeps.
constexpr size_t Z80CPM_MAX_KEPT_OUTPUT = 16u << 20;

// Receives printed bytes in order; returns false to stop the program.
using Z80CpmSink = bool (*)(const char* data, size_t size, void* context);

// Runs program (size bytes, copied; the caller keeps ownership) for at most maxInstructions
// instructions, handing what it prints to sink(context). Returns a Z80CpmResult.
int z80CpmRun(const uint8_t* program, size_t size, uint64_t maxInstructions, Z80CpmSink sink, void* context);

// As above, appending the output to `output`; stops with Z80CPM_OUTPUT_STOPPED once more
// than Z80CPM_MAX_KEPT_OUTPUT bytes would be kept.
int z80CpmRun(const uint8_t* program, size_t size, uint64_t maxInstructions, std::string& output);

} // namespace z80cpm
