// The single-instance lock: where the file lies, and that a second holder is refused
// while the first lives and let in once it is gone, however it ended.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/instance_lock.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Checks the lock's path rule with a table of environments, and its ownership rule with a forked
// holder and with repeated calls in one process. ScopedEnv changes a variable for the length of a
// scope and then puts the old state back. The fixture gives each test a scratch folder, which the
// path rows write as "@". The held lock is state of the whole process, since releasing takes no
// argument, so TearDown releases it for tests that end while holding it.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      // Kept apart from old_ so that a variable that was set but empty is not restored as unset.
      // The value is copied because setenv may invalidate the pointer from getenv.
      had_ = true;
      old_ = old;
    }
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
  }

private:
  std::string name_, old_;
  bool had_ = false;
};

class InstanceLock : public testing::Test {
protected:
  void SetUp() override {
    root_ = testsupport::makeScratchDir("instance");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    // Released before the folder that contains the lock file is removed.
    platformInstanceLockRelease();
    std::error_code ec;
    // The error_code form does not throw if the folder cannot be removed.
    fs::remove_all(root_, ec);
  }
  std::string root_;
};

struct PathRow {
  const char* name;
  const char* runtime; // "@" is replaced by the scratch folder
  const char* data;
  const char* home;
  const char* expected; // null: no folder known
};

// InstanceLock already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class InstanceLockPath : public InstanceLock, public testing::WithParamInterface<PathRow> {};

// Replaces the first "@" only: with root "/tmp/x", "@/run" becomes "/tmp/x/run", while "run" stays
// relative. Null gives an empty string, so callers test the row's pointer to tell unset from
// empty.
std::string scratch(const char* text, const std::string& root) {
  if (!text) return {};
  std::string s = text;
  if (const size_t at = s.find('@'); at != std::string::npos) s.replace(at, 1, root);
  return s;
}

TEST_P(InstanceLockPath, RuntimeFolderFirstThenTheApplicationDataFolder) {
  const PathRow& row = GetParam();
  const std::string runtime = scratch(row.runtime, root_);
  const std::string data = scratch(row.data, root_);
  const std::string home = scratch(row.home, root_);
  ScopedEnv r("XDG_RUNTIME_DIR", row.runtime ? runtime.c_str() : nullptr);
  ScopedEnv d("XDG_DATA_HOME", row.data ? data.c_str() : nullptr);
  ScopedEnv h("HOME", row.home ? home.c_str() : nullptr);
  char path[4096];
  const int32_t ok = platformInstanceLockPath("pellmora.lock", "Yurn/Pellmora", path, sizeof path);
  // path starts uninitialised, so the empty string must have been written by the failing call.
  if (!row.expected) {
    EXPECT_EQ(ok, 0);
    EXPECT_STREQ(path, "");
  } else {
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(std::string(path), scratch(row.expected, root_));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, InstanceLockPath,
    testing::Values(PathRow{"runtime", "@/run", "@/data", "@/home", "@/run/pellmora.lock"},
                    PathRow{"no_runtime", nullptr, "@/data", "@/home", "@/data/Yurn/Pellmora/pellmora.lock"},
                    // Relative values do not count, as the base-directory rules ask.
                    PathRow{"relative_runtime", "run", "@/data", "@/home", "@/data/Yurn/Pellmora/pellmora.lock"},
                    PathRow{"home_only", nullptr, nullptr, "@/home", "@/home/.local/share/Yurn/Pellmora/pellmora.lock"},
                    PathRow{"nothing", nullptr, nullptr, nullptr, nullptr}),
    [](const testing::TestParamInfo<PathRow>& i) { return std::string(i.param.name); });

TEST_F(InstanceLock, HeldByAnotherProcessUntilItIsKilled) {
  const std::string path = root_ + "/made/here/pellmora.lock";
  // The pipe sets the order: the parent's read blocks until the child has tried to take the lock.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    close(ready[0]);
    const int32_t got = platformInstanceLockAcquire(path.c_str());
    const char c = got == PLATFORM_INSTANCE_ACQUIRED ? 'y' : 'n';
    // _exit keeps the child from running the exit handlers it inherited from the test process.
    if (write(ready[1], &c, 1) != 1) _exit(2);
    // pause returns after a handled signal, hence the loop; the child keeps the lock until it is
    // killed.
    for (;;) pause();
  }
  // With this end closed, a child that dies before writing makes the read return 0 instead of
  // blocking for good.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  EXPECT_EQ(c, 'y') << "the holder made the folders and took the lock";

  EXPECT_EQ(platformInstanceLockAcquire(path.c_str()), PLATFORM_INSTANCE_HELD_ELSEWHERE);
  // SIGKILL cannot be caught, so the child has no chance to release the lock itself.
  kill(holder, SIGKILL);
  int status = 0;
  // Waits until the child is really gone; without it the next attempt could still meet the old
  // holder.
  waitpid(holder, &status, 0);
  EXPECT_EQ(platformInstanceLockAcquire(path.c_str()), PLATFORM_INSTANCE_ACQUIRED)
      << "a killed holder leaves nothing behind that blocks";
  EXPECT_EQ(platformInstanceLockAcquire(path.c_str()), PLATFORM_INSTANCE_HELD_ELSEWHERE) << "one holder per process too";
  platformInstanceLockRelease();
  EXPECT_EQ(platformInstanceLockAcquire(path.c_str()), PLATFORM_INSTANCE_ACQUIRED) << "released, it can be taken again";
}

TEST_F(InstanceLock, AFileThatCannotBeMadeGivesNoLock) {
  const std::string blocker = root_ + "/file";
  ASSERT_TRUE(testsupport::writeFileBytes(blocker, {1}));
  // A regular file where a folder would have to be.
  EXPECT_EQ(platformInstanceLockAcquire((blocker + "/pellmora.lock").c_str()), PLATFORM_INSTANCE_NO_LOCK);
  // An empty or null path is reported as no lock, not as a lock held elsewhere.
  EXPECT_EQ(platformInstanceLockAcquire(""), PLATFORM_INSTANCE_NO_LOCK);
  EXPECT_EQ(platformInstanceLockAcquire(nullptr), PLATFORM_INSTANCE_NO_LOCK);
}

} // namespace
