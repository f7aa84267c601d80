// The render thread and the frame hand-over.
//
// The main thread produces a frame, then renderFrameSubmit hands it to the render thread
// and waits until the render thread has drawn, presented and paced it: the two threads
// never run at the same time, so everything per frame is used without locks.
//
//  Turn:    main (context current) --renderFrameSubmit: release context, post start-->
//           render thread (makes it current, renderFrame or renderSkipFrame, present,
//           releases it) --post complete--> main (renderWaitFrameComplete takes the
//           context back).
//  Events:  two binary semaphores of the platform; a consumed post is the reset. The
//           main thread waits for complete in slices of 1000 ms and pumps the window's
//           messages after each slice that timed out (a quit taken there stays latched).
//  Flags:   device ready (graphics start-up), frame in flight, quit requested, thread
//           exited: atomics.
//  Frame:   renderFrame takes the render lock, skips drawing when the engine is not
//           ready or NOGFX is 1, sorts and emits the draw list, runs the primitive
//           batches (masks 4, then 2, from the game camera's position), builds the nine
//           sprite-batch lists and ends the batch's frame, composes (frameCompose),
//           presents with sync interval 1 on time and 0 late, and paces to the next
//           1/60 s tick (render_pacing.h) unless PELLMORA_UNPACED=1 in a headless run.
//           Every frame, drawn or skipped, ends with the resets: the primitive counts of
//           the double-buffer index, the draw list, the immediate-quad counter.
#pragma once

#include <cstdint>

class ClOneWayMemoryAllocator;

// Main thread, at the end of every game-mode tick: the camera blender steps by this frame's
// step of the gameplay clock (seconds); then, while the device is not ready, it returns at
// once, else after the render thread has finished the frame.
void renderFrameSubmit(float gameplayStepSeconds);
// Main thread: waits for the frame in flight; returns at once when none is.
void renderWaitFrameComplete();

// The device-ready flag (set by graphics start-up once the device exists) is
// renderSetDeviceReady / renderDeviceReady in render/render_gfx.h.
// 1 while a handed-over frame has not completed.
int32_t renderFrameInFlight();

// The double-buffer index of the draw data (0 or 1): flipped by every hand-over.
int32_t renderDoubleBufferIndex();
void renderSetDoubleBufferIndex(int32_t index);
// The frame parity (0 or 1) and the scratch allocator of the current parity (reset at
// the start of each render frame; render thread).
int32_t renderFrameParity();
ClOneWayMemoryAllocator* renderFrameScratch();

// Frames presented by the render thread since the device was created.
uint64_t renderFramesPresented();

// The frame's composition into the back buffer (render thread): frameCompose
// (render/frame_compose.h).
void renderComposeFrame();
