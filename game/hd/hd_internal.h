// The HD frame's own records and functions, for its files and tests. No promise to
// anyone else.
//
// [SECTION] Sprites     HdSprite, the sprite list, quad writers, collection, sorting
// [SECTION] Stage       backgrounds, pieces, doors, ashtrays, props
// [SECTION] Particles   HdParticle, HdEffect, spawning and the two passes
// [SECTION] Weapons     WeaponSlot, the grip tree
// [SECTION] Banners     hdDrawScores, banner progress
#pragma once

#include <cstdint>

#include "foundation/containers/grow_array.h"
#include "game/hd/hd.h"
#include "render/atlas.h"

struct DataTreeNode;

namespace hd {

// The wide stage: the 320-unit console picture with 39 units on each side.
inline constexpr float HD_WIDE_WIDTH = 398.0f;
inline constexpr float HD_WIDE_HEIGHT = 224.0f;
inline constexpr float HD_WIDE_MARGIN = 39.0f;
inline constexpr int32_t HD_NAME_CHARS = 96;

// The "ZVWide" canvas's suffix ("_224"), read from the canvas; "" before it exists.
const char* hdWideSuffix();
// The atlas entry of a formatted name + the suffix, or null. No heap.
const AtlasEntryRef* hdFindImage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The RAM, the gameplay clock.
const uint8_t* hdRam();
float hdDt();
double hdTime();
int32_t hdStageNumber();
int32_t hdColourMode();

// [SECTION] Sprites

struct HdSprite {
  int32_t sortKey;            // draw order; -1 sorts first
  int32_t slot;               // object slot, item slot for weapons, 99 otherwise
  int32_t isActor;
  int32_t type;               // actor: type2 / 2; weapon: its art type; otherwise 99
  const AtlasEntryRef* entry; // null draws nothing
  float x, y;                 // centre of the image's full frame, stage units
  float height;               // above the floor; 0 for flat things
  int32_t mirror;
};

GrowArray<HdSprite>& hdSpriteList();
void hdPushSprite(HdSprite sprite);
void hdClearSprites();

// ARGB of the HD colour mode: 0x80FFFFFF, 0xFFFFFFFF, 0x00000000.
uint32_t hdSpriteColour(int32_t colourMode);
float hdReflectionFactor(int32_t stage);
uint32_t hdShadowTint(int32_t stage);

const AtlasEntryRef* hdFindAnimFrame(int32_t artType, int32_t anim, int32_t frame);
int32_t hdObjectType(int32_t slot);
void hdCollectObjectSprite(int32_t slot);
void hdCollectExtraSprites();
int32_t hdCompareSprites(const HdSprite& a, const HdSprite& b);
void hdSortSprites();

// Quad writers. Each reserves one quad; a refused reservation or a null entry (or a
// missing page binding) draws nothing.
void hdDrawSprite(const AtlasEntryRef* entry, int32_t mirror, float z, float x, float y, uint32_t mask, float scale,
                  int32_t screenSpace);
void hdDrawSpriteColoured(const AtlasEntryRef* entry, int32_t mirror, float z, float x, float y, uint32_t mask,
                          float scale, int32_t screenSpace, uint32_t argb);
void hdDrawSpriteReflection(const AtlasEntryRef* entry, int32_t mirror, float z, float x, float y, float scale);
void hdDrawSpriteHalf(const AtlasEntryRef* entry, float z, float x, float y, float scale);
void hdDrawShadowLayer();
// The sprite vertex colour of an ARGB value (bytes red, green, blue, alpha in memory).
uint32_t hdVertexColour(uint32_t argb);

// [SECTION] Stage

float hdStageVerticalOffset();
void hdDrawBackground(int32_t part, int32_t foreground);
void hdDrawStagePieces();
void hdStageResetPieces();
void hdStageLoadProps(int32_t k);
void hdStagePropsInactive();
void hdDrawItemPieces();

struct StagePiece {
  float x, y, height, vx, vz, gravity;
  int32_t falling, broken, supportedBefore;
};
struct StageProp {
  float x, y;
  int32_t kind;
  int32_t active;
};
struct DoorState {
  int32_t openArmed, closeArmed;
  float openTime, closeTime;
};
inline constexpr int32_t HD_PIECES = 5;
inline constexpr int32_t HD_PROPS = 16;
StagePiece* hdPieces();
StageProp* hdProps();
DoorState* hdDoors();
// Plays a one-shot sound event (ClAudioManager::playEventOneShot; tests replace it).
extern void (*hdPlayOneShot)(const char* name);
// The frame each door showed last (1-3), for tests.
int32_t hdDoorFrame(int32_t door);

// [SECTION] Particles

struct HdParticle {
  float x, y, z;
  float vx, vy, vz;
  float age;
  int32_t kind; // 0-3 paper, 4 and 5 rain, 6 splash wave
};
struct HdEffect {
  int32_t slot;
  float x, y;
  int32_t state;
  float blockTime, secondTime, age;
  int32_t flag;
};
GrowArray<HdParticle>& hdParticles();
GrowArray<HdEffect>& hdEffects();
void hdParticlesReset();
void hdUpdateParticles();
void hdDrawParticles();
void hdAddPlayerEffect(int32_t slot);
void hdUpdateEffects();
// The profile's rumble option is on (false without a profile).
bool hdRumbleAllowed();

// [SECTION] Weapons

struct WeaponSlot {
  int32_t tracked;
  int32_t kind;
  int32_t type;
  int32_t artType; // -1 none
};
WeaponSlot* hdWeaponSlots();
void hdWeaponsClear();
void hdWeaponsSetTree(const DataTreeNode* tree);
void hdUpdateWeaponTable();
void hdDrawWeapon(int32_t itemSlot);

// [SECTION] Banners

float hdBannerProgress(float t);
void hdDrawScores();

} // namespace hd
