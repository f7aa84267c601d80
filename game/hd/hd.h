// The in-game HD frame: every frame of the emulated game redrawn on the wide stage
// ("ZVWide", 398 x 224 units) from the work RAM, plus the session-level presentation state
// (stage tracking, fades, write-backs, scores, rumble, loop completion) and the HUD.
//
// Frame order (main thread, while "TopLevelSwitcher" shows "InGame"):
//   hdDrawInGame      before the emulated frame: queues stage, props, actors, weapons,
//                     their reflections and the shadow layer into the sprite batch from
//                     the RAM the previous emulated frame left
//   (emulated frame; the caller refreshes the RAM pointer with hdSetWorkRam)
//   hdUpdateInGame    reads the new RAM: timers, banners, effects, particles, HUD, stage
//                     tracking, fades, write-backs, scores, rumble, loop completion
//   hdDrawFadeQuad    every front-end tick, after hdUpdateInGame and before the UI tick
//
// Life cycle: hdLoadRomHackerConfig (start-up; calls hdStageInit) -> hdGameStart (each
// game start) -> frames -> hdStageShutdown (shut-down). overlaysLoadConfig and
// overlaysClear (game/hd/overlays.h) run beside them.
//
// Heap: the sprite, particle and effect lists grow once (heap 4, from 8 records,
// doubling) and are reused; the frame path allocates nothing.
//
// [SECTION] State      HdStageState, hdStage, hdSetWorkRam, hdWorkRam
// [SECTION] Frame      hdDrawInGame, hdUpdateInGame, hdDrawFadeQuad
// [SECTION] Lifecycle  hdLoadRomHackerConfig, hdStageInit, hdGameStart, hdStageShutdown
// [SECTION] Seams      HdHooks (composition, pause, device selection)
// [SECTION] Text       hdDrawGridText
// [SECTION] UI         systemInGameInitialize, hudUpdate
#pragma once

#include <cstdint>

#include "game/session/session.h"

class ClTexture;
class ClWidget;
struct UiEventCall;

// [SECTION] State

// HdStageState and hdStage live with the session data (game/session/session.h).

// The 65,536-byte work RAM the HD layer reads and writes back into (null: every read is
// 0, nothing is written). The front-end tick sets it after each emulated frame.
void hdSetWorkRam(uint8_t* ram);
uint8_t* hdWorkRam();

// The loop table row i (clamped to 0..19): the health cap and the difficulty.
int32_t hdLoopHealthCap(int32_t loopsCompleted);
int32_t hdLoopDifficulty(int32_t loopsCompleted);

// [SECTION] Frame

void hdDrawInGame();
void hdUpdateInGame();
// One black quad over the wide stage (mask 64) with alpha (7 - k)*255/7, k =
// trunc(7 * fadeLevel^1.6); nothing while a hook says the pause screen or the device
// selection is open.
void hdDrawFadeQuad();
// The fade quad's alpha for a fade level: 255, 218, 182, 145, 109, 72, 36 or 0.
uint32_t hdFadeAlpha(float fadeLevel);

// [SECTION] Lifecycle

// Start-up: reads "ROMHackerConfig" (a missing tree or child gives empty values), keeps
// the hashes of "Canvas", "FontFamily" and "Shader", then hdStageInit.
void hdLoadRomHackerConfig();
// Stage 0, ashtrays reset, banners off, the three lists emptied (made on first use), the
// weapon table cleared, "ZANTWeaponFrames" loaded (cached by the data-tree cache).
void hdStageInit();
// The game-start values set before the first frame of a game.
void hdGameStart();
// Shut-down: frees the lists.
void hdStageShutdown();
// The hashes kept from "ROMHackerConfig" (0 for a missing child): canvas, font, shader.
void hdRomHackerConfigHashes(int32_t out[3]);

// [SECTION] Seams

// Calls the HD layer makes into parts built beside it. A null entry is skipped (or, for
// the queries, answers 0 / null).
struct HdHooks {
  // The frame composition: the stage number (0-3) its shadow and bloom tables use, handed
  // over every hdDrawInGame.
  void (*setShadowStage)(int32_t stage);
  // The colour texture of the 398 x 224 shadow target group, or null (no shadow quad).
  ClTexture* (*shadowColourTexture)();
  // 1 while the game is paused or the control-device selection is open: no fade quad.
  int32_t (*fadeQuadHeld)();
  // Cleared by systemInGameInitialize: the flag marking a character unlock in this game.
  void (*clearUnlockFlag)();
};
extern HdHooks hdHooks;

// The stage number last handed to the composition (what setShadowStage received).
int32_t hdShadowStage();

// [SECTION] Text

// Text in the 8 x 8 grid font ("IM-FontGridColored" + the "ZVWide" suffix): n = units of
// text (UTF-16, NUL-terminated). One quad per unit at depth -layer, mask 128 for layers
// 1800-1899, else 512. centred: each line centred on x. secondRow: the second colour row.
// lineGap: extra units between lines. Lower case draws as upper case; codes outside
// 32-96 after that draw a blank cell (advance 8, no quad). "\n" and the two units "\" "n"
// break lines. Nothing for an empty text, a missing image or a refused reservation.
void hdDrawGridText(int32_t layer, int32_t centred, float x, float y, const char16_t* text, int32_t secondRow,
                    float lineGap);

// [SECTION] UI

// The UI callback run when the "InGame" screen starts: clears the unlock flag (hook) and
// hides every HUD widget (firing "onBecomeInvisible" on those that were visible).
void systemInGameInitialize(ClWidget* widget, const UiEventCall* call);
// The HUD from the RAM and the session: once per frame inside hdUpdateInGame.
void hudUpdate();
// Finds the HUD widgets again (after a layout load); hudUpdate does it on first use.
void hudFindWidgets();
// Forgets them (before the UI shuts down or reloads its layouts).
void hudForgetWidgets();
