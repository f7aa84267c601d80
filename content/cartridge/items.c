/* Items in slots 0-7: pick-ups (knife, pipe, food, money) lying on the floor, held in a
 * hand, thrown; and furniture at the stage's prop spots (bins on stage 1, tables on stage
 * 2) that stands with kind 2 and frame 0 until it is hit. A hit bin flies off blinking and
 * leaves what was inside; a hit table shakes for a few frames (kind 2, frame 1: what the
 * HD layer's ashtray on it stands on), then slides away, so the ashtray falls.
 *
 * Pick-ups use slots 0-5, the ones the HD layer draws; standing furniture takes the highest
 * free slot, since the HD layer draws its own prop in its place, and moves to a drawn slot
 * when it is hit. Slot 6 keeps its bytes 0x40-0x41 for the GO counter. */
#include "game.h"

#define THROW_SPEED 1280  /* 5 pixels per frame */
#define HAND_HEIGHT 26

static u8 isFurniture(u8 type) { return type == ITEM_BIN || type == ITEM_TABLE; }
static u8 isWeapon(u8 type) { return type == ITEM_KNIFE || type == ITEM_PIPE; }
static u8 itemType(const ZvItem* it) { return (u8)(it->type2 >> 1); }

/* Clears a slot but the GO counter's two bytes. */
static void itemReset(ZvItem* it) {
  memset(it, 0, offsetof(ZvItem, _reserved40));
  memset(it->_pad42, 0, sizeof(ZvItem) - offsetof(ZvItem, _pad42));
}

/* Moves a record to a slot the HD layer draws (0-5) if one is free; returns where it is.
 * The GO counter's bytes stay in their slot. */
static ZvItem* itemToDrawnSlot(ZvItem* it) {
  if (it - ITEMS < 6) return it;
  for (u8 m = 0; m < 6; ++m) {
    ZvItem* to = &ITEMS[m];
    if (to->kind != ITEM_KIND_NONE) continue;
    memcpy(to, it, offsetof(ZvItem, _reserved40));
    memcpy(to->_pad42, it->_pad42, sizeof(ZvItem) - offsetof(ZvItem, _pad42));
    itemReset(it);
    return to;
  }
  return it;
}

void itemsClear(void) {
  for (u8 m = 0; m < ITEM_SLOTS; ++m) itemReset(&ITEMS[m]);
  GO_BLINK = 0;
}

ZvItem* itemSpawn(u8 type, s16 x, s16 y, s16 ground) {
  ZvItem* it = 0;
  if (isFurniture(type)) {
    for (s8 m = ITEM_SLOTS - 1; m >= 0 && !it; --m)
      if (ITEMS[m].kind == ITEM_KIND_NONE) it = &ITEMS[m];
  } else {
    for (u8 m = 0; m < 6 && !it; ++m)
      if (ITEMS[m].kind == ITEM_KIND_NONE) it = &ITEMS[m];
  }
  if (!it) return 0;
  itemReset(it);
  it->kind = ITEM_KIND_REST;
  it->type2 = (u16)(type * 2);
  it->x = x;
  it->y = y;
  it->ground = ground;
  it->frame = isFurniture(type) ? 0 : 1;
  if (type == ITEM_KNIFE) {
    it->uses = 8;
    it->gripX = 6;
    it->gripY = 2;
  } else if (type == ITEM_PIPE) {
    it->uses = 10;
    it->gripX = 14;
    it->gripY = 2;
  } else if (!isFurniture(type)) {
    it->timer = gameSeconds(120); /* food and money lie for 12 s, then fade */
  }
  return it;
}

static void itemRemove(ZvItem* it) { itemReset(it); }

static void itemFade(ZvItem* it, s16 vx, u16 frames) {
  it->kind = ITEM_KIND_FADING;
  it->frame = it->frame ? it->frame : 1;
  it->vx = vx;
  it->timer = frames;
  it->blink = 0;
  it->holder = 0;
  it->holderHi = 0;
}

/* [SECTION] Picking up, dropping, throwing */

ZvItem* itemAtFeet(const ZvObject* o) {
  ZvItem* best = 0;
  s16 bestD = 0x7FFF;
  for (u8 m = 0; m < ITEM_SLOTS; ++m) {
    ZvItem* it = &ITEMS[m];
    if (it->kind != ITEM_KIND_REST || it->frame == 0 || isFurniture(itemType(it))) continue;
    if (isWeapon(itemType(it)) && o->heldItem) continue;
    s16 dx = (s16)(it->x - o->x), dg = (s16)(it->ground - o->ground);
    if (dx < 0) dx = (s16)-dx;
    if (dg < 0) dg = (s16)-dg;
    if (dx < 18 && dg < 12 && dx + dg < bestD) {
      bestD = (s16)(dx + dg);
      best = it;
    }
  }
  return best;
}

void itemPickUp(ZvObject* o, ZvItem* it) {
  const u8 type = itemType(it);
  switch (type) {
    case ITEM_APPLE:
    case ITEM_CHICKEN: {
      const u16 hp = (u16)(o->hp + (type == ITEM_APPLE ? 32 : 104));
      o->hp = (u8)(hp > 104 ? 104 : hp);
      o->hudHp = o->hp;
      itemRemove(it);
      soundEffect(SFX_HEAL);
      return;
    }
    case ITEM_MONEY:
    case ITEM_GOLD:
      scoreAdd(o, type == ITEM_MONEY ? 10 : 50);
      itemRemove(it);
      soundEffect(SFX_PICKUP);
      return;
    default:
      break;
  }
  if (!isWeapon(type) || o->heldItem) return;
  it->kind = ITEM_KIND_HELD;
  it->holder = ITEM_HOLDER_HELD;
  it->holderHi = SLOT_WORD(actorSlot(o));
  it->owner = (u8)(actorSlot(o) + 1);
  it->timer = 0;
  o->heldItem = (u8)(it - ITEMS + 1);
  soundEffect(SFX_PICKUP);
}

void itemDrop(ZvObject* o) {
  if (!o->heldItem) return;
  ZvItem* it = &ITEMS[o->heldItem - 1];
  o->heldItem = 0;
  if (it->kind != ITEM_KIND_HELD) return;
  it->kind = ITEM_KIND_REST;
  it->holder = 0;
  it->holderHi = 0;
  it->height = 0;
  it->x = (s16)(o->x + (o->facing ? -10 : 10));
  it->ground = o->ground;
  it->y = o->ground;
  it->anim2 = 0;
}

void itemThrow(ZvObject* o) {
  if (!o->heldItem) return;
  ZvItem* it = &ITEMS[o->heldItem - 1];
  o->heldItem = 0;
  if (it->kind != ITEM_KIND_HELD) return;
  it->kind = ITEM_KIND_FLYING;
  it->holder = 0;
  it->holderHi = 0;
  it->vx = o->facing ? THROW_SPEED : -THROW_SPEED;
  it->height = FX(HAND_HEIGHT);
  it->timer = 48;
  it->hitDone = 0;
  it->owner = (u8)(actorSlot(o) + 1);
  it->anim2 = (u16)(2 * 2 + o->facing);
  soundEffect(SFX_THROW);
}

void itemWeaponUsed(ZvObject* o) {
  if (!o->heldItem) return;
  ZvItem* it = &ITEMS[o->heldItem - 1];
  if (it->uses > 1) {
    --it->uses;
    return;
  }
  o->heldItem = 0;
  itemFade(it, 0, 60);
  it->ground = o->ground;
  it->height = 0;
  soundEffect(SFX_BREAK);
}

/* [SECTION] Furniture */

void itemsHitFurniture(ZvObject* attacker, s16 minDx, s16 maxDx) {
  for (u8 m = 0; m < ITEM_SLOTS; ++m) {
    ZvItem* it = &ITEMS[m];
    if (it->kind != ITEM_KIND_REST || it->frame != 0 || !isFurniture(itemType(it))) continue;
    s16 dx = (s16)(it->x - attacker->x);
    if (!attacker->facing) dx = (s16)-dx;
    s16 dg = (s16)(it->ground - attacker->ground);
    if (dg < 0) dg = (s16)-dg;
    if (dx < minDx || dx > maxDx + 8 || dg > 16) continue;
    const s16 away = attacker->facing ? 512 : -512;
    if (actorSlot(attacker) < 2) scoreAdd(attacker, 1);
    soundEffect(SFX_BREAK);
    /* From here on the HD layer draws the item itself, not its prop. */
    it = itemToDrawnSlot(it);
    if (itemType(it) == ITEM_TABLE) {
      it->frame = 1;
      it->wobble = 8;
      it->vx = away;
      continue;
    }
    const u8 contents = it->contents;
    const s16 x = it->x, ground = it->ground;
    itemFade(it, away, 40);
    if (contents) itemSpawn(contents, x, ground, ground);
  }
}

/* [SECTION] Per frame */

static void flyingStep(ZvItem* it) {
  s32 p = ((s32)it->x << 8) | it->xFrac;
  p += it->vx;
  it->x = (s16)(p >> 8);
  it->xFrac = (u8)p;
  ZvObject* thrower = it->owner ? &OBJ[it->owner - 1] : 0;
  const u8 first = thrower && actorSlot(thrower) < 2 ? 2 : 0;
  const u8 last = first ? OBJ_SLOTS : 2;
  for (u8 i = first; i < last && !it->hitDone && thrower; ++i) {
    ZvObject* v = &OBJ[i];
    if (!actorAlive(v)) continue;
    s16 dx = (s16)(v->x - it->x), dg = (s16)(v->ground - it->ground);
    if (dx < 0) dx = (s16)-dx;
    if (dg < 0) dg = (s16)-dg;
    if (dx < 16 && dg < 12 && actorHit(thrower, v, 16, 1, ACTION_WEAPON_HIT)) it->hitDone = 1;
  }
  if (it->hitDone || --it->timer == 0 || it->x < g.camX - 16 || it->x > g.camX + 336) {
    /* Falls where it is; a weapon that hit loses a use. */
    it->kind = ITEM_KIND_REST;
    it->height = 0;
    it->vx = 0;
    it->anim2 = 0;
    if (it->hitDone && it->uses <= 1) itemFade(it, 0, 60);
    else if (it->hitDone) --it->uses;
    if (it->x < g.camX + 8) it->x = (s16)(g.camX + 8);
    if (it->x > g.camX + 312) it->x = (s16)(g.camX + 312);
  }
}

static void heldStep(ZvItem* it) {
  const ZvObject* o = it->owner ? &OBJ[it->owner - 1] : 0;
  if (!o || o->heldItem != (u8)(it - ITEMS + 1)) {
    it->kind = ITEM_KIND_REST;
    it->holder = 0;
    it->holderHi = 0;
    it->height = 0;
    return;
  }
  it->x = (s16)(o->x + (o->facing ? 12 : -12));
  it->ground = o->ground;
  it->height = (s16)(o->height + FX(HAND_HEIGHT));
  it->anim2 = (u16)(1 * 2 + o->facing);
}

void itemsStep(void) {
  for (u8 m = 0; m < ITEM_SLOTS; ++m) {
    ZvItem* it = &ITEMS[m];
    switch (it->kind) {
      case ITEM_KIND_REST:
        if (it->wobble) {
          it->x = (s16)(it->x + ((it->wobble & 1) ? 1 : -1));
          if (--it->wobble == 0) itemFade(it, it->vx, 40);
        } else if (it->timer && --it->timer == 0) {
          itemFade(it, 0, gameSeconds(20));
        }
        break;
      case ITEM_KIND_FADING: {
        s32 p = ((s32)it->x << 8) | it->xFrac;
        p += it->vx;
        it->x = (s16)(p >> 8);
        it->xFrac = (u8)p;
        it->vx = (s16)(it->vx - it->vx / 16);
        it->blink = (s8)((it->blink + 1) & 0x7F);
        if (it->timer == 0 || --it->timer == 0) itemRemove(it);
        break;
      }
      case ITEM_KIND_HELD:
        heldStep(it);
        break;
      case ITEM_KIND_FLYING:
        flyingStep(it);
        break;
      default:
        break;
    }
    if (it->kind == ITEM_KIND_NONE) continue;
    it->y = (s16)(it->ground - (it->height >> 8));
    /* Pick-ups the view has left behind are gone for good. */
    if (it->x < g.camX - 64 && it->kind != ITEM_KIND_HELD) itemRemove(it);
  }
}
