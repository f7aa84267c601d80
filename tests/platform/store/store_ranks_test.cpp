// Ranks against an independent computation: boards of 10,000 entries built through the
// store's upload (few distinct scores, repeated keep-best and forced uploads, random
// friends); global ranges, windows around users and friends lists read through the
// client's calls must equal a plain sort of the test's own record of its uploads.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "tests/platform/store/store_fixture.h"

using namespace storetest;

namespace {

// The test's own record: per user the score and the number of the upload that last
// changed it; a rank is a position in the plain sort of that record.
struct Model {
  // `change` is unique per stored upload and breaks ties: of two equal scores, the one with the
  // lower number ranks first.
  struct Held {
    int32_t score;
    int64_t change;
    std::vector<int32_t> details;
  };
  std::map<uint64_t, Held> held;
  int64_t changes = 0;

  // Returns {changed, new rank, previous rank} as the store must report them.
  StoreDbUploadOutcome upload(uint64_t user, int32_t score, bool force, const std::vector<int32_t>& details) {
    StoreDbUploadOutcome o{};
    auto it = held.find(user);
    // Must be computed before the record is overwritten; 0 stands for a user with no entry yet.
    o.previousRank = it == held.end() ? 0 : rankOf(user);
    // An equal score without force changes nothing: with 500 held, a second 500 keeps its old
    // change number and its rank. A forced 500 takes a new number and drops behind every other
    // 500.
    if (it == held.end() || force || score > it->second.score) {
      held[user] = {score, ++changes, details};
      o.changed = 1;
    }
    o.newRank = rankOf(user);
    return o;
  }

  std::vector<Row> sorted() const {
    // Sorting pointers avoids moving the details around; they stay valid because the map is not
    // modified meanwhile.
    std::vector<std::pair<const uint64_t, Held> const*> all;
    for (const auto& kv : held) all.push_back(&kv);
    std::sort(all.begin(), all.end(), [](auto* a, auto* b) {
      if (a->second.score != b->second.score) return a->second.score > b->second.score;
      // Change numbers never repeat, so no two entries compare equal and the result does not
      // depend on std::sort being unstable.
      return a->second.change < b->second.change;
    });
    std::vector<Row> rows;
    for (size_t i = 0; i < all.size(); ++i)
      rows.push_back({static_cast<int32_t>(i + 1), all[i]->first, all[i]->second.score, all[i]->second.details});
    return rows;
  }

  // Counts the entries ahead of the user by the same rule as sorted(), in one pass over the board.
  // With 500 (change 1), 500 (change 2) and 250, the second has one entry above it and gets rank
  // 2. The user must be held, as `at` throws otherwise.
  int32_t rankOf(uint64_t user) const {
    const Held& me = held.at(user);
    int32_t above = 0;
    for (const auto& [u, h] : held)
      if (h.score > me.score || (h.score == me.score && h.change < me.change)) ++above;
    return above + 1;
  }
};

// Cuts ranks first..last, both included, to what exists. On 10,000 rows -10..2 gives ranks 1 and
// 2, 9990..10010 gives eleven rows, and 7..6 gives none.
std::vector<Row> globalWindow(const std::vector<Row>& all, int64_t first, int64_t last) {
  first = std::max<int64_t>(first, 1);
  std::vector<Row> out;
  for (int64_t r = first; r <= last && r <= static_cast<int64_t>(all.size()); ++r) out.push_back(all[static_cast<size_t>(r - 1)]);
  return out;
}

// The expected window slides back onto the board instead of shrinking when it runs over an end.
// With 10,000 rows and offsets -6..6, rank 2 gives -4..8, moved to 1..13, and rank 10,000 gives
// 9994..10006, moved to 9988..10000.
std::vector<Row> aroundWindow(const std::vector<Row>& all, uint64_t user, int64_t start, int64_t end) {
  const int64_t n = static_cast<int64_t>(all.size());
  int64_t rank = 0;
  for (const Row& r : all)
    if (r.user == user) rank = r.rank;
  // Rank 0 means the user has no entry, which yields an empty window.
  if (!rank || start > end) return {};
  int64_t lo = rank + start, hi = rank + end;
  if (lo < 1) {
    hi += 1 - lo;
    lo = 1;
  }
  if (hi > n) {
    // Applied after the upper shift, with 1 as the floor, so a board shorter than the window comes
    // back whole. On five rows, rank 3 with -6..6 becomes 1..13 and then 1..5.
    lo = std::max<int64_t>(1, lo - (hi - n));
    hi = n;
  }
  return globalWindow(all, lo, hi);
}

// Holds one large board in static members, so its cost is paid once. The tests depend on nobody
// uploading to board_ after the build, since all_ is a snapshot of the expected order.
class StoreRanks : public testing::Test {
protected:
  static constexpr uint64_t kUsers = 10000;

  // The board is built once for the suite; the tests only read it (and board 2).
  static void SetUpTestSuite() {
    service_ = std::make_unique<Service>(memoryConfig(1));
    ASSERT_TRUE(service_->started);
    db_ = storeTestDatabase();
    ASSERT_NE(db_, nullptr);
    board_ = boardHandle(STORE_BOARD_ONE_PLAYER);
    std::mt19937_64 random(20240611);
    // A few distinct scores, so most entries tie with hundreds of others.
    auto score = [&] { return static_cast<int32_t>(random() % 12) * 250 - 500; };
    // The whole build, uploads and friends alike, runs in one transaction that is committed before
    // the counts are checked.
    ASSERT_EQ(storeDbBegin(db_), 1);
    std::vector<uint64_t> order;
    // Ids run from 7919 to 79,190,000, which keeps them clear of the 900,000,000 range used below
    // for friends without entries.
    for (uint64_t u = 1; u <= kUsers; ++u) order.push_back(u * 7919);
    // Shuffling separates upload order from id order, so breaking ties by id would show up as
    // wrong ranks.
    std::shuffle(order.begin(), order.end(), random);
    int checked = 0;
    auto put = [&](uint64_t user, int32_t s, bool force) {
      std::vector<int32_t> details;
      // The limit is drawn again before each pass, giving zero to two details.
      for (uint64_t k = 0; k < random() % 3; ++k) details.push_back(static_cast<int32_t>(random()));
      StoreDbUploadOutcome got;
      ASSERT_EQ(storeDbUpload(db_, board_, user, s, force ? STORE_UPLOAD_FORCE : STORE_UPLOAD_KEEP_BEST, details.data(),
                              static_cast<int32_t>(details.size()), &got), 1);
      // The model's rank costs a pass over the board: check a sample of the results.
      const bool check = random() % 40 == 0;
      // The earlier state is copied before the model changes, because the check of `changed` at
      // the end needs the old score.
      Model::Held before{};
      const bool had = model_.held.count(user) != 0;
      if (had) before = model_.held[user];
      StoreDbUploadOutcome want{};
      if (check) {
        want = model_.upload(user, s, force, details);
      } else if (!had || force || s > before.score) {
        // Unsampled uploads follow the same rule as Model::upload without computing ranks.
        // Skipping them would leave the model behind the store and spoil every later check.
        model_.held[user] = {s, ++model_.changes, details};
      }
      if (check) {
        ++checked;
        EXPECT_EQ(got.changed, want.changed) << "user " << user;
        EXPECT_EQ(got.newRank, want.newRank) << "user " << user;
        EXPECT_EQ(got.previousRank, want.previousRank) << "user " << user;
      } else {
        // The conditional binds last, so the whole `or` expression selects 1 or 0.
        EXPECT_EQ(got.changed, !had || force || s > before.score ? 1 : 0);
      }
    };
    // The first pass gives each user an entry; the 6000 uploads after it hit existing entries,
    // about a third of them forced.
    for (uint64_t u : order) put(u, score(), false);
    for (int i = 0; i < 6000; ++i) put(order[random() % order.size()], score(), random() % 3 == 0);
    // About 400 of the 16,000 uploads should be sampled; this stops the test from passing with
    // hardly any rank compared.
    ASSERT_GT(checked, 100);
    // Friends: a few users with many friends, one with none.
    for (int f = 0; f < 12; ++f) {
      const uint64_t who = order[static_cast<size_t>(f)];
      // Creates the user's empty set, so someone who ends up with no friends is still visited by
      // the friends test.
      friendsOf_[who];
      for (uint64_t k = 0; k < random() % 60; ++k) {
        uint64_t other = random() % 3 ? order[random() % order.size()] : 900000000 + random() % 1000; // some without entries
        if (other == who) continue;
        ASSERT_EQ(storeDbAddFriend(db_, who, other), 1);
        friendsOf_[who].insert(other);
        // One storeDbAddFriend call is expected to link both sides, so the expectation is recorded
        // for both. The sets also absorb a pair that is drawn twice.
        friendsOf_[other].insert(who);
      }
    }
    ASSERT_EQ(storeDbCommit(db_), 1);
    all_ = model_.sorted();
    ASSERT_EQ(all_.size(), kUsers);
    std::string problem;
    ASSERT_EQ(storeDbCheckCounts(db_, &problem), 1) << problem;
  }

  static void TearDownTestSuite() {
    service_.reset();
    // Old entries and change numbers would distort the expected ranks if the suite were built
    // again in the same process.
    model_ = {};
    all_.clear();
    friendsOf_.clear();
  }

  void SetUp() override {
    // A failed ASSERT in SetUpTestSuite only leaves that function, so each test confirms here that
    // the board was completed.
    ASSERT_NE(db_, nullptr);
    ASSERT_EQ(all_.size(), kUsers) << "the suite's board was not built";
    // A test that stops early on a failed ASSERT does not restore the user, so each test starts
    // from user 0.
    storeSetCurrentUser(0);
  }

  static inline std::unique_ptr<Service> service_;
  static inline StoreDb* db_ = nullptr;
  static inline uint64_t board_ = 0;
  static inline Model model_;
  static inline std::vector<Row> all_;
  static inline std::map<uint64_t, std::set<uint64_t>> friendsOf_;
};

TEST_F(StoreRanks, GlobalRangesEqualThePlainSort) {
  std::mt19937 random(5);
  // The fixed ranges cover both ends, a start below rank 1, a single row, a reversed range and one
  // wholly past the end. The last two must still be delivered without an I/O failure, only with no
  // rows.
  std::vector<std::pair<int32_t, int32_t>> ranges = {{1, 13}, {0, 5}, {-10, 2}, {9990, 10010}, {10000, 10000},
                                                     {10001, 10013}, {7, 6}, {1, 10000}, {5000, 5000}};
  for (int i = 0; i < 40; ++i) {
    int32_t first = static_cast<int32_t>(random() % 10100);
    ranges.push_back({first, first + static_cast<int32_t>(random() % 40)});
  }
  for (auto [first, last] : ranges) {
    SCOPED_TRACE("global " + std::to_string(first) + ".." + std::to_string(last));
    Downloaded d = download(board_, STORE_REQUEST_GLOBAL, first, last);
    EXPECT_EQ(d.ioFailure, 0);
    ASSERT_EQ(d.rows, globalWindow(all_, first, last));
  }
}

TEST_F(StoreRanks, WindowsAroundUsersEqualThePlainSort) {
  std::mt19937 random(6);
  std::vector<uint64_t> users = {all_[0].user, all_[1].user, all_[5].user,                          // top
                                 all_[kUsers - 1].user, all_[kUsers - 2].user, all_[kUsers - 7].user, // bottom
                                 all_[kUsers / 2].user};                                              // middle
  for (int i = 0; i < 20; ++i) users.push_back(all_[random() % kUsers].user);
  // The spans 2..5 and -5..-2 leave out the user's own row. They slide too: rank 10,000 with 2..5
  // asks for 10002..10005 and gets 9997..10000.
  const std::pair<int32_t, int32_t> spans[] = {{-6, 6}, {-1, 1}, {0, 0}, {-12, 0}, {0, 12}, {-3, 9}, {2, 5}, {-5, -2}};
  for (uint64_t user : users) {
    storeSetCurrentUser(user);
    for (auto [start, end] : spans) {
      SCOPED_TRACE("user " + std::to_string(user) + " around " + std::to_string(start) + ".." + std::to_string(end));
      Downloaded d = download(board_, STORE_REQUEST_AROUND_USER, start, end);
      ASSERT_EQ(d.rows, aroundWindow(all_, user, start, end));
      // Holds at both ends because the longest span, 13 rows, is far shorter than the board.
      ASSERT_EQ(d.rows.size(), static_cast<size_t>(end - start + 1)) << "the window keeps its length";
    }
  }
  storeSetCurrentUser(123456789); // no entry
  EXPECT_TRUE(download(board_, STORE_REQUEST_AROUND_USER, -6, 6).rows.empty());
  storeSetCurrentUser(0);
}

TEST_F(StoreRanks, FriendsListsEqualThePlainSort) {
  int withFriends = 0;
  for (const auto& [user, friends] : friendsOf_) {
    // These ids were only ever added as friends and have no entry of their own.
    if (user >= 900000000) continue;
    SCOPED_TRACE("friends of " + std::to_string(user));
    std::vector<Row> want;
    // Filtering the full sort keeps each row's global rank, so the friends list must report global
    // ranks and not positions within the list.
    for (const Row& r : all_)
      if (r.user == user || friends.count(r.user)) want.push_back(r);
    storeSetCurrentUser(user);
    // The range 0, 0 does not narrow a friends request: the full list is expected back.
    Downloaded d = download(board_, STORE_REQUEST_FRIENDS, 0, 0);
    ASSERT_EQ(d.rows, want);
    if (want.size() > 1) ++withFriends;
  }
  // Makes sure the loop compared several lists with real friends in them, not just users on their
  // own.
  EXPECT_GT(withFriends, 5);
  storeSetCurrentUser(0);
}

TEST_F(StoreRanks, ASmallBoardIsOneWindowWhereverTheUserIs) {
  const uint64_t two = boardHandle(STORE_BOARD_TWO_PLAYERS);
  StoreDbUploadOutcome o;
  // User 5 gets the highest score, 50, so ranks run opposite to ids: rank 1 is user 5 and rank 5
  // is user 1.
  for (uint64_t u = 1; u <= 5; ++u) ASSERT_EQ(storeDbUpload(db_, two, u, static_cast<int32_t>(u * 10), STORE_UPLOAD_KEEP_BEST, nullptr, 0, &o), 1);
  for (uint64_t u = 1; u <= 5; ++u) {
    storeSetCurrentUser(u);
    // Thirteen rows are asked for and five exist, so each user must see the same complete board.
    Downloaded d = download(two, STORE_REQUEST_AROUND_USER, -6, 6);
    ASSERT_EQ(d.rows.size(), 5u) << "user " << u;
    for (int32_t i = 0; i < 5; ++i) {
      EXPECT_EQ(d.rows[static_cast<size_t>(i)].rank, i + 1);
      EXPECT_EQ(d.rows[static_cast<size_t>(i)].user, static_cast<uint64_t>(5 - i));
    }
  }
  storeSetCurrentUser(0);
}

} // namespace
