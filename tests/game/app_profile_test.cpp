// The profile in the application's life: the default record from start-up on, and a
// save still running at shut-down (with a snapshot pending behind it) written whole
// before the task threads are joined and the record freed.
#include "tests/game/app_run_fixture.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "game/profile/profile.h"
#include "game/profile/profile_internal.h"

namespace {

using apprun::AppRun;
using apprun::onStep;

std::atomic<bool> g_release{false};
std::atomic<int32_t> g_held{0};

void holdWrite() {
  g_held.fetch_add(1);
  while (!g_release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(AppRun, DefaultProfileLivesFromStartupStep24ToShutdownStep6) {
  writeWork("project.ini", "USE_BUILT_ASSETS_FOR_SAVE_GAME 1\n");
  bool before = false, during = false, after = false;
  onStep() = [&](const std::string& table, int32_t n) {
    if (table == "startup" && n == 24) before = userProfile == nullptr;
    if (table == "startup" && n == 25) {
      during = userProfile != nullptr;
      UserProfile expected;
      profileSetStartupDefaults(&expected);
      during = during && std::memcmp(userProfile, &expected, sizeof expected) == 0;
    }
    if (table == "shutdown" && n == 7) after = userProfile == nullptr;
  };
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(before) << "no record before step 24";
  EXPECT_TRUE(during) << "the start-up record after step 24";
  EXPECT_TRUE(after) << "freed by step 6";
}

TEST_F(AppRun, ShutdownWritesARunningSaveAndItsPendingSnapshot) {
  writeWork("project.ini", "USE_BUILT_ASSETS_FOR_SAVE_GAME 1\n");
  g_release = false;
  g_held = 0;
  std::vector<uint8_t> last;
  std::thread releaser;
  onStep() = [&](const std::string& table, int32_t n) {
    if (table != "shutdown" || n != 4) return;
    // A save held in its task at shut-down, and a newer state requested behind it.
    profileSetBeforeWriteHook(holdWrite);
    userProfile->volume = 10;
    profileRequestSave();
    while (g_held.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    userProfile->volume = 20;
    userProfile->thirdCharacterUnlocked = 1;
    profileRequestSave();
    const auto* b = reinterpret_cast<const uint8_t*>(userProfile);
    last.assign(b, b + sizeof(UserProfile));
    releaser = std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      g_release = true;
    });
  };
  EXPECT_EQ(run(), 0);
  releaser.join();
  profileSetBeforeWriteHook(nullptr);
  EXPECT_EQ(testsupport::readFileBytes(work_ + "/SAVEDATA/USR-DATA"), last);
}

} // namespace
