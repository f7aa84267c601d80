// Shared set-up of the UI tests: memory, the file layer, a scratch folder that layouts
// are compiled into at test time, a started UI with the test's callbacks, and a debug
// sink that keeps the lines. TearDown shuts the UI down and checks that every heap-4
// block, archive entry and file record it used came back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/allocator.h"
#include "tests/foundation/memory_environment.h"
#include "tests/support/test_support.h"
#include "ui/callbacks.h"
#include "ui/event.h"
#include "ui/layout.h"
#include "ui/layout_writer.h"
#include "ui/ui.h"
#include "ui/ui_internal.h"
#include "ui/widget.h"

namespace uitest {

inline std::vector<std::string>& debugLines() {
  static std::vector<std::string> lines;
  return lines;
}
inline void keepLine(const char* line) { debugLines().emplace_back(line); }

inline int32_t heapChunks() {
  HeapStats s{};
  heapGetStats(HEAP_SYSTEM_SLOW, &s);
  return s.usedChunks;
}

// prefix + the decimal of i (spelled out: g++ 12 misreports "literal" + std::string).
inline std::string numbered(const char* prefix, int i, const char* suffix = "") {
  std::string s(prefix);
  s += std::to_string(i);
  s += suffix;
  return s;
}

inline std::vector<uint8_t> compile(const std::string& text) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(euiWriterCompileText(text, &out, &error)) << error;
  return out;
}

inline uint32_t get32(const std::vector<uint8_t>& v, size_t at) {
  uint32_t x = 0;
  std::memcpy(&x, v.data() + at, 4);
  return x;
}
inline void set32(std::vector<uint8_t>& v, size_t at, uint32_t x) { std::memcpy(v.data() + at, &x, 4); }

// The registrar the fixture installs: whatever the current test put in `registrations`.
struct Registration {
  const char* name;
  UiCallback fn;
};
inline std::vector<Registration>& registrations() {
  static std::vector<Registration> list;
  return list;
}
// Set by a test before SetUp: the registrar also registers the system and grid callbacks
// (first, as the front end's does).
inline bool& withSystemCallbacks() {
  static bool on = false;
  return on;
}
// Set by a test before SetUp: the widget-type and splash callbacks are registered too
// (after the system ones).
inline bool& withWidgetCallbacks() {
  static bool on = false;
  return on;
}
inline void registerAll() {
  if (withSystemCallbacks()) {
    uiRegisterSystemCallbacks();
    uiRegisterGridCallbacks();
  }
  if (withWidgetCallbacks()) {
    uiRegisterWidgetCallbacks();
    uiRegisterSplashCallbacks();
  }
  for (const Registration& r : registrations()) uiRegisterCallback(r.name, r.fn);
}

class UiTest : public ::testing::Test {
public:
  void SetUp() override {
    dir = testsupport::makeScratchDir("ui");
    ASSERT_FALSE(dir.empty());
    folder = dir + "/";
    std::filesystem::create_directories(folder + "UI");
    // Layouts are found below the working folder, as in the game (rooted names are
    // refused by the loose-file fallback).
    inside = std::make_unique<testsupport::ScopedWorkingFolder>(dir);
    ASSERT_TRUE(inside->ok());
    filePoolInit();
    ASSERT_EQ(fileLockCreate(), 1);
    pathsInit();
    archivePoolInit();
    archiveEntryPoolInit();
    archiveMountRequestPoolInit();
    debugLines().clear();
    previousSink = uiSetDebugSink(keepLine);
    uiSetClockSteps(0.0f, 0.0f);
    baseline = heapChunks();
    uiSetCallbackRegistrar(registerAll);
    ASSERT_EQ(uiInit(), 1);
  }

  void TearDown() override {
    uiShutdown();
    uiSetCallbackRegistrar(nullptr);
    uiSetLayoutCloneMode(0);
    registrations().clear();
    withSystemCallbacks() = false;
    EXPECT_EQ(heapChunks(), baseline) << "the UI left heap-4 blocks behind";
    EXPECT_EQ(archiveEntriesUsed(), 0) << "an archive entry was left open";
    EXPECT_EQ(fileRecordsUsed(), 0) << "a file was left open";
    uiSetDebugSink(previousSink);
    filePoolInit();
    fileLockRelease();
    inside.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Writes bytes as UI/<name>.eui in the scratch folder.
  void put(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(testsupport::writeFileBytes(folder + "UI/" + name + ".eui", bytes));
  }
  void putText(const std::string& name, const std::string& text) { put(name, compile(text)); }
  int32_t load(const std::string& name) { return uiLoadLayout(".\\", name.c_str()); }

  std::string dir, folder;
  std::unique_ptr<testsupport::ScopedWorkingFolder> inside;
  int32_t baseline = 0;
  UiDebugSink previousSink = nullptr;
};

} // namespace uitest
