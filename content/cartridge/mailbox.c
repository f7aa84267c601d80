/* The test mailbox: the report of every frame and the commands (mailbox.h). */
#include "game.h"

/* Called twice per pass of the frame loop: before the command and the phase step, and again after
   drawing, so the bytes left between frames show that frame's outcome. */
void mailboxReport(void) {
  MB_B(MB_PHASE) = g.phase;
  MB_B(MB_PLAYERS) = g.players;
  MB_B(MB_STAGE) = g.stage;
  MB_B(MB_ROUND) = g.round;
  MB_W(MB_FRAME) = g.frame;
  MB_W(MB_PHASE_LEFT) = g.phaseLeft;
  MB_B(MB_PAD0) = g.padHeld[0];
  MB_B(MB_PAD1) = g.padHeld[1];
  MB_B(MB_WAVE) = g.wave;
  MB_B(MB_ENEMIES) = enemiesAlive();
}

/* The inputs the host writes, as this frame reads them. */
static void reportHostBytes(void) {
  const u8 d = DIFFICULTY;
  MB_B(MB_DIFFICULTY) = d;
  MB_B(MB_CONTINUES) = OBJ[0].continues;
  MB_B(MB_TYPE2_LOW) = (u8)OBJ[0].type2;
  /* The raw byte is reported unchanged above; only the level in use is bounded. 0 becomes 4, 7
     stays 7, 20 becomes 15. */
  g.difficulty = d == 0 ? 4 : (d > 15 ? 15 : d);
  MB_B(MB_DIFFICULTY_USED) = g.difficulty;
}

static u8 inGame(void) {
  return g.phase == MB_PHASE_PLAY || g.phase == MB_PHASE_STAGE_CHANGE || g.phase == MB_PHASE_LOOP_END;
}

/* The upper bound keeps the tens digit at 9 or less and the mask checks the units: 0xA0 fails the
   first test, 0x5A the second. */
static u8 bcdValid(u16 v) { return v <= 0x99 && (v & 0xF) <= 9; }

/* Returns 1 when the command was carried out. */
static u8 runCommand(u16 cmd, u16 a0, u16 a1, u16 a2) {
  if (!inGame()) return 0;
  switch (cmd) {
    case MB_CMD_STAGE:
      if (a0 < 1 || a0 > 3) return 0;
      stageBegin((u8)a0);
      /* Must follow stageBegin, since spawning places players by g.camX and the stage's walking
         band. */
      playersEnterStage();
      gameEnterPhase(MB_PHASE_PLAY, 0);
      return 1;
    case MB_CMD_BOSS:
      if (g.phase != MB_PHASE_PLAY) return 0;
      stageGoToBoss();
      return 1;
    case MB_CMD_SPAWN:
      if (g.phase != MB_PHASE_PLAY) return 0;
      if (!(a0 == 4 || a0 == 5 || a0 == 9 || (a0 >= 6 && a0 <= 8))) return 0;
      /* The enemy stands midway across the band at its x; a spawn that returns 0 is reported as
         refused. */
      return enemySpawn((u8)a0, (s16)a1, (s16)((stageBandTop((s16)a1) + stageBandBottom((s16)a1)) / 2), (u8)a2) != 0;
    case MB_CMD_TIMER:
      if (!bcdValid(a0)) return 0;
      TIMER = (u8)a0;
      TIME_UP = 0;
      g.timeUpLeft = 0;
      return 1;
    case MB_CMD_LIVES:
      if (a0 > 1 || a0 >= g.players || (a1 > 9 && a1 != 255)) return 0;
      OBJ[a0].lives = (u8)a1;
      return 1;
    case MB_CMD_HP:
      if (a0 >= OBJ_SLOTS || OBJ[a0].kind == KIND_NONE || a1 < 1 || a1 > 255) return 0;
      OBJ[a0].hp = (u8)a1;
      if (a0 < 2) OBJ[a0].hudHp = (u8)a1;
      return 1;
    case MB_CMD_LOOP:
      LOOP_MARKER[0] = 0x4000;
      LOOP_MARKER[1] = 0x4000;
      /* Tells the frame loop to zero both marker words at the start of its next pass, so the
         marker lasts one frame. */
      g.loopMarkerSet = 1;
      gameEnterPhase(MB_PHASE_ROUND_START, gameSeconds(15));
      return 1;
    case MB_CMD_SCROLL:
      if (g.phase != MB_PHASE_PLAY || (s16)a0 < 0 || (s16)a0 > g.camEnd) return 0;
      g.camX = (s16)a0;
      SCROLL_X = (s16)-g.camX;
      for (u8 i = 0; i < 2; ++i)
        if (OBJ[i].kind != KIND_NONE) actorClampToView(&OBJ[i], 16);
      return 1;
    default:
      return 0;
  }
}

void mailboxCommand(void) {
  reportHostBytes();
  const u16 cmd = MB_W(MB_COMMAND);
  if (cmd == MB_CMD_NONE) return;
  const u8 ok = runCommand(cmd, MB_W(MB_ARG0), MB_W(MB_ARG1), MB_W(MB_ARG2));
  /* A refused spawn (3) reads back as 0x8003. */
  MB_W(MB_DONE) = ok ? cmd : (u16)(MB_REFUSED | cmd);
  /* Without this the same command would run again next frame. */
  MB_W(MB_COMMAND) = MB_CMD_NONE;
}
