// Internals of the device, the render thread and graphics start-up: the seams tests and
// tools use, and what the three files share. No promise to anyone else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/gfx.h"
#include "render/render_pacing.h"

struct SDL_Window;

// [SECTION] Seams

// Makes the device for window (null headless). The default: gfxCreateWindowed or
// gfxCreateHeadless. Tests put gfxCreateNull behind it. Same results as those.
using RenderDeviceFactory = int32_t (*)(SDL_Window* window, const GfxCreateDesc& desc, GfxDeviceSet* set, char* error,
                                        size_t errorSize);
void renderSetDeviceFactory(RenderDeviceFactory factory); // null: the default

// Runs on the render thread at the start of every handed-over frame, before the frame's
// work (tests: overlap checks, stalls). Null: none.
using RenderFrameHook = void (*)();
void renderSetFrameHook(RenderFrameHook hook);

// Runs on the render thread right after each present with the counter read before it
// and the sync interval used.
using RenderPresentObserver = void (*)(double counter, uint32_t syncInterval);
void renderSetPresentObserver(RenderPresentObserver observer);

// The pacing clock of the render thread (copied; null: the real one). Set while no
// frame is in flight.
void renderSetPaceOps(const RenderPaceOps* ops);
// The render thread's pacer (read while no frame is in flight).
const RenderPacer& renderPacerState();
// 1 when this run presents without waiting (PELLMORA_UNPACED=1, headless), read at
// device creation.
int32_t renderUnpaced();

// [SECTION] Shared by the device, the thread and start-up

// Starts the render thread and its two events. 1, or 0 when either could not be had.
int32_t renderThreadStart();
// Stops and joins the render thread; frees the events. Nothing when none runs.
void renderThreadStop();
int32_t renderThreadRunning();
// The device set the thread moves the context of (set before renderThreadStart).
void renderThreadSetDevice(ClGfxDevice* device);

// The two per-frame scratch blocks (512 KiB each, heap 4). 1, or 0 when heap 4 refused.
int32_t renderScratchCreate();
void renderScratchRelease();
// The render lock (held by every render frame; null before the device).
struct PlatformMutex;
void renderSetLock(PlatformMutex* lock);

// Shows text/caption: the string tables' texts of the two keys when both are loaded,
// else the built-in ones. numberArgument >= 0: the text's "%d" is replaced by it.
void renderShowMessage(const char* textKey, const char* captionKey, const char* builtInText, const char* builtInCaption,
                       int32_t numberArgument = -1);
// The same with the text key's "%s" replaced by argument (locFormatText); builtInText is
// shown as it stands otherwise.
void renderShowFormattedMessage(const char* textKey, const char* captionKey, const char16_t* argument,
                                const char* builtInText, const char* builtInCaption);
// Ends the process with exit code 1 (after a message): streams flushed, nothing else runs.
[[noreturn]] void renderFatalExit();

// The chosen output's desktop rectangle becomes the desktop size (device creation).
void renderSetDesktopSize(int32_t width, int32_t height);

// Frees the adapter list (device shutdown).
void renderDisplaysRelease();

// The adapter messages.
void renderShowNoAdapterMessage();
void renderShowNoDisplayMessage();

// Forgets that graphics start-up ran (device shutdown).
void graphicsStartupForget();
