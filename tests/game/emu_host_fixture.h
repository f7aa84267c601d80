// Shared set-up of the emulator host tests: memory with room for the audio engine, the
// file layer, a test package holding the host test program (tests/roms/m68k/host), the
// audio manager over a null sink the test pulls, input without devices (the tests give
// the players slots and actions by hand), and the host made ready.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "emulator/console/emu.h"
#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"
#include "foundation/archive/archive_writer.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/settings/settings.h"
#include "foundation/text/name_hash.h"
#include "game/app/frame.h"
#include "game/host/emu_host.h"
#include "game/host/emu_host_internal.h"
#include "game/session/session.h"
#include "media/audio/audio_manager.h"
#include "media/audio/audio_manager_internal.h"
#include "media/input/input.h"
#include "platform/fatal.h"
#include "tests/platform/audio/audio_test_support.h"
#include "tests/support/scratch_package.h"
#include "tests/support/test_support.h"

namespace hosttest {

class MemoryEnvironment : public testing::Environment {
public:
  void SetUp() override { ASSERT_EQ(memStartUp(96u << 20, 40u << 20), 1); }
  void TearDown() override { memShutDown(); }
};
inline testing::Environment* const registered = testing::AddGlobalTestEnvironment(new MemoryEnvironment);

inline void quietFatal(const char*, const char*) {}

using audiotest::manualNullSink;

inline std::vector<uint8_t> romBytes(const char* file) {
  return testsupport::readFileBytes(std::string(HOST_TEST_ROM_DIR) + "/" + file);
}

// The program's results in work RAM (see host_tone.s).
inline uint16_t ramWord(uint32_t address) {
  const uint8_t* ram = emu::emuGetWorkRam();
  uint16_t w;
  std::memcpy(&w, ram + (address & 0xFFFE), 2);
  return w;
}
inline uint8_t ramByte(uint32_t address) { return emu::emuGetWorkRam()[emu::emuWorkRamByteOffset(address)]; }

constexpr uint32_t kSignature = 0xFF0000;
constexpr uint32_t kFrames = 0xFF0002;
constexpr uint32_t kPad0High = 0xFF0004;
constexpr uint32_t kPad0Low = 0xFF0005;
constexpr uint32_t kPad4High = 0xFF0006;
constexpr uint32_t kPad4Low = 0xFF0007;

// The players' device slots in these tests: controllers with handles of their own.
constexpr int32_t kPlayer1Slot = 2;
constexpr int32_t kPlayer2Slot = 5;
constexpr uint64_t kPlayer1Handle = 0x1111;
constexpr uint64_t kPlayer2Handle = 0x2222;

// Gives a slot a controller with that handle (0: empties it).
inline void setSlot(int32_t slot, uint64_t handle) {
  inputSlots.handle[slot] = handle;
  inputSlots.type[slot] = handle ? INPUT_SLOT_CONTROLLER : INPUT_SLOT_NONE;
  inputSlots.connected[slot] = handle ? 1 : 0;
}
// Sets an action's current value in a slot. Nothing polls the devices in these tests, so
// it stays until changed.
inline void holdAction(int32_t slot, int32_t action, bool on) {
  inputActionArrays[slot][action].frame[inputFrameIndex] = on ? 1.0f : 0.0f;
}
// Both players on their slots.
inline void seatPlayers() {
  setSlot(kPlayer1Slot, kPlayer1Handle);
  setSlot(kPlayer2Slot, kPlayer2Handle);
  gameSessionPairs.player1ControllerHandle = kPlayer1Handle;
  gameSessionPairs.player2ControllerHandle = kPlayer2Handle;
}

class HostTest : public testing::Test {
protected:
  // withAudio false: the host runs without the audio engine.
  void SetUp() override { setUpHost(true); }

  void setUpHost(bool withAudio) {
    ASSERT_NO_FATAL_FAILURE(package_.open("emu-host"));
    ASSERT_EQ(settingsInit(), 1);
    previousFatal_ = platformSetFatalHook(quietFatal);
    const std::vector<uint8_t> ntsc = romBytes("host_tone.bin");
    const std::vector<uint8_t> pal = romBytes("host_tone_pal.bin");
    ASSERT_GT(ntsc.size(), 0x200u) << "host_tone.bin was not built";
    ASSERT_GT(pal.size(), 0x200u) << "host_tone_pal.bin was not built";
    mount({item("ROMs\\host_tone.bin", ntsc), item("ROMs\\host_tone_pal.bin", pal)});
    audioManagerSetSinkChoice(manualNullSink);
    audioManagerResetFocus();
    if (withAudio) {
      ASSERT_EQ(ClAudioManager::initialize(), 1);
    }
    inputInstallBackends(nullptr, nullptr);
    ASSERT_EQ(inputInitialize(), 1);
    emuHostSoundVolume = 1.0f;
    for (EmuHostPadRow& row : emuHostPadRows) row = EmuHostPadRow{-1, {}};
    gameplayClock.dt = 1.0f / 60.0f;
    ASSERT_EQ(emuHostInit(), 1);
  }

  void TearDown() override {
    emuHostShutdown();
    emuHostSetPictureTarget(nullptr);
    emuHostSetFocusHolds(nullptr, nullptr);
    gameSessionPairs.player1ControllerHandle = 0;
    gameSessionPairs.player2ControllerHandle = 0;
    debounceFramesSet(0);
    inputShutdown();
    ClAudioManager::shutdown();
    audioManagerSetSinkChoice(nullptr);
    audioManagerResetFocus();
    platformSetFatalHook(previousFatal_);
    settingsShutdown();
    package_.close();
  }

  static ArchiveWriterItem item(const std::string& name, std::vector<uint8_t> content) {
    return testsupport::packageItem(name, std::move(content));
  }

  void mount(const std::vector<ArchiveWriterItem>& items) { package_.mount(items); }

  // One front-end frame of the host: the emulated frame, then the sound update.
  static void hostFrame() {
    emuHostRunFrame();
    emuHostUpdateSound();
  }

  testsupport::ScratchPackage package_;
  PlatformFatalHook previousFatal_ = nullptr;
};

// [SECTION] Sound as numbers

// The sink pulled in 512-frame blocks at 48 kHz against the host's frames: after host
// frame n (of 1/60 s) the sink has rendered every whole block due by then.
class SimulatedOutput {
public:
  void pullUntilFrame(int64_t frame) {
    const int64_t due = frame * AUDIO_SAMPLE_RATE / 60;
    while (rendered_ + AUDIO_BLOCK_FRAMES <= due) {
      std::vector<int16_t> block(size_t(AUDIO_BLOCK_FRAMES) * 2);
      EXPECT_EQ(audioSinkRender(block.data(), AUDIO_BLOCK_FRAMES), AUDIO_BLOCK_FRAMES);
      out_.insert(out_.end(), block.begin(), block.end());
      rendered_ += AUDIO_BLOCK_FRAMES;
    }
  }
  // Interleaved output from second a to second b.
  std::vector<int16_t> seconds(double a, double b) const {
    const size_t from = size_t(a * AUDIO_SAMPLE_RATE) * 2, to = std::min(out_.size(), size_t(b * AUDIO_SAMPLE_RATE) * 2);
    return from < to ? std::vector<int16_t>(out_.begin() + long(from), out_.begin() + long(to)) : std::vector<int16_t>{};
  }
  const std::vector<int16_t>& all() const { return out_; }

private:
  int64_t rendered_ = 0;
  std::vector<int16_t> out_;
};

inline double rms(const std::vector<int16_t>& s, size_t from = 0) {
  double sum = 0.0;
  size_t n = 0;
  for (size_t i = from; i < s.size(); ++i, ++n) sum += double(s[i]) * double(s[i]);
  return n ? std::sqrt(sum / double(n)) : 0.0;
}

// The left channel's frequency from its crossings of its own mean (the chips' square
// waves need not be centred on 0): two per period.
inline double leftFrequency(const std::vector<int16_t>& stereo, double rate) {
  const size_t frames = stereo.size() / 2;
  double mean = 0.0;
  for (size_t i = 0; i < frames; ++i) mean += stereo[2 * i];
  mean = frames ? mean / double(frames) : 0.0;
  size_t crossings = 0;
  for (size_t i = 1; i < frames; ++i) {
    const bool a = stereo[2 * (i - 1)] >= mean, b = stereo[2 * i] >= mean;
    if (a != b) ++crossings;
  }
  return frames > 1 ? double(crossings) * rate / (2.0 * double(frames - 1)) : 0.0;
}

} // namespace hosttest
