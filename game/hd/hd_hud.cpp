// The in-game HUD: the "InGame" screen's ZANT_ingame widgets shown, hidden, recoloured and
// retextured every frame from the work RAM and the session values.
#include <cstdio>
#include <cstring>

#include "foundation/text/name_hash.h"
#include "game/hd/hd_internal.h"
#include "game/session/session.h"
#include "game/zv_ram.h"
#include "ui/widget.h"

namespace {

// [SECTION] The widget table

enum HudGroupWidget : int32_t {
  // These values index kGroupNames and the widget arrays, so the order here and in the name table
  // must match. hudUpdate's enemy step loops from the enemy face to the star, so those entries
  // must also stay together.
  HUD_FACE, HUD_NAME, HUD_HP_FILL, HUD_HP_EMPTY, HUD_HP_END_CAP,
  HUD_ENEMY_FACE, HUD_ENEMY_NAME, HUD_ENEMY_HP_FILL, HUD_ENEMY_HP_EMPTY, HUD_ENEMY_HP_END_CAP, HUD_ENEMY_HP_STAR,
  // The eight score digits are reached as HUD_SCORE_0 + n, with 0 the leftmost. HUD_SCORE_7 keeps
  // room for them in the numbering.
  HUD_SCORE_0, HUD_SCORE_7 = HUD_SCORE_0 + 7,
  HUD_LIVES_DIGIT, HUD_LIVES_MULT,
  HUD_GROUP_COUNT
};
// The time entries must stay in one run after HUD_GO, because they are coloured and shown by a
// loop from HUD_TIME to HUD_TIME_DIGIT_1.
enum HudSharedWidget : int32_t { HUD_GO, HUD_TIME, HUD_TIME_DIGIT_0, HUD_TIME_DIGIT_1, HUD_SHARED_COUNT };

constexpr const char* kGroupNames[HUD_GROUP_COUNT] = {
    "ZANT_ingamePlayerFace",   "ZANT_ingamePlayerName",  "ZANT_ingamePlayerHPFill", "ZANT_ingamePlayerHPEmpty",
    "ZANT_ingamePlayerHPEndCap", "ZANT_ingameEnemyFace", "ZANT_ingameEnemyName",    "ZANT_ingameEnemyHPFill",
    "ZANT_ingameEnemyHPEmpty", "ZANT_ingameEnemyHPEndCap", "ZANT_ingameEnemyHPStar", "ZANT_ingameScore0",
    "ZANT_ingameScore1",       "ZANT_ingameScore2",      "ZANT_ingameScore3",       "ZANT_ingameScore4",
    "ZANT_ingameScore5",       "ZANT_ingameScore6",      "ZANT_ingameScore7",       "ZANT_ingameLivesDigit",
    "ZANT_ingameLivesMult"};
// This catches a missing or extra name, but not two names in the wrong order.
static_assert(sizeof kGroupNames / sizeof kGroupNames[0] == HUD_GROUP_COUNT, "one name per group widget");
constexpr const char* kSharedNames[HUD_SHARED_COUNT] = {"ZANT_ingameGo", "ZANT_ingameTime", "ZANT_ingameTimeDigit0",
                                                        "ZANT_ingameTimeDigit1"};

// Borrowed pointers, with player 1 in row 0 and player 2 in row 1. An entry may be null, which is
// why the helpers below test it first.
ClWidget* group[2][HUD_GROUP_COUNT]{};
ClWidget* shared[HUD_SHARED_COUNT]{};
bool found = false;

const int32_t kTextureName = nameHash("textureName");
const int32_t kForcedWidth = nameHash("forcedWidth");
const int32_t kWidgetLayout = nameHash("widgetLayout");

// The modes differ in alpha only: mode 1 is opaque, mode 2 fully transparent and the default about
// half.
uint32_t hudColour(int32_t mode) { return mode == 1 ? 0xFFFFFFFFu : mode == 2 ? 0x00FFFFFFu : 0x80FFFFFFu; }

// Visibility is decided over the whole update and applied once at its end, so a widget
// that the group step shows and a later step hides again fires no event pair.
struct PendingVisibility {
  ClWidget* widget;
  int32_t on;
};
// 2 x 21 group widgets plus 4 shared ones make 46 slots, enough for one entry per widget.
constexpr int32_t kHudWidgets = 2 * HUD_GROUP_COUNT + HUD_SHARED_COUNT;
PendingVisibility pending[kHudWidgets]{};
int32_t pendingCount = 0;
bool deferVisibility = false;

void visible(ClWidget* w, bool on) {
  if (!w) return;
  if (!deferVisibility) {
    w->setVisible(on ? 1 : 0);
    return;
  }
  // A widget already in the list only has its value replaced, so the last decision in an update
  // wins.
  for (int32_t i = 0; i < pendingCount; ++i) {
    if (pending[i].widget == w) {
      pending[i].on = on ? 1 : 0;
      return;
    }
  }
  if (pendingCount < kHudWidgets) pending[pendingCount++] = PendingVisibility{w, on ? 1 : 0};
  else w->setVisible(on ? 1 : 0);
}

void applyVisibility() {
  for (int32_t i = 0; i < pendingCount; ++i) pending[i].widget->setVisible(pending[i].on);
  pendingCount = 0;
}
void colour(ClWidget* w, uint32_t argb) {
  if (w) w->setColour(argb);
}
// Written only when it changes, so the cell keeps its block.
void texture(ClWidget* w, const char* name) {
  if (!w) return;
  const char* now = w->getStringByHash(kTextureName);
  if (now && std::strcmp(now, name) == 0) return;
  w->setStringByHash(kTextureName, name);
}
void forcedWidth(ClWidget* w, float width) {
  // The value is compared first, so an unchanged width causes no write.
  if (w && w->getFloatByHash(kForcedWidth) != width) w->setFloatByHash(kForcedWidth, width);
}
// The x of the widget's placement block; nothing without one.
void layoutX(ClWidget* w, float x) {
  if (!w) return;
  const WidgetValueCell* cell = w->findValue(kWidgetLayout);
  // A block that is absent or too short is left alone, since the copy below reads the full size.
  if (!cell || !cell->data || cell->size < WIDGET_LAYOUT_BLOCK_BYTES) return;
  uint8_t block[WIDGET_LAYOUT_BLOCK_BYTES];
  std::memcpy(block, cell->data, sizeof block);
  float old;
  // The float is moved with memcpy because the byte block gives no alignment promise. The rest of
  // the block goes back unchanged.
  std::memcpy(&old, block + WIDGET_LAYOUT_X_AT, sizeof old);
  if (old == x) return;
  std::memcpy(block + WIDGET_LAYOUT_X_AT, &x, sizeof x);
  w->setLayoutByHash(kWidgetLayout, block);
}

const char* characterCode(int32_t character) {
  static constexpr const char* kCodes[3] = {"1000", "2000", "3000"};
  return character >= 0 && character <= 2 ? kCodes[character] : "";
}

// Runs first in hudUpdate and shows the whole group. The health and enemy steps then overrule it
// for single widgets.
void playerGroupVisibility(int32_t p, bool hide, uint32_t argb) {
  for (ClWidget* w : group[p]) {
    if (hide) {
      visible(w, false);
    } else {
      colour(w, argb);
      visible(w, true);
    }
  }
}

void playerHealth(int32_t p, int32_t cap, float endCapX) {
  ClWidget* const* g = group[p];
  int32_t h = zv::zvRamObject(hd::hdRam(), uint32_t(p), zv::ZV_OBJ_HUD_HP);
  // Above the cap, values under 128 count as full, while 128 and up count as empty: 255 gives an
  // empty bar, not a full one.
  if (h > cap) h = h < 128 ? cap : 0;
  forcedWidth(g[HUD_HP_EMPTY], 131.0f);
  // The full bar is 131 wide whatever the cap: 26 of 52 gives 65 after integer division. cap must
  // not be 0, which hudUpdate makes sure of.
  forcedWidth(g[HUD_HP_FILL], float(h * 131 / cap));
  layoutX(g[HUD_HP_END_CAP], endCapX);
  visible(g[HUD_HP_FILL], h != 0);
}

void enemy(int32_t p, int32_t u, bool hudHidden, float endCapExtra) {
  ClWidget* const* g = group[p];
  // Only slots 2 to 7 can be shown as an opponent. Any other value means nobody is engaged and
  // hides the enemy part.
  if (u < 2 || u > 7 || hudHidden) {
    for (int32_t i = HUD_ENEMY_FACE; i <= HUD_ENEMY_HP_STAR; ++i) visible(g[i], false);
    return;
  }
  const int32_t t = hd::hdObjectType(u);
  if (t == 0) return; // the widgets keep the previous frame's state
  const uint8_t* ram = hd::hdRam();
  const uint32_t slot = uint32_t(u);
  for (int32_t i = HUD_ENEMY_FACE; i <= HUD_ENEMY_HP_END_CAP; ++i) visible(g[i], true);
  // An enemy with lives left gets the star and the blue fill, so the bar shows that it is not the
  // last one.
  const bool star = zv::zvRamObject(ram, slot, zv::ZV_OBJ_LIVES) != 0;
  visible(g[HUD_ENEMY_HP_STAR], star);
  texture(g[HUD_ENEMY_HP_FILL], star ? "IM-HPBlue" : "IM-HPFill");
  const int32_t hudHp = zv::zvRamObject(ram, slot, zv::ZV_OBJ_HUD_HP);
  // This must follow the loop that shows the bar widgets, so that it overrides the fill's
  // visibility.
  if (hudHp == 0) visible(g[HUD_ENEMY_HP_FILL], false);
  char name[32];
  std::snprintf(name, sizeof name, "IM-EnemyFace%d", t);
  texture(g[HUD_ENEMY_FACE], name);
  if (g[HUD_ENEMY_NAME]) {
    std::snprintf(name, sizeof name, "name%d", t);
    g[HUD_ENEMY_NAME]->setHashOfText("localizedID", name);
  }
  // The bar grows with the enemy: a bar length of 12 gives 104. The fill is limited to that width,
  // and the end cap moves with it.
  const int32_t length = zv::zvRamObject(ram, slot, zv::ZV_OBJ_BAR_LENGTH) * 8 + 8;
  forcedWidth(g[HUD_ENEMY_HP_EMPTY], float(length));
  forcedWidth(g[HUD_ENEMY_HP_FILL], float(hudHp < length ? hudHp : length));
  layoutX(g[HUD_ENEMY_HP_END_CAP], float(length) + endCapExtra);
}

void scoreDigits(int32_t p) {
  // A negative total is shown as zero. Only the lowest eight digits fit on the display.
  int32_t d = hdStage.totalScore[p] > 0 ? hdStage.totalScore[p] : 0;
  char name[24];
  for (int32_t n = 7; n >= 0; --n) {
    // A zero is lit only while higher digits remain: 1230 shows four dark zeros and then 1, 2, 3,
    // 0. A total of 0 is dark throughout.
    if (d % 10 != 0 || d / 10 > 0) std::snprintf(name, sizeof name, "IM-Score%d", d % 10);
    else std::snprintf(name, sizeof name, "IM-ScoreDark0");
    texture(group[p][HUD_SCORE_0 + n], name);
    d /= 10;
  }
}

} // namespace

void hudFindWidgets() {
  char name[48];
  for (int32_t i = 0; i < HUD_GROUP_COUNT; ++i) {
    group[0][i] = uiFindWidget(kGroupNames[i]);
    // Player 2's widgets carry the same names with a 2 added.
    std::snprintf(name, sizeof name, "%s2", kGroupNames[i]);
    group[1][i] = uiFindWidget(name);
  }
  for (int32_t i = 0; i < HUD_SHARED_COUNT; ++i) shared[i] = uiFindWidget(kSharedNames[i]);
  // Set even if some lookups returned null, so missing widgets are not searched for again on every
  // update.
  found = true;
}

// Call this when the screen's widgets go away, or the arrays keep dangling pointers. The next
// hudUpdate then looks them up again.
void hudForgetWidgets() {
  std::memset(group, 0, sizeof group);
  std::memset(shared, 0, sizeof shared);
  found = false;
}

void hudUpdate() {
  if (!found) hudFindWidgets();
  deferVisibility = true;
  pendingCount = 0;
  const uint8_t* ram = hd::hdRam();
  const bool two = gamePlayerCount == 2;
  const uint32_t argb = hudColour(hd::hdColourMode());
  const bool hidden1 = gameSessionPairs.player1HudHidden != 0, hidden2 = gameSessionPairs.player2HudHidden != 0;
  playerGroupVisibility(0, hidden1, argb);
  playerGroupVisibility(1, !two || hidden2, argb);
  for (int32_t i = HUD_TIME; i <= HUD_TIME_DIGIT_1; ++i) colour(shared[i], argb);
  // The arrow is hidden for counter values 0 to 7 of every 32 and shown for the other 24.
  visible(shared[HUD_GO], zv::zvRamSingle(ram, zv::ZV_GO_BLINK) % 32 > 7);
  char name[32];
  std::snprintf(name, sizeof name, "IM-Name%s", characterCode(gameSession.player1Character));
  texture(group[0][HUD_NAME], name);
  std::snprintf(name, sizeof name, "IM-PlayerFace%s", characterCode(gameSession.player1Character));
  texture(group[0][HUD_FACE], name);
  if (two) {
    std::snprintf(name, sizeof name, "IM-Name%s", characterCode(gameSession.player2Character));
    texture(group[1][HUD_NAME], name);
    std::snprintf(name, sizeof name, "IM-PlayerFace%s", characterCode(gameSession.player2Character));
    texture(group[1][HUD_FACE], name);
  }
  int32_t cap = hdLoopHealthCap(hdStage.loopsCompleted);
  // Guards the division by cap in playerHealth.
  if (cap < 1) cap = 1;
  playerHealth(0, cap, 127.0f);
  if (two) playerHealth(1, cap, 155.0f);
  enemy(0, gameSessionPairs.player1EngagedSlot, hidden1, -4.0f);
  if (two) enemy(1, gameSessionPairs.player2EngagedSlot, hidden2, 24.0f);
  for (int32_t i = HUD_TIME; i <= HUD_TIME_DIGIT_1; ++i) visible(shared[i], true);
  const int32_t b = zv::zvRamSingle(ram, zv::ZV_TIMER);
  // The timer holds one decimal digit per four bits and is shown one higher: 0x45 reads 46. For
  // 0x49 the units reach 10 and carry, which gives 50.
  int32_t units = (b & 15) + 1, tens = b / 16;
  if (units == 10) units = 0, tens += 1;
  if (tens > 9) tens = 9;
  // 0x99 plus one would carry to 100 and show as 90, so it is pinned to 99.
  if (b == 0x99) units = tens = 9;
  // A timer of 0 normally shows 01. Once time is up it shows 00.
  if (zv::zvRamSingle(ram, zv::ZV_TIME_UP) != 0 && b == 0) units = tens = 0;
  std::snprintf(name, sizeof name, "IM-TimeDigit%d", tens);
  texture(shared[HUD_TIME_DIGIT_0], name);
  std::snprintf(name, sizeof name, "IM-TimeDigit%d", units);
  texture(shared[HUD_TIME_DIGIT_1], name);
  for (int32_t p = 0; p < 2; ++p) {
    const int32_t lives = hdStage.livesCopy[p];
    // Values outside 0 to 9, such as the -1 set by hdGameStart, leave the last digit in place.
    if (lives < 0 || lives > 9) continue;
    std::snprintf(name, sizeof name, "IM-TimeDigit%d", lives + 1);
    texture(group[p][HUD_LIVES_DIGIT], name);
  }
  scoreDigits(0);
  if (two) scoreDigits(1);
  // Deferral ends before the list is applied, so calls to visible() outside an update take effect
  // at once.
  deferVisibility = false;
  applyVisibility();
}

void systemInGameInitialize(ClWidget*, const UiEventCall*) {
  if (hdHooks.clearUnlockFlag) hdHooks.clearUnlockFlag();
  // Looks the widgets up again even if found is already set, so the pointers belong to the screen
  // being opened. Everything then stays hidden until the first hudUpdate.
  hudFindWidgets();
  for (auto& g : group) {
    for (ClWidget* w : g) visible(w, false);
  }
  for (ClWidget* w : shared) visible(w, false);
}
