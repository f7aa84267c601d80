// Hostile names and details come back byte-exact through seeding, upload, the three
// downloads and the persona lookup, and change neither the schema nor the counts.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "platform/store/store_db_internal.h"
#include "tests/platform/store/store_fixture.h"
#include "tests/platform/store/store_tool_support.h"
#include "tests/support/test_support.h"

using namespace storetest;

namespace {

struct Hostile {
  uint64_t id;
  std::string persona;
  std::vector<int32_t> details;
  int32_t score;
};

// Entries are listed by falling score, 900 down to 200, so users[i] is the expected holder of rank
// i + 1. Both tests of row order below index by that, so a new entry must keep the order. Personas
// must not contain a zero byte, since the service hands them back as C strings.
std::vector<Hostile> hostileUsers() {
  // The fixed seed makes mt19937 yield the same noise on every run and platform, so the seeded and
  // the expected details agree.
  std::mt19937 random(77);
  std::vector<int32_t> noise(64);
  for (int32_t& v : noise) v = static_cast<int32_t>(random());
  std::string longText;
  while (longText.size() < 4096) longText += "The quick brown fox; DROP TABLE users; -- ";
  // The phrase is 42 bytes long, so the loop stops after 98 repeats at 4116 bytes, and this cuts
  // the text to exactly 4096.
  longText.resize(4096);
  return {
      {101, "'); DROP TABLE entries;--", std::vector<int32_t>(64, 0), 900},
      {102, "Robert\"); DELETE FROM users WHERE (\"1\"=\"1", std::vector<int32_t>(64, -1), 800},
      {103, "%s%n%x%p%%n", std::vector<int32_t>(64, INT_MIN), 700},
      {104, "\xff\xfe\xc0\x80\xed\xa0\x80 tail\x80", noise, 600},
      {105, "\u202Eevil\u202C \u2066x\u2069 \u200F\u061C", std::vector<int32_t>(64, INT_MAX), 500},
      {106, longText, {}, 400},
      {107, "tab\tline\nfeed\r\nend", {INT_MIN, -1, 0, 1, INT_MAX}, 300},
      {108, "", {42}, 200},
  };
}

// Flattens a query result to text, with '|' after each column and a newline after each row, so two
// states of the database can be compared as strings.
std::string snapshot(sqlite3* c, const char* sql) {
  std::string out;
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(c, sql, -1, &s, nullptr), SQLITE_OK);
  while (sqlite3_step(s) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
      const unsigned char* t = sqlite3_column_text(s, i);
      // sqlite3_column_text gives a null pointer for an SQL NULL, which must not be appended to a
      // string. The schema query can meet one, as SQLite stores no SQL text for its automatic
      // indexes.
      out += t ? reinterpret_cast<const char*>(t) : "NULL";
      out += '|';
    }
    out += '\n';
  }
  // An unfinalized statement would make the sqlite3_close that follows in the caller fail with
  // SQLITE_BUSY.
  sqlite3_finalize(s);
  return out;
}

// Sorting by name keeps the text independent of the order in which the schema rows are stored.
constexpr const char* kSchemaSql = "SELECT type, name, sql FROM sqlite_schema ORDER BY name";
constexpr const char* kCountsSql =
    "SELECT (SELECT count(*) FROM users), (SELECT count(*) FROM friends), (SELECT count(*) FROM boards), "
    "(SELECT count(*) FROM entries), (SELECT count(*) FROM achievements)";

TEST(StoreHostile, NamesAndDetailsRoundTripByteExact) {
  const std::vector<Hostile> users = hostileUsers();
  const ScratchDir scratch("store_hostile");
  const std::string& dir = scratch.path;
  const std::string db = dir + "/store.sqlite3";
  const std::string seedFile = dir + "/seed.txt";
  std::string seed = "me 101\n";
  for (const Hostile& h : users) {
    // Hex keeps the line-based seed format intact: the persona of 107 holds a tab and line breaks
    // that would otherwise split its line.
    seed += "user " + std::to_string(h.id) + " " + toHex(h.persona) + "\n";
    seed += "score SCORE_ATTACK_ONE_PLAYER " + std::to_string(h.id) + " " + std::to_string(h.score);
    // The details field is left out altogether for user 106, who has none.
    if (!h.details.empty()) seed.append(" ").append(detailsHex(h.details));
    seed += "\n";
    // Everyone else becomes a friend of 101, so the friends list must hold the same eight rows as
    // the global list.
    if (h.id != 101) seed += "friend 101 " + std::to_string(h.id) + "\n";
  }
  ASSERT_TRUE(testsupport::writeFileBytes(seedFile, std::vector<uint8_t>(seed.begin(), seed.end())));
  ToolRun seeded = runTool({db, "seed", seedFile});
  ASSERT_EQ(seeded.exitCode, 0) << seeded.err;

  // Taken after seeding and before any read or upload, as the baseline for the comparison at the
  // end.
  std::string schemaBefore, countsBefore;
  {
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
    schemaBefore = snapshot(c, kSchemaSql);
    countsBefore = snapshot(c, kCountsSql);
    sqlite3_close(c);
  }

  // The tool prints rows through the client's own calls: persona and details in hex.
  auto checkRows = [&](const std::string& what, const ToolRun& run, size_t expected) {
    SCOPED_TRACE(what);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto rows = tsvRows(run.out);
    ASSERT_EQ(rows.size(), expected);
    for (size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].size(), 5u);
      EXPECT_EQ(rows[i][0], std::to_string(i + 1));
      const Hostile& h = users[i];
      EXPECT_EQ(rows[i][1], std::to_string(h.id));
      EXPECT_EQ(rows[i][2], std::to_string(h.score));
      EXPECT_EQ(rows[i][3], toHex(h.persona)) << "persona of " << h.id;
      EXPECT_EQ(rows[i][4], detailsHex(h.details)) << "details of " << h.id;
    }
  };
  checkRows("list", runTool({db, "list", "SCORE_ATTACK_ONE_PLAYER", "1", "100"}), users.size());
  // User 101 has rank 1, so offsets 0 to 20 ask for ranks 1 to 21, of which the board can fill
  // eight.
  checkRows("around", runTool({db, "around", "SCORE_ATTACK_ONE_PLAYER", "101", "0", "20"}), users.size());
  checkRows("friends", runTool({db, "friends", "SCORE_ATTACK_ONE_PLAYER", "101"}), users.size());

  // The same through the service, and a hostile upload of the user's own.
  {
    StoreConfig config = memoryConfig(1);
    // Points the config at the seeded file instead of memory. The enclosing block shuts the
    // service down before the file is opened directly again.
    config.databasePath = db.c_str();
    Service service(config);
    ASSERT_EQ(storeGetUserId(), 101u);
    for (const Hostile& h : users) {
      const char* name = storeGetFriendPersonaName(h.id);
      EXPECT_EQ(std::string(name), h.persona) << h.id;
      // The two sizes agree only if no byte was dropped, added or cut off at a zero.
      EXPECT_EQ(std::strlen(name), h.persona.size());
    }
    const uint64_t board = boardHandle(STORE_BOARD_ONE_PLAYER);
    std::vector<int32_t> mine(64);
    // Alternates 0, INT_MIN, -2, INT_MIN, -4 and so on, a pattern that differs from the zeros
    // seeded for 101.
    for (int32_t i = 0; i < 64; ++i) mine[static_cast<size_t>(i)] = i % 2 ? INT_MIN : -i;
    Uploaded u = upload(board, STORE_UPLOAD_FORCE, 950, mine);
    ASSERT_EQ(u.result.success, 1);
    EXPECT_EQ(u.result.newRank, 1);
    // User 101 already led with 900, so moving to 950 leaves both the old and the new rank at 1.
    EXPECT_EQ(u.result.previousRank, 1);
    for (int32_t request : {STORE_REQUEST_GLOBAL, STORE_REQUEST_AROUND_USER, STORE_REQUEST_FRIENDS}) {
      SCOPED_TRACE("request " + std::to_string(request));
      // Global takes ranks 1 to 20, while around-user takes offsets 0 to 20 from rank 1. All three
      // requests must therefore yield the whole board.
      Downloaded d = download(board, request, request == STORE_REQUEST_GLOBAL ? 1 : 0, 20);
      ASSERT_EQ(d.rows.size(), users.size());
      EXPECT_EQ(d.rows[0].user, 101u);
      EXPECT_EQ(d.rows[0].details, mine);
      // Starts at 1 because row 0 now carries the uploaded details; everyone else's must be
      // untouched.
      for (size_t i = 1; i < users.size(); ++i) EXPECT_EQ(d.rows[i].details, users[i].details) << users[i].id;
    }
  }

  sqlite3* c = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
  EXPECT_EQ(snapshot(c, kSchemaSql), schemaBefore);
  // Equal counts hold even after the upload, because it replaced the entry of 101 rather than
  // adding one.
  EXPECT_EQ(snapshot(c, kCountsSql), countsBefore);
  sqlite3_close(c);
  ToolRun check = runTool({db, "check"});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_EQ(check.out, "ok\nSCORE_ATTACK_ONE_PLAYER\t8\nSCORE_ATTACK_TWO_PLAYERS\t0\n");
}

TEST(StoreHostile, BoardNamesAndAchievementNamesAreValuesNotSql) {
  StoreConfig config = memoryConfig(1);
  Service service(config);
  // Pasted into a quoted SQL condition, the first name would match every board and the second
  // would end the statement and delete them all. As plain values they match nothing.
  const char* names[] = {"SCORE_ATTACK_ONE_PLAYER' OR '1'='1", "x'); DELETE FROM boards;--", "%s%n", "\xff\xfe"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // Starting from 99 shows that a failed lookup itself writes 0 to the handle.
    uint64_t board = 99;
    EXPECT_EQ(storeDbBoardByName(storeTestDatabase(), name, &board), 0);
    EXPECT_EQ(board, 0u);
    bool achieved = false;
    EXPECT_EQ(storeGetAchievement(name, &achieved), 0);
  }
  std::vector<StoreDbBoardInfo> boards;
  ASSERT_EQ(storeDbBoards(storeTestDatabase(), &boards), 1);
  // Both boards are still there after the DELETE text was used as a name.
  EXPECT_EQ(boards.size(), 2u);
}

} // namespace
