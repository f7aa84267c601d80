// The audio manager: events by name, volume groups and the global gain, focus loss and
// gain, start-up failure, and bad banks from the package.
//
// Cases still wanted: a bank whose events sit on a bus that a group names by bus path
// (no group has one in this system).

#include <gtest/gtest.h>

#include "tests/media/audio_manager_fixture.h"
#include "tests/platform/audio/bank_corruptions.h"
#include "foundation/debug/miss_report.h"

namespace {

using managertest::ManagerTest;
using audiotest::EngineTest;

// Short name for the engine's block length, the unit in which most of these tests render.
constexpr int32_t kBlock = AUDIO_BLOCK_FRAMES;

// A bank of a one-shot tone on the SFX bus, a loop with a 100 ms fade-out, a music loop on
// the Music bus and a logo loop on the master bus.
class ManagerEvents : public ManagerTest {
public:
  // The base set-up comes first because it creates dir. The sound files must be on disk before
  // bankFromManifest reads them, and the package is mounted last. The manager is not started here,
  // so a test can change settings or leave the banks out before it does so.
  void SetUp() override {
    ManagerTest::SetUp();
    tone = audiotest::sine(1000.0, 48000.0, 0.5, 4800);
    managertest::writeSound(dir + "/tone.wav", tone, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // A constant level makes gain readable from a single sample: at volume 0.8 this sound gives
    // 8000. Its 480 frames last 10 ms, so a loop soon has to wrap.
    managertest::writeSound(dir + "/dc.wav", std::vector<int16_t>(480, 10000), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    managertest::writeSound(dir + "/music.wav", std::vector<int16_t>(480, 6000), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    mountPackage({item("Audio\\Master Bank.bank", bankFromManifest(R"(
        bus SFX
        bus Music
        vca SFX SFX
        vca Music Music
        vca Master SFX Music
        event UISelect tone.wav bus SFX
        event Loop dc.wav bus SFX loop fadeout 100
        event Music music.wav bus Music loop
        event Logo dc.wav loop
      )"))});
  }

  // Starts the manager and loads both banks.
  void up() {
    // A failed ASSERT leaves only this helper, skipping the bank loading; the calling test
    // continues.
    ASSERT_EQ(ClAudioManager::initialize(), 1);
    loadBanks();
  }

  // Kept so that tests can compare rendered output with it sample by sample: 4800 frames, 0.1 s.
  std::vector<int16_t> tone;
};

// The manager is started but no bank is loaded, so a known event name has nothing to resolve to
// and must fail quietly.
TEST_F(ManagerEvents, NothingPlaysBeforeTheBanks) {
  ASSERT_EQ(ClAudioManager::initialize(), 1);
  ClAudioManager::playEventOneShot("UISelect");
  EXPECT_FALSE(ClAudioManager::startEventInstance("Loop"));
  EXPECT_EQ(ClAudioManager::applyVolumes(), 0) << "no master bus yet";
  EXPECT_TRUE(audiotest::allZero(EngineTest::render(kBlock)));
  EXPECT_EQ(audioStartedEventTotal(), 0u);
}

TEST_F(ManagerEvents, UnknownAndOverlongNamesPlayNothing) {
  up();
  ClAudioManager::playEventOneShot("Nope");
  // "event:/" + 761 characters is 768: refused, although its first 767 would start
  // "event:/UISelect".
  const std::string overlong = "UISelect" + std::string(761 - 8, 'x');
  ClAudioManager::playEventOneShot(overlong.c_str());
  // The instance route is tried with the same name, since it must refuse it just as the one-shot
  // route does.
  EXPECT_FALSE(ClAudioManager::startEventInstance(overlong.c_str()));
  EXPECT_TRUE(audiotest::allZero(EngineTest::render(kBlock)));
  EXPECT_EQ(audioStartedEventTotal(), 0u);
  EXPECT_EQ(audioInstancesInUse(), 0);
  // A name that works as an event still starts nothing as a cue.
  ClAudioManager::playCue("UISelect");
  EXPECT_EQ(audioStartedEventTotal(), 0u) << "cues find nothing";
}

// Global because the observer is a plain function with no context argument. It outlives a test, so
// it is cleared before use.
std::vector<std::string> g_misses;
void recordMiss(const char* kind, const char* name) { g_misses.push_back(std::string(kind) + " " + name); }

// First shows that found events leave the list empty, then that both the one-shot and the instance
// route report a failed lookup. The recorded name is the one the caller passed, without the
// "event:/" prefix.
TEST_F(ManagerEvents, UnknownEventsAreReportedAsMissesByName) {
  up();
  g_misses.clear();
  missSetObserver(recordMiss);
  ClAudioManager::playEventOneShot("UISelect");
  AudioInstance loop = ClAudioManager::startEventInstance("Loop");
  EXPECT_TRUE(loop);
  EXPECT_EQ(g_misses, std::vector<std::string>{}) << "a hit was reported";
  ClAudioManager::playEventOneShot("Nope");
  EXPECT_FALSE(ClAudioManager::startEventInstance("Gone"));
  // The observer is removed before the comparison so that nothing later in the program adds to the
  // list.
  missSetObserver(nullptr);
  EXPECT_EQ(g_misses, (std::vector<std::string>{"event Nope", "event Gone"}));
  audioInstanceStop(loop, 1);
  audioInstanceRelease(loop);
}

TEST_F(ManagerEvents, NamesMatchInAnyCase) {
  up();
  ClAudioManager::playEventOneShot("uIsElEcT");
  const std::vector<int16_t> out = audiotest::channel(EngineTest::render(kBlock), 0);
  // An exact match also shows that the sound starts on the first rendered frame and passes at full
  // level.
  EXPECT_TRUE(std::equal(out.begin(), out.end(), tone.begin()));
  // createEventInstance is given the full path here, prefix included, and that is matched in any
  // case too.
  EXPECT_TRUE(ClAudioManager::createEventInstance("EVENT:/loop"));
}

// Setting a group's volume only stores a number; applyVolumes carries it to the VCA. Two renders
// of equal length, each beginning with a new one-shot, are compared, so their ratio is the gain.
TEST_F(ManagerEvents, SfxVolumeHalfHalvesTheLevel) {
  up();
  ClAudioManager::playEventOneShot("UISelect");
  const double full = audiotest::rms(EngineTest::render(10 * kBlock));
  ClAudioManager::volumeGroup(AUDIO_GROUP_SFX)->volume = 0.5f;
  ASSERT_EQ(ClAudioManager::applyVolumes(), 1);
  EngineTest::render(kBlock); // any ramp
  ClAudioManager::playEventOneShot("UISelect");
  const double half = audiotest::rms(EngineTest::render(10 * kBlock));
  // Allows half a percent of the expected ratio, that is 0.4975 to 0.5025.
  EXPECT_NEAR(half / full, 0.5, 0.5 * 0.005);
  EXPECT_FLOAT_EQ(audioVcaGetVolume(audioGetVca("vca:/SFX")), 0.5f);
}

// The master group's stored volume must not reach the VCA of the same name. Both the VCA's level
// and the rendered samples are checked, so a gain applied elsewhere on the path would show as
// well.
TEST_F(ManagerEvents, GroupZeroChangesNothing) {
  up();
  ClAudioManager::volumeGroup(AUDIO_GROUP_MASTER)->volume = 0.25f;
  ASSERT_EQ(ClAudioManager::applyVolumes(), 1);
  EXPECT_FLOAT_EQ(audioVcaGetVolume(audioGetVca("vca:/Master")), 1.0f) << "the bank's level stays";
  EngineTest::render(kBlock);
  ClAudioManager::playEventOneShot("UISelect");
  const std::vector<int16_t> out = audiotest::channel(EngineTest::render(4800), 0);
  EXPECT_EQ(out, tone);
}

TEST_F(ManagerEvents, VolumesFromTheProfileAreClamped) {
  up();
  struct Row {
    float in, applied;
  };
  // Above 1 becomes 1 and below 0 becomes 0. NaN needs its own row because comparisons with it are
  // false, so a clamp made of plain comparisons could let it through; it must end as 0. The last
  // row shows that a value in range is left as it is.
  for (Row row : {Row{1.5f, 1.0f}, Row{-0.5f, 0.0f}, Row{std::nanf(""), 0.0f}, Row{0.3f, 0.3f}}) {
    ClAudioManager::volumeGroup(AUDIO_GROUP_MUSIC)->volume = row.in;
    ASSERT_EQ(ClAudioManager::applyVolumes(), 1);
    EXPECT_FLOAT_EQ(audioVcaGetVolume(audioGetVca("vca:/Music")), row.applied) << row.in;
  }
}

TEST_F(ManagerEvents, MuteAllSilencesEventsAndTheStream) {
  // Parsed before up(), so the setting is in place when the manager starts.
  setSettings("AUDIO_MUTE_ALL 1\n");
  up();
  EXPECT_FLOAT_EQ(ClAudioManager::globalGain(), 0.0f);
  ASSERT_EQ(ClAudioManager::applyVolumes(), 1);
  EngineTest::render(kBlock);
  AudioStreamDesc desc;
  desc.lengthBytes = 8192;
  desc.decodeBufferFrames = 4096;
  // Supplies a loud constant signal, so silence in the output cannot come from an empty stream.
  // The size is given in bytes, hence half as many 16-bit samples.
  desc.read = [](void*, void* data, uint32_t bytes) {
    auto* s = static_cast<int16_t*>(data);
    for (uint32_t i = 0; i < bytes / 2; ++i) s[i] = 20000;
    return 0;
  };
  AudioStream* stream = nullptr;
  ASSERT_EQ(audioStreamCreate(&desc, &stream), AUDIO_OK);
  audioStreamPlay(stream, 0, nullptr);
  ClAudioManager::playEventOneShot("UISelect");
  // Logo plays directly on the master bus and UISelect through the SFX bus, so together with the
  // stream three different routes have to be silent.
  ClAudioManager::startEventInstance("Logo");
  EXPECT_TRUE(audiotest::allZero(EngineTest::render(10 * kBlock)));
  audioStreamRelease(stream);
}

TEST_F(ManagerEvents, LoopLoopsAndItsFadeOutStopEndsInStateTwo) {
  up();
  const AudioInstance loop = ClAudioManager::startEventInstance("Loop");
  ASSERT_TRUE(loop);
  // Four lengths of the 480-frame loop and 16 frames more, 1936 in all, so the last frame lies in
  // the fifth pass.
  const std::vector<int16_t> looping = EngineTest::render(4 * 480 + 16);
  // The output is interleaved stereo: frame 1935 has its left sample at index 2 * 1935 = 3870.
  EXPECT_EQ(looping[2 * (4 * 480 + 15)], 10000) << "still playing after four lengths";
  // Fills up the block that was begun, so that the stop falls on a block boundary and index 0 of
  // the next render is the first frame of the fade.
  EngineTest::render(kBlock - (4 * 480 + 16) % kBlock);
  audioInstanceStop(loop, AUDIO_STOP_ALLOW_FADEOUT);
  const std::vector<int16_t> fade = audiotest::channel(EngineTest::render(4800 + kBlock), 0);
  // A fade of 100 ms is 4800 frames at 48 kHz, so at frame 2400 the level of 10000 has dropped to
  // half.
  EXPECT_NEAR(fade[2400], 5000, 1) << "half-way";
  EXPECT_TRUE(audiotest::allZero(fade, 4800));
  // The state is read before the release below, while the handle is still held.
  EXPECT_EQ(EngineTest::stateOf(loop), AUDIO_STATE_STOPPED);
  audioInstanceRelease(loop);
}

// [SECTION] Focus

struct HostRecorder {
  // Static because the hooks take no context argument. The values carry over from one test to the
  // next, so a test that uses the hooks must set all three.
  static inline int32_t running = 1, pausedByMenu = 0, held = 0;
  // Records calls in order, so a missing, repeated or misplaced call changes the result.
  static inline std::vector<std::string> calls;
  static AudioHostFocusHooks hooks() {
    AudioHostFocusHooks h;
    // The lambdas read the statics when they are called, so conditions can still be changed after
    // the hooks are installed.
    h.running = [] { return running; };
    h.pausedByMenu = [] { return pausedByMenu; };
    h.heldByFrontEnd = [] { return held; };
    h.pause = [] { calls.push_back("pause"); };
    h.resume = [] { calls.push_back("resume"); };
    return h;
  }
};

// The two instances are silenced in different ways: the music is really paused, while the logo
// keeps running with its volume taken down. Both must be back at their former levels after the
// gain.
TEST_F(ManagerEvents, FocusLossPausesMusicAndSilencesTheLogoUntilGain) {
  up();
  AudioFocusInstances& focus = ClAudioManager::focusInstances();
  focus.inGameMusic = ClAudioManager::startEventInstance("Music");
  focus.movieSound = ClAudioManager::startEventInstance("Logo");
  audioInstanceSetVolume(focus.movieSound, 0.8f);
  std::vector<int16_t> out = EngineTest::render(kBlock);
  // Music at 6000 plus the logo at 10000 * 0.8 = 8000, so one sample of 14000 shows both at the
  // right level.
  EXPECT_EQ(out[0], 6000 + 8000);

  ClAudioManager::pauseForFocusLoss();
  EXPECT_EQ(ClAudioManager::windowHasFocus(), 0);
  EXPECT_EQ(ClAudioManager::keyboardIgnore(), 1);
  int32_t paused = 0;
  audioInstanceGetPaused(focus.inGameMusic, &paused);
  EXPECT_EQ(paused, 1);
  EngineTest::render(kBlock); // the logo ramps down
  // Checked one block after the loss, because the logo's volume change is ramped and the block
  // before may still carry sound.
  EXPECT_TRUE(audiotest::allZero(EngineTest::render(kBlock))) << "both silent";

  ClAudioManager::resumeForFocusGain();
  EXPECT_EQ(ClAudioManager::windowHasFocus(), 1);
  EXPECT_EQ(ClAudioManager::keyboardIgnore(), 0);
  EngineTest::render(kBlock);
  // The block rendered before this one takes up the ramp back, so this one has the steady level.
  out = EngineTest::render(kBlock);
  EXPECT_EQ(out[0], 6000 + 8000) << "music resumed, logo back at 0.8";
}

TEST_F(ManagerEvents, SecondLossKeepsTheLogoVolumeOfTheFirst) {
  up();
  AudioFocusInstances& focus = ClAudioManager::focusInstances();
  focus.movieSound = ClAudioManager::startEventInstance("Logo");
  audioInstanceSetVolume(focus.movieSound, 0.8f);
  ClAudioManager::pauseForFocusLoss(); // deactivated
  // By now the logo is already silenced. Storing its current volume again would replace the kept
  // 0.8 with 0, and the gain would then restore silence.
  ClAudioManager::pauseForFocusLoss(); // then minimised
  EXPECT_FLOAT_EQ(audioManagerKeptMovieVolume(), 0.8f);
  ClAudioManager::resumeForFocusGain();
  float volume = 0.0f;
  audioInstanceGetVolume(focus.movieSound, &volume);
  EXPECT_FLOAT_EQ(volume, 0.8f);
  // With no loss pending, a further gain must not write a volume again.
  ClAudioManager::resumeForFocusGain(); // a second activation changes nothing
  audioInstanceGetVolume(focus.movieSound, &volume);
  EXPECT_FLOAT_EQ(volume, 0.8f);
}

// One row of host conditions and the hook calls they should lead to.
struct HostRow {
  const char* name;
  int32_t running, pausedByMenu, held;
  const char* expected; // calls after loss then gain
};

class ManagerHostFocus : public ManagerEvents, public ::testing::WithParamInterface<HostRow> {};

// Runs without starting the manager, since the hooks do not depend on audio. The loss is sent
// twice so that a repeated pause call would show up as "pause,pause" in the result.
TEST_P(ManagerHostFocus, HostHookFollowsItsConditions) {
  const HostRow& row = GetParam();
  HostRecorder::running = row.running;
  HostRecorder::pausedByMenu = row.pausedByMenu;
  HostRecorder::held = row.held;
  HostRecorder::calls.clear();
  ClAudioManager::setHostFocusHooks(HostRecorder::hooks());
  ClAudioManager::pauseForFocusLoss();
  ClAudioManager::pauseForFocusLoss();
  ClAudioManager::resumeForFocusGain();
  std::string got;
  // Joins the calls with commas, so an empty string stands for no call.
  for (const std::string& c : HostRecorder::calls) got += (got.empty() ? "" : ",") + c;
  EXPECT_EQ(got, row.expected);
}

// The last row is the uneven one: a host held by the front end is still paused on loss but not
// resumed on gain. With the pause menu open, neither hook is called.
INSTANTIATE_TEST_SUITE_P(Rows, ManagerHostFocus,
                         ::testing::Values(HostRow{"running", 1, 0, 0, "pause,resume"},
                                           HostRow{"not_running", 0, 0, 0, ""},
                                           HostRow{"pause_menu", 1, 1, 0, ""},
                                           HostRow{"held_by_front_end", 1, 0, 1, "pause"}),
                         [](const auto& row) { return std::string(row.param.name); });

// No initialize call here: the focus and keyboard flags must follow the window even when there is
// no engine to pause.
TEST_F(ManagerTest, FocusFlagsWorkWithoutAudio) {
  ClAudioManager::resumeForFocusGain();
  EXPECT_EQ(ClAudioManager::windowHasFocus(), 1);
  ClAudioManager::pauseForFocusLoss();
  EXPECT_EQ(ClAudioManager::windowHasFocus(), 0);
  EXPECT_EQ(ClAudioManager::keyboardIgnore(), 1);
}

// [SECTION] Start-up failure

TEST_F(ManagerTest, UnknownSdlDriverFailsWithTheMessageAndLeavesAudioSilent) {
  // Drops the null sink chosen by the fixture, so that start-up goes through the SDL driver named
  // below.
  audioManagerSetSinkChoice(nullptr);
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // Copied before setenv, which may invalidate the pointer getenv returned. After that, old is
  // only tested for null, to decide between restoring and unsetting.
  const std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  unsetenv("PELLMORA_AUDIO_SINK");
  EXPECT_EQ(ClAudioManager::initialize(), 0);
  old ? setenv("SDL_AUDIODRIVER", saved.c_str(), 1) : unsetenv("SDL_AUDIODRIVER");
  // Exactly one message: a failed start must not report the same problem twice.
  ASSERT_EQ(managertest::fatalMessages().size(), 1u);
  const std::string& message = managertest::fatalMessages()[0];
  // rfind with position 0 tests for a prefix. recordFatal puts the caption before the bar and the
  // text after it; the hexadecimal code is left out of the comparison.
  EXPECT_EQ(message.rfind("Audio initialization error|There was an error initializing the AUDIO system -> [0x", 0), 0u)
      << message;
  EXPECT_NE(message.find("].\n\nNo audio will be output."), std::string::npos) << message;
  EXPECT_EQ(ClAudioManager::ready(), 0);
  // From here on the calls are made on a manager that failed to start; they must return zero or an
  // empty handle, or simply do nothing.
  EXPECT_EQ(ClAudioManager::loadMetadataContainer("Master Bank"), 0);
  EXPECT_EQ(ClAudioManager::applyVolumes(), 0);
  EXPECT_FALSE(ClAudioManager::startEventInstance("UISelect"));
  ClAudioManager::playEventOneShot("UISelect");
  ClAudioManager::update();
  EXPECT_EQ(audioEngineReady(), 0);
  const HeapSlot* heap7 = heapGetSlot(HEAP_AUDIO);
  // Without a live allocator on the heap, the leak check below would have nothing to ask.
  ASSERT_TRUE(heap7 && heap7->allocator);
  EXPECT_EQ(heap7->allocator->hasLiveAllocations(), 0) << "the engine's block went back";
}

// [SECTION] Bad banks

TEST_F(ManagerTest, BadBanksFromThePackageLoadAsZeroAndChangeNothing) {
  // One valid bank is the starting point, and each row damages its own copy, so a refusal comes
  // from that row's change alone.
  const std::vector<uint8_t> good = audiotest::buildBank(audiotest::corruptibleSpec());
  std::vector<ArchiveWriterItem> items;
  const std::vector<audiotest::BankCorruption> rows = audiotest::bankCorruptions();
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<uint8_t> bad = good;
    rows[i].apply(bad);
    // The index in the name links a packaged bank to its row when it is loaded below.
    items.push_back(item("Audio\\Bad" + std::to_string(i) + ".bank", bad));
  }
  mountPackage(items);
  ASSERT_EQ(ClAudioManager::initialize(), 1);
  // A valid bank goes in first, so the count of 1 expected in the loop means that this bank is
  // still there and the damaged one added nothing.
  ASSERT_EQ(ClAudioManager::loadMetadataContainer("Master Bank.strings"), 1);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(ClAudioManager::loadMetadataContainer(("Bad" + std::to_string(i)).c_str()), 0);
    EXPECT_EQ(audioBankCount(), 1);
    // Checked after each bank, since a load that failed halfway could leave a bus or VCA
    // registered. The strings bank brings neither, so both lookups must stay null.
    EXPECT_EQ(ClAudioManager::masterBus(), nullptr);
    EXPECT_EQ(audioGetVca("vca:/SFX"), nullptr);
  }
  // A name that is not in the package and a null name end with the same 0 as a damaged bank.
  EXPECT_EQ(ClAudioManager::loadMetadataContainer("Missing"), 0);
  EXPECT_EQ(ClAudioManager::loadMetadataContainer(nullptr), 0);
}

} // namespace
