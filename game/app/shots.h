// Shots of the presented frame for scripted runs.
//
// With PELLMORA_SHOTS=DIR, 30 frames after each switch of "TopLevelSwitcher" the frame
// presented by that frame tick becomes DIR/<frame>-<screen>.png (the frame tick's number
// zero-padded to 6 digits, so names sort; full size), with a trace line
// "shot SCREEN FILE". A screen switched away from before its 30 frames gets no shot
// ("shot skipped SCREEN").
//
// The picture is the program's own read-back of the back buffer, unless
// PELLMORA_SHOT_PIPE=FD names an inherited connected stream socket: then the runner
// takes the picture (the X server's image of the window) and the program, after the
// frame is presented and finished, sends "shot FRAME SCREEN\n" and waits for the reply
// line "done FILE" or "failed REASON" (up to 15 s). A closed, silent or broken socket
// turns shots off for the rest of the run (reported once on stderr); the run goes on.
//
// Screen names come from layouts: in file names anything but letters, digits, '-' and
// '_' becomes '_' (64 characters at most). Main thread only.
#pragma once

#include <cstdint>

inline constexpr int64_t APP_SHOT_DELAY_FRAMES = 30;

// appMain, before its steps, and after them.
void appShotsOpen();
void appShotsClose();
int32_t appShotsActive();

// The switch observer: the screen shown from frame tick `frame`.
void appShotsScreenSwitched(const char* screen, int64_t frame);
// The end of frame tick `frame` (its frame presented): takes a shot that is due.
void appShotsFrameEnd(int64_t frame);
