// The store service's delivery: latency, order, bindings, refusals, injected failure,
// entries-set lifetime, the overlay's two callbacks, configuration from the environment.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/store/store_fixture.h"

using namespace storetest;

namespace {

// One line of the record that the tests compare with what they expect. Results and callbacks go
// into the same list, so their order among each other can be checked too.
struct Delivery {
  uint64_t run;
  StoreCall call;  // 0 for a callback
  int32_t id;      // callback id, or the order the test gave the call
  int32_t value;   // overlay: active; stats: result; results: the I/O flag
};

// Shared by the tests in this file, so a test that reads it has to clear it first.
std::vector<Delivery> gDeliveries;
// True while a call wrapped in inCall is running; both recorders fail the test if they are entered
// during that time.
bool gInsideCall = false;

// The context is not a pointer to anything but a small number made by tag, which is turned back
// here to name the call.
void recordResult(void* context, StoreCall call, const void*, uint32_t, int32_t ioFailure) {
  EXPECT_FALSE(gInsideCall) << "a result arrived inside a call";
  gDeliveries.push_back({storeTestRuns(), call, static_cast<int32_t>(reinterpret_cast<intptr_t>(context)), ioFailure});
}

// The size is checked before the data is read as a struct, and an id not handled here records 0.
// The context is ignored, so two registrations of this function can be told apart only by the
// number of records.
void recordCallback(void*, int32_t id, const void* data, uint32_t size) {
  EXPECT_FALSE(gInsideCall) << "a callback arrived inside a call";
  int32_t value = 0;
  if (id == STORE_CALLBACK_OVERLAY_ACTIVATED && size == sizeof(StoreOverlayActivated))
    value = static_cast<const StoreOverlayActivated*>(data)->active;
  if (id == STORE_CALLBACK_USER_STATS_RECEIVED && size == sizeof(StoreUserStatsReceived))
    value = static_cast<const StoreUserStatsReceived*>(data)->result;
  gDeliveries.push_back({storeTestRuns(), 0, id, value});
}

template <typename F>
auto inCall(F f) {
  // Marks the span of one service call. The callable has to return a value, which is why the
  // overlay call below is wrapped in a lambda that returns 0.
  gInsideCall = true;
  auto r = f();
  gInsideCall = false;
  return r;
}

void* tag(intptr_t order) { return reinterpret_cast<void*>(order); }

class StoreLatency : public testing::TestWithParam<int32_t> {
protected:
  void SetUp() override { gDeliveries.clear(); }
};

// The parameter is the latency in runs. Expected run numbers count from the start of the service,
// so nothing before the first storeRunCallbacks may use up a run.
TEST_P(StoreLatency, EveryResultAndCallbackArrivesExactlyLatencyRunsLaterInCallOrder) {
  const int32_t n = GetParam();
  Service service(memoryConfig(n));
  ASSERT_TRUE(service.started);
  const uint64_t board = boardHandle(STORE_BOARD_ONE_PLAYER);
  ASSERT_EQ(storeRegisterCallback(STORE_CALLBACK_OVERLAY_ACTIVATED, recordCallback, nullptr), 1);
  ASSERT_EQ(storeRegisterCallback(STORE_CALLBACK_USER_STATS_RECEIVED, recordCallback, nullptr), 1);

  // Before the first run: find, upload, overlay, download, statistics.
  StoreCall find = inCall([] { return storeFindLeaderboard(STORE_BOARD_ONE_PLAYER); });
  StoreCall up = inCall([&] { return storeUploadLeaderboardScore(board, STORE_UPLOAD_KEEP_BEST, 500, nullptr, 0); });
  inCall([] { storeActivateGameOverlayToUser("steamid", 42); return 0; });
  StoreCall down = inCall([&] { return storeDownloadLeaderboardEntries(board, STORE_REQUEST_GLOBAL, 1, 10); });
  ASSERT_EQ(inCall([] { return storeRequestCurrentStats(); }), 1);
  for (StoreCall c : {find, up, down}) ASSERT_NE(c, 0u);
  // Binding after the call is in time, because no result can arrive before a run. The tags follow
  // the order of the calls; 3 is left out because the overlay call in that place answers through a
  // callback.
  ASSERT_EQ(storeBindCallResult(find, STORE_RESULT_LEADERBOARD_FIND, recordResult, tag(1)), 1);
  ASSERT_EQ(storeBindCallResult(up, STORE_RESULT_SCORE_UPLOADED, recordResult, tag(2)), 1);
  ASSERT_EQ(storeBindCallResult(down, STORE_RESULT_SCORES_DOWNLOADED, recordResult, tag(4)), 1);

  storeRunCallbacks(); // run 1
  // Between runs 1 and 2: one more call, due at 1 + n.
  StoreCall late = inCall([] { return storeFindLeaderboard(STORE_BOARD_TWO_PLAYERS); });
  ASSERT_EQ(storeBindCallResult(late, STORE_RESULT_LEADERBOARD_FIND, recordResult, tag(9)), 1);
  // Goes two runs past the last expected delivery at n + 1, so that a repeated or late one would
  // be caught by the size check.
  for (int32_t r = 2; r <= n + 3; ++r) storeRunCallbacks();

  const uint64_t un = static_cast<uint64_t>(n);
  // For n = 2, run 2 brings find, upload, overlay on, download and statistics in the order they
  // were asked for. Run 3 brings overlay off and then the late find, since the overlay call was
  // made first.
  std::vector<Delivery> want = {
      {un, find, 1, 0},
      {un, up, 2, 0},
      {un, 0, STORE_CALLBACK_OVERLAY_ACTIVATED, 1},
      {un, down, 4, 0},
      {un, 0, STORE_CALLBACK_USER_STATS_RECEIVED, STORE_RESULT_OK},
      {un + 1, 0, STORE_CALLBACK_OVERLAY_ACTIVATED, 0},
      {un + 1, late, 9, 0},
  };
  // Has to stop the test on a mismatch, because the loop below indexes both lists by the same
  // number.
  ASSERT_EQ(gDeliveries.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("delivery " + std::to_string(i));
    EXPECT_EQ(gDeliveries[i].run, want[i].run);
    EXPECT_EQ(gDeliveries[i].call, want[i].call);
    EXPECT_EQ(gDeliveries[i].id, want[i].id);
    EXPECT_EQ(gDeliveries[i].value, want[i].value);
  }
  EXPECT_EQ(storeTestPending(), 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, StoreLatency, testing::Values(1, 2, 3, 5));

TEST(StoreDelivery, LatencyBelowOneIsOne) {
  gDeliveries.clear();
  // A latency of 0 would mean delivery inside the call itself; it is raised to 1, so the result
  // comes with the first run.
  StoreConfig c = memoryConfig(0);
  Service service(c);
  StoreCall find = storeFindLeaderboard(STORE_BOARD_ONE_PLAYER);
  ASSERT_EQ(storeBindCallResult(find, STORE_RESULT_LEADERBOARD_FIND, recordResult, tag(1)), 1);
  EXPECT_TRUE(gDeliveries.empty()) << "delivered inside the call";
  storeRunCallbacks();
  ASSERT_EQ(gDeliveries.size(), 1u);
  EXPECT_EQ(gDeliveries[0].run, 1u);
}

TEST(StoreDelivery, UnboundCancelledAndReboundResults) {
  gDeliveries.clear();
  Service service(memoryConfig(2));
  // Three equal finds with different fates: the first is never bound, the second is bound and
  // cancelled, the third is bound twice.
  StoreCall unbound = storeFindLeaderboard(STORE_BOARD_ONE_PLAYER);
  StoreCall cancelled = storeFindLeaderboard(STORE_BOARD_ONE_PLAYER);
  StoreCall rebound = storeFindLeaderboard(STORE_BOARD_ONE_PLAYER);
  ASSERT_EQ(storeBindCallResult(cancelled, STORE_RESULT_LEADERBOARD_FIND, recordResult, tag(2)), 1);
  storeCancelCallResult(cancelled);
  ASSERT_EQ(storeBindCallResult(rebound, STORE_RESULT_LEADERBOARD_FIND, recordResult, tag(3)), 1);
  // Binding again replaces the earlier binding, so one result arrives with tag 4 and nothing with
  // tag 3.
  ASSERT_EQ(storeBindCallResult(rebound, STORE_RESULT_LEADERBOARD_FIND, recordResult, tag(4)), 1);
  // A refused binding leaves the present one in place, which is why tag 4 still gets its result
  // below.
  EXPECT_EQ(storeBindCallResult(rebound, STORE_RESULT_SCORE_UPLOADED, recordResult, tag(5)), 0)
      << "a binding must name the call's own result";
  EXPECT_EQ(storeBindCallResult(999, STORE_RESULT_LEADERBOARD_FIND, recordResult, tag(6)), 0);
  // Two more runs than the latency needs, so a second delivery would have time to show.
  for (int i = 0; i < 4; ++i) storeRunCallbacks();
  ASSERT_EQ(gDeliveries.size(), 1u);
  EXPECT_EQ(gDeliveries[0].call, rebound);
  EXPECT_EQ(gDeliveries[0].id, 4);
  EXPECT_EQ(storeBindCallResult(unbound, STORE_RESULT_LEADERBOARD_FIND, recordResult, tag(7)), 0)
      << "a dropped result cannot be bound afterwards";
  EXPECT_NE(unbound, cancelled);
}

TEST(StoreDelivery, CallbacksGoToEveryRegistrationUntilUnregistered) {
  gDeliveries.clear();
  Service service(memoryConfig(1));
  // Only the addresses are used. A registration is the id, the function and the context together,
  // so a and b make two of them and b again is a duplicate.
  int a = 0, b = 0;
  ASSERT_EQ(storeRegisterCallback(STORE_CALLBACK_OVERLAY_ACTIVATED, recordCallback, &a), 1);
  ASSERT_EQ(storeRegisterCallback(STORE_CALLBACK_OVERLAY_ACTIVATED, recordCallback, &b), 1);
  EXPECT_EQ(storeRegisterCallback(STORE_CALLBACK_OVERLAY_ACTIVATED, recordCallback, &b), 0) << "duplicate";
  storeActivateGameOverlayToUser("steamid", 1);
  storeRunCallbacks();
  // Run 1 reports the overlay as active to both registrations.
  EXPECT_EQ(gDeliveries.size(), 2u);
  ASSERT_EQ(storeUnregisterCallback(STORE_CALLBACK_OVERLAY_ACTIVATED, recordCallback, &a), 1);
  storeRunCallbacks();
  // Run 2 reports it as closed to b alone, which makes three; with a still registered there would
  // be four.
  EXPECT_EQ(gDeliveries.size(), 3u);
  EXPECT_EQ(storeUnregisterCallback(STORE_CALLBACK_OVERLAY_ACTIVATED, recordCallback, &a), 0);
}

// [SECTION] Refused calls

struct Refusal {
  // A service set-up and one call that must return 0 under it. interfacesOff holds the bits to
  // take away, so 0 leaves every interface in place.
  const char* name;
  int32_t offline;
  uint32_t interfacesOff;
  std::function<StoreCall(uint64_t board)> call;
};

// One more than the 64 details an upload may carry. The case with -1 passes it too, so that only
// the count is wrong there.
const std::vector<int32_t> kSixtyFive(65, 1);

// Each row has one thing wrong and ordinary values elsewhere, so the 0 it returns can be put down
// to that one thing.
const Refusal kRefusals[] = {
    {"find logged off", 1, 0, [](uint64_t) { return storeFindLeaderboard(STORE_BOARD_ONE_PLAYER); }},
    {"upload logged off", 1, 0, [](uint64_t b) { return storeUploadLeaderboardScore(b, STORE_UPLOAD_KEEP_BEST, 1, nullptr, 0); }},
    {"download logged off", 1, 0, [](uint64_t b) { return storeDownloadLeaderboardEntries(b, STORE_REQUEST_GLOBAL, 1, 5); }},
    {"find without statistics interface", 0, STORE_INTERFACE_USER_STATS, [](uint64_t) { return storeFindLeaderboard(STORE_BOARD_ONE_PLAYER); }},
    {"download without statistics interface", 0, STORE_INTERFACE_USER_STATS, [](uint64_t b) { return storeDownloadLeaderboardEntries(b, STORE_REQUEST_FRIENDS, 0, 0); }},
    {"find null name", 0, 0, [](uint64_t) { return storeFindLeaderboard(nullptr); }},
    {"find empty name", 0, 0, [](uint64_t) { return storeFindLeaderboard(""); }},
    {"find 129-byte name", 0, 0, [](uint64_t) { return storeFindLeaderboard(std::string(129, 'A').c_str()); }},
    {"upload board 0", 0, 0, [](uint64_t) { return storeUploadLeaderboardScore(0, STORE_UPLOAD_KEEP_BEST, 1, nullptr, 0); }},
    {"upload unknown board", 0, 0, [](uint64_t) { return storeUploadLeaderboardScore(77, STORE_UPLOAD_KEEP_BEST, 1, nullptr, 0); }},
    {"upload method 0", 0, 0, [](uint64_t b) { return storeUploadLeaderboardScore(b, 0, 1, nullptr, 0); }},
    {"upload method 3", 0, 0, [](uint64_t b) { return storeUploadLeaderboardScore(b, 3, 1, nullptr, 0); }},
    {"upload 65 details", 0, 0, [](uint64_t b) { return storeUploadLeaderboardScore(b, STORE_UPLOAD_FORCE, 1, kSixtyFive.data(), 65); }},
    {"upload -1 details", 0, 0, [](uint64_t b) { return storeUploadLeaderboardScore(b, STORE_UPLOAD_FORCE, 1, kSixtyFive.data(), -1); }},
    {"upload null details", 0, 0, [](uint64_t b) { return storeUploadLeaderboardScore(b, STORE_UPLOAD_FORCE, 1, nullptr, 3); }},
    {"download request 3", 0, 0, [](uint64_t b) { return storeDownloadLeaderboardEntries(b, 3, 1, 5); }},
    {"download request -1", 0, 0, [](uint64_t b) { return storeDownloadLeaderboardEntries(b, -1, 1, 5); }},
    {"download unknown board", 0, 0, [](uint64_t) { return storeDownloadLeaderboardEntries(5, STORE_REQUEST_GLOBAL, 1, 5); }},
};

class StoreRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(StoreRefusal, ReturnsZeroLogsItAndDeliversNothing) {
  const Refusal& c = GetParam();
  StoreConfig config = memoryConfig(1);
  config.offline = c.offline;
  config.interfaces &= ~c.interfacesOff;
  Service service(config);
  const uint64_t board = boardHandle(STORE_BOARD_ONE_PLAYER);
  // Read after the board lookup, so whatever that may log is not taken for the refused call.
  const uint64_t logged = storeCallLogCount();
  EXPECT_EQ(c.call(board), 0u);
  ASSERT_EQ(storeCallLogCount(), logged + 1);
  StoreCallLogEntry e;
  // Log positions start at 0, so the count before the call is the position of the entry it added.
  ASSERT_EQ(storeCallLogGet(logged, &e), 1);
  EXPECT_EQ(e.call, 0u);
  EXPECT_EQ(storeTestPending(), 0);
  // Goes to the database directly, because the service as set up here may refuse to answer. No
  // entry on any board shows that a refused upload wrote nothing.
  std::vector<StoreDbBoardInfo> boards;
  ASSERT_EQ(storeDbBoards(storeTestDatabase(), &boards), 1);
  for (const StoreDbBoardInfo& b : boards) EXPECT_EQ(b.entries, 0) << b.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreRefusal, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& i) {
                           // Test names take only letters, digits and underscores: "upload -1
                           // details" becomes "upload__1_details".
                           std::string n = i.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(StoreDelivery, AFullQueueRefusesUntilARunEmptiesIt) {
  Service service(memoryConfig(1));
  // None of these calls is bound, yet each still holds a place in the queue until its run.
  for (int i = 0; i < STORE_QUEUE_MAX; ++i) ASSERT_NE(storeFindLeaderboard(STORE_BOARD_ONE_PLAYER), 0u) << i;
  EXPECT_EQ(storeFindLeaderboard(STORE_BOARD_ONE_PLAYER), 0u);
  // Statistics requests wait in the same queue as the leaderboard calls, so they are refused as
  // well.
  EXPECT_EQ(storeRequestCurrentStats(), 0);
  // With a latency of 1 everything waiting is due, so a single run frees the whole queue.
  storeRunCallbacks();
  EXPECT_EQ(storeTestPending(), 0);
  EXPECT_NE(storeFindLeaderboard(STORE_BOARD_ONE_PLAYER), 0u);
}

TEST(StoreDelivery, LoggedOffStillAnswersPersonaNames) {
  StoreConfig config = memoryConfig(1);
  config.offline = 1;
  Service service(config);
  // Written straight to the database, since the service is logged off.
  ASSERT_EQ(storeDbSetPersona(storeTestDatabase(), 77, "Marta", 5), 1);
  EXPECT_EQ(storeLoggedOn(), 0);
  EXPECT_EQ(storeRequestCurrentStats(), 0);
  EXPECT_STREQ(storeGetFriendPersonaName(77), "Marta");
  // An unknown user gives an empty string and not a null pointer, so callers can use the result as
  // it is.
  EXPECT_STREQ(storeGetFriendPersonaName(78), "");
  EXPECT_NE(storeGetUserId(), 0u);
}

TEST(StoreDelivery, InterfaceBitsGateTheirCalls) {
  struct Case {
    uint32_t off;
    // What each call should still manage with the interface in off taken away. Without the user
    // interface there is neither a login nor a user id, so that row turns off two of them.
    bool appId, loggedOn, user, persona, language;
  };
  const Case cases[] = {
      {0, true, true, true, true, true},
      {STORE_INTERFACE_UTILS, false, true, true, true, true},
      {STORE_INTERFACE_USER, true, false, false, true, true},
      {STORE_INTERFACE_FRIENDS, true, true, true, false, true},
      {STORE_INTERFACE_APPS, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("interfaces off " + std::to_string(c.off));
    StoreConfig config = memoryConfig(1);
    config.interfaces &= ~c.off;
    // Not the default language, so an answer of "french" can come only from this setting.
    config.language = "french";
    Service service(config);
    storeDbSetPersona(storeTestDatabase(), 5, "Ivo", 3);
    EXPECT_EQ(storeGetAppId() != 0, c.appId);
    EXPECT_EQ(storeLoggedOn() != 0, c.loggedOn);
    EXPECT_EQ(storeGetUserId() != 0, c.user);
    EXPECT_EQ(std::string(storeGetFriendPersonaName(5)) == "Ivo", c.persona);
    EXPECT_EQ(std::string(storeGetCurrentGameLanguage()) == "french", c.language);
    // The statistics interface is on in all rows, so the request follows the login alone.
    EXPECT_EQ(storeRequestCurrentStats() != 0, c.loggedOn);
    EXPECT_EQ(storeIsInBigPictureMode(), 0);
  }
}

// [SECTION] Injected failure

TEST(StoreFailure, InitFailsStartUp) {
  StoreConfig config = memoryConfig(1);
  config.failures = STORE_FAIL_INIT;
  // Called directly and not through Service, because the start itself is expected to fail.
  EXPECT_EQ(storeInit(&config), 0);
  EXPECT_EQ(storeIsUp(), 0);
  EXPECT_EQ(storeFindLeaderboard(STORE_BOARD_ONE_PLAYER), 0u);
  storeRunCallbacks(); // harmless while down
}

// One kind of failure is switched on at a time, and the other three calls must work as usual
// beside it.
TEST(StoreFailure, EachKindDeliversWithTheFailureFlagAndWritesNothing) {
  const uint32_t kinds[] = {STORE_FAIL_FIND, STORE_FAIL_UPLOAD, STORE_FAIL_DOWNLOAD, STORE_FAIL_STATS};
  for (uint32_t kind : kinds) {
    SCOPED_TRACE("failure " + std::to_string(kind));
    gDeliveries.clear();
    StoreConfig config = memoryConfig(1);
    config.failures = kind;
    Service service(config);
    // The handle does not come from the find below, so upload and download still have a valid
    // board in the round where the find fails.
    const uint64_t board = boardHandle(STORE_BOARD_ONE_PLAYER);
    ASSERT_EQ(storeRegisterCallback(STORE_CALLBACK_USER_STATS_RECEIVED, recordCallback, nullptr), 1);
    StoreCall find = storeFindLeaderboard(STORE_BOARD_ONE_PLAYER);
    StoreCall up = storeUploadLeaderboardScore(board, STORE_UPLOAD_FORCE, 900, nullptr, 0);
    StoreCall down = storeDownloadLeaderboardEntries(board, STORE_REQUEST_GLOBAL, 1, 5);
    ASSERT_EQ(storeRequestCurrentStats(), 1);
    // The tag is the failure bit that belongs to the call, so a result is the failing one exactly
    // when its id equals kind.
    storeBindCallResult(find, STORE_RESULT_LEADERBOARD_FIND, recordResult, tag(STORE_FAIL_FIND));
    storeBindCallResult(up, STORE_RESULT_SCORE_UPLOADED, recordResult, tag(STORE_FAIL_UPLOAD));
    storeBindCallResult(down, STORE_RESULT_SCORES_DOWNLOADED, recordResult, tag(STORE_FAIL_DOWNLOAD));
    storeRunCallbacks();
    ASSERT_EQ(gDeliveries.size(), 4u);
    for (const Delivery& d : gDeliveries) {
      // The two sorts fail differently: a call's result arrives with the I/O flag set, the
      // statistics callback with a failure code in its data.
      if (d.call)
        EXPECT_EQ(d.value, d.id == static_cast<int32_t>(kind) ? 1 : 0) << "result " << d.id;
      else
        EXPECT_EQ(d.value, kind == STORE_FAIL_STATS ? STORE_RESULT_FAIL : STORE_RESULT_OK);
    }
    int32_t best = 0;
    // An upload that fails leaves no score to find; in the other rounds the 900 is stored.
    EXPECT_EQ(storeDbBest(storeTestDatabase(), board, &best), kind == STORE_FAIL_UPLOAD ? 0 : 1);
    bool achieved = true;
    EXPECT_EQ(storeGetAchievement("DUMMY", &achieved), kind == STORE_FAIL_STATS ? 0 : 1)
        << "achievements read only after statistics arrived";
  }
}

// [SECTION] Entries sets

struct ReadInside {
  uint64_t entries = 0;
  // -1 means that nothing was delivered yet, which a count of 0 for an empty set could not show.
  int32_t count = -1;
  int32_t readInside = 0;
};

// Reads the first entry from within the delivery and keeps the handle, so the test can try the
// same read once the run is over.
void readInsideRun(void* context, StoreCall, const void* result, uint32_t, int32_t) {
  auto* r = static_cast<ReadInside*>(context);
  StoreDownloadResult d;
  std::memcpy(&d, result, sizeof d);
  r->entries = d.entries;
  r->count = d.count;
  StoreLeaderboardEntry e;
  r->readInside = storeGetDownloadedLeaderboardEntry(d.entries, 0, &e, nullptr, 0);
}

TEST(StoreEntries, ASetReadsDuringItsDeliveringRunAndExpiresAtItsEnd) {
  Service service(memoryConfig(2));
  const uint64_t board = boardHandle(STORE_BOARD_ONE_PLAYER);
  ASSERT_TRUE(upload(board, STORE_UPLOAD_FORCE, 10).delivered);
  ReadInside r;
  StoreCall call = storeDownloadLeaderboardEntries(board, STORE_REQUEST_GLOBAL, 1, 5);
  ASSERT_EQ(storeBindCallResult(call, STORE_RESULT_SCORES_DOWNLOADED, readInsideRun, &r), 1);
  // The set exists from the moment of the call, before its result is delivered.
  EXPECT_EQ(storeTestLiveEntrySets(), 1);
  storeRunCallbacks();
  // The first of two runs; nothing is due yet, so the count still has its starting value.
  EXPECT_EQ(r.count, -1);
  storeRunCallbacks();
  ASSERT_EQ(r.count, 1);
  EXPECT_EQ(r.readInside, 1);
  StoreLeaderboardEntry e;
  // The same handle and index that worked inside the run; the set ended with the run that
  // delivered it.
  EXPECT_EQ(storeGetDownloadedLeaderboardEntry(r.entries, 0, &e, nullptr, 0), 0) << "expired set still reads";
  EXPECT_EQ(storeTestLiveEntrySets(), 0);
}

TEST(StoreEntries, ASetIsUnreadableBeforeDeliveryAndOutOfRange) {
  Service service(memoryConfig(1));
  const uint64_t board = boardHandle(STORE_BOARD_ONE_PLAYER);
  ASSERT_TRUE(upload(board, STORE_UPLOAD_FORCE, 10).delivered);
  Downloaded d = download(board, STORE_REQUEST_GLOBAL, 1, 5);
  ASSERT_EQ(d.rows.size(), 1u);
  // A dropped (unbound) result frees its set as well.
  StoreCall call = storeDownloadLeaderboardEntries(board, STORE_REQUEST_GLOBAL, 1, 5);
  ASSERT_NE(call, 0u);
  EXPECT_EQ(storeTestLiveEntrySets(), 1);
  StoreLeaderboardEntry e;
  // The handle of the waiting set is told only by its result, so the loop tries 1 to 4 and none
  // may be readable.
  for (uint64_t h = 1; h < 5; ++h) EXPECT_EQ(storeGetDownloadedLeaderboardEntry(h, 0, &e, nullptr, 0), 0) << h;
  storeRunCallbacks();
  EXPECT_EQ(storeTestLiveEntrySets(), 0);
}

// [SECTION] Achievements and the client's records

TEST(StoreStatistics, AchievementReadsNeedReceivedStatistics) {
  Service service(memoryConfig(1));
  // Starts as true, so both outcomes show: the failed read leaves it, and the successful one sets
  // it to false.
  bool achieved = true;
  EXPECT_EQ(storeGetAchievement("DUMMY", &achieved), 0);
  EXPECT_TRUE(achieved) << "a failed read leaves the flag alone";
  EXPECT_STREQ(storeGetAchievementDisplayAttribute("DUMMY", "name"), "");
  ASSERT_EQ(storeRequestCurrentStats(), 1);
  storeRunCallbacks();
  EXPECT_EQ(storeGetAchievement("DUMMY", &achieved), 1);
  EXPECT_FALSE(achieved);
  EXPECT_STREQ(storeGetAchievementDisplayAttribute("DUMMY", "name"), "DUMMY");
  EXPECT_STREQ(storeGetAchievementDisplayAttribute("DUMMY", "desc"), "");
  EXPECT_STREQ(storeGetAchievementDisplayAttribute("DUMMY", "hidden"), "0");
  // An unknown attribute and an unknown achievement both read as an empty string, the same as the
  // empty description above.
  EXPECT_STREQ(storeGetAchievementDisplayAttribute("DUMMY", "icon"), "");
  EXPECT_STREQ(storeGetAchievementDisplayAttribute("NOPE", "name"), "");
  EXPECT_EQ(storeGetAchievement("NOPE", &achieved), 0);
}

TEST(StoreClient, RecordsHookAndOverlayPositionAndStartsFromTheEnvironment) {
  // A value inherited from the shell could make the first start fail.
  unsetenv("PELLMORA_STORE_FAIL");
  setenv("PELLMORA_STORE", ":memory:", 1);
  ASSERT_EQ(storeClientStartup(), 1);
  EXPECT_NE(storeTestWarningHook(), nullptr);
  EXPECT_EQ(storeTestOverlayPosition(), 1);
  // Has to come before the second start, which must fail from a stopped state and not because the
  // store is already up.
  storeClientShutdown();
  EXPECT_EQ(storeIsUp(), 0);
  setenv("PELLMORA_STORE_FAIL", "init", 1);
  EXPECT_EQ(storeClientStartup(), 0);
  // The environment belongs to the whole process; a value left here would reach the configuration
  // test, which expects the defaults.
  unsetenv("PELLMORA_STORE_FAIL");
  unsetenv("PELLMORA_STORE");
}

TEST(StoreClient, CallLogKeepsTheLastEntries) {
  Service service(memoryConfig(1));
  const uint64_t board = boardHandle(STORE_BOARD_TWO_PLAYERS);
  StoreCall up = storeUploadLeaderboardScore(board, STORE_UPLOAD_KEEP_BEST, 321, nullptr, 0);
  StoreCall down = storeDownloadLeaderboardEntries(board, STORE_REQUEST_AROUND_USER, -6, 6);
  StoreCallLogEntry e;
  // Exactly two, so fetching the board handle is not logged as a call.
  ASSERT_EQ(storeCallLogCount(), 2u);
  ASSERT_EQ(storeCallLogGet(0, &e), 1);
  EXPECT_EQ(e.kind, STORE_CALL_UPLOAD);
  EXPECT_STREQ(e.name, STORE_BOARD_TWO_PLAYERS);
  // For an upload the first argument is the score; for a download the three are the request, the
  // start and the end of the range.
  EXPECT_EQ(e.args[0], 321);
  EXPECT_EQ(e.call, up);
  ASSERT_EQ(storeCallLogGet(1, &e), 1);
  EXPECT_EQ(e.kind, STORE_CALL_DOWNLOAD);
  EXPECT_EQ(e.args[0], STORE_REQUEST_AROUND_USER);
  EXPECT_EQ(e.args[1], -6);
  EXPECT_EQ(e.args[2], 6);
  EXPECT_EQ(e.call, down);
  // Exactly as many calls as the log keeps, which pushes out both earlier entries. The empty names
  // are refused but logged like the others.
  for (uint32_t i = 0; i < STORE_CALL_LOG_KEPT; ++i) storeFindLeaderboard(i % 2 ? "x" : "");
  // Positions count from the start of the service and are not reused, so an entry that was pushed
  // out reads as missing and not as a newer one.
  EXPECT_EQ(storeCallLogGet(0, &e), 0);
  EXPECT_EQ(storeCallLogGet(storeCallLogCount(), &e), 0);
  ASSERT_EQ(storeCallLogGet(storeCallLogCount() - 1, &e), 1);
  EXPECT_EQ(e.kind, STORE_CALL_FIND);
}

// [SECTION] Configuration

TEST(StoreConfig, EnvironmentTable) {
  struct Case {
    const char* variable;
    const char* value;
    std::function<bool(const StoreConfig&)> check;
    // Lines the variable should cause. A value that cannot be used costs one line and leaves the
    // default, while an unknown word in a list costs one line and the known words beside it still
    // count.
    size_t messages;
  };
  const Case cases[] = {
      {"PELLMORA_STORE", "/tmp/x.sqlite3", [](const StoreConfig& c) { return std::string(c.databasePath) == "/tmp/x.sqlite3"; }, 0},
      {"PELLMORA_STORE_LATENCY", "3", [](const StoreConfig& c) { return c.latencyRuns == 3; }, 0},
      {"PELLMORA_STORE_LATENCY", "0", [](const StoreConfig& c) { return c.latencyRuns == STORE_DEFAULT_LATENCY_RUNS; }, 1},
      {"PELLMORA_STORE_LATENCY", "2x", [](const StoreConfig& c) { return c.latencyRuns == STORE_DEFAULT_LATENCY_RUNS; }, 1},
      {"PELLMORA_STORE_OFFLINE", "1", [](const StoreConfig& c) { return c.offline == 1; }, 0},
      {"PELLMORA_STORE_OFFLINE", "0", [](const StoreConfig& c) { return c.offline == 0; }, 0},
      {"PELLMORA_STORE_FAIL", "upload, download", [](const StoreConfig& c) { return c.failures == (STORE_FAIL_UPLOAD | STORE_FAIL_DOWNLOAD); }, 0},
      {"PELLMORA_STORE_FAIL", "init,bogus,stats", [](const StoreConfig& c) { return c.failures == (STORE_FAIL_INIT | STORE_FAIL_STATS); }, 1},
      {"PELLMORA_STORE_UNAVAILABLE", "friends,apps", [](const StoreConfig& c) { return c.interfaces == (STORE_INTERFACE_ALL & ~(STORE_INTERFACE_FRIENDS | STORE_INTERFACE_APPS)); }, 0},
      {"PELLMORA_STORE_LANGUAGE", "french", [](const StoreConfig& c) { return std::string(c.language) == "french"; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    Messages messages;
    setenv(c.variable, c.value, 1);
    StoreConfig config;
    storeConfigFromEnvironment(&config);
    // Removed before the checks, so a failing row cannot leak into the next one. The path and
    // language are therefore read after their variable is gone.
    unsetenv(c.variable);
    EXPECT_TRUE(c.check(config));
    EXPECT_EQ(Messages::lines().size(), c.messages);
  }
  // Read with the variables of the table removed again, to pin the defaults: no path, two runs of
  // latency, English and every interface.
  StoreConfig d;
  storeConfigFromEnvironment(&d);
  EXPECT_EQ(d.databasePath, nullptr);
  EXPECT_EQ(d.latencyRuns, 2);
  EXPECT_STREQ(d.language, "english");
  EXPECT_EQ(d.interfaces, static_cast<uint32_t>(STORE_INTERFACE_ALL));
}

} // namespace
