/* What players and enemies share: animation from actors.txt, fixed-point movement, the
 * floor band and the view, engagement (targetA, targetB), hits and knock-downs, scores. */
#include "game.h"

/* All three tables are indexed by animation number, hence the range checks in actorSetAnim and
   actorStepAnim. */
static const u8 animFrames[FIGHTER_ANIM_COUNT] = FIGHTER_FRAMES_INIT;
static const u8 animTicks[FIGHTER_ANIM_COUNT] = FIGHTER_TICKS_INIT;
static const u8 animLoops[FIGHTER_ANIM_COUNT] = FIGHTER_LOOP_INIT;

#define GRAVITY 90        /* 1/256 pixel per frame per frame */
#define KNOCK_SPEED 640   /* 2.5 pixels per frame */
#define KNOCK_RISE 768

/* [SECTION] Animation and movement */

void actorSetAnim(ZvObject* o, u8 anim) {
  if (anim >= FIGHTER_ANIM_COUNT) anim = ANIM_IDLE;
  if (o->anim != anim || o->frame == 0) {
    o->anim = anim;
    o->frame = 1;
    o->animTick = 0;
  }
  o->anim2 = (u16)(o->anim * 2 + (o->facing ? 1 : 0));
}

/* An animation that does not loop holds its last image. */
void actorStepAnim(ZvObject* o) {
  if (o->frame == 0 || o->anim >= FIGHTER_ANIM_COUNT) return;
  if (++o->animTick < animTicks[o->anim]) return;
  o->animTick = 0;
  if (o->frame < animFrames[o->anim]) ++o->frame;
  else if (animLoops[o->anim]) o->frame = 1;
}

void actorSetFacing(ZvObject* o, u8 right) {
  o->facing = right ? 1 : 0;
  o->anim2 = (u16)(o->anim * 2 + o->facing);
}

/* The movers here leave y stale, so call this after changing ground or height. Ground 200 with
   height 768 gives 197. */
void actorSyncY(ZvObject* o) { o->y = (s16)(o->ground - (o->height >> 8)); }

/* Joins pixel and fraction into one number so borrows work: x 10, fraction 128, step -192 gives
   2496, which is x 9, fraction 192. */
void actorMoveX(ZvObject* o, s16 dxFx) {
  s32 p = ((s32)o->x << 8) | o->xFrac;
  p += dxFx;
  o->x = (s16)(p >> 8);
  o->xFrac = (u8)p;
}

void actorMoveGround(ZvObject* o, s16 dgFx) {
  s32 p = ((s32)o->ground << 8) | o->groundFrac;
  p += dgFx;
  o->ground = (s16)(p >> 8);
  o->groundFrac = (u8)p;
}

/* The band depends on x, so clamp after moving sideways. */
void actorClampToBand(ZvObject* o) {
  const s16 top = stageBandTop(o->x), bottom = stageBandBottom(o->x);
  if (o->ground < top) {
    o->ground = top;
    o->groundFrac = 0;
  } else if (o->ground > bottom) {
    o->ground = bottom;
    o->groundFrac = 0;
  }
}

void actorClampToView(ZvObject* o, s16 margin) {
  const s16 lo = (s16)(g.camX + margin), hi = (s16)(g.camX + 320 - margin);
  if (o->x < lo) {
    o->x = lo;
    o->xFrac = 0;
  } else if (o->x > hi) {
    o->x = hi;
    o->xFrac = 0;
  }
}

u8 actorSlot(const ZvObject* o) { return (u8)(o - OBJ); }

/* [SECTION] Engagement */

void actorEngage(ZvObject* a, u8 otherSlot) {
  const u16 w = SLOT_WORD(otherSlot);
  if (a->targetA == w) return;
  a->targetB = a->targetA;
  a->targetA = w;
}

void actorClearTarget(u8 slot) {
  const u16 w = SLOT_WORD(slot);
  for (u8 i = 0; i < OBJ_SLOTS; ++i) {
    ZvObject* o = &OBJ[i];
    /* targetB is cleared first; otherwise a slot held in both fields would move back into targetA. */
    if (o->targetB == w) o->targetB = 0;
    if (o->targetA == w) {
      o->targetA = o->targetB;
      o->targetB = 0;
    }
  }
}

/* [SECTION] Hits */

u8 actorAlive(const ZvObject* o) {
  if (o->kind == KIND_NONE || o->frame == 0 || o->invuln) return 0;
  switch (o->state) {
    case ACT_NONE: case ACT_DOWN: case ACT_GETUP: case ACT_DYING: case ACT_DORMANT: case ACT_EVENT: case ACT_WAIT:
      return 0;
    default:
      return 1;
  }
}

u8 actorReach(const ZvObject* a, const ZvObject* b, s16 minDx, s16 maxDx, s16 band) {
  s16 dx = (s16)(b->x - a->x);
  /* Makes dx positive in front of a, whichever way it faces. */
  if (!a->facing) dx = (s16)-dx;
  s16 dg = (s16)(b->ground - a->ground);
  if (dg < 0) dg = (s16)-dg;
  return dx >= minDx && dx <= maxDx && dg <= band && b->height < FX(32);
}

static void knockDown(ZvObject* v, s8 side) {
  v->state = ACT_DOWN;
  v->kind = KIND_DOWN;
  /* Timer 0 tells actorDownStep that the victim is in the air. */
  v->timer = 0;
  v->vx = (s16)(side * (v->boss ? KNOCK_SPEED / 2 : KNOCK_SPEED));
  v->vz = KNOCK_RISE;
  if (v->height < 256) v->height = 256;
  v->hitsTaken = 0;
  v->actionState = ACTION_KNOCKED;
  actorSetAnim(v, ANIM_FALL);
  if (v->heldItem) itemDrop(v);
}

/* Returns 0 with nothing changed when the victim cannot be hit. */
u8 actorHit(ZvObject* attacker, ZvObject* victim, u8 damage, u8 heavy, u8 action) {
  if (!actorAlive(victim)) return 0;
  const u8 a = actorSlot(attacker), v = actorSlot(victim);
  actorEngage(attacker, v);
  actorEngage(victim, a);
  victim->hp = damage >= victim->hp ? 0 : (u8)(victim->hp - damage);
  victim->hudHp = victim->hp;
  /* Slots 0 and 1 are the players; a hit on an enemy earns one hundred. */
  if (a < 2 && v >= 2) scoreAdd(attacker, 1);
  /* A hit frees whoever the victim was holding, and lets go of the victim. */
  if (victim->grabbing) {
    /* grabbing and grabbedBy hold slot + 1, so 0 can mean nobody. */
    ZvObject* held = &OBJ[victim->grabbing - 1];
    victim->grabbing = 0;
    if (held->state == ACT_GRABBED) {
      held->state = ACT_FREE;
      held->kind = KIND_ACTIVE;
      held->grabbedBy = 0;
      held->invuln = 30;
      held->actionState = ACTION_NONE;
    }
  }
  if (victim->grabbedBy) {
    OBJ[victim->grabbedBy - 1].grabbing = 0;
    victim->grabbedBy = 0;
  }
  const s8 side = victim->x >= attacker->x ? 1 : -1;
  /* The stagger count restarts once hitsTimer has run out; each hit sets it to 60 again. */
  if (victim->hitsTimer == 0) victim->hitsTaken = 0;
  ++victim->hitsTaken;
  victim->hitsTimer = 60;
  if (victim->hp == 0 || heavy || victim->hitsTaken >= (victim->boss ? 6 : 5)) {
    knockDown(victim, side);
    soundEffect(SFX_HEAVY);
    if (victim->boss || (attacker->boss && v < 2)) g.shakeLeft = 16;
  } else {
    victim->state = ACT_HURT;
    victim->kind = victim->kind == KIND_GRABBED ? KIND_ACTIVE : victim->kind;
    victim->timer = victim->boss ? 8 : 14;
    victim->vx = (s16)(side * 160);
    victim->actionState = action;
    actorSetAnim(victim, ANIM_HURT);
    soundEffect(SFX_HIT);
  }
  /* Turns the victim towards the attacker, after the animation is set. */
  actorSetFacing(victim, side < 0);
  return 1;
}

/* Returns 1 on the frame the lying ends. */
u8 actorDownStep(ZvObject* o) {
  if (o->timer == 0) {
    actorMoveX(o, o->vx);
    o->height = (s16)(o->height + o->vz);
    o->vz = (s16)(o->vz - GRAVITY);
    if (o->height <= 0) {
      o->height = 0;
      o->vz = 0;
      o->vx = 0;
      o->timer = ACTOR_LIE_FRAMES;
      o->frame = 4;
    }
    return 0;
  }
  return --o->timer == 0;
}

/* [SECTION] Score */

/* Adds hundreds (0-9999) to the packed-BCD score, stopping at 999999. */
void scoreAdd(ZvObject* player, u16 hundreds) {
  u8 add[2] = {(u8)(((hundreds / 1000) % 10) << 4 | ((hundreds / 100) % 10)),
               (u8)(((hundreds / 10) % 10) << 4 | (hundreds % 10))};
  u8 carry = 0;
  for (s8 i = 1; i >= 0; --i) {
    u8 lo = (u8)((player->score[i] & 15) + (add[i] & 15) + carry);
    u8 hi = (u8)((player->score[i] >> 4) + (add[i] >> 4));
    if (lo > 9) {
      lo = (u8)(lo - 10);
      ++hi;
    }
    carry = hi > 9;
    if (carry) hi = (u8)(hi - 10);
    player->score[i] = (u8)(hi << 4 | lo);
  }
  /* A carry out of the top byte means the sum passed 999999. */
  if (carry) {
    player->score[0] = 0x99;
    player->score[1] = 0x99;
    player->score[2] = 0x99;
  }
}
