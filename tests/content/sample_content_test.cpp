// The sample package's sounds and art as the build makes them from content/: every event
// the program plays is in "Master Bank" and sounds as it should (one-shots end, music
// loops), and every image name the HD layer, the HUD and the front end's code look up
// exists at the size its placement needs, each name once.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "foundation/text/name_hash.h"
#include "tests/platform/audio/audio_test_support.h"
#include "tests/support/test_support.h"
#include "tools/cartgen/cartgen.h"

namespace {

namespace fs = std::filesystem;

// [SECTION] Sounds

// Every event the program plays by name, and whether it loops (the music).
struct EventRow {
  const char* name;
  bool loops;
};
constexpr EventRow kEvents[] = {
    {"UISelect", false},
    {"UICancel", false},
    {"UIMove", false},
    {"FMVLogoSFX", false},
    {"IGSFX_SlidingDoorOpening1", false},
    {"IGSFX_SlidingDoorClosing1", false},
    {"UIM_IntroMusic", true},
    {"UIM_CharacterSelectMusic", true},
    {"IGM_Dorran", true},
    {"IGM_Selvik", true},
    {"IGM_Toboro", true},
};

class SampleBank : public audiotest::EngineTest {
public:
  void SetUp() override {
    EngineTest::SetUp();
    image = testsupport::readFileBytes(PELLMORA_MASTER_BANK);
    ASSERT_FALSE(image.empty()) << PELLMORA_MASTER_BANK;
    ASSERT_EQ(audioBankLoadMemory(image.data(), image.size(), &bank), AUDIO_OK);
  }
  std::vector<uint8_t> image;
  AudioBank* bank = nullptr;
};

TEST_F(SampleBank, HoldsEveryEventThePartsPlayOnItsBus) {
  AudioBankView view;
  const char* reason = nullptr;
  ASSERT_EQ(audioBankCheckImage(image.data(), image.size(), &view, &reason), 1) << reason;
  std::map<std::string, AudioBankEventRecord> events;
  for (uint32_t i = 0; i < view.count[AUDIO_BANK_EVENTS]; ++i) {
    const AudioBankEventRecord e = audioBankReadEvent(view, i);
    events[e.path] = e;
  }
  EXPECT_EQ(events.size(), std::size(kEvents));
  for (const EventRow& row : kEvents) {
    const auto it = events.find(std::string("event:/") + row.name);
    ASSERT_NE(it, events.end()) << row.name;
    const AudioBankEventRecord& e = it->second;
    EXPECT_EQ((e.flags & AUDIO_BANK_EVENT_LOOP) != 0, row.loops) << row.name;
    EXPECT_STREQ(audioBankReadBus(view, e.bus).path, row.loops ? "bus:/Music" : "bus:/SFX") << row.name;
    const AudioBankSampleRecord s = audioBankReadSample(view, e.sample);
    const double seconds = double(s.frames) / 48000.0;
    if (row.loops) {
      EXPECT_GE(seconds, 4.0) << row.name;  // a few bars
      EXPECT_LE(seconds, 20.0) << row.name;
      EXPECT_GT(e.fadeOutMs, 0u) << row.name;
    } else {
      EXPECT_LE(seconds, 3.0) << row.name;
    }
  }
  // The volume groups' VCAs.
  for (const char* vca : {"vca:/Master", "vca:/Music", "vca:/SFX", "vca:/Voice"}) EXPECT_NE(audioGetVca(vca), nullptr) << vca;
}

TEST_F(SampleBank, OneShotsSoundAndEndAndMusicLoops) {
  for (const EventRow& row : kEvents) {
    AudioInstance instance = start(event(bank, (std::string("event:/") + row.name).c_str()));
    const std::vector<int16_t> first = render(48000 / 10);
    EXPECT_GT(audiotest::rms(first), 300.0) << row.name << " is audible at once";
    // Past any sound's own length: one-shots have stopped, music still plays.
    std::vector<int16_t> late;
    for (int i = 0; i < 22; ++i) late = render(48000);
    if (row.loops) {
      EXPECT_GT(audiotest::rms(late), 300.0) << row.name << " keeps playing";
      EXPECT_NE(stateOf(instance), AUDIO_STATE_STOPPED) << row.name;
      audioInstanceStop(instance, AUDIO_STOP_IMMEDIATE);
    } else {
      EXPECT_TRUE(audiotest::allZero(late)) << row.name << " has ended";
      EXPECT_EQ(stateOf(instance), AUDIO_STATE_STOPPED) << row.name;
    }
    audioInstanceRelease(instance);
    render(480);
  }
}

TEST(SampleStringsBank, IsAnEmptyBankTheEngineTakes) {
  const std::vector<uint8_t> image = testsupport::readFileBytes(PELLMORA_MASTER_BANK_STRINGS);
  ASSERT_FALSE(image.empty());
  AudioBankView view;
  const char* reason = nullptr;
  ASSERT_EQ(audioBankCheckImage(image.data(), image.size(), &view, &reason), 1) << reason;
  for (uint32_t s = 0; s < AUDIO_BANK_SECTION_COUNT; ++s) EXPECT_EQ(view.count[s], 0u) << s;
}

// [SECTION] Art

struct PngSize {
  int32_t width = 0, height = 0;
};

// Every PNG of one art folder (TexturesUI, TexturesUIFull, Images/UI) by name, with the
// size from its header.
std::map<std::string, PngSize> imagesIn(const std::string& folder) {
  std::map<std::string, PngSize> out;
  for (const auto& e : fs::recursive_directory_iterator(std::string(PELLMORA_ART_DIR) + "/" + folder)) {
    if (e.path().extension() != ".png") continue;
    const std::vector<uint8_t> b = testsupport::readFileBytes(e.path().string());
    if (b.size() < 24) {
      ADD_FAILURE() << e.path() << " is too short";
      continue;
    }
    const auto be32 = [&](size_t at) { return int32_t(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]); };
    out[e.path().stem().string()] = PngSize{be32(16), be32(20)};
  }
  return out;
}

// base + k + "_224" for k = first .. last.
std::string numbered(const std::string& base, int first, int last) {
  std::string all;
  for (int k = first; k <= last; ++k) all += base + std::to_string(k) + "_224 ";
  return all;
}
std::string frames(const std::string& base, int n) { return numbered(base, 1, n); }

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::string w;
  for (char c : text + " ") {
    if (c == ' ') {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  return out;
}

TEST(SampleArt, HoldsEveryImageTheCodeLooksUp) {
  const std::map<std::string, PngSize> ui = imagesIn("TexturesUI"), full = imagesIn("TexturesUIFull"),
                                       images = imagesIn("Images/UI");
  // Names as the HD layer, the HUD and the front end form them (with the canvas suffix).
  const std::string hd =
      "IM-BG1a_224 IM-BG1a-2_224 IM-BG1a-3_224 IM-BG1b_224 IM-BG1b-2_224 IM-BG1b-3_224 IM-BG2_224 IM-BG2-3_224 "
      "IM-BG3_224 IM-BG3-2_224 " +
      frames("bg4-animations-export", 8) + frames("bg4-backAlleyLights", 7) + frames("bg3-barBackLight", 7) +
      frames("bg3-barLights", 7) + frames("bg1-animations-export", 10) + frames("bg2-animations-export", 10) +
      frames("gatelights-animation", 7) + frames("fg1-lightflies", 7) + frames("parallax-1-bg", 5) +
      frames("parallax-2-bg", 5) + frames("parallax-banner-1-bg", 5) + frames("parallax-banner-2-bg", 5) +
      frames("ashtray-smoke", 4) + "ashtray-fall_224 ashtray-broken_224 ashtray-shadow_224 " +
      frames("paper1-", 20) + frames("paper2-", 20) + frames("paper3-", 13) + frames("paper4-", 10) +
      "rain-drop1_224 rain-drop2_224 " + frames("rain-wave", 3) +
      "IM-R16_224 IM-O16_224 IM-U16_224 IM-N16_224 IM-D16_224 IM-S16_224 IM-T16_224 IM-A16_224 IM-C16_224 "
      "IM-L16_224 IM-E16_224 " +
      numbered("IM-NUM", 0, 9) + "IM-FontGridColored_224 type6-anim5-1_224 type310-anim10-5_224 type2500-anim0-1_224 ";
  const std::string hud =
      "IM-PlayerFace1000_224 IM-PlayerFace2000_224 IM-PlayerFace3000_224 IM-Name1000_224 IM-Name2000_224 "
      "IM-Name3000_224 IM-HPFill_224 IM-HPBlue_224 IM-ScoreDark0_224 " +
      numbered("IM-TimeDigit", 0, 10) + numbered("IM-Score", 0, 9);
  const std::string frontEnd =
      frames("IM-TitleScreenFrame", 12) +
      "IM-CS-Dorran-HL_224 IM-CS-Selvik-HL_224 IM-CS-Toboro-HL_224 IM-CS-ToboLocked-HL_224 IM-CS-Dorran-UL_224 "
      "IM-CS-Selvik-UL_224 IM-CS-Toboro-UL_224 IM-CS-ToboLocked-UL_224 type1000-anim0-1_224 type3000-anim0-1_224 "
      "IM-ArrowSmall_224 controller-config-keyboard_224 controller-config-controller-xboxone_224 "
      "cropped-controller-config-controller_224 controller-config-controller-x360_224 "
      "controller-config-controller-ps4_224 controller-config-controller-switch-pro_224 "
      "controller-config-controller-ps3_224";
  for (const std::string& name : words(hd + hud + frontEnd)) EXPECT_TRUE(ui.count(name)) << name;
  EXPECT_TRUE(full.count("IM-ArrowFull_1080"));
  EXPECT_TRUE(images.count("PointerDefault_1080"));

  // Four sliding doors (two per half) with three frames each, and sign lights of 4 frames.
  int bg1Doors = 0, bg2Doors = 0, signFrames = 0;
  for (const auto& [name, size] : ui) {
    if (name.rfind("bg1-", 0) == 0 && name.find("-lights") != std::string::npos) ++signFrames;
    const size_t d = name.find("door");
    if (d == std::string::npos || name.size() != d + 4 + 1 + 4) continue;  // <prefix>door<frame>_224
    (name.rfind("bg1-", 0) == 0 ? bg1Doors : bg2Doors) += name[d + 4] >= '1' && name[d + 4] <= '3';
  }
  EXPECT_EQ(bg1Doors, 6);
  EXPECT_EQ(bg2Doors, 6);
  EXPECT_EQ(signFrames, 4);
}

TEST(SampleArt, SizesFitWhereTheImagesArePlaced) {
  const std::map<std::string, PngSize> ui = imagesIn("TexturesUI");
  struct Row {
    const char* name;
    int32_t width, minHeight;
  };
  // The two halves of stage 1 are placed 2000 apart and must meet; each stage's art
  // reaches past its last view (stage 1 to 3079, 2 to 1959, 3 to 1159 from -40) and the
  // view's lowest line (470 on stage 1, 224 + 256 on the raised stages 2 and 3).
  const Row rows[] = {
      {"IM-BG1a_224", 2000, 470},          {"IM-BG1b_224", 2000, 470},
      {"bg1-animations-export1_224", 2000, 470}, {"bg2-animations-export1_224", 2000, 470},
      {"IM-BG2_224", 2000, 480},           {"IM-BG3_224", 1200, 480},
      {"IM-FontGridColored_224", 520, 16}, {"IM-R16_224", 16, 16},
      {"IM-NUM0_224", 16, 16},
  };
  for (const Row& row : rows) {
    const auto it = ui.find(row.name);
    ASSERT_NE(it, ui.end()) << row.name;
    EXPECT_EQ(it->second.width, row.width) << row.name;
    EXPECT_GE(it->second.height, row.minHeight) << row.name;
  }
  EXPECT_EQ(ui.at("IM-FontGridColored_224").height, 16);
  EXPECT_EQ(ui.at("IM-R16_224").height, 16);
}

TEST(SampleArt, EveryActorFrameOfActorsTxtHasItsImage) {
  const std::vector<uint8_t> text = testsupport::readFileBytes(std::string(PELLMORA_CARTRIDGE_DIR) + "/actors.txt");
  cartgen::ActorTable table;
  std::string error;
  ASSERT_TRUE(cartgen::actorsParse(std::string(text.begin(), text.end()), "actors.txt", table, error)) << error;
  const std::map<std::string, PngSize> ui = imagesIn("TexturesUI");
  size_t expected = 0;
  std::set<uint32_t> enemies;
  for (const cartgen::ActorArt& art : table.arts) {
    for (uint32_t a : table.sets[art.set].anims) {
      const cartgen::ActorAnim& anim = table.anims[a];
      for (uint32_t f = 1; f <= anim.frames; ++f) {
        const std::string name = "type" + std::to_string(art.type) + "-anim" + std::to_string(anim.number) + "-" +
                                 std::to_string(f) + "_224";
        ++expected;
        const auto it = ui.find(name);
        ASSERT_NE(it, ui.end()) << name;
        // The HD layer centres the image on the feet: an even height puts them on a line.
        EXPECT_EQ(it->second.height % 2, 0) << name;
      }
    }
    if (table.sets[art.set].name == "fighter" && art.type < 1000) enemies.insert(art.type);
  }
  EXPECT_GT(expected, 900u);
  // Each enemy art type has its HUD face.
  for (uint32_t t : enemies) EXPECT_TRUE(ui.count("IM-EnemyFace" + std::to_string(t) + "_224")) << t;
}

TEST(SampleArt, NoTwoNamesOfAnAtlasHashAlike) {
  // The atlas packer takes each atlas folder whole and refuses names that hash alike.
  for (const char* folder : {"TexturesUI", "TexturesUIFull"}) {
    std::map<int32_t, std::string> seen;
    for (const auto& [name, size] : imagesIn(folder)) {
      const auto [it, fresh] = seen.emplace(nameHash(name.c_str()), name);
      EXPECT_TRUE(fresh) << name << " and " << it->second << " in " << folder;
    }
    EXPECT_FALSE(seen.empty()) << folder;
  }
}

}  // namespace
