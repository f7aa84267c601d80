// inputrun: a scripted input timeline run headless through the real input stack.
//
// Every player gets the menus mapper; frames are 1/60 s; the hold-off starts at 0 and
// the rumble gate open. Per frame: the input poll, rumbleUpdate, the clocks' step
// (timers), the mappers, then the frame's tool words (actionset, rumble, holdoff).
// Printed per frame F, in this order:
//   F slot S disconnect H / F slot S connect H   controller slots that changed
//   F pressed ACTION_NAME slot S                 newly pressed while the hold-off is 0
//   F rumble H LEFT RIGHT                        each vibration a pad received
// and at the end "frames N".
#pragma once

#include <cstdint>
#include <cstdio>

// Runs the script file for `frames` frames (-1: up to and including its last event's
// frame). Returns 0, or 1 after writing "inputrun: FILE:LINE: what" to err for a script
// that does not parse (nothing is run then). Memory must be up.
int32_t inputRunScriptFile(const char* path, int64_t frames, std::FILE* out, std::FILE* err);
