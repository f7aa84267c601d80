// A database that survives a crash: a child hammers keep-best uploads into a file and is
// killed with SIGKILL at random moments; afterwards the file opens, passes
// `PRAGMA integrity_check`, and holds every upload the child reported committed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "platform/store/store_db.h"
#include "tests/platform/store/store_fixture.h"
#include "tests/support/test_support.h"

namespace {

struct Committed {
  std::map<uint64_t, int32_t> scores;
  size_t lines = 0;
};

// Parses whole "committed USER SCORE" lines; a partial last line is not a report.
void parseReports(const std::string& text, Committed* into) {
  size_t at = 0;
  for (;;) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) break;
    std::istringstream line(text.substr(at, nl - at));
    std::string word;
    uint64_t user = 0;
    int64_t score = 0;
    line >> word >> user >> score;
    EXPECT_EQ(word, "committed");
    if (word == "committed") {
      into->scores[user] = std::max<int32_t>(into->scores.count(user) ? into->scores[user] : INT32_MIN,
                                             static_cast<int32_t>(score));
      ++into->lines;
    }
    at = nl + 1;
  }
}

// One round: start `storetool DB hammer`, read its reports for `lifeMs`, kill it.
std::string hammerAndKill(const std::string& db, uint64_t seed, int lifeMs) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    const std::string seedText = std::to_string(seed);
    execl(STORETOOL_PATH, STORETOOL_PATH, db.c_str(), "hammer", "SCORE_ATTACK_ONE_PLAYER", "100000000",
          seedText.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifeMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  kill(pid, SIGKILL);
  // What the child wrote before it died is still in the pipe.
  for (;;) {
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own: " << status;
  return text;
}

TEST(StoreCrash, KilledWritersLoseNoReportedCommit) {
  const storetest::ScratchDir dir("store_crash");
  const std::string db = dir.path + "/store.sqlite3";
  std::mt19937 random(31337);
  Committed committed;
  constexpr int kRounds = 24;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int lifeMs = 5 + static_cast<int>(random() % 120);
    parseReports(hammerAndKill(db, 1000 + static_cast<uint64_t>(round), lifeMs), &committed);

    struct Open {
      StoreDb* db = nullptr;
      ~Open() { storeDbClose(db); }
    } open;
    std::string error;
    // A child killed before its first commit may leave a new or empty file behind.
    const StoreDbOpenStatus status = storeDbOpen(db.c_str(), "After", &open.db, &error);
    ASSERT_NE(status, STORE_DB_OPEN_FAILED) << error;
    if (committed.lines) {
      ASSERT_EQ(status, STORE_DB_OPEN_EXISTING);
    }
    StoreDb* d = open.db;
    std::string problem;
    EXPECT_EQ(storeDbIntegrityCheck(d, &problem), 1) << problem;
    EXPECT_EQ(storeDbCheckCounts(d, &problem), 1) << problem;
    StoreDbEntrySet set;
    ASSERT_EQ(storeDbDownloadGlobal(d, 1, 1, INT32_MAX, &set), 1);
    std::map<uint64_t, int32_t> held;
    for (const StoreDbEntry& e : set.entries) held[e.user] = e.score;
    for (const auto& [user, score] : committed.scores) {
      auto it = held.find(user);
      ASSERT_NE(it, held.end()) << "user " << user << " reported committed is missing";
      EXPECT_GE(it->second, score) << "user " << user;
    }
  }
  EXPECT_GT(committed.lines, 20u) << "the children committed too little to test anything";
}

} // namespace
