// The application: process entry, start-up and shut-down in their fixed orders, and the
// main loop that drives the frame tick (frame.h).
//
// appMain runs its nine steps in order: single instance, store client, memory, command
// line, help, appStartup, the main loop, appShutdown, release. appStartup (29 steps) and
// appShutdown (19 steps) are ordered tables too; a step whose subsystem is not built
// yet stays in its table as an empty row, named, so later work fills rows and never
// reorders them.
//
// Diagnosis and tests:
//  - PELLMORA_TRACE_STEPS=1 prints "main|startup|shutdown <n> <name>" on stderr as each
//    step begins, " (empty)" appended for empty steps. appSetStepTraceHook receives the
//    same events.
//  - PELLMORA_MAX_FRAMES=N ends the main loop after the N-th frame tick, as a tick that
//    returns 0 would.
//
// Everything here runs on the main thread.
#pragma once

#include <cstdint>

// The quit latch: cleared by start-up, set by the quit callback and the frame tick; the
// frame tick returns 0 once it is set.
extern int32_t appQuitRequested;
// The demo flag: DEMO_MODE above 0 in project.ini (read by the splash screen).
extern int32_t appDemoMode;

constexpr int32_t APP_ARG_COUNT = 10;  // arguments kept, argv[0] included
constexpr int32_t APP_ARG_BYTES = 256; // per argument, the terminator included

// The process: argv as given (UTF-8); at most APP_ARG_COUNT arguments, argv[0]
// included, are kept, each cut to APP_ARG_BYTES - 1 bytes. Returns the exit code: 0
// after a normal run or when another instance is running, 1 when memory could not be
// had. A fatal start-up failure (threads, jobs, the file lock) ends the process with
// exit code 1 after its message.
int32_t appMain(int32_t argc, char** argv);

// The program's command-line table (9 records; tools parse engine options with it).
struct CmdlineOption;
const CmdlineOption* appCommandLineOptions(int32_t* count);

// Start-up and shut-down in their fixed orders. Both return 1.
int32_t appStartup();
int32_t appShutdown();

// Step trace: table is "main", "startup" or "shutdown"; number as in the table; empty 1
// for a step that does nothing yet. Null removes the hook.
using AppStepTraceFn = void (*)(const char* table, int32_t number, const char* name, int32_t empty);
void appSetStepTraceHook(AppStepTraceFn hook);
