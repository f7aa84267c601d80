// Items and held weapons: item slots redrawn through the sprite list, a held knife or pipe
// placed in its holder's hand from the "ZANTWeaponFrames" tree, the pipe's art by
// character.
#include <cstdio>

#include "foundation/data/datatree.h"
#include "game/hd/hd_internal.h"
#include "game/session/session.h"
#include "game/zv_ram.h"

namespace hd {

namespace {

// Keeps one entry per item slot saying which art a knife or pipe is drawn with, and turns the
// items in console RAM into sprites. hdUpdateWeaponTable refreshes the entries from RAM and the
// session's characters; hdDrawWeapon reads the art of its slot, so the update has to run first for
// the art to match the item. For a held weapon the holder's current art type, anim and frame
// select a grip in the tree, which can shift the weapon, change its anim or hide it.
WeaponSlot weapons[zv::ZV_ITEM_SLOTS]{};
// Borrowed: the pointer is stored and not freed here, so the tree must stay alive while weapons
// are drawn. Null means no grips.
const DataTreeNode* gripTree = nullptr;

const DataTreeNode* childNamed(const DataTreeNode* node, const char* format, int32_t value) {
  if (!node) return nullptr;
  char name[32];
  const int n = std::snprintf(name, sizeof name, format, value);
  // A name cut to fit could match a different child, so it counts as not found.
  if (n < 0 || size_t(n) >= sizeof name) return nullptr;
  return node->findChild(name);
}

bool isInt(const DataTreeNode* node) { return node && node->type == DATA_TREE_INT; }

struct Grip {
  bool hasPos;
  int32_t p0, p1;
  bool hasAnim;
  int32_t anim;
  bool hasHide;
  int32_t hide;
};

// The grip entry for a holder's art type, anim and frame; each part absent unless its
// node holds integers ("pos" needs two).
Grip findGrip(int32_t artType, int32_t anim, int32_t frame) {
  Grip g{};
  // childNamed passes null along, so a missing tree or level ends in an empty Grip. Art type 2,
  // anim 5, frame 3 is looked up as type2, anim5, frame3.
  const DataTreeNode* f = childNamed(childNamed(childNamed(gripTree, "type%d", artType), "anim%d", anim), "frame%d", frame);
  if (!f) return g;
  const DataTreeNode* pos = f->findChild("pos");
  if (pos && pos->childCount() >= 2 && isInt(pos->child(0)) && isInt(pos->child(1))) {
    g.hasPos = true;
    g.p0 = pos->child(0)->number;
    g.p1 = pos->child(1)->number;
  }
  const DataTreeNode* a = f->findChild("anim");
  if (isInt(a)) g.hasAnim = true, g.anim = a->number;
  const DataTreeNode* h = f->findChild("hide");
  if (isInt(h)) g.hasHide = true, g.hide = h->number;
  return g;
}

// The holder's object slot 0-7 from `holderHi`, or -1 for any other byte.
int32_t holderSlot(const uint8_t* ram, uint32_t m) {
  const int32_t slot = zv::zvRamItem(ram, m, zv::ZV_ITEM_HOLDER_HI) - int32_t(zv::ZV_SLOT_ADDRESS_HIGH);
  return slot >= 0 && slot < int32_t(zv::ZV_OBJECT_SLOTS) ? slot : -1;
}

// Characters 0, 1 and 2 give 310, 311 and 312; -1 tells the caller to leave the slot's art alone.
int32_t pipeArt(int32_t character) { return character >= 0 && character <= 2 ? 310 + character : -1; }

} // namespace

WeaponSlot* hdWeaponSlots() { return weapons; }
void hdWeaponsClear() {
  for (WeaponSlot& w : weapons) w = WeaponSlot{0, 0, 0, -1};
}
void hdWeaponsSetTree(const DataTreeNode* tree) { gripTree = tree; }

void hdUpdateWeaponTable() {
  const uint8_t* ram = hdRam();
  for (uint32_t m = 0; m < zv::ZV_ITEM_SLOTS; ++m) {
    WeaponSlot& w = weapons[m];
    const int32_t kind = zv::zvRamItem(ram, m, zv::ZV_ITEM_KIND);
    const int32_t t = zv::zvRamItem(ram, m, zv::ZV_ITEM_TYPE2) / 2;
    if (kind == 0) {
      w.tracked = 0;
      w.artType = -1;
      continue;
    }
    // Runs when a weapon first appears or changes type. Later updates skip it, so the character
    // art chosen below for a pipe is not reset to the plain type.
    if ((t == zv::ZV_ITEM_TYPE_KNIFE || t == zv::ZV_ITEM_TYPE_PIPE) && (!w.tracked || w.type != t)) {
      w.type = t;
      w.artType = t;
      w.tracked = 1;
      w.kind = kind;
    }
    if (w.tracked && w.type == zv::ZV_ITEM_TYPE_PIPE) {
      int32_t art = -1;
      if (zv::zvRamItem(ram, m, zv::ZV_ITEM_HOLDER) == zv::ZV_ITEM_HOLDER_HELD) {
        const int32_t slot = holderSlot(ram, m);
        if (slot == 0) art = pipeArt(gameSession.player1Character);
        else if (slot == 1) art = pipeArt(gameSession.player2Character);
      } else if (kind == 8) {
        int32_t character = gameSession.player1Character;
        // With two players the art alternates every 24 sixtieths of a second: at 0.5 s, 30 / 24 is
        // 1, odd, so player 2's character; at 0.9 s, 54 / 24 is 2, so player 1's.
        if (gamePlayerCount == 2 && (int64_t(hdTime() * 60.0) / 24) % 2 == 1) character = gameSession.player2Character;
        art = pipeArt(character);
      }
      // Without a new choice the old art stays, so a pipe that leaves a player's hand keeps that
      // player's look.
      if (art >= 0) w.artType = art;
    }
    if (!w.tracked) w.artType = -1;
  }
}

void hdDrawWeapon(int32_t mi) {
  const uint8_t* ram = hdRam();
  const uint32_t m = uint32_t(mi);
  const int32_t kind = zv::zvRamItem(ram, m, zv::ZV_ITEM_KIND);
  const int32_t frame = zv::zvRamItem(ram, m, zv::ZV_ITEM_FRAME);
  if (kind == 0 || frame == 0) return;
  const int32_t t = zv::zvRamItem(ram, m, zv::ZV_ITEM_TYPE2) / 2;
  const int32_t anim2 = zv::zvRamItem(ram, m, zv::ZV_ITEM_ANIM2);
  const int32_t a = anim2 / 2;
  const bool weapon = t == zv::ZV_ITEM_TYPE_KNIFE || t == zv::ZV_ITEM_TYPE_PIPE;
  int32_t facing = anim2 & 1;
  if (t == zv::ZV_ITEM_TYPE_MONEY || t == zv::ZV_ITEM_TYPE_GOLD || t == zv::ZV_ITEM_TYPE_CHICKEN) facing = 1;
  const int32_t state = zv::zvRamItem(ram, m, zv::ZV_ITEM_STATE);
  bool hidden = false, blinkTest = false;
  if (state == 12 || state == 13) {
    if (weapon) hidden = true;
    else blinkTest = true;
  }
  if (blinkTest || (kind == 4 && !weapon)) {
    // Counter remainders 0 and 1 draw the item, 2 and 3 skip it.
    if (zv::zvRamItem(ram, m, zv::ZV_ITEM_BLINK) % 4 >= 2) return;
  }
  float dx = 0.0f, dy = 0.0f;
  int32_t w = -1;
  if (weapon && zv::zvRamItem(ram, m, zv::ZV_ITEM_HOLDER) == zv::ZV_ITEM_HOLDER_HELD) {
    const int32_t o = holderSlot(ram, m);
    if (o >= 0) {
      const uint32_t ou = uint32_t(o);
      const int32_t holderAnim2 = zv::zvRamObject(ram, ou, zv::ZV_OBJ_ANIM2);
      const float oh = float(zv::zvRamObject(ram, ou, zv::ZV_OBJ_Y) - zv::zvRamObject(ram, ou, zv::ZV_OBJ_GROUND));
      const Grip g = findGrip(hdObjectType(o), holderAnim2 / 2, zv::zvRamObject(ram, ou, zv::ZV_OBJ_FRAME));
      if (g.hasPos) {
        const int32_t gripX = zv::zvRamItem(ram, m, zv::ZV_ITEM_GRIP_X), gripY = zv::zvRamItem(ram, m, zv::ZV_ITEM_GRIP_Y);
        // The tree stores the grip for a holder whose facing bit is set and mirrors it otherwise:
        // with p0 10 and gripX 4, dx is 6 or -14.
        dx = float((holderAnim2 & 1) ? g.p0 - gripX : -g.p0 - gripX);
        dy = float(g.p1) + oh - float(gripY);
      }
      if (g.hasAnim) w = g.anim;
      // An explicit hide value replaces the state test above, so 0 shows a weapon that state 12 or
      // 13 had hidden.
      if (g.hasHide) hidden = g.hide != 0;
    }
  }
  if (hidden) return;
  const float x = float(zv::zvRamItem(ram, m, zv::ZV_ITEM_X)) + dx;
  float y = float(zv::zvRamItem(ram, m, zv::ZV_ITEM_Y)) + dy;
  const int32_t e = w != -1 ? w : a;
  const int32_t d = weapons[m].artType;
  const AtlasEntryRef* image;
  int32_t art;
  // Both 0 (a slot not yet updated) and -1 mean no weapon art, so the item's own type is used.
  if (d <= 0) {
    image = hdFindAnimFrame(t, e, frame);
    art = t;
  } else if (kind == 8 && e == 11 && d == 310) {
    y -= 16.0f;
    image = hdFindAnimFrame(310, 10, 5);
    art = d;
  } else {
    image = hdFindAnimFrame(d, e, frame);
    art = d;
  }
  if (!image) return;
  const int32_t ground = zv::zvRamItem(ram, m, zv::ZV_ITEM_GROUND);
  // Ground comes first in the sum and the slot number separates items on the same ground: ground
  // 200, slot 2 gives 3210.
  hdPushSprite(HdSprite{ground * 16 + mi + 8, mi, 0, art, image, x, y, float(ground) - y, facing == 0 ? 1 : 0});
}

} // namespace hd
