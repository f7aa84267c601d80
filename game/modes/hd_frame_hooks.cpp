// The HD frame's hook table and the stand-ins that keep the game flow going without it.

#include "game/modes/hd_frame_hooks.h"

#include "emulator/console/emu.h"
#include "game/host/emu_host.h"
#include "game/session/session.h"
#include "game/zv_ram.h"

namespace {
HdFrameHooks g_hooks{};
} // namespace

void hdSetFrameHooks(const HdFrameHooks* hooks) { g_hooks = hooks ? *hooks : HdFrameHooks{}; }
const HdFrameHooks& hdFrameHooks() { return g_hooks; }

void hdCallDrawInGame() {
  if (g_hooks.drawInGame) g_hooks.drawInGame();
}

void hdCallUpdateInGame() {
  if (g_hooks.updateInGame) g_hooks.updateInGame();
  else hdStandInUpdateInGame();
}

void hdCallDrawFadeQuad() {
  if (g_hooks.drawFadeQuad) g_hooks.drawFadeQuad();
}

void hdCallInGameInitialize(ClWidget* self, const UiEventCall* call) {
  if (g_hooks.inGameInitialize) g_hooks.inGameInitialize(self, call);
  else hdStandInInGameInitialize(self, call);
}

void hdStandInUpdateInGame() {
  // The machine's RAM is there once a cartridge was loaded; before, it is all zeros and
  // reads as "nobody out, no score, no marker".
  const uint8_t* ram = emuHostRunning() ? emu::emuGetWorkRam() : nullptr;
  if (!ram) return;
  for (int32_t p = 0; p < 2; ++p) hdStage.livesCopy[p] = zv::zvRamObject(ram, uint32_t(p), zv::ZV_OBJ_LIVES);
  // Previous decoded scores: player 2 in 10.a, player 1 in 10.b.
  const int32_t score1 = zv::zvRamScore(ram, 0);
  const int32_t score2 = zv::zvRamScore(ram, 1);
  hdStage.totalScore[0] += score1 - gameSessionPairs.previousScorePlayer1;
  hdStage.totalScore[1] += score2 - gameSessionPairs.previousScorePlayer2;
  gameSessionPairs.previousScorePlayer1 = score1;
  gameSessionPairs.previousScorePlayer2 = score2;
  const bool marker = zv::zvRamSingle(ram, zv::ZV_LOOP_MARKER_0) == zv::ZV_LOOP_MARKER_DONE &&
                      zv::zvRamSingle(ram, zv::ZV_LOOP_MARKER_1) == zv::ZV_LOOP_MARKER_DONE;
  if (!marker) {
    hdStage.loopDone = 0;
    return;
  }
  ++hdStage.loopsCompleted;
  hdStage.loopDone = 1;
  hdStage.endOfLoopEvent = 0;
  hdStage.fadeInRequest = 1;
  hdStage.fadeLevel = 0.0f;
  hdStage.placeholderActive = 1;
  gameSession.playStarted = 0;
  gameSession.fadeOutRunning = 0;
  gameSession.stageEventTimer = 0.0f;
  gameSessionPairs.stageNumber = 1;
}

void hdStandInInGameInitialize(ClWidget*, const UiEventCall*) { unlockedThisRun = 0; }
