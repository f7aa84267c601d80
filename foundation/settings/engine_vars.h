// Engine variables: named 4-byte values shared by start-up, settings and the renderer
// ("VSYNC", "RES_X", "RES_Y", "FULLSCREEN", "FORCED_RESOLUTION").
//  - Looked up by nameHash of the name, so letter case does not matter.
//  - At most ENGINE_VAR_MAX variables; the name map has twice as many slots so it never
//    fills. A new variable starts at 0.
//  - The value is read as int32 or float as the variable requires. Main thread only.
//  - Results: engineVarsInit 1 / 0; engineVarGet the value's address or null.
#pragma once

#include <cstdint>

#include "foundation/containers/hash_map.h"

constexpr int32_t ENGINE_VAR_MAX = 32;
constexpr int32_t ENGINE_VAR_MAP_SLOTS = 64;

// Creates the name map and the value block (heap 4). Returns 1, or 0 when heap 4 gives
// no block (every engineVarGet then fails).
int32_t engineVarsInit();
// Frees both; pointers handed out before become invalid.
void engineVarsShutdown();

// The variable's value, created (zeroed) when absent. Null when the name is null or
// hashes to 0, when ENGINE_VAR_MAX variables exist already, or before engineVarsInit.
void* engineVarGet(const char* name);
inline int32_t* engineVarGetInt(const char* name) { return static_cast<int32_t*>(engineVarGet(name)); }
inline float* engineVarGetFloat(const char* name) { return static_cast<float*>(engineVarGet(name)); }

// The name map (nameHash -> value address): whether a variable exists is asked with
// hashMapFind on it.
const HashMap* engineVarMap();
int32_t engineVarCount();
