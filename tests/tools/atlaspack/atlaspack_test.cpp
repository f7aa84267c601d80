// atlaspack run as a user runs it: 40 generated images (1 to 300 pixels, odd sizes, some
// with transparent borders, one with nothing visible) packed on several pages, then read
// back through the engine's atlas reader and libpng: every entry found by name, its
// stored pixels under its uv rectangle, the full image rebuilt from its trim, and the
// padding copied from the edges. Then the refusals.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "render/atlas_file.h"
#include "tests/support/test_support.h"

namespace {

// Runs the packer as a child process on pictures that can be made again from their index, so
// checkAtlas needs no stored originals: it calls generated(i) and compares that with the page
// files. Image is the plain RGBA buffer shared by the PNG helpers, the generator and the checks.
// Each test works in its own scratch folder, where writeImages has to come before the run and the
// run before checkAtlas. The refusal rows share one output path and each expects it not to exist,
// so a row that wrote something would also fail those after it.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  uint8_t* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

bool writePng(const std::string& path, const Image& im) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(im.width);
  image.height = static_cast<png_uint_32>(im.height);
  image.format = PNG_FORMAT_RGBA;
  // The second 0 is the row stride, which tells libpng that rows follow each other without gaps,
  // as Image stores them.
  return png_image_write_to_file(&image, path.c_str(), 0, im.rgba.data(), 0, nullptr) != 0;
}

Image readPng(const std::string& path) {
  Image im;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return im;
  image.format = PNG_FORMAT_RGBA;
  im.rgba.resize(PNG_IMAGE_SIZE(image));
  // Returns a fresh Image, so a failed read has width 0 and no pixels; the width check in
  // checkAtlas then stops on it.
  if (!png_image_finish_read(&image, nullptr, im.rgba.data(), 0, nullptr)) return Image{};
  im.width = static_cast<int>(image.width);
  im.height = static_cast<int>(image.height);
  return im;
}

// Image i: sizes from 1 to 300, a pattern in every channel; every third one has a
// transparent border of 1-5 pixels whose colour channels are not zero; one is empty.
Image generated(int i) {
  Image im;
  // Images 0 and 1 are pinned to the smallest and largest sizes, and the rest are scattered by the
  // remainder: image 8 is 1 + 296 = 297 wide, image 9 is 1 + 333 % 300 = 34.
  im.width = i == 0 ? 1 : i == 1 ? 300 : 1 + (i * 37) % 300;
  im.height = i == 0 ? 1 : i == 1 ? 299 : 1 + (i * 53) % 300;
  im.rgba.resize(static_cast<size_t>(im.width) * im.height * 4);
  // Image 9 gets 1 + 9 % 5 = 5 pixels. Image 0 gets 1, which covers its only pixel, so it has
  // nothing visible either.
  const int border = i % 3 == 0 ? 1 + i % 5 : 0;
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      uint8_t* p = im.at(x, y);
      p[0] = static_cast<uint8_t>(x * 7 + i);
      p[1] = static_cast<uint8_t>(y * 11 + 3 * i);
      p[2] = static_cast<uint8_t>(x ^ y);
      const bool clear = x < border || y < border || x >= im.width - border || y >= im.height - border;
      // Visible alpha runs from 255 down to 192 and never reaches 0, so a clear pixel comes only
      // from the border or from image 5.
      p[3] = i == 5 || clear ? 0 : static_cast<uint8_t>(255 - (x + y) % 64);
    }
  }
  return im;
}

class AtlaspackRun : public ::testing::Test {
public:
  void SetUp() override {
    dir = testsupport::makeScratchDir("atlaspack");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // The shell splits args, so one string can carry several arguments. Both output streams go to
  // the log, which lies beside out and not in it, so it cannot disturb the check that nothing was
  // written.
  int run(const std::string& args, std::string* out) {
    const std::string log = dir + "/run.log";
    const int status = std::system((std::string(ATLASPACK_PATH) + " " + args + " >" + log + " 2>&1").c_str());
    std::ifstream in(log);
    *out = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A program ended by a signal gives -1, which matches no expected exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Writes the 40 images: the even ones into in/set (some in in/set/sub), the odd ones
  // loose in in/. Returns the arguments that name them.
  std::string writeImages() {
    std::filesystem::create_directories(dir + "/in/set/sub");
    std::string args = dir + "/in/set";
    for (int i = 0; i < 40; ++i) {
      const std::string name = "IM-Gen" + std::to_string(i) + ".png";
      // Image 4 goes to set, 2 to set/sub and 3 to in. The even ones are reached only through the
      // folder argument, those in sub only if the packer descends into it.
      const std::string path = i % 2 == 0 ? dir + (i % 4 == 0 ? "/in/set/" : "/in/set/sub/") + name : dir + "/in/" + name;
      EXPECT_TRUE(writePng(path, generated(i))) << path;
      if (i % 2) args += " " + path;
    }
    return args;
  }

  std::string dir;
};

// trimmed and pad must repeat the options of the run being checked. An ASSERT in here ends this
// function only, not the test that called it.
void checkAtlas(const std::string& folder, bool trimmed, int pad) {
  const std::vector<uint8_t> file = testsupport::readFileBytes(folder + "/TexturesUI/Gen.atf");
  AtlasFileView v;
  char reason[160];
  ASSERT_EQ(atlasFileView(file.data(), file.size(), &v, reason, sizeof reason), 1) << reason;
  EXPECT_STREQ(v.baseName, "Gen");
  ASSERT_EQ(v.entryCount, 40);
  // With a single page a wrong page number in an entry could not show.
  EXPECT_GE(v.pageCount, 2);
  std::vector<Image> pages;
  for (int p = 0; p < v.pageCount; ++p) {
    pages.push_back(readPng(folder + "/TexturesUI/Gen_" + std::to_string(p) + ".png"));
    ASSERT_EQ(pages.back().width, 512) << p;
  }
  int negative = 0;
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const Image source = generated(i);
    // The name that is hashed has neither folder nor .png, whichever way the image was passed in.
    const int32_t hash = nameHash(("IM-Gen" + std::to_string(i)).c_str());
    negative += hash < 0;
    const int32_t index = atlasFileFindEntry(v, hash);
    ASSERT_GE(index, 0);
    const AtlasFileEntry e = atlasFileEntry(v, index);
    ASSERT_TRUE(e.page >= 0 && e.page < v.pageCount);
    EXPECT_EQ(e.fullWidth, static_cast<float>(source.width));
    EXPECT_EQ(e.fullHeight, static_cast<float>(source.height));
    if (!trimmed) {
      EXPECT_EQ(e.width, e.fullWidth);
      EXPECT_EQ(e.offsetX, 0.0f);
    } else if (i % 3 == 0 && i != 0 && i != 5) {
      // Image 9 is 34 wide with a border of 5, so 24 columns are stored, at offset 5. Image 0 is
      // left out above because its border leaves nothing to keep.
      EXPECT_EQ(e.width, static_cast<float>(source.width - 2 * (1 + i % 5))) << "the transparent border is cut";
      EXPECT_EQ(e.offsetX, static_cast<float>(1 + i % 5));
    }
    if (trimmed && i == 5) {
      EXPECT_EQ(e.width, 1.0f) << "nothing visible keeps one pixel";
    }
    const Image& page = pages[e.page];
    // Whole texels divided by 512, a power of two, are exact as floats. The casts therefore lose
    // nothing, and the comparisons below can ask for equality.
    const int x0 = static_cast<int>(e.u0 * 512), y0 = static_cast<int>(e.v0 * 512);
    const int w = static_cast<int>(e.width), h = static_cast<int>(e.height);
    ASSERT_EQ(e.u0 * 512, static_cast<float>(x0)) << "uv on texel edges";
    ASSERT_EQ(e.u1 * 512, static_cast<float>(x0 + w));
    ASSERT_EQ(e.v1 * 512, static_cast<float>(y0 + h));
    // Has to come before the pixel loops, because Image::at does not check its range and the
    // padding loop reads pad pixels beyond the stored part.
    ASSERT_TRUE(x0 >= pad && y0 >= pad && x0 + w + pad <= 512 && y0 + h + pad <= 512);
    // The full image from the stored part and its offsets: stored pixels exactly, the
    // cut-off ones fully transparent.
    int wrong = 0;
    for (int y = 0; y < source.height; ++y) {
      for (int x = 0; x < source.width; ++x) {
        // Moves from the full image to the stored part: with an offset of 5, column 5 is stored
        // column 0 and column 4 becomes -1, which counts as cut off.
        const int sx = x - static_cast<int>(e.offsetX), sy = y - static_cast<int>(e.offsetY);
        const uint8_t* want = source.at(x, y);
        if (sx >= 0 && sy >= 0 && sx < w && sy < h) {
          wrong += !std::equal(want, want + 4, page.at(x0 + sx, y0 + sy));
        } else {
          wrong += want[3] != 0;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    // The padding repeats the nearest edge pixel, so filtering never reaches a neighbour.
    int bleed = 0;
    for (int y = -pad; y < h + pad; ++y) {
      for (int x = -pad; x < w + pad; ++x) {
        if (x >= 0 && y >= 0 && x < w && y < h) continue;
        // The clamp finds the nearest stored pixel: x = -2 goes to column 0, and a position beyond
        // both edges goes to the corner pixel.
        const uint8_t* edge = page.at(x0 + std::clamp(x, 0, w - 1), y0 + std::clamp(y, 0, h - 1));
        bleed += !std::equal(edge, edge + 4, page.at(x0 + x, y0 + y));
      }
    }
    EXPECT_EQ(bleed, 0);
  }
  // Hashes of both signs have to occur, so that the lookup is tried on either side of zero.
  EXPECT_GT(negative, 0) << "entries with negative hashes are among them";
  EXPECT_LT(negative, 40);
}

TEST_F(AtlaspackRun, PacksTrimsAndGivesEveryImageBack) {
  const std::string inputs = writeImages();
  std::string out;
  ASSERT_EQ(run("--name Gen --page-size 512 --pad 2 --trim " + dir + "/out " + inputs, &out), 0) << out;
  // The text stops before the number of pages, which may change with the packing; checkAtlas asks
  // for at least two.
  EXPECT_NE(out.find("atlaspack: Gen: 40 entries on"), std::string::npos) << out;
  checkAtlas(dir + "/out", true, 2);
}

TEST_F(AtlaspackRun, WithoutTrimTheWholeImageIsStored) {
  const std::string inputs = writeImages();
  std::string out;
  ASSERT_EQ(run("--name Gen --page-size 512 --pad 1 " + dir + "/out " + inputs, &out), 0) << out;
  checkAtlas(dir + "/out", false, 1);
}

TEST_F(AtlaspackRun, AnEmptyFolderGivesAnAtlasOfNoEntries) {
  std::filesystem::create_directories(dir + "/empty");
  std::string out;
  ASSERT_EQ(run(dir + "/out " + dir + "/empty", &out), 0) << out;
  // Without --name the atlas takes the name TexturesUI, the same as the folder it is put in.
  const std::vector<uint8_t> file = testsupport::readFileBytes(dir + "/out/TexturesUI/TexturesUI.atf");
  AtlasFileView v;
  ASSERT_EQ(atlasFileView(file.data(), file.size(), &v, nullptr, 0), 1);
  EXPECT_EQ(v.entryCount, 0);
  EXPECT_EQ(v.pageCount, 0);
  EXPECT_EQ(atlasFileFindEntry(v, nameHash("IM-Gen1")), -1);
}

TEST_F(AtlaspackRun, RefusesBadArgumentsAndInputsAndWritesNothing) {
  std::filesystem::create_directories(dir + "/a");
  std::filesystem::create_directories(dir + "/b");
  Image small;
  small.width = small.height = 4;
  small.rgba.assign(64, 200);
  ASSERT_TRUE(writePng(dir + "/a/Icon.png", small));
  // The names differ only in case, and the name hash is expected to treat them as one.
  ASSERT_TRUE(writePng(dir + "/b/ICON.png", small));
  Image big;
  // A 64 pixel page less 2 pixels of padding on both sides leaves 60, so 61 is the first width
  // that cannot fit.
  big.width = 61;
  big.height = 10;
  big.rgba.assign(static_cast<size_t>(61) * 10 * 4, 255);
  ASSERT_TRUE(writePng(dir + "/big.png", big));
  testsupport::writeFileBytes(dir + "/broken.png", std::vector<uint8_t>(300, 0x89));
  struct Row {
    const char* name;
    std::string args;
    int exit;
    const char* message;
  };
  const std::string icon = dir + "/a/Icon.png";
  // Exit code 2 goes with arguments that make no sense by themselves, 1 with inputs that turn out
  // to be unusable. In the padding row 32 on both sides uses up all 64 pixels of the page.
  const Row rows[] = {
      {"no arguments", "", 2, "an output folder and at least one input"},
      {"no inputs", "OUT", 2, "at least one input"},
      {"unknown option", "--rotate OUT " + icon, 2, "unknown option"},
      {"page size not a number", "--page-size big OUT " + icon, 2, "--page-size"},
      {"page size too large", "--page-size 16384 OUT " + icon, 2, "--page-size"},
      {"negative padding", "--pad -1 OUT " + icon, 2, "--pad"},
      {"padding filling the page", "--page-size 64 --pad 32 OUT " + icon, 2, "no room"},
      {"a name leaving its folder", "--name ../Atlas OUT " + icon, 2, "name"},
      {"a missing input", "OUT " + dir + "/none.png", 1, "not a file or folder"},
      {"an unreadable image", "OUT " + dir + "/broken.png", 1, "not a readable image"},
      {"an image larger than a page", "--page-size 64 --pad 2 OUT " + dir + "/big.png", 1, "larger than 60"},
      {"two names of one hash", "OUT " + dir + "/a " + dir + "/b", 1, "one name hash"},
      {"one file given twice", "OUT " + icon + " " + icon, 1, "one name hash"},
  };
  for (const Row& row : rows) {
    std::string args = row.args;
    // OUT stands for the output folder in the rows and is replaced by its real path here.
    args = testsupport::replaceAll(args, "OUT", dir + "/out");
    std::string out;
    EXPECT_EQ(run(args, &out), row.exit) << row.name << "\n" << out;
    EXPECT_NE(out.find(row.message), std::string::npos) << row.name << "\n" << out;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out")) << row.name << ": nothing is written";
  }
}

} // namespace
