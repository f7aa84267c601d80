// The language choice and the save folder, called directly with settings from text:
// the LANG table, the UTF-8 save folder under a non-Latin data folder (a file written
// through it reads back), and the folders that are kept at ".\SAVEDATA\".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/settings/settings.h"
#include "foundation/text/text.h"
#include "game/app/app_internal.h"
#include "game/app/language.h"
#include "platform/fatal.h"
#include "platform/file.h"
#include "platform/store/store.h"
#include "tests/game/app_run_fixture.h"

namespace {

namespace fs = std::filesystem;
using apprun::ScopedEnv;

// Feeds settings text, environment variables and a store client into the language choice and the
// save-folder set-up, then checks the global state these leave and the folders on disk. The
// fixture starts memory, file locks, settings and paths in that order, gives the test a scratch
// folder, and takes it down again afterwards. Its settings helper must run before the call under
// test, because the choice and the set-up read the parsed settings. Three tables build on it: LANG
// codes, the client's language, and the cases where the save folder stays beside the program.
class LanguageAndSaveFolder : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(memStartUp(32u << 20, 1u << 20), 1);
    ASSERT_EQ(fileLockCreate(), 1);
    fileSetRetrySleep([](uint32_t) {});
    ASSERT_EQ(settingsInit(), 1);
    pathsInit();
    root_ = testsupport::makeScratchDir("save-folder");
    // With an empty root, the tests' root_ + "/data" would become "/data" at the top of the file
    // system, so the test stops here.
    ASSERT_FALSE(root_.empty());
  }
  // Goes back through SetUp with memory last. GoogleTest runs it even when an assertion in SetUp
  // stopped the test early.
  void TearDown() override {
    settingsShutdown();
    fileSetRetrySleep(nullptr);
    fileLockRelease();
    memShutDown();
    std::error_code ec;
    // The error_code form does not throw on a file system error, so a failed clean-up does not
    // fail the test.
    fs::remove_all(root_, ec);
  }
  // Replaces the settings, and may be called more than once in a test. The text is kept in text_
  // because settingsSetText gets only a pointer and a length, and the argument is often a
  // temporary that dies with the caller's statement.
  void settings(const std::string& text) {
    text_ = text;
    settingsInit();
    settingsSetText(text_.data(), text_.size());
    settingsParse();
  }
  std::string root_;
  std::string text_;
};

// chosen and stored differ for an unknown code: "LANG xx" makes the choice -1, while start-up
// stores 0 and uses the eng folder.
struct LanguageRow {
  const char* ini;
  int32_t chosen;     // appChooseLanguage
  int32_t stored;     // the language index start-up keeps
  const char* folder; // the language folder
};

class LanguageTable : public LanguageAndSaveFolder, public testing::WithParamInterface<LanguageRow> {};

TEST_P(LanguageTable, CodeGivesIndexAndFolder) {
  const LanguageRow& row = GetParam();
  settings(row.ini);
  EXPECT_EQ(appChooseLanguage(), row.chosen);
  pathsSetLanguageHook(appChooseLanguage);
  pathsSetLanguageFolder();
  appStoreLanguageIndex();
  // The hook comes out before the checks so that it is not left set for a later test; the index
  // and the folder must stand without it.
  pathsSetLanguageHook(nullptr);
  EXPECT_EQ(appLanguageIndex, row.stored);
  EXPECT_STREQ(pathsLanguageFolder(), row.folder);
}

// Case does not matter: FRA gives 1 and Ger gives 2, with the folder in lower case. A missing LANG
// is not an unknown one: it gives 0, not -1.
INSTANTIATE_TEST_SUITE_P(Codes, LanguageTable,
                         testing::Values(LanguageRow{"LANG FRA\n", 1, 1, ".\\Lang\\fra\\"},
                                         LanguageRow{"LANG frc\n", 27, 27, ".\\Lang\\frc\\"},
                                         LanguageRow{"LANG eng\n", 0, 0, ".\\Lang\\eng\\"},
                                         LanguageRow{"LANG Ger\n", 2, 2, ".\\Lang\\ger\\"},
                                         LanguageRow{"LANG xx\n", -1, 0, ".\\Lang\\eng\\"},
                                         // The code must match whole: a prefix is no code.
                                         LanguageRow{"LANG fr\n", -1, 0, ".\\Lang\\eng\\"},
                                         LanguageRow{"LANG fraa\n", -1, 0, ".\\Lang\\eng\\"},
                                         // The environment's LANG (the locale) is another thing.
                                         LanguageRow{"OTHER 1\n", 0, 0, ".\\Lang\\eng\\"},
                                         LanguageRow{"", 0, 0, ".\\Lang\\eng\\"}));

// Without LANG the store client's game language decides: only "french" is not English,
// and a client without its apps interface (or none at all) answers English.
struct StoreLanguageRow {
  // When false, storeInit is skipped and the row's interfaces and language are not used.
  bool storeUp;
  uint32_t interfaces;
  const char* language;
  int32_t chosen;
};

class StoreLanguage : public LanguageAndSaveFolder, public testing::WithParamInterface<StoreLanguageRow> {};

TEST_P(StoreLanguage, ClientLanguageChoosesWhenNoSettingDoes) {
  const StoreLanguageRow& row = GetParam();
  if (row.storeUp) {
    StoreConfig config;
    storeConfigDefaults(&config);
    config.databasePath = ":memory:";
    config.interfaces = row.interfaces;
    config.language = row.language;
    ASSERT_EQ(storeInit(&config), 1);
  }
  settings("");
  EXPECT_EQ(appChooseLanguage(), row.chosen);
  // Asked again in each row: 2 must come out whether the client alone gave 1, gave 0 or was never
  // started.
  settings("LANG ger\n");
  EXPECT_EQ(appChooseLanguage(), 2) << "the setting wins over the client";
  storeShutdown();
}

// "german" from the client gives 0, although the setting "LANG ger" gives 2: the client's word is
// not looked up in the LANG table.
INSTANTIATE_TEST_SUITE_P(Client, StoreLanguage,
                         testing::Values(StoreLanguageRow{true, STORE_INTERFACE_ALL, "french", 1},
                                         StoreLanguageRow{true, STORE_INTERFACE_ALL, "english", 0},
                                         StoreLanguageRow{true, STORE_INTERFACE_ALL, "german", 0},
                                         StoreLanguageRow{true, STORE_INTERFACE_ALL & ~STORE_INTERFACE_APPS, "french", 0},
                                         StoreLanguageRow{false, 0, "french", 0}));

// Read as the setting, "fr_FR.UTF-8" would be an unknown code and give -1, as "LANG xx" does. The
// 0 shows that the variable is not consulted.
TEST_F(LanguageAndSaveFolder, TheLocaleVariableIsNotTheLanguageSetting) {
  ScopedEnv locale("LANG", "fr_FR.UTF-8");
  settings("");
  EXPECT_EQ(appChooseLanguage(), 0);
}

TEST_F(LanguageAndSaveFolder, NonLatinDataFolderGivesOneFolderInBothForms) {
  const std::string data = root_ + "/Данные データ ünï 😀";
  fs::create_directories(data);
  ScopedEnv env("XDG_DATA_HOME", data.c_str());
  settings("");
  appInitSaveFolder();

  // Both forms name the same folder: the UTF-8 one is exactly the UTF-16 one converted.
  char converted[PATHS_TEXT_CHARS * 3];
  // Three bytes per UTF-16 unit are enough: a single unit needs at most 3 in UTF-8, and a
  // surrogate pair such as the emoji needs 4 for its two units.
  textWideToUtf8(profileSaveFolder.wide, converted, sizeof converted);
  EXPECT_STREQ(profileSaveFolder.narrow, converted);
  char16_t engineFolder[PATHS_TEXT_CHARS];
  wideCopyBounded(engineFolder, pathsSaveFolder());
  EXPECT_EQ(wideCompare(engineFolder, profileSaveFolder.wide), 0) << "the engine's save folder is the same";

  std::string expected = data + "/Yurn/Pellmora/";
  // The folder text has backslashes throughout, even in the part that came from root_, yet it must
  // name the directory found below with forward slashes.
  for (char& c : expected)
    if (c == '/') c = '\\';
  EXPECT_EQ(std::string(profileSaveFolder.narrow), expected);
  EXPECT_TRUE(fs::is_directory(data + "/Yurn/Pellmora"));

  // The profile tasks write through the 8-bit path.
  const std::string file = std::string(profileSaveFolder.narrow) + "USR-DATA";
  // sizeof counts the closing zero, so 14 bytes are written and the text read back ends by itself.
  const char payload[] = "profile bytes";
  ASSERT_EQ(fileWriteWhole(file.c_str(), payload, sizeof payload), FILE_OK);
  FileRecord* record = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(fileOpen(file.c_str(), &size, &record), FILE_OK);
  // The read below puts size bytes into back, so a larger size must stop the test here.
  ASSERT_EQ(size, sizeof payload);
  char back[sizeof payload] = {};
  EXPECT_EQ(fileReadWait(record, 0, size, back), FILE_OK);
  fileClose(record);
  EXPECT_STREQ(back, payload);
  // On a system where a backslash is an ordinary character, an unconverted path would make an
  // oddly named file elsewhere; this finds the file in the real directory.
  EXPECT_TRUE(fs::exists(data + "/Yurn/Pellmora/USR-DATA"));
}

struct KeptRow {
  const char* name;
  const char* ini;
  bool noHome;        // HOME and XDG_DATA_HOME unset
  size_t dataLength;  // 0: a short data folder; else an absolute one this long
  bool saysWhy;       // one line on stderr
};

class KeptFolder : public LanguageAndSaveFolder, public testing::WithParamInterface<KeptRow> {};

TEST_P(KeptFolder, StaysBesideTheProgram) {
  const KeptRow& row = GetParam();
  std::string data = root_ + "/data";
  if (row.dataLength) {
    // The padding counts root_ too, up to 760 characters in total. The 15 of "/Yurn/Pellmora/"
    // then make 775. The long directory is not created here.
    data += "/";
    while (data.size() < row.dataLength) data += "d";
  }
  ScopedEnv dataEnv("XDG_DATA_HOME", row.noHome ? nullptr : data.c_str());
  // HOME gets the value it already has unless the row wants it unset.
  ScopedEnv home("HOME", row.noHome ? nullptr : std::getenv("HOME"));
  settings(row.ini);
  // The capture spans only the one call, so the newlines counted below are its own.
  testing::internal::CaptureStderr();
  appInitSaveFolder();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_STREQ(profileSaveFolder.narrow, ".\\SAVEDATA\\");
  EXPECT_EQ(profileSaveFolder.wide[0], u'.');
  EXPECT_EQ(wideCompare(pathsSaveFolder(), u".\\SAVEDATA\\"), 0);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), row.saysWhy ? 1 : 0) << err;
  EXPECT_FALSE(fs::exists(root_ + "/data/Yurn"));
}

// built_assets is silent because the setting asks for this folder; the other two rows fall back to
// it and must say so in one line.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeptFolder,
    testing::Values(KeptRow{"built_assets", "USE_BUILT_ASSETS_FOR_SAVE_GAME 1\n", false, 0, false},
                    KeptRow{"no_user_folder", "", true, 0, true},
                    // 767 units with "/Yurn/Pellmora/" would be cut into another folder.
                    KeptRow{"too_long", "", false, 760, true}),
    [](const testing::TestParamInfo<KeptRow>& i) { return std::string(i.param.name); });

// The value counts, not the mere presence of the setting: with 0 the folder is made under the data
// folder, as without the setting.
TEST_F(LanguageAndSaveFolder, BuiltAssetsZeroIsNoBuiltAssets) {
  const std::string data = root_ + "/data";
  fs::create_directories(data);
  ScopedEnv env("XDG_DATA_HOME", data.c_str());
  settings("USE_BUILT_ASSETS_FOR_SAVE_GAME 0\n");
  appInitSaveFolder();
  EXPECT_TRUE(fs::is_directory(data + "/Yurn/Pellmora"));
}

} // namespace
