// emurun end to end on the boot test program: summary, picture, sound, dumps, pad script,
// and the refusals of bad arguments and files.
#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/emulator/console/machine/machine_state_builder.h"
#include "tests/support/test_support.h"
#include "tools/emurun/emurun.h"

namespace {

const std::string kRom = std::string(MACHINE_ROM_DIR) + "/machine_boot.bin";

bool romBuilt() { return std::ifstream(kRom).good(); }

int runTool(std::vector<std::string> args) {
  args.insert(args.begin(), "emurun");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return emurun::emurunMain(int(argv.size()), argv.data());
}

std::vector<uint8_t> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(Emurun, BootProgramPictureSoundAndDumps) {
  if (!romBuilt()) GTEST_SKIP() << "test program machine_boot.bin was not built";
  const std::string dir = testsupport::makeScratchDir("emurun");
  writeText(dir + "/pads.txt", "# press A on pad 0 from frame 3\n3 0 a press\n");
  ASSERT_EQ(runTool({kRom, "--frames", "5", "--png", dir + "/last.png", "--wav", dir + "/sound.wav", "--ram",
                     dir + "/ram.bin", "--vram", dir + "/vram.bin", "--cram", dir + "/cram.bin", "--input",
                     dir + "/pads.txt"}),
            0);

  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir + "/last.png").c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  ASSERT_EQ(image.width, 320u);
  ASSERT_EQ(image.height, 224u);
  // Plane A is one tile everywhere: rows alternate CRAM colour 1 (red) and 2 (white).
  auto px = [&](uint32_t x, uint32_t y) { return &rgb[(size_t(y) * 320 + x) * 3]; };
  const uint8_t* red = px(0, 0);
  const uint8_t* white = px(0, 1);
  EXPECT_GT(red[0], 0xC0);
  EXPECT_LT(red[1], 0x40);
  EXPECT_LT(red[2], 0x40);
  EXPECT_GT(white[0], 0xC0);
  EXPECT_GT(white[1], 0xC0);
  EXPECT_GT(white[2], 0xC0);
  for (uint32_t y = 0; y < 224; ++y)
    for (uint32_t x = 0; x < 320; x += 7) ASSERT_EQ(std::memcmp(px(x, y), (y & 1) ? white : red, 3), 0) << x << "," << y;

  const std::vector<uint8_t> wav = slurp(dir + "/sound.wav");
  ASSERT_GE(wav.size(), 44u);
  const uint32_t dataBytes = wav[40] | wav[41] << 8 | wav[42] << 16 | uint32_t(wav[43]) << 24;
  EXPECT_EQ(wav.size(), 44u + dataBytes);
  EXPECT_NEAR(double(dataBytes / 4), 5 * 801.0, 5.0);

  const std::vector<uint8_t> ram = slurp(dir + "/ram.bin");
  ASSERT_EQ(ram.size(), 65536u);
  EXPECT_EQ(ram[0], 0x60);  // signature, emulated byte order
  EXPECT_EQ(ram[1], 0x0D);
  EXPECT_EQ(ram[0x0B] & 0x30, 0x20) << "A held on pad 0 reads low with TH low";
  const std::vector<uint8_t> cram = slurp(dir + "/cram.bin");
  ASSERT_EQ(cram.size(), 128u);
  EXPECT_EQ(cram[2] << 8 | cram[3], 0x007) << "red, kept as 9-bit BBBGGGRRR";
  const std::vector<uint8_t> vram = slurp(dir + "/vram.bin");
  ASSERT_EQ(vram.size(), 65536u);
  EXPECT_EQ(vram[0x20], 0x11);
  EXPECT_EQ(vram[0xC001], 0x01);
}

TEST(Emurun, RunsOnFromAStateImage) {
  if (!romBuilt()) GTEST_SKIP() << "test program machine_boot.bin was not built";
  const std::string dir = testsupport::makeScratchDir("emurun_state");
  emu::machinetest::StateImageBuilder b;
  b.pc(0x200).sr(0x2700).ssp(0x00FFFE00).workRamWord(0xFF0100, 0xC0DE);
  {
    std::ofstream out(dir + "/state.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.bytes().data()), std::streamsize(b.bytes().size()));
  }
  ASSERT_EQ(runTool({kRom, "--state", dir + "/state.bin", "--frames", "3", "--ram", dir + "/ram.bin"}), 0);
  const std::vector<uint8_t> ram = slurp(dir + "/ram.bin");
  ASSERT_EQ(ram.size(), 65536u);
  EXPECT_EQ(ram[0x100] << 8 | ram[0x101], 0xC0DE);
  EXPECT_EQ(ram[0] << 8 | ram[1], 0x600D);
}

struct BadCase {
  const char* name;
  std::vector<std::string> args;  // "$ROM" and "$DIR" are replaced
};

class EmurunBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(EmurunBad, RefusedWithAMessage) {
  if (!romBuilt()) GTEST_SKIP() << "test program machine_boot.bin was not built";
  const std::string dir = testsupport::makeScratchDir("emurun_bad");
  writeText(dir + "/bad_script.txt", "1 0 a push\n");
  writeText(dir + "/bad_pad.txt", "1 8 a press\n");
  writeText(dir + "/short_state.bin", std::string(1000, '\0'));
  writeText(dir + "/big_state.bin", std::string(1036289, '\0'));
  writeText(dir + "/empty.bin", "");
  std::vector<std::string> args = GetParam().args;
  for (std::string& a : args) {
    if (a.rfind("$ROM", 0) == 0) a = kRom;
    else if (a.rfind("$DIR", 0) == 0) a = dir + a.substr(4);
  }
  EXPECT_EQ(runTool(args), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmurunBad,
    ::testing::Values(BadCase{"NoArguments", {}}, BadCase{"MissingRom", {"$DIR/none.bin"}},
                      BadCase{"EmptyRom", {"$DIR/empty.bin"}}, BadCase{"TwoRoms", {"$ROM", "$ROM"}},
                      BadCase{"UnknownOption", {"$ROM", "--fast"}}, BadCase{"MissingValue", {"$ROM", "--frames"}},
                      BadCase{"ZeroFrames", {"$ROM", "--frames", "0"}},
                      BadCase{"NegativeFrames", {"$ROM", "--frames", "-3"}},
                      BadCase{"TooManyFrames", {"$ROM", "--frames", "1000001"}},
                      BadCase{"BadAction", {"$ROM", "--input", "$DIR/bad_script.txt"}},
                      BadCase{"BadPad", {"$ROM", "--input", "$DIR/bad_pad.txt"}},
                      BadCase{"ShortState", {"$ROM", "--state", "$DIR/short_state.bin"}},
                      BadCase{"OversizedState", {"$ROM", "--state", "$DIR/big_state.bin"}},
                      BadCase{"UnwritableDump", {"$ROM", "--ram", "$DIR/no/such/dir/ram.bin"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
