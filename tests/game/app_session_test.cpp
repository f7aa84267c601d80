// The session data in the application's life: the profile row and the keyboard bindings
// from start-up step 24 to shut-down step 6, the start images from the package at
// start-up step 29 until shut-down step 4.
#include "tests/game/app_run_fixture.h"

#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"
#include "foundation/archive/archive_writer.h"
#include "game/profile/profile.h"
#include "game/session/session.h"
#include "media/input/mapper.h"

namespace {

using apprun::AppRun;
using apprun::onStep;

TEST_F(AppRun, TheProfileRowAndTheBindingsFollowTheLiveRecord) {
  writeWork("project.ini", "USE_BUILT_ASSETS_FOR_SAVE_GAME 1\n");
  bool before = false, during = false, stillAtStep6 = false, after = false;
  onStep() = [&](const std::string& table, int32_t n) {
    // The hook fires as a step begins, so 24 shows the state before that step's work and 25 the
    // state after it.
    if (table == "startup" && n == 24) before = gameSessionPairs.profile == nullptr && inputKeyBindings() == kInputDefaultKeyBindings;
    if (table == "startup" && n == 25)
      during = userProfile && gameSessionPairs.profile == userProfile &&
               gameSessionPairs.profileAfterVersion == reinterpret_cast<uint8_t*>(userProfile) + 4 &&
               inputKeyBindings() == userProfile->keys;
    // The second condition matters: if both pointers were null, the comparison alone would be
    // true.
    if (table == "shutdown" && n == 6) stillAtStep6 = gameSessionPairs.profile == userProfile && userProfile;
    // Detached means the default bindings are back in place, not just that the profile row is
    // cleared.
    if (table == "shutdown" && n == 7) after = gameSessionPairs.profile == nullptr && inputKeyBindings() == kInputDefaultKeyBindings;
  };
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(before);
  EXPECT_TRUE(during) << "step 24 stores the record in row 11 and aims the bindings at its keys";
  EXPECT_TRUE(stillAtStep6) << "release at step 4 keeps the profile row";
  EXPECT_TRUE(after) << "step 6 detaches the record before freeing it";
}

TEST_F(AppRun, StartImagesComeFromThePackageAtStep29AndGoAtStep4) {
  std::vector<ArchiveWriterItem> items;
  for (auto [name, path] : {std::pair{"ROMs\\E58TT983D", PELLMORA_START_STATE_1P}, {"ROMs\\FJDKWI834JK2F2", PELLMORA_START_STATE_2P}}) {
    ArchiveWriterItem i;
    i.name = name;
    i.content = testsupport::readFileBytes(path);
    // An empty result would otherwise go into the package as an empty image and fail much later,
    // so it stops the test here.
    ASSERT_FALSE(i.content.empty()) << path;
    items.push_back(std::move(i));
  }
  ArchiveWriterOutput out;
  std::string error;
  ASSERT_TRUE(archiveWriterBuild(items, "", &out, &error)) << error;
  // Written before run(), because start-up mounts the package from the working folder.
  ASSERT_TRUE(archiveWriterSave(out, work_ + "/" + ARCHIVE_FILE_STEM, &error)) << error;
  bool beforeStep29 = false, loaded = false, atStep5 = false;
  uint32_t sizes[2] = {};
  onStep() = [&](const std::string& table, int32_t n) {
    if (table == "startup" && n == 29) beforeStep29 = gameStartImageFor(1) == nullptr && gameStartImageFor(2) == nullptr;
    if (table == "shutdown" && n == 1) {
      // Step 29 is the last of start-up, so its result is looked at from the first shut-down step,
      // while the images are still held.
      loaded = gameStartImageFor(1) && gameStartImageFor(2);
      if (loaded) {
        // Sizes are copied out because the images are released at step 4, before the checks after
        // run().
        sizes[0] = gameStartImageFor(1)->size;
        sizes[1] = gameStartImageFor(2)->size;
      }
    }
    if (table == "shutdown" && n == 5) atStep5 = gameStartImageFor(1) == nullptr && gameSessionPairs.onePlayerStartState == nullptr;
  };
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(beforeStep29);
  // The sizes stay 0 when an image is missing, so comparing them would only add noise.
  ASSERT_TRUE(loaded);
  EXPECT_EQ(sizes[0], items[0].content.size());
  EXPECT_EQ(sizes[1], items[1].content.size());
  EXPECT_TRUE(atStep5) << "released at shut-down step 4";
}

} // namespace
