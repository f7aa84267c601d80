// The global operator new/delete replacement. This binary links the replacement, and its
// main brings memory up before GoogleTest starts (and makes one object before that).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "foundation/memory/allocator.h"
#include "foundation/memory/heap_internal.h"
#include "platform/fatal.h"

namespace {

constexpr size_t kArena = 32u << 20;
constexpr size_t kAudio = 1u << 20;

#if defined(PELLMORA_SYSTEM_HEAP) && PELLMORA_SYSTEM_HEAP
constexpr bool kReplaced = false;
#else
constexpr bool kReplaced = true;
#endif

int* g_madeBeforeStartUp = nullptr;

#define REQUIRE_REPLACEMENT() \
  if (!kReplaced) GTEST_SKIP() << "sanitizer builds keep the system operator new"

bool inHeapThree(const void* p) {
  const auto* begin = static_cast<const char*>(heapSystemFastBlock());
  const auto* at = static_cast<const char*>(p);
  return begin && at >= begin && at < begin + heapSystemFastBytes();
}

int32_t heapThreeChunks() {
  HeapStats s{};
  heapGetStats(HEAP_SYSTEM_FAST, &s);
  return s.usedChunks;
}

// Keeps the optimiser from pairing away a new and its delete.
template <typename T>
T* escape(T* p) {
  asm volatile("" : : "r"(p) : "memory");
  return p;
}

TEST(GlobalNew, AfterStartUpEveryFormLandsInHeapThree) {
  REQUIRE_REPLACEMENT();
  const int32_t before = heapThreeChunks();
  struct alignas(64) Wide {
    char bytes[64];
  };
  int* one = escape(new int(5));
  int* many = escape(new int[100]);
  Wide* wide = escape(new Wide);
  int* quiet = escape(new (std::nothrow) int);
  for (const void* p : {static_cast<const void*>(one), static_cast<const void*>(many), static_cast<const void*>(wide),
                        static_cast<const void*>(quiet)})
    EXPECT_TRUE(inHeapThree(p)) << p;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
  EXPECT_EQ(heapThreeChunks(), before + 4);
  delete one;
  delete[] many;
  delete wide;
  delete quiet;
  EXPECT_EQ(heapThreeChunks(), before);
}

// main makes one object before memory comes up. It is deleted in a child process, so the
// parent's object stays for every repetition and order of the tests (the child of the
// threadsafe death-test style runs main again and gets a fresh one).
TEST(GlobalNew, ObjectMadeBeforeStartUpGoesBackToMalloc) {
  REQUIRE_REPLACEMENT();
  ASSERT_NE(g_madeBeforeStartUp, nullptr);
  EXPECT_FALSE(inHeapThree(g_madeBeforeStartUp));
  EXPECT_EQ(heapAddressKind(g_madeBeforeStartUp), HEAP_ADDRESS_FOREIGN);
  EXPECT_EXIT(
      {
        const int32_t before = heapThreeChunks();
        void* const block = g_madeBeforeStartUp;
        delete escape(g_madeBeforeStartUp); // goes to free; ASan would report a bad free
        if (heapThreeChunks() != before) std::_Exit(3);
        // malloc got it back: its per-thread cache hands the same block out next.
        std::_Exit(std::malloc(sizeof(int)) == block ? 0 : 4);
      },
      testing::ExitedWithCode(0), "");
}

TEST(GlobalNew, ImpossibleRequestThrowsAndNothrowReturnsNull) {
  REQUIRE_REPLACEMENT();
  volatile size_t huge = size_t(1) << 40;
  EXPECT_THROW(escape(new char[huge]), std::bad_alloc);
  EXPECT_THROW(escape(::operator new(huge)), std::bad_alloc);
  EXPECT_EQ(escape(new (std::nothrow) char[huge]), nullptr);
  EXPECT_EQ(escape(::operator new(huge, std::align_val_t(64), std::nothrow)), nullptr);
}

TEST(GlobalNew, DeleteAfterTearDownDoesNotCrash) {
  REQUIRE_REPLACEMENT();
  // In a child process: take memory down, then delete what was made while it was up.
  EXPECT_EXIT(
      {
        int* madeWhileUp = escape(new int(1));
        int* arrayWhileUp = escape(new int[64]);
        memShutDown();
        delete madeWhileUp;
        delete[] arrayWhileUp;
        int* afterwards = escape(new int(2)); // malloc again
        const bool foreign = heapAddressKind(afterwards) == HEAP_ADDRESS_FOREIGN;
        delete afterwards;
        // With memory down a refused malloc still throws, and size 0 still gives a block.
        volatile size_t huge = size_t(1) << 50; // beyond the 47-bit user address space
        try {
          escape(new char[huge]);
          std::_Exit(4);
        } catch (const std::bad_alloc&) {
        }
        if (escape(new (std::nothrow) char[huge]) != nullptr) std::_Exit(5);
        void* empty = escape(::operator new(0));
        if (!empty) std::_Exit(6);
        ::operator delete(empty);
        // Skip the exit-time destructors: GoogleTest's own objects made while memory was
        // up lived in the arena that was just released.
        std::_Exit(foreign && !memIsUp() ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

// Heap 3 does not exist yet while a start-up is under way, nor after one that failed:
// new must keep going to malloc until heap 3 is registered (memory being "up" is not
// enough), so a fatal message hook that allocates still gets a block.
int g_hookCalls = 0;
bool g_hookBlockForeign = false;
void allocatingHook(const char*, const char*) {
  ++g_hookCalls;
  int* p = escape(new int(3));
  g_hookBlockForeign = heapAddressKind(p) == HEAP_ADDRESS_FOREIGN;
  delete p;
}

TEST(GlobalNew, StartUpUnderWayOrFailedKeepsNewOnMalloc) {
  REQUIRE_REPLACEMENT();
  EXPECT_EXIT(
      {
        memShutDown();
        platformSetFatalHook(allocatingHook);
        // The arena cannot be mapped: the hook runs in the middle of the start-up.
        if (memStartUp(~size_t(0) - 4095, kAudio) != 0) std::_Exit(2);
        if (g_hookCalls != 1 || !g_hookBlockForeign) std::_Exit(3);
        // Heap 0 comes up but is too small to carve heap 3 from.
        if (memStartUp(256, kAudio) != 0) std::_Exit(4);
        if (heapRoutesNew()) std::_Exit(5);
        int* after = escape(new int(4));
        const bool foreign = heapAddressKind(after) == HEAP_ADDRESS_FOREIGN;
        delete after;
        std::_Exit(foreign && !memIsUp() ? 0 : 6);
      },
      testing::ExitedWithCode(0), "");
}

} // namespace

int main(int argc, char** argv) {
  // Made while memory is down: operator new is malloc.
  g_madeBeforeStartUp = new int(7);
  if (!memStartUp(kArena, kAudio)) return 2;
  testing::InitGoogleTest(&argc, argv);
  testing::GTEST_FLAG(death_test_style) = "threadsafe";
  const int result = RUN_ALL_TESTS();
  delete g_madeBeforeStartUp; // made before start-up: goes back to malloc
  // With the replacement, memory stays up until the process ends: objects GoogleTest made
  // during the run are destroyed at exit and need their blocks mapped (tear-down is
  // checked in a child). Without it nothing lives in the heaps.
  if (!kReplaced) memShutDown();
  return result;
}
