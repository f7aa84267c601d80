// The emulator host: owns the running console machine (emulator/console/emu.h) for the
// game. It loads the cartridge ROM from the package and starts the machine, keeps the
// machine's per-frame buffers, runs the pad bridge (the players' actions to the console
// pads) once per emulated frame, and streams the emulated sound into the audio engine's
// user PCM stream through a small queue whose fill trims the emulated audio clock.
//
// States: not ready -> ready (emuHostInit) -> running (emuHostStart) <-> paused
// (emuHostPause / emuHostResume) -> not ready (emuHostShutdown). A start that fails
// leaves the host ready and not running, holding nothing.
//
// Per front-end frame, in this order: emuHostRunFrame (the emulated frame), then
// emuHostCopyPicture and emuHostUpdateSound.
//
// Threads: everything here is for the main thread. The stream's read callback runs on the
// mixer's thread; it and the main thread share only the sound queue, under the stream
// lock (mixer side: the mixer lock, then the stream lock; the main thread takes only the
// stream lock and never waits for the mixer while holding it).
//
// [SECTION] Life cycle   emuHostInit, emuHostShutdown, emuHostStart, emuHostReset, emuHostLoadState,
//                        emuHostPause, emuHostResume, emuHostReady/Running/Paused
// [SECTION] Frame        emuHostRunFrame, emuHostFrameCounter, emuHostCopyPicture,
//                        EmuHostPictureTarget
// [SECTION] Pads         kEmuHostPadActions, EmuHostPadRow, emuHostPadRows,
//                        emuHostBridgePads, emuHostPollInput
// [SECTION] Sound        emuHostUpdateSound, emuHostFlushSound, volumes, fade timer
// [SECTION] Focus        emuHostSetFocusHolds
#pragma once

#include <cstdint>

#include "emulator/console/emu.h"
#include "media/input/input.h"

// [SECTION] Life cycle

// The sound queue holds one block per emulated frame. The rate trim keeps it near half
// its target (about 125 ms of sound); a block arriving at the cap pushes out the oldest.
constexpr int32_t EMU_HOST_QUEUE_TARGET = 15;  // blocks
constexpr int32_t EMU_HOST_QUEUE_CAP = 2 * EMU_HOST_QUEUE_TARGET;
// Frames between the start and the stream's first unpause.
constexpr int32_t EMU_HOST_START_DELAY = 5;    // host frames
constexpr int32_t EMU_HOST_ROM_PATH_CHARS = 768;

// FrontEnd enter: the host becomes ready (not running) and installs its focus hooks in
// the audio manager. Returns 1 (also when already ready).
int32_t emuHostInit();
// FrontEnd exit: when running, stops the machine first (it points at the host's
// buffers), then releases the stream, the queue, the buffers and the ROM copy; the host
// is not ready afterwards. Safe in any state.
void emuHostShutdown();
// The game start: loads "<base>ROMs\<romName>.bin" from the package and starts the
// machine with it. 1 when the machine runs (also when it already ran: a second start does
// nothing); 0 when the host is not ready, the name is refused (empty, absolute, with a
// ".." part, or too long for a path), the ROM cannot be read or allocated, or the machine
// refuses it. After a 0 the host is not running and holds nothing of the attempt.
int32_t emuHostStart(const char* romName);
// A restart from the cartridge's power-on: the machine loads the same ROM copy into the
// same buffers again and the sound queue is emptied (the stream keeps playing). 1 when
// the machine runs again; 0 when it was not running, or (the host then not running and
// holding nothing) when the machine refused the ROM.
int32_t emuHostReset();
// A restart within the running machine: restores a machine-state image (emuLoadState)
// and, when it applied, empties the sound queue (the stream keeps playing). 1 when
// applied; 0, nothing changed, when not running or for an image emuLoadState refuses.
int32_t emuHostLoadState(const void* image, uint32_t size);
// Pause: when ready, running and not paused, holds the pads and the picture and pauses
// the stream's channel. Resume undoes it. Each does nothing in any other state.
void emuHostPause();
void emuHostResume();

int32_t emuHostReady();
int32_t emuHostRunning();
int32_t emuHostPaused();

// [SECTION] Frame

// The front end's emulated frame: when ready and not paused, the frame counter advances;
// when also running, the machine runs one frame into the host's buffers.
void emuHostRunFrame();
// Frames counted while ready and not paused (the front end resets it at a game start).
uint32_t emuHostFrameCounter();
void emuHostSetFrameCounter(uint32_t frames);
// The active picture size the machine last reported (0 before the first frame).
int32_t emuHostPictureWidth();
int32_t emuHostPictureHeight();

// Where emuHostCopyPicture copies the machine's 320 x 240 picture (B8G8R8A8 rows of 1280
// bytes): a CPU-writable texture. lock returns the texels and their row pitch in bytes,
// or null; unlock follows every lock that returned texels.
struct EmuHostPictureTarget {
  void* (*lock)(void* user, int32_t* rowPitchBytes) = nullptr;
  void (*unlock)(void* user) = nullptr;
  void* user = nullptr;
};
// Copies the table; null (or a table without lock) removes the target.
void emuHostSetPictureTarget(const EmuHostPictureTarget* target);
// When running and the picture is not held: copies 240 rows of 1280 bytes into the
// target, advancing by its pitch rounded down to a multiple of 4. Nothing is copied for a
// pitch below 1280 (rows would overlap).
void emuHostCopyPicture();

// [SECTION] Pads

// The pad bridge: each player's in-game actions to a console button (emuPadButtonBits
// index). ACTION_GAME_EXTRA feeds Start, which the host never presses.
struct EmuHostPadAction {
  int32_t action; // InputAction
  uint32_t button;
};
inline constexpr EmuHostPadAction kEmuHostPadActions[emu::EMU_PAD_BUTTONS] = {
    {ACTION_GAME_A, 5},  {ACTION_GAME_B, 6},    {ACTION_GAME_C, 7},    {ACTION_GAME_EXTRA, 4},
    {ACTION_GAME_UP, 0}, {ACTION_GAME_DOWN, 1}, {ACTION_GAME_LEFT, 2}, {ACTION_GAME_RIGHT, 3},
};
constexpr bool emuHostPadActionsCoverEveryButton() {
  uint32_t seen = 0;
  for (const EmuHostPadAction& m : kEmuHostPadActions) seen |= 1u << m.button;
  return seen == (1u << emu::EMU_PAD_BUTTONS) - 1;
}
static_assert(emuHostPadActionsCoverEveryButton(), "one action per console button");

// The bridge's output: which console pad each player drives and the buttons he holds
// this frame (by emuPadButtonBits index: Up, Down, Left, Right, Start, A, B, C). pad -1:
// the player has no device and his row drives nothing.
struct EmuHostPadRow {
  int32_t pad;
  uint8_t held[emu::EMU_PAD_BUTTONS];
};
extern EmuHostPadRow emuHostPadRows[2];

// Fills emuHostPadRows from the players' device slots (gamePlayerInputSlot): row p is
// player p's. Player 1 with a device drives pad 0 and player 2 pad 4; with player 1
// without one, player 2 drives pad 0. A button is held while its action's current value
// is above INPUT_PRESS_THRESHOLD.
void emuHostBridgePads();

// The machine's input callback, once at the start of every emulated frame. Nothing while
// not running, while debounceFrames() is above 0 or while the pads are held (paused): the
// pads keep their last buttons. Otherwise emuHostBridgePads, then each row presses its
// held buttons and releases the others, in the order A, B, C, Start, Up, Down, Left,
// Right. Start is never pressed: it is released when not held and otherwise left as it
// is.
void emuHostPollInput();

// [SECTION] Sound

// The in-game sound volume, 0..1 (1 at start): set from the profile by the game modes and
// the options. A change reaches the stream at the next emuHostUpdateSound but one.
extern float emuHostSoundVolume;
// The stream's own volume (the front end sets 0 before a pause); sent to the channel
// clamped to 0.01..1 (0, below 0 and NaN give 0.01: the stream is never fully silent).
void emuHostSetStreamVolume(float volume);
float emuHostStreamVolume();
// A mute hold in seconds of the gameplay clock: while it runs the stream volume stays as
// set; when it ends the volume returns to the in-game volume x the global gain.
void emuHostSetFadeTimer(float seconds);

// Once per front-end frame, after the emulated frame: the fade timer, the channel volume,
// the stream's delayed start or the rate trim from the queue's fill, then the frame's
// samples into the queue. Does nothing without audio or while not running.
void emuHostUpdateSound();
// Empties the sound queue.
void emuHostFlushSound();

// [SECTION] Focus

// The front end's two holds the focus handlers respect (either may be null: never held):
// the pause menu holds the game, and the controller check holds it.
void emuHostSetFocusHolds(int32_t (*pausedByMenu)(), int32_t (*heldByFrontEnd)());
