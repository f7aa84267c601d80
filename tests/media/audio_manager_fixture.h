// Shared set-up of the audio manager tests: memory with a large enough heap 7, the file
// layer, a test package made at test time (banks built from sound files by the bank tool's
// library) and the manager over a null sink the test pulls.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"
#include "foundation/archive/archive_writer.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/allocator.h"
#include "foundation/memory/heap.h"
#include "foundation/settings/settings.h"
#include "foundation/text/name_hash.h"
#include "media/audio/audio_manager.h"
#include "media/audio/audio_manager_internal.h"
#include "platform/fatal.h"
#include "tests/platform/audio/audio_test_support.h"
#include "tests/support/scratch_package.h"
#include "tests/support/test_support.h"
#include "tools/banktool/banktool.h"

namespace managertest {

// Heap 7 holds the engine's 24 MiB block, the bank being read and the lookup arrays.
class MemoryEnvironment : public testing::Environment {
public:
  void SetUp() override { ASSERT_EQ(memStartUp(64u << 20, 40u << 20), 1); }
  void TearDown() override { memShutDown(); }
};
inline testing::Environment* const registered = testing::AddGlobalTestEnvironment(new MemoryEnvironment);

inline std::vector<std::string>& fatalMessages() {
  static std::vector<std::string> messages;
  return messages;
}
inline void recordFatal(const char* text, const char* caption) {
  fatalMessages().push_back(std::string(caption) + "|" + text);
}

using audiotest::manualNullSink;

// Writes a mono s16 sound with libsndfile in the given format.
inline void writeSound(const std::string& path, const std::vector<int16_t>& frames, int rate, int format) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_TRUE(f) << path << ": " << sf_strerror(nullptr);
  ASSERT_EQ(sf_writef_short(f, frames.data(), static_cast<sf_count_t>(frames.size())), static_cast<sf_count_t>(frames.size()));
  sf_close(f);
}

// What libsndfile hands back for a file read as s16.
inline std::vector<int16_t> decodeSound(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_TRUE(f) << path;
  if (!f) return {};
  std::vector<int16_t> out(static_cast<size_t>(info.frames * info.channels));
  out.resize(static_cast<size_t>(sf_readf_short(f, out.data(), info.frames) * info.channels));
  sf_close(f);
  return out;
}

class ManagerTest : public ::testing::Test {
public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(package.open("audio-manager"));
    dir = package.dir();
    ASSERT_EQ(settingsInit(), 1);
    fatalMessages().clear();
    previousHook = platformSetFatalHook(recordFatal);
    audioManagerSetSinkChoice(manualNullSink);
    audioManagerResetFocus();
  }
  void TearDown() override {
    ClAudioManager::shutdown();
    audioManagerSetSinkChoice(nullptr);
    audioManagerResetFocus();
    platformSetFatalHook(previousHook);
    settingsShutdown();
    package.close("a bank entry was left open");
  }

  void setSettings(const std::string& text) {
    settingsText = text;
    settingsInit();
    settingsSetText(settingsText.data(), settingsText.size());
    settingsParse();
  }

  // Writes `manifest` (and whatever sound files the test put in dir) into a bank with the
  // bank tool's library.
  std::vector<uint8_t> bankFromManifest(const std::string& manifest) {
    BankSpec spec;
    std::string error;
    EXPECT_TRUE(banktoolParseManifest(manifest, dir, &spec, &error)) << error;
    return audiotest::buildBank(spec);
  }

  // Packs the items (name -> contents) beside an empty "Master Bank.strings" and mounts.
  void mountPackage(std::vector<ArchiveWriterItem> items) {
    ArchiveWriterItem strings;
    strings.name = "Audio\\Master Bank.strings.bank";
    strings.content = audiotest::buildBank(BankSpec{});
    items.push_back(strings);
    package.mount(items);
  }

  static ArchiveWriterItem item(const std::string& name, std::vector<uint8_t> content) {
    return testsupport::packageItem(name, std::move(content));
  }

  // Both banks loaded, as the game does.
  void loadBanks() {
    ASSERT_EQ(ClAudioManager::loadMetadataContainer("Master Bank.strings"), 1);
    ASSERT_EQ(ClAudioManager::loadMetadataContainer("Master Bank"), 1);
  }

  testsupport::ScratchPackage package;
  std::string dir; // the package's folder, where tests put their sound files
  std::string settingsText;
  PlatformFatalHook previousHook = nullptr;
};

} // namespace managertest
