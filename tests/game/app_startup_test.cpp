// appMain inside the test process: the effects of start-up and their order, what a
// package changes, the task-thread join before resources go, and that a run gives every
// record back. The program as a child process is app_process_test.
#include "tests/game/app_run_fixture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include <sys/resource.h>

#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"
#include "foundation/archive/archive_writer.h"
#include "foundation/concurrency/jobs.h"
#include "foundation/concurrency/lock.h"
#include "foundation/concurrency/task_thread.h"
#include "foundation/concurrency/task_thread_internal.h"
#include "foundation/data/loc.h"
#include "foundation/data/loc_writer.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/random/random.h"
#include "foundation/settings/engine_vars.h"
#include "foundation/text/name_hash.h"
#include "game/app/frame.h"
#include "game/app/language.h"
#include "render/canvas.h"
#include "render/post_effect.h"
#include "render/render_target.h"
#include "render/tex_anim.h"
#include "render/texture_internal.h"

namespace {

using apprun::AppRun;
using apprun::onStep;
namespace fs = std::filesystem;

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The package pair AR_win32.mtc/.mdf in folder, made by the archive writer.
void writePackage(const std::string& folder, const std::vector<ArchiveWriterItem>& items) {
  // The assertions leave only this helper, not the calling test, which then goes on without a
  // package.
  ArchiveWriterOutput out;
  std::string error;
  ASSERT_TRUE(archiveWriterBuild(items, "", &out, &error)) << error;
  ASSERT_TRUE(archiveWriterSave(out, folder + "/" + ARCHIVE_FILE_STEM, &error)) << error;
}

// Content is taken by value and moved, so a caller can hand over a temporary or keep its own copy.
// Items are stored uncompressed unless asked otherwise.
ArchiveWriterItem item(const char* name, std::vector<uint8_t> content, bool compress = false) {
  ArchiveWriterItem i;
  i.name = name;
  i.content = std::move(content);
  i.compress = compress;
  return i;
}

TEST_F(AppRun, LooseIniChoosesLanguageAndSaveFolderAndStartsTheEngine) {
  writeWork("project.ini", "LANG FRA\nUSE_BUILT_ASSETS_FOR_SAVE_GAME 1\n");
  bool looked = false;
  onStep() = [&](const std::string& table, int32_t n) {
    // At the first shut-down step all of start-up and both frames have run and nothing has been
    // released yet.
    if (table != "shutdown" || n != 1) return;
    // Proves that the hook got here; without it, a step that never came would skip every check
    // below and the test would still pass.
    looked = true;
    EXPECT_STREQ(pathsLanguageFolder(), ".\\Lang\\fra\\");
    EXPECT_EQ(appLanguageIndex, 1);
    EXPECT_STREQ(profileSaveFolder.narrow, ".\\SAVEDATA\\");
    const int32_t* vsync = engineVarGetInt("VSYNC");
    // Returns from the hook only. The run goes on, but the pointer is not read below.
    ASSERT_NE(vsync, nullptr);
    EXPECT_EQ(*vsync, 1);
    EXPECT_GE(workersCount(), 1);
    EXPECT_NE(jobLock(), nullptr);
    EXPECT_NE(threadLock(), nullptr);
    EXPECT_NE(fileLock(), nullptr);
    EXPECT_EQ(gameSpeedTop(), 1.0f);
    EXPECT_EQ(gameSpeedStack.count, 1);
    // Step 20 made the flipbook table; shut-down step 7 frees the set again.
    EXPECT_NE(flipbookSetAdd("StartUpProbe", 10.0f, 0), nullptr);
  };
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(looked);
  EXPECT_EQ(flipbookSetFind("StartUpProbe"), nullptr) << "the table is gone after shut-down";
  EXPECT_TRUE(fs::is_directory(work_ + "/SAVEDATA"));
  EXPECT_TRUE(fs::is_empty(data_)) << "nothing belongs under the application-data folder";
}

TEST_F(AppRun, RandomSeedSettingIsReadTooEarlyToTakeEffect) {
  writeWork("project.ini", "RANDOM_SEED 1234\n");
  std::vector<uint32_t> seeded;
  onStep() = [&](const std::string& table, int32_t n) {
    // Copied as step 6 begins, because later draws would change the live state.
    if (table == "startup" && n == 6) seeded.assign(randomState(), randomState() + RANDOM_STATE_WORDS);
  };
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(seeded.size(), static_cast<size_t>(RANDOM_STATE_WORDS));
  // Seeds the same state again to get the reference for 1234. The copy taken during the run must
  // differ from it.
  randomSeed(1234);
  EXPECT_FALSE(std::equal(seeded.begin(), seeded.end(), randomState()))
      << "project.ini is parsed after the seed, so RANDOM_SEED never reaches it";
}

TEST_F(AppRun, PackageIsMountedPreloadedAndItsIniWins) {
  writeWork("project.ini", "LANG FRA\n");
  // The package's ini is compressed and the script entry is not, so the mounted package holds both
  // kinds. The loose file asks for another language than the packaged one, which tells apart which
  // of them won.
  writePackage(work_, {item("project.ini", bytesOf("LANG GER\nDEMO_MODE 2\n"), true), item("Scripts\\x.eds", bytesOf("x"))});
  bool looked = false;
  // Starts at -1, as does demo, so a hook that never ran cannot be mistaken for a real value.
  int32_t language = -1;
  int32_t demo = -1;
  onStep() = [&](const std::string& table, int32_t n) {
    if (table == "startup" && n == 9) {
      looked = true;
      PackageArchive* archive = nullptr;
      // Looked up by the hash of the name. The call also reports which archive holds the entry,
      // and the checks below need that.
      ASSERT_NE(archiveFindEntry(nameHash("project.ini"), &archive), nullptr) << "the package is mounted";
      EXPECT_EQ(archive->dataLoaded, 1) << "and its data preloaded";
      EXPECT_NE(archive->data, nullptr);
    }
    if (table == "shutdown" && n == 1) {
      language = appLanguageIndex;
      demo = appDemoMode;
    }
  };
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(looked);
  EXPECT_EQ(language, 2) << "the package's LANG GER, not the loose LANG FRA";
  // The ini says 2 and the value kept is 1, so the number is not stored as written.
  EXPECT_EQ(demo, 1);
}

TEST_F(AppRun, AnUnknownLanguageFallsBackToEnglish) {
  writeWork("project.ini", "LANG xx\n");
  std::string folder;
  int32_t index = -2;
  onStep() = [&](const std::string& table, int32_t n) {
    if (table == "startup" && n == 13) {
      // Kept as a string, because the pointer returned belongs to the engine, which shuts down
      // before the check.
      folder = pathsLanguageFolder();
      index = appLanguageIndex;
    }
  };
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(folder, ".\\Lang\\eng\\");
  EXPECT_EQ(index, 0);
}

// Atomic because the task threads write it while the hook reads it on the thread that runs the
// program.
std::atomic<int32_t> g_taskStopped{0};

// Stays in its loop until the engine asks it to stop, so it can end only through the join at
// shut-down. Two threads run this and both store the same 1, so the flag says that at least one
// has stopped; the empty lists at step 5 account for both.
void waitForStop(ThreadState* state, void*) {
  while (!state->stopRequested.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  g_taskStopped.store(1);
}

TEST_F(AppRun, TaskThreadsAreJoinedBeforeAnyResourceIsFreed) {
  g_taskStopped.store(0);
  int32_t runningAtStep4 = -1;
  int32_t stoppedAtStep5 = -1;
  int32_t listedAtStep5 = -1;
  // Both handles are declared outside the hook so that they last until run() has returned, well
  // after the join.
  ThreadHandle detached{nullptr, waitForStop, nullptr};
  ThreadHandle kept{nullptr, waitForStop, nullptr};
  onStep() = [&](const std::string& table, int32_t n) {
    if (table == "startup" && n == 29) {
      // One thread left to the reaper, one still owned: both must be gone by step 5.
      ASSERT_EQ(threadStart(&detached), 1);
      ASSERT_EQ(threadDetach(&detached), 1);
      ASSERT_EQ(threadStart(&kept), 1);
    }
    // The hook runs before step 4 does its join, so a flag still at 0 means that neither thread
    // has been stopped yet.
    if (table == "shutdown" && n == 4) runningAtStep4 = g_taskStopped.load() ? 0 : 1;
    if (table == "shutdown" && n == 5) {
      stoppedAtStep5 = g_taskStopped.load();
      // The lock is held while both counts are read, so a thread moving between the lists cannot
      // be missed or counted twice.
      ClLockScope hold(threadLock());
      listedAtStep5 = threadRunningList()->count + threadFinishedList()->count;
    }
  };
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(runningAtStep4, 1) << "the threads ran through the main loop";
  EXPECT_EQ(stoppedAtStep5, 1) << "joined at shut-down step 4, before the engine state and the heaps go";
  EXPECT_EQ(listedAtStep5, 0);
}

TEST_F(AppRun, ARunGivesEveryRecordBack) {
  // A package with a string table for the language folder, so step 16 keeps an entry
  // open in a loaded table, and a loose file.
  std::vector<uint8_t> lang;
  std::string error;
  ASSERT_TRUE(langWriterCompileText("MB_TITLE=Pellmora\n", &lang, &error)) << error;
  writePackage(work_, {item("Lang\\eng\\Strings\\Win32.lang", lang), item("project.ini", bytesOf("FIXED_DT 0.02\n"))});
  int32_t tablesLoaded = 0;
  int32_t entriesOpen = 0;
  onStep() = [&](const std::string& table, int32_t n) {
    // The counts are taken while the engine is still up. They show that there was something to
    // give back, so the zeros after run() are not empty successes.
    if (table == "shutdown" && n == 1) {
      tablesLoaded = locTableCount();
      entriesOpen = archiveEntriesUsed();
    }
  };
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(tablesLoaded, 1) << "Win32.lang from the package's language folder";
  EXPECT_GE(entriesOpen, 1);
  EXPECT_EQ(locTableCount(), 0);
  EXPECT_EQ(archiveEntriesUsed(), 0);
  EXPECT_EQ(archiveRecordsUsed(), 0);
  EXPECT_EQ(fileRecordsUsed(), 0);
  EXPECT_EQ(workersCount(), 0);
  EXPECT_EQ(threadLock(), nullptr);
  EXPECT_EQ(fileLock(), nullptr);
  EXPECT_EQ(jobLock(), nullptr);
  EXPECT_EQ(memIsUp(), 0);
  EXPECT_EQ(lockPoolUsed(), 0);
  // The clock is a plain global that still holds the last frame's values after shut-down.
  EXPECT_EQ(systemClock.dt, 0.02f) << "FIXED_DT from the package drove the frames";
}

TEST_F(AppRun, TheTextureMapLivesFromStartUp23ToShutDown7) {
  std::vector<std::pair<std::string, int32_t>> up;
  onStep() = [&](const std::string& table, int32_t n) {
    // Two neighbouring steps on each side of the change: the first shows the state before the
    // step's work, the second the state after it. This pins the change to start-up 23 and
    // shut-down 7.
    if ((table == "startup" && (n == 23 || n == 24)) || (table == "shutdown" && (n == 7 || n == 8))) {
      up.emplace_back(table + " " + std::to_string(n), textureManager().up);
    }
  };
  EXPECT_EQ(run(), 0);
  const std::vector<std::pair<std::string, int32_t>> want = {
      {"startup 23", 0}, {"startup 24", 1}, {"shutdown 7", 1}, {"shutdown 8", 0}};
  // Comparing the whole list also checks that each step came once and in this order.
  EXPECT_EQ(up, want) << "the hook runs as each step begins";
  EXPECT_EQ(textureManager().map.slots, nullptr) << "the map is freed";
}

TEST_F(AppRun, TheTargetPoolGoesAtShutDown7AndTheCanvasesAt8) {
  // Graphics start-up waits in PreLoad for the profile (past this run's two frames); the
  // hook stands in for it after start-up, as a frame of shadow stage 1 would.
  std::vector<std::pair<std::string, int32_t>> seen;
  onStep() = [&](const std::string& table, int32_t n) {
    if (table == "startup" && n == 29) {
      // The effect and the canvases are created by hand at start-up 29, so both exist when
      // shut-down starts to free things.
      renderTargetPoolCreate();
      EXPECT_EQ(bloomSetup(1.0f, PostEffectSize{398, 224}, 0.0f, 2.33f), 1);
      canvasSystemInit();
    }
    // Each row is taken as its step begins. "Bloom1" is there at 7 and gone at 8, so step 7 freed
    // it; the canvases last until 8 and are gone at 9, so step 8 freed them.
    if (table == "shutdown" && n >= 7 && n <= 9) {
      seen.emplace_back("shutdown " + std::to_string(n) + " effects", postEffectFind("Bloom1") != nullptr);
      seen.emplace_back("shutdown " + std::to_string(n) + " canvases", canvasSystemStarted());
    }
  };
  EXPECT_EQ(run(), 0);
  const std::vector<std::pair<std::string, int32_t>> want = {
      {"shutdown 7 effects", 1}, {"shutdown 7 canvases", 1}, {"shutdown 8 effects", 0},
      {"shutdown 8 canvases", 1}, {"shutdown 9 effects", 0}, {"shutdown 9 canvases", 0}};
  EXPECT_EQ(seen, want);
}

TEST_F(AppRun, ASecondRunInTheSameProcessStartsAfresh) {
  // The lock of the first run is given back, and start-up resets what it owns.
  writeWork("project.ini", "FIXED_DT 0.5\n");
  EXPECT_EQ(run(), 0);
  // Saved now, because the second run writes to the same clock.
  const double firstTotal = systemClock.total;
  EXPECT_EQ(run(), 0);
  // Exact equality is fair here: both runs add the same numbers, and two times 0.5 has no
  // rounding. A clock that was not reset would read 2.0.
  EXPECT_EQ(systemClock.total, firstTotal) << "the clocks start from 0 in every run";
  EXPECT_DOUBLE_EQ(firstTotal, 1.0) << "two frames of the fixed 0.5 s";
}

// A fatal start-up failure ends the process with 1 after its message; the heaps are up
// then and threads may run, so nothing else is tried. Every lock but one is taken before
// the run: memory gets the allocator lock, start-up step 2 finds none for the threads.
TEST_F(AppRun, NoLockForTheThreadListsEndsWithOne) {
  // This style starts the test program afresh for the child instead of carrying on after a bare
  // fork, which is unreliable once threads have been running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in a child process, so the used-up lock pool does not reach later tests. If
  // run() returned instead of ending the process, the test would fail. The message is looked for
  // in the child's standard error.
  EXPECT_EXIT(
      {
        lockPoolEnsureInit();
        PlatformMutex* lock = nullptr;
        while (lockPoolUsed() < LOCK_POOL_CAPACITY - 1) lockCreate(&lock);
        run();
      },
      testing::ExitedWithCode(1), "The thread lock could not be created");
}

TEST_F(AppRun, NoArenaEndsWithOneBeforeAnythingStarts) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Runs in the child of the death test and always ends in exit, so neither the lowered limit nor
  // the hook to its local vector outlives it.
  auto runUnderLimit = [this] {
    // 256 shifted by 20 is 268435456 bytes, set as both the soft and the hard limit.
    const rlimit limit{256u << 20, 256u << 20}; // below the 450 MiB arena
    setrlimit(RLIMIT_AS, &limit);
    std::vector<std::string> steps;
    onStep() = [&steps](const std::string& table, int32_t n) { steps.push_back(table + " " + std::to_string(n)); };
    const int32_t code = run();
    // Steps are traced as they begin, so a list ending in "main 3" means that the memory step
    // started and nothing came after it.
    const bool stoppedAtMemory = steps == std::vector<std::string>{"main 1", "main 2", "main 3"};
    // Here run() returns its code instead of ending the process itself. 99 marks a wrong list of
    // steps, so that a 1 from some other failure is not accepted.
    std::exit(stoppedAtMemory ? code : 99);
  };
  EXPECT_EXIT(runUnderLimit(), testing::ExitedWithCode(1), "Error allocating Windows memory!");
#endif
}

} // namespace
