/* Enemies in slots 2-7: types 4, 5 and 9 in waves, the bosses 6, 8 and 7. Each goes for
 * the nearest player, takes a place beside him and strikes when its cooldown runs out;
 * type 5 and the bosses 6 and 7 also grab, type 9 and the bosses 8 and 7 run at a player.
 * At most three enemies close in on a player at once; the others keep their distance.
 * Damage and cooldowns scale with the difficulty (4 is the base). */
#include "game.h"

/* One row per enemy type; enemySpawn copies most of it into the slot, while damage, grabs and
   dashes are looked up again through type2 during the fight. */
typedef struct EnemyKind {
  u8 type;
  /* Health is barLength * 8 + 8 in a byte: 2 gives 24, 16 gives 136. With the star bonus of 2
     added the length may not pass 30 (248), since 31 would wrap to 0. */
  u8 barLength;
  /* approach multiplies this by 4, or by 8 when far away, to get 1/256 pixels: 64 * 4 = 256, one
     pixel per frame. */
  u8 speed;      /* 1/64 pixel per frame */
  u8 damage;
  u8 points;     /* hundreds */
  u8 grabs;
  u8 dashes;
  char named[8]; /* the name starting with the variant letter */
  char other[8];
} EnemyKind;

static const EnemyKind kinds[] = {
    {4, 2, 64, 10, 5, 0, 0, "GRUBEN", "HALSK"},
    {5, 3, 52, 11, 8, 1, 0, "DORVO", "MERIK"},
    {9, 4, 96, 10, 10, 0, 1, "YASHA", "ULLIS"},
    {6, 12, 60, 14, 50, 1, 0, "VORTAG", "VORTAG"},
    {8, 14, 80, 15, 60, 0, 1, "SABREL", "SABREL"},
    {7, 16, 72, 16, 80, 1, 1, "KOHLMAR", "KOHLMAR"},
};

/* Must stay above ENGAGE_DISTANCE + 16, or engagedOn would count waiting enemies as engaged. */
#define HOLD_DISTANCE 84
#define ENGAGE_DISTANCE 30

/* An unknown type gets the first row, so the result is never null and callers don't check it. */
static const EnemyKind* kindOf(u8 type) {
  for (u8 i = 0; i < sizeof kinds / sizeof kinds[0]; ++i)
    if (kinds[i].type == type) return &kinds[i];
  return &kinds[0];
}

static const EnemyKind* kindOfSlot(const ZvObject* e) { return kindOf((u8)(e->type2 >> 1)); }

void enemiesClear(void) { memset(&OBJ[2], 0, sizeof(ZvObject) * (OBJ_SLOTS - 2)); }

/* Enemies lying down or dying still count until their slot is wiped; a dormant boss and the event
   actor do not. */
u8 enemiesAlive(void) {
  u8 n = 0;
  for (u8 i = 2; i < OBJ_SLOTS; ++i)
    if (OBJ[i].kind != KIND_NONE && OBJ[i].state != ACT_DORMANT && OBJ[i].state != ACT_EVENT) ++n;
  return n;
}

/* Takes the lowest free slot and returns 0 when none is free. The slot is wiped first, so nothing
   of its last user remains; a drop has to be set on the returned object afterwards. */
ZvObject* enemySpawn(u8 type, s16 x, s16 ground, u8 flags) {
  ZvObject* e = 0;
  for (u8 i = 2; i < OBJ_SLOTS && !e; ++i)
    if (OBJ[i].kind == KIND_NONE) e = &OBJ[i];
  if (!e) return 0;
  const EnemyKind* k = kindOf(type);
  memset(e, 0, sizeof *e);
  e->kind = KIND_ACTIVE;
  e->state = ACT_FREE;
  e->type2 = (u16)(type * 2);
  e->boss = type >= 6 && type <= 8;
  e->barLength = (u8)(k->barLength + ((flags & MB_SPAWN_STAR) ? 2 : 0));
  e->hpMax = (u8)(e->barLength * 8 + 8);
  e->hp = e->hpMax;
  e->hudHp = e->hp;
  e->lives = (flags & MB_SPAWN_STAR) ? 1 : 0;
  e->points = (u16)(k->points * ((flags & MB_SPAWN_STAR) ? 2 : 1));
  e->speed = k->speed;
  /* The seed's low bit and its remainder by 3 later choose runs, heavy blows and grabs, so enemies
     of one type don't act in step. */
  e->seed = (u8)gameRandom();
  e->cooldown = (u16)(30 + (e->seed & 31));
  const char* name = (flags & MB_SPAWN_NAMED) ? k->named : k->other;
  for (u8 i = 0; i < 8; ++i) e->name[i] = i < 7 ? name[i] : 0;
  e->x = x;
  e->ground = ground;
  actorClampToBand(e);
  actorSetFacing(e, x < g.camX + 160);
  actorSetAnim(e, ANIM_WALK);
  /* Comes after the clamp to the band, which may have changed the ground y is worked out from. */
  actorSyncY(e);
  return e;
}

/* [SECTION] Beaten enemies and bosses */

void enemyBeaten(ZvObject* e, ZvObject* by) {
  if (by && actorSlot(by) < 2) scoreAdd(by, e->points);
  if (e->drop) itemSpawn(e->drop, e->x, e->ground, e->ground);
  soundEffect(SFX_BEATEN);
}

/* Replaces enemyBeaten for a boss: both players still in play get the points, whoever struck last.
   The other enemies go, held players are let loose, and the boss stays in its slot as the event
   actor, which enemyStep no longer moves. */
void enemiesBossDefeated(ZvObject* boss) {
  const u8 b = actorSlot(boss);
  for (u8 i = 2; i < OBJ_SLOTS; ++i) {
    if (i == b || OBJ[i].kind == KIND_NONE) continue;
    memset(&OBJ[i], 0, sizeof(ZvObject));
    actorClearTarget(i);
  }
  for (u8 p = 0; p < 2; ++p) {
    /* The link is cut whatever the player's state, because the holder's slot has just been wiped
       or is becoming the event actor. */
    if (OBJ[p].grabbedBy) {
      OBJ[p].grabbedBy = 0;
      if (OBJ[p].state == ACT_GRABBED) {
        OBJ[p].state = ACT_FREE;
        OBJ[p].kind = KIND_ACTIVE;
      }
    }
    if (p < g.players && OBJ[p].lives != 255) scoreAdd(&OBJ[p], boss->points);
  }
  actorClearTarget(b);
  boss->state = ACT_EVENT;
  boss->kind = KIND_EVENT;
  boss->hp = 0;
  boss->hudHp = 0;
  boss->invuln = 0;
  boss->grabbing = 0;
  boss->eventPhase = 2;
  boss->actionState = ACTION_NONE;
  boss->height = 0;
  actorSetAnim(boss, ANIM_DEFEATED);
  actorSyncY(boss);
  g.eventSlot = b;
  /* gameSeconds takes tenths, so the phase lasts 2.5 s after stage 1, 5.5 s after stage 2 and 6 s
     at the end of the loop. */
  const u8 last = g.stage >= 3;
  /* The HD picture fades out 1.5 s (stage 1) or 4.5 s (stage 2) after the event actor
   * shows, and again at the end of the loop; the change waits until the fade is done. */
  gameEnterPhase(last ? MB_PHASE_LOOP_END : MB_PHASE_STAGE_CHANGE,
                 gameSeconds(last ? 60 : (g.stage == 1 ? 25 : 55)));
  soundMusic(4);
}

/* [SECTION] Behaviour */

static u8 engagedOn(const ZvObject* self, const ZvObject* player) {
  /* Counts the other enemies whose target is this player and who are striking, holding,
     recovering, or free within 46 pixels. Staggered or fallen ones don't count, so their place
     opens up for another. */
  u8 n = 0;
  for (u8 i = 2; i < OBJ_SLOTS; ++i) {
    const ZvObject* e = &OBJ[i];
    if (e == self || e->kind == KIND_NONE || e->target != actorSlot(player) + 1) continue;
    if (e->state == ACT_WINDUP || e->state == ACT_ATTACK || e->state == ACT_GRABBING || e->state == ACT_RECOVER) {
      ++n;
      continue;
    }
    s16 dx = (s16)(e->x - player->x);
    if (dx < 0) dx = (s16)-dx;
    if (e->state == ACT_FREE && dx < ENGAGE_DISTANCE + 16) ++n;
  }
  return n;
}

/* With base 30 and difficulty 8 the random part gives (30 to 61) * 4 / 8 = 15 to 30, plus 8 is 23
   to 38 frames. Bosses wait about three quarters as long. The difficulty must not be 0 here. */
static u16 scaledCooldown(const ZvObject* e, u16 base) {
  const u16 c = (u16)((base + (gameRandom() & 31)) * 4 / g.difficulty);
  return (u16)(e->boss ? c * 3 / 4 + 4 : c + 8);
}

/* Base 10 gives 2 at difficulty 1 and 37 at 15; base 16 at 15 would give 60 and is cut to 40. */
static u8 scaledDamage(const ZvObject* e) {
  const u16 d = (u16)(kindOfSlot(e)->damage * g.difficulty / 4);
  return (u8)(d < 1 ? 1 : (d > 40 ? 40 : d));
}

/* A player already held is refused by his state, so he has one holder at a time. */
static u8 grabbable(const ZvObject* p) {
  return actorAlive(p) && p->height == 0 && (p->state == ACT_FREE || p->state == ACT_ATTACK || p->state == ACT_HURT);
}

/* Ties the two together by slot number plus one, 0 meaning nobody; grabStep goes on only while
   both sides still agree. */
static void startGrab(ZvObject* e, ZvObject* p) {
  e->state = ACT_GRABBING;
  e->timer = 100;
  e->knees = 0;
  e->grabbing = (u8)(actorSlot(p) + 1);
  p->state = ACT_GRABBED;
  p->kind = KIND_GRABBED;
  p->grabbedBy = (u8)(actorSlot(e) + 1);
  p->escape = 0;
  p->actionState = ACTION_GRABBED;
  p->combo = 0;
  if (p->heldItem) itemDrop(p);
  actorEngage(e, actorSlot(p));
  actorEngage(p, actorSlot(e));
  actorSetAnim(e, ANIM_KNEE);
  e->frame = 1;
}

static void grabStep(ZvObject* e) {
  ZvObject* p = e->grabbing ? &OBJ[e->grabbing - 1] : 0;
  if (!p || p->state != ACT_GRABBED || p->grabbedBy != actorSlot(e) + 1) {
    e->grabbing = 0;
    e->state = ACT_RECOVER;
    e->timer = 20;
    return;
  }
  /* The player stays in front of the holder. */
  p->x = (s16)(e->x + (e->facing ? 20 : -20));
  p->ground = e->ground;
  actorSetFacing(p, !e->facing);
  /* Enough escape presses turn the hold round: the player is free and briefly invulnerable, the
     holder staggers back one pixel per frame for 20 frames. */
  if (p->escape >= 6) {
    e->grabbing = 0;
    p->grabbedBy = 0;
    p->state = ACT_FREE;
    p->kind = KIND_ACTIVE;
    p->invuln = 30;
    p->actionState = ACTION_NONE;
    e->state = ACT_HURT;
    e->timer = 20;
    e->vx = (s16)(e->facing ? -256 : 256);
    actorSetAnim(e, ANIM_HURT);
    return;
  }
  /* Counting down from 100, the knees land at 90, 60 and 30, so the third ends the hold. */
  if (--e->timer % 30 == 0) {
    const u8 d = scaledDamage(e);
    ++e->knees;
    e->frame = 1;
    e->animTick = 0;
    /* A blow that would use up the health also goes through actorHit, so the subtraction below
       always leaves at least 1. The hold is undone before that call, so the player is hit as a
       free actor. */
    if (e->knees >= 3 || e->timer == 0 || d >= p->hp) {
      /* The last blow throws the player down. */
      e->grabbing = 0;
      p->grabbedBy = 0;
      p->state = ACT_FREE;
      p->kind = KIND_ACTIVE;
      actorHit(e, p, d, 1, ACTION_HIT);
      e->state = ACT_RECOVER;
      e->timer = 24;
      e->cooldown = scaledCooldown(e, 50);
      return;
    }
    p->hp = (u8)(p->hp - d);
    p->hudHp = p->hp;
    p->actionState = ACTION_HIT;
    soundEffect(SFX_HIT);
  }
}

/* The enemy keeps to the side he is on: from x 300 with the player at 200 he heads for 230, or for
   284 when three others are engaged. */
static void approach(ZvObject* e, ZvObject* p) {
  const s8 side = e->x < p->x ? -1 : 1;
  const u8 crowded = engagedOn(e, p) >= 3;
  const s16 want = (s16)(p->x + side * (crowded ? HOLD_DISTANCE : ENGAGE_DISTANCE));
  const s16 dx = (s16)(want - e->x);
  const s16 dg = (s16)(p->ground - e->ground);
  /* Far from the fight they hurry. */
  const s16 speed = (s16)(e->speed * ((dx > 100 || dx < -100) ? 8 : 4));
  u8 moving = 0;
  /* The few pixels of slack keep him from stepping back and forth around his place. */
  if (dx > 3 || dx < -3) {
    actorMoveX(e, dx > 0 ? speed : (s16)-speed);
    moving = 1;
  }
  if (dg > 2 || dg < -2) {
    actorMoveGround(e, dg > 0 ? (s16)(speed * 3 / 4) : (s16)(-speed * 3 / 4));
    moving = 1;
  }
  actorSetFacing(e, p->x > e->x);
  actorSetAnim(e, moving ? ANIM_WALK : ANIM_IDLE);
  /* The cooldown stands still while he waits, so he doesn't arrive with a strike already due. */
  if (crowded) return;
  if (e->cooldown) --e->cooldown;
  const EnemyKind* k = kindOfSlot(e);
  s16 adx = (s16)(p->x - e->x);
  if (adx < 0) adx = (s16)-adx;
  s16 adg = dg < 0 ? (s16)-dg : dg;
  if (e->cooldown == 0 && k->dashes && adx >= 70 && adx <= 130 && adg <= 8 && (e->seed & 1)) {
    e->state = ACT_ATTACK;
    e->attack = ATK_DASH;
    /* 40 frames at 3 pixels make 120, enough from the farthest start: 130 less the reach of 24 is
       106. */
    e->dash = 40;
    e->attackDone = 0;
    e->target = (u8)(actorSlot(p) + 1);
    actorSetAnim(e, ANIM_PUNCH3);
    return;
  }
  if (e->cooldown || adx > ENGAGE_DISTANCE + 8 || adg > 6) return;
  e->target = (u8)(actorSlot(p) + 1);
  /* Moves on with each close attack, so grabs come about every third time and a boss's odd-seed
     heavy blows alternate. */
  ++e->seed;
  if (k->grabs && (e->seed % 3) == 0 && grabbable(p) && adx <= ENGAGE_DISTANCE + 4) {
    startGrab(e, p);
    return;
  }
  e->state = ACT_WINDUP;
  e->timer = e->boss ? 8 : 12;
  e->actionState = ACTION_ATTACK;
  actorSetAnim(e, ANIM_PUNCH1);
}

/* Reach is tested again after the wind-up, so a player who has stepped away is missed. Misses
   count towards the combo too, and it starts over only when a heavy blow lands. */
static void strike(ZvObject* e) {
  ZvObject* p = e->target ? &OBJ[e->target - 1] : 0;
  ++e->combo;
  if (p && actorReach(e, p, 0, 40, 12)) {
    const u8 heavy = e->combo >= 4 || (e->boss && (e->seed & 1));
    if (actorHit(e, p, scaledDamage(e), heavy, ACTION_HIT) && heavy) e->combo = 0;
  }
  e->state = ACT_RECOVER;
  e->timer = 18;
  e->actionState = ACTION_NONE;
  e->cooldown = scaledCooldown(e, e->boss ? 24 : 30);
  actorSetAnim(e, ANIM_PUNCH2);
}

static void dashStep(ZvObject* e) {
  ZvObject* p = e->target ? &OBJ[e->target - 1] : 0;
  actorMoveX(e, e->facing ? 768 : -768);
  /* attackDone is set only when actorHit reports a hit; otherwise the run goes on and may still
     connect. */
  if (p && !e->attackDone && actorReach(e, p, 0, 24, 10) && actorHit(e, p, scaledDamage(e), 1, ACTION_HIT))
    e->attackDone = 1;
  if (--e->dash == 0 || e->attackDone || e->x < g.camX - 24 || e->x > g.camX + 344) {
    e->state = ACT_RECOVER;
    e->timer = 24;
    e->cooldown = scaledCooldown(e, 60);
    actorSetAnim(e, ANIM_IDLE);
  }
}

static void enemyStep(ZvObject* e) {
  /* Frozen while down or getting up, so the protection given on rising lasts until ACT_GETUP
     replaces it with 20 frames. */
  if (e->invuln && e->state != ACT_DOWN && e->state != ACT_GETUP) --e->invuln;
  if (e->hitsTimer) --e->hitsTimer;
  switch (e->state) {
    case ACT_DORMANT:
      actorSetAnim(e, ANIM_IDLE);
      break;
    case ACT_EVENT:
      break;
    case ACT_DYING:
      /* Testing for 0 first keeps a timer that is already 0 from wrapping round; the other timed
         states do the same. */
      if (e->timer == 0 || --e->timer == 0) {
        const u8 slot = actorSlot(e);
        memset(e, 0, sizeof *e);
        actorClearTarget(slot);
        return;
      }
      break;
    case ACT_DOWN:
      if (actorDownStep(e)) {
        /* Defeat is decided only here, once the enemy has finished lying, not at the moment his
           health runs out. */
        if (e->hp == 0) {
          if (e->boss) {
            enemiesBossDefeated(e);
            return;
          }
          e->state = ACT_DYING;
          e->timer = 40;
          /* Turns targetA back into a slot by its high byte, 0xEF being slot 0. Anything but the
             two players gives 0, and then nobody scores. */
          ZvObject* by = e->targetA >= SLOT_WORD(0) && e->targetA <= SLOT_WORD(1) ? &OBJ[(e->targetA >> 8) - 0xEF] : 0;
          enemyBeaten(e, by);
        } else {
          e->state = ACT_GETUP;
          e->timer = 16;
          e->invuln = 16;
          actorSetAnim(e, ANIM_GETUP);
        }
      } else if (e->boss && e->timer == ACTOR_LIE_FRAMES) {
        g.shakeLeft = 12; /* a boss hitting the floor */
      }
      break;
    case ACT_GETUP:
      if (e->timer == 0 || --e->timer == 0) {
        e->state = ACT_FREE;
        e->kind = KIND_ACTIVE;
        e->invuln = 20;
        e->actionState = ACTION_NONE;
      }
      break;
    case ACT_HURT:
      actorMoveX(e, e->vx);
      if (e->timer == 0 || --e->timer == 0) {
        e->state = ACT_FREE;
        e->actionState = ACTION_NONE;
        /* Leaves a short pause after a stagger, so he can't strike the moment he recovers. */
        if (e->cooldown < 12) e->cooldown = 12;
      }
      break;
    case ACT_GRABBING:
      grabStep(e);
      break;
    case ACT_WINDUP:
      if (e->timer == 0 || --e->timer == 0) strike(e);
      break;
    case ACT_ATTACK:
      if (e->attack == ATK_DASH) dashStep(e);
      else e->state = ACT_FREE;
      break;
    case ACT_RECOVER:
      if (e->timer == 0 || --e->timer == 0) {
        e->state = ACT_FREE;
        actorSetAnim(e, ANIM_IDLE);
      }
      break;
    default: {
      e->state = ACT_FREE;
      ZvObject* p = playerNearest(e);
      if (p) {
        approach(e, p);
      } else {
        actorSetAnim(e, ANIM_IDLE);
      }
      break;
    }
  }
  if (e->kind == KIND_NONE) return;
  actorStepAnim(e);
  actorClampToBand(e);
  /* Enemies are kept within 40 pixels of the 320-pixel view, so one left behind is drawn along by
     the camera. */
  if (e->x < g.camX - 40) e->x = (s16)(g.camX - 40);
  if (e->x > g.camX + 360) e->x = (s16)(g.camX + 360);
  actorSyncY(e);
  e->hudHp = e->hp;
}

/* The kind is tested as each slot comes up, so enemies wiped by a boss's defeat earlier in the
   loop are skipped. */
void enemiesStep(void) {
  for (u8 i = 2; i < OBJ_SLOTS; ++i)
    if (OBJ[i].kind != KIND_NONE) enemyStep(&OBJ[i]);
}
