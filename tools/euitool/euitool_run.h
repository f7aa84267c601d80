// euitool run: a compiled layout run headless through the UI with scripted input.
//
//   euitool run LAYOUT --screen NAME --frames N [--input SCRIPT] [--trace]
//               [--png FILE] [--probe X,Y]... [--base DIR]
//
//  - The UI starts with the system and grid callbacks, the window counts as focused, and
//    LAYOUT (an .eui file) loads under its file name without the extension.
//  - "TopLevelSwitcher" switches to NAME before frame 0; the events of that switch
//    count as frame 0.
//  - Each frame, both clocks step 1/60 s: the input frame (the scripted keyboard and
//    pads of SCRIPT, platform/input/input_script.h, with the default key bindings and the
//    menus mapper on every player; hold-off 0 at the start), then uiTick and uiRender.
//  - --trace prints every event dispatched on a widget that has it: "FRAME WIDGET EVENT",
//    the UI's own event names spelt out and other events as @XXXXXXXX.
//  - --png or --probe draws: the renderer comes up headless at 1920 x 1080
//    (euitool_frame.h) with its assets from the base folder (--base, else the source
//    tree's content folder, which holds Shaders/); --png writes the last frame, and each
//    --probe prints "probe X Y 0xAARRGGBB" of that pixel before the last line. --base
//    alone only changes the folder loose assets are found in.
//  - The UI has the system, widget-type, grid and splash callbacks.
//  - The last line: "frames N events M focus NAME", M the events counted as for the
//    trace, NAME the widget of the first focus entry or "-".
// Returns 0; 1 for a layout, script or screen that cannot be used (a message on err);
// 2 for bad arguments (the usage on err). Needs the heaps started.
#pragma once

#include <cstdio>

int euitoolRun(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
