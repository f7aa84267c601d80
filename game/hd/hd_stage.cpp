// Stage backgrounds, animated pieces (lights, signs, doors, ashtrays) and props: the HD
// stage's own art around the actors, on the wide stage, camera-relative.
#include <cmath>
#include <iterator>

#include "foundation/random/random.h"
#include "game/hd/hd_art_words.h"
#include "game/hd/hd_internal.h"
#include "game/session/session.h"
#include "game/zv_ram.h"
#include "media/audio/audio_manager.h"
#include "render/sprite_batch.h"

namespace hd {

namespace {

// Draws the stage's own art and runs the small state machines behind doors, ashtrays and props.
// Fixed scenery goes straight to the quad writers through place, while ashtrays and props are
// pushed into the shared sprite list so that they sort among the actors, which means before the
// list is sorted. hdStageResetPieces and hdStageLoadProps set the starting state. The drawing
// calls then advance that state as well as show it, so an extra call would play doors and falls
// too fast.
StagePiece pieces[HD_PIECES]{};
StageProp props[HD_PROPS]{};
// Both sounds start unarmed and closeTime starts past 0.25, so a door first shows as closed and
// makes no sound until a player has come near or left.
DoorState doors[hdart::HD_DOOR_COUNT] = {{0, 0, 0.0f, 2.0f}, {0, 0, 0.0f, 2.5f}, {0, 0, 0.0f, 2.0f}, {0, 0, 0.0f, 1.5f}};
int32_t doorFrames[hdart::HD_DOOR_COUNT] = {1, 1, 1, 1};

// The 28-step light sequence.
constexpr int32_t kLights[28] = {1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7};

// Counts from 1 and wraps after n: with n = 7 and d = 0.15, time 1.0 gives frame 7.
int32_t framesEvery(int32_t n, double d) { return int32_t(int64_t(hdTime() / d) % n) + 1; }
// A full cycle takes 28 * 0.05 = 1.4 seconds, and repeated entries hold a frame longer: frame 7
// stays for 0.3 seconds.
int32_t lightFrame() { return kLights[int64_t(hdTime() / 0.05) % 28]; }

// Drawn with its top-left corner at (x, y) of the stage, moved down by the offset.
void place(const AtlasEntryRef* entry, float x, float y, float z) {
  if (!entry) return;
  // The quad writer wants the centre of the full frame, so half the full size is added to the
  // corner.
  hdDrawSprite(entry, 0, z, x + entry->entry.fullWidth / 2, y + hdStageVerticalOffset() + entry->entry.fullHeight / 2,
               SPRITE_PASS_WIDE_STAGE, 1.0f, 0);
}

struct Door {
  int32_t half; // 1 "bg1-", 2 "bg2-"
  // A circle on the floor, compared with an object's X and ground line, so a jump does not change
  // the distance.
  float cx, cy, r;
  float x; // placed at (x, 0)
};
constexpr Door kDoors[hdart::HD_DOOR_COUNT] = {
    {2, 2537, 383, 75, 1960}, {1, 1840, 336, 105, -40}, {1, 710, 129, 75, -40}, {2, 2168, 368, 75, 1960}};

void drawDoors() {
  const uint8_t* ram = hdRam();
  const float dt = hdDt();
  for (int32_t d = 0; d < hdart::HD_DOOR_COUNT; ++d) {
    const Door& door = kDoors[d];
    DoorState& s = doors[d];
    bool near = false;
    for (uint32_t slot = 0; slot < 2; ++slot) {
      const float dx = float(zv::zvRamObject(ram, slot, zv::ZV_OBJ_X)) - door.cx;
      const float dy = float(zv::zvRamObject(ram, slot, zv::ZV_OBJ_GROUND)) - door.cy;
      // One player inside the circle is enough, and the edge itself counts as inside.
      if (std::sqrt(dx * dx + dy * dy) <= door.r) near = true;
    }
    int32_t frame;
    if (near) {
      // Each side arms the other's sound, so a door sounds once per change and not on each frame.
      if (s.openArmed) {
        s.openArmed = 0;
        hdPlayOneShot("IGSFX_SlidingDoorOpening1");
      }
      s.closeArmed = 1;
      s.closeTime = 0.0f;
      s.openTime += dt;
      // Frame 2 is the half-open picture for the first quarter second either way. The time
      // restarts whenever the player leaves, so coming back passes through frame 2 again.
      frame = s.openTime < 0.25f ? 2 : 3;
    } else {
      if (s.closeArmed) {
        s.closeArmed = 0;
        hdPlayOneShot("IGSFX_SlidingDoorClosing1");
      }
      s.openArmed = 1;
      s.openTime = 0.0f;
      s.closeTime += dt;
      frame = s.closeTime < 0.25f ? 2 : 1;
    }
    doorFrames[d] = frame;
    place(hdFindImage("bg%d-%sdoor%d", door.half, hdart::HD_DOOR_WORDS[d], frame), door.x, 0.0f, 990.0f);
  }
}

// x counts from the left edge of the background, which lies at -40, so the caller subtracts 40:
// 174 is drawn at 134.
constexpr float kSignLights[26][2] = {
    {174, 38},   {207, 38},   {179, 12},   {211, 12},   {430, 12},   {460, 12},   {426, 38},
    {458, 38},   {582, 73},   {612, 57},   {731, 147},  {760, 131},  {964, 265},  {994, 249},
    {1495, 292}, {1498, 265}, {1530, 265}, {1526, 292}, {1896, 292}, {1929, 292}, {1932, 265},
    {1900, 265}, {2294, 265}, {2290, 292}, {2323, 292}, {2326, 265}};
constexpr float kBarLights[10] = {50, 210, 370, 530, 690, 850, 1010, 1170, 1330, 1538};

// Some item slot 0-7 is a table (type2 90 or 91) under the ashtray, standing.
bool ashtraySupported(float x) {
  const uint8_t* ram = hdRam();
  for (uint32_t m = 0; m < 8; ++m) {
    const int32_t type2 = zv::zvRamItem(ram, m, zv::ZV_ITEM_TYPE2);
    if (type2 != 90 && type2 != 91) continue;
    // The mask reads X as an unsigned 16-bit value, so a negative one becomes large and matches no
    // ashtray.
    const float ix = float(zv::zvRamItem(ram, m, zv::ZV_ITEM_X) & 0xFFFF);
    if (std::fabs(ix - x) < 50.0f && zv::zvRamItem(ram, m, zv::ZV_ITEM_FRAME) == 1 &&
        zv::zvRamItem(ram, m, zv::ZV_ITEM_KIND_LOW) == 2) {
      return true;
    }
  }
  return false;
}

void drawAshtrays() {
  constexpr float kStep = 1.0f / 60.0f; // the pieces move by a fixed frame
  const float yOffset = hdStageVerticalOffset();
  for (StagePiece& p : pieces) {
    // The image is picked before the state moves on, so a new state shows its own art from the
    // next call.
    const AtlasEntryRef* image = p.falling  ? hdFindImage("ashtray-fall")
                                 : p.broken ? hdFindImage("ashtray-broken")
                                            : hdFindImage("ashtray-smoke%d", framesEvery(4, 0.15));
    if (p.falling) {
      p.x += p.vx * kStep;
      // Speed changes before height. From height 32 and speed 140 the piece rises about 11 units
      // and reaches the floor on its 31st step.
      p.vz += p.gravity * kStep;
      p.height += p.vz * kStep;
      if (p.height <= 0.0f) {
        p.height = 0.0f;
        p.falling = 0;
        p.broken = 1;
      }
    } else if (p.broken) {
      // Halving the speed on each call stops the slide almost at once: from 40 units a second it
      // covers less than one unit.
      p.vx *= 0.5f;
      p.x += p.vx * kStep;
    } else {
      const bool supported = ashtraySupported(p.x);
      // A fall needs a table that was there on the last call and is gone now. An ashtray that has
      // not yet had a table under it just stays standing.
      if (!supported && p.supportedBefore) {
        p.falling = 1;
        p.vz = 140.0f;
        const float r = float(randomNextWord()) * 0x1p-32f;
        // Maps the draw to a sideways speed between -40 and 40: 0.75 gives 20.
        p.vx = (2.0f * r - 1.0f) * 40.0f;
      }
      p.supportedBefore = supported ? 1 : 0;
    }
    const float sx = p.x - 40.0f;
    float sy = yOffset + p.y - p.height;
    if (!p.broken && !p.falling) sy -= 22.0f;
    // Puts the piece on the actors' key scale: y = 426 gives 2966, between actors at ground 185
    // and 186. A broken piece loses 1000 below, which is 62.5 floor units further back, so actors
    // nearby are drawn over it.
    const int32_t key = int32_t(p.y * 16.0f - 3850.0f);
    if (image) {
      hdPushSprite(HdSprite{p.broken ? key - 1000 : key, 99, 0, 99, image, sx + image->entry.fullWidth / 2,
                            sy + image->entry.fullHeight / 2, 0.0f, 0});
    }
    if (p.falling) {
      if (const AtlasEntryRef* shadow = hdFindImage("ashtray-shadow")) {
        // Leaves out the height, so the shadow stays on the floor while the ashtray is in the air.
        hdPushSprite(HdSprite{key, 99, 0, 99, shadow, sx + shadow->entry.fullWidth / 2,
                              yOffset + p.y + shadow->entry.fullHeight / 2, 0.0f, 0});
      }
    }
  }
}

// kind is both half of the matching item's type2 and the art type the prop is drawn with.
struct PropRow {
  float x, y;
  int32_t kind;
};
constexpr PropRow kPropsStage1[] = {{356, 152, 38},  {1132, 336, 38}, {1160, 349, 38}, {1855, 408, 38}, {1889, 408, 38},
                                    {2912, 416, 41}, {2992, 456, 41}, {1387, 408, 38}, {1656, 496, 39}, {1912, 496, 39}};
constexpr PropRow kPropsStage2[] = {{495, 194, 45},  {529, 183, 46},  {925, 190, 45},  {967, 179, 46},
                                    {1136, 208, 45}, {1174, 204, 46}, {1326, 200, 45}, {1359, 188, 46}};

} // namespace

void (*hdPlayOneShot)(const char* name) = &ClAudioManager::playEventOneShot;

StagePiece* hdPieces() { return pieces; }
StageProp* hdProps() { return props; }
DoorState* hdDoors() { return doors; }
// Doors count from 0 here, and an index out of range gives 0, which is not a door frame.
int32_t hdDoorFrame(int32_t door) { return door >= 0 && door < hdart::HD_DOOR_COUNT ? doorFrames[door] : 0; }

float hdStageVerticalOffset() {
  const int32_t stage = hdStageNumber();
  float offset = stage == 2 || stage == 3 ? -256.0f : 0.0f;
  const int32_t shake = zv::zvRamSingle(hdRam(), zv::ZV_SHAKE);
  // Three of each four shake values move the stage down: 34 adds 3, 35 adds nothing, and 0 still
  // adds 1.
  if ((shake & 3) <= 2) offset += float(shake / 16 + 1);
  return offset;
}

void hdDrawBackground(int32_t part, int32_t foreground) {
  const int32_t stage = hdStageNumber();
  const char* base = stage == 1 ? (part == 0 ? "IM-BG1a" : "IM-BG1b") : stage == 2 ? "IM-BG2" : stage == 3 ? "IM-BG3" : nullptr;
  if (!base) return;
  // Only stage 1 is split in two, its second half starting 2000 units right of the first. On
  // stages 2 and 3 part changes nothing.
  const float x = stage == 1 && part == 1 ? 1960.0f : -40.0f;
  if (!foreground) {
    place(hdFindImage("%s", base), x, 0.0f, 1000.0f);
    if (stage == 1 || stage == 3) place(hdFindImage("%s-2", base), x, 0.0f, 999.0f);
  } else if (stage == 1 || stage == 2) {
    place(hdFindImage("%s-3", base), x, 0.0f, 10.0f);
  }
}

void hdDrawStagePieces() {
  const int32_t stage = hdStageNumber();
  if (stage == 3) {
    place(hdFindImage("bg4-animations-export%d", framesEvery(8, 0.1)), -40, 0, 990);
    place(hdFindImage("bg4-backAlleyLights%d", lightFrame()), -40, 0, 990);
  } else if (stage == 2) {
    place(hdFindImage("bg3-barBackLight%d", framesEvery(7, 0.15)), -40, 0, 990);
    // Looked up once, since all the bar lights share a frame.
    const AtlasEntryRef* bar = hdFindImage("bg3-barLights%d", lightFrame());
    for (float x : kBarLights) place(bar, x - 40.0f, 307.0f, 5.0f);
    drawAshtrays();
  } else if (stage == 1) {
    place(hdFindImage("bg1-animations-export%d", framesEvery(10, 0.1)), -40, 0, 999);
    place(hdFindImage("bg2-animations-export%d", framesEvery(10, 0.1)), 1960, 0, 990);
    drawDoors();
    const AtlasEntryRef* sign = hdFindImage("bg1-%s-lights%d", hdart::HD_SIGN_LIGHT_WORD, framesEvery(4, 0.1));
    for (const auto& at : kSignLights) place(sign, at[0] - 40.0f, at[1], 5.0f);
    const AtlasEntryRef* gate = hdFindImage("gatelights-animation%d", framesEvery(7, 0.15));
    place(gate, -40, 0, 980);
    if (gate) {
      // The right half of the gate is drawn a second time at depth 8, in front of the copy at 980,
      // so things between the two depths pass behind that half only.
      hdDrawSpriteHalf(gate, 8.0f, -40.0f + gate->entry.fullWidth / 2,
                       hdStageVerticalOffset() + gate->entry.fullHeight / 2, 1.0f);
    }
    place(hdFindImage("fg1-lightflies%d", lightFrame()), 0, 42, 6);
    place(hdFindImage("parallax-1-bg%d", framesEvery(5, 0.1)), -40, 0, 3);
    place(hdFindImage("parallax-2-bg%d", framesEvery(5, 0.1)), 1960, 0, 3);
    place(hdFindImage("parallax-banner-1-bg%d", framesEvery(5, 0.1)), -40, 0, 3);
    place(hdFindImage("parallax-banner-2-bg%d", framesEvery(5, 0.1)), 1960, 0, 3);
  }
  hdDrawItemPieces();
}

void hdStageResetPieces() {
  constexpr float kX[HD_PIECES] = {182, 526, 954, 1165, 1355};
  constexpr float kY[HD_PIECES] = {426, 438, 434, 452, 444};
  for (int32_t i = 0; i < HD_PIECES; ++i) {
    StagePiece& p = pieces[i];
    p.x = kX[i];
    p.y = kY[i];
    p.height = 32.0f;
    p.gravity = -784.0f;
    // vx and vz keep their old values, which is harmless as a new fall sets both before they are
    // used.
    p.falling = p.broken = p.supportedBefore = 0;
  }
}

void hdStagePropsInactive() {
  for (StageProp& p : props) p.active = 0;
}

void hdStageLoadProps(int32_t k) {
  // Clearing first keeps the last stage's props from staying on when the new table is shorter, or
  // when k has none.
  hdStagePropsInactive();
  const PropRow* rows = k == 1 ? kPropsStage1 : k == 2 ? kPropsStage2 : nullptr;
  const int32_t n = k == 1 ? int32_t(std::size(kPropsStage1)) : k == 2 ? int32_t(std::size(kPropsStage2)) : 0;
  for (int32_t i = 0; i < n && i < HD_PROPS; ++i) props[i] = StageProp{rows[i].x, rows[i].y, rows[i].kind, 1};
}

void hdDrawItemPieces() {
  const uint8_t* ram = hdRam();
  for (StageProp& p : props) {
    if (!p.active) continue;
    float best = 1000000.0f;
    int32_t nearest = -1;
    for (uint32_t m = 0; m < 6; ++m) {
      // type2 holds the kind doubled, so items 76 and 77 both match kind 38.
      if (zv::zvRamItem(ram, m, zv::ZV_ITEM_TYPE2) / 2 != p.kind) continue;
      const float dx = p.x - float(zv::zvRamItem(ram, m, zv::ZV_ITEM_X));
      const float dy = p.y - float(zv::zvRamItem(ram, m, zv::ZV_ITEM_Y));
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d < best) best = d, nearest = int32_t(m);
    }
    if (nearest >= 0 && best < 10.0f) {
      const int32_t kind = zv::zvRamItem(ram, uint32_t(nearest), zv::ZV_ITEM_KIND);
      // An item within 10 units whose kind has left 0 and 2 switches the prop off until the next
      // load. With no such item the prop goes on being drawn.
      if (kind != 0 && kind != 2) p.active = 0;
    }
    if (p.active) hdPushSprite(HdSprite{int32_t(p.y * 16.0f), 99, 0, 99, hdFindAnimFrame(p.kind, 0, 1), p.x, p.y, 0.0f, 1});
    // Kind 39 retires once it has scrolled left far enough: at x = 1656 that is a scroll below
    // -1360. The test follows the push, so the prop still shows in this call.
    if (p.kind == 39 && float(p.x) + float(gameSessionPairs.previousScrollX) < 296.0f) p.active = 0;
  }
}

} // namespace hd
