/* The three stages: floor bands, the view (scrollX, scrollY), enemy waves, item
 * placements, the boss at the end, the BCD timer, and what follows a beaten boss.
 *
 * Geometry follows the HD stage art. Stage 1 (a street, 2720 of scrolling) climbs down
 * from a high pavement (feet at 116-200) past the doors at (710, 129) and (1840, 336) to
 * the lower street (330-460), bins at the prop spots, the boss dormant at x 2800 below
 * its HD stand-in at (2768, 288). Stage 2 (a bar, 1600) and stage 3 (an alley, 800) are
 * level floors whose art the HD layer raises by 256, with tables under the ashtray spots
 * on stage 2.
 */
#include "game.h"

typedef struct BandPoint {
  s16 x, top, bottom;
} BandPoint;

typedef struct WaveEnemy {
  u8 type;
  u8 flags;   /* MB_SPAWN_* */
  u8 right;   /* enters from the right edge */
  u8 lane;    /* 0-3: quarter of the floor band */
  u16 delay;  /* frames after the wave begins */
  u8 drop;    /* item type left behind, 0 none */
} WaveEnemy;

typedef struct Wave {
  s16 trigger;   /* view position that starts the wave (and holds the view there) */
  u8 count;
  const WaveEnemy* enemies;
} Wave;

typedef struct Placement {
  u8 type;
  s16 x, y;
  u8 contents;
} Placement;

typedef struct StageDef {
  s16 end;
  const BandPoint* band;
  u8 bandCount;
  const Wave* waves;  /* the last wave is the boss's */
  u8 waveCount;
  const Placement* items;
  u8 itemCount;
  u8 bossType;
} StageDef;

#define R 1
#define L 0
#define N MB_SPAWN_NAMED
#define S MB_SPAWN_STAR

static const BandPoint band1[] = {{0, 116, 200}, {640, 116, 200}, {1040, 316, 420}, {1500, 330, 460}, {2400, 330, 450}, {3100, 340, 460}};
static const BandPoint band2[] = {{0, 136, 216}, {2000, 136, 216}};
static const BandPoint band3[] = {{0, 140, 216}, {1200, 140, 216}};

static const WaveEnemy w1a[] = {{4, N, R, 1, 0, 0}, {5, N, R, 2, 45, 0}, {9, N, R, 0, 90, ITEM_APPLE}};
static const WaveEnemy w1b[] = {{4, 0, R, 0, 0, 0}, {4, N | S, L, 2, 30, ITEM_MONEY}, {5, 0, R, 3, 60, 0}};
static const WaveEnemy w1c[] = {{9, 0, R, 1, 0, 0}, {5, N | S, R, 2, 40, ITEM_CHICKEN}, {4, N, L, 0, 80, 0}, {9, N, R, 3, 120, 0}};
static const WaveEnemy w1d[] = {{4, 0, R, 0, 0, 0}, {5, 0, R, 2, 30, 0}, {9, S, L, 1, 60, ITEM_KNIFE}, {4, S, R, 3, 100, ITEM_APPLE}};
static const WaveEnemy w1e[] = {{5, S, R, 1, 0, ITEM_MONEY}, {9, S, R, 2, 40, 0}, {4, N, L, 0, 70, 0}, {5, N, R, 3, 110, ITEM_APPLE}};
static const WaveEnemy w1boss[] = {{4, 0, L, 0, 60, 0}, {5, 0, R, 3, 120, 0}};
static const Wave waves1[] = {{0, 3, w1a}, {420, 3, w1b}, {900, 4, w1c}, {1400, 4, w1d}, {1950, 4, w1e}, {CART_STAGE1_END, 2, w1boss}};

static const WaveEnemy w2a[] = {{4, 0, R, 1, 0, 0}, {5, N, R, 2, 50, ITEM_APPLE}};
static const WaveEnemy w2b[] = {{9, N, R, 1, 0, 0}, {4, S, L, 2, 40, ITEM_MONEY}, {5, 0, R, 3, 80, 0}};
static const WaveEnemy w2c[] = {{5, N, R, 0, 0, 0}, {9, 0, R, 2, 40, ITEM_PIPE}, {4, N, L, 3, 80, 0}};
static const WaveEnemy w2d[] = {{4, 0, R, 1, 0, 0}, {9, S, R, 2, 30, ITEM_CHICKEN}, {5, S, L, 0, 60, 0}, {4, N, R, 3, 100, 0}};
static const WaveEnemy w2boss[] = {{8, 0, R, 2, 0, 0}, {9, 0, L, 1, 90, 0}};
static const Wave waves2[] = {{0, 2, w2a}, {360, 3, w2b}, {800, 3, w2c}, {1200, 4, w2d}, {CART_STAGE2_END, 2, w2boss}};

static const WaveEnemy w3a[] = {{9, 0, R, 1, 0, 0}, {9, N | S, R, 2, 40, ITEM_APPLE}, {4, 0, L, 3, 70, 0}};
static const WaveEnemy w3b[] = {{5, S, R, 0, 0, ITEM_MONEY}, {4, S, R, 2, 40, 0}, {9, N, L, 1, 80, 0}, {5, N, R, 3, 120, ITEM_CHICKEN}};
static const WaveEnemy w3boss[] = {{7, 0, R, 2, 0, 0}, {4, N, L, 1, 80, 0}, {5, N, R, 2, 140, 0}};
static const Wave waves3[] = {{0, 3, w3a}, {400, 4, w3b}, {CART_STAGE3_END, 3, w3boss}};

/* Stage 1's bins at the HD props' spots (x, y of the prop), what each holds; weapons. */
static const Placement items1[] = {
    {ITEM_BIN, 356, 152, ITEM_APPLE},    {ITEM_PIPE, 560, 170, 0},           {ITEM_BIN, 1132, 336, ITEM_KNIFE},
    {ITEM_BIN, 1160, 349, ITEM_MONEY},   {ITEM_BIN, 1387, 408, ITEM_PIPE},   {ITEM_BIN, 1855, 408, ITEM_CHICKEN},
    {ITEM_BIN, 1889, 408, ITEM_GOLD},    {ITEM_KNIFE, 2300, 400, 0}};
/* Stage 2's tables at the HD props' spots, under four of the five ashtrays. */
static const Placement items2[] = {{ITEM_TABLE, 495, 194, 0},  {ITEM_KNIFE, 700, 200, 0}, {ITEM_TABLE, 925, 190, 0},
                                   {ITEM_TABLE, 1136, 208, 0}, {ITEM_TABLE, 1326, 200, 0}, {ITEM_APPLE, 1450, 180, 0}};
static const Placement items3[] = {{ITEM_PIPE, 300, 190, 0}, {ITEM_MONEY, 560, 170, 0}, {ITEM_CHICKEN, 760, 200, 0}};

#define COUNT(a) ((u8)(sizeof(a) / sizeof((a)[0])))
_Static_assert(COUNT(band1) <= 8 && COUNT(band2) <= 8 && COUNT(band3) <= 8, "band tables fit the slope arrays");

static const StageDef stages[3] = {
    {CART_STAGE1_END, band1, COUNT(band1), waves1, COUNT(waves1), items1, COUNT(items1), 6},
    {CART_STAGE2_END, band2, COUNT(band2), waves2, COUNT(waves2), items2, COUNT(items2), 8},
    {CART_STAGE3_END, band3, COUNT(band3), waves3, COUNT(waves3), items3, COUNT(items3), 7},
};

#define BOSS1_X 2800
#define BOSS1_GROUND 392
#define BOSS1_WAKE_VIEW 2200

static u16 placedMask;

static const StageDef* def(void) { return &stages[(g.stage >= 1 && g.stage <= 3 ? g.stage : 1) - 1]; }

/* [SECTION] Floor band */

/* Slopes of the current stage's band segments in 1/256 per unit of x, taken at the
 * stage's start so that the many lookups of a frame need no division. */
#define BAND_POINTS_MAX 8
static s16 slopeTop[BAND_POINTS_MAX], slopeBottom[BAND_POINTS_MAX];

static void bandPrepare(void) {
  const StageDef* d = def();
  for (u8 i = 1; i < d->bandCount && i < BAND_POINTS_MAX; ++i) {
    const BandPoint* a = &d->band[i - 1];
    const BandPoint* b = &d->band[i];
    slopeTop[i] = (s16)(((s32)(b->top - a->top) << 8) / (b->x - a->x));
    slopeBottom[i] = (s16)(((s32)(b->bottom - a->bottom) << 8) / (b->x - a->x));
  }
}

static s16 bandAt(s16 x, u8 bottom) {
  const StageDef* d = def();
  const BandPoint* b = d->band;
  if (x <= b[0].x) return bottom ? b[0].bottom : b[0].top;
  for (u8 i = 1; i < d->bandCount; ++i) {
    if (x <= b[i].x) {
      const s16 v0 = bottom ? b[i - 1].bottom : b[i - 1].top;
      const s16 slope = bottom ? slopeBottom[i] : slopeTop[i];
      return (s16)(v0 + (((s32)slope * (s16)(x - b[i - 1].x)) >> 8));
    }
  }
  return bottom ? b[d->bandCount - 1].bottom : b[d->bandCount - 1].top;
}

s16 stageBandTop(s16 x) { return bandAt(x, 0); }
s16 stageBandBottom(s16 x) { return bandAt(x, 1); }

static s16 scrollYFor(s16 camX) {
  const s16 y = (s16)(stageBandBottom((s16)(camX + 160)) - 214);
  return y < 0 ? 0 : y;
}

/* [SECTION] Stage start */

void stageBegin(u8 stage) {
  g.stage = stage;
  bandPrepare();
  g.camX = 0;
  g.camEnd = def()->end;
  g.camLock = 0;
  g.wave = 0;
  g.waveActive = 0;
  g.waveSpawned = 0;
  g.waveClock = 0;
  g.bossWoken = 0;
  g.eventSlot = 0;
  g.timerTicks = g.fps;
  g.timeUpLeft = 0;
  g.shakeLeft = 0;
  g.cheatStep = 0;
  placedMask = 0;
  enemiesClear();
  itemsClear();
  for (u8 p = 0; p < 2; ++p) {
    OBJ[p].targetA = 0;
    OBJ[p].targetB = 0;
    OBJ[p].heldItem = 0;
  }
  TIMER = 0x99;
  TIME_UP = 0;
  SHAKE = 3;
  SCROLL_X = 0;
  SCROLL_Y = scrollYFor(0);
  videoStageBackground(stage);
  soundMusic(stage);
}

/* [SECTION] Waves */

static ZvObject* boss(void) {
  for (u8 i = 2; i < OBJ_SLOTS; ++i)
    if (OBJ[i].kind != KIND_NONE && OBJ[i].boss) return &OBJ[i];
  return 0;
}

static void waveStart(void) {
  g.waveActive = 1;
  g.waveSpawned = 0;
  g.waveClock = 0;
  g.camLock = g.camX;
  ++g.wave;
  GO_BLINK = 0;
  if (g.wave == def()->waveCount) {
    /* The boss wave: stage 1's boss wakes where it stood. */
    ZvObject* b = boss();
    if (b && b->state == ACT_DORMANT) {
      b->state = ACT_FREE;
      b->kind = KIND_ACTIVE;
      b->cooldown = 40;
    }
    g.bossWoken = 1;
  }
}

static void waveSpawnDue(void) {
  const Wave* w = &def()->waves[g.wave - 1];
  const ZvObject* b = boss();
  if (b && b->hp == 0) return; /* a beaten boss ends the wave */
  while (g.waveSpawned < w->count && g.waveClock >= w->enemies[g.waveSpawned].delay) {
    const WaveEnemy* we = &w->enemies[g.waveSpawned];
    const s16 x = (s16)(we->right ? g.camX + 340 : g.camX - 20);
    const s16 top = stageBandTop(x), bottom = stageBandBottom(x);
    const s16 ground = (s16)(top + (bottom - top) * (1 + 2 * we->lane) / 8);
    ZvObject* e = enemySpawn(we->type, x, ground, we->flags);
    if (!e) return; /* no free slot: try again next frame */
    e->drop = we->drop;
    e->cooldown = (u16)(e->cooldown + 20);
    ++g.waveSpawned;
  }
}

static void wavesStep(void) {
  const StageDef* d = def();
  if (!g.waveActive) {
    if (g.wave < d->waveCount && g.camX >= d->waves[g.wave].trigger) waveStart();
  }
  if (g.waveActive) {
    waveSpawnDue();
    ++g.waveClock;
    if (g.waveSpawned >= d->waves[g.wave - 1].count && enemiesAlive() == 0) {
      g.waveActive = 0;
      g.camLock = g.camX;
    }
  }
  /* GO: the way is open again after a wave, until the players move on. */
  if (!g.waveActive && g.wave > 0 && g.wave < d->waveCount && g.camX < g.camLock + 48) ++GO_BLINK;
  else GO_BLINK = 0;
}

/* Stage 1's boss waits dormant from when the view nears the end. */
static void dormantBossStep(void) {
  if (g.stage != 1 || g.bossWoken || boss() || g.camX < BOSS1_WAKE_VIEW) return;
  ZvObject* b = enemySpawn(6, BOSS1_X, BOSS1_GROUND, 0);
  if (!b) return;
  b->state = ACT_DORMANT;
  b->kind = KIND_DORMANT;
  actorSetFacing(b, 0);
  actorSetAnim(b, ANIM_IDLE);
}

/* Items come in as the view nears them, one a frame (a jump of the view to the boss would
 * otherwise bring them all in one frame). */
static void placementsStep(void) {
  const StageDef* d = def();
  for (u8 i = 0; i < d->itemCount; ++i) {
    const Placement* p = &d->items[i];
    if ((placedMask & (1u << i)) || p->x > g.camX + 368) continue;
    ZvItem* it = itemSpawn(p->type, p->x, p->y, p->y);
    if (!it) continue;
    it->contents = p->contents;
    it->spot = (u8)(i + 1);
    placedMask = (u16)(placedMask | (1u << i));
    return;
  }
}

/* [SECTION] View */

void stageCamera(void) {
  s16 right = -32767, left = 32767;
  u8 any = 0;
  for (u8 p = 0; p < g.players; ++p) {
    const ZvObject* o = &OBJ[p];
    if (o->kind == KIND_NONE || o->state == ACT_WAIT) continue;
    any = 1;
    if (o->x > right) right = o->x;
    if (o->x < left) left = o->x;
  }
  if (any) {
    const s16 limit = g.waveActive ? g.camLock : g.camEnd;
    s16 want = (s16)(right - 176);
    if (want > left - 16) want = (s16)(left - 16);
    if (want > limit) want = limit;
    if (want > g.camX) g.camX = (s16)(g.camX + (want - g.camX > 3 ? 3 : want - g.camX));
  }
  SCROLL_X = (s16)-g.camX;
  const s16 ty = scrollYFor(g.camX);
  if (SCROLL_Y < ty) SCROLL_Y = (s16)(SCROLL_Y + (ty - SCROLL_Y > 2 ? 2 : ty - SCROLL_Y));
  else if (SCROLL_Y > ty) SCROLL_Y = (s16)(SCROLL_Y - (SCROLL_Y - ty > 2 ? 2 : SCROLL_Y - ty));
}

/* [SECTION] Timer */

static u8 bcdDecrement(u8 v) {
  if (v == 0) return 0;
  if ((v & 15) == 0) return (u8)(v - 16 + 9);
  return (u8)(v - 1);
}

void stageTimerStep(void) {
  if (g.timeUpLeft) {
    if (--g.timeUpLeft == 0) {
      TIMER = 0x99;
      TIME_UP = 0;
      g.timerTicks = g.fps;
    }
    return;
  }
  if (--g.timerTicks) return;
  g.timerTicks = g.fps;
  TIMER = bcdDecrement(TIMER);
  if (TIMER == 0x10 || TIMER <= 0x05) soundEffect(SFX_TICK);
  if (TIMER != 0) return;
  /* Time up costs every player in play a life. */
  TIME_UP = 1;
  g.timeUpLeft = gameSeconds(30);
  for (u8 p = 0; p < g.players; ++p) playerKill(&OBJ[p]);
}

/* [SECTION] The stage's end */

static void placePlayersAt(s16 x) {
  for (u8 p = 0; p < g.players; ++p) {
    ZvObject* o = &OBJ[p];
    if (o->kind == KIND_NONE || o->state == ACT_WAIT) continue;
    o->grabbedBy = 0;
    o->grabbing = 0;
    o->state = ACT_FREE;
    o->kind = KIND_ACTIVE;
    o->height = 0;
    o->vz = 0;
    o->x = (s16)(x - 24 * p);
    const s16 top = stageBandTop(o->x), bottom = stageBandBottom(o->x);
    o->ground = (s16)(top + (bottom - top) * (2 + p) / 6);
    o->actionState = ACTION_NONE;
    actorSetFacing(o, 1);
    actorSetAnim(o, ANIM_IDLE);
    actorSyncY(o);
  }
}

void stageGoToBoss(void) {
  const StageDef* d = def();
  for (u8 i = 2; i < OBJ_SLOTS; ++i) {
    if (OBJ[i].kind == KIND_NONE || OBJ[i].state == ACT_DORMANT) continue;
    memset(&OBJ[i], 0, sizeof(ZvObject));
    actorClearTarget(i);
  }
  g.waveActive = 0;
  g.wave = (u8)(d->waveCount - 1);
  g.camX = d->end;
  g.camLock = d->end;
  SCROLL_X = (s16)-g.camX;
  SCROLL_Y = scrollYFor(g.camX);
  placePlayersAt((s16)(d->end + 48)); /* left of where the stage-1 boss stands */
  if (g.stage == 1) {
    g.bossWoken = 0;
    dormantBossStep();
  }
  waveStart();
  if (d->bossType != 6) waveSpawnDue();
}

void stageEndNow(void) {
  stageGoToBoss();
  ZvObject* b = boss();
  if (!b) return;
  b->invuln = 0;
  if (b->state != ACT_FREE) b->state = ACT_FREE;
  actorHit(&OBJ[0], b, 255, 1, ACTION_HIT);
}

/* The boss is beaten: the stage-event actor lies there until the stage changes (or the
 * loop ends and the next round begins). */
void stageEventStep(void) {
  playersStep();
  itemsStep();
  stageCamera();
  ZvObject* e = &OBJ[g.eventSlot];
  if (g.eventSlot >= 2 && e->kind == KIND_EVENT) actorStepAnim(e);
  if (g.phaseLeft > 1) {
    --g.phaseLeft;
    return;
  }
  if (g.phase == MB_PHASE_LOOP_END) {
    LOOP_MARKER[0] = 0x4000;
    LOOP_MARKER[1] = 0x4000;
    g.loopMarkerSet = 1;
    gameEnterPhase(MB_PHASE_ROUND_START, gameSeconds(15));
    return;
  }
  stageBegin((u8)(g.stage + 1));
  playersEnterStage();
  gameEnterPhase(MB_PHASE_PLAY, 0);
}

/* [SECTION] Play */

static void cheatStep(void) {
  const u8 held = g.padHeld[0], pressed = g.padNew[0];
  if ((held & (PAD_B | PAD_C)) != (PAD_B | PAD_C)) {
    g.cheatStep = 0;
    return;
  }
  if (pressed & PAD_UP) g.cheatStep = (u8)(g.cheatStep < 2 ? g.cheatStep + 1 : 1);
  else if (pressed & PAD_DOWN) g.cheatStep = (u8)(g.cheatStep == 2 || g.cheatStep == 3 ? g.cheatStep + 1 : 0);
  if (g.cheatStep == 4) {
    g.cheatStep = 0;
    stageEndNow();
  }
}

static void shakeStep(void) {
  if (g.shakeLeft) {
    --g.shakeLeft;
    /* Low bits 0 move the HD picture down by value / 16 + 1; low bits 3 leave it. */
    SHAKE = (g.shakeLeft & 2) ? 0x20 : 0x13;
  } else {
    SHAKE = 3;
  }
}

void stageStep(void) {
  cheatStep();
  if (g.phase != MB_PHASE_PLAY) return;
  playersStep();
  enemiesStep();
  if (g.phase != MB_PHASE_PLAY) return; /* a boss was beaten */
  itemsStep();
  placementsStep();
  dormantBossStep();
  wavesStep();
  stageCamera();
  stageTimerStep();
  shakeStep();
  if (playersLeft() == 0) gameEnterPhase(MB_PHASE_GAME_OVER, gameSeconds(50));
}
