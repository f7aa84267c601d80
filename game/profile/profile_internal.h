// Profile internals, for the module and its tests.
#pragma once

#include <cstdint>

#include "game/profile/profile.h"

// The save machine (one atomic word; only the main thread moves it out of IDLE):
//   IDLE -> RUNNING                 profileRequestSave, before the task starts
//   RUNNING -> RUNNING_PENDING      profileRequestSave while the task runs
//   RUNNING_PENDING -> RUNNING      the task, before it takes the pending snapshot
//   RUNNING -> IDLE                 the task, when no snapshot is left (its last write)
enum ProfileSaveMachine : int32_t {
  PROFILE_MACHINE_IDLE = 0,
  PROFILE_MACHINE_RUNNING = 1,
  PROFILE_MACHINE_RUNNING_PENDING = 2,
};
int32_t profileSaveMachine();

// Called by the save task just before each write, on its thread (tests hold a save
// there). Null removes it.
using ProfileBeforeWriteHook = void (*)();
void profileSetBeforeWriteHook(ProfileBeforeWriteHook hook);
// Writes the save tasks have made since the process started.
uint32_t profileWritesMade();
// The largest buffer a load task has asked for since the process started, in bytes.
uint32_t profileLoadLargestBuffer();
