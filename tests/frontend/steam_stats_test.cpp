// The store layer's statistics, achievements and overlay over the real local store.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/store/store_db_internal.h"
#include "tests/frontend/store_layer_fixture.h"

using namespace layertest;

namespace {

// Steps the layer by frames and judges it by the store's call log. A test takes
// storeCallLogCount() as its mark, then counts the entries of one kind logged from there on.
class SteamStats : public StoreLayerTest {
protected:
  // Keeps the low 24 bits of the app id. Statistics records must carry this value in gameId to be
  // taken as this game's own.
  static uint64_t ourGameId() { return storeGetAppId() & 0xFFFFFFu; }

  // Statistics requests the layer made since `from`, accepted or not.
  static int requestsSince(uint64_t from) {
    int n = 0;
    for (const StoreCallLogEntry& e : callsSince(from)) n += e.kind == STORE_CALL_REQUEST_STATS;
    return n;
  }
  static int achievementReadsSince(uint64_t from) {
    int n = 0;
    for (const StoreCallLogEntry& e : callsSince(from)) n += e.kind == STORE_CALL_ACHIEVEMENT;
    return n;
  }
};

// Indexed by the listener's user value, so countStats may be registered only with user 0 or 1.
int gStatsCalls[2];
void countStats(int32_t user) { ++gStatsCalls[user]; }

// steamStatsRequested stays 0 while the store refuses, and that is what makes the next frame ask
// again. Once a request is accepted the flag becomes 1 and the asking stops.
TEST_F(SteamStats, ARefusedRequestIsAskedAgainEveryFrameUntilAccepted) {
  StoreConfig config = memoryConfig(2);
  config.offline = 1;
  start(config);
  const uint64_t from = storeCallLogCount();
  frames(4);
  EXPECT_EQ(requestsSince(from), 4);
  EXPECT_EQ(steamStatsRequested, 0);
  storeTestSetOffline(0);
  frames(1);
  EXPECT_EQ(steamStatsRequested, 1);
  EXPECT_EQ(steamStatsReceived, 0) << "the answer comes later";
  // The latency is two runs, so the request accepted in the fifth frame is answered two frames
  // later.
  frames(2);
  EXPECT_EQ(steamStatsReceived, 1);
  frames(3);
  // Four refused requests and one accepted make 5; the frames after the acceptance add none.
  EXPECT_EQ(requestsSince(from), 5) << "asked again after it was accepted";
}

// With no user interface to ask, the layer sets the requested flag without making a call. The flag
// therefore means that asking is over, not that an answer will come.
TEST_F(SteamStats, WithoutTheUserInterfaceItIsNeverAsked) {
  StoreConfig config = memoryConfig(1);
  config.interfaces &= ~STORE_INTERFACE_USER;
  start(config);
  const uint64_t from = storeCallLogCount();
  frames(5);
  EXPECT_EQ(requestsSince(from), 0);
  EXPECT_EQ(steamStatsRequested, 1) << "asking is given up";
  EXPECT_EQ(steamStatsReceived, 0);
}

TEST_F(SteamStats, StoredStatisticsCallTheListenersOnlyWhenReverted) {
  start(memoryConfig(1));
  frames(3); // the statistics arrive
  ASSERT_EQ(steamStatsReceived, 1);
  // Added after the first reception, so that only the records queued below can reach the counters.
  steamAddStatsListener(countStats, 0);
  steamAddStatsListener(countStats, 1);
  struct Case {
    int32_t callbackId;
    uint64_t gameId;
    int32_t result;
    int calls;
  };
  // A stored record matters only when it reports invalid parameters, a received one only when it
  // succeeded. A record with another game's id is ignored whatever its result.
  const Case cases[] = {
      {STORE_CALLBACK_USER_STATS_STORED, ourGameId(), STORE_RESULT_OK, 0},
      {STORE_CALLBACK_USER_STATS_STORED, ourGameId(), STORE_RESULT_INVALID_PARAM, 1},
      {STORE_CALLBACK_USER_STATS_STORED, ourGameId() + 1, STORE_RESULT_INVALID_PARAM, 0},
      {STORE_CALLBACK_USER_STATS_RECEIVED, ourGameId() + 1, STORE_RESULT_OK, 0},
      {STORE_CALLBACK_USER_STATS_RECEIVED, ourGameId(), STORE_RESULT_FAIL, 0},
      {STORE_CALLBACK_USER_STATS_RECEIVED, ourGameId(), STORE_RESULT_OK, 1},
      {STORE_CALLBACK_GLOBAL_STATS_RECEIVED, ourGameId(), STORE_RESULT_OK, 1},
      {STORE_CALLBACK_GLOBAL_STATS_RECEIVED, 5, STORE_RESULT_OK, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("callback " + std::to_string(c.callbackId) + " game " + std::to_string(c.gameId) + " result " +
                 std::to_string(c.result));
    // Cleared for each case, so the expected count is for one record and not a running sum.
    gStatsCalls[0] = gStatsCalls[1] = 0;
    StoreUserStatsReceived record{};
    record.gameId = c.gameId;
    record.result = c.result;
    ASSERT_EQ(storeTestQueueCallback(c.callbackId, &record, sizeof record), 1);
    frames(1);
    EXPECT_EQ(gStatsCalls[0], c.calls);
    EXPECT_EQ(gStatsCalls[1], c.calls);
  }
}

TEST_F(SteamStats, AnotherGamesStatisticsDoNotCountAsReceived) {
  start(memoryConfig(1), false);
  StoreUserStatsReceived record{};
  // Flipping one bit gives an id that differs from ours whatever the app id is.
  record.gameId = ourGameId() ^ 0x10;
  record.result = STORE_RESULT_OK;
  // Must be set before the first frame; otherwise the genuine answer to the layer's request would
  // set steamStatsReceived and hide what the foreign record does.
  steamStatsRequested = 1; // the layer's own request is not wanted here
  ASSERT_EQ(storeTestQueueCallback(STORE_CALLBACK_USER_STATS_RECEIVED, &record, sizeof record), 1);
  frames(2);
  EXPECT_EQ(steamStatsReceived, 0);
}

TEST_F(SteamStats, StatisticsBeforeRegistrationReadTheTableTwiceThenAtEachReception) {
  start(memoryConfig(1), false); // the layer is up, PreLoad has not registered yet
  frames(3);
  ASSERT_EQ(steamStatsReceived, 1);
  uint64_t from = storeCallLogCount();
  steamRegisterAchievementReader();
  // No frame runs between the mark and this check, so both reads happen inside the registration
  // call itself, which finds the statistics already there.
  EXPECT_EQ(achievementReadsSince(from), 2);
  from = storeCallLogCount();
  StoreUserStatsReceived record{};
  record.gameId = ourGameId();
  record.result = STORE_RESULT_OK;
  ASSERT_EQ(storeTestQueueCallback(STORE_CALLBACK_USER_STATS_RECEIVED, &record, sizeof record), 1);
  frames(1);
  EXPECT_EQ(achievementReadsSince(from), 1);
  // Registering again replaces the rows instead of adding more.
  steamRegisterAchievementReader();
  // The mark is taken after the second registration, which leaves its own reads out of the count.
  // A row added twice would show as two reads for the one record.
  from = storeCallLogCount();
  ASSERT_EQ(storeTestQueueCallback(STORE_CALLBACK_USER_STATS_RECEIVED, &record, sizeof record), 1);
  frames(1);
  EXPECT_EQ(achievementReadsSince(from), 1);
  EXPECT_EQ(steamAchievementListeners.count, 1);
}

// The opposite order to the test before: the reader is registered by start() while no statistics
// are there, so registering reads nothing.
TEST_F(SteamStats, RegistrationBeforeStatisticsReadsOnlyOnReception) {
  start(memoryConfig(2));
  const uint64_t from = storeCallLogCount();
  EXPECT_EQ(achievementReadsSince(from), 0);
  frames(1);
  EXPECT_EQ(achievementReadsSince(from), 0);
  // The first frame sends the request and the next two cover the latency of 2, so the single read
  // comes with the answer.
  frames(2);
  EXPECT_EQ(steamStatsReceived, 1);
  EXPECT_EQ(achievementReadsSince(from), 1);
  EXPECT_STREQ(achievementTable[0].name, "DUMMY");
}

TEST_F(SteamStats, AchievementTextsTable) {
  // "é" is two bytes: a cut inside it moves back to the character's start.
  std::string accents;
  // 200 characters of two bytes are 400 bytes, longer than either text field keeps.
  for (int i = 0; i < 200; ++i) accents += "\xc3\xa9";
  struct Case {
    const char* what;
    StoreDbAchievement stored;
    std::string name, desc;
    int32_t hidden, achieved;
  };
  // The hidden text is judged by its first character, not as a number: "10" gives 1 but "01" and
  // "" give 0. The limits of 126 and 254 bytes are 63 and 127 whole characters. The format text
  // must come back unchanged, which shows it is copied and not interpreted.
  const Case cases[] = {
      {"the first row", {"DUMMY", "", "0", 0, 0}, "DUMMY", "", 0, 0},
      {"hidden empty", {"N", "D", "", 1, 5}, "N", "D", 0, 1},
      {"hidden 1", {"N", "D", "1", 0, 0}, "N", "D", 1, 0},
      {"hidden 10", {"N", "D", "10", 0, 0}, "N", "D", 1, 0},
      {"hidden 01", {"N", "D", "01", 0, 0}, "N", "D", 0, 0},
      {"long texts", {accents, accents + accents, "0", 1, 0}, accents.substr(0, 126), accents.substr(0, 254), 0, 1},
      {"format text", {"%s%n", "%x", "0", 0, 0}, "%s%n", "%x", 0, 0},
  };
  start(memoryConfig(1));
  frames(2);
  ASSERT_EQ(steamStatsReceived, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites the same stored achievement. "DUMMY" here is the key it is looked up
    // by, while the name inside the record may be different.
    ASSERT_EQ(storeDbSetAchievement(storeTestDatabase(), "DUMMY", c.stored), 1);
    steamReadAchievements(0);
    EXPECT_EQ(std::string(achievementTable[0].name), c.name);
    EXPECT_EQ(std::string(achievementTable[0].desc), c.desc);
    EXPECT_EQ(achievementTable[0].hidden, c.hidden);
    EXPECT_EQ(achievementTable[0].achieved, c.achieved);
  }
  // The achievement gone from the store: the read fails, the flag is false, texts "".
  achievementTable[0].achieved = 1;
  // The last case left "%s%n" and "%x" in the row, so the empty texts checked below can come only
  // from the failed read clearing them. That case also left achieved at 0, which is why it is
  // raised by hand first.
  sqlite3_exec(storeDbConnection(storeTestDatabase()), "DELETE FROM achievements", nullptr, nullptr, nullptr);
  steamReadAchievements(0);
  EXPECT_EQ(achievementTable[0].achieved, 0);
  EXPECT_STREQ(achievementTable[0].name, "");
  EXPECT_STREQ(achievementTable[0].desc, "");
  EXPECT_EQ(achievementTable[0].hidden, 0);
}

// [SECTION] Overlay

std::vector<std::pair<int32_t, int32_t>> gOverlayCalls;
void recordOverlay(int32_t user, int32_t active) { gOverlayCalls.push_back({user, active}); }

// Activations are not merged: each one walks the whole listener list, in the order the listeners
// were added. The placeholder, in contrast, is kept once however often it is added.
TEST_F(SteamStats, TwoOverlayActivationsInOneRunCallEachListenerTwice) {
  start(memoryConfig(2));
  gOverlayCalls.clear();
  steamAddOverlayListener(recordOverlay, 1);
  steamAddOverlayListener(recordOverlay, 2);
  steamAddOverlayPlaceholder();
  steamAddOverlayPlaceholder();
  int placeholders = 0;
  for (int32_t i = 0; i < steamOverlayListeners.count; ++i) placeholders += steamOverlayListeners.data[i].fn == steamOverlayPlaceholder;
  EXPECT_EQ(placeholders, 1);
  storeActivateGameOverlayToUser("steamid", 1234);
  storeActivateGameOverlayToUser("steamid", 5678);
  // With a latency of two runs the first frame delivers nothing; both activations arrive together
  // in the second.
  frames(1);
  EXPECT_TRUE(gOverlayCalls.empty());
  frames(1);
  const std::vector<std::pair<int32_t, int32_t>> shown = {{1, 1}, {2, 1}, {1, 1}, {2, 1}};
  EXPECT_EQ(gOverlayCalls, shown);
  EXPECT_EQ(steamOverlayListeners.data[0].lastActive, 1);
  EXPECT_EQ(steamOverlayListeners.data[1].lastActive, 1);
  gOverlayCalls.clear();
  // The test makes no call to close the overlay. The store reports it inactive one run later,
  // again once for each activation.
  frames(1);
  const std::vector<std::pair<int32_t, int32_t>> hidden = {{1, 0}, {2, 0}, {1, 0}, {2, 0}};
  EXPECT_EQ(gOverlayCalls, hidden);
  EXPECT_EQ(steamOverlayListeners.data[1].lastActive, 0);
}

// A statistics listener that adds more while the list is walked.
int gGrowing = 0;
// Only the call for user 0 adds rows. The added ones carry user 1 and just count, so the list
// stops growing and the walk ends.
void growingStats(int32_t user) {
  ++gGrowing;
  if (user == 0)
    for (int i = 0; i < 30; ++i) steamAddStatsListener(growingStats, 1);
}

TEST_F(SteamStats, StatisticsListenersAddedDuringTheWalkAreCalled) {
  start(memoryConfig(1), false);
  gGrowing = 0;
  steamAddStatsListener(growingStats, 0);
  frames(2);
  ASSERT_EQ(steamStatsReceived, 1);
  // One call for the first listener and 30 for those it added. A walk that fixed its length at the
  // start would stop at 1, so the list's count and storage must be read afresh as it goes.
  EXPECT_EQ(gGrowing, 31);
}

// Shuts the layer down with an upload and an overlay activation still unanswered, so that results
// are on their way when the router goes.
TEST_F(SteamStats, ShutDownUnregistersTheRouter) {
  start(memoryConfig(2));
  gOverlayCalls.clear();
  steamAddOverlayListener(recordOverlay, 1);
  ASSERT_EQ(leaderboardUploadOnce(0, 50), 1);
  storeActivateGameOverlayToUser("steamid", 1);
  steamLayerShutdown();
  EXPECT_EQ(steamUp, 0);
  EXPECT_EQ(steamRouter, nullptr);
  // The store is still up and is run directly, since the layer's tick does nothing now. Six runs
  // are well past the latency of 2, so a router still registered would have been called.
  for (int i = 0; i < 6; ++i) storeRunCallbacks();
  EXPECT_TRUE(gOverlayCalls.empty());
  EXPECT_TRUE(heard().empty());
  steamFrameTick(); // nothing while down
  // And the layer starts again cleanly.
  ASSERT_EQ(steamInitialize(), 1);
  // The upload was unfinished at shutdown, yet no pending operation, found board or statistics
  // request may carry over; a leftover requested flag would keep the new start from asking.
  EXPECT_EQ(leaderboardHandles[0].found, 0);
  EXPECT_EQ(leaderboardPendingOp, LEADERBOARD_OP_NONE);
  EXPECT_EQ(steamStatsRequested, 0);
}

} // namespace
