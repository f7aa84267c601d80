// The credits page: text files from the language folder (marks, odd sizes, refused names
// and sizes) and the scrolling by input and by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "frontend/credits_screen.h"
#include "media/input/input.h"
#include "tests/frontend/screens_fixture.h"
#include "ui/ui.h"

namespace {

using screenstest::ScreensTest;

// Writes small files into a language folder, reads them back through the text file loader, and
// drives the credits widget tick by tick. Loader tests need only putFile and loaded. Scrolling
// tests call openCredits first, which readies input and the page, and then tick for each frame.
// The page reached through the widget holds the scroll offset, while the widget itself keeps the
// speed under "scrollingSpeed". Because of that page, the widget must still exist when the page is
// released.
class CreditsTest : public ScreensTest {
public:
  void SetUp() override {
    ScreensTest::SetUp();
    pathsSetLanguageFolder();
    std::filesystem::create_directories(dir + "/Lang/eng/RawTextFiles");
    loadScreens({"Options", "Credits"}, "  widget LongCreditsText\n    int pointSize 8\n    int textLayer 1801\n");
    credits = w("LongCreditsText");
  }
  void TearDown() override {
    // Must come before the base TearDown, while the widget can still be used; it also runs after
    // tests that never opened the page.
    systemTextFileTransitionOutZANT(credits, nullptr);
    // Only openCredits starts input, so the loader tests have none to shut down.
    if (inputIsReady()) inputShutdown();
    for (int32_t s = 0; s < INPUT_SLOT_COUNT; ++s) inputSlots.type[s] = 0;
    ScreensTest::TearDown();
  }
  void putFile(const std::string& name, const std::string& bytes) {
    // Binary mode keeps the bytes as given; a text stream may change line ends on some platforms
    // and so break 16-bit text.
    std::ofstream out(dir + "/Lang/eng/RawTextFiles/" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Writes each unit low byte first, so U+00E9 becomes E9 00, and adds no mark; callers put FF FE
  // in front when they want one.
  static std::string utf16(const std::u16string& text) {
    std::string bytes;
    for (char16_t u : text) {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
    return bytes;
  }
  // Copies the page's text out and frees it to the heap it came from, so callers own nothing. The
  // page starts zeroed, so a refused load that leaves it alone reads as an empty text.
  std::u16string loaded(const char* name, TextFileLoadResult expected = TEXT_FILE_OK) {
    TextFilePage page{};
    EXPECT_EQ(frontEndTextFileLoad(name, &page), expected) << name;
    std::u16string text = page.text ? std::u16string(page.text, page.units) : u"";
    heapFree(HEAP_SYSTEM_SLOW, page.text);
    return text;
  }
  // The credits as the screen runs them, with input on slot 0.
  void openCredits() {
    inputInstallBackends(nullptr, nullptr);
    ASSERT_EQ(inputInitialize(), 1);
    inputSlots.type[0] = INPUT_SLOT_KEYBOARD;
    // The file has to be in place before the transition in, which must leave a page on the widget.
    putFile("Credits.txt", "\xFF\xFE" + utf16(u"CREDITS"));
    systemInitCredits(nullptr, nullptr);
    systemTextFileTransitionInZANT(credits, nullptr);
    ASSERT_NE(textFilePageOf(credits), nullptr);
  }
  void tick(float up, float down, float seconds = 1.0f / 60.0f) {
    uiSetClockSteps(seconds, seconds);
    // Drops the last tick's actions before adding new ones, so each call stands for one frame's
    // input alone.
    inputClearActionFrame();
    if (up) inputActionAdd(0, ACTION_UP, up);
    if (down) inputActionAdd(0, ACTION_DOWN, down);
    systemTickCredits(nullptr, nullptr);
  }
  // Reads through the page without a check, so it is only for use after openCredits.
  float offset() { return textFilePageOf(credits)->scroll; }

  ClWidget* credits = nullptr;
};

TEST_F(CreditsTest, TextFilesDecodeAsTheirMarkSays) {
  putFile("bom16.txt", "\xFF\xFE" + utf16(u"Hi\u00E9"));
  putFile("plain16.txt", utf16(u"Hi"));
  // The literal is split after \xBF because 'c', 'a' and 'f' are hex digits and would be read into
  // the escape. The four-byte sequence becomes a surrogate pair, and the stray \xFF becomes
  // U+FFFD.
  putFile("bom8.txt", "\xEF\xBB\xBF" "caf\xC3\xA9 \xF0\x9F\x98\x80 \xFF");
  putFile("odd.txt", utf16(u"AB") + "C");
  putFile("empty.txt", "");
  putFile("one.txt", "Z");
  EXPECT_EQ(loaded("RawTextFiles\\bom16.txt"), u"Hi\u00E9") << "the mark is dropped";
  EXPECT_EQ(loaded("RawTextFiles\\plain16.txt"), u"Hi");
  EXPECT_EQ(loaded("RawTextFiles\\bom8.txt"), u"caf\u00E9 \U0001F600 \uFFFD");
  EXPECT_EQ(loaded("RawTextFiles\\odd.txt"), u"AB") << "an odd last byte is dropped";
  EXPECT_EQ(loaded("RawTextFiles\\empty.txt"), u"");
  // Without a mark the bytes are taken as 16-bit units, so a single byte is half a unit and is
  // dropped.
  EXPECT_EQ(loaded("RawTextFiles/one.txt"), u"");
}

TEST_F(CreditsTest, RefusedNamesPathsAndSizes) {
  std::filesystem::create_directories(dir + "/Lang/secret");
  // The file really exists, so the refusals below come from the name and not from a missing file.
  std::ofstream(dir + "/Lang/secret/x.txt") << "no";
  EXPECT_EQ(loaded("..\\secret\\x.txt", TEXT_FILE_BAD_NAME), u"");
  EXPECT_EQ(loaded("RawTextFiles\\..\\..\\secret\\x.txt", TEXT_FILE_BAD_NAME), u"");
  EXPECT_EQ(loaded("\\etc\\passwd", TEXT_FILE_BAD_NAME), u"");
  EXPECT_EQ(loaded("/etc/passwd", TEXT_FILE_BAD_NAME), u"");
  EXPECT_EQ(loaded("C:x.txt", TEXT_FILE_BAD_NAME), u"");
  EXPECT_EQ(loaded("", TEXT_FILE_BAD_NAME), u"");
  EXPECT_EQ(loaded("RawTextFiles\\none.txt", TEXT_FILE_MISSING), u"");
  const std::string longName = "RawTextFiles\\" + std::string(800, 'a') + ".txt";
  EXPECT_EQ(loaded(longName.c_str(), TEXT_FILE_TOO_LONG), u"") << "refused, never cut to another name";
  {
    std::ofstream big(dir + "/Lang/eng/RawTextFiles/big.txt", std::ios::binary);
    // Seeking to the last byte and writing only that one gives a file of 17 MiB without producing
    // its content.
    big.seekp((17u << 20) - 1);
    big.put('x');
  }
  EXPECT_EQ(loaded("RawTextFiles\\big.txt", TEXT_FILE_TOO_LARGE), u"");
  TextFilePage page{};
  EXPECT_EQ(frontEndTextFileLoad(nullptr, &page), TEXT_FILE_BAD_NAME);
  EXPECT_EQ(frontEndTextFileLoad("x", nullptr), TEXT_FILE_BAD_NAME);
}

TEST_F(CreditsTest, TheCreditsWidgetLoadsTheCreditsFile) {
  openCredits();
  EXPECT_STREQ(credits->getString("textFilename"), "RawTextFiles\\Credits.txt");
  const TextFilePage* page = textFilePageOf(credits);
  EXPECT_EQ(std::u16string(page->text, page->units), u"CREDITS");
  EXPECT_EQ(page->scroll, -20.0f);
  EXPECT_EQ(page->loaded, 1);
  EXPECT_EQ(page->size, 16);
}

TEST_F(CreditsTest, UpAndDownTogetherScrollUpAtFullSpeed) {
  openCredits();
  textFilePageOf(credits)->scroll = 100.0f;
  tick(1.0f, 1.0f);
  EXPECT_FLOAT_EQ(credits->getFloat("scrollingSpeed"), 0.65f);
  // A tick moves by 8 times the speed, so 100 goes to 94.8; half input down then adds 2.6, giving
  // 97.4.
  EXPECT_FLOAT_EQ(offset(), 100.0f - 8.0f * 0.65f);
  tick(0.0f, 0.5f);
  EXPECT_FLOAT_EQ(credits->getFloat("scrollingSpeed"), 0.65f * 0.5f);
  EXPECT_FLOAT_EQ(offset(), 100.0f - 8.0f * 0.65f + 8.0f * 0.325f);
}

TEST_F(CreditsTest, OneSecondWithoutInputScrollsOnSlowly) {
  openCredits();
  textFilePageOf(credits)->scroll = 100.0f;
  tick(0.0f, 0.0f, 0.6f);
  EXPECT_FLOAT_EQ(offset(), 100.0f) << "0.6 s idle: still";
  // Idle time adds up over ticks: 0.6 + 0.6 = 1.2 s passes the one second, and the page moves by 8
  // * 0.06 = 0.48.
  tick(0.0f, 0.0f, 0.6f);
  EXPECT_FLOAT_EQ(credits->getFloat("scrollingSpeed"), 0.06f);
  EXPECT_FLOAT_EQ(offset(), 100.0f + 8.0f * 0.06f);
  tick(1.0f, 0.0f, 0.6f);
  EXPECT_FLOAT_EQ(creditsIdleTime, 0.0f) << "input restarts the idle time";
}

TEST_F(CreditsTest, TheOffsetStaysWithinItsRangeUnderAnyInput) {
  openCredits();
  float lowest = 1e9f;
  float highest = -1e9f;
  for (int i = 0; i < 800; ++i) {
    // The first 100 ticks push up against the starting offset of -20, the other 700 push down. The
    // range is 2620 units long; at 8 * 0.65 = 5.2 a tick that takes 504 ticks, so the lower end is
    // reached too.
    tick(i < 100 ? 1.0f : 0.0f, i >= 100 ? 3.0f : 0.0f);
    lowest = std::min(lowest, offset());
    highest = std::max(highest, offset());
  }
  EXPECT_FLOAT_EQ(lowest, -20.0f);
  EXPECT_FLOAT_EQ(highest, 2600.0f);
  // Comparisons with NaN are false, so a limit built on them could let it through, and once added
  // to the offset it would stay.
  credits->setFloat("scrollingSpeed", std::numeric_limits<float>::quiet_NaN());
  textFilePageScroll(credits, 0);
  EXPECT_FLOAT_EQ(offset(), 2600.0f) << "a NaN speed moves nothing";
}

} // namespace

namespace {

TEST_F(CreditsTest, PagesLeftBehindAreFreedAtShutDown) {
  openCredits();
  EXPECT_EQ(textFilePagesAlive(), 1);
  systemTextFileTransitionInZANT(credits, nullptr); // again: the same page is reused
  EXPECT_EQ(textFilePagesAlive(), 1);
  EXPECT_EQ(textFilePagesReleaseAll(), 1);
  EXPECT_EQ(textFilePagesAlive(), 0);
  // TearDown still runs the transition out on this widget, so the pointer to the freed page must
  // be gone by then.
  credits->setPtr(nameHash("vars"), nullptr); // the widget would go with the UI
}

} // namespace
