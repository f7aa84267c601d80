// emurun end to end on the boot test program: the summary line agrees with what was
// written, picture, sound and dumps, a script releases what it pressed, and the refusals of
// bad arguments and files (each with a message and exit 1).
#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/emulator/console/machine/machine_state_builder.h"
#include "tests/support/ci_skip.h"
#include "tests/support/test_support.h"
#include "tools/emurun/emurun.h"

namespace {

// Exercises emurun from argument list to output files by calling its main function within the test
// process. One test asks for every kind of output in a single run and checks picture, sound and
// memory dumps against what the boot program sets up. Others start from a prepared state image,
// compare the summary line with the WAV file, play pad scripts and try refused arguments. All of
// them need the boot ROM named here and end early without it, and each works in its own scratch
// folder.
const std::string kRom = std::string(MACHINE_ROM_DIR) + "/machine_boot.bin";

bool romBuilt() { return std::ifstream(kRom).good(); }

// Calls the program's main function directly, so no process is started and the result is its
// return value. Standard output is captured only when the caller passes out.
int runTool(std::vector<std::string> args, std::string* out = nullptr) {
  args.insert(args.begin(), "emurun");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  if (out) ::testing::internal::CaptureStdout();
  const int rc = emurun::emurunMain(int(argv.size()), argv.data());
  // The capture must see everything printed, so the C buffer is emptied before the text is
  // collected.
  std::fflush(stdout);
  if (out) *out = ::testing::internal::GetCapturedStdout();
  return rc;
}

// Returns an empty vector for a file it cannot open. That is why the tests assert a size before
// reading fixed offsets.
std::vector<uint8_t> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binary mode writes the bytes unchanged, which also matters for the state files made of NUL
// bytes.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(Emurun, BootProgramPictureSoundAndDumps) {
  if (!romBuilt()) return testsupport::skipOrFailWhenCi("test program machine_boot.bin was not built");
  const std::string dir = testsupport::makeScratchDir("emurun");
  // A goes down at frame 3 of a 5-frame run and is never released, so it is still held when RAM is
  // dumped.
  writeText(dir + "/pads.txt", "# press A on pad 0 from frame 3\n3 0 a press\n");
  ASSERT_EQ(runTool({kRom, "--frames", "5", "--png", dir + "/last.png", "--wav", dir + "/sound.wav", "--ram",
                     dir + "/ram.bin", "--vram", dir + "/vram.bin", "--cram", dir + "/cram.bin", "--input",
                     dir + "/pads.txt"}),
            0);

  png_image image;
  // libpng's simplified interface expects a cleared structure with the version set before reading
  // begins.
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir + "/last.png").c_str()));
  // Chosen between the two read calls: it selects the conversion to 3 bytes per pixel, and
  // PNG_IMAGE_SIZE below depends on it.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, which the offset arithmetic in px relies on.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  ASSERT_EQ(image.width, 320u);
  ASSERT_EQ(image.height, 224u);
  // Plane A is one tile everywhere: rows alternate CRAM colour 1 (red) and 2 (white).
  auto px = [&](uint32_t x, uint32_t y) { return &rgb[(size_t(y) * 320 + x) * 3]; };
  const uint8_t* red = px(0, 0);
  // Row 1 starts at byte 960, after 320 pixels of 3 bytes each.
  const uint8_t* white = px(0, 1);
  // The wide thresholds accept any reasonable scaling of the console's 3-bit channels to 8 bits.
  // The loop below then requires exact equality with these two pixels.
  EXPECT_GT(red[0], 0xC0);
  EXPECT_LT(red[1], 0x40);
  EXPECT_LT(red[2], 0x40);
  EXPECT_GT(white[0], 0xC0);
  EXPECT_GT(white[1], 0xC0);
  EXPECT_GT(white[2], 0xC0);
  // Checks every row but only every seventh column. As 7 and 8 share no factor, the columns still
  // fall on all eight positions within a tile.
  for (uint32_t y = 0; y < 224; ++y)
    for (uint32_t x = 0; x < 320; x += 7) ASSERT_EQ(std::memcmp(px(x, y), (y & 1) ? white : red, 3), 0) << x << "," << y;

  const std::vector<uint8_t> wav = slurp(dir + "/sound.wav");
  ASSERT_GE(wav.size(), 44u);
  // The WAV header stores the data size at offset 40, lowest byte first. The top byte is widened
  // to unsigned before the shift, since moving it into the sign bit of an int would be wrong.
  const uint32_t dataBytes = wav[40] | wav[41] << 8 | wav[42] << 16 | uint32_t(wav[43]) << 24;
  // The size in the header must match the bytes really in the file, so a header that was not
  // completed is noticed.
  EXPECT_EQ(wav.size(), 44u + dataBytes);
  // A stereo sample takes 4 bytes. Five frames of about 801 samples make 4005, with 5 to spare
  // because a frame does not hold a whole number of them.
  EXPECT_NEAR(double(dataBytes / 4), 5 * 801.0, 5.0);

  const std::vector<uint8_t> ram = slurp(dir + "/ram.bin");
  ASSERT_EQ(ram.size(), 65536u);
  // The program writes the word 0x600D, and the dump shows its high byte first whatever the host's
  // byte order.
  EXPECT_EQ(ram[0], 0x60);  // signature, emulated byte order
  EXPECT_EQ(ram[1], 0x0D);
  EXPECT_EQ(ram[0x0B] & 0x30, 0x20) << "A held on pad 0 reads low with TH low";
  const std::vector<uint8_t> cram = slurp(dir + "/cram.bin");
  ASSERT_EQ(cram.size(), 128u);
  // A colour takes two bytes, so colour 1 lies at offset 2 and the 128 bytes hold 64 colours.
  // 0x007 sets all three red bits and no others.
  EXPECT_EQ(cram[2] << 8 | cram[3], 0x007) << "red, kept as 9-bit BBBGGGRRR";
  const std::vector<uint8_t> vram = slurp(dir + "/vram.bin");
  ASSERT_EQ(vram.size(), 65536u);
  // A tile takes 32 bytes, so 0x20 is the start of tile 1. Each byte holds two pixels, and 0x11
  // makes both colour 1, the red of the first picture row.
  EXPECT_EQ(vram[0x20], 0x11);
  // The low byte of the word at 0xC000, which selects tile 1.
  EXPECT_EQ(vram[0xC001], 0x01);
}

TEST(Emurun, RunsOnFromAStateImage) {
  if (!romBuilt()) return testsupport::skipOrFailWhenCi("test program machine_boot.bin was not built");
  const std::string dir = testsupport::makeScratchDir("emurun_state");
  emu::machinetest::StateImageBuilder b;
  // The state starts at the program's first instruction in supervisor mode with interrupts masked
  // and the stack in work RAM. The word at 0xFF0100 is a marker the program does not overwrite.
  b.pc(0x200).sr(0x2700).ssp(0x00FFFE00).workRamWord(0xFF0100, 0xC0DE);
  {
    // The stream has to be closed at the end of this block. Otherwise part of the state could
    // still be in its buffer when emurun opens the file.
    std::ofstream out(dir + "/state.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.bytes().data()), std::streamsize(b.bytes().size()));
  }
  ASSERT_EQ(runTool({kRom, "--state", dir + "/state.bin", "--frames", "3", "--ram", dir + "/ram.bin"}), 0);
  const std::vector<uint8_t> ram = slurp(dir + "/ram.bin");
  ASSERT_EQ(ram.size(), 65536u);
  // Work RAM begins at 0xFF0000, so the marker is at offset 0x100 of the dump. It proves that the
  // state was loaded, while the signature on the next line proves that the program then ran.
  EXPECT_EQ(ram[0x100] << 8 | ram[0x101], 0xC0DE);
  EXPECT_EQ(ram[0] << 8 | ram[1], 0x600D);
}

TEST(EmurunSummary, OneLineThatMatchesTheOutputs) {
  if (!romBuilt()) return testsupport::skipOrFailWhenCi("test program machine_boot.bin was not built");
  const std::string dir = testsupport::makeScratchDir("emurun_summary");
  std::string out;
  ASSERT_EQ(runTool({kRom, "--frames", "7", "--wav", dir + "/sound.wav"}, &out), 0);
  unsigned frames = 0, width = 0, height = 0, pc = 0;
  unsigned long long samples = 0;
  int used = 0;
  // %6X reads up to six hexadecimal digits, enough for a 24-bit address. The final %n records
  // where scanning stopped and is not part of the count of five.
  ASSERT_EQ(std::sscanf(out.c_str(), "frames=%u picture=%ux%u samples=%llu pc=0x%6X\n%n", &frames, &width, &height,
                        &samples, &pc, &used),
            5)
      << out;
  EXPECT_EQ(size_t(used), out.size()) << "one line and nothing else: " << out;
  // Needed beside the length check, because the newline in the format would also accept several of
  // them.
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  EXPECT_EQ(frames, 7u);
  EXPECT_EQ(width, 320u);
  EXPECT_EQ(height, 224u);
  const std::vector<uint8_t> wav = slurp(dir + "/sound.wav");
  ASSERT_GE(wav.size(), 44u);
  // Every counted sample is 4 bytes, left and right at 16 bits, after a header of 44 bytes.
  EXPECT_EQ(samples * 4, wav.size() - 44) << "the samples counted are the samples written";
  // The boot program idles in its main loop, inside its code.
  EXPECT_GE(pc, 0x200u);
  // Uses the ROM's size as the upper limit for the address, since the program's addresses are
  // offsets into the ROM.
  EXPECT_LT(pc, slurp(kRom).size());
}

struct PadScriptCase {
  const char* name;
  const char* script;
  // Kept as text because it is passed on unchanged as the value of --frames.
  const char* frames;
  uint8_t thLow;  // bits 4-5 of the program's TH-low pad read: A is bit 4, active low
};

class EmurunPadScript : public ::testing::TestWithParam<PadScriptCase> {};

TEST_P(EmurunPadScript, HeldOrReleased) {
  if (!romBuilt()) return testsupport::skipOrFailWhenCi("test program machine_boot.bin was not built");
  const std::string dir = testsupport::makeScratchDir("emurun_pads");
  writeText(dir + "/pads.txt", GetParam().script);
  ASSERT_EQ(runTool({kRom, "--frames", GetParam().frames, "--input", dir + "/pads.txt", "--ram", dir + "/ram.bin"}), 0);
  const std::vector<uint8_t> ram = slurp(dir + "/ram.bin");
  ASSERT_EQ(ram.size(), 65536u);
  // The mask drops the other bits of the pad reading, so only bits 4 and 5 decide the result.
  EXPECT_EQ(ram[0x0B] & 0x30, GetParam().thLow);
}

// The release at frame 5 falls within its 7-frame run and frees the button, but the one at frame 9
// lies beyond it. The row for pad 1 shows that pads are kept apart: pad 0 still reads 0x30.
INSTANTIATE_TEST_SUITE_P(
    Scripts, EmurunPadScript,
    ::testing::Values(PadScriptCase{"PressedStaysHeld", "3 0 a press\n", "6", 0x20},
                      PadScriptCase{"ReleasedLater", "3 0 a press\n5 0 a release\n", "7", 0x30},
                      PadScriptCase{"ReleaseAfterTheLastFrameIsNotReached", "3 0 a press\n9 0 a release\n", "7", 0x20},
                      PadScriptCase{"OtherPadLeavesPad0", "# pad 1 only\n3 1 a press\n", "6", 0x30},
                      PadScriptCase{"SameFramePressAndRelease", "3 0 a press\n3 0 a release\n", "6", 0x30}),
    [](const auto& row) { return std::string(row.param.name); });

struct RefuseCase {
  const char* name;
  std::vector<std::string> args;  // "$ROM" and "$DIR" are replaced
};

class EmurunRefuses : public ::testing::TestWithParam<RefuseCase> {};

// Creates all the input files for every row, although a row uses one or two at most, then replaces
// the placeholders and runs the tool with stderr captured.
TEST_P(EmurunRefuses, WithAMessageAndExit1) {
  if (!romBuilt()) return testsupport::skipOrFailWhenCi("test program machine_boot.bin was not built");
  const std::string dir = testsupport::makeScratchDir("emurun_refuse");
  // A sparse file of 32 MB plus one word: one word more than a cartridge holds.
  {
    std::ofstream(dir + "/huge.bin", std::ios::binary) << "x";
  }
  std::filesystem::resize_file(dir + "/huge.bin", (32u << 20) + 2);
  writeText(dir + "/backwards.txt", "5 0 a press\n3 0 a release\n");
  writeText(dir + "/extra.txt", "3 0 a press now\n");
  writeText(dir + "/button.txt", "3 0 x press\n");
  writeText(dir + "/bad_script.txt", "1 0 a push\n");
  writeText(dir + "/bad_pad.txt", "1 8 a press\n");
  writeText(dir + "/short_state.bin", std::string(1000, '\0'));
  writeText(dir + "/big_state.bin", std::string(1036289, '\0'));
  // Writing nothing still creates the file, so the EmptyRom row differs from MissingRom, where
  // there is no file to open.
  writeText(dir + "/empty.bin", "");
  // A folder exists and may even open like a file, so it is a different case from a missing state.
  std::filesystem::create_directories(dir + "/folder.bin");
  std::vector<std::string> args = GetParam().args;
  for (std::string& a : args) {
    // The ROM path replaces the argument entirely, while for the folder the rest after "$DIR" is
    // kept.
    if (a.rfind("$ROM", 0) == 0) a = kRom;
    else if (a.rfind("$DIR", 0) == 0) a = dir + a.substr(4);
  }
  ::testing::internal::CaptureStderr();
  const int rc = runTool(args);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 1);
  // A match is possible only at position 0, so the message must start with the program's name.
  EXPECT_EQ(err.rfind("emurun: ", 0), 0u) << err;
}

// Wrong arguments, unusable inputs and unwritable outputs share one exit code, 1. NoArguments
// passes the program name alone, and MissingValue ends the list right after an option that needs a
// value.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmurunRefuses,
    ::testing::Values(RefuseCase{"NoArguments", {}}, RefuseCase{"MissingRom", {"$DIR/none.bin"}},
                      RefuseCase{"EmptyRom", {"$DIR/empty.bin"}}, RefuseCase{"TwoRoms", {"$ROM", "$ROM"}},
                      RefuseCase{"UnknownOption", {"$ROM", "--fast"}}, RefuseCase{"MissingValue", {"$ROM", "--frames"}},
                      RefuseCase{"ZeroFrames", {"$ROM", "--frames", "0"}},
                      RefuseCase{"NegativeFrames", {"$ROM", "--frames", "-3"}},
                      RefuseCase{"TooManyFrames", {"$ROM", "--frames", "1000001"}},
                      RefuseCase{"BadAction", {"$ROM", "--input", "$DIR/bad_script.txt"}},
                      RefuseCase{"BadPad", {"$ROM", "--input", "$DIR/bad_pad.txt"}},
                      RefuseCase{"ShortState", {"$ROM", "--state", "$DIR/short_state.bin"}},
                      RefuseCase{"OversizedState", {"$ROM", "--state", "$DIR/big_state.bin"}},
                      RefuseCase{"UnwritableDump", {"$ROM", "--ram", "$DIR/no/such/dir/ram.bin"}},
                      RefuseCase{"RomAbove32MB", {"$DIR/huge.bin"}},
                      RefuseCase{"ScriptGoesBack", {"$ROM", "--frames", "10", "--input", "$DIR/backwards.txt"}},
                      // The lines lie past a one-frame run: the order is still checked.
                      RefuseCase{"ScriptGoesBackPastTheRun", {"$ROM", "--input", "$DIR/backwards.txt"}},
                      RefuseCase{"ScriptExtraField", {"$ROM", "--input", "$DIR/extra.txt"}},
                      RefuseCase{"ScriptUnknownButton", {"$ROM", "--input", "$DIR/button.txt"}},
                      RefuseCase{"MissingScript", {"$ROM", "--input", "$DIR/none.txt"}},
                      RefuseCase{"MissingState", {"$ROM", "--state", "$DIR/none.bin"}},
                      RefuseCase{"StateIsAFolder", {"$ROM", "--state", "$DIR/folder.bin"}},
                      RefuseCase{"UnwritablePicture", {"$ROM", "--png", "$DIR/no/such/dir/last.png"}},
                      RefuseCase{"UnwritableSound", {"$ROM", "--wav", "$DIR/no/such/dir/sound.wav"}}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
