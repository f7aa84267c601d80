// The sample package's data trees as the content build packs them, read through the real
// loaders from the assembled package: each tree loads; the weapon grips cover every
// frame a holder can hold a weapon in (checked against actors.txt, so a renumbered or
// lengthened animation shows here); the overlay records load with their drawn images and
// filter by language; the HD settings are kept; the input tester's two schemes select
// and press buttons.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/archive/archive.h"
#include "foundation/data/datatree.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/random/random.h"
#include "foundation/text/name_hash.h"
#include "game/hd/hd.h"
#include "game/hd/overlays.h"
#include "media/input/input.h"
#include "media/input/monkey.h"
#include "tests/foundation/memory_environment.h"
#include "tests/support/test_support.h"
#include "tools/cartgen/cartgen.h"

namespace {

// Runs each test inside the built package: the fixture moves the process to the package folder,
// mounts its archives, and puts the process back afterwards. The tests then ask the loaders for
// trees by bare name and compare the result with a second source: the archive's entry table, the
// cartridge's actor list, name hashes, or the input slots. The overlay list, the tree cache, the
// mounted archives and the input slots are global state, so the tests depend on setup and teardown
// running in pairs.
class SampleTrees : public testing::Test {
protected:
  // The old working folder is saved before chdir, since TearDown needs it to return. The move
  // comes before pathsInit and archiveMount, neither of which is given a folder, and the pools and
  // the file lock are set up before the mount.
  void SetUp() override {
    char cwd[PATH_MAX] = "";
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    previous_ = cwd;
    ASSERT_EQ(chdir(PELLMORA_PACKAGE_DIR), 0) << PELLMORA_PACKAGE_DIR;
    filePoolInit();
    ASSERT_EQ(fileLockCreate(), 1);
    pathsInit();
    archivePoolInit();
    archiveEntryPoolInit();
    archiveMountRequestPoolInit();
    ASSERT_EQ(archiveMount(), 1) << "the trees are packed into AR_win32";
  }
  // Undoes the loading from the top down: overlay records, then cached trees, then the archives
  // they were read from, and the lock last. googletest also runs this after a fatal failure in
  // SetUp.
  void TearDown() override {
    overlaysClear();
    dataTreeCacheClear();
    archiveUnmountAll();
    fileLockRelease();
    ASSERT_EQ(chdir(previous_.c_str()), 0);
  }
  std::string previous_;
};

// A missing name turns node into null and the remaining names are skipped, so callers need a
// single null check for the whole chain. A null start also gives null, and an empty list gives
// back the start node.
const DataTreeNode* path(const DataTreeNode* node, std::initializer_list<const char*> names) {
  for (const char* n : names) node = node ? node->findChild(n) : nullptr;
  return node;
}

TEST_F(SampleTrees, EveryTreeLoadsFromThePackageNotAsALooseFile) {
  for (const char* name : {"ZANTWeaponFrames", "ROMHackerConfig", "Overlays", "Monkey"}) {
    SCOPED_TRACE(name);
    const std::string entry = std::string("Scripts\\") + name + ".eds";
    PackageArchive* archive = nullptr;
    char normalised[ARCHIVE_PATH_CHARS];
    std::snprintf(normalised, sizeof normalised, "%s", entry.c_str());
    pathNormalise(normalised);
    pathStripBase(normalised);
    // A successful dataTreeLoad alone would not show where the data came from, so the entry is
    // looked up in the mounted archives first, under the hash of its normalised path.
    EXPECT_NE(archiveFindEntry(nameHash(normalised), &archive), nullptr);
    const DataTreeNode* root = dataTreeLoad(name);
    ASSERT_NE(root, nullptr);
    EXPECT_GT(root->childCount(), 0);
  }
}

// The player animations a weapon stays in the hand through (a hit, a fall or a grab drops
// it; a punch becomes the weapon swing).
constexpr const char* kHeldAnims[] = {"idle", "walk", "jump", "jumpkick", "weapon", "throw", "pickup"};
// The count of four is also a factor in the frame total at the end of the grip test.
constexpr uint32_t kHolders[] = {1000, 2000, 2500, 3000};

TEST_F(SampleTrees, GripsCoverEveryFrameAHolderHoldsAWeaponIn) {
  const std::string file = std::string(PELLMORA_CARTRIDGE_DIR) + "/actors.txt";
  const std::vector<uint8_t> text = testsupport::readFileBytes(file);
  cartgen::ActorTable actors;
  std::string error;
  ASSERT_TRUE(cartgen::actorsParse(std::string(text.begin(), text.end()), file, actors, error)) << error;
  const DataTreeNode* grips = dataTreeLoad("ZANTWeaponFrames");
  ASSERT_NE(grips, nullptr);
  int32_t frames = 0;
  for (uint32_t holder : kHolders) {
    const std::string type = "type" + std::to_string(holder);
    const DataTreeNode* typeNode = grips->findChild(type.c_str());
    ASSERT_NE(typeNode, nullptr) << type;
    bool listed = false;
    // The holder must also be an art type in the cartridge's table, otherwise its grips would
    // belong to nobody.
    for (const cartgen::ActorArt& art : actors.arts) listed = listed || art.type == holder;
    EXPECT_TRUE(listed) << type << " is an art type of actors.txt";
    for (const char* animName : kHeldAnims) {
      const cartgen::ActorAnim* anim = nullptr;
      for (const cartgen::ActorAnim& a : actors.anims)
        if (a.name == animName) anim = &a;
      ASSERT_NE(anim, nullptr) << animName;
      // The key is built from the number in actors.txt, not from a constant, so renumbering an
      // animation there makes this lookup miss.
      const std::string animKey = "anim" + std::to_string(anim->number);
      const DataTreeNode* animNode = typeNode->findChild(animKey.c_str());
      ASSERT_NE(animNode, nullptr) << type << "/" << animKey << " (" << animName << ")";
      // Together with the loop below this rules out gaps and extras: with 3 frames, frame1 to
      // frame3 must exist and there is no room for a fourth child.
      EXPECT_EQ(animNode->childCount(), int32_t(anim->frames)) << type << "/" << animKey << ": one grip per frame";
      // Frame keys count from 1, so the last one is the frame count itself.
      for (uint32_t f = 1; f <= anim->frames; ++f) {
        const std::string key = "frame" + std::to_string(f);
        const DataTreeNode* pos = path(animNode, {key.c_str(), "pos"});
        ASSERT_NE(pos, nullptr) << type << "/" << animKey << "/" << key;
        ASSERT_EQ(pos->childCount(), 2);
        EXPECT_EQ(pos->child(0)->type, DATA_TREE_INT) << "the HD layer reads the hand as two integers";
        EXPECT_EQ(pos->child(1)->type, DATA_TREE_INT);
        ++frames;
      }
    }
  }
  // The seven held animations have 21 frames in all, which makes 84 for the four holders. This
  // fixed total also fails when actors.txt and the grips change together, which the checks above
  // would accept.
  EXPECT_EQ(frames, 4 * 21);
}

// The settings come back as hashes, so the expected names are hashed the same way, and their order
// in the array matters.
TEST_F(SampleTrees, TheHdSettingsAreKept) {
  hdLoadRomHackerConfig();
  int32_t hashes[3];
  hdRomHackerConfigHashes(hashes);
  EXPECT_EQ(hashes[0], nameHash("ZVWide"));
  EXPECT_EQ(hashes[1], nameHash("QuixExt"));
  EXPECT_EQ(hashes[2], nameHash("prog_tex_mult_color"));
}

// Copies the names in list order, so one vector comparison checks count, order and content.
std::vector<std::string> overlayNames() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < overlaysList().count; ++i) out.emplace_back(overlaysList().data[i].name);
  return out;
}

TEST_F(SampleTrees, OverlaysLoadTheirDrawnImagesOneRecordPerLanguageFilter) {
  const DataTreeNode* tree = dataTreeLoad("Overlays");
  ASSERT_NE(tree, nullptr);
  struct Row {
    int32_t language;
    std::vector<std::string> names;
  };
  const Row rows[] = {
      {0, {"TitleLogo", "PressStartEnglish"}},   // English
      {1, {"TitleLogo", "PressStartFrench"}},    // French
      {27, {"TitleLogo", "PressStartFrench"}},   // the other French
      {5, {"TitleLogo"}},                        // any other language: the unfiltered record
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.language);
    // The list is global, so it is emptied to keep one language's records out of the next row's
    // comparison.
    overlaysClear();
    overlaysLoadFromTree(tree, row.language);
    EXPECT_EQ(overlayNames(), row.names);
    for (int32_t i = 0; i < overlaysList().count; ++i) {
      const OverlayRecord& r = overlaysList().data[i];
      EXPECT_EQ(r.detection.width, r.detection.sizeW) << r.name << ": the image is drawn at its record's size";
      EXPECT_EQ(r.detection.height, r.detection.sizeH) << r.name;
      EXPECT_EQ(r.replacement.width, r.replacement.sizeW) << r.name;
      ASSERT_NE(r.detection.variants, nullptr);
    }
  }
}

TEST_F(SampleTrees, BothTesterSchemesSelectAndPressButtons) {
  ASSERT_EQ(monkeyInit(), 1);
  randomSeed(7);
  for (const char* scheme : {"Scheme_UI", "Scheme_InGame"}) {
    SCOPED_TRACE(scheme);
    ASSERT_EQ(monkeySelectScheme(scheme), 1);
    monkeyStartProgram();
    ASSERT_NE(monkeyActiveProgramSet(), nullptr);
    int32_t pressedFrames = 0;
    for (int f = 0; f < 60 * 30; ++f) {
      // Clearing every slot before the update means a press counts only if this frame's
      // monkeyUpdate set it; a value left from an earlier frame would inflate the count.
      std::memset(inputSlots.controls, 0, sizeof inputSlots.controls);
      monkeyUpdate(1.0f / 60.0f);
      bool any = false;
      for (int32_t c = 0; c < CONTROL_POINTER0_ACTIVE; ++c) any = any || inputSlots.controls[0][c] != 0.0f;
      // Adds one per frame however many controls are down. The run is 60 * 30 = 1800 frames, and
      // more than 60 of them need a press.
      pressedFrames += any;
    }
    EXPECT_GT(pressedFrames, 60) << "the tester plays for more than a second of 30";
  }
  // An unknown scheme name must be refused with 0, even while another scheme is selected.
  EXPECT_EQ(monkeySelectScheme("Scheme_Nope"), 0);
  monkeyShutdown();
}

} // namespace
