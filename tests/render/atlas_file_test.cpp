// Atlas images: the view of the writer's image, the signed descending search, and the
// corruption table.

#include <gtest/gtest.h>

#include <cstring>

#include "render/asset_name.h"
#include "render/atlas_file.h"
#include "render/atlas_file_writer.h"
#include "tests/render/file_samples.h"

namespace {

using filesamples::get32;
using filesamples::put32;

// Builds atlas images in memory with the writer and opens them with atlasFileView, first whole and
// then damaged. The good images show that every entry is found by its hash and that absent hashes
// are not. The AtlasCorrupt tests take one row of kAtlasRows each: its patch spoils a fresh image
// in one way, and the view must refuse it with the row's reason. The rules behind most rows are
// that offsets stay inside the file and that entries descend strictly by signed hash.
TEST(AtlasFile, EveryEntryIsFoundByItsHashOnEitherSideOfZero) {
  const AtlasWriterAtlas model = filesamples::atlasModel();
  const std::vector<uint8_t> image = filesamples::atlasImage(model);
  AtlasFileView v;
  char reason[160];
  ASSERT_EQ(atlasFileView(image.data(), image.size(), &v, reason, sizeof reason), 1) << reason;
  EXPECT_STREQ(v.baseName, "TexturesUI");
  EXPECT_EQ(v.pageCount, 3);
  ASSERT_EQ(v.entryCount, static_cast<int32_t>(model.entries.size()));
  EXPECT_EQ(get32(image, ATLAS_NAME_OFFSET_AT), ATLAS_NAME_AT);
  // The sample needs hashes of both signs, since signed and unsigned order differ only then: read
  // as unsigned, every negative hash would sort above the positive ones.
  int negatives = 0;
  for (const AtlasFileEntry& want : model.entries) {
    negatives += want.nameHash < 0;
    const int32_t index = atlasFileFindEntry(v, want.nameHash);
    ASSERT_GE(index, 0) << want.nameHash;
    const AtlasFileEntry e = atlasFileEntry(v, index);
    // Compares the whole record byte by byte, so a field that is shifted or converted on the way
    // also fails.
    EXPECT_EQ(std::memcmp(&e, &want, sizeof e), 0) << want.nameHash;
  }
  EXPECT_GT(negatives, 0) << "the sample must hold negative hashes";
  EXPECT_LT(negatives, v.entryCount) << "and positive ones";
  // Strictly greater, so two entries with an equal hash fail here as well.
  for (int32_t i = 1; i < v.entryCount; ++i) EXPECT_GT(atlasFileEntry(v, i - 1).nameHash, atlasFileEntry(v, i).nameHash);
  // INT32_MAX and INT32_MIN send the search to the two ends of the table, and 0, 1 and -1 to the
  // place where the sign changes.
  for (const int32_t absent : {0, 1, -1, INT32_MAX, INT32_MIN, nameHash("IM-None")}) EXPECT_EQ(atlasFileFindEntry(v, absent), -1) << absent;
}

TEST(AtlasFile, ZeroEntriesAnswerEverySearchWithNothing) {
  AtlasWriterAtlas model;
  model.baseName = "Empty";
  const std::vector<uint8_t> image = filesamples::atlasImage(model);
  AtlasFileView v;
  // A caller that wants no reason may pass null with size 0.
  ASSERT_EQ(atlasFileView(image.data(), image.size(), &v, nullptr, 0), 1);
  EXPECT_EQ(v.entryCount, 0);
  EXPECT_EQ(atlasFileFindEntry(v, nameHash("IM-Button")), -1);
  EXPECT_EQ(atlasFileFindEntry(v, 0), -1);
}

TEST(AtlasFile, WriterRefusesDuplicateHashesAndBadNames) {
  std::vector<uint8_t> image;
  std::string error;
  AtlasWriterAtlas a = filesamples::atlasModel();
  a.entries.push_back(filesamples::atlasEntry("im-button", 0, 1.0f)); // nameHash folds case
  EXPECT_FALSE(atlasWriterBuild(a, &image, &error));
  EXPECT_NE(error.find("two entries"), std::string::npos) << error;
  // The model is built anew for each case, so the only thing wrong with it is the change made
  // next.
  a = filesamples::atlasModel();
  a.baseName = "/TexturesUI";
  EXPECT_FALSE(atlasWriterBuild(a, &image, &error));
  a = filesamples::atlasModel();
  a.pageCount = ATLAS_MAX_PAGES + 1;
  EXPECT_FALSE(atlasWriterBuild(a, &image, &error));
}

using Patch = void (*)(std::vector<uint8_t>&);

// patch edits a good image in place, and may resize or replace it. reason is a fragment looked for
// anywhere in the message, so offsets and sizes printed around it do not matter.
struct CorruptRow {
  const char* name;
  Patch patch;
  const char* reason;
};

// Offset of the entry table, read from the image itself. Its slots are 4 bytes each, so adding 4
// gives the slot of entry 1 and adding 8 that of entry 2.
size_t tableAt(const std::vector<uint8_t>& m) { return get32(m, ATLAS_ENTRY_TABLE_AT); }

// A header whose base name is `name` (NUL-terminated unless cut) and no entries.
std::vector<uint8_t> headerWithName(const std::string& name, bool terminated) {
  // The zero fill provides the terminator when one is asked for, and an entry count of 0. Without
  // it, "TexturesUI" ends on the last byte of the image.
  std::vector<uint8_t> m(ATLAS_HEADER_BYTES + name.size() + (terminated ? 1 : 0), 0);
  for (size_t i = 0; i < name.size(); ++i) m[ATLAS_NAME_AT + i] = static_cast<uint8_t>(name[i]);
  // An empty table that starts right after the header is within bounds, which leaves the name to
  // decide the result.
  put32(m, ATLAS_ENTRY_TABLE_AT, ATLAS_HEADER_BYTES);
  return m;
}

class AtlasCorrupt : public ::testing::TestWithParam<CorruptRow> {};

TEST_P(AtlasCorrupt, IsRefusedWithItsReason) {
  std::vector<uint8_t> image = filesamples::atlasImage();
  GetParam().patch(image);
  AtlasFileView v;
  // Neither 7 nor "unset" is a result of the call, so the checks show that a refusal clears the
  // view and writes a reason.
  v.entryCount = 7;
  char reason[160] = "unset";
  EXPECT_EQ(atlasFileView(image.data(), image.size(), &v, reason, sizeof reason), 0);
  EXPECT_EQ(v.entryCount, 0);
  EXPECT_NE(std::strstr(reason, GetParam().reason), nullptr) << reason;
}

// Several values sit right at a limit. A table at size - 4 has room for one slot only, and an
// entry at size - ATLAS_ENTRY_BYTES + 1 ends one byte past the file. 0x7FFFFFFF slots of 4 bytes
// come to 0x1FFFFFFFC, more than 32 bits hold, so a 32-bit product would wrap. 0xFFFFFFFF is read
// as the signed value -1.
const CorruptRow kAtlasRows[] = {
    {"zero size", [](std::vector<uint8_t>& m) { m.clear(); }, "shorter than the atlas header"},
    {"truncated header", [](std::vector<uint8_t>& m) { m.erase(m.begin() + ATLAS_PAGE_COUNT_AT + 2, m.end()); }, "shorter than the atlas header"},
    {"truncated entries", [](std::vector<uint8_t>& m) { m.erase(m.end() - 4, m.end()); }, "runs past the end"},
    {"entry table past the end", [](std::vector<uint8_t>& m) { put32(m, ATLAS_ENTRY_TABLE_AT, static_cast<uint32_t>(m.size()) - 4); }, "entry table"},
    {"overflowing entry count", [](std::vector<uint8_t>& m) { put32(m, ATLAS_ENTRY_COUNT_AT, 0x7FFFFFFFu); }, "entry table"},
    {"negative entry count", [](std::vector<uint8_t>& m) { put32(m, ATLAS_ENTRY_COUNT_AT, 0xFFFFFFFFu); }, "entry count -1"},
    {"entry past the end", [](std::vector<uint8_t>& m) { put32(m, tableAt(m) + 4, static_cast<uint32_t>(m.size()) - ATLAS_ENTRY_BYTES + 1); }, "entry 1 at"},
    {"entry offset far past", [](std::vector<uint8_t>& m) { put32(m, tableAt(m), 0xFFFFFFF0u); }, "entry 0 at"},
    {"entries out of order", [](std::vector<uint8_t>& m) {
       // Swaps the slots of entries 2 and 3. Both offsets stay valid, so only the order check can
       // refuse the image.
       const uint32_t a = get32(m, tableAt(m) + 8), b = get32(m, tableAt(m) + 12);
       put32(m, tableAt(m) + 8, b);
       put32(m, tableAt(m) + 12, a);
     }, "is not below"},
    {"one entry listed twice", [](std::vector<uint8_t>& m) { put32(m, tableAt(m) + 4, get32(m, tableAt(m))); }, "is not below"},
    {"entries sorted ascending (unsigned order mistaken)", [](std::vector<uint8_t>& m) {
       const size_t t = tableAt(m);
       const int32_t n = static_cast<int32_t>(get32(m, ATLAS_ENTRY_COUNT_AT));
       // Reverses the table by swapping slots from both ends; with an odd count the middle slot
       // stays where it is.
       for (int32_t i = 0; i < n / 2; ++i) {
         const uint32_t a = get32(m, t + 4 * i), b = get32(m, t + 4 * (n - 1 - i));
         put32(m, t + 4 * i, b);
         put32(m, t + 4 * (n - 1 - i), a);
       }
     }, "is not below"},
    {"page count 257", [](std::vector<uint8_t>& m) { put32(m, ATLAS_PAGE_COUNT_AT, 257); }, "page count 257"},
    {"huge page count", [](std::vector<uint8_t>& m) { put32(m, ATLAS_PAGE_COUNT_AT, 0x7FFFFFFFu); }, "page count"},
    {"negative page count", [](std::vector<uint8_t>& m) { put32(m, ATLAS_PAGE_COUNT_AT, 0xFFFFFFFFu); }, "page count -1"},
    {"base name cut at the end of the file", [](std::vector<uint8_t>& m) { m = headerWithName("TexturesUI", false); }, "no terminator"},
    {"base name with ..", [](std::vector<uint8_t>& m) { std::memcpy(m.data() + ATLAS_NAME_AT, "..\\..", 5); }, "leaves its folder"},
    {"base name from the root", [](std::vector<uint8_t>& m) { m[ATLAS_NAME_AT] = '/'; }, "leaves its folder"},
    {"base name longer than a path", [](std::vector<uint8_t>& m) { m = headerWithName(std::string(740, 'n'), true); }, "does not fit"},
};

// Makes each row a test of its own, so one failing row does not hide the others.
INSTANTIATE_TEST_SUITE_P(Rows, AtlasCorrupt, ::testing::ValuesIn(kAtlasRows));

TEST(AtlasFile, LongestNameThatFitsIsTaken) {
  // Base folder (2) + "TexturesUI/" (11) + name + "_-2147483648" (12) + ".tga" (4) < 768.
  const size_t longest = ASSET_PATH_CHARS - 1 - ASSET_BASE_FOLDER_CHARS - 11 - ASSET_NUMBER_SUFFIX_CHARS - ASSET_EXTENSION_CHARS;
  // With the sizes above, 768 - 1 - 2 - 11 - 12 - 4 leaves 738 characters. That length must be
  // taken and 739 refused, which fixes the limit from both sides.
  for (const size_t length : {longest, longest + 1}) {
    const std::vector<uint8_t> m = headerWithName(std::string(length, 'n'), true);
    AtlasFileView v;
    EXPECT_EQ(atlasFileView(m.data(), m.size(), &v, nullptr, 0), length == longest ? 1 : 0) << length;
  }
}

} // namespace
