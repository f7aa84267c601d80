// storetool: its output forms, and bad arguments and seed files (a message, exit 1, the
// database unchanged).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/platform/store/store_fixture.h"
#include "tests/platform/store/store_tool_support.h"
#include "tests/support/test_support.h"

using namespace storetest;

namespace {

// Drives the storetool program from outside: each test writes a seed file into its own scratch
// directory, runs commands through runTool and compares exit code, stdout and stderr. Runs share
// nothing but the database file, so within a test each result depends on the commands before it.
// Failing calls are followed by a check command, whose row counts show whether anything was
// stored.
bool writeText(const std::string& path, const std::string& text) {
  return testsupport::writeFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

TEST(Storetool, SeedListAroundFriendsCheckAndHammer) {
  const ScratchDir scratch("storetool_flow");
  const std::string& dir = scratch.path;
  const std::string db = dir + "/s.sqlite3";
  // Player 3 scores 200 and then 150, so the results below show that a lower score does not
  // replace a better one. The comment and the blank line must be skipped without an error.
  ASSERT_TRUE(writeText(dir + "/seed.txt",
                        "# two players and a stranger\n"
                        "user 1 416c\n"
                        "\n"
                        "me 1\n"
                        "friend 1 2\n"
                        "score SCORE_ATTACK_ONE_PLAYER 1 100 01000000ffffffff\n"
                        "score SCORE_ATTACK_ONE_PLAYER 2 300\n"
                        "score SCORE_ATTACK_ONE_PLAYER 3 200\n"
                        "score SCORE_ATTACK_ONE_PLAYER 3 150\n"));
  ToolRun r = runTool({db, "seed", dir + "/seed.txt"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");

  r = runTool({db, "list", "SCORE_ATTACK_ONE_PLAYER", "1", "10"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The columns are rank, user, score, persona hex and details hex. Users 2 and 3 were given
  // neither of the last two, so their rows end in two empty fields.
  EXPECT_EQ(r.out, "1\t2\t300\t\t\n2\t3\t200\t\t\n3\t1\t100\t416c\t01000000ffffffff\n");
  // With 0 rows asked for on both sides only the user's own row is left, and it keeps its board
  // rank 2.
  r = runTool({db, "around", "SCORE_ATTACK_ONE_PLAYER", "3", "0", "0"});
  EXPECT_EQ(r.out, "2\t3\t200\t\t\n");
  r = runTool({db, "friends", "SCORE_ATTACK_ONE_PLAYER", "1"});
  // User 1 appears along with friend 2, and the ranks are those of the whole board: 1 and 3, with
  // the stranger's 2 left out rather than closed up.
  EXPECT_EQ(r.out, "1\t2\t300\t\t\n3\t1\t100\t416c\t01000000ffffffff\n");
  r = runTool({db, "list", "SCORE_ATTACK_TWO_PLAYERS", "1", "10"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  r = runTool({db, "check"});
  // Four score lines make three rows, because user 3 has a single row.
  EXPECT_EQ(r.out, "ok\nSCORE_ATTACK_ONE_PLAYER\t3\nSCORE_ATTACK_TWO_PLAYERS\t0\n");

  r = runTool({db, "hammer", "SCORE_ATTACK_ONE_PLAYER", "3", "9"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto lines = tsvRows(r.out);
  ASSERT_EQ(lines.size(), 3u);
  // The best seeded score, so the first committed score must already be above 300.
  int64_t previous = 300;
  std::vector<std::string> users;
  for (const auto& fields : lines) {
    ASSERT_EQ(fields.size(), 1u);
    unsigned long long user = 0;
    long long score = 0;
    // The words are parted by spaces, not tabs, so tsvRows leaves the line as one field. A result
    // of 2 means both numbers were read.
    ASSERT_EQ(std::sscanf(fields[0].c_str(), "committed %llu %lld", &user, &score), 2) << fields[0];
    EXPECT_GT(score, previous) << "scores rise from above the best";
    previous = score;
    users.push_back(std::to_string(user));
  }
  // As scores rise with every commit, the last line printed must now hold rank 1 with the same
  // user and score.
  r = runTool({db, "list", "SCORE_ATTACK_ONE_PLAYER", "1", "1"});
  ASSERT_EQ(tsvRows(r.out).size(), 1u);
  EXPECT_EQ(tsvRows(r.out)[0][1], users.back());
  EXPECT_EQ(tsvRows(r.out)[0][2], std::to_string(previous));
}

// One command line that must fail, with the name shown in a failure's trace. The loop passes args
// on unchanged, so each row starts with the path of its own database.
struct BadCall {
  const char* name;
  std::vector<std::string> args; // DB is prepended unless the case says otherwise
};

TEST(Storetool, BadArgumentsGiveAMessageAndExitOne) {
  const ScratchDir scratch("storetool_args");
  const std::string& dir = scratch.path;
  const std::string db = dir + "/s.sqlite3";
  ASSERT_TRUE(writeText(dir + "/seed.txt", "score SCORE_ATTACK_ONE_PLAYER 1 10\n"));
  ASSERT_EQ(runTool({db, "seed", dir + "/seed.txt"}).exitCode, 0);
  const std::string garbage = dir + "/garbage.sqlite3";
  // The size is compared again after the loop, to notice a command that rewrites or extends a file
  // that is no database.
  ASSERT_TRUE(writeText(garbage, std::string(5000, 'g')));
  const BadCall cases[] = {
      {"no command", {db}},
      {"unknown command", {db, "drop"}},
      {"list arguments missing", {db, "list", "SCORE_ATTACK_ONE_PLAYER", "1"}},
      {"list rank not a number", {db, "list", "SCORE_ATTACK_ONE_PLAYER", "one", "5"}},
      {"list rank too large", {db, "list", "SCORE_ATTACK_ONE_PLAYER", "1", "9999999999"}},
      {"list unknown board", {db, "list", "NO_SUCH_BOARD", "1", "5"}},
      {"around user 0", {db, "around", "SCORE_ATTACK_ONE_PLAYER", "0", "1", "1"}},
      {"around negative rows", {db, "around", "SCORE_ATTACK_ONE_PLAYER", "1", "-1", "1"}},
      {"friends user not a number", {db, "friends", "SCORE_ATTACK_ONE_PLAYER", "me"}},
      {"hammer count not a number", {db, "hammer", "SCORE_ATTACK_ONE_PLAYER", "x", "1"}},
      {"hammer unknown board", {db, "hammer", "NOPE", "1", "1"}},
      {"seed file missing", {db, "seed", dir + "/absent.txt"}},
      {"list on a missing database", {dir + "/absent.sqlite3", "list", "SCORE_ATTACK_ONE_PLAYER", "1", "5"}},
      {"check a missing database", {dir + "/absent.sqlite3", "check"}},
      {"check a file that is no database", {garbage, "check"}},
      {"list a file that is no database", {garbage, "list", "SCORE_ATTACK_ONE_PLAYER", "1", "5"}},
  };
  for (const BadCall& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun r = runTool(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(r.out, "");
  }
  struct stat st;
  EXPECT_NE(stat((dir + "/absent.sqlite3").c_str(), &st), 0) << "a read command created a database";
  EXPECT_EQ(testsupport::readFileBytes(garbage).size(), 5000u);
  // The one seeded row must still be there and still be the only one after all the refused calls.
  ToolRun check = runTool({db, "check"});
  EXPECT_EQ(check.out, "ok\nSCORE_ATTACK_ONE_PLAYER\t1\nSCORE_ATTACK_TWO_PLAYERS\t0\n");
}

TEST(Storetool, ABadSeedLineRollsTheWholeFileBack) {
  const ScratchDir scratch("storetool_seed");
  const std::string& dir = scratch.path;
  const std::string db = dir + "/s.sqlite3";
  std::string hex4097;
  // Each pair of digits is one byte, so this is 4097 bytes, one more than 4 KiB.
  for (int i = 0; i < 4097; ++i) hex4097 += "41";
  std::string details65;
  // Eight digits make one 32-bit value, so this is 65 whole values and only their number can be at
  // fault.
  for (int i = 0; i < 65; ++i) details65 += "01000000";
  // Each row breaks one rule. 414 has half a byte left over, 410042 has a zero byte in the middle,
  // 2147483648 is one above the largest int32_t, and 0102 is two bytes where a detail needs four.
  const std::pair<const char*, std::string> cases[] = {
      {"unknown line", "bogus 1 2"},
      {"user 0", "user 0 41"},
      {"odd hex", "user 5 414"},
      {"not hex", "user 5 zz"},
      {"NUL in persona", "user 5 410042"},
      {"persona over 4 KiB", "user 5 " + hex4097},
      {"extra word", "user 5 41 42"},
      {"me without id", "me"},
      {"own friend", "friend 5 5"},
      {"friend id not a number", "friend 5 x"},
      {"unknown board", "score NOPE 5 10"},
      {"score over i32", "score SCORE_ATTACK_ONE_PLAYER 5 2147483648"},
      {"score missing", "score SCORE_ATTACK_ONE_PLAYER 5"},
      {"details not whole i32", "score SCORE_ATTACK_ONE_PLAYER 5 10 0102"},
      {"65 details", "score SCORE_ATTACK_ONE_PLAYER 5 10 " + details65},
  };
  for (const auto& [name, line] : cases) {
    SCOPED_TRACE(name);
    const std::string file = dir + "/seed.txt";
    ASSERT_TRUE(writeText(file, "user 77 4f6b\nscore SCORE_ATTACK_ONE_PLAYER 77 5\n" + line + "\n"));
    ToolRun r = runTool({db, "seed", file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("seed.txt:3:"), std::string::npos) << r.err;
    ToolRun check = runTool({db, "check"});
    // All cases use the same database, so a row kept by one of them would also show in the checks
    // of those after it.
    EXPECT_EQ(check.out, "ok\nSCORE_ATTACK_ONE_PLAYER\t0\nSCORE_ATTACK_TWO_PLAYERS\t0\n") << "line 2 was kept";
  }
}

} // namespace
