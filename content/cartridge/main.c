/* Start-up, the frame loop and the phases of the demo cartridge.
 *
 * Phase transitions (gameEnterPhase):
 *   boot -> title (main) -> round start (a button on pad 0) -> play (phaseLeft runs out)
 *   play -> stage change (a stage-1 or stage-2 boss beaten, stages.c) -> play (next stage)
 *   play -> loop end (the stage-3 boss beaten) -> round start (loop marker written)
 *   play -> game over (every player out, players.c) -> title (phaseLeft runs out)
 */
#include "game.h"
#include "hw.h"

Game g;
volatile u16 vblankCount;

/* Four long words at a time when the addresses allow (memset is in crt0.S). */
void* memcpy(void* dst, const void* src, size_t n) {
  u8* d = dst;
  const u8* s = src;
  if (!(((uintptr_t)d | (uintptr_t)s) & 1)) {
    u32* dl = (u32*)d;
    const u32* sl = (const u32*)s;
    for (; n >= 16; n -= 16, dl += 4, sl += 4) {
      dl[0] = sl[0];
      dl[1] = sl[1];
      dl[2] = sl[2];
      dl[3] = sl[3];
    }
    for (; n >= 4; n -= 4) *dl++ = *sl++;
    d = (u8*)dl;
    s = (const u8*)sl;
  }
  while (n--) *d++ = *s++;
  return dst;
}

u16 gameRandom(void) {
  /* 16-bit Galois sequence (taps 16, 14, 13, 11): never 0, period 65535. */
  u16 r = g.rng;
  r = (u16)((r >> 1) ^ (-(r & 1u) & 0xB400u));
  g.rng = r;
  return r;
}

u16 gameSeconds(u16 tenths) { return (u16)(((u32)tenths * g.fps) / 10); }

/* Stops until the vertical interrupt: the program always waits here with the same
 * registers, so a machine state taken between frames resumes exactly. */
static void waitFrame(void) {
  const u16 seen = vblankCount;
  while (vblankCount == seen) __asm__ volatile("stop #0x2000" ::: "memory");
}

/* [SECTION] Phases */

void gameEnterPhase(u8 phase, u16 frames) {
  g.phase = phase;
  g.phaseLeft = frames;
  switch (phase) {
    case MB_PHASE_TITLE:
      g.title2p = 0;
      g.players = 0;
      g.stage = 0;
      g.round = 0;
      memset(OBJ, 0, sizeof(ZvObject) * OBJ_SLOTS);
      itemsClear();
      SCROLL_X = 0;
      SCROLL_Y = 0;
      TIMER = 0;
      TIME_UP = 0;
      videoTitleBackground();
      videoClearText();
      videoText(13, 9, "PELLMORA  DEMO");
      videoText(10, 14, "PRESS A  B  OR  C");
      videoText(5, 18, "SECOND PAD FIRST FOR TWO PLAYERS");
      soundMusic(0);
      break;
    case MB_PHASE_ROUND_START:
      if (g.round == 0) {
        g.players = g.title2p ? 2 : 1;
        playersBegin();
      }
      ++g.round;
      stageBegin(1);
      videoClearText();
      videoText(16, 10, "ROUND");
      {
        char n[4] = {(char)('0' + g.round / 10 % 10), (char)('0' + g.round % 10), 0, 0};
        videoText(22, 10, g.round < 10 ? n + 1 : n);
      }
      soundMusic(4);
      break;
    case MB_PHASE_PLAY:
      videoClearText();
      break;
    case MB_PHASE_GAME_OVER:
      videoClearText();
      videoText(15, 11, "GAME  OVER");
      soundMusic(5);
      break;
    default:
      break;
  }
}

static void titleStep(void) {
  if (g.padNew[1] & (PAD_BUTTONS | PAD_START)) {
    if (!g.title2p) soundEffect(SFX_PICKUP);
    g.title2p = 1;
    videoText(15, 22, "2 PLAYERS");
  }
  if (g.padNew[0] & (PAD_BUTTONS | PAD_START)) {
    soundEffect(SFX_HEAL);
    gameEnterPhase(MB_PHASE_ROUND_START, gameSeconds(15));
  }
}

static void phaseStep(void) {
  switch (g.phase) {
    case MB_PHASE_TITLE:
      titleStep();
      break;
    case MB_PHASE_ROUND_START:
      if (g.phaseLeft <= 1) {
        gameEnterPhase(MB_PHASE_PLAY, 0);
        playersEnterStage();
        soundMusic(g.stage);
      } else {
        --g.phaseLeft;
      }
      break;
    case MB_PHASE_PLAY:
      stageStep();
      break;
    case MB_PHASE_STAGE_CHANGE:
    case MB_PHASE_LOOP_END:
      stageEventStep();
      break;
    case MB_PHASE_GAME_OVER:
      if (g.phaseLeft <= 1) gameEnterPhase(MB_PHASE_TITLE, 0);
      else --g.phaseLeft;
      break;
    default:
      break;
  }
}

/* [SECTION] Frame loop */

int main(void) {
  g.rng = 0x5EED;
  g.pal = (VDP_CTRL & VDP_STATUS_PAL) ? 1 : 0;
  g.fps = g.pal ? 50 : 60;
  SHAKE = 3;  /* low bits 3: the HD layer moves nothing */
  soundInit();
  inputInit();
  videoInit();
  g.phase = MB_PHASE_BOOT;
  mailboxReport();
  gameEnterPhase(MB_PHASE_TITLE, 0);
  __asm__ volatile("move.w #0x2000,%%sr" ::: "memory");
  for (;;) {
    waitFrame();
    videoVblank();
    ++g.frame;
    if (g.loopMarkerSet) {
      LOOP_MARKER[0] = 0;
      LOOP_MARKER[1] = 0;
      g.loopMarkerSet = 0;
    }
    inputRead();
    mailboxReport();
    mailboxCommand();
    phaseStep();
    soundStep();
    videoBeginFrame();
    videoDrawScene();
    videoDrawHud();
    mailboxReport();
  }
}
