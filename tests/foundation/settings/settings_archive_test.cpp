// Project settings read as an archive entry: project.ini from a generated package in
// every coding (preloaded or from the data file), the loose-file fallback, and reads that
// must fail without leaving an entry or a file open.
// Still wanted: project.ini inside a nested package once nested data can be preloaded.
#include "tests/foundation/archive/archive_fixture.h"

#include <unistd.h>

#include <functional>

#include "foundation/settings/settings.h"

using namespace archivetest;

namespace {

const char kPackedIni[] = "// tuned values\r\n"
                          "RANDOM_SEED 1234\r\n"
                          "fixed_dt 1\r\n"
                          "SCALE 0.5\r\n"
                          "TITLE \"Two  words\"\r\n";
// What a loose project.ini beside the package says: never read while the package holds one.
const char kLooseIni[] = "RANDOM_SEED 9\nLOOSE 1\n";

std::vector<uint8_t> bytesOfText(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

class SettingsArchive : public ArchiveTest {
public:
  void SetUp() override {
    ArchiveTest::SetUp();
    ASSERT_EQ(settingsInit(), 1);
    settingsSetReadHook(nullptr);
  }
  void TearDown() override {
    settingsShutdown();
    ArchiveTest::TearDown();
  }
  // The fixture's entries and project.ini holding ini.
  static std::vector<ArchiveWriterItem> itemsWith(const std::vector<uint8_t>& ini, bool compress, bool encrypt) {
    std::vector<ArchiveWriterItem> items = fixtureItems();
    items.push_back(item("project.ini", ini, compress, encrypt));
    return items;
  }
  // Loads, parses and forgets ".\project.ini", checking that the entry owns the text
  // (open, its file closed) until it is forgotten.
  void loadAndParse() {
    ASSERT_EQ(settingsLoadFile(".\\project.ini"), 1);
    EXPECT_EQ(archiveEntriesUsed(), 1) << "the entry owns the text until it is forgotten";
    EXPECT_EQ(fileRecordsUsed(), 0) << "the entry's file is closed once it is read";
    EXPECT_EQ(settingsParse(), 1);
    settingsForgetText();
    EXPECT_EQ(archiveEntriesUsed(), 0) << "forgetting the text closes the entry";
  }
};

void expectPackedValues() {
  ASSERT_EQ(settingsUsedCount(), 4);
  EXPECT_EQ(settingsGetInt("RANDOM_SEED", 0), 1234);
  ASSERT_NE(settingsFind("FIXED_DT"), nullptr);
  EXPECT_EQ(settingsFind("FIXED_DT")->numberKind, SETTINGS_NUMBER_INT);
  EXPECT_FLOAT_EQ(settingsGetFloat("SCALE", 0.0f), 0.5f);
  EXPECT_STREQ(settingsGetText("TITLE", ""), "Two  words");
  EXPECT_EQ(settingsFind("LOOSE"), nullptr) << "the loose file was read instead of the package";
}

// [SECTION] From the package

struct PackedCase {
  const char* name;
  bool compress;
  bool encrypt;
  bool preload;
};
void PrintTo(const PackedCase& c, std::ostream* os) { *os << c.name; }

class SettingsPacked : public SettingsArchive, public ::testing::WithParamInterface<PackedCase> {};

TEST_P(SettingsPacked, ProjectIniComesFromThePackage) {
  const PackedCase& c = GetParam();
  pack(itemsWith(bytesOfText(kPackedIni), c.compress, c.encrypt));
  testsupport::ScopedWorkingFolder inside(dir);
  ASSERT_TRUE(inside.ok());
  writeFile("project.ini", bytesOfText(kLooseIni));
  ASSERT_EQ(mount(c.preload), 1);
  ASSERT_EQ(archiveExists(".\\project.ini"), 1);
  loadAndParse();
  expectPackedValues();
}

const PackedCase kPacked[] = {
    {"PlainPreloaded", false, false, true},      {"PlainFromDataFile", false, false, false},
    {"CompressedPreloaded", true, false, true},  {"EncryptedFromDataFile", false, true, false},
    {"BothPreloaded", true, true, true},         {"BothFromDataFile", true, true, false},
};

INSTANTIATE_TEST_SUITE_P(Table, SettingsPacked, ::testing::ValuesIn(kPacked),
                         [](const ::testing::TestParamInfo<PackedCase>& i) { return std::string(i.param.name); });

// [SECTION] Loose-file fallback

class SettingsLoose : public SettingsArchive, public ::testing::WithParamInterface<bool> {};

TEST_P(SettingsLoose, LooseFileStandsInWhenNoPackageHoldsIt) {
  const bool mounted = GetParam();
  if (mounted) {
    pack(fixtureItems());
    ASSERT_EQ(mount(true), 1);
  }
  testsupport::ScopedWorkingFolder inside(dir);
  ASSERT_TRUE(inside.ok());
  writeFile("project.ini", bytesOfText(kLooseIni));
  loadAndParse();
  EXPECT_EQ(settingsGetInt("RANDOM_SEED", 0), 9);
  EXPECT_EQ(settingsGetInt("LOOSE", 0), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsLoose, ::testing::Bool(),
                         [](const auto& i) { return i.param ? "packageWithoutIt" : "noPackage"; });

// [SECTION] Failed reads

struct FailCase {
  const char* name;
  bool packed;            // the package holds project.ini (kPackedIni unless empty)
  bool empty;             // ... with no bytes
  bool compress, encrypt; // its coding
  const char* loose;      // a loose project.ini in the folder, or null
  std::function<void(ArchiveWriterOutput&)> damage; // applied to the built pair
  const char* password = nullptr;                    // mounted with another password
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

// Flips a byte inside project.ini's stored bytes.
void damageStoredIni(ArchiveWriterOutput& a) {
  std::vector<ArchiveListing> rows;
  std::string error;
  ASSERT_TRUE(archiveWriterList(a.toc, &rows, &error)) << error;
  for (const ArchiveListing& row : rows) {
    if (row.nameHash != nameHash("project.ini")) continue;
    ASSERT_GT(row.info.compressedSize, 4u);
    a.data[row.info.dataOffset + 3] ^= 0x5A;
    return;
  }
  FAIL() << "project.ini not in the table";
}

class SettingsReadFails : public SettingsArchive, public ::testing::WithParamInterface<FailCase> {};

TEST_P(SettingsReadFails, NoSettingsAndNothingLeftOpen) {
  const FailCase& c = GetParam();
  if (c.packed) {
    const std::vector<uint8_t> ini = c.empty ? std::vector<uint8_t>{} : bytesOfText(kPackedIni);
    std::string error;
    ASSERT_TRUE(archiveWriterBuild(itemsWith(ini, c.compress, c.encrypt), kPassword, &built, &error)) << error;
    if (c.damage) c.damage(built);
    save();
  }
  testsupport::ScopedWorkingFolder inside(dir);
  ASSERT_TRUE(inside.ok());
  if (c.loose) writeFile("project.ini", bytesOfText(c.loose));
  if (c.password) archiveSetPassword(c.password);
  if (c.packed) {
    ASSERT_EQ(mount(true), 1);
  }
  EXPECT_EQ(settingsLoadFile(".\\project.ini"), 0);
  EXPECT_EQ(archiveEntriesUsed(), 0) << "a failed load leaves no entry open";
  EXPECT_EQ(fileRecordsUsed(), 0);
  EXPECT_EQ(settingsParse(), 1) << "no text: nothing to read";
  EXPECT_EQ(settingsUsedCount(), 0);
}

const FailCase kFails[] = {
    // The package's empty entry is the file: the loose one beside it is not consulted.
    {"EmptyEntryShadowsLooseFile", true, true, false, false, kLooseIni, nullptr},
    {"WrongPassword", true, false, true, true, kLooseIni, nullptr, "Wrong-Pw-99"},
    {"DamagedCompressedStream", true, false, true, false, kLooseIni, damageStoredIni},
    {"NoEntryNoFile", false, false, false, false, nullptr, nullptr},
    {"EmptyLooseFile", false, false, false, false, "", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Table, SettingsReadFails, ::testing::ValuesIn(kFails),
                         [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

// [SECTION] Entry lifetime

TEST_F(SettingsArchive, ReloadAndShutdownCloseTheEntry) {
  pack(itemsWith(bytesOfText(kPackedIni), false, false));
  ASSERT_EQ(mount(false), 1);
  ASSERT_EQ(settingsLoadFile(".\\project.ini"), 1);
  ASSERT_EQ(settingsLoadFile(".\\project.ini"), 1);
  EXPECT_EQ(archiveEntriesUsed(), 1) << "a second load closes the first entry";
  EXPECT_EQ(settingsLoadFile(".\\absent.ini"), 0);
  EXPECT_EQ(archiveEntriesUsed(), 0) << "a failed load still drops the earlier text";
  ASSERT_EQ(settingsLoadFile(".\\project.ini"), 1);
  settingsShutdown();
  EXPECT_EQ(archiveEntriesUsed(), 0) << "shut-down closes the entry";
  ASSERT_EQ(settingsInit(), 1);
}

} // namespace
