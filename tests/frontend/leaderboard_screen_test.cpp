// The leaderboard screen over the real local store (in memory), seeded through the
// store's database: the pages each mode asks for, the rows shown, friends paging, the
// overlay click, hostile persona names and the logged-off screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "frontend/achievements.h"
#include "frontend/front_screens.h"
#include "frontend/leaderboard_client.h"
#include "frontend/leaderboard_screen.h"
#include "frontend/steam_layer.h"
#include "game/session/session.h"
#include "media/input/input.h"
#include "platform/store/store.h"
#include "platform/store/store_db.h"
#include "platform/store/store_internal.h"
#include "tests/frontend/screens_fixture.h"

namespace {

using screenstest::ScreensTest;

// Store ids of the two boards. The screen's lbBoard counts from zero, so lbBoard 0 shows id 1 and
// lbBoard 1 shows id 2.
constexpr uint64_t kBoardOne = 1;
constexpr uint64_t kBoardTwo = 2;
// The low 16 bits are zero, so seed names kFirstUser + 2 "player2".
constexpr uint64_t kFirstUser = 0x1100000000000000ull;

// Forwards each result to the screen; without this row in the listener list the screen would wait
// for its rows for good.
int32_t onResult(LeaderboardListener* row, int32_t) {
  leaderboardScreenOnDownload(row->op, row->data);
  return 0;
}

// The arrow is nested inside its cursor, which lets a test check that children follow the parent's
// visibility. A point size of 20 leaves room for 700 / 20 = 35 name units.
std::string rowLayout() {
  std::string text = "  widget LB_name\n  widget LB_mode\n";
  for (int i = 0; i < LB_ROWS; ++i) {
    const std::string n = std::to_string(i);
    text += "  widget LB_rank_" + n + "\n  widget LB_displayName_" + n + "\n    int pointSize 20\n";
    text += "  widget LB_score_" + n + "\n  widget LB_hash_" + n + "\n";
    text += "  widget LB_cursor_" + n + "\n    widget LB_cursorArrow_" + n + "\n";
  }
  return text;
}

// The tests write scores straight into the store's database, bypassing the client, and then drive
// the screen's callbacks by hand. Board, mode and cursor are globals shared with the screen code.
class LeaderboardTest : public ScreensTest {
public:
  void SetUp() override {
    ScreensTest::SetUp();
    loadScreens({"MainMenu", "Leaderboards", "LeaderboardsOffline"}, rowLayout());
    StoreConfig config;
    storeConfigDefaults(&config);
    config.databasePath = ":memory:";
    config.latencyRuns = 1;
    ASSERT_EQ(storeInit(&config), 1);
    db = storeTestDatabase();
    ASSERT_NE(db, nullptr);
    me = storeDbMe(db);
    lbBoard = 0;
    lbMode = LB_MODE_GLOBAL;
    lbFriendsOffset = 0;
  }
  // The screen's rows go first, then the steam layer, and the store last, since the layer works on
  // top of the store. The screen's globals are put back by hand for the next test.
  void TearDown() override {
    leaderboardScreenFreeRows();
    steamLayerShutdown();
    storeShutdown();
    achievementTableReset();
    lbBoard = 0;
    lbMode = LB_MODE_GLOBAL;
    leaderboardLayerState = 0;
    ScreensTest::TearDown();
  }

  // The layer up with the screen's listener, as the front end's load leaves it.
  void startLayer() {
    ASSERT_EQ(steamInitialize(), 1);
    steamPreLoadRegister();
    LeaderboardListener row{};
    row.fn = onResult;
    row.plainFunction = 1;
    ASSERT_EQ(leaderboardAddListener(row), 1);
    // Taken last, so that downloads and overlays report only what was asked of the store after the
    // layer came up.
    logFrom = storeCallLogCount();
  }
  // The forced upload lets a second seed for the same user replace the first score, even with a
  // lower one. An empty persona becomes "player" and the low 16 bits of the user id.
  void seed(uint64_t board, uint64_t user, int32_t score, const std::string& persona = "") {
    StoreDbUploadOutcome outcome{};
    ASSERT_EQ(storeDbUpload(db, board, user, score, STORE_UPLOAD_FORCE, nullptr, 0, &outcome), 1);
    const std::string name = persona.empty() ? "player" + std::to_string(user & 0xFFFF) : persona;
    ASSERT_EQ(storeDbSetPersona(db, user, name.data(), name.size()), 1);
  }
  // Users ranked 1..n on board 1 with scores 1000 * (n - rank + 1); `meAt` puts the user.
  void seedRanks(int n, int meAt = 0) {
    // For n = 30, rank 1 gets 30000 and rank 30 gets 1000. Ranks start at 1, so the default meAt
    // of 0 places the user nowhere.
    for (int r = 1; r <= n; ++r) seed(kBoardOne, r == meAt ? me : kFirstUser + r, 1000 * (n - r + 1));
  }
  // Frames (the screen's tick, then the layer's steps) until the rows are shown (at most 40).
  void settle() {
    // Nothing runs here if rows are already shown, so waiting for a new page relies on the page
    // request having cleared lbRowsShown. The limit turns a lost answer into a failed check
    // instead of a hang.
    for (int i = 0; i < 40 && !lbRowsShown; ++i) {
      systemLeaderboardTick(nullptr, nullptr);
      leaderboardFrameTick();
      steamFrameTick();
    }
    // One more screen tick after the answer, so that the widgets have been drawn from the new rows
    // before a test reads them.
    systemLeaderboardTick(nullptr, nullptr);
    ASSERT_EQ(lbRowsShown, 1) << "the download answered";
  }
  // The downloads asked since the layer started: (request, first, last).
  std::vector<std::vector<int64_t>> downloads() {
    std::vector<std::vector<int64_t>> out;
    for (uint64_t i = logFrom; i < storeCallLogCount(); ++i) {
      StoreCallLogEntry e;
      // Entries without a call handle are left out, so the list holds only requests that the store
      // took on.
      if (storeCallLogGet(i, &e) && e.kind == STORE_CALL_DOWNLOAD && e.call) out.push_back({e.args[0], e.args[1], e.args[2]});
    }
    return out;
  }
  std::vector<uint64_t> overlays() {
    std::vector<uint64_t> out;
    for (uint64_t i = logFrom; i < storeCallLogCount(); ++i) {
      StoreCallLogEntry e;
      if (storeCallLogGet(i, &e) && e.kind == STORE_CALL_OVERLAY) out.push_back(static_cast<uint64_t>(e.args[0]));
    }
    return out;
  }
  // Missing text reads as an empty string, so a blanked row and one that was never filled compare
  // equal.
  static std::string text(const char* prefix, int row) {
    const char* t = w((prefix + std::to_string(row)).c_str())->getString("dynamicText");
    return t ? t : "";
  }
  static std::u16string name(int row) {
    const char16_t* t = w(("LB_displayName_" + std::to_string(row)).c_str())->getDynamicUnicodeText();
    return t ? t : u"";
  }
  // Moves down only, and does nothing if the cursor is already at or below the row. The row may be
  // 12 at most: the step down from row 12 asks for a new page instead of moving on.
  void downTo(int row) {
    while (lbCursor < row) systemLeaderboardOnDown(nullptr, nullptr);
  }

  StoreDb* db = nullptr;
  uint64_t me = 0;
  uint64_t logFrom = 0;
};

using Ranges = std::vector<std::vector<int64_t>>;

TEST_F(LeaderboardTest, GlobalPagesOfThirteen) {
  seedRanks(30);
  // This user already leads with 30000; the larger score keeps the ranking as it is and gives the
  // thousands separators something to show.
  seed(kBoardOne, kFirstUser + 1, 1234567); // rank 1 scores high
  startLayer();
  systemLeaderboardInitialize(nullptr, nullptr);
  settle();
  EXPECT_EQ(downloads(), (Ranges{{STORE_REQUEST_GLOBAL, 1, 13}}));
  EXPECT_EQ(text("LB_rank_", 0), "1");
  EXPECT_EQ(text("LB_score_", 0), "1,234,567");
  EXPECT_EQ(text("LB_rank_", 12), "13");
  EXPECT_EQ(w("LB_rank_0")->textureColour.currentColour, 0xFFFFEF40u) << "the cursor row is yellow";
  EXPECT_TRUE(w("LB_score_0")->getFlag("yellow"));
  EXPECT_FALSE(w("LB_score_1")->getFlag("yellow"));
  EXPECT_EQ(w("LB_rank_1")->textureColour.currentColour, 0xFFFFFFFFu);
  EXPECT_TRUE(w("LB_cursor_0")->visible);
  EXPECT_TRUE(w("LB_cursorArrow_0")->visible) << "the cursor's children follow it";
  EXPECT_FALSE(w("LB_cursor_1")->visible);
  downTo(12);
  EXPECT_TRUE(w("LB_cursor_12")->visible);
  // Down on the last row asks for the next 13 ranks and puts the cursor back on row 0.
  systemLeaderboardOnDown(nullptr, nullptr);
  settle();
  EXPECT_EQ(downloads().back(), (std::vector<int64_t>{STORE_REQUEST_GLOBAL, 14, 26}));
  EXPECT_EQ(text("LB_rank_", 0), "14");
  EXPECT_EQ(lbCursor, 0);
}

// The user's 31000 points make rank 40, so offsets -6 to 6 cover ranks 34 to 46. lbFirstRank
// counts from zero, hence 33, and the next page is an ordinary global request from 33 + 13 + 1 =
// 47 to 59.
TEST_F(LeaderboardTest, AroundTheUserAtRankForty) {
  seedRanks(70, 40);
  lbMode = LB_MODE_AROUND_USER;
  startLayer();
  systemLeaderboardInitialize(nullptr, nullptr);
  settle();
  EXPECT_EQ(downloads(), (Ranges{{STORE_REQUEST_AROUND_USER, -6, 6}}));
  EXPECT_EQ(text("LB_rank_", 0), "34");
  EXPECT_EQ(lbFirstRank, 33);
  downTo(12);
  systemLeaderboardOnDown(nullptr, nullptr);
  settle();
  EXPECT_EQ(downloads().back(), (std::vector<int64_t>{STORE_REQUEST_GLOBAL, 47, 59}));
}

TEST_F(LeaderboardTest, ABoardOfFiveShowsEmptyRowsThenRefusesToPage) {
  seedRanks(5);
  startLayer();
  systemLeaderboardInitialize(nullptr, nullptr);
  settle();
  EXPECT_EQ(text("LB_rank_", 4), "5");
  // Unfilled rows fall back to localised placeholder texts, with no dynamic score text left over.
  for (int i = 5; i < LB_ROWS; ++i) {
    EXPECT_EQ(w(("LB_rank_" + std::to_string(i)).c_str())->getInt("localizedID"), nameHash("leaderboard_line_rank_unused"));
    EXPECT_EQ(w(("LB_displayName_" + std::to_string(i)).c_str())->getInt("localizedID"),
              nameHash("leaderboard_line_displayName_unused"));
    EXPECT_EQ(w(("LB_score_" + std::to_string(i)).c_str())->getInt("localizedID"), nameHash("leaderboard_line_score_unused"));
    EXPECT_EQ(text("LB_score_", i), "");
  }
  downTo(12);
  takeSounds();
  // A short page does not stop paging: ranks 14 to 26 are still requested and come back with no
  // entries. Only from that empty page is the next step refused.
  systemLeaderboardOnDown(nullptr, nullptr);
  settle();
  EXPECT_EQ(downloads().back(), (std::vector<int64_t>{STORE_REQUEST_GLOBAL, 14, 26}));
  EXPECT_EQ(lbEntryCount, 0);
  downTo(12);
  // Drains the sounds made by moving the cursor, so that the refusal's sound stands alone.
  takeSounds();
  systemLeaderboardOnDown(nullptr, nullptr);
  EXPECT_EQ(takeSounds(), std::vector<std::string>{"UICancel"});
  EXPECT_EQ(lbCursor, 12);
}

// The user and 19 friends make 20 rows. They are downloaded once, and the pages are windows into
// lbFriendRows, which is why no settle is needed between the page steps.
TEST_F(LeaderboardTest, TwentyFriendsPageAtZeroThirteenAndTwentySixThenRefuse) {
  seed(kBoardOne, me, 500, "me");
  for (int f = 1; f <= 19; ++f) {
    ASSERT_EQ(storeDbAddFriend(db, me, kFirstUser + f), 1);
    seed(kBoardOne, kFirstUser + f, 100 * f);
  }
  seed(kBoardOne, kFirstUser + 999, 99999); // a stranger: never among the friends
  startLayer();
  systemLeaderboardInitialize(nullptr, nullptr);
  settle();
  // Two presses, because the mode steps from global to friends by way of one other mode.
  systemLeaderboardOnAlt1Click(nullptr, nullptr);
  systemLeaderboardOnAlt1Click(nullptr, nullptr);
  ASSERT_EQ(lbMode, LB_MODE_FRIENDS);
  settle();
  EXPECT_EQ(downloads().back()[0], STORE_REQUEST_FRIENDS);
  EXPECT_EQ(lbFriendCount, 20);
  EXPECT_EQ(lbFriendsOffset, 0);
  std::vector<int64_t> offsets;
  for (int page = 0; page < 3; ++page) {
    downTo(12);
    systemLeaderboardOnDown(nullptr, nullptr);
    offsets.push_back(lbFriendsOffset);
  }
  // Offset 26 lies past the 20 rows but can still be reached as one empty page; the third step is
  // refused and leaves the offset where it was.
  EXPECT_EQ(offsets, (std::vector<int64_t>{13, 26, 26}));
  EXPECT_EQ(lbCursor, 12) << "the refused move keeps the cursor at the bottom";
  EXPECT_EQ(takeSounds().back(), "UICancel");
  EXPECT_EQ(w("LB_rank_0")->getInt("localizedID"), nameHash("leaderboard_line_rank_unused")) << "offset 26 is empty";
  // A click past the friends opens nothing; one on a friend opens that friend.
  systemLeaderboardOnClick(nullptr, nullptr);
  EXPECT_TRUE(overlays().empty());
  systemLeaderboardOnUp(nullptr, nullptr); // row 11 of the page at 26
  while (lbFriendsOffset != 13) systemLeaderboardOnUp(nullptr, nullptr);
  // Page offset 13 plus cursor 5 gives index 18, the row whose user must open.
  lbCursor = 5;
  systemLeaderboardOnClick(nullptr, nullptr);
  ASSERT_EQ(overlays().size(), 1u);
  EXPECT_EQ(overlays()[0], lbFriendRows[18].user);
  lbCursor = 12; // friend 25 of 20
  systemLeaderboardOnClick(nullptr, nullptr);
  EXPECT_EQ(overlays().size(), 1u) << "never past the friends";
}

TEST_F(LeaderboardTest, AClickOpensTheOverlayOnTheRowsUser) {
  seedRanks(3);
  startLayer();
  systemLeaderboardInitialize(nullptr, nullptr);
  settle();
  // Row 1 is rank 2, held by kFirstUser + 2. Row 8, used afterwards, has no entry behind it, so
  // the overlay count stays at 1.
  systemLeaderboardOnDown(nullptr, nullptr);
  systemLeaderboardOnClick(nullptr, nullptr);
  EXPECT_EQ(overlays(), std::vector<uint64_t>{kFirstUser + 2});
  downTo(8); // a placeholder row
  systemLeaderboardOnClick(nullptr, nullptr);
  EXPECT_EQ(overlays().size(), 1u);
}

// Both directions resolve to the same function, since with two boards left and right come to the
// same toggle. Board one is left unseeded: an empty board still counts as answered, so the first
// settle passes.
TEST_F(LeaderboardTest, RightTogglesTheBoardLikeLeft) {
  EXPECT_EQ(frontEndScreenCallback("systemLeaderboardOnRight"), frontEndScreenCallback("systemLeaderboardOnLeft"));
  seed(kBoardTwo, kFirstUser + 1, 77);
  startLayer();
  systemLeaderboardInitialize(nullptr, nullptr);
  settle();
  frontEndScreenCallback("systemLeaderboardOnRight")(nullptr, nullptr);
  EXPECT_EQ(lbBoard, 1);
  EXPECT_EQ(w("LB_name")->getInt("localizedID"), nameHash("leaderboard_name_1"));
  settle();
  EXPECT_EQ(text("LB_score_", 0), "77");
  frontEndScreenCallback("systemLeaderboardOnLeft")(nullptr, nullptr);
  EXPECT_EQ(lbBoard, 0);
}

TEST_F(LeaderboardTest, HostilePersonaNamesShowWithoutFault) {
  // C3 is not followed by a continuation byte, so it becomes one replacement character and the
  // bracket survives. FF gives another, and the cut-off pair E2 82 gives a single one.
  const std::string invalid = "ab\xC3(\xFF\xE2\x82";                 // broken sequences
  const std::string huge(STORE_PERSONA_MAX_BYTES, 'W');               // 4 KiB
  std::string pairAtCut(30, 'x');
  pairAtCut += "\xF0\x9F\x98\x80";                                    // units 31 and 32: a pair
  seed(kBoardOne, kFirstUser + 1, 300, invalid);
  seed(kBoardOne, kFirstUser + 2, 200, huge);
  seed(kBoardOne, kFirstUser + 3, 100, pairAtCut);
  startLayer();
  systemLeaderboardInitialize(nullptr, nullptr);
  settle();
  EXPECT_EQ(std::u16string(leaderboardRows[0].name), u"ab\uFFFD(\uFFFD\uFFFD");
  // Names are kept to 31 units. After 30 letters only one unit is left, which can't hold the two
  // halves of a surrogate pair, so the third name ends at 30.
  EXPECT_EQ(std::u16string(leaderboardRows[1].name), std::u16string(31, u'W'));
  EXPECT_EQ(std::u16string(leaderboardRows[2].name), std::u16string(30, u'x')) << "the pair would not fit whole";
  EXPECT_EQ(name(1), std::u16string(31, u'W')) << "31 units fit in 700 / 20 = 35";
  EXPECT_EQ(name(0), u"ab\uFFFD(\uFFFD\uFFFD");
}

TEST_F(LeaderboardTest, LoggedOffShowsTheOfflineScreen) {
  startLayer();
  // Set after the layer is up, so it is the logged-off state that leads to the offline screen and
  // not a layer that failed to start.
  storeTestSetOffline(1);
  systemLeaderboardInitialize(nullptr, nullptr);
  systemLeaderboardTick(nullptr, nullptr);
  EXPECT_EQ(lastSwitch(), "LeaderboardsOffline");
  EXPECT_TRUE(downloads().empty());
}

// The number of units that fit is m = 700 / pointSize, rounded down. A longer name keeps m - 3
// units plus three dots: at size 20, m is 35 and 32 letters remain. At m = 2 or less there is no
// room for dots and the name is simply cut.
TEST_F(LeaderboardTest, FittedNamesCutWholeCharacters) {
  ClWidget* widget = w("LB_displayName_0");
  struct Row {
    int32_t pointSize;
    std::u16string name;
    std::u16string shown;
  };
  const std::u16string forty(40, u'n');
  const std::u16string pair = u"ab\U0001F600cdef"; // a b, the pair, c d e f: 8 units
  // Size 116 gives m = 6, which leaves three units beside the dots. The third would be the first
  // half of the pair, so the cut moves back to "ab". A name of exactly 35 units at size 20 is left
  // whole.
  const Row rows[] = {
      {20, forty, std::u16string(32, u'n') + u"..."},
      {20, std::u16string(35, u'n'), std::u16string(35, u'n')},
      {350, forty, u"nn"},     // m = 2: a plain cut
      {700, forty, u"n"},      // m = 1
      {800, forty, u""},       // m = 0: nothing
      {0, forty, forty},       // no point size: the whole name
      {116, pair, u"ab..."},   // m = 6: 3 units would split the pair, so 2
      {175, pair, u"a..."},    // m = 4
      {350, pair, u"ab"},      // m = 2: a plain cut
  };
  for (const Row& r : rows) {
    widget->setInt("pointSize", r.pointSize);
    leaderboardFitName(widget, r.name.c_str(), LB_NAME_WIDTH);
    EXPECT_EQ(std::u16string(widget->getDynamicUnicodeText()), r.shown) << r.pointSize;
  }
}

// The sign stays outside the grouping, so -123456 has no comma right after the minus. INT64_MIN is
// included because its magnitude doesn't fit in int64_t and can't be had by plain negation.
TEST(LeaderboardNumbers, GroupsOfThreeAfterTheSign) {
  struct Row {
    int64_t value;
    const char* text;
  };
  const Row rows[] = {{0, "0"},          {999, "999"},           {1000, "1,000"},
                      {1234567, "1,234,567"}, {-123456, "-123,456"}, {-1234, "-1,234"},
                      {INT64_MIN, "-9,223,372,036,854,775,808"}};
  for (const Row& r : rows) {
    // The longest result is INT64_MIN with 19 digits, 6 commas and a sign: 26 characters plus the
    // terminator.
    char out[40];
    // The return value is the length without the terminator.
    const int32_t n = leaderboardGroupedNumber(r.value, out);
    EXPECT_STREQ(out, r.text);
    EXPECT_EQ(n, static_cast<int32_t>(std::string(r.text).size()));
  }
}

TEST(LeaderboardNames, Utf8Decoding) {
  struct Row {
    const char* utf8;
    std::u16string wide;
  };
  // The number of replacement characters matters as much as their presence: C0 and AF are replaced
  // one by one, while the complete but forbidden sequences ED A0 80 and F4 90 80 80 become one
  // each.
  const Row rows[] = {
      {"plain", u"plain"},
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},          // an overlong form and a stray continuation
      {"\xED\xA0\x80", u"\uFFFD"},            // a surrogate's code point
      {"\xF4\x90\x80\x80", u"\uFFFD"},        // above U+10FFFF
      {"\xF0\x9F\x98\x80!", u"\U0001F600!"},
      {"\xE2\x82", u"\uFFFD"},                // truncated at the end
  };
  for (const Row& r : rows) {
    char16_t out[LB_NAME_UNITS];
    leaderboardNameFromUtf8(r.utf8, out);
    EXPECT_EQ(std::u16string(out), r.wide) << r.utf8;
  }
}

} // namespace

namespace {

// The steps that settle would run for the layer are left out, so the download stays unanswered and
// the screen is still waiting when cancel arrives.
TEST_F(LeaderboardTest, CancelWhileWaitingReturnsToTheMainMenu) {
  inputInstallBackends(nullptr, nullptr);
  ASSERT_EQ(inputInitialize(), 1);
  startLayer();
  systemLeaderboardInitialize(nullptr, nullptr); // the download is in flight: waiting
  for (int i = 0; i < 3; ++i) inputFrameUpdate(1.0f / 60.0f); // past the hold-off
  takeSounds();
  // While debounce frames remain, the press must be ignored: lastSwitch still gives "-", meaning
  // that no switch was recorded.
  debounceFramesSet(1);
  inputActionAdd(0, ACTION_CANCEL, 1.0f);
  systemLeaderboardTick(nullptr, nullptr);
  EXPECT_EQ(lastSwitch(), "-") << "refused while debounced";
  debounceFramesSet(0);
  // The refused press has to be let go before it can count again. These frames pass without the
  // action, so the next one is a fresh press.
  inputFrameUpdate(1.0f / 60.0f); // released
  inputFrameUpdate(1.0f / 60.0f);
  inputActionAdd(0, ACTION_CANCEL, 1.0f); // pressed anew
  systemLeaderboardTick(nullptr, nullptr);
  EXPECT_EQ(lastSwitch(), "MainMenu");
  EXPECT_EQ(takeSounds(), std::vector<std::string>{"UISelect"});
  EXPECT_FALSE(w("LB_cursor_0")->visible) << "rows blanked while waiting";
  EXPECT_EQ(text("LB_rank_", 0), "");
  // Input was opened by this test and not by SetUp, and this class's own TearDown has no step for
  // it.
  inputShutdown();
  inputInstallBackends(nullptr, nullptr);
}

} // namespace
