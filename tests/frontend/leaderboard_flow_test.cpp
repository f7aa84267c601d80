// The leaderboard client over the real local store: lookups, keep-best uploads, the
// once-wrappers, failures, replaced operations and refusals, at latency 1 and 3.
#include <gtest/gtest.h>

#include "tests/frontend/store_layer_fixture.h"

using namespace layertest;

namespace {

// Each test runs once per latency, the number of callback runs before the store answers, so
// nothing here may depend on an answer arriving in the very next run.
class LeaderboardFlow : public StoreLayerTest, public testing::WithParamInterface<int32_t> {
protected:
  int32_t latency() const { return GetParam(); }
};

// With the board unknown, the upload is remembered in leaderboardPendingOp while the lookup runs.
// At latency 3 the lookup answers in run 3, the upload starts in that same run, and the listener
// hears the result in run 6.
TEST_P(LeaderboardFlow, FirstUploadLooksTheBoardUpThenUploadsOnLaterRuns) {
  start(memoryConfig(latency()));
  const uint64_t L = static_cast<uint64_t>(latency());
  uint64_t from = storeCallLogCount();
  ASSERT_EQ(call([] { return leaderboardUploadOnce(0, 1000); }), 1);
  EXPECT_EQ(leaderboardBusy[LEADERBOARD_BUSY_UPLOAD], 1);
  EXPECT_EQ(leaderboardPendingOp, LEADERBOARD_OP_UPLOAD);
  auto calls = leaderboardCallsSince(from);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, STORE_CALL_FIND);
  EXPECT_STREQ(calls[0].name, "SCORE_ATTACK_ONE_PLAYER");
  // The busy flag is set as soon as the first call is accepted, before any upload has reached the
  // store, so this one is turned away and its 5000 must not replace the remembered 1000.
  EXPECT_EQ(call([] { return leaderboardUploadOnce(0, 5000); }), 0) << "an upload is in flight";

  framesUntilHeard(1);
  ASSERT_EQ(heard().size(), 1u);
  calls = leaderboardCallsSince(from);
  ASSERT_EQ(calls.size(), 2u) << "the refused upload reached the store";
  EXPECT_EQ(calls[1].kind, STORE_CALL_UPLOAD);
  EXPECT_EQ(calls[1].args[0], 1000);
  EXPECT_EQ(calls[1].run, L) << "the upload starts when the lookup answers";
  const Heard& h = heard()[0];
  EXPECT_FALSE(h.insideCall);
  EXPECT_EQ(h.run, 2 * L);
  EXPECT_EQ(h.op, LEADERBOARD_OP_UPLOAD);
  EXPECT_EQ(h.data.failed, 0);
  EXPECT_EQ(h.data.upload.success, 1);
  EXPECT_EQ(h.data.upload.changed, 1);
  EXPECT_EQ(h.data.upload.newRank, 1);
  EXPECT_EQ(h.data.upload.previousRank, 0);
  EXPECT_EQ(h.data.upload.score, 1000);
  // The first head word carries the low 32 bits of the board's handle, while upload.board holds
  // the handle whole.
  EXPECT_EQ(h.data.head[0], static_cast<uint32_t>(leaderboardHandles[0].handle));
  EXPECT_EQ(h.data.upload.board, leaderboardHandles[0].handle);
  EXPECT_EQ(leaderboardHandles[0].found, 1);
  EXPECT_EQ(leaderboardBusy[LEADERBOARD_BUSY_UPLOAD], 0);
  EXPECT_EQ(leaderboardPendingOp, LEADERBOARD_OP_NONE) << "the remembered operation is cleared when it resumes";

  // The second upload goes straight to the store; keep-best keeps the higher score.
  from = storeCallLogCount();
  // 400 is below the stored 1000: the upload succeeds, but changed is 0, both ranks are 1 and the
  // database still reports 1000.
  ASSERT_EQ(call([] { return leaderboardUploadOnce(0, 400); }), 1);
  calls = leaderboardCallsSince(from);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, STORE_CALL_UPLOAD);
  framesUntilHeard(2);
  ASSERT_EQ(heard().size(), 2u);
  EXPECT_EQ(heard()[1].data.upload.changed, 0);
  EXPECT_EQ(heard()[1].data.upload.newRank, 1);
  EXPECT_EQ(heard()[1].data.upload.previousRank, 1);
  int32_t best = 0;
  ASSERT_EQ(storeDbBest(storeTestDatabase(), leaderboardHandles[0].handle, &best), 1);
  EXPECT_EQ(best, 1000);
  // Extra frames would expose a pending operation that was resumed but not cleared, because it
  // would be heard a third time.
  frames(5);
  EXPECT_EQ(heard().size(), 2u) << "nothing runs the resumed operation again";
}

// The download was accepted with 1, so a failed lookup has to be reported through the listener, as
// an empty download with failed set. The busy flag must clear as well, or the retry at the end
// would be refused.
TEST_P(LeaderboardFlow, AFailedLookupDuringAFriendsDownloadFailsOpThree) {
  StoreConfig config = memoryConfig(latency());
  config.failures = STORE_FAIL_FIND;
  start(config);
  ASSERT_EQ(call([] { return leaderboardDownloadFriendsOnce(1); }), 1);
  EXPECT_EQ(leaderboardBusy[LEADERBOARD_BUSY_FRIENDS], 1);
  framesUntilHeard(1);
  ASSERT_EQ(heard().size(), 1u);
  EXPECT_FALSE(heard()[0].insideCall);
  EXPECT_EQ(heard()[0].op, LEADERBOARD_OP_FRIENDS);
  EXPECT_EQ(heard()[0].data.failed, 1);
  EXPECT_EQ(heard()[0].data.download.count, 0);
  EXPECT_EQ(heard()[0].data.head[0], 0u);
  EXPECT_EQ(leaderboardBusy[LEADERBOARD_BUSY_FRIENDS], 0);
  EXPECT_EQ(leaderboardHandles[1].found, 0);
  // Waits past the first failure to show that the lookup's answer ends the operation only once.
  frames(5);
  EXPECT_EQ(heard().size(), 1u) << "failed twice";
  // The board stays unknown: the next operation looks it up again.
  const uint64_t from = storeCallLogCount();
  ASSERT_EQ(call([] { return leaderboardDownloadFriendsOnce(1); }), 1);
  auto calls = leaderboardCallsSince(from);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, STORE_CALL_FIND);
}

// There is room for one waiting operation. The friends download takes the place of the upload,
// whose failure is held back until the next callback run so that no listener runs inside the
// caller's own call.
TEST_P(LeaderboardFlow, AReplacedPendingOperationFailsAndItsFlagClears) {
  start(memoryConfig(latency()));
  ASSERT_EQ(call([] { return leaderboardUploadOnce(0, 77); }), 1);
  ASSERT_EQ(call([] { return leaderboardDownloadFriendsOnce(0); }), 1);
  EXPECT_EQ(leaderboardBusy[LEADERBOARD_BUSY_UPLOAD], 0) << "the replaced upload's flag stays set";
  EXPECT_EQ(leaderboardBusy[LEADERBOARD_BUSY_FRIENDS], 1);
  EXPECT_EQ(leaderboardPendingOp, LEADERBOARD_OP_FRIENDS);
  EXPECT_TRUE(heard().empty()) << "a listener ran inside the call";
  frames(1);
  ASSERT_EQ(heard().size(), 1u) << "the failure comes with the next frame's callback run";
  EXPECT_EQ(heard()[0].op, LEADERBOARD_OP_UPLOAD);
  EXPECT_EQ(heard()[0].data.failed, 1);
  EXPECT_FALSE(heard()[0].insideCall);
  // The friends download is heard second and succeeds, so dropping the upload did not disturb the
  // operation that took its place.
  framesUntilHeard(2);
  ASSERT_EQ(heard().size(), 2u);
  EXPECT_EQ(heard()[1].op, LEADERBOARD_OP_FRIENDS);
  EXPECT_EQ(heard()[1].data.failed, 0);
  int32_t best = 0;
  // A result of 0 means the user has no entry on the board: the score 77 was dropped, not merely
  // delayed.
  EXPECT_EQ(storeDbBest(storeTestDatabase(), leaderboardHandles[0].handle, &best), 0) << "the replaced upload ran";
  // Uploads work again.
  ASSERT_EQ(call([] { return leaderboardUploadOnce(0, 78); }), 1);
  framesUntilHeard(3);
  ASSERT_EQ(heard().size(), 3u);
  EXPECT_EQ(heard()[2].data.upload.success, 1);
}

// A return of 0 is the whole answer for a refused call: no listener is told, and the flag has to
// be clear so that the next try is not blocked.
TEST_P(LeaderboardFlow, RefusedCallsReturnZeroAndLeaveTheirFlagClear) {
  start(memoryConfig(latency()));
  // Logged off: the lookup cannot start; nothing is remembered.
  storeTestSetOffline(1);
  EXPECT_EQ(call([] { return leaderboardUploadOnce(0, 5); }), 0);
  EXPECT_EQ(leaderboardBusy[LEADERBOARD_BUSY_UPLOAD], 0);
  EXPECT_EQ(leaderboardPendingOp, LEADERBOARD_OP_NONE);
  // A lookup followed by its operation takes 2 * latency runs, so at latency 3 these 8 frames
  // outlast the 6 in which a stray result could arrive.
  frames(2 * latency() + 2);
  EXPECT_TRUE(heard().empty());
  // A known board, a refused store call.
  storeTestSetOffline(0);
  // This download succeeds so that the board becomes known. The refusal below then comes from the
  // download call itself and not from a lookup.
  ASSERT_EQ(call([] { return leaderboardDownloadAroundUserOnce(0, 1, 1); }), 1);
  framesUntilHeard(1);
  ASSERT_EQ(heard().size(), 1u);
  storeTestSetOffline(1);
  EXPECT_EQ(call([] { return leaderboardDownloadAroundUserOnce(0, 1, 1); }), 0);
  EXPECT_EQ(leaderboardBusy[LEADERBOARD_BUSY_AROUND_USER], 0);
  EXPECT_EQ(call([] { return leaderboardDownloadFromRank(0); }), 0);
  EXPECT_EQ(leaderboardBusy[LEADERBOARD_BUSY_GLOBAL], 0);
}

// The waiting operation gives way only once the new one's lookup has started. Here that lookup is
// refused, so the upload keeps its place and its flag and completes when the store is back online.
TEST_P(LeaderboardFlow, AReplacementWhoseLookupCannotStartKeepsTheWaitingOperation) {
  start(memoryConfig(latency()));
  ASSERT_EQ(call([] { return leaderboardUploadOnce(0, 90); }), 1);
  storeTestSetOffline(1);
  EXPECT_EQ(call([] { return leaderboardDownloadFriendsOnce(0); }), 0);
  EXPECT_EQ(leaderboardPendingOp, LEADERBOARD_OP_UPLOAD);
  EXPECT_EQ(leaderboardBusy[LEADERBOARD_BUSY_UPLOAD], 1);
  storeTestSetOffline(0);
  framesUntilHeard(1);
  ASSERT_EQ(heard().size(), 1u);
  EXPECT_EQ(heard()[0].op, LEADERBOARD_OP_UPLOAD);
  EXPECT_EQ(heard()[0].data.upload.success, 1);
}

// The call returned 1 before the store went offline, so a refusal on resuming can reach the caller
// only as a failed result. The lookup itself succeeded, and the board therefore stays found.
TEST_P(LeaderboardFlow, AResumedCallTheStoreRefusesFailsTheOperation) {
  start(memoryConfig(latency()));
  ASSERT_EQ(call([] { return leaderboardDownloadAroundUserOnce(1, 6, 6); }), 1);
  storeTestSetOffline(1); // the lookup's answer is on its way; the download will be refused
  framesUntilHeard(1);
  ASSERT_EQ(heard().size(), 1u);
  EXPECT_EQ(heard()[0].op, LEADERBOARD_OP_AROUND_USER);
  EXPECT_EQ(heard()[0].data.failed, 1);
  EXPECT_EQ(leaderboardBusy[LEADERBOARD_BUSY_AROUND_USER], 0);
  EXPECT_EQ(leaderboardHandles[1].found, 1);
}

TEST_P(LeaderboardFlow, GlobalPagesComeFromTheScreensBoard) {
  start(memoryConfig(latency()));
  StoreDb* db = storeTestDatabase();
  StoreDbUploadOutcome o;
  // Thirty users score 10 to 300, enough to fill the page of ranks 14 to 26 completely.
  for (uint64_t u = 1; u <= 30; ++u) ASSERT_EQ(storeDbUpload(db, 2, u, static_cast<int32_t>(u * 10), STORE_UPLOAD_KEEP_BEST, nullptr, 0, &o), 1);
  // leaderboardDownloadFromRank takes no board argument and reads this global; 1 selects the
  // two-player board, whose rows were put under database id 2.
  lbBoard = 1;
  ASSERT_EQ(call([] { return leaderboardDownloadFromRank(13); }), 1);
  EXPECT_EQ(leaderboardBusy[LEADERBOARD_BUSY_GLOBAL], 1);
  EXPECT_EQ(call([] { return leaderboardDownloadFromRank(26); }), 0) << "one page at a time";
  framesUntilHeard(1);
  ASSERT_EQ(heard().size(), 1u);
  EXPECT_EQ(heard()[0].op, LEADERBOARD_OP_GLOBAL);
  EXPECT_EQ(heard()[0].data.download.count, 13);
  EXPECT_EQ(leaderboardBusy[LEADERBOARD_BUSY_GLOBAL], 0);
  auto calls = leaderboardCallsSince(0);
  ASSERT_FALSE(calls.empty());
  const StoreCallLogEntry& e = calls.back();
  EXPECT_EQ(e.kind, STORE_CALL_DOWNLOAD);
  EXPECT_STREQ(e.name, "SCORE_ATTACK_TWO_PLAYERS");
  // The argument 13 counts ranks from zero while the store counts from one, so the request covers
  // 13 + 1 = 14 to 13 + 13 = 26.
  EXPECT_EQ(e.args[1], 14);
  EXPECT_EQ(e.args[2], 26);
}

// Latency 1 answers in the next run; latency 3 leaves frames between a request and its answer in
// which the waiting state can be seen.
INSTANTIATE_TEST_SUITE_P(Latency, LeaderboardFlow, testing::Values(1, 3));

// [SECTION] Registration and listeners

class LeaderboardLayer : public StoreLayerTest {};

// The steam layer itself comes up without the user stats interface, but the leaderboard handlers
// can't register. State 5 then holds through the frame ticks, and calls return 0.
TEST_F(LeaderboardLayer, RegistrationWithTheLayerDownSetsUnavailable) {
  StoreConfig config = memoryConfig(1);
  config.interfaces &= ~STORE_INTERFACE_USER_STATS;
  start(config);
  EXPECT_EQ(steamUp, 1);
  EXPECT_EQ(leaderboardHandlersRegistered, 0);
  EXPECT_EQ(leaderboardLayerState, 5);
  frames(3);
  EXPECT_EQ(leaderboardLayerState, 5);
  EXPECT_EQ(leaderboardUploadOnce(0, 5), 0);
  EXPECT_EQ(steamFindLeaderboard("SCORE_ATTACK_ONE_PLAYER"), 0);
}

// Without the utils interface the steam layer is not up at all. The empty call log shows that the
// calls return 0 before they get as far as the store.
TEST_F(LeaderboardLayer, WithoutUtilsTheLayerStaysDownAndEveryCallIsSafe) {
  StoreConfig config = memoryConfig(1);
  config.interfaces &= ~STORE_INTERFACE_UTILS;
  start(config, false);
  EXPECT_EQ(steamUp, 0);
  steamPreLoadRegister();
  EXPECT_EQ(leaderboardLayerState, 5);
  EXPECT_EQ(leaderboardUploadOnce(0, 5), 0);
  EXPECT_EQ(steamDownloadGlobal(0, 1, 13), 0);
  frames(2);
  EXPECT_EQ(storeCallLogCount(), 0u) << "the store was called with the layer down";
}

// The tick moves states 1 and 3 to 4, but only while the handlers are registered; with that flag
// cleared, state 1 stays as it is.
TEST_F(LeaderboardLayer, TheFrameTickMovesTheRegisteredStateToReady) {
  start(memoryConfig(1));
  EXPECT_EQ(leaderboardHandlersRegistered, 1);
  EXPECT_EQ(leaderboardLayerState, 1);
  frames(1);
  EXPECT_EQ(leaderboardLayerState, 4);
  leaderboardLayerState = 3;
  leaderboardFrameTick();
  EXPECT_EQ(leaderboardLayerState, 4);
  leaderboardHandlersRegistered = 0;
  leaderboardLayerState = 1;
  leaderboardFrameTick();
  EXPECT_EQ(leaderboardLayerState, 1);
}

// A second registration must not add rows, since a doubled handler would deliver each store answer
// twice.
TEST_F(LeaderboardLayer, RegisteringTwiceKeepsOneHandlerPerList) {
  start(memoryConfig(1));
  ASSERT_EQ(steamRegisterLeaderboardHandlers(), 1);
  EXPECT_EQ(steamFindListeners.count, 1);
  EXPECT_EQ(steamUploadListeners.count, 1);
  for (const ListenerList& list : steamDownloadListeners) EXPECT_EQ(list.count, 1);
  steamLayerShutdown();
  EXPECT_EQ(steamUp, 0);
  EXPECT_EQ(leaderboardHandlersRegistered, 0);
}

// Appends rows while its list is walked (forcing the list to move) and records calls.
int gGrowCalls = 0;
// Only the row with user 0 appends, so the growth stops after one round. The op is read after the
// appends on purpose: the row passed in must still be readable once the list's storage has moved.
int32_t growingListener(LeaderboardListener* row, int32_t user) {
  ++gGrowCalls;
  if (user == 0)
    for (int i = 0; i < 20; ++i) leaderboardAddListener(plainListener(growingListener, 1));
  EXPECT_EQ(row->op, LEADERBOARD_OP_UPLOAD);
  return user + 1;
}

// One growing row plus the 20 it adds give 21 calls in a single pass. The list ends at 22 rows
// because the fixture's recordListener is in it too.
TEST_F(LeaderboardLayer, ListenersAddedDuringTheWalkAreCalledInTheSamePass) {
  start(memoryConfig(1));
  gGrowCalls = 0;
  leaderboardAddListener(plainListener(growingListener, 0));
  ASSERT_EQ(leaderboardUploadOnce(0, 10), 1);
  framesUntilHeard(1);
  EXPECT_EQ(gGrowCalls, 21);
  EXPECT_EQ(leaderboardListeners.count, 22);
}

// Listener reached through the object's virtual method instead of a function pointer. It returns 9
// so that the test can recognise its result.
struct ObjectListener : ClLeaderboardListenerTarget {
  int calls = 0;
  int32_t lastOp = -1;
  int32_t onLeaderboardResult(LeaderboardListener* row, int32_t user) override {
    ++calls;
    lastOp = row->op;
    EXPECT_EQ(user, 7);
    return 9;
  }
};

TEST_F(LeaderboardLayer, ObjectListenersAndNotifyResult) {
  start(memoryConfig(1));
  ObjectListener target;
  LeaderboardListener row{};
  row.object = &target;
  row.user = 7;
  // Zero makes the list call row.object; with 1 it would call row.fn.
  row.plainFunction = 0;
  leaderboardAddListener(row);
  LeaderboardResult r{};
  EXPECT_EQ(leaderboardNotifyListeners(LEADERBOARD_OP_GLOBAL, &r), 9) << "the last call's result";
  EXPECT_EQ(target.calls, 1);
  EXPECT_EQ(target.lastOp, LEADERBOARD_OP_GLOBAL);
  // The first removal finds the fixture's row and the second finds nothing, which leaves only the
  // object's row in the list.
  EXPECT_EQ(leaderboardRemoveListener(recordListener), 1);
  EXPECT_EQ(leaderboardRemoveListener(recordListener), 0);
  EXPECT_EQ(leaderboardListeners.count, 1);
}

// Entries are fetched from the store one by one through the handle in the result, while the
// listener is still running.
TEST_F(LeaderboardLayer, DownloadedEntriesReadInsideTheListener) {
  start(memoryConfig(2));
  StoreDb* db = storeTestDatabase();
  const uint64_t me = storeGetUserId();
  StoreDbUploadOutcome o;
  // User u scores 1000 - u, so users 1 to 60 hold 999 down to 940 and user 39 has 961.
  for (uint64_t u = 1; u <= 60; ++u) ASSERT_EQ(storeDbUpload(db, 1, u, static_cast<int32_t>(1000 - u), STORE_UPLOAD_KEEP_BEST, nullptr, 0, &o), 1);
  // 961 ties with user 39, who came first: the user is at rank 40.
  ASSERT_EQ(storeDbUpload(db, 1, me, 961, STORE_UPLOAD_KEEP_BEST, nullptr, 0, &o), 1);
  // Static, so that the lambda can use it without a capture; a lambda with captures would not
  // convert to the plain function pointer a listener row takes. It outlives the test, hence the
  // clear.
  static std::vector<StoreLeaderboardEntry> rows;
  rows.clear();
  auto reader = [](LeaderboardListener* row, int32_t) -> int32_t {
    for (int32_t i = 0; i < row->data->download.count; ++i) {
      StoreLeaderboardEntry e;
      EXPECT_EQ(storeGetDownloadedLeaderboardEntry(row->data->download.entries, i, &e, nullptr, 0), 1);
      rows.push_back(e);
    }
    return 1;
  };
  leaderboardAddListener(plainListener(reader));
  // Six rows each side of rank 40 give ranks 34 to 46, which is 13 rows with the user at index 6.
  ASSERT_EQ(steamDownloadAroundUser(0, 6, 6), 1);
  framesUntilHeard(1);
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_EQ(rows[0].globalRank, 34) << "the user at rank 40: the first row is rank 34";
  EXPECT_EQ(rows[6].user, me);
  EXPECT_EQ(rows[12].globalRank, 46);
}

} // namespace
