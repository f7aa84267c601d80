// The project's own heaps under a whole workload: this binary links the foundation on the
// real heaps (under the address sanitizer: a build without the system-heap backend, whose
// allocator poisons its free areas and tags) and the global operator new, and its main
// brings memory up with the game's arena sizes before GoogleTest starts. So every block
// GoogleTest, the containers and the tests make comes from heap 3 while the console boots
// a test program through its host entries and the engine's services run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "emulator/console/emu.h"
#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"
#include "foundation/archive/archive_writer.h"
#include "foundation/concurrency/jobs.h"
#include "foundation/concurrency/jobs_internal.h"
#include "foundation/concurrency/lock.h"
#include "foundation/data/datatree.h"
#include "foundation/data/datatree_writer.h"
#include "foundation/data/loc.h"
#include "foundation/data/loc_internal.h"
#include "foundation/data/loc_writer.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/allocator.h"
#include "foundation/memory/heap_internal.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/string.h"
#include "platform/io_internal.h"
#include "tests/support/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoisoning = true;
#else
constexpr bool kPoisoning = false;
#endif

namespace {

bool inHeapThree(const void* p) {
  const auto* begin = static_cast<const char*>(heapSystemFastBlock());
  const auto* at = static_cast<const char*>(p);
  return begin && at >= begin && at < begin + heapSystemFastBytes();
}

int32_t usedChunks(int32_t heap) {
  HeapStats s{};
  heapGetStats(heap, &s);
  return s.usedChunks;
}

void putWord(std::vector<uint8_t>& rom, size_t at, uint16_t word) {
  rom[at] = static_cast<uint8_t>(word >> 8);
  rom[at + 1] = static_cast<uint8_t>(word);
}
void putLong(std::vector<uint8_t>& rom, size_t at, uint32_t value) {
  putWord(rom, at, static_cast<uint16_t>(value >> 16));
  putWord(rom, at + 2, static_cast<uint16_t>(value));
}

// A 1 KiB cartridge image (big-endian words as stored): stack at 0xFFFE00, reset at 0x200,
// every other vector to a `bra.s *` at 0x210. It writes 0x600D to 0xFF0000 and then counts
// loop passes in the word at 0xFF0002, interrupts masked.
std::vector<uint8_t> countingRom() {
  std::vector<uint8_t> rom(0x400, 0);
  putLong(rom, 0, 0x00FFFE00u);
  putLong(rom, 4, 0x00000200u);
  for (size_t v = 2; v < 64; ++v) putLong(rom, v * 4, 0x00000210u);
  std::memcpy(&rom[0x100], "16-BIT TEST HEAP", 16);
  std::memcpy(&rom[0x1F0], "JUE", 3);
  const uint16_t code[] = {
      0x33FC, 0x600D, 0x00FF, 0x0000, // 0x200 move.w #0x600D,0xFF0000
      0x5279, 0x00FF, 0x0002,         // 0x208 addq.w #1,0xFF0002
      0x60F8,                         // 0x20E bra.s 0x208
      0x60FE,                         // 0x210 bra.s * (any exception)
  };
  for (size_t i = 0; i < sizeof code / sizeof code[0]; ++i) putWord(rom, 0x200 + 2 * i, code[i]);
  return rom;
}

// The emulated word at an even work-RAM address (host-order words).
uint16_t ramWord(uint32_t address) {
  uint16_t w;
  std::memcpy(&w, emu::emuGetWorkRam() + (address & 0xFFFF), 2);
  return w;
}

TEST(RealHeaps, TheMachineBootsWithEveryHostBufferOnHeapThree) {
  ASSERT_NE(heapSystemFastBlock(), nullptr);
  const int32_t before = usedChunks(HEAP_SYSTEM_FAST);
  {
    // Exactly the sizes the host entries ask for: a write past either buffer lands in
    // the next chunk's poisoned tags.
    std::vector<uint8_t> rom = countingRom();
    std::vector<uint8_t> frame(emu::EMU_FRAME_BUFFER_BYTES);
    std::vector<int16_t> samples(emu::EMU_SAMPLE_BUFFER_BYTES / 2);
    ASSERT_TRUE(inHeapThree(rom.data()) && inHeapThree(frame.data()) && inHeapThree(samples.data()));
    emu::EmuInitArgs args{0, frame.data(), samples.data(), rom.data(), static_cast<int32_t>(rom.size())};
    emu::emuLoadRom(&args);
    ASSERT_TRUE(emu::emuIsRunning());
    std::vector<std::vector<uint8_t>> snapshots;
    int32_t width = 0, height = 0, count = 0, total = 0;
    for (int f = 0; f < 120; ++f) {
      emu::emuRunFrame(&width, &height, &count);
      total += count;
      if (f % 20 == 0) snapshots.emplace_back(emu::emuGetWorkRam(), emu::emuGetWorkRam() + 16);
    }
    EXPECT_EQ(ramWord(0xFF0000), 0x600D) << "the program ran";
    EXPECT_NE(ramWord(0xFF0002), 0) << "and went on running";
    EXPECT_GT(total, 120 * 700) << "each frame delivered its samples";
    EXPECT_NE(snapshots.front(), snapshots.back());
    emu::emuStop();
  }
  EXPECT_EQ(usedChunks(HEAP_SYSTEM_FAST), before) << "every block went back";
}

// Workers, jobs, the package archive (plain, compressed, encrypted entries), a data tree,
// a string table and the string classes: all of it on heaps 3, 4 and 7.
struct SumTask {
  const std::vector<uint32_t>* values;
  size_t begin, end;
  uint64_t sum;
};
void sumSplit(void* context, Job* job) {
  auto* tasks = static_cast<std::vector<SumTask>*>(context);
  for (SumTask& t : *tasks) jobSubmitTask(job, &t);
}
void sumExecute(void* data) {
  auto* t = static_cast<SumTask*>(data);
  for (size_t i = t->begin; i < t->end; ++i) t->sum += (*t->values)[i];
}

void runEngineServices() {
  const std::string dir = testsupport::makeScratchDir("realheaps");
  ASSERT_FALSE(dir.empty());
  {
    workersSetCountOverride(4);
    ASSERT_EQ(jobSystemInit(), 1);
    ASSERT_EQ(jobRegisterType(5, JobType{sumSplit, sumExecute, nullptr}), 1);
    std::vector<uint32_t> values(100000);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint32_t>(i * 7);
    std::vector<SumTask> tasks;
    for (size_t at = 0; at < values.size(); at += 5000) tasks.push_back({&values, at, at + 5000, 0});
    Job* job = nullptr;
    ASSERT_EQ(jobCreate(5, &tasks, &job), 1);
    ASSERT_EQ(jobWait(job), 1);
    uint64_t sum = 0;
    for (const SumTask& t : tasks) sum += t.sum;
    EXPECT_EQ(sum, 7ull * (99999ull * 100000ull / 2));
    jobSystemShutdown();
    workersSetCountOverride(0);

    // The package: built by the writer, mounted from the scratch folder, read preloaded.
    std::vector<uint8_t> tree, lang;
    std::string error;
    ASSERT_TRUE(edsWriterCompileText("Mode group\n  Lives int 3\n  Name text \"Stage\"\n", &tree, &error)) << error;
    ASSERT_TRUE(langWriterCompileText("TITLE=Pellmora\nGREETING=Hello, %s!\n", &lang, &error)) << error;
    std::vector<ArchiveWriterItem> items(3);
    items[0] = {"Scripts\\Mode.eds", tree, true, false};
    items[1] = {"Lang\\eng\\Strings\\Win32.lang", lang, false, true};
    items[2] = {"ROMs\\Big.bin", std::vector<uint8_t>(300000, 0x5A), true, true};
    ArchiveWriterOutput pair;
    ASSERT_TRUE(archiveWriterBuild(items, "RealHeaps-1", &pair, &error)) << error;
    ASSERT_TRUE(archiveWriterSave(pair, dir + "/" + ARCHIVE_FILE_STEM, &error)) << error;

    filePoolInit();
    ASSERT_EQ(fileLockCreate(), 1);
    pathsInit();
    archivePoolInit();
    archiveEntryPoolInit();
    archiveMountRequestPoolInit();
    archiveSetPassword("RealHeaps-1");
    platformIoSetExecutor(PLATFORM_IO_THREAD);
    ASSERT_EQ(archiveMountFolder((dir + "/").c_str()), 1);
    ASSERT_EQ(archivePreloadData(nameHash("AR")), 1);
    for (const ArchiveWriterItem& it : items) {
      ArchiveOpenEntry* e = archiveReadWholeEntry(it.name.c_str());
      ASSERT_NE(e, nullptr) << it.name;
      EXPECT_EQ(std::memcmp(e->data, it.content.data(), it.content.size()), 0) << it.name;
      EXPECT_EQ(archiveCloseEntry(e), ARCHIVE_CLOSED);
    }
    DataTreeNode* root = dataTreeLoadFile("Mode", 1);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->findChild("Mode")->findChild("Lives")->number, 3);
    EXPECT_TRUE(root->findChild("Mode")->getChildString("Name").equals("Stage"));
    dataTreeNodeDestroy(root);
    locTablesInit();
    ASSERT_EQ(locRegisterTable("Win32", lang.data(), static_cast<uint32_t>(lang.size()), nullptr), 1);
    char16_t text[LOC_TEXT_UNITS];
    ASSERT_EQ(locFormatText(text, nameHash("GREETING"), u"you"), 1);
    EXPECT_EQ(std::u16string(text), u"Hello, you!");
    locResetTables(nullptr);

    StringW w(u"frame ");
    for (int i = 0; i < 200; ++i) w.appendInt(i);
    String s("x");
    for (int i = 0; i < 12; ++i) s.append(s);
    EXPECT_EQ(s.length, 4096);

    archiveUnloadData(nameHash("AR"));
    archiveUnmountToc(nameHash("AR"));
    archiveSetPassword(nullptr);
    EXPECT_EQ(archiveEntriesUsed(), 0);
    EXPECT_EQ(fileRecordsUsed(), 0);
    fileLockRelease();
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// The first run also makes what lives until the process ends (the I/O thread and the
// completion queues); a second run must leave the heaps exactly as the first did.
TEST(RealHeaps, EngineServicesRunAndGiveEveryBlockBack) {
  runEngineServices();
  if (HasFatalFailure()) return;
  const int32_t after = usedChunks(HEAP_SYSTEM_FAST);
  const int32_t audioAfter = usedChunks(HEAP_AUDIO);
  runEngineServices();
  EXPECT_EQ(usedChunks(HEAP_SYSTEM_FAST), after) << "a second run kept blocks";
  EXPECT_EQ(usedChunks(HEAP_AUDIO), audioAfter);
}

// A block used after it went back to its heap is reported by the address sanitizer at the
// access, in heap 4 (an alias of heap 3) as in the audio heap.
TEST(RealHeapsDeathTest, UseAfterFreeOfAHeapBlockIsReported) {
  if (!kPoisoning) GTEST_SKIP() << "only the address sanitizer sees the poisoned block";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int32_t heap : {HEAP_SYSTEM_SLOW, HEAP_AUDIO}) {
    SCOPED_TRACE(heap);
    EXPECT_DEATH(
        {
          auto* p = static_cast<volatile uint8_t*>(heapAlloc(heap, 48));
          heapFree(heap, const_cast<uint8_t*>(p));
          p[7] = 1;
        },
        "use-after-poison");
  }
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile uint8_t*>(heapAlloc(HEAP_SYSTEM_SLOW, 48));
        p[48] = 1; // one past the end: the slack after the block
      },
      "use-after-poison");
}

} // namespace

int main(int argc, char** argv) {
  if (!memStartUp(HEAP_GAME_ARENA_BYTES, HEAP_GAME_AUDIO_BYTES)) return 2;
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // Memory stays up until the process ends: GoogleTest's objects made during the run
  // live in heap 3 and are destroyed at exit.
  return result;
}
