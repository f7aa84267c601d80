// shadercheck: builds every program of the shader table from BASE/Shaders on a headless
// device and prints what the renderer reflects from each.
#pragma once

#include <cstdio>

// Runs the check with base as the working folder (null: the current one) and prints to
// out:
//   <program> ok | <program> FAILED: <reason>
//     input <SEMANTIC><index> code <n> format <n>
//     vs|ps <name> offset <n> size <n> type <n> count <n>
//     vs|ps <name> matrix <kind> offset <n>
//   shaders: <ok>/<total> ok in <ms> ms
// Returns the exit code: 0 when every program works, 1 when one does not, 2 when the
// check could not run (no memory, no device, no such folder).
int shadercheckRun(const char* base, FILE* out);
