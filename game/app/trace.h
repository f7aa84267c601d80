// The program's trace: with PELLMORA_TRACE=FILE the program writes one line per event of
// the game flow, "FRAME KIND DETAIL", FRAME the frame tick's number from 0:
//   screen NAME                      each switch of "TopLevelSwitcher" (history returns too)
//   sound EVENT                      every event the audio manager started
//   store find NAME                  the store's call log, accepted calls only, boards by
//   store upload BOARD SCORE         name; written at the end of the frame that made them
//   store download global|around|friends BOARD A B
//   emu start|pause|resume|state PLAYERS|reset
//   movie play NAME
//   profile save
//   quit dialog|action|limit         why the main loop ends
//   miss KIND NAME                   the first failed lookup of each kind and name
//                                    (foundation/debug/miss_report.h; any thread)
//   seed N                           PELLMORA_TEST_SEED replaced the start-up seed
//   shot SCREEN FILE                 a shot (game/app/shots.h); also "shot skipped
//                                    SCREEN" and "shot failed SCREEN REASON"
// Without the variable nothing is opened and every entry returns at once. A file that
// cannot be opened is reported once on stderr; the run goes on untraced. Lines are
// flushed as they are written, so a crash keeps what came before it.
//
// Main thread only, except the miss lines (any thread, serialised here).
#pragma once

#include <cstdint>
#include <cstdio>

// appMain, before its steps: opens the file and the shots (shots.h) and installs the
// switch and sound observers.
void appTraceOpen();
// The same for an open stream (tests); the stream stays the caller's. Null closes.
void appTraceOpenStream(std::FILE* stream);
// appMain, after its steps: the shots closed, the store lines owed, then the file is
// closed and the observers removed.
void appTraceClose();
int32_t appTraceActive();

// The frame tick's number, set as each frame begins.
void appTraceSetFrame(int64_t frame);
int64_t appTraceFrame();

// One line "FRAME KIND DETAIL" (detail printf-formatted). Nothing while inactive.
void appTrace(const char* kind, const char* detailFormat, ...) __attribute__((format(printf, 2, 3)));
// The store's calls logged since the last call, as store lines (the frame tick's end).
void appTraceStoreCalls();
