// Output folders put in place whole: a new folder appears, an old one is swapped out with
// nothing of it left, an abandoned run leaves the old folder as it was, and leftovers of
// killed runs are cleared.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/test_support.h"
#include "tools/toolsupport/tool_folder.h"

namespace {

namespace fs = std::filesystem;
using toolsupport::ClToolStagingFolder;

// Takes a staging folder through success, replacement, abandonment and refusal and judges it by
// what is on disk afterwards. A run calls begin with the target and a tool name, writes under
// path() and then calls commit; if the object is destroyed without a commit, its work disappears
// and the target stays. The marker file that commit leaves in the target is what lets a later
// begin by the same tool replace that folder. The target is sub/out in a new scratch directory,
// and siblings() shows whether a working folder was left beside it.
class ToolFolder : public ::testing::Test {
public:
  void SetUp() override {
    dir = testsupport::makeScratchDir("toolfolder");
    // Checked before the target is derived, since an empty scratch name would turn it into
    // /sub/out at the root of the file system.
    ASSERT_FALSE(dir.empty());
    // sub is not created here, so a test that creates nothing itself also shows that begin makes
    // the parent folders.
    out = dir + "/sub/out";
  }
  void TearDown() override { fs::remove_all(dir); }

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next line runs. Parent folders must exist already.
  static void put(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  static std::string get(const std::string& path) {
    // A file that cannot be opened reads as empty text, so a comparison with expected content
    // fails instead of throwing.
    std::ifstream f(path);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  // Names in dir/sub, sorted.
  std::vector<std::string> siblings() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir + "/sub")) names.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir, out;
};

TEST_F(ToolFolder, ANewFolderAppearsOnlyAtCommit) {
  ClToolStagingFolder staging;
  std::string error;
  ASSERT_TRUE(staging.begin(out, "tool", error)) << error;
  put(staging.path() + "/a.txt", "new");
  EXPECT_FALSE(fs::exists(out));
  ASSERT_TRUE(staging.commit(error)) << error;
  EXPECT_EQ(get(out + "/a.txt"), "new");
  EXPECT_TRUE(fs::exists(out + "/.made-by-tool"));
  EXPECT_EQ(siblings(), std::vector<std::string>{"out"});
}

TEST_F(ToolFolder, CommitReplacesTheOldFolderWhole) {
  fs::create_directories(out);
  // Without this marker begin would refuse the folder, because it holds files.
  put(out + "/.made-by-tool", "");
  put(out + "/stale.txt", "old");
  put(out + "/a.txt", "old");
  {
    ClToolStagingFolder staging;
    std::string error;
    ASSERT_TRUE(staging.begin(out + "/", "tool", error)) << error;  // a trailing slash names the same folder
    put(staging.path() + "/a.txt", "new");
    ASSERT_TRUE(staging.commit(error)) << error;
  }
  EXPECT_EQ(get(out + "/a.txt"), "new");
  // The old folder is swapped, not merged: a file the new run did not write must be gone.
  EXPECT_FALSE(fs::exists(out + "/stale.txt"));
  EXPECT_EQ(siblings(), std::vector<std::string>{"out"});
}

TEST_F(ToolFolder, AnAbandonedRunLeavesTheOldFolderAsItWas) {
  fs::create_directories(out);
  put(out + "/.made-by-tool", "");
  put(out + "/a.txt", "old");
  {
    ClToolStagingFolder staging;
    std::string error;
    ASSERT_TRUE(staging.begin(out, "tool", error)) << error;
    put(staging.path() + "/a.txt", "half");
    // No commit: the generator failed.
  }
  // Destroying the staging object has removed the half-written copy, and the target was not
  // touched by it.
  EXPECT_EQ(get(out + "/a.txt"), "old");
  EXPECT_EQ(siblings(), std::vector<std::string>{"out"});
}

TEST_F(ToolFolder, LeftoversOfKilledRunsAreCleared) {
  // Leftovers are named after the target plus .tmp- or .old- and a number. The folder outer also
  // begins with "out", so clearing by that bare prefix would delete another output.
  fs::create_directories(out + ".tmp-99999999");
  put(out + ".tmp-99999999/a.txt", "killed");
  fs::create_directories(out + ".old-99999998");
  fs::create_directories(dir + "/sub/outer");  // another output's folder stays
  ClToolStagingFolder staging;
  std::string error;
  ASSERT_TRUE(staging.begin(out, "tool", error)) << error;
  ASSERT_TRUE(staging.commit(error)) << error;
  EXPECT_EQ(siblings(), (std::vector<std::string>{"out", "outer"}));
}

TEST_F(ToolFolder, RefusesToEmptyAFolderOfOtherFiles) {
  // Someone's own files, or another tool's output: refused, never replaced.
  for (const char* marker : {"", ".made-by-other"}) {
    fs::remove_all(out);
    fs::create_directories(out);
    put(out + "/mine.txt", "keep");
    // A marker counts only for the tool it names: .made-by-other does not let "tool" replace the
    // folder.
    if (*marker) put(out + "/" + marker, "");
    ClToolStagingFolder staging;
    std::string error;
    EXPECT_FALSE(staging.begin(out, "tool", error)) << marker;
    // The message repeats the path just as it was passed in, so the whole text can be compared.
    EXPECT_EQ(error, out + " holds files that tool did not make; give a new or empty folder");
    EXPECT_EQ(get(out + "/mine.txt"), "keep");
  }
  // An empty folder is taken.
  fs::remove_all(out);
  fs::create_directories(out);
  ClToolStagingFolder staging;
  std::string error;
  ASSERT_TRUE(staging.begin(out, "tool", error)) << error;
  ASSERT_TRUE(staging.commit(error)) << error;
  // An empty folder needs no marker to be accepted, and commit puts one in, so the next run of
  // this tool may replace it.
  EXPECT_TRUE(fs::exists(out + "/.made-by-tool"));
}

TEST_F(ToolFolder, RefusesWhatIsNoFolder) {
  fs::create_directories(dir + "/sub");
  // Puts a regular file where the folder should go; it has to survive both refusals, as the last
  // check confirms.
  put(out, "a file");
  ClToolStagingFolder staging;
  std::string error;
  EXPECT_FALSE(staging.begin(out, "tool", error));
  EXPECT_EQ(error, out + " exists and is not a folder");
  EXPECT_FALSE(staging.begin("", "tool", error));
  EXPECT_EQ(error, "no output folder given");
  ClToolStagingFolder unused;
  // A commit without a begin has nothing to put in place and must report failure.
  EXPECT_FALSE(unused.commit(error));
  EXPECT_EQ(get(out), "a file");
}

}  // namespace
