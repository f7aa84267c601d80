// The fatal message: the one place that tells the user why the program cannot go on.
//  - The default hook writes "caption: text" to stderr (the program runs headless here;
//    a windowed front end may install a message-box hook).
//  - Tests install their own hook so that nothing blocks and the message can be checked.
//  - Showing the message does not end the process; the caller decides how to stop.
//  - Results: platformSetFatalHook gives the previous hook.
#pragma once

using PlatformFatalHook = void (*)(const char* text, const char* caption);

// Shows `text` with `caption` through the current hook. Null texts are shown as "".
void platformFatalMessage(const char* text, const char* caption);

// Installs `hook` (null restores the default) and returns the previous one.
PlatformFatalHook platformSetFatalHook(PlatformFatalHook hook);
// The default hook (stderr), for hooks that add to it rather than replace it.
PlatformFatalHook platformFatalDefaultHook();
