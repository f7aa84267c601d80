// Bank images: the golden layout, the corruption table, random mutations, and how banks
// register buses and VCAs across loads.
//
// Cases still wanted: a bank at every pool limit at once (256 buses, 64 VCAs).

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "tests/platform/audio/audio_test_support.h"
#include "tests/platform/audio/bank_corruptions.h"

namespace {

using audiotest::EngineTest;

// [SECTION] Golden bytes

// One bus, one VCA, one looping event at half volume with a 100 ms fade-out, and a mono
// sample of two frames, laid out by hand from the format description.
std::vector<uint8_t> goldenBank() {
  std::vector<uint8_t> b;
  // Shifts put the least significant byte first whatever the host's own order, so 172 is written
  // as AC 00 00 00.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto text = [&](const char* s) {
    for (; *s; ++s) b.push_back(static_cast<uint8_t>(*s));
    b.push_back(0);
  };
  b.insert(b.end(), {'P', 'B', 'N', 'K'});
  u32(1);   // version
  // The offsets and this size follow from the bytes below: 12 bytes plus fourteen section words
  // make 68, the strings add 22, two zero bytes pad to 92, and the records and sample data end at
  // 172. Changing a string or adding a record shifts the later numbers, so they must be updated
  // together.
  u32(172); // file size
  // sections: strings, buses, VCAs, VCA bus lists, events, samples, sample data
  for (uint32_t v : {68u, 22u, 92u, 1u, 108u, 1u, 124u, 1u, 128u, 1u, 152u, 1u, 168u, 4u}) u32(v);
  text("bus:/");    // 0
  text("vca:/M");   // 6
  text("event:/A"); // 13
  b.insert(b.end(), {0, 0});
  // The first word of a bus, VCA or event record is an offset into the string section, which is
  // why 6 finds vca:/M and 13 finds event:/A.
  u32(0), u32(0xFFFFFFFFu), u32(0x3F800000u), u32(0);         // bus:/, no parent, volume 1
  u32(6), u32(0), u32(1), u32(0x3F800000u);                   // vca:/M over list [0, 1), volume 1
  u32(0);                                                     // list: bus 0
  u32(13), u32(0), u32(0), u32(0x3F000000u), u32(1), u32(100); // event:/A: bus 0, sample 0, 0.5, loop, 100 ms
  u32(0), u32(2), u32(1 | (0 << 16)), u32(48000);             // sample: offset 0, 2 frames, mono, 48 kHz
  // Samples are 16-bit with the low byte first, so FE FF reads as 0xFFFE, which is -2.
  b.insert(b.end(), {0x01, 0x00, 0xFE, 0xFF});                // frames 1, -2
  return b;
}

// Must describe the same bank as goldenBank. The event sets neither bus nor sound, so the defaults
// of BankEventSpec have to come out as bus 0 and sample 0 for the two images to match.
BankSpec goldenSpec() {
  BankSpec spec;
  spec.buses.push_back({"bus:/", "", 1.0f});
  spec.vcas.push_back({"vca:/M", {"bus:/"}, 1.0f});
  BankEventSpec e;
  e.path = "event:/A";
  e.volume = 0.5f;
  e.loop = true;
  e.fadeOutMs = 100;
  spec.events.push_back(e);
  spec.sounds.push_back(audiotest::mono({1, -2}));
  return spec;
}

TEST(AudioBankGolden, WriterLaysTheSmallBankOutByteForByte) {
  EXPECT_EQ(audiotest::buildBank(goldenSpec()), goldenBank());
}

// BankPoolHoldsThirtyTwo relies on this image being loadable. The null last argument shows that a
// caller may decline the reason.
TEST(AudioBankGolden, EmptySpecIsAHeaderOnlyBank) {
  const std::vector<uint8_t> image = audiotest::buildBank(BankSpec{});
  ASSERT_EQ(image.size(), AUDIO_BANK_HEADER_BYTES);
  AudioBankView view;
  EXPECT_EQ(audioBankCheckImage(image.data(), image.size(), &view, nullptr), 1);
}

TEST_F(EngineTest, GoldenBankLoadsWithItsBusVcaAndEvent) {
  const std::vector<uint8_t> image = goldenBank();
  AudioBank* bank = nullptr;
  ASSERT_EQ(audioBankLoadMemory(image.data(), image.size(), &bank), AUDIO_OK);
  ASSERT_EQ(audioBankBusCount(bank), 1);
  EXPECT_STREQ(audioBusPath(audioBankBus(bank, 0)), "bus:/");
  ASSERT_EQ(audioBankVcaCount(bank), 1);
  // Looked up in another case on purpose: paths match regardless of case and give the same handle
  // the bank lists.
  EXPECT_EQ(audioGetVca("VCA:/m"), audioBankVca(bank, 0));
  ASSERT_EQ(audioBankEventCount(bank), 1);
  EXPECT_STREQ(audioEventPath(audioBankEvent(bank, 0)), "event:/A");
  // The loop of frames 1, -2 at half volume: 0.5 and -1 round to nearest even.
  start(audioBankEvent(bank, 0));
  // Four frames are two turns of the two-frame loop, and each mono frame fills a left and a right
  // slot, hence eight values.
  const std::vector<int16_t> out = render(4);
  EXPECT_EQ(out, (std::vector<int16_t>{0, 0, -1, -1, 0, 0, -1, -1}));
}

// [SECTION] Corruption table

class AudioBankCorrupt : public EngineTest, public ::testing::WithParamInterface<audiotest::BankCorruption> {};

TEST_P(AudioBankCorrupt, IsRefusedWithItsReasonAndRegistersNothing) {
  std::vector<uint8_t> image = audiotest::buildBank(audiotest::corruptibleSpec());
  AudioBankView view;
  // Checking the untouched image first ties the later refusal to the row's edit and not to a
  // broken base bank.
  ASSERT_EQ(audioBankCheckImage(image.data(), image.size(), &view, nullptr), 1) << "the good bank must load";
  GetParam().apply(image);
  const char* reason = nullptr;
  EXPECT_EQ(audioBankCheckImage(image.data(), image.size(), &view, &reason), 0);
  ASSERT_NE(reason, nullptr);
  // The row needs to hold only a part of the reason text, so wording around it can change.
  EXPECT_NE(std::string(reason).find(GetParam().reason), std::string::npos) << reason;

  // Starts as a non-null junk pointer, so the null check below proves that a failed load
  // overwrites the caller's variable.
  AudioBank* bank = reinterpret_cast<AudioBank*>(1);
  EXPECT_EQ(audioBankLoadMemory(image.data(), image.size(), &bank), AUDIO_ERR_BAD_BANK);
  EXPECT_EQ(bank, nullptr);
  EXPECT_EQ(audioBankCount(), 0);
  EXPECT_EQ(audioGetBus("bus:/"), nullptr);
  EXPECT_EQ(audioGetVca("vca:/SFX"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Rows, AudioBankCorrupt, ::testing::ValuesIn(audiotest::bankCorruptions()),
                         [](const auto& row) {
                           std::string name = row.param.name;
                           for (char& c : name) {
                             // Test names may hold only letters, digits and underscores. The cast
                             // matters because isalnum is undefined for negative char values. Two
                             // row names that differ only in punctuation would become duplicates.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// [SECTION] Random mutations

// Every mutation either loads (and then plays and unloads cleanly) or is refused with
// nothing registered; the sanitizers watch the reads.
TEST_F(EngineTest, TenThousandMutationsLoadOrFailCleanly) {
  const std::vector<uint8_t> good = audiotest::buildBank(audiotest::corruptibleSpec());
  // The fixed seed gives the same sequence of edits on every run, so a failing round can be
  // reproduced.
  std::mt19937 random(20240611);
  int loaded = 0;
  for (int round = 0; round < 10000; ++round) {
    std::vector<uint8_t> image = good;
    const int edits = 1 + static_cast<int>(random() % 4);
    // A truncation can leave zero bytes, and the remainder by image.size() would then divide by
    // zero, so editing stops there.
    for (int e = 0; e < edits && !image.empty(); ++e) {
      switch (random() % 4) {
      case 0: image[random() % image.size()] = static_cast<uint8_t>(random()); break;
      case 1: image[random() % image.size()] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
      case 2: {
        // A header word (offsets and counts are where the damage matters).
        const size_t at = 4 * (random() % (AUDIO_BANK_HEADER_BYTES / 4));
        audiotest::poke32(image, at, static_cast<uint32_t>(random()));
        break;
      }
      // Shrinks to a length from zero up to the current one; the image never grows.
      default: image.resize(random() % (image.size() + 1)); break;
      }
    }
    AudioBank* bank = nullptr;
    const int32_t result = audioBankLoadMemory(image.data(), image.size(), &bank);
    if (result == AUDIO_OK) {
      ++loaded;
      for (int32_t i = 0; i < audioBankEventCount(bank); ++i) {
        AudioInstance instance;
        if (audioEventCreateInstance(audioBankEvent(bank, i), &instance) == AUDIO_OK) {
          audioInstanceStart(instance);
          audioInstanceRelease(instance);
        }
      }
      // A null buffer still mixes one block, which makes the mixer act on the queued starts and
      // read the mutated samples.
      audioSinkRender(nullptr, AUDIO_BLOCK_FRAMES);
      EXPECT_EQ(audioBankUnload(bank), AUDIO_OK);
    } else {
      EXPECT_EQ(bank, nullptr);
      // Zero is the right count only because every successful round unloads its bank before the
      // next one.
      EXPECT_EQ(audioBankCount(), 0);
    }
  }
  EXPECT_GT(loaded, 0) << "some mutations (sample bytes, volumes) leave a valid bank";
}

// [SECTION] Registration across banks

BankSpec busesSpec(const std::vector<BankBusSpec>& extra, const char* eventPath) {
  BankSpec spec;
  spec.buses.push_back({"bus:/", "", 1.0f});
  for (const BankBusSpec& b : extra) spec.buses.push_back(b);
  BankEventSpec e;
  e.path = eventPath;
  // The event plays through the last bus listed, or through the master when extra is empty. Tests
  // use this to choose which bus chain is heard.
  e.bus = spec.buses.back().path;
  spec.events.push_back(e);
  spec.sounds.push_back(audiotest::mono(std::vector<int16_t>(64, 1000)));
  return spec;
}

TEST_F(EngineTest, BanksShareBusesByPathInAnyCase) {
  AudioBank* a = load(busesSpec({{"bus:/SFX", "bus:/", 1.0f}}, "event:/A"));
  // The second bank spells the shared bus in lower case and names it that way as a parent too, so
  // both lookups have to ignore case.
  AudioBank* b = load(busesSpec({{"bus:/sfx", "bus:/", 1.0f}, {"bus:/SFX/UI", "bus:/sfx", 1.0f}}, "event:/B"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(audioBankBus(a, 0), audioBankBus(b, 0)) << "one master bus";
  EXPECT_EQ(audioBankBus(a, 1), audioBankBus(b, 1));
  EXPECT_STREQ(audioBusPath(audioBankBus(b, 1)), "bus:/SFX") << "the first bank's spelling stays";
  EXPECT_EQ(audioGetBus("BUS:/SFX/ui"), audioBankBus(b, 2));
  // A volume set through one bank's handle reaches the other bank's events.
  audioBusSetVolume(audioGetBus("bus:/SFX"), 0.5f);
  // This event sits on bus:/SFX/UI, a child of the bus just halved, so 1000 comes out as 500.
  start(event(b, "event:/B"));
  EXPECT_EQ(render(1)[0], 500);
}

TEST_F(EngineTest, BusKnownWithAnotherParentRefusesTheWholeBank) {
  ASSERT_TRUE(load(busesSpec({{"bus:/A", "bus:/", 1.0f}, {"bus:/B", "bus:/A", 1.0f}}, "event:/One")));
  // The conflict is on bus:/B, first known under bus:/A and now claimed under the master. The new
  // bus:/C is listed before it, so a loader that registered buses as it read them would leave
  // bus:/C behind.
  const std::vector<uint8_t> image =
      audiotest::buildBank(busesSpec({{"bus:/C", "bus:/", 1.0f}, {"bus:/B", "bus:/", 1.0f}}, "event:/Two"));
  AudioBank* bank = nullptr;
  EXPECT_EQ(audioBankLoadMemory(image.data(), image.size(), &bank), AUDIO_ERR_BAD_BANK);
  EXPECT_EQ(audioBankCount(), 1);
  EXPECT_EQ(audioGetBus("bus:/C"), nullptr) << "nothing of the refused bank is registered";
}

TEST_F(EngineTest, BusPoolOverflowRefusesTheBankWhole) {
  std::vector<BankBusSpec> many;
  for (int i = 0; i < 200; ++i) many.push_back({"bus:/first" + std::to_string(i), "bus:/", 1.0f});
  ASSERT_TRUE(load(busesSpec(many, "event:/One")));
  many.clear();
  // The first bank holds 201 buses with the master. These 60 share the master but are otherwise
  // new, which would make 261 against a pool of 256. The image itself is well formed, so the
  // answer is IN_USE and not BAD_BANK.
  for (int i = 0; i < 60; ++i) many.push_back({"bus:/second" + std::to_string(i), "bus:/", 1.0f});
  const std::vector<uint8_t> image = audiotest::buildBank(busesSpec(many, "event:/Two"));
  AudioBank* bank = nullptr;
  EXPECT_EQ(audioBankLoadMemory(image.data(), image.size(), &bank), AUDIO_ERR_IN_USE);
  EXPECT_EQ(audioGetBus("bus:/second0"), nullptr);
  EXPECT_EQ(audioBankCount(), 1);
}

TEST_F(EngineTest, UnloadWhilePlayingSilencesAndStalesItsInstances) {
  AudioBank* bank = load(busesSpec({{"bus:/SFX", "bus:/", 1.0f}}, "event:/A"));
  const AudioInstance instance = start(event(bank, "event:/A"));
  EXPECT_EQ(render(AUDIO_BLOCK_FRAMES)[0], 1000);
  // The unload happens with a voice active: it must silence the voice, free the instance and turn
  // its handle stale, while the bus stays registered.
  ASSERT_EQ(audioBankUnload(bank), AUDIO_OK);
  EXPECT_TRUE(audiotest::allZero(render(AUDIO_BLOCK_FRAMES)));
  EXPECT_EQ(audioInstanceSetVolume(instance, 0.5f), AUDIO_ERR_INVALID_HANDLE);
  EXPECT_EQ(audioInstancesInUse(), 0);
  EXPECT_NE(audioGetBus("bus:/SFX"), nullptr) << "buses outlive their banks";
  // Unloading twice is refused, so a bank pointer kept after the unload is reported as an invalid
  // handle.
  EXPECT_EQ(audioBankUnload(bank), AUDIO_ERR_INVALID_HANDLE);
}

TEST_F(EngineTest, BankPoolHoldsThirtyTwo) {
  const std::vector<uint8_t> image = audiotest::buildBank(BankSpec{});
  std::vector<AudioBank*> banks;
  for (int i = 0; i < AUDIO_BANK_COUNT; ++i) {
    AudioBank* bank = nullptr;
    // The same bytes are loaded each time, and every load takes a slot of its own; identical
    // images are not merged.
    ASSERT_EQ(audioBankLoadMemory(image.data(), image.size(), &bank), AUDIO_OK);
    banks.push_back(bank);
  }
  AudioBank* extra = nullptr;
  EXPECT_EQ(audioBankLoadMemory(image.data(), image.size(), &extra), AUDIO_ERR_IN_USE);
  EXPECT_EQ(audioBankAt(31), banks[31]);
}

} // namespace
