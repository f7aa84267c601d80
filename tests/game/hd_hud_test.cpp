// The in-game HUD on real widgets: content/ui/ingame_hud.txt compiled by the layout
// writer euitool uses, loaded by the UI, driven by hudUpdate from builder RAM.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "game/hd/hd.h"
#include "game/hd/hd_internal.h"
#include "game/session/session.h"
#include "tests/game/support/zv_ram_builder.h"
#include "tests/ui/ui_fixture.h"

namespace {

// These counters sit at namespace scope because a plain function and a captureless lambda have to
// reach them. SetUp zeroes the two event counters; unlockCleared is zeroed by the one test that
// uses it.
int32_t invisibleEvents = 0;
int32_t unlockCleared = 0;
int32_t visibleEvents = 0;
// The widget argument is ignored, so the totals cover the whole HUD, and events other than the two
// visibility hashes are not counted.
void countVisibility(const ClWidget*, int32_t hash) {
  if (hash == UI_EVENT_ON_BECOME_INVISIBLE) ++invisibleEvents;
  if (hash == UI_EVENT_ON_BECOME_VISIBLE) ++visibleEvents;
}

class HdHud : public uitest::UiTest {
protected:
  // The layout has to be loaded before hudFindWidgets can look its widgets up. The session and
  // stage state is global and outlives a test, so it is put back to default values here.
  void SetUp() override {
    UiTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so the failure is
    // checked before going on.
    if (HasFatalFailure()) return;
    std::ifstream in(PELLMORA_SOURCE_DIR "/content/ui/ingame_hud.txt");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    putText("ingame_hud", text.str());
    ASSERT_EQ(load("ingame_hud"), 1);
    hudFindWidgets();
    gameSession = GameSession{};
    gameSessionPairs = GameSessionPairs{};
    gamePlayerCount = 1;
    hdStage = HdStageState{};
    hdStage.livesCopy[0] = hdStage.livesCopy[1] = -1;
    hdSetWorkRam(ram.data());
    invisibleEvents = visibleEvents = 0;
  }
  // The RAM block is a member of the fixture, so the pointer given to hdSetWorkRam is withdrawn
  // before the fixture dies. The observer goes first, so closing the UI adds no counts.
  void TearDown() override {
    uiSetDispatchObserver(nullptr);
    hdSetWorkRam(nullptr);
    hudForgetWidgets();
    UiTest::TearDown();
  }
  // EXPECT is used because gtest's ASSERT macros cannot return from a function that yields a
  // value.
  static ClWidget* w(const char* name) {
    ClWidget* widget = uiFindWidget(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // A missing string becomes "(none)", since building a std::string from a null pointer is
  // undefined.
  static std::string texture(const char* name) {
    const char* t = w(name)->getString("textureName");
    return t ? t : "(none)";
  }
  // Copies the float out of the raw layout bytes with memcpy, which needs no alignment. A result
  // of -1 means the widget has no layout data.
  static float layoutX(const char* name) {
    const WidgetValueCell* cell = w(name)->findValue(nameHash("widgetLayout"));
    float x = -1;
    if (cell && cell->data) std::memcpy(&x, static_cast<const uint8_t*>(cell->data) + WIDGET_LAYOUT_X_AT, sizeof x);
    return x;
  }
  zvtest::ZvRamBuilder ram;
};

TEST_F(HdHud, TimerDigitsFromThePackedByte) {
  struct Row {
    int32_t timer, timeUp;
    const char* tens;
    const char* units;
  };
  // The byte holds two decimal digits, and the display runs one ahead: 0x59 shows 60 and 0x98
  // shows 99. 0x99 stays at 99 instead of wrapping. The time-up flag makes 0x00 show 00 instead of
  // 01, while 0x42 still shows 43.
  for (const Row& row : {Row{0x00, 0, "IM-TimeDigit0", "IM-TimeDigit1"}, Row{0x59, 0, "IM-TimeDigit6", "IM-TimeDigit0"},
                         Row{0x98, 0, "IM-TimeDigit9", "IM-TimeDigit9"}, Row{0x99, 0, "IM-TimeDigit9", "IM-TimeDigit9"},
                         Row{0x00, 1, "IM-TimeDigit0", "IM-TimeDigit0"}, Row{0x42, 1, "IM-TimeDigit4", "IM-TimeDigit3"}}) {
    ram.single(zv::ZV_TIMER, row.timer).single(zv::ZV_TIME_UP, row.timeUp);
    hudUpdate();
    EXPECT_EQ(texture("ZANT_ingameTimeDigit0"), row.tens) << std::hex << row.timer;
    EXPECT_EQ(texture("ZANT_ingameTimeDigit1"), row.units) << std::hex << row.timer;
    EXPECT_EQ(w("ZANT_ingameTime")->visible, 1);
  }
}

// Digit 0 is the leftmost, so 1234 fills positions 4 to 7 and leaves four dark zeros before it.
TEST_F(HdHud, ScoresShowEightDigitsWithDarkLeadingZeros) {
  hdStage.totalScore[0] = 1234;
  hudUpdate();
  const char* expected[8] = {"IM-ScoreDark0", "IM-ScoreDark0", "IM-ScoreDark0", "IM-ScoreDark0",
                             "IM-Score1",     "IM-Score2",     "IM-Score3",     "IM-Score4"};
  for (int n = 0; n < 8; ++n) EXPECT_EQ(texture(uitest::numbered("ZANT_ingameScore", n).c_str()), expected[n]) << n;
  // 1020 reads 00001020, so position 6 is the 2 and position 7 the trailing zero.
  hdStage.totalScore[0] = 1020;
  hudUpdate();
  EXPECT_EQ(texture("ZANT_ingameScore6"), "IM-Score2");
  EXPECT_EQ(texture("ZANT_ingameScore7"), "IM-Score0") << "an inner or trailing zero is lit";
  // A negative total shows as zero, with the last digit dark as well.
  hdStage.totalScore[0] = -50;
  hudUpdate();
  for (int n = 0; n < 8; ++n) EXPECT_EQ(texture(uitest::numbered("ZANT_ingameScore", n).c_str()), "IM-ScoreDark0") << n;
}

TEST_F(HdHud, HealthBarFollowsTheCap) {
  struct Row {
    int32_t hudHp;
    float fill;
    int32_t visible;
  };
  // A full bar is 131 wide at 52 points. 26 points would be 65.5 and is expected as 65, and 60 is
  // held at 131. A value of 200 is not held to a full bar but hides the fill as 0 does.
  for (const Row& row : {Row{26, 65, 1}, Row{52, 131, 1}, Row{60, 131, 1}, Row{200, 0, 0}, Row{0, 0, 0}}) {
    ram.object(0, zv::ZV_OBJ_HUD_HP, row.hudHp);
    hudUpdate();
    EXPECT_FLOAT_EQ(w("ZANT_ingamePlayerHPFill")->getFloat("forcedWidth"), row.fill) << row.hudHp;
    EXPECT_EQ(w("ZANT_ingamePlayerHPFill")->visible, row.visible) << row.hudHp;
    EXPECT_FLOAT_EQ(w("ZANT_ingamePlayerHPEmpty")->getFloat("forcedWidth"), 131.0f);
  }
  // The end cap sits 4 units before the end of the 131-wide bar.
  EXPECT_FLOAT_EQ(layoutX("ZANT_ingamePlayerHPEndCap"), 127.0f);
}

TEST_F(HdHud, EnemyWidgetsFollowTheEngagedSlot) {
  // The engaged slot selects which RAM object feeds the enemy widgets, so the values below are
  // written to object 3.
  gameSessionPairs.player1EngagedSlot = 3;
  ram.object(3, zv::ZV_OBJ_TYPE2, 8).name(3, "GARN").object(3, zv::ZV_OBJ_LIVES, 1).object(3, zv::ZV_OBJ_HUD_HP, 30)
      .object(3, zv::ZV_OBJ_BAR_LENGTH, 2);
  hudUpdate();
  EXPECT_EQ(texture("ZANT_ingameEnemyHPFill"), "IM-HPBlue") << "a star";
  EXPECT_EQ(w("ZANT_ingameEnemyHPStar")->visible, 1);
  EXPECT_EQ(texture("ZANT_ingameEnemyFace"), "IM-EnemyFace4");
  EXPECT_EQ(w("ZANT_ingameEnemyName")->getInt("localizedID"), nameHash("name4"));
  EXPECT_FLOAT_EQ(w("ZANT_ingameEnemyHPEmpty")->getFloat("forcedWidth"), 24.0f);
  // 30 points against a bar of 24 gives a fill of 24, and the end cap again sits 4 before that
  // width.
  EXPECT_FLOAT_EQ(w("ZANT_ingameEnemyHPFill")->getFloat("forcedWidth"), 24.0f) << "min(hudHp, L)";
  EXPECT_FLOAT_EQ(layoutX("ZANT_ingameEnemyHPEndCap"), 20.0f);
  // An art type of 0 keeps what the widgets showed.
  ram.object(3, zv::ZV_OBJ_TYPE2, 0).object(3, zv::ZV_OBJ_LIVES, 0);
  // Lives were zeroed in the same write, yet the star and the blue fill from the previous update
  // must remain.
  hudUpdate();
  EXPECT_EQ(texture("ZANT_ingameEnemyHPFill"), "IM-HPBlue");
  EXPECT_EQ(w("ZANT_ingameEnemyHPStar")->visible, 1);
  // No enemy engaged: hidden.
  gameSessionPairs.player1EngagedSlot = -239;
  hudUpdate();
  EXPECT_EQ(w("ZANT_ingameEnemyFace")->visible, 0);
  EXPECT_EQ(w("ZANT_ingamePlayerFace")->visible, 1);
}

TEST_F(HdHud, OnePlayerHidesPlayerTwosGroupAndColourModesTint) {
  hudUpdate();
  EXPECT_EQ(w("ZANT_ingamePlayerFace2")->visible, 0);
  // The trailing 2 marks player two's group, so this name is score digit 7 of that group, not
  // digit 72.
  EXPECT_EQ(w("ZANT_ingameScore72")->visible, 0);
  EXPECT_EQ(w("ZANT_ingamePlayerFace")->visible, 1);
  gamePlayerCount = 2;
  // Character 2 gives the 3000 face, while player one's reset character gives the 1000 name.
  gameSession.player2Character = 2;
  // The lives digit is one more than the copy, so 4 shows as 5.
  hdStage.livesCopy[1] = 4;
  hudUpdate();
  EXPECT_EQ(w("ZANT_ingamePlayerFace2")->visible, 1);
  EXPECT_EQ(texture("ZANT_ingamePlayerFace2"), "IM-PlayerFace3000");
  EXPECT_EQ(texture("ZANT_ingamePlayerName"), "IM-Name1000");
  EXPECT_EQ(texture("ZANT_ingameLivesDigit2"), "IM-TimeDigit5");
  EXPECT_FLOAT_EQ(layoutX("ZANT_ingamePlayerHPEndCap2"), 155.0f);
  // The hidden flag is enough to hide the group even with two players in the game.
  gameSessionPairs.player2HudHidden = 1;
  hudUpdate();
  EXPECT_EQ(w("ZANT_ingamePlayerFace2")->visible, 0);
  gameSessionPairs.hdColourMode = 2;
  hudUpdate();
  // The top byte carries the strength of the tint, and colour mode 2 takes it to 0 while the
  // colour stays white.
  EXPECT_EQ(w("ZANT_ingameTime")->textureColour.currentColour, 0x00FFFFFFu);
}

TEST_F(HdHud, ASteadyFrameFiresNoVisibilityEvents) {
  // No enemy engaged: the group step shows the enemy widgets and the enemy step hides them
  // again; only the final state counts.
  gameSessionPairs.player1EngagedSlot = -239;
  ram.object(0, zv::ZV_OBJ_HUD_HP, 20);
  hudUpdate();
  // Installed after one update, so the changes that bring the widgets to their settled state are
  // not counted.
  uiSetDispatchObserver(countVisibility);
  hudUpdate();
  hudUpdate();
  EXPECT_EQ(visibleEvents + invisibleEvents, 0);
  EXPECT_EQ(w("ZANT_ingameEnemyFace")->visible, 0);
  // Emptying the bar is a real change of final state, so it must fire exactly one event.
  ram.object(0, zv::ZV_OBJ_HUD_HP, 0);
  hudUpdate();
  EXPECT_EQ(invisibleEvents, 1) << "the player's fill alone";
  EXPECT_EQ(visibleEvents, 0);
}

TEST_F(HdHud, GoArrowBlinks) {
  // 8 and 40 have bit 3 set and 7 has not. -8 has that bit set too in two's complement, but a
  // negative value must keep the arrow hidden.
  for (const auto& [value, shown] : {std::pair{8, 1}, std::pair{7, 0}, std::pair{40, 1}, std::pair{-8, 0}}) {
    ram.single(zv::ZV_GO_BLINK, value);
    hudUpdate();
    EXPECT_EQ(w("ZANT_ingameGo")->visible, shown) << value;
  }
}

TEST_F(HdHud, InGameInitializeHidesEveryWidgetFiringOncePerVisibleOne) {
  gamePlayerCount = 2;
  ram.single(zv::ZV_GO_BLINK, 8);
  hudUpdate();
  int32_t shown = 0;
  static const char* const kSome[] = {"ZANT_ingamePlayerFace", "ZANT_ingameScore32", "ZANT_ingameGo", "ZANT_ingameTimeDigit1"};
  for (const char* name : kSome) shown += w(name)->visible;
  // Proves that widgets are showing, since with none visible the event count below would match at
  // zero and test nothing.
  ASSERT_EQ(shown, 4);
  uiSetDispatchObserver(countVisibility);
  // The HUD's widgets are all visible now except the fills of empty bars and the enemies.
  int32_t visibleBefore = 0;
  // The sum takes in 13 widgets and 8 score digits for each player plus 4 shared ones, 46 in all.
  // It is compared with the total of invisible events, so a widget added to the HUD has to be
  // added here too.
  for (const char* group : {"", "2"}) {
    for (const char* base : {"ZANT_ingamePlayerFace", "ZANT_ingamePlayerName", "ZANT_ingamePlayerHPFill", "ZANT_ingamePlayerHPEmpty",
                             "ZANT_ingamePlayerHPEndCap", "ZANT_ingameEnemyFace", "ZANT_ingameEnemyName", "ZANT_ingameEnemyHPFill",
                             "ZANT_ingameEnemyHPEmpty", "ZANT_ingameEnemyHPEndCap", "ZANT_ingameEnemyHPStar", "ZANT_ingameLivesDigit",
                             "ZANT_ingameLivesMult"}) {
      visibleBefore += w((std::string(base) + group).c_str())->visible;
    }
    for (int n = 0; n < 8; ++n) visibleBefore += w(uitest::numbered("ZANT_ingameScore", n, group).c_str())->visible;
  }
  for (const char* name : {"ZANT_ingameGo", "ZANT_ingameTime", "ZANT_ingameTimeDigit0", "ZANT_ingameTimeDigit1"}) visibleBefore += w(name)->visible;
  int32_t cleared = 0;
  hdHooks.clearUnlockFlag = [] { ++unlockCleared; };
  unlockCleared = 0;
  systemInGameInitialize(nullptr, nullptr);
  // The hooks are global, so they are reset at once and the second initialize below does not reach
  // the counter.
  hdHooks = HdHooks{};
  cleared = unlockCleared;
  EXPECT_EQ(invisibleEvents, visibleBefore);
  EXPECT_EQ(visibleEvents, 0);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(w("ZANT_ingameGo")->visible, 0);
  // A second call finds the widgets already hidden, so it must fire nothing.
  invisibleEvents = 0;
  systemInGameInitialize(nullptr, nullptr);
  EXPECT_EQ(invisibleEvents, 0) << "nothing was visible";
}

} // namespace
