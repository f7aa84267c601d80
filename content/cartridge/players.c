/* The players: control from the pads (A punches with a three-hit combo, picks up and
 * swings weapons; B and C jump with a kick; C throws a held weapon), lives, respawns,
 * the continue countdown and the out state (lives 255). Nothing here needs Start. */
#include "game.h"

#define PLAYER_HP 104
#define PLAYER_BAR 12
#define WALK_SPEED 384    /* 1.5 pixels per frame */
#define DEPTH_SPEED 256
#define JUMP_SPEED 1280
#define JUMP_GRAVITY 80
/* Frames a landed jab keeps the combo open. The jab lands with 5 more steps to run, so about 18
   frames of free control remain for the next press. */
#define COMBO_WINDOW 24

static const char* const playerNames[2] = {"PLAYER1", "PLAYER2"};

/* The source pointer stops at the terminator, so the rest of the 8 bytes fill with zeros. Seven
   letters is the longest name that still ends in one. */
static void setName(ZvObject* o, const char* name) {
  for (u8 i = 0; i < 8; ++i) {
    o->name[i] = *name;
    if (*name) ++name;
  }
}

/* Sets up lives and continues for a new game without putting anyone in play; spawn does that when
   the stage is entered. Both slots are wiped, whatever the number of players. */
void playersBegin(void) {
  for (u8 p = 0; p < 2; ++p) {
    ZvObject* o = &OBJ[p];
    memset(o, 0, sizeof *o);
    o->type2 = 2;
    o->pad = p;
    setName(o, playerNames[p]);
    if (p < g.players) {
      o->lives = 2;
      o->continues = 1;
      o->barLength = PLAYER_BAR;
    } else {
      /* 255 marks a player as out, not as a count. Every test or decrement of lives must treat it
         apart. */
      o->lives = 255;
    }
  }
}

static void place(ZvObject* o, s16 x, s16 lane) {
  o->x = x;
  o->xFrac = 0;
  const s16 top = stageBandTop(x), bottom = stageBandBottom(x);
  /* Lane 0 stands a third of the way down the band and lane 1 halfway: in a band 60 high, 20 and
     30 below its top. */
  o->ground = (s16)(top + (bottom - top) * (2 + lane) / 6);
  o->groundFrac = 0;
  o->height = 0;
  o->vx = 0;
  o->vz = 0;
  actorSyncY(o);
}

/* Puts a player in play with full health and no leftover grab, combo or countdown. Lives,
   continues and the held item are left alone, so callers settle those first. invuln is in frames:
   0 on entering a stage, 90 after a lost life, 120 after a continue. */
static void spawn(ZvObject* o, u8 p, u8 invuln) {
  o->kind = KIND_ACTIVE;
  o->state = ACT_FREE;
  o->hp = PLAYER_HP;
  o->hudHp = PLAYER_HP;
  o->barLength = PLAYER_BAR;
  o->type2 = 2;
  o->invuln = invuln;
  o->grabbedBy = 0;
  o->grabbing = 0;
  o->combo = 0;
  o->comboTimer = 0;
  o->hitsTaken = 0;
  o->actionState = ACTION_NONE;
  o->continueSecs = 0;
  o->wait = 0;
  o->targetA = 0;
  o->targetB = 0;
  /* Player 0 appears 64 to the right of the view's edge, player 1 at 36. */
  place(o, (s16)(g.camX + 64 - 28 * p), (s16)p);
  actorSetFacing(o, 1);
  o->frame = 0;
  actorSetAnim(o, ANIM_IDLE);
}

void playersEnterStage(void) {
  for (u8 p = 0; p < g.players; ++p) {
    ZvObject* o = &OBJ[p];
    /* A running continue countdown carries on into the new stage. A player merely waiting to
       respawn is not skipped and comes back at once. */
    if (o->lives == 255 || (o->state == ACT_WAIT && o->continueSecs)) continue;
    if (o->heldItem) o->heldItem = 0; /* items were cleared with the stage */
    spawn(o, p, 0);
  }
}

u8 playersLeft(void) {
  u8 n = 0;
  for (u8 p = 0; p < g.players; ++p)
    if (OBJ[p].lives != 255) ++n;
  return n;
}

/* Distance is the sum of the x and ground differences, and a tie goes to the lower slot. Returns 0
   when nobody can be targeted, so callers must check. */
ZvObject* playerNearest(const ZvObject* from) {
  ZvObject* best = 0;
  s16 bestD = 0x7FFF;
  for (u8 p = 0; p < g.players; ++p) {
    ZvObject* o = &OBJ[p];
    if (o->kind == KIND_NONE || o->state == ACT_WAIT || o->frame == 0) continue;
    s16 d = (s16)(o->x - from->x);
    if (d < 0) d = (s16)-d;
    s16 dg = (s16)(o->ground - from->ground);
    if (dg < 0) dg = (s16)-dg;
    d = (s16)(d + dg);
    if (d < bestD) {
      bestD = d;
      best = o;
    }
  }
  return best;
}

void playerKill(ZvObject* p) {
  /* A player already down is left alone, so one fall can't be restarted or cost two lives. */
  if (p->kind == KIND_NONE || p->state == ACT_WAIT || p->state == ACT_DOWN) return;
  if (p->grabbedBy) {
    /* grabbedBy holds the slot plus one, with 0 for nobody. Both ends of the grab are released
       together. */
    OBJ[p->grabbedBy - 1].grabbing = 0;
    p->grabbedBy = 0;
  }
  /* Zero health is what makes playerStep call loseLife, instead of getting up, once the fall is
     over. */
  p->hp = 0;
  p->hudHp = 0;
  p->invuln = 0;
  p->state = ACT_DOWN;
  p->kind = KIND_DOWN;
  p->timer = 0;
  p->vx = 0;
  p->vz = 512;
  p->height = 256;
  p->actionState = ACTION_KNOCKED;
  actorSetAnim(p, ANIM_FALL);
  if (p->heldItem) itemDrop(p);
}

/* [SECTION] Lives and continues */

static void goWaiting(ZvObject* o) {
  o->state = ACT_WAIT;
  o->kind = KIND_ACTIVE;
  o->anim = ANIM_IDLE;
  o->anim2 = 0;
  /* Frame 0 also makes playerNearest pass over this player. */
  o->frame = 0;
  o->height = 0;
  o->hp = 0;
  o->hudHp = 0;
  o->actionState = ACTION_NONE;
  actorClearTarget(actorSlot(o));
}

/* Starting with 2 lives, the first two deaths leave 1 and then 0 and respawn after a second. The
   third finds 0 and offers the continue, or puts the player out if none is left. */
static void loseLife(ZvObject* o) {
  goWaiting(o);
  if (o->lives > 0 && o->lives != 255) {
    --o->lives;
    o->wait = gameSeconds(10);
  } else if (o->continues > 0) {
    o->continueSecs = 10; /* seconds left; the HUD counts 9 to 0 */
    o->wait = g.fps;
  } else {
    o->lives = 255;
  }
}

/* Runs either the continue countdown or the respawn delay; continueSecs decides which. A player
   who is out stays here untouched. */
static void waitStep(ZvObject* o, u8 p) {
  if (o->lives == 255) return;
  if (o->continueSecs) {
    if (g.padNew[o->pad] & PAD_BUTTONS) {
      --o->continues;
      o->lives = 2;
      spawn(o, p, 120);
      o->x = (s16)(g.camX + 48);
      soundEffect(SFX_HEAL);
      return;
    }
    /* wait counts the frames of one second and continueSecs the seconds, so the offer lasts 600
       frames at 60 per second. When the last second ends the player is out. */
    if (--o->wait == 0) {
      o->wait = g.fps;
      if (--o->continueSecs == 0) o->lives = 255;
      else soundEffect(SFX_TICK);
    }
    return;
  }
  /* Testing wait first keeps a finished delay from wrapping below zero. */
  if (o->wait && --o->wait == 0) spawn(o, p, 90);
}

/* [SECTION] Attacks */

/* The nearest enemy in reach, or 0. */
static ZvObject* enemyInReach(ZvObject* o, s16 minDx, s16 maxDx) {
  ZvObject* best = 0;
  s16 bestD = 0x7FFF;
  /* Slots 0 and 1 are the players, so attacks never look at a partner. */
  for (u8 i = 2; i < OBJ_SLOTS; ++i) {
    ZvObject* e = &OBJ[i];
    if (!actorAlive(e) || !actorReach(o, e, minDx, maxDx, 12)) continue;
    s16 d = (s16)(e->x - o->x);
    if (d < 0) d = (s16)-d;
    if (d < bestD) {
      bestD = d;
      best = e;
    }
  }
  return best;
}

/* Strikes every living enemy in reach, unlike a jab, which takes only the nearest. Returns the sum
   of what actorHit reports, so 0 means nothing connected. */
static u8 hitAll(ZvObject* o, s16 minDx, s16 maxDx, u8 damage, u8 heavy, u8 action) {
  u8 hits = 0;
  for (u8 i = 2; i < OBJ_SLOTS; ++i) {
    ZvObject* e = &OBJ[i];
    if (actorAlive(e) && actorReach(o, e, minDx, maxDx, 12)) hits = (u8)(hits + actorHit(o, e, damage, heavy, action));
  }
  return hits;
}

/* frames must be no less than the timer value at which playerStep lands the attack (8 for the
   finisher and pipe, 6 for the rest), or it ends without striking. */
static void startAttack(ZvObject* o, u8 attack, u8 anim, u8 frames) {
  o->state = ACT_ATTACK;
  o->attack = attack;
  o->attackDone = 0;
  o->timer = frames;
  o->actionState = ACTION_ATTACK;
  actorSetAnim(o, anim);
}

/* The attack lands on this frame of its timer. */
static void attackLands(ZvObject* o) {
  u8 hits = 0;
  switch (o->attack) {
    case ATK_JAB:
    case ATK_JAB2: {
      ZvObject* e = enemyInReach(o, 2, 40);
      if (e) hits = actorHit(o, e, 6, 0, ACTION_HIT);
      itemsHitFurniture(o, 0, 40);
      /* Only an enemy hit advances the combo; striking furniture alone resets it like a miss. */
      if (hits) {
        o->combo = (u8)(o->combo + 1);
        o->comboTimer = COMBO_WINDOW;
      } else {
        o->combo = 0;
      }
      break;
    }
    case ATK_FINISH:
      hitAll(o, 2, 44, 12, 1, ACTION_HIT);
      itemsHitFurniture(o, 0, 44);
      o->combo = 0;
      o->comboTimer = 0;
      break;
    case ATK_KNIFE:
      hits = hitAll(o, 2, 48, 14, 0, ACTION_WEAPON_HIT);
      itemsHitFurniture(o, 0, 48);
      /* One use is charged per swing that hits, however many enemies it catches, and none for
         furniture alone. */
      if (hits) itemWeaponUsed(o);
      break;
    case ATK_PIPE:
      hits = hitAll(o, 2, 56, 12, 1, ACTION_WEAPON_HIT);
      itemsHitFurniture(o, 0, 56);
      if (hits) itemWeaponUsed(o);
      break;
    default:
      break;
  }
}

/* An item at the feet comes before a held weapon, and a weapon before punches. With bare hands,
   combo 0 gives the first jab, 1 the second and 2 the finisher. */
static void pressA(ZvObject* o) {
  ZvItem* it = itemAtFeet(o);
  if (it) {
    o->state = ACT_PICKUP;
    o->timer = 10;
    o->attackDone = 0;
    actorSetAnim(o, ANIM_PICKUP);
    return;
  }
  if (o->heldItem) {
    /* heldItem is the ITEMS index plus one, and the item's kind sits above bit 0 of type2. */
    const u8 pipe = (ITEMS[o->heldItem - 1].type2 >> 1) == ITEM_PIPE;
    startAttack(o, pipe ? ATK_PIPE : ATK_KNIFE, ANIM_WEAPON, pipe ? 16 : 12);
    return;
  }
  if (o->comboTimer == 0) o->combo = 0;
  if (o->combo >= 2) startAttack(o, ATK_FINISH, ANIM_PUNCH3, 16);
  else startAttack(o, o->combo ? ATK_JAB2 : ATK_JAB, o->combo ? ANIM_PUNCH2 : ANIM_PUNCH1, 10);
}

/* [SECTION] Control */

static u8 blockedByEnemy(const ZvObject* o, s8 dir) {
  for (u8 i = 2; i < OBJ_SLOTS; ++i) {
    const ZvObject* e = &OBJ[i];
    if (!actorAlive(e) && e->state != ACT_DORMANT) continue;
    /* Multiplying by dir makes dx positive for enemies ahead. Walking left from 100, an enemy at
       85 gives 15 and blocks, while one at 80 gives 20 and does not. */
    s16 dx = (s16)((e->x - o->x) * dir);
    s16 dg = (s16)(e->ground - o->ground);
    if (dg < 0) dg = (s16)-dg;
    if (dx > 0 && dx < (e->boss ? 26 : 20) && dg <= 10) return 1;
  }
  return 0;
}

static void freeStep(ZvObject* o) {
  const u8 held = g.padHeld[o->pad], pressed = g.padNew[o->pad];
  if (pressed & PAD_A) {
    pressA(o);
    return;
  }
  /* Must come before the jump test, because C also jumps when the hands are empty. */
  if ((pressed & PAD_C) && o->heldItem) {
    o->state = ACT_THROW;
    o->timer = 12;
    o->attackDone = 0;
    actorSetAnim(o, ANIM_THROW);
    return;
  }
  if (pressed & (PAD_B | PAD_C)) {
    o->state = ACT_JUMP;
    o->kicked = 0;
    o->vz = JUMP_SPEED;
    o->vx = 0;
    /* Only B with a direction held travels sideways; a C jump goes straight up. */
    if ((pressed & PAD_B) && (held & (PAD_LEFT | PAD_RIGHT))) o->vx = (held & PAD_RIGHT) ? 512 : -512;
    o->actionState = ACTION_ATTACK;
    actorSetAnim(o, ANIM_JUMP);
    soundEffect(SFX_JUMP);
    return;
  }
  s8 dir = 0;
  if (held & PAD_RIGHT) dir = 1;
  else if (held & PAD_LEFT) dir = -1;
  if (dir) {
    actorSetFacing(o, dir > 0);
    /* The player turns even when the way is blocked. Depth movement below has no such check, so
       one can step around an enemy. */
    if (!blockedByEnemy(o, dir)) actorMoveX(o, (s16)(dir * WALK_SPEED));
  }
  s8 depth = 0;
  if (held & PAD_DOWN) depth = 1;
  else if (held & PAD_UP) depth = -1;
  if (depth) actorMoveGround(o, (s16)(depth * DEPTH_SPEED));
  actorSetAnim(o, (dir || depth) ? ANIM_WALK : ANIM_IDLE);
}

static void jumpStep(ZvObject* o) {
  actorMoveX(o, o->vx);
  o->height = (s16)(o->height + o->vz);
  o->vz = (s16)(o->vz - JUMP_GRAVITY);
  /* Speed falls by 80 a frame from 1280, so the kick pose starts on the 12th step, at 320. The
     jump lands on the 33rd. */
  if (o->vz < 384 && o->anim != ANIM_JUMPKICK) actorSetAnim(o, ANIM_JUMPKICK);
  if (o->anim == ANIM_JUMPKICK && !o->kicked) {
    /* The kick is tried each frame until it connects, then stays spent for the rest of the jump. */
    if (hitAll(o, 0, 36, 10, 1, ACTION_HIT)) o->kicked = 1;
    itemsHitFurniture(o, 0, 36);
  }
  if (o->height <= 0) {
    o->height = 0;
    o->vz = 0;
    o->vx = 0;
    o->state = ACT_FREE;
    o->actionState = ACTION_NONE;
    actorSetAnim(o, ANIM_IDLE);
  }
}

static void playerStep(u8 p) {
  ZvObject* o = &OBJ[p];
  if (o->kind == KIND_NONE) return;
  if (o->state == ACT_WAIT) {
    waitStep(o, p);
    return;
  }
  /* Protection does not run down while lying or getting up, so the value set for getting up lasts
     until the player stands. */
  if (o->invuln && o->state != ACT_DOWN && o->state != ACT_GETUP) --o->invuln;
  if (o->comboTimer) --o->comboTimer;
  if (o->hitsTimer) --o->hitsTimer;
  switch (o->state) {
    case ACT_FREE:
      freeStep(o);
      break;
    case ACT_ATTACK:
      /* A jab starts at 10 and lands on its fifth step, the finisher at 16 on its ninth.
         attackDone keeps it to one landing. */
      if (o->timer == (o->attack == ATK_FINISH || o->attack == ATK_PIPE ? 8 : 6) && !o->attackDone) {
        o->attackDone = 1;
        attackLands(o);
      }
      /* The zero test guards the decrement from wrapping; the other timed states do the same. */
      if (o->timer == 0 || --o->timer == 0) {
        o->state = ACT_FREE;
        o->actionState = ACTION_NONE;
        actorSetAnim(o, ANIM_IDLE);
      }
      break;
    case ACT_JUMP:
      jumpStep(o);
      break;
    case ACT_HURT:
      actorMoveX(o, o->vx);
      if (o->timer == 0 || --o->timer == 0) {
        o->state = ACT_FREE;
        o->actionState = ACTION_NONE;
        actorSetAnim(o, ANIM_IDLE);
      }
      break;
    case ACT_DOWN:
      if (actorDownStep(o)) {
        if (o->hp == 0) {
          loseLife(o);
          /* Returning here skips the shared animation and position steps for a player who has just
             gone to wait. */
          return;
        }
        o->state = ACT_GETUP;
        o->timer = 16;
        o->invuln = 16;
        actorSetAnim(o, ANIM_GETUP);
      }
      break;
    case ACT_GETUP:
      if (o->timer == 0 || --o->timer == 0) {
        o->state = ACT_FREE;
        o->kind = KIND_ACTIVE;
        o->invuln = 24;
        o->actionState = ACTION_NONE;
        actorSetAnim(o, ANIM_IDLE);
      }
      break;
    case ACT_GRABBED:
      actorSetAnim(o, ANIM_GRABBED);
      /* Presses are only counted here; nothing in this case ends the grab. */
      if (g.padNew[o->pad] & (PAD_LEFT | PAD_RIGHT | PAD_BUTTONS)) ++o->escape;
      if (o->actionState == ACTION_HIT) o->actionState = ACTION_GRABBED;
      break;
    case ACT_PICKUP:
      if (o->timer == 5 && !o->attackDone) {
        o->attackDone = 1;
        /* The item is looked up again because the other player may have taken it since the press. */
        ZvItem* it = itemAtFeet(o);
        if (it) itemPickUp(o, it);
      }
      if (o->timer == 0 || --o->timer == 0) {
        o->state = ACT_FREE;
        actorSetAnim(o, ANIM_IDLE);
      }
      break;
    case ACT_THROW:
      if (o->timer == 6 && !o->attackDone) {
        o->attackDone = 1;
        itemThrow(o);
      }
      if (o->timer == 0 || --o->timer == 0) {
        o->state = ACT_FREE;
        actorSetAnim(o, ANIM_IDLE);
      }
      break;
    default:
      o->state = ACT_FREE;
      break;
  }
  actorStepAnim(o);
  actorClampToBand(o);
  actorClampToView(o, 12);
  actorSyncY(o);
  /* Copied last, so the HUD shows the health left after this step. */
  o->hudHp = o->hp;
}

void playersStep(void) {
  for (u8 p = 0; p < g.players; ++p) playerStep(p);
}
