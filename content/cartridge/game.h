/* The demo cartridge's shared state and the entries of its modules.
 *
 * One frame (main.c): wait for the vertical interrupt, send the previous frame's sprites,
 * scroll and HUD to the video chip, read the pads, fill the mailbox, take a command, run
 * the phase (title, round start, play, stage change, loop end, game over), step the sound,
 * then build the next picture. Everything is counted in frames and uses no clock but the
 * vertical interrupt, so the same pads give the same RAM frame by frame.
 *
 * Modules: main.c (start-up, phases), mailbox.c (report and commands), input.c (pads),
 * video.c (picture), actors.c (animation, damage, shared actor helpers), players.c,
 * enemies.c, items.c, stages.c (geometry, camera, waves, stage changes), sound.c.
 */
#ifndef PELLMORA_CARTRIDGE_GAME_H
#define PELLMORA_CARTRIDGE_GAME_H

#include "actors.h"
#include "cart_ram.h"
#include "mailbox.h"
#include "types.h"

/* [SECTION] Actor states (ZvObject.state) */

enum {
  ACT_NONE = 0,
  ACT_FREE,       /* players: under control; enemies: going for their target */
  ACT_ATTACK,     /* a punch, a weapon swing or a run (timer: frames left; the blow lands partway) */
  ACT_JUMP,       /* in the air */
  ACT_HURT,       /* staggered */
  ACT_DOWN,       /* knocked down: flying, then lying (timer), then ACT_GETUP */
  ACT_GETUP,
  ACT_GRABBED,    /* held by an enemy */
  ACT_GRABBING,   /* an enemy holding a player */
  ACT_PICKUP,
  ACT_THROW,
  ACT_DYING,      /* beaten: blinks, then leaves */
  ACT_DORMANT,    /* the stage-1 boss before the players arrive */
  ACT_EVENT,      /* a beaten boss: the stage-event actor */
  ACT_WAIT,       /* players: respawn delay, continue countdown, or out */
  ACT_WINDUP,     /* enemies: about to strike */
  ACT_RECOVER     /* enemies: after a strike */
};

enum { ATK_JAB = 1, ATK_JAB2, ATK_FINISH, ATK_KNIFE, ATK_PIPE, ATK_DASH };

/* [SECTION] Game state */

typedef struct Game {
  u8 phase;            /* MB_PHASE_* */
  u8 players;          /* 1 or 2 */
  u8 stage;            /* 1-3 */
  u8 round;            /* from 1 */
  u8 fps;              /* 60, or 50 on a PAL machine */
  u8 pal;
  u16 frame;
  u16 phaseLeft;       /* frames left in a timed phase */
  u8 difficulty;       /* 1-15, from 0xFFFD05 (0 counts as 4) */
  u8 title2p;          /* pad 4 pressed on the title */
  u8 padHeld[2];       /* bits as emuPadButtonBits */
  u8 padNew[2];        /* pressed this frame */
  u8 cheatStep;        /* B+C held: Up, Up, Down, Down */
  u8 loopMarkerSet;    /* clear the loop marker next frame */
  u16 rng;
  s16 camX;            /* view position; scrollX = -camX */
  s16 camEnd;          /* the stage's last view position */
  s16 camLock;         /* the view may not pass this while a wave lasts */
  u8 wave;             /* waves begun */
  u8 waveActive;
  u8 waveSpawned;      /* enemies of the active wave spawned so far */
  u16 waveClock;       /* frames since the active wave began */
  u8 timerTicks;       /* frames until the timer's next step */
  u16 timeUpLeft;      /* frames until the timer starts over after time up */
  u8 bossWoken;        /* the stage's boss wave has begun */
  u8 eventSlot;        /* slot of the stage-event actor */
  u8 shakeLeft;        /* frames of screen shake left */
} Game;

extern Game g;

#define PAD_UP 0x01
#define PAD_DOWN 0x02
#define PAD_LEFT 0x04
#define PAD_RIGHT 0x08
#define PAD_B 0x10
#define PAD_C 0x20
#define PAD_A 0x40
#define PAD_START 0x80
#define PAD_BUTTONS (PAD_A | PAD_B | PAD_C)

#define MAILBOX ((volatile u8*)MB_BASE)
#define MB_W(off) (*(volatile u16*)(MB_BASE + (off)))
#define MB_B(off) (*(volatile u8*)(MB_BASE + (off)))

/* Fixed point: positions and speeds in 1/256 pixel. */
#define FX(px) ((s16)((px) * 256))

/* [SECTION] Module entries */

/* main.c */
void gameEnterPhase(u8 phase, u16 frames);
u16 gameRandom(void);              /* 16-bit linear-feedback sequence, one step per call */
u16 gameSeconds(u16 tenths);       /* frames in tenths of a second at the machine's rate */

/* input.c */
void inputInit(void);
void inputRead(void);

/* mailbox.c */
void mailboxReport(void);
void mailboxCommand(void);

/* video.c */
void videoInit(void);
void videoVblank(void);            /* send the prepared picture: call right after the interrupt */
void videoBeginFrame(void);
void videoDrawScene(void);
void videoDrawHud(void);
void videoText(u8 col, u8 row, const char* text);
void videoClearText(void);
void videoStageBackground(u8 stage);
void videoTitleBackground(void);

/* actors.c */
void actorSetAnim(ZvObject* o, u8 anim);
void actorStepAnim(ZvObject* o);
void actorSetFacing(ZvObject* o, u8 right);
void actorSyncY(ZvObject* o);      /* y = ground - height */
void actorMoveX(ZvObject* o, s16 dxFx);
void actorMoveGround(ZvObject* o, s16 dgFx);
void actorClampToBand(ZvObject* o);
void actorClampToView(ZvObject* o, s16 margin);
u8 actorSlot(const ZvObject* o);
void actorEngage(ZvObject* a, u8 otherSlot);
void actorClearTarget(u8 slot);    /* nobody engages a slot that is gone */
/* Hits victim with damage hp from attacker; heavy knocks down. Returns 1 when it hit. */
u8 actorHit(ZvObject* attacker, ZvObject* victim, u8 damage, u8 heavy, u8 action);
u8 actorAlive(const ZvObject* o);  /* in play and can be hit */
u8 actorReach(const ZvObject* a, const ZvObject* b, s16 minDx, s16 maxDx, s16 band);
void scoreAdd(ZvObject* player, u16 hundreds);
/* Flying, then ACTOR_LIE_FRAMES lying (the timer is ACTOR_LIE_FRAMES on the landing frame);
 * returns 1 on the frame the lying ends. */
#define ACTOR_LIE_FRAMES 30
u8 actorDownStep(ZvObject* o);

/* players.c */
void playersBegin(void);           /* round start: slots cleared */
void playersEnterStage(void);      /* placed at the start of the stage, health full */
void playersStep(void);
u8 playersLeft(void);              /* players not out */
void playerKill(ZvObject* p);
ZvObject* playerNearest(const ZvObject* from);

/* enemies.c */
void enemiesClear(void);
ZvObject* enemySpawn(u8 type, s16 x, s16 ground, u8 flags);
void enemiesStep(void);
u8 enemiesAlive(void);
void enemyBeaten(ZvObject* e, ZvObject* by);
void enemiesBossDefeated(ZvObject* boss);

/* items.c */
void itemsClear(void);
ZvItem* itemSpawn(u8 type, s16 x, s16 y, s16 ground);
void itemsStep(void);
ZvItem* itemAtFeet(const ZvObject* o);
void itemPickUp(ZvObject* o, ZvItem* it);
void itemDrop(ZvObject* o);
void itemThrow(ZvObject* o);
void itemsHitFurniture(ZvObject* attacker, s16 minDx, s16 maxDx);
void itemWeaponUsed(ZvObject* o);
void itemsStagePlacements(void);

/* stages.c */
void stageBegin(u8 stage);
void stageStep(void);
void stageCamera(void);
s16 stageBandTop(s16 x);
s16 stageBandBottom(s16 x);
void stageEndNow(void);            /* the players move to the boss and beat it */
void stageGoToBoss(void);
void stageEventStep(void);
void stageTimerStep(void);

/* sound.c */
void soundInit(void);
void soundStep(void);
void soundMusic(u8 tune);          /* 0 silence, 1-3 stage tunes, 4 round start, 5 game over */
void soundEffect(u8 effect);

enum { SFX_HIT = 1, SFX_HEAVY, SFX_PICKUP, SFX_HEAL, SFX_JUMP, SFX_BEATEN, SFX_TICK, SFX_THROW, SFX_BREAK };

#endif
