// The profile: the start-up and reset records against golden bytes, the load task's
// results for every kind of file, the take-over, saves with requests during a save, a
// read-only folder, and a saving child killed mid-write.
//
// Cases still wanted: a read that fails after a good open (state 6) needs a file system
// that fails reads on demand.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/concurrency/lock.h"
#include "foundation/concurrency/task_thread.h"
#include "foundation/files/file.h"
#include "foundation/memory/heap.h"
#include "game/app/language.h"
#include "game/profile/profile.h"
#include "game/profile/profile_internal.h"
#include "platform/fatal.h"
#include "tests/game/child_process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Brings up the heap, the thread lists and the file lock once for the whole run. On the way down
// the threads end first, so no task is left that could reach for the lock or the heap.
class MemoryEnvironment : public testing::Environment {
public:
  void SetUp() override {
    ASSERT_EQ(memStartUp(64u << 20, 1u << 20), 1);
    ASSERT_EQ(threadsInit(), 1);
    ASSERT_EQ(fileLockCreate(), 1);
  }
  void TearDown() override {
    threadsShutdown();
    fileLockRelease();
    memShutDown();
  }
};
// Registered while globals are set up, before main runs the tests. gtest owns the object and
// deletes it; the variable is there only to make the call happen.
testing::Environment* const kMemory = testing::AddGlobalTestEnvironment(new MemoryEnvironment);

void quietFatal(const char*, const char*) {}

// [SECTION] Golden records

void putWord(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The start-up record as the file holds it, written out word by word.
std::vector<uint8_t> goldenStartupRecord() {
  // The layout adds up to 8316: nine words up to 0x24, 8192 reserved bytes up to 0x2024, then 22
  // key words. Words not listed stay 0, among them the refresh at 0x000C.
  std::vector<uint8_t> b(8316, 0);
  const std::pair<size_t, int32_t> words[] = {
      {0x0000, 15}, {0x0004, -1}, {0x0008, -1}, {0x0010, 1}, {0x001C, 100}, {0x0020, 1},
      // Keys: menu arrows, Space, Return, Backspace; game arrows, Z, C, X, Space;
      // leaderboard arrows, Backspace, Tab, Return.
      {0x2024, 121}, {0x2028, 126}, {0x202C, 123}, {0x2030, 124}, {0x2034, 57}, {0x2038, 28},
      {0x203C, 14}, {0x2040, 121}, {0x2044, 126}, {0x2048, 123}, {0x204C, 124}, {0x2050, 44},
      {0x2054, 46}, {0x2058, 45}, {0x205C, 57}, {0x2060, 121}, {0x2064, 126}, {0x2068, 123},
      {0x206C, 124}, {0x2070, 14}, {0x2074, 15}, {0x2078, 28}};
  for (const auto& [offset, value] : words) putWord(b, offset, value);
  return b;
}

std::vector<uint8_t> bytesOf(const UserProfile& p) {
  const auto* b = reinterpret_cast<const uint8_t*>(&p);
  return std::vector<uint8_t>(b, b + sizeof p);
}

TEST(ProfileRecord, StartupDefaultIsTheGoldenRecord) {
  UserProfile p;
  // Filled with a value other than 0 first, so a byte the function leaves unset shows up in the
  // comparison.
  std::memset(&p, 0xA5, sizeof p);
  profileSetStartupDefaults(&p);
  EXPECT_EQ(bytesOf(p), goldenStartupRecord());
}

TEST(ProfileRecord, ResetDefaultDiffersOnlyInRefresh) {
  UserProfile p;
  std::memset(&p, 0x5A, sizeof p);
  profileResetDefaults(&p);
  std::vector<uint8_t> expected = goldenStartupRecord();
  putWord(expected, 0x000C, -1);
  EXPECT_EQ(bytesOf(p), expected);
}

TEST(ProfileRecord, DefaultKeysGoThroughTheByte4Pointer) {
  std::vector<uint8_t> record(8316, 0);
  // The function takes the address of byte 4 of the record and still has to land on 0x2024, which
  // is 0x2020 from that pointer. The second check catches a write before the keys.
  profileSetDefaultKeys(record.data() + 4);
  const std::vector<uint8_t> golden = goldenStartupRecord();
  EXPECT_TRUE(std::equal(record.begin() + 0x2024, record.end(), golden.begin() + 0x2024));
  EXPECT_TRUE(std::all_of(record.begin(), record.begin() + 0x2024, [](uint8_t b) { return b == 0; }));
}

// [SECTION] Fixture

class ProfileFiles : public testing::Test {
protected:
  void SetUp() override {
    dir_ = testsupport::makeScratchDir("profile");
    ASSERT_FALSE(dir_.empty());
    setFolder(dir_ + "/");
    filePoolInit();
    previousFatal_ = platformSetFatalHook(quietFatal);
    ASSERT_EQ(profileCreateDefault(), 1);
    profileLoadState.store(PROFILE_LOAD_NONE);
    profileSaveState.store(PROFILE_SAVE_IDLE);
  }
  void TearDown() override {
    // The order matters: the hook goes first so that no later write is held up, then the tasks are
    // waited for, and only then are the buffers and the live record freed that a task could still
    // be using.
    profileSetBeforeWriteHook(nullptr);
    profileSaveWait();
    threadsJoinAll();
    profileFreeSaveBuffers();
    profileFree();
    platformSetFatalHook(previousFatal_);
    std::error_code ec;
    // One test takes the write permission away, and without it an ordinary user could not remove
    // the files inside. Errors go to ec, so a failed clean-up doesn't throw.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  static void setFolder(const std::string& folder) {
    std::memset(profileSaveFolder.narrow, 0, sizeof profileSaveFolder.narrow);
    std::memcpy(profileSaveFolder.narrow, folder.data(), std::min(folder.size(), sizeof profileSaveFolder.narrow - 1));
  }

  std::string file() const { return dir_ + "/USR-DATA"; }

  // Runs the real load task to its end (the main thread polls as the game modes do).
  int32_t load() {
    if (!profileLoadStart()) return -1;
    // The deadline lets a stuck task end in a failed comparison of the state instead of hanging
    // the run. The loaded record stays in the task's own buffer until a test calls
    // profileLoadTakeOver.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (profileLoadRunning() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    threadsReap();
    return profileLoadState.load();
  }

  // One save through the task, waited for.
  int32_t save() {
    profileRequestSave();
    profileSaveWait();
    threadsReap();
    return profileSaveState.load();
  }

  std::string dir_;
  PlatformFatalHook previousFatal_ = nullptr;
};

// [SECTION] Load

struct LoadCase {
  const char* name;
  std::vector<uint8_t> (*content)(); // null: no file at all
  int32_t expected;
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> recordOfVersion(uint32_t version, size_t size) {
  std::vector<uint8_t> b = goldenStartupRecord();
  // Cuts the record or pads it with 0x33: size 8317 adds one such byte, size 10 keeps the first
  // ten. Below 4 bytes there is no room for a version and none is written.
  b.resize(size, 0x33);
  if (size >= 4) putWord(b, 0, static_cast<int32_t>(version));
  return b;
}

class ProfileLoad : public ProfileFiles, public testing::WithParamInterface<LoadCase> {};

TEST_P(ProfileLoad, ResultAndLiveRecord) {
  const LoadCase& c = GetParam();
  if (c.content) {
    ASSERT_TRUE(testsupport::writeFileBytes(file(), c.content()));
  }
  userProfile->volume = 42; // marks the live record: a failed load leaves it alone
  const std::vector<uint8_t> before = bytesOf(*userProfile);
  EXPECT_EQ(load(), c.expected);
  EXPECT_EQ(bytesOf(*userProfile), before) << "only the take-over writes the live record";
  EXPECT_EQ(profileLoadTakeOver(), 0);
  EXPECT_EQ(bytesOf(*userProfile), before);
}

// The rows show which check comes first. A version is looked at as soon as four bytes are there,
// so ten bytes of version 14 report the version and not the size. Three bytes hold no version and
// report the size. In the last row the bytes 00 00 00 0F read as 251658240, not 15.
INSTANTIATE_TEST_SUITE_P(
    Files, ProfileLoad,
    testing::Values(
        LoadCase{"Missing", nullptr, PROFILE_LOAD_CANNOT_OPEN},
        LoadCase{"Empty", [] { return std::vector<uint8_t>{}; }, PROFILE_LOAD_WRONG_SIZE},
        LoadCase{"ThreeBytes", [] { return std::vector<uint8_t>{15, 0, 0}; }, PROFILE_LOAD_WRONG_SIZE},
        LoadCase{"FourBytesOfVersion15", [] { return recordOfVersion(15, 4); }, PROFILE_LOAD_WRONG_SIZE},
        LoadCase{"TenBytesOfVersion14", [] { return recordOfVersion(14, 10); }, PROFILE_LOAD_WRONG_VERSION},
        LoadCase{"WholeRecordOfVersion14", [] { return recordOfVersion(14, 8316); }, PROFILE_LOAD_WRONG_VERSION},
        LoadCase{"OneByteShort", [] { return recordOfVersion(15, 8315); }, PROFILE_LOAD_WRONG_SIZE},
        LoadCase{"OneByteLong", [] { return recordOfVersion(15, 8317); }, PROFILE_LOAD_WRONG_SIZE},
        LoadCase{"VersionInTheWrongByteOrder", [] { return recordOfVersion(0x0F000000u, 8316); },
                 PROFILE_LOAD_WRONG_VERSION}),
    [](const testing::TestParamInfo<LoadCase>& row) { return std::string(row.param.name); });

TEST_F(ProfileFiles, WholeRecordLoadsAndIsTakenOverByTheMainThread) {
  std::vector<uint8_t> stored = goldenStartupRecord();
  putWord(stored, 0x0004, 1280);
  putWord(stored, 0x0008, 720);
  putWord(stored, 0x0018, 1);
  putWord(stored, 0x001C, 30);
  putWord(stored, 0x2050, 200); // "Not Set" stays as stored
  stored[0x0100] = 0x77;        // reserved bytes come back as they are
  ASSERT_TRUE(testsupport::writeFileBytes(file(), stored));
  const std::vector<uint8_t> before = bytesOf(*userProfile);
  ASSERT_EQ(load(), PROFILE_LOAD_DONE);
  EXPECT_EQ(bytesOf(*userProfile), before) << "the task loads into its own buffer";
  ASSERT_EQ(profileLoadTakeOver(), 1);
  EXPECT_EQ(bytesOf(*userProfile), stored);
  EXPECT_EQ(profileLoadTakeOver(), 0) << "the loaded record is taken once";
  EXPECT_EQ(bytesOf(*userProfile), stored);
}

struct VolumeCase {
  int32_t stored;
  int32_t takenOver;
};

class ProfileVolume : public ProfileFiles, public testing::WithParamInterface<VolumeCase> {};

// The file may hold any integer. The limits 0 and 100 are applied when the record is taken over,
// so the load itself still ends as done for a volume of -5.
TEST_P(ProfileVolume, ClampedAtTakeOver) {
  std::vector<uint8_t> stored = goldenStartupRecord();
  putWord(stored, 0x001C, GetParam().stored);
  ASSERT_TRUE(testsupport::writeFileBytes(file(), stored));
  ASSERT_EQ(load(), PROFILE_LOAD_DONE);
  ASSERT_EQ(profileLoadTakeOver(), 1);
  EXPECT_EQ(userProfile->volume, GetParam().takenOver);
}

INSTANTIATE_TEST_SUITE_P(Volumes, ProfileVolume,
                         testing::Values(VolumeCase{-5, 0}, VolumeCase{INT32_MIN, 0}, VolumeCase{0, 0},
                                         VolumeCase{55, 55}, VolumeCase{100, 100}, VolumeCase{101, 100},
                                         VolumeCase{INT32_MAX, 100}));

TEST_F(ProfileFiles, HugeSparseFileIsReadForItsVersionOnly) {
  {
    const int fd = ::open(file().c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const uint32_t version = 15;
    ASSERT_EQ(::write(fd, &version, 4), 4);
    // 3 GiB is beyond what a signed 32-bit size can hold, yet only the first four bytes were
    // written, so the file takes hardly any disk space. The version is right, so the size is what
    // rejects it.
    ASSERT_EQ(::ftruncate(fd, off_t(3) << 30), 0) << "3 GiB, sparse";
    ::close(fd);
  }
  ASSERT_EQ(fs::file_size(file()), uintmax_t(3) << 30);
  EXPECT_EQ(load(), PROFILE_LOAD_WRONG_SIZE);
  EXPECT_LE(profileLoadLargestBuffer(), 8316u) << "no buffer of the file's size";
}

TEST_F(ProfileFiles, AFolderInThePlaceOfTheFileCannotBeOpened) {
  ASSERT_TRUE(fs::create_directory(file()));
  EXPECT_EQ(load(), PROFILE_LOAD_CANNOT_OPEN);
}

TEST_F(ProfileFiles, APathTooLongToBuildNeitherLoadsNorSaves) {
  setFolder("/" + std::string(759, 'x') + "/"); // 761 characters + "USR-DATA" is 769
  char path[FILE_PATH_CHARS];
  // A path that does not fit gives 0 and an empty string, not a shortened path that could name
  // another file.
  EXPECT_EQ(profileFilePath(path, sizeof path), 0);
  EXPECT_STREQ(path, "");
  EXPECT_EQ(load(), PROFILE_LOAD_CANNOT_OPEN);
  EXPECT_EQ(save(), PROFILE_SAVE_FAILED);
}

TEST_F(ProfileFiles, ASecondLoadDoesNotStartWhileOneRuns) {
  // Holding the file lock keeps the running task inside its open.
  lockEnter(fileLock());
  ASSERT_EQ(profileLoadStart(), 1);
  EXPECT_EQ(profileLoadRunning(), 1);
  EXPECT_EQ(profileLoadStart(), 0);
  // Has to come before the wait below: the task cannot finish while this thread holds the lock.
  lockLeave(fileLock());
  while (profileLoadRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(profileLoadState.load(), PROFILE_LOAD_CANNOT_OPEN);
}

// [SECTION] Save

TEST_F(ProfileFiles, SaveWritesTheLiveRecordAndLoadsBack) {
  // The reset leaves refresh at -1, and the volume is set to 70. The live record is later
  // overwritten with the start-up values, which have neither, so the last check passes only if the
  // load brought them back.
  profileResetDefaults(userProfile);
  userProfile->volume = 70;
  const std::vector<uint8_t> saved = bytesOf(*userProfile);
  EXPECT_EQ(save(), PROFILE_SAVE_WRITTEN);
  EXPECT_EQ(profileSaveRunning(), 0);
  EXPECT_EQ(testsupport::readFileBytes(file()), saved) << "refresh -1 of the reset reaches the file";
  profileSetStartupDefaults(userProfile);
  ASSERT_EQ(load(), PROFILE_LOAD_DONE);
  ASSERT_EQ(profileLoadTakeOver(), 1);
  EXPECT_EQ(bytesOf(*userProfile), saved);
}

// A save held inside the task, just before its write, until the test lets it go.
struct HeldWrite {
  static std::atomic<int32_t>& entered() {
    static std::atomic<int32_t> n{0};
    return n;
  }
  static std::atomic<bool>& release() {
    static std::atomic<bool> r{false};
    return r;
  }
  // Runs on the save task's thread. It counts itself in before it waits, so once waitEntered
  // returns the task is known to be inside the save and before its write.
  static void hook() {
    entered().fetch_add(1);
    while (!release().load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  HeldWrite() {
    // Both flags are static and outlive the object, so they are reset before the hook is
    // installed; a release left at true by an earlier test would let the first write through.
    entered() = 0;
    release() = false;
    profileSetBeforeWriteHook(hook);
  }
  ~HeldWrite() {
    // Released first, so a test that leaves early on a failed ASSERT does not leave the task
    // waiting for ever and TearDown blocked in profileSaveWait.
    release() = true;
    profileSetBeforeWriteHook(nullptr);
  }
  static void waitEntered() {
    while (entered().load() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
};

TEST_F(ProfileFiles, RequestsDuringASaveEndWithTheLastStateInTwoWrites) {
  HeldWrite held;
  const uint32_t writesBefore = profileWritesMade();
  userProfile->volume = 10;
  profileRequestSave();
  HeldWrite::waitEntered();
  EXPECT_EQ(profileSaveRunning(), 1);
  EXPECT_EQ(profileSaveState.load(), PROFILE_SAVE_RUNNING);
  userProfile->volume = 20;
  profileRequestSave();
  userProfile->volume = 30;
  profileRequestSave();
  const std::vector<uint8_t> third = bytesOf(*userProfile);
  // The requests with volumes 20 and 30 share one pending save that ends with the last record, so
  // two writes are enough for three requests. Release stays true once set, so the second write is
  // not held up.
  EXPECT_EQ(profileSaveMachine(), PROFILE_MACHINE_RUNNING_PENDING);
  HeldWrite::release() = true;
  profileSaveWait();
  threadsReap();
  EXPECT_EQ(profileSaveRunning(), 0);
  EXPECT_EQ(profileSaveState.load(), PROFILE_SAVE_WRITTEN);
  EXPECT_EQ(testsupport::readFileBytes(file()), third);
  EXPECT_LE(profileWritesMade() - writesBefore, 2u);
}

TEST_F(ProfileFiles, ShutDownWaitWritesThePendingSnapshot) {
  HeldWrite held;
  userProfile->volume = 1;
  profileRequestSave();
  HeldWrite::waitEntered();
  userProfile->volume = 2;
  profileRequestSave();
  const std::vector<uint8_t> last = bytesOf(*userProfile);
  // The main thread is about to block in profileSaveWait, so another thread has to let the write
  // go; the 30 ms make it likely that the wait has begun by then. The wait has to cover the
  // pending save too: the file must hold volume 2, not 1.
  std::thread releaser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    HeldWrite::release() = true;
  });
  profileSaveWait(); // what shut-down calls before it joins the task threads
  releaser.join();
  EXPECT_EQ(profileSaveRunning(), 0);
  EXPECT_EQ(testsupport::readFileBytes(file()), last);
}

TEST_F(ProfileFiles, RequestsBackToBackAlwaysEndWithTheLastState) {
  // No hold: requests race the task's end as they will in play.
  for (int32_t round = 0; round < 200; ++round) {
    userProfile->volume = round % 101;
    // The volume starts again from 0 at round 101; the reserved byte stays different for all 200
    // rounds, so the file can be traced to one of them.
    userProfile->reserved[0] = static_cast<uint8_t>(round);
    profileRequestSave();
    // Pauses from 70 microseconds at round 7 up to 1960 at round 196 move the requests to
    // different moments of the running save.
    if (round % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(round * 10));
    threadsReap();
  }
  const std::vector<uint8_t> last = bytesOf(*userProfile);
  profileSaveWait();
  threadsReap();
  EXPECT_EQ(profileSaveRunning(), 0);
  EXPECT_EQ(profileSaveState.load(), PROFILE_SAVE_WRITTEN);
  EXPECT_EQ(testsupport::readFileBytes(file()), last);
}

// [SECTION] Child processes

std::string childProgram() { return PROFILE_SAVE_CHILD; }

TEST_F(ProfileFiles, ReadOnlyFolderFailsAndKeepsTheOldFile) {
  const std::vector<uint8_t> old = recordOfVersion(15, 8316);
  ASSERT_TRUE(testsupport::writeFileBytes(file(), old));
  // The child may run as "nobody": it must reach the folder, but not write into it.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  childprocess::Spec spec;
  spec.program = childProgram();
  spec.args = {"once", dir_};
  // Beside the folder and not in it, because the folder has just lost its write permission.
  spec.stdoutPath = dir_ + ".out";
  spec.stderrPath = dir_ + ".err";
  const pid_t pid = childprocess::start(spec);
  ASSERT_GT(pid, 0);
  const childprocess::Result r = childprocess::wait(pid, 30000);
  const std::string out = childprocess::readText(spec.stdoutPath);
  fs::remove(spec.stdoutPath);
  fs::remove(spec.stderrPath);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(out, "state 5\n");
  EXPECT_EQ(testsupport::readFileBytes(file()), old);
}

// A whole record the child's loop wrote: its stamp is consistent throughout.
::testing::AssertionResult isStampedRecord(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != 8316) return ::testing::AssertionFailure() << "size " << bytes.size();
  uint32_t k = 0;
  // 0x24 is where the reserved bytes start. A counter of 0 is refused, since the child's loop
  // counts from 1.
  std::memcpy(&k, bytes.data() + 0x24, 4);
  if (k == 0) return ::testing::AssertionFailure() << "counter 0";
  std::vector<uint8_t> expected = goldenStartupRecord();
  std::memcpy(expected.data() + 0x24, &k, 4);
  // Rebuilds the pattern the child wrote: for k = 9 and i = 4 it is (279 + 4) & 0xFF = 27.
  for (size_t i = 4; i < 8192; ++i) expected[0x24 + i] = static_cast<uint8_t>((k * 31u + uint32_t(i)) & 0xFF);
  if (bytes != expected) return ::testing::AssertionFailure() << "record " << k << " is torn";
  return ::testing::AssertionSuccess();
}

TEST_F(ProfileFiles, SavingChildKilledAtRandomLeavesAWholeRecord) {
  std::mt19937 random(20240611u);
  std::uniform_int_distribution<int> delayUs(0, 15000);
  constexpr int kKills = 200;
  for (int i = 0; i < kKills; ++i) {
    childprocess::Spec spec;
    spec.program = childProgram();
    spec.args = {"loop", dir_};
    spec.stdoutPath = dir_ + ".out";
    fs::remove(spec.stdoutPath); // the last child's "saved" must not be read as this one's
    const pid_t pid = childprocess::start(spec);
    ASSERT_GT(pid, 0);
    // Killed before its first save, the first child could leave no file at all; once "saved" is
    // printed there is a whole record that the kill must not damage.
    ASSERT_TRUE(childprocess::waitForText(spec.stdoutPath, "saved", 30000)) << "kill " << i;
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up, and the next
    // child starts on whatever the folder holds.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    const childprocess::Result r = childprocess::wait(pid, 30000);
    EXPECT_EQ(r.signal, SIGKILL) << "kill " << i;
    ASSERT_TRUE(isStampedRecord(testsupport::readFileBytes(file()))) << "after kill " << i;
  }
  fs::remove(dir_ + ".out");
}

} // namespace
