// The in-game HD frame: the draw and update passes, the fade quad, the session-level
// presentation state and its life cycle.
#include <cmath>
#include <cstring>

#include "foundation/data/datatree.h"
#include "foundation/text/name_hash.h"
#include "game/app/frame.h"
#include "game/hd/hd_internal.h"
#include "game/profile/profile.h"
#include "game/session/session.h"
#include "game/zv_ram.h"
#include "media/input/input.h"
#include "media/input/rumble.h"
#include "render/shader.h"
#include "render/sprite_batch.h"
#include "render/texture.h"

// Entries start out null, so a caller must test a hook before calling it.
HdHooks hdHooks{};

namespace {

// Borrowed, not owned. It must be set through hdSetWorkRam before the first in-game update, since
// the steps below read and write through it directly.
uint8_t* workRam = nullptr;
int32_t shadowStage = 0;
int32_t configHashes[3] = {0, 0, 0};

// One row holds the player health limit and the difficulty byte that writeBacks puts into the work
// RAM for a loop.
struct LoopRow {
  int32_t healthCap;
  int32_t difficulty;
};
constexpr int32_t kLoopRows = 20;
constexpr LoopRow kLoopTable[kLoopRows] = {
    {52, 4}, {50, 6}, {49, 8}, {48, 8}, {47, 8}, {46, 8}, {45, 8}, {44, 8}, {43, 8}, {42, 8},
    {40, 8}, {38, 8}, {37, 8}, {36, 8}, {35, 8}, {34, 8}, {33, 8}, {32, 8}, {31, 8}, {30, 8},
};
static_assert(sizeof kLoopTable / sizeof kLoopTable[0] == kLoopRows, "one row per loop 0-19");

// Clamps to the table: 25 finished loops use row 19 (cap 30), and a negative count uses row 0 (cap
// 52).
int32_t loopRow(int32_t loops) { return loops < 0 ? 0 : loops >= kLoopRows ? kLoopRows - 1 : loops; }

// While play is running, the picture stays dark after a fade-out until trackStage or
// loopCompletion asks for the fade-in.
void requestFadeInUnlessPlaying() {
  if (!gameSession.playStarted) hdStage.fadeInRequest = 1;
}

void engagedSlots() {
  const uint8_t* ram = hd::hdRam();
  // Turns a stored target address into a slot number. Target A wins when it is not zero, otherwise
  // B is used. With neither set the result is no real slot, and the HUD accepts only slots 2 to 7.
  auto engaged = [ram](uint32_t slot) {
    const int32_t a = zv::zvRamObject(ram, slot, zv::ZV_OBJ_TARGET_A);
    return (a != 0 ? a : zv::zvRamObject(ram, slot, zv::ZV_OBJ_TARGET_B)) - int32_t(zv::ZV_SLOT_ADDRESS_HIGH);
  };
  gameSessionPairs.player1EngagedSlot = engaged(0);
  if (gamePlayerCount == 2) gameSessionPairs.player2EngagedSlot = engaged(1);
  // The HUD reads these copies and not the RAM. hudUpdate runs earlier in the same update, so it
  // shows the lives stored one update before.
  hdStage.livesCopy[0] = zv::zvRamObject(ram, 0, zv::ZV_OBJ_LIVES);
  hdStage.livesCopy[1] = zv::zvRamObject(ram, 1, zv::ZV_OBJ_LIVES);
}

void sumScores() {
  const uint8_t* ram = hd::hdRam();
  const int32_t p1 = zv::zvRamScore(ram, 0), p2 = zv::zvRamScore(ram, 1);
  // Adds only the change since the last update, so the total carries on across loops: a score
  // going from 500 to 700 adds 200. The previous values must be stored afterwards, or the same
  // points would be added again on the next update.
  hdStage.totalScore[0] += p1 - gameSessionPairs.previousScorePlayer1;
  hdStage.totalScore[1] += p2 - gameSessionPairs.previousScorePlayer2;
  gameSessionPairs.previousScorePlayer1 = p1;
  gameSessionPairs.previousScorePlayer2 = p2;
}

void startRumbles() {
  const uint8_t* ram = hd::hdRam();
  const bool allowed = hd::hdRumbleAllowed();
  const int32_t devices[2] = {gamePlayerInputSlot(0), gamePlayerInputSlot(1)};
  auto rumble = [&](int32_t player, int32_t preset) {
    // A slot of -1 means the player has no input device to shake.
    if (allowed && devices[player] != -1) rumbleStart(devices[player], preset);
  };
  // Pointers to the session fields let one loop serve both players and still write the new values
  // back.
  int32_t* previousHp[2] = {&gameSessionPairs.previousHpPlayer1, &gameSessionPairs.previousHpPlayer2};
  int32_t* previousKind[2] = {&gameSessionPairs.previousKindLowSlot0, &gameSessionPairs.previousKindLowSlot1};
  for (int32_t p = 0; p < 2; ++p) {
    const int32_t hp = zv::zvRamObject(ram, uint32_t(p), zv::ZV_OBJ_HP);
    // Fires on the step from above zero to zero, so an empty bar does not rumble on every update.
    // That is why the old health is replaced only after this test.
    if (*previousHp[p] > 0 && hp == 0 && gameSession.playStarted == 1) rumble(p, 8);
  }
  for (int32_t p = 0; p < 2; ++p) *previousHp[p] = zv::zvRamObject(ram, uint32_t(p), zv::ZV_OBJ_HP);
  for (int32_t p = 0; p < 2; ++p) {
    const int32_t kindLow = zv::zvRamObject(ram, uint32_t(p), zv::ZV_OBJ_KIND_LOW);
    // Compares with the last value, so an action that lasts many updates starts its rumble once,
    // when it begins.
    if (kindLow != *previousKind[p]) {
      if (kindLow == 36) rumble(p, 5);
      else if (kindLow == 40) rumble(p, 7);
    }
  }
  const int32_t shake = zv::zvRamSingle(ram, zv::ZV_SHAKE);
  // The shake counter must be above 4 and must not end in binary 11: 5, 6 and 8 rumble, 7 does
  // not. This gives a pulse instead of a steady buzz.
  if ((shake & 3) <= 2 && shake > 4) {
    const uint64_t handles[2] = {gameSessionPairs.player1ControllerHandle, gameSessionPairs.player2ControllerHandle};
    for (int32_t p = 0; p < gamePlayerCount && p < 2; ++p) {
      if (handles[p] != 0) rumble(p, 3);
    }
  }
  for (int32_t p = 0; p < 2; ++p) *previousKind[p] = zv::zvRamObject(ram, uint32_t(p), zv::ZV_OBJ_KIND_LOW);
}

// Works out the stage by watching the scroll position, and must run once per update because it
// compares with the value from the last call. Stage 0 waits for player 1 to have health. After
// that, a jump from below -64 straight to 0 means the next stage has begun.
void trackStage() {
  const uint8_t* ram = hd::hdRam();
  const int32_t s = zv::zvRamSingle(ram, zv::ZV_SCROLL_X) & 0xFFFF;
  const int32_t p = gameSessionPairs.previousScrollX;
  int32_t& stage = gameSessionPairs.stageNumber;
  if (stage == 0) {
    if (zv::zvRamObject(ram, 0, zv::ZV_OBJ_HP) > 0) {
      stage = 1;
      hd::hdStageLoadProps(1);
    }
  } else if (stage == 1) {
    if (s == 0 && p < -64) {
      stage = 2;
      // The old stage's fade-out is cancelled and a fade-in requested, because fade() ignores the
      // request while a fade-out is running.
      gameSession.fadeOutRunning = 0;
      hdStage.fadeInRequest = 1;
      hd::hdStageResetPieces();
      hd::hdStageLoadProps(2);
    }
  } else if (stage == 2) {
    if (s == 0 && p < -64) {
      stage = 3;
      gameSession.fadeOutRunning = 0;
      hdStage.fadeInRequest = 1;
      hd::hdStagePropsInactive();
    }
  }
  // Stored as a signed 16-bit value so that the test against -64 works: 0xFF00 becomes -256, and a
  // scroll of 0 on the next update then counts as a stage change.
  gameSessionPairs.previousScrollX = int32_t(int16_t(uint16_t(s)));
}

void stageEventFades() {
  float& t = gameSession.stageEventTimer;
  // A full fade takes half a second, so it starts that much early: at 4.0 seconds for the mark at
  // 4.5. The timer is left running here because loopCompletion still waits for 4.5.
  if (hdStage.endOfLoopEvent == 1 && t + 0.5f >= 4.5f) gameSession.fadeOutRunning = 1;
  // Unlike the end-of-loop case, this event is over once its fade starts, so the flag and timer
  // are cleared at 1.5 seconds.
  if (gameSession.stageEventFlagA == 1 && t + 0.5f >= 2.0f) {
    gameSession.fadeOutRunning = 1;
    gameSession.stageEventFlagA = 0;
    t = 0.0f;
  }
  if (gameSession.stageEventFlagB == 1 && t + 0.5f >= 5.0f) {
    gameSession.fadeOutRunning = 1;
    gameSession.stageEventFlagB = 0;
    t = 0.0f;
  }
}

void loopCompletion() {
  const uint8_t* ram = hd::hdRam();
  const bool marker = zv::zvRamSingle(ram, zv::ZV_LOOP_MARKER_0) == zv::ZV_LOOP_MARKER_DONE &&
                      zv::zvRamSingle(ram, zv::ZV_LOOP_MARKER_1) == zv::ZV_LOOP_MARKER_DONE;
  // A loop ends either when both RAM markers read done or when the end-of-loop event has run for
  // 4.5 seconds.
  if (marker || (hdStage.endOfLoopEvent == 1 && gameSession.stageEventTimer >= 4.5f)) {
    hdStage.loopsCompleted += 1;
    // Makes hdDrawInGame skip the stage. The next call clears it again unless the loop still
    // counts as finished.
    hdStage.loopDone = 1;
    gameSession.playStarted = 0;
    hdStage.endOfLoopEvent = 0;
    gameSession.stageEventTimer = 0.0f;
    gameSession.fadeOutRunning = 0;
    // The fade-in request together with stage 1 is what makes bannerStep open the next round's
    // banner on the following update.
    hdStage.fadeInRequest = 1;
    hdStage.fadeLevel = 0.0f;
    hdStage.placeholderActive = 1;
    gameSession.placeholderCountdown = 0;
    hd::hdStageLoadProps(1);
    gameSessionPairs.stageNumber = 1;
  } else {
    hdStage.loopDone = 0;
  }
}

// fadeLevel 1 shows the picture and 0 is black. The level moves by 2 per second, and a fade-out
// takes priority over a fade-in and cancels its request.
void fade(float dt) {
  if (gameSession.fadeOutRunning) {
    hdStage.fadeInRequest = 0;
    hdStage.fadeLevel -= 2.0f * dt;
    if (hdStage.fadeLevel <= 0.0f) {
      hdStage.fadeLevel = 0.0f;
      gameSession.fadeOutRunning = 0;
      requestFadeInUnlessPlaying();
    }
  } else if (hdStage.fadeInRequest) {
    hdStage.fadeLevel += 2.0f * dt;
    if (hdStage.fadeLevel >= 1.0f) {
      hdStage.fadeLevel = 1.0f;
      hdStage.fadeInRequest = 0;
    }
  } else if (hdStage.fadeLevel != 1.0f) {
    requestFadeInUnlessPlaying();
  }
}

void writeBacks() {
  uint8_t* ram = workRam;
  const int32_t row = loopRow(hdStage.loopsCompleted);
  for (uint32_t p = 0; p < 2; ++p) {
    // Written on every update, so changes the game makes to these values last at most until the
    // next one.
    zv::zvRamSetContinues(ram, p, 1);
    zv::zvRamSetType2Low(ram, p, 2);
  }
  zv::zvRamSetDifficulty(ram, uint8_t(kLoopTable[row].difficulty));
  // Player 1 at 104 health with a bar length of 12 is the sign that play has begun. The cap below
  // then applies in the same call: in the first loop 104 drops to 52 at once.
  if (zv::zvRamObject(ram, 0, zv::ZV_OBJ_HP) == 104 && zv::zvRamObject(ram, 0, zv::ZV_OBJ_BAR_LENGTH) == 12 &&
      gameSession.playStarted == 0) {
    gameSession.playStarted = 1;
  }
  if (gameSession.playStarted) {
    const int32_t cap = kLoopTable[row].healthCap;
    for (uint32_t p = 0; p < 2; ++p) {
      if (zv::zvRamObject(ram, p, zv::ZV_OBJ_HP) > cap) zv::zvRamSetHp(ram, p, uint8_t(cap));
    }
  }
}

// Keeps the players inside the stage-1 doorway's frame: the nearest edge wins.
void clampStageOneEdges() {
  if (gameSessionPairs.stageNumber != 1) return;
  uint8_t* ram = workRam;
  for (uint32_t p = 0; p < 2; ++p) {
    const int32_t a = zv::zvRamObject(ram, p, zv::ZV_OBJ_EDGE_A), b = zv::zvRamObject(ram, p, zv::ZV_OBJ_EDGE_B);
    // Outside this box there is nothing to correct: A from 41 to 91 with B below -4.
    if (a < 41 || a > 91 || b >= -4) continue;
    // These are the distances to the three edges. With A = 50 and B = -20 they are 10, 42 and 16,
    // so A becomes 40. With A = 66 and B = -10 they are 26, 26 and 6, so B becomes -4.
    const int32_t dl = a - 40, dr = 92 - a, db = -4 - b;
    if (dl <= dr && dl <= db) zv::zvRamSetEdgeALow(ram, p, 40);
    else if (dr < dl && dr <= db) zv::zvRamSetEdgeALow(ram, p, 92);
    else zv::zvRamSetEdgeB(ram, p, -4);
  }
}

// Starts and times the two banners. It must run before fade() in the update, because fade() clears
// the request that opens the start banner.
void bannerStep(float dt) {
  const int32_t stage = gameSessionPairs.stageNumber;
  if (hdStage.fadeInRequest && stage == 1 && !hdStage.startBanner) {
    // The number is stored when the banner opens, so it does not change on screen if
    // loopsCompleted goes up while the banner is showing.
    hdStage.roundNumber = hdStage.loopsCompleted + 1;
    hdStage.startBanner = 1;
    hdStage.bannerTimer = 0.0f;
  }
  if (hdStage.endOfLoopEvent && stage == 3 && !hdStage.clearBanner) {
    hdStage.roundNumber = hdStage.loopsCompleted + 1;
    hdStage.clearBanner = 1;
    hdStage.bannerTimer = 0.0f;
  }
  if (hdStage.startBanner) {
    hdStage.bannerTimer += dt;
    // The same 4.5 seconds at which hdBannerProgress reaches 0. Change both together, or the
    // banner will be cut off or linger unseen.
    if (hdStage.bannerTimer >= 4.5f) hdStage.startBanner = 0, hdStage.bannerTimer = 0.0f;
  }
  if (hdStage.clearBanner) {
    hdStage.bannerTimer += dt;
    if (hdStage.bannerTimer >= 4.5f) hdStage.clearBanner = 0, hdStage.bannerTimer = 0.0f;
  }
}

// An empty list with room for `room` records: sized once for a busy frame so that play
// never grows it (it still doubles past that). A refused block leaves it growing from 8.
template <typename T>
void listMake(GrowArray<T>* list, int32_t room) {
  if (!list->initialised) growArrayInit(list);
  // The list is emptied before its block is replaced, so no elements need copying and no old node
  // pointers remain.
  list->count = 0;
  list->first = list->last = nullptr;
  if (list->capacity >= room) return;
  T* block = static_cast<T*>(heapAlloc(list->heapIndex, sizeof(T) * size_t(room)));
  // The old block is freed only once the new one exists, so a failed allocation leaves the list
  // usable.
  if (!block) return;
  heapFree(list->heapIndex, list->data);
  list->data = block;
  list->capacity = room;
}

} // namespace

namespace hd {

const uint8_t* hdRam() { return workRam; }
float hdDt() { return gameplayClock.dt; }
double hdTime() { return gameplayClock.total; }
int32_t hdStageNumber() { return gameSessionPairs.stageNumber; }
int32_t hdColourMode() { return gameSessionPairs.hdColourMode; }

bool hdRumbleAllowed() {
  const UserProfile* profile = gameSessionPairs.profile;
  // Without a profile, rumble counts as switched off.
  return profile && profile->rumble != 0;
}

} // namespace hd

void hdSetWorkRam(uint8_t* ram) { workRam = ram; }
uint8_t* hdWorkRam() { return workRam; }
int32_t hdLoopHealthCap(int32_t loops) { return kLoopTable[loopRow(loops)].healthCap; }
int32_t hdLoopDifficulty(int32_t loops) { return kLoopTable[loopRow(loops)].difficulty; }
int32_t hdShadowStage() { return shadowStage; }

// Draws one frame: background, stage pieces, then the sorted sprites as reflections, shadows and
// bodies, and last the second background pass. Collecting must be finished before hdSortSprites,
// since both sprite loops walk the sorted list.
void hdDrawInGame() {
  using namespace hd;
  const int32_t stage = hdStageNumber();
  // Set before the early returns so that the hook hears about the stage even on frames that draw
  // nothing.
  shadowStage = stage >= 0 && stage <= 3 ? stage : 0;
  if (hdHooks.setShadowStage) hdHooks.setShadowStage(shadowStage);
  if (hdStage.loopDone) return;
  if (inputActionPressed(ACTION_DEBUG_VIEW)) gameSessionPairs.hdColourMode = (gameSessionPairs.hdColourMode + 1) % 3;
  if (stage <= 0 || stage >= 4) return;
  hdDrawBackground(0, 0);
  if (stage == 1) hdDrawBackground(1, 0);
  hdDrawStagePieces();
  // Cleared before collecting so that no value from the last frame carries over. hudUpdate later
  // reads the hidden flags, and hdUpdateInGame reads enemyCollected.
  gameSessionPairs.player1HudHidden = 0;
  gameSessionPairs.player2HudHidden = 0;
  gameSessionPairs.enemyCollected = 0;
  for (int32_t n = 0; n < 8; ++n) hdCollectObjectSprite(n);
  for (int32_t m = 0; m < 6; ++m) hdDrawWeapon(m);
  hdCollectExtraSprites();
  hdSortSprites();
  const GrowArray<HdSprite>& list = hdSpriteList();
  const float f = hdReflectionFactor(stage);
  for (int32_t i = 0; i < list.count; ++i) {
    const HdSprite& s = list.data[i];
    // A raised sprite has its reflection moved down by its height plus the reflected share: height
    // 10 with a factor of 0.5 adds 15.
    const float y = s.height > 0.0f ? s.y + (f + 1.0f) * s.height : s.y;
    // A higher sort key gives a smaller depth, here and for the bodies below. The bases 900 and
    // 500 keep the two groups apart: key 2000 gives 898 and 498.
    hdDrawSpriteReflection(s.entry, s.mirror, 900.0f - float(s.sortKey) * 0.001f, s.x, y, 1.0f);
  }
  hdDrawShadowLayer();
  for (int32_t i = 0; i < list.count; ++i) {
    const HdSprite& s = list.data[i];
    hdDrawSprite(s.entry, s.mirror, 500.0f - float(s.sortKey) * 0.001f, s.x, s.y, SPRITE_PASS_WIDE_STAGE, 1.0f, 0);
  }
  hdDrawBackground(0, 1);
  if (stage == 1) hdDrawBackground(1, 1);
}

// Runs one update, and the order matters. The HUD draws before the scores and targets are
// refreshed, so it shows those of the last update. stageEventFades comes after fade(), so a
// fade-out it starts begins to darken on the next update.
void hdUpdateInGame() {
  using namespace hd;
  const float dt = hdDt();
  hdClearSprites();
  // The end-of-loop timer always runs, while the two stage events wait until no enemy is
  // collected.
  if (hdStage.endOfLoopEvent ||
      (!gameSessionPairs.enemyCollected && (gameSession.stageEventFlagA || gameSession.stageEventFlagB))) {
    gameSession.stageEventTimer += dt;
  }
  bannerStep(dt);
  hdDrawScores();
  const uint8_t* ram = hdRam();
  for (int32_t n = 0; n < 6; ++n) {
    const int32_t state = zv::zvRamObject(ram, uint32_t(n), zv::ZV_OBJ_ACTION_STATE);
    // An effect is added when a slot's action state changes to something other than 128, not for
    // as long as the state lasts.
    if (state != 128 && state != hdStage.prevActionState[n]) hdAddPlayerEffect(n);
  }
  hdUpdateEffects();
  // Stored only after the comparison and hdUpdateEffects, which both run while the old states are
  // still in place.
  for (int32_t n = 0; n < 6; ++n) hdStage.prevActionState[n] = zv::zvRamObject(ram, uint32_t(n), zv::ZV_OBJ_ACTION_STATE);
  hdUpdateParticles();
  hdDrawParticles();
  hdUpdateWeaponTable();
  clampStageOneEdges();
  hudUpdate();
  fade(dt);
  writeBacks();
  engagedSlots();
  sumScores();
  startRumbles();
  trackStage();
  stageEventFades();
  loopCompletion();
}

uint32_t hdFadeAlpha(float fadeLevel) {
  // A negative level would make pow return no number, so it is raised to 0 first.
  const float level = fadeLevel > 0.0f ? fadeLevel : 0.0f;
  // The curve is cut into eight steps: level 0.5 gives 0.33 x 7 = 2.3, so k = 2 and the alpha is
  // 182.
  int32_t k = int32_t(7.0f * std::pow(level, 1.6f));
  k = k < 0 ? 0 : k > 7 ? 7 : k;
  // (7 - k) * 255 / 7 gives the listed levels 255, 218, ..., 36, 0; 255 - k * 255 / 7 would
  // give 219, 183, ... instead.
  return uint32_t((7 - k) * 255 / 7);
}

void hdDrawFadeQuad() {
  // While the hook reports the quad as held, nothing is drawn here.
  if (hdHooks.fadeQuadHeld && hdHooks.fadeQuadHeld()) return;
  ClShader* shader = shaderFind("sh_blend_color");
  DrawBinding* binding = shader ? drawBindingGet(shader) : nullptr;
  if (!binding) return;
  SpriteBatchSlice s = spriteBatchReserve(1, 4, 6);
  if (!s.vertices) return;
  // Black with the alpha in the top byte. The corners at 10000 units reach far past the view, so
  // its size does not matter.
  const uint32_t colour = hdFadeAlpha(hdStage.fadeLevel) << 24;
  const float xs[4] = {-10000.0f, 10000.0f, -10000.0f, 10000.0f}, ys[4] = {-10000.0f, -10000.0f, 10000.0f, 10000.0f};
  for (int i = 0; i < 4; ++i) s.vertices[i] = SpriteVertex{0.0f, 0.0f, colour, 0.0f, 0.0f, -1.0f, xs[i], ys[i], 0.0f};
  const uint32_t f = s.firstVertex;
  const uint32_t idx[6] = {f, f + 1, f + 2, f + 1, f + 3, f + 2};
  std::memcpy(s.indices, idx, sizeof idx);
  s.masks[0] = SPRITE_PASS_FADE;
  s.indexRanges[0] = SpriteIndexRange{s.firstIndex, 6};
  s.depths[0] = 0.0f;
  s.bindings[0] = binding;
  s.clipIds[0] = 0;
}

void hdRomHackerConfigHashes(int32_t out[3]) { std::memcpy(out, configHashes, sizeof configHashes); }

void hdLoadRomHackerConfig() {
  // Nothing reads these values; a missing tree or child leaves them empty.
  static const char* const kChildren[3] = {"Canvas", "FontFamily", "Shader"};
  const DataTreeNode* tree = dataTreeLoad("ROMHackerConfig");
  for (int i = 0; i < 3; ++i) {
    const DataTreeNode* child = tree ? tree->findChild(kChildren[i]) : nullptr;
    configHashes[i] = child && child->text ? nameHash(child->text) : 0;
  }
  // Runs even when the configuration is missing, so loading it also prepares the stage state and
  // lists.
  hdStageInit();
}

// Resets stage state and makes the lists ready, but leaves scores and finished loops alone.
// hdGameStart resets those.
void hdStageInit() {
  using namespace hd;
  gameSessionPairs.stageNumber = 0;
  gameSessionPairs.previousScrollX = 0;
  gameSessionPairs.player1HudHidden = 0;
  gameSessionPairs.player2HudHidden = 0;
  gameSessionPairs.previousHpPlayer1 = 0;
  gameSessionPairs.previousHpPlayer2 = 0;
  hdStageResetPieces();
  hdStage.startBanner = hdStage.clearBanner = 0;
  hdStage.bannerTimer = 0.0f;
  // Effects: a few per hit; particles: 100 live plus one frame's spawning; sprites: the
  // props, pieces, actors, items and particles of a frame.
  listMake(&hdEffects(), 32);
  listMake(&hdParticles(), 256);
  listMake(&hdSpriteList(), 512);
  hdParticlesReset();
  hdWeaponsClear();
  hdWeaponsSetTree(dataTreeLoad("ZANTWeaponFrames"));
}

void hdGameStart() {
  hdStage.loopDone = 0;
  hdStage.totalScore[0] = hdStage.totalScore[1] = 0;
  hdStage.loopsCompleted = 0;
  gameSession.playStarted = 0;
  hdStage.endOfLoopEvent = 0;
  gameSession.stageEventFlagA = gameSession.stageEventFlagB = 0;
  hdStage.placeholderActive = 1;
  gameSession.stageEventTimer = 0.0f;
  hdStage.fadeInRequest = 1;
  hdStage.fadeLevel = 0.0f;
  // Stage 0 makes trackStage wait for player 1's health before it loads the props of stage 1.
  gameSessionPairs.stageNumber = 0;
  gameSessionPairs.previousScrollX = 0;
  gameSessionPairs.previousScorePlayer1 = gameSessionPairs.previousScorePlayer2 = 0;
  // -1 is outside the range the HUD accepts, so the lives digits stay untouched until engagedSlots
  // has read real values.
  hdStage.livesCopy[0] = hdStage.livesCopy[1] = -1;
  gameSessionPairs.previousKindLowSlot0 = gameSessionPairs.previousKindLowSlot1 = 0;
  gameSessionPairs.previousHpPlayer1 = gameSessionPairs.previousHpPlayer2 = 0;
}

// Frees the three lists and detaches the weapon tree. hdStageInit must run again before the next
// in-game update.
void hdStageShutdown() {
  using namespace hd;
  growArrayFree(&hdEffects());
  growArrayFree(&hdParticles());
  growArrayFree(&hdSpriteList());
  hdWeaponsSetTree(nullptr);
  hdWeaponsClear();
}
