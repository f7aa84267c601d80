// Crash reports: a handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT that writes a
// short report and then lets the signal end the process as it would have without it.
//  - Report: one line "<program> crash: signal <n> (<NAME>) at address 0x<hex>" (the
//    faulting address for faults the kernel raised, 0 for signals sent by a process),
//    then one backtrace line per frame.
//  - It goes to <folder>/crash-<pid>.txt once a folder is set and the file can be
//    created there, else to stderr.
//  - After the report the default action is restored and the signal raised again, so
//    the exit status and any core dump are the usual ones.
//  - The handler makes only async-signal-safe calls (open, write, close, getpid,
//    sigaction, raise) besides backtrace, which the install calls once so its library
//    is loaded before any crash. It runs on an alternate stack (the installing thread's),
//    so a stack overflow of that thread still gets its report.
//  - Not installed in sanitizer builds (they report crashes themselves) or while a
//    debugger is attached (it wants the signal).
#pragma once

#include <cstdint>

enum PlatformCrashInstall : int32_t {
  PLATFORM_CRASH_INSTALLED = 1,
  PLATFORM_CRASH_SANITIZER = 2, // sanitizer build: left to the sanitizer
  PLATFORM_CRASH_DEBUGGER = 3,  // a tracer is attached: left to it
  PLATFORM_CRASH_FAILED = 0,    // the alternate stack or a sigaction was refused
};

// Installs the handler for the whole process. programName (copied, at most 63 bytes)
// starts the report's first line. Returns PLATFORM_CRASH_*; a second call after a
// successful one only replaces the name.
int32_t platformCrashHandlerInstall(const char* programName);

// Where later reports go: folder in system form ('/' separators, UTF-8; engine '\'
// separators are converted; a trailing separator is optional). Null or "" sends them to
// stderr again. Returns 1, or 0 when the folder does not fit (reports go to stderr).
// The folder is withdrawn while it is rewritten, so a crash during the call reports to
// stderr rather than to a half-written name.
int32_t platformCrashSetReportFolder(const char* folder);
