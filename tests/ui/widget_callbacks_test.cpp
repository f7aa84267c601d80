// The widget-type and splash callbacks against a recording of their quads and text:
// buttons, texts and text files, images, hot spots and tooltips, windows and scroll
// areas, texture animations and splash screens; and the registrars.
#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "foundation/concurrency/task_thread.h"
#include "foundation/files/file.h"
#include "media/movie/movie.h"
#include "tests/ui/widget_fixture.h"
#include "ui/focus.h"
#include "ui/pointer.h"

namespace {

using uitest::Lines;
using uitest::take;
using widgettest::quads;
using widgettest::textLog;
using widgettest::WidgetTest;

// Calls the registered widget and splash callbacks directly by name, on widgets loaded from small
// layouts, and checks what they leave behind. Most tests load a layout, set the clock step, run
// one or more callbacks and then look at the recorded quads and texts, the widget's values or the
// event journal. The clock step, the clip rectangle, the canvas stack and the back buffer size are
// global, so a test that changes them has to mind what it leaves for the next step. Callbacks that
// push a canvas rectangle are paired with a pop by the test when it calls them itself.
constexpr uint32_t kAbs = CANVAS_X_ABSOLUTE | CANVAS_Y_ABSOLUTE;

// A call with constant arguments built by the test.
class Call {
public:
  Call& hash(const char* name) { return word(UI_ARG_HASH, static_cast<uint32_t>(nameHash(name))); }
  Call& integer(int32_t v) { return word(UI_ARG_INT, static_cast<uint32_t>(v)); }
  Call& real(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return word(UI_ARG_FLOAT, bits);
  }
  Call& text(const char* t) {
    UiEventArg a{};
    a.type = UI_ARG_TEXT;
    a.text = t;
    args_.push_back(a);
    return *this;
  }
  // The result points into this object and its argument list. The Call must outlive the callback,
  // and after another argument is added get has to be called again, because the list may have
  // moved. Without such changes one Call can be passed frame after frame.
  const UiEventCall* get() {
    call_ = UiEventCall{args_.data(), static_cast<int32_t>(args_.size()), 0};
    return &call_;
  }

private:
  // Hash, integer and float arguments all go through here as four raw bytes; the type tag alone
  // tells the callback how to read them.
  Call& word(int32_t type, uint32_t v) {
    UiEventArg a{};
    a.type = type;
    std::memcpy(a.value, &v, 4);
    args_.push_back(a);
    return *this;
  }
  std::vector<UiEventArg> args_;
  UiEventCall call_{};
};

// Goes straight to the callback's function, past the event dispatch, so the widget needs no event
// wired to it. An unknown name fails the test but returns only from this helper; the caller
// carries on.
void callByName(const char* name, ClWidget* self, const UiEventCall* call = nullptr) {
  const UiCallbackEntry* entry = uiFindCallback(nameHash(name));
  ASSERT_TRUE(entry) << name;
  entry->fn(self, call);
}

class Widgets : public WidgetTest {
protected:
  // One frame of both clocks.
  static void clocks(float seconds) { uiSetClockSteps(seconds, seconds); }
};

// [Registrars]

TEST_F(Widgets, TheRegistrarsRegisterEveryNameInOrderWithTheSharedFunctions) {
  for (const char* name : kUiWidgetCallbackNames) EXPECT_TRUE(uiFindCallback(nameHash(name))) << name;
  for (const char* name : kUiSplashCallbackNames) EXPECT_TRUE(uiFindCallback(nameHash(name))) << name;
  EXPECT_STREQ(kUiWidgetCallbackNames[0], "systemButtonUnregisterWithMouse");
  EXPECT_STREQ(kUiWidgetCallbackNames[UI_WIDGET_CALLBACK_COUNT - 1], "systemSetCumulRenderingOn");
  EXPECT_STREQ(kUiSplashCallbackNames[0], "systemSplashTransitionIn");
  const std::pair<const char*, const char*> shared[] = {
      {"systemButtonUnregisterWithMouse", "systemImageUnregisterWithMouse"},
      {"systemButtonShowTooltipIfPresent", "systemImageShowTooltipIfPresent"},
      {"systemButtonHideTooltipIfPresent", "systemImageHideTooltipIfPresent"},
      {"systemImageInitColor", "systemAnimInitColor"},
      {"systemImagePulse", "systemTextPulse"},
      {"systemWindowUnregisterWithPointer", "systemUnregisterScrollFingerArea"},
  };
  // Names for different widget types may share one function, and these pairs must. The check after
  // the loop guards the opposite case, that the image and button renderers were not merged as
  // well.
  for (const auto& [a, b] : shared) EXPECT_EQ(uiFindCallback(nameHash(a))->fn, uiFindCallback(nameHash(b))->fn) << a;
  EXPECT_NE(uiFindCallback(nameHash("systemImageRender"))->fn, uiFindCallback(nameHash("systemButtonRender"))->fn);
}

// [Buttons]

const char* const kButtonMenu = R"(widget Menu
  widget Sw
    switch A B
    widget A
    widget B
  widget Btn
    hash canvas FULL
    hash atlas TestAtlas
    text textureName_off "btn_off"
    text textureName_rollover "btn_roll"
    text textureShader_off "sh_ui"
    colour textureColor_off 0xFF204060
    colour textureColor_on 0xFF00FF00
    colour textureColor_rollover 0xFFA0A0A0
    colour textureColor_rollover_on 0xFFB0B0B0
    colour textColor_off 0xFF111111
    colour textColor_on 0xFF222222
    colour textColor_rollover 0xFF333333
    colour textColor_rollover_on 0xFF444444
    int textureLayer 2600
    int textLayer 2601
    layout widgetLayout 0 100 200 0
    layout textLayout 7 0 0 7
    hash fontName TestFamily
    int pointSize 24
    float buttonTransitionInTime 0.3
    float timeUntilFirstHeldEvent 0.5
    float timeUntilNextHeldEvents 0.1
    event onHeldButtonEvent
)";

// The layout fades in over 0.3 s and the switch waits 0.5 s more, which makes 0.8 s. With steps of
// 0.05 s that is frame 16, and the bounds below let through neither frame 15 at 0.75 s nor frame
// 17 at 0.85 s.
TEST_F(Widgets, AClickSwitchWaitsUntilTheTimerIsHalfASecondPastTheFade) {
  loadText("Menu", kButtonMenu);
  ClWidget* btn = w("Btn");
  ClWidget* sw = w("Sw");
  Call args;
  args.hash("Sw").hash("B");
  callByName("systemButtonClickSwitch", btn, args.get());
  // Entry 1 is B, the second name on the layout's switch line.
  EXPECT_EQ(sw->switchEntries.items[1].state, UI_SWITCH_OFF) << "no timer yet: nothing";
  callByName("systemButtonTransitionInFromAlpha", btn);
  EXPECT_EQ(btn->eventMask & 3, 0) << "the click bits are off while fading";
  const float step = 0.05f;
  float elapsed = 0.0f;
  float switchedAt = -1.0f;
  // The cap of 40 frames is 2 s of clock time. If the switch never happens, switchedAt stays at -1
  // and the lower bound fails instead of the loop running on.
  for (int frame = 0; frame < 40 && switchedAt < 0; ++frame) {
    clocks(step);
    elapsed += step;
    // The timer callback runs ahead of the click in each frame, so the click sees the time that
    // includes the current step.
    callByName("systemSetTransitionDoneAndClickEventMaskAfterTimer", btn);
    callByName("systemButtonClickSwitch", btn, args.get());
    if (sw->switchEntries.items[1].state != UI_SWITCH_OFF) switchedAt = elapsed;
  }
  EXPECT_GT(switchedAt, 0.77f);
  EXPECT_LT(switchedAt, 0.83f);
  EXPECT_EQ(btn->transitionDone, 1);
}

TEST_F(Widgets, ButtonFadesStartFromTransparentAndAZeroTimeShowsTheLookAtOnce) {
  loadText("Menu", kButtonMenu);
  ClWidget* btn = w("Btn");
  btn->savedEventMask = -1;
  btn->setInt("isOn", 1);
  callByName("systemButtonTransitionInFromAlpha", btn);
  // The layout has textureColor_on but no textureName_on, and the image part of the fade depends
  // on the name. The text has no such condition and fades already.
  EXPECT_EQ(btn->textureColour.currentColour, 0u) << "no _on image: the texture colour is left alone";
  EXPECT_EQ(btn->textColour.currentColour, 0x00222222u) << "the text fades from the _on colour's transparent";
  btn->setString("textureName_on", "btn_on");
  callByName("systemButtonTransitionInFromAlpha", btn);
  EXPECT_STREQ(btn->getString("curTexture"), "btn_on");
  EXPECT_STREQ(btn->getString("curShader"), "") << "a missing shader name is empty";
  EXPECT_EQ(btn->textureColour.currentColour, 0x0000FF00u) << "the _on colour with alpha 0";
  // Half of the 0.3 s fade, so alpha is half of 255; the tolerance of 1 covers rounding.
  btn->textureColour.advance(0.15f);
  EXPECT_NEAR(static_cast<int>(btn->textureColour.currentColour >> 24), 127, 1);
  btn->setInt("isOn", 0);
  btn->setFloat("buttonTransitionInTime", 0.0f);
  callByName("systemButtonTransitionInFromAlpha", btn);
  EXPECT_STREQ(btn->getString("curTexture"), "btn_off");
  EXPECT_EQ(btn->textureColour.currentColour, 0xFF204060u);
  EXPECT_EQ(btn->textColour.currentColour, 0xFF111111u);
  // Even a fade of zero length takes the click bits away. They come back through the timer
  // callback on a later frame, not from the transition itself.
  EXPECT_EQ(btn->eventMask & 3, 0);
  clocks(1.0f / 60);
  callByName("systemSetTransitionDoneAndClickEventMaskAfterTimer", btn);
  EXPECT_EQ(btn->eventMask & 3, 3) << "the click bits return with the timer";
  EXPECT_EQ(btn->transitionDone, 1);
  // Out: from the current colours to transparent.
  btn->setFloat("buttonTransitionOutTime", 1.0f);
  callByName("systemButtonTransitionOutToAlpha", btn);
  EXPECT_EQ(btn->transitioningOut, 1);
  // Twice the length of the fade: the colours must stop at their target and not run past it. The
  // target keeps red, green and blue and drops only alpha, so 0xFF204060 ends as 0x00204060.
  btn->textureColour.advance(2.0f);
  btn->textColour.advance(2.0f);
  EXPECT_EQ(btn->textureColour.currentColour, 0x00204060u);
  EXPECT_EQ(btn->textColour.currentColour, 0x00111111u);
}

TEST_F(Widgets, HeldEventsStartAfterTheFirstDelayThenRepeatOncePerFrameAtMost) {
  loadText("Menu", kButtonMenu);
  ClWidget* btn = w("Btn");
  btn->visible = 1;
  callByName("systemButtonStartHeldEventTimer", btn);
  std::vector<int> fired;
  // 1/16 s steps add up exactly: the first event is the frame after 0.5 s.
  for (int frame = 1; frame <= 14; ++frame) {
    // Eight steps of 0.0625 s make exactly 0.5 s, and the first event follows on frame 9. The
    // repeat time is 0.1 s: one step is too short for it and two give 0.125 s, so events then come
    // on every second frame, at 11 and 13.
    clocks(0.0625f);
    callByName("systemButtonTickHeldEvent", btn);
    if (!take().empty()) fired.push_back(frame);
  }
  EXPECT_EQ(fired, (std::vector<int>{9, 11, 13}));
  // A frame of 0.5 s is still one event.
  clocks(0.5f);
  callByName("systemButtonTickHeldEvent", btn);
  EXPECT_EQ(take().size(), 1u);
  // Hidden: the timer stops.
  btn->setVisible(0);
  // Changing the visibility may put events of its own into the journal. They are thrown away here,
  // so that the check at the end sees only what the tick produced.
  take();
  callByName("systemButtonTickHeldEvent", btn);
  EXPECT_EQ(btn->getIntByHash(nameHash("ButtonHeld")), 0);
  // Showing the button again does not restart the timer: the hold has ended, and
  // systemButtonStartHeldEventTimer would have to run once more.
  btn->setVisible(1);
  take();
  callByName("systemButtonTickHeldEvent", btn);
  EXPECT_TRUE(take().empty());
}

TEST_F(Widgets, EnableButtonShowsTheColoursOfItsFocusAndOnState) {
  loadText("Menu", kButtonMenu);
  ClWidget* btn = w("Btn");
  struct Row {
    bool focused;
    int32_t on;
    uint32_t texture, text;
  };
  // Focus picks the rollover colours and isOn picks the on variant, so the two together give four
  // looks. Each layout colour is different, which makes a mix-up between states show.
  const Row rows[] = {
      {false, 0, 0xFF204060u, 0xFF111111u},
      {false, 1, 0xFF00FF00u, 0xFF222222u},
      {true, 0, 0xFFA0A0A0u, 0xFF333333u},
      {true, 1, 0xFFB0B0B0u, 0xFF444444u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.focused) + " " + std::to_string(row.on));
    if (row.focused) {
      uiSetFocus(btn, 0);
    } else {
      btn->loseFocus();
    }
    btn->setInt("isOn", row.on);
    // Disabling first gives enableButton something to undo. Because the colours are read after it,
    // they must come from the state at that moment and not from the one before the button was
    // disabled.
    btn->disableButton();
    EXPECT_EQ(btn->getIntByHash(nameHash("gridDisabled")), 1);
    btn->enableButton();
    EXPECT_EQ(btn->getIntByHash(nameHash("disabled")), 0);
    EXPECT_EQ(btn->textureColour.currentColour, row.texture);
    EXPECT_EQ(btn->textColour.currentColour, row.text);
  }
}

TEST_F(Widgets, AButtonDrawsItsAtlasImageThenItsTextWhenTheTextResolves) {
  // The layout says btn_off while the atlas entry is btn_off_1080: the lookup adds the line count
  // of the variant, so the names in a layout stay free of it.
  fakeAtlas({{"btn_off_1080", 300, 80, 0, 0, 300, 80}, {"btn_roll_1080", 300, 80, 0, 0, 300, 80}});
  loadText("Menu", kButtonMenu);
  ClWidget* btn = w("Btn");
  callByName("systemButtonLoad", btn);
  EXPECT_FALSE(btn->hasValue("curTexture")) << "with an atlas the load sets no image";
  callByName("systemButtonImmediateTransitionIn", btn);
  EXPECT_STREQ(btn->getString("curTexture"), "btn_off");
  // An unresolved key: the image, no text.
  btn->setHash("localizedID", nameHash("NOT_A_KEY"));
  renderOnce(btn, "systemButtonRender");
  ASSERT_EQ(quads().size(), 1u);
  EXPECT_EQ(quads()[0].colour, 0xFF204060u);
  EXPECT_EQ(quads()[0].layer, 2600);
  EXPECT_EQ((std::vector<float>{quads()[0].x, quads()[0].y, quads()[0].width, quads()[0].height}),
            (std::vector<float>{100, 200, 300, 80}));
  EXPECT_TRUE(textLog().drawn.empty());
  EXPECT_EQ(uiCanvasDepth(), 0) << "the image rectangle is popped before the text";
  // A text, laid out inside the image with the image's size as its box.
  btn->setDynamicText("PLAY");
  btn->setFlagByHash(nameHash("textRelativeToImage"), 1);
  textLog().created.clear();
  renderOnce(btn, "systemButtonRender");
  ASSERT_EQ(textLog().drawn.size(), 1u);
  // The text is wrapped at 300, the width of the image, because it is laid out relative to the
  // image.
  EXPECT_EQ(textLog().created[0].maxWidth, 300.0f);
  EXPECT_EQ(textLog().drawn[0].text, u"PLAY");
  EXPECT_EQ(textLog().drawn[0].args.colour, 0xFF111111u);
  EXPECT_EQ(textLog().drawn[0].args.layer, 2601);
  // The image covers 100 to 400 across and 200 to 280 down, so its centre is 250, 240. Four glyphs
  // of 12 make a width of 48, from 226 to 274, and one line of 24 runs from 228 to 252.
  const CanvasRect t = textLog().drawn[0].rect; // centred in the image: 4 glyphs of 12
  EXPECT_EQ((std::vector<float>{t.left, t.right, t.top, t.bottom}), (std::vector<float>{226, 274, 228, 252}));
  // The box alone when clamping is turned off.
  btn->setFlagByHash(nameHash("clampTextToImage"), 0);
  btn->setFloat("maxWidth", 77);
  textLog().created.clear();
  renderOnce(btn, "systemButtonRender");
  EXPECT_EQ(textLog().created[0].maxWidth, 77.0f);
}

TEST_F(Widgets, ALocalisedLoadLeavesNoImageToDraw) {
  fakeImage("btn_off", {{fakeTexture(64, 32), 1080.0f}});
  loadText("Menu", kButtonMenu);
  ClWidget* btn = w("Btn");
  // Without an atlas the button falls back to separately loaded UI images, which is the path this
  // test needs.
  btn->setHash("atlas", 0);
  callByName("systemButtonLocalizedLoad", btn);
  EXPECT_EQ(btn->textureColour.currentColour, 0xFF204060u);
  EXPECT_EQ(btn->getIntByHash(nameHash("curTextureLayer")), 2600);
  renderOnce(btn, "systemButtonRender");
  // The localised load sets colours and layer but leaves the button without a picture to draw. The
  // two queued names are the layout's off and rollover images.
  EXPECT_TRUE(quads().empty());
  EXPECT_EQ(uiDeferredImages[1].count, 2) << "both names queued as localised";
  // The plain load names the UI image; it draws at its own size.
  callByName("systemButtonLoad", btn);
  renderOnce(btn, "systemButtonRender");
  ASSERT_EQ(quads().size(), 1u);
  EXPECT_EQ(quads()[0].width, 64.0f);
}

// [Texts and text files]

TEST_F(Widgets, TheUnicodeTextBeatsTheNarrowTextWhichBeatsTheKey) {
  loadText("T", R"(widget T
  hash canvas FULL
  hash fontName TestFamily
  int pointSize 20
  layout textLayout 0 10 10 0
  hash localizedID SOME_KEY
  colour textColor 0xFFFFFFFF
)");
  ClWidget* t = w("T");
  callByName("systemTextLoad", t);
  struct Row {
    const char16_t* unicode;
    const char* narrow;
    std::u16string drawn; // empty: nothing drawn
  };
  const Row rows[] = {
      {u"wide", "narrow", u"wide"},
      {u"", "narrow", u"narrow"},
      {u"", "", u""}, // the key does not resolve: nothing
  };
  // Both texts are set in every round, since a value from the row before would stay on the widget
  // and could win.
  for (const Row& row : rows) {
    t->setDynamicUnicodeText(row.unicode);
    t->setDynamicText(row.narrow);
    textLog().drawn.clear();
    callByName("systemTextRender", t);
    if (row.drawn.empty()) {
      EXPECT_TRUE(textLog().drawn.empty());
    } else {
      ASSERT_EQ(textLog().drawn.size(), 1u);
      EXPECT_EQ(textLog().drawn[0].text, row.drawn);
      EXPECT_EQ(textLog().drawn[0].args.colour, 0xFFFFFFFFu);
    }
  }
}

// Adds helpers that write text files into the scratch folder and load a widget showing them. With
// the point size of 20 and the height of 200 the view holds ten lines, and the scroll is measured
// in the same units as the height, 20 to a line.
class TextFiles : public Widgets {
protected:
  // Writes Lang/<name> (relative to the working folder).
  void putFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(folder + "Lang");
    ASSERT_TRUE(testsupport::writeFileBytes(folder + "Lang/" + name, bytes));
  }
  // Writes each unit low byte first, which is the order the mark 0xFF 0xFE announces. Leaving the
  // mark out tests that a file is read the same way without one.
  static std::vector<uint8_t> utf16(const std::u16string& text, bool bom) {
    std::vector<uint8_t> out;
    if (bom) out = {0xFF, 0xFE};
    for (char16_t c : text) {
      out.push_back(static_cast<uint8_t>(c & 0xFF));
      out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
  }
  // The file name is pasted into a quoted layout text, so it must not contain a double quote.
  // Names that could upset the layout text are set on the widget afterwards instead.
  void loadFileWidget(const char* file, int32_t pointSize = 20) {
    std::string text = R"(widget F
  hash canvas FULL
  hash fontName TestFamily
  layout textLayout 0 100 50 0
  float maxWidth 800
  float maxHeight 200
  float scrollingSpeed 1
  colour textColor 0xFFFFFFFF
  text textFilename ")";
    text += file;
    text += "\"\n  int pointSize ";
    text += std::to_string(pointSize);
    text += "\n";
    loadText("F", text);
  }
  // Each line is eight units long: six visible ones and the two of the line end. Other tests cut
  // lines out by that length. Letters follow from A, so n should stay within 26.
  static std::u16string lines(int n) {
    std::u16string s;
    for (int i = 0; i < n; ++i) {
      s += u"line ";
      s += static_cast<char16_t>(u'A' + i);
      s += u"\r\n";
    }
    return s;
  }
};

TEST_F(TextFiles, ATwentyFiveLineFileInATenLineViewScrollsBetweenZeroAndFifteenLines) {
  putFile("credits.txt", utf16(lines(25), true));
  loadFileWidget("credits.txt");
  ClWidget* f = w("F");
  callByName("systemTextFileTransitionIn", f);
  ASSERT_EQ(uiTextFileLineCount(f), 25);
  EXPECT_EQ(std::u16string(uiTextFileLine(f, 0)), u"line A") << "no stray mark before the first line";
  // Each call asks for one line at a scrolling speed of 1. Of the 40 lines asked for only 25 - 10
  // = 15 can be had, which is a scroll of 300 and puts line P, the sixteenth, on top.
  for (int i = 0; i < 40; ++i) callByName("systemTextFileScrollDown", f);
  callByName("systemTextFileRender", f);
  // Rendering pushes a rectangle onto the canvas stack for the children. As the callback is called
  // by hand here, the test has to pop it.
  uiCanvasPop();
  EXPECT_EQ(uiTextFileScroll(f), 15 * 20.0f);
  ASSERT_EQ(textLog().drawn.size(), 10u);
  EXPECT_EQ(textLog().drawn[0].text, u"line P");
  // More steps up than the scroll ever had, so that the stop at zero is reached.
  for (int i = 0; i < 60; ++i) callByName("systemTextFileScrollUp", f);
  textLog().drawn.clear();
  callByName("systemTextFileRender", f);
  EXPECT_EQ(uiTextFileScroll(f), 0.0f);
  EXPECT_EQ(textLog().drawn[0].text, u"line A");
  EXPECT_EQ(uiCanvasDepth(), 1) << "an empty rectangle is pushed for the children";
  uiCanvasPop();
  callByName("systemTextFileTransitionOut", f);
  EXPECT_EQ(uiTextFileLineCount(f), 0);
}

TEST_F(TextFiles, HalfALineDownShiftsTheRowsAndFadesTheFirstAndLast) {
  putFile("credits.txt", utf16(lines(25), true));
  loadFileWidget("credits.txt");
  ClWidget* f = w("F");
  // Half a line for each step, or 10 units. The rows therefore start at 40 instead of 50, and the
  // last of the ten is at 220.
  f->setFloat("scrollingSpeed", 0.5f);
  callByName("systemTextFileTransitionIn", f);
  callByName("systemTextFileScrollDown", f);
  // Switched on beforehand so that both halves can be seen: the renderer has to turn it off while
  // it draws and put back the value it found.
  textLog().rightToLeft = 1;
  callByName("systemTextFileRender", f);
  const auto& d = textLog().drawn;
  ASSERT_EQ(d.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    // Takes six units from every eighth position, which gives the visible part of line i without
    // its line end.
    EXPECT_EQ(d[static_cast<size_t>(i)].text, lines(25).substr(static_cast<size_t>(i) * 8, 6));
    EXPECT_EQ(d[static_cast<size_t>(i)].args.y, 50.0f + 20.0f * static_cast<float>(i) - 10.0f);
    const uint32_t alpha = d[static_cast<size_t>(i)].args.colour >> 24;
    // Half a line of scroll leaves the first and last rows half faded, 127 out of 255. The rows
    // between keep full alpha.
    EXPECT_EQ(alpha, i == 0 || i == 9 ? 127u : 255u);
    EXPECT_EQ(textLog().rightToLeftAtDraw[static_cast<size_t>(i)], 0) << "shaping off while the lines draw";
  }
  EXPECT_EQ(textLog().rightToLeft, 1) << "and back on afterwards";
  uiCanvasPop();
}

TEST_F(TextFiles, BadFilesAndSecondLoadsAreCleanAndTheHeapComesBack) {
  // An odd size (the last byte is not a whole unit), "##" kept as written, no mark.
  std::vector<uint8_t> odd = utf16(u"a##b\nsecond", false);
  // One byte more than whole units. The loader has to ignore it and still find the two lines.
  odd.push_back(0x41);
  putFile("odd.txt", odd);
  loadFileWidget("odd.txt");
  ClWidget* f = w("F");
  // The first load gives the widget its own value cells; they stay.
  callByName("systemTextFileTransitionIn", f);
  callByName("systemTextFileTransitionOut", f);
  const int32_t before = uitest::heapChunks();
  const int32_t entries = archiveEntriesUsed(); // the layout's own stays open
  callByName("systemTextFileTransitionIn", f);
  ASSERT_EQ(uiTextFileLineCount(f), 2);
  EXPECT_EQ(std::u16string(uiTextFileLine(f, 0)), u"a##b");
  EXPECT_EQ(textLog().created.back().colourCodes, 0) << "inline colour codes are off for files";
  // A second transition in without one out between them. It has to release the lines it replaces;
  // otherwise the heap count compared below would be higher than before.
  callByName("systemTextFileTransitionIn", f); // the first lines are freed, not leaked
  EXPECT_EQ(uiTextFileLineCount(f), 2);
  callByName("systemTextFileTransitionOut", f);
  EXPECT_EQ(uitest::heapChunks(), before);
  EXPECT_EQ(archiveEntriesUsed(), entries);
  callByName("systemTextFileTransitionOut", f); // nothing to free
  // pointSize 0: nothing drawn, no division.
  f->setInt("pointSize", 0);
  callByName("systemTextFileTransitionIn", f);
  textLog().drawn.clear();
  callByName("systemTextFileRender", f);
  EXPECT_TRUE(textLog().drawn.empty());
  uiCanvasPop();
  callByName("systemTextFileTransitionOut", f);
  // Names that leave the folder, missing files, an empty file: no lines, nothing open.
  for (const char* name : {"../odd.txt", "/etc/passwd", "C:odd.txt", "..\\odd.txt", "missing.txt"}) {
    SCOPED_TRACE(name);
    // The name is written into the text cell the layout already provides, so trying one name after
    // another adds no heap block to the count checked at the end.
    f->setString("textFilename", name);
    f->setInt("pointSize", 20);
    callByName("systemTextFileTransitionIn", f);
    EXPECT_EQ(uiTextFileLineCount(f), 0);
    // Rendering with no lines must still work and still push its rectangle, so the stack stays
    // balanced for every name.
    callByName("systemTextFileRender", f);
    uiCanvasPop();
    callByName("systemTextFileTransitionOut", f);
    EXPECT_EQ(archiveEntriesUsed(), entries);
  }
  putFile("empty.txt", {});
  f->setString("textFilename", "empty.txt");
  callByName("systemTextFileTransitionIn", f);
  EXPECT_EQ(uiTextFileLineCount(f), 0);
  callByName("systemTextFileTransitionOut", f);
  EXPECT_EQ(uitest::heapChunks(), before);
  EXPECT_EQ(archiveEntriesUsed(), entries);
}

// [Images]

TEST_F(Widgets, EachImageRenderCaseDrawsItsQuad) {
  // An atlas entry has a full size and a smaller drawn part. Here the picture counts as 120 x 60,
  // but only 100 x 50 of it is stored, starting 10 across and 5 down.
  fakeAtlas({{"pic_1080", 120, 60, 10, 5, 100, 50}});
  fakeImage("uipic", {{fakeTexture(64, 32), 1080.0f}});
  ClTexture* override = fakeTexture(30, 20);
  ClTexture* page = entry("pic_1080")->page;
  ClTexture* uiTexture = uiImageFindVariantByName("uipic", 1080)->pickedTexture;
  loadText("I", R"(widget I
  hash canvas FULL
  layout widgetLayout 0 10 20 0
  int imageLayer 2650
  hash textureShader sh_ui
  colour textureColor 0xFF808080
)");
  ClWidget* img = w("I");
  callByName("systemImageInitColor", img);
  struct Row {
    const char* what;
    bool atlas;
    const char* name;
    float forcedW, forcedH;
    bool useOverride;
    ClTexture* texture;
    std::vector<float> quad; // x, y, w, h
  };
  // A natural atlas image shifts by its offset, so 10, 20 becomes 20, 25 with the stored 100 x 50.
  // Forced sizes ignore the offset, and an override texture takes the full 120 x 60. A forced size
  // of 0 means unset, separately for each side: 0 x 25 with a 30 x 20 override gives 30 x 25.
  const Row rows[] = {
      {"atlas, forced, override", true, "pic", 40, 30, true, override, {10, 20, 40, 30}},
      {"atlas, forced", true, "pic", 40, 30, false, page, {10, 20, 40, 30}},
      {"atlas, natural, override: the entry's size", true, "pic", 0, 0, true, override, {10, 20, 120, 60}},
      {"atlas, natural", true, "pic", 0, 0, false, page, {20, 25, 100, 50}},
      {"image, forced, override", false, "uipic", 40, 30, true, override, {10, 20, 40, 30}},
      {"image, forced", false, "uipic", 40, 30, false, uiTexture, {10, 20, 40, 30}},
      {"image, natural, override", false, "uipic", 0, 0, true, override, {10, 20, 30, 20}},
      {"image, natural", false, "uipic", 0, 0, false, uiTexture, {10, 20, 64, 32}},
      {"no name, override", false, "", 0, 25, true, override, {10, 20, 30, 25}},
      {"no name: untextured", false, "", 40, 30, false, nullptr, {10, 20, 40, 30}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A hash of 0 turns the atlas off, and the same texture name is then looked up among the UI
    // images. All inputs are written for every row because they persist on the widget.
    img->setHash("atlas", row.atlas ? widgettest::kAtlas : 0);
    img->setString("textureName", row.name);
    img->setFloat("forcedWidth", row.forcedW);
    img->setFloat("forcedHeight", row.forcedH);
    img->setPtr(UI_PTR_TEXTURE_OVERRIDE, row.useOverride ? override : nullptr);
    renderOnce(img, "systemImageRender");
    ASSERT_EQ(quads().size(), 1u);
    const UiQuadRecord& q = quads()[0];
    EXPECT_EQ(q.texture, row.texture);
    EXPECT_EQ(q.colour, 0xFF808080u);
    EXPECT_EQ(q.layer, 2650);
    EXPECT_EQ((std::vector<float>{q.x, q.y, q.width, q.height}), row.quad);
  }
  EXPECT_EQ(uiCanvasDepth(), 0) << "no children: nothing pushed";
}

TEST_F(Widgets, ImageFadesContinueFromTheCurrentColourAndAutoHideWaitsForTheEnd) {
  loadText("I", R"(widget I
  colour textureColor 0xFF0000FF
  float imageTransitionInTime 1
  float imageTransitionOutTime 1
  widget Child
)");
  ClWidget* img = w("I");
  img->setVisibleRecursively(1);
  callByName("systemImageInitColor", img);
  // The fade out starts from the full colour and takes 1 s, so half a second later alpha is about
  // 127. The fade in then has to pick up from there.
  callByName("systemImageTransitionOutToAlpha", img);
  img->textureColour.advance(0.5f);
  const uint32_t half = img->textureColour.currentColour;
  EXPECT_NEAR(static_cast<int>(half >> 24), 127, 1);
  callByName("systemImageTransitionInFromAlpha", img);
  EXPECT_EQ(img->textureColour.currentColour >> 24, half >> 24) << "no jump back to transparent";
  callByName("systemImageTransitionOutToAlpha", img);
  // Called while alpha is still above zero. The callback is meant to be run every frame, and it
  // acts only once the fade has reached its end.
  callByName("systemImageAutoHideOnZeroAlpha", img);
  EXPECT_EQ(img->visible, 1) << "still fading";
  img->textureColour.advance(2.0f);
  callByName("systemImageAutoHideOnZeroAlpha", img);
  EXPECT_EQ(img->visible, 0);
  // Hiding reaches the children too, or they would go on drawing after their parent has vanished.
  EXPECT_EQ(w("Child")->visible, 0);
}

TEST_F(Widgets, APulseSwingsBetweenItsColoursAndBothPulseNamesShareIt) {
  loadText("I", "widget I\n");
  ClWidget* img = w("I");
  Call c;
  // The arguments are colour A, colour B and the length of a full swing in seconds. The colours
  // are cast because the integer argument is signed, while a colour with full alpha has its top
  // bit set.
  c.integer(static_cast<int32_t>(0xFF000000u)).integer(static_cast<int32_t>(0xFFFFFFFFu)).real(2.0f);
  callByName("systemTextPulse", img, c.get());
  EXPECT_EQ(img->textureColour.currentColour, 0xFF000000u) << "starts at A";
  img->textureColour.advance(1.0f);
  // After 1 of the 2 seconds the colour should be B. The small margin allows for rounding in the
  // curve, and the same margin is used on the way back to A.
  EXPECT_GE(img->textureColour.currentColour & 0xFF, 0xFDu) << "B after half a period";
  img->textureColour.advance(1.0f);
  EXPECT_LE(img->textureColour.currentColour & 0xFF, 0x02u) << "A again after a full one";
  EXPECT_EQ(img->textureColour.running, 1) << "endless";
}

// [Hot spots and tooltips]

TEST_F(Widgets, AForcedHotSpotWidthIsScaledByTheCanvasAndCentredOnThePivot) {
  // "ZV" as a 1920 x 1080 canvas designed for 720 lines: scale 1.5.
  ASSERT_TRUE(canvasDefine("ZV", kAbs, 0, 0, 1920, 1080, kAbs, 1080, 720, 0));
  fakeAtlas({{"btn_off_1080", 100, 50, 0, 0, 100, 50}});
  loadText("B", R"(widget B
  hash canvas ZV
  hash atlas TestAtlas
  text textureName_off "btn_off"
  layout widgetLayout 0 400 300 4
  float forcedHotSpotWidth 200
)");
  ClWidget* b = w("B");
  // A hot spot is made only once the transition is done, so the flag is set by hand instead of
  // playing a fade.
  b->transitionDone = 1;
  b->updateHotSpot();
  const PointerDetector* d = static_cast<const PointerDetector*>(b->getPtrDetector());
  ASSERT_TRUE(d);
  // Detectors store fractions of the screen, from 0 to 1. Multiplying by 1920 or 1080 turns them
  // back into pixels.
  EXPECT_NEAR((d->x1 - d->x0) * 1920.0f, 300.0f, 1e-3);
  // Centred on the image: its centre is at 1.5 x 400 = 600.
  EXPECT_NEAR((d->x0 + d->x1) * 0.5f * 1920.0f, 600.0f, 1e-3);
  // The height was not forced, so it stays that of the image, 50 pixels.
  EXPECT_NEAR((d->y1 - d->y0) * 1080.0f, 50.0f, 1e-3);
  EXPECT_EQ(b->drawnRect[1] - b->drawnRect[0], 300.0f);
}

TEST_F(Widgets, HotSpotsWaitForTheTransitionAndAreClippedToTheScrollArea) {
  fakeImage("pic", {{fakeTexture(100, 100), 1080.0f}});
  loadText("B", R"(widget B
  hash canvas FULL
  text textureName_off "pic"
  layout widgetLayout 0 100 100 0
)");
  ClWidget* b = w("B");
  b->transitionDone = 0;
  b->updateHotSpot();
  EXPECT_FALSE(b->getPtrDetector()) << "still fading in";
  b->transitionDone = 1;
  b->setInt("disabled", 1);
  b->updateHotSpot();
  EXPECT_FALSE(b->getPtrDetector()) << "disabled";
  b->setInt("disabled", 0);
  struct Row {
    const char* what;
    float clip[4]; // left, right, top, bottom in pixels; all 0: none
    bool made;
    float x0, x1; // pixels
  };
  // The image covers 100 to 200 across. A clip that starts at 150 cuts the hot spot to 150 to 200,
  // and one that starts at 300 leaves nothing, in which case no detector may be made at all.
  const Row rows[] = {
      {"no clip", {0, 0, 0, 0}, true, 100, 200},
      {"partly inside", {150, 1000, 0, 1080}, true, 150, 200},
      {"wholly outside", {300, 1000, 0, 1080}, false, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Gives back the detector of the row before, so each row starts without one and the test sees
    // what this update made.
    b->destroyHotSpot();
    uiClipRect[0] = row.clip[0] / 1920.0f;
    uiClipRect[1] = row.clip[1] / 1920.0f;
    uiClipRect[2] = row.clip[2] / 1080.0f;
    uiClipRect[3] = row.clip[3] / 1080.0f;
    b->updateHotSpot();
    const PointerDetector* d = static_cast<const PointerDetector*>(b->getPtrDetector());
    ASSERT_EQ(d != nullptr, row.made);
    if (d) {
      EXPECT_NEAR(d->x0 * 1920.0f, row.x0, 1e-3);
      EXPECT_NEAR(d->x1 * 1920.0f, row.x1, 1e-3);
    }
  }
  // The clip rectangle is global. All zeros mean no clip, and leaving the last row's values in
  // place would cut the hot spots of later tests.
  for (float& e : uiClipRect) e = 0.0f;
  EXPECT_LE(uiDetectorsUsed(), 1);
}

TEST_F(Widgets, TheRegistrationOverrideHoldsWhateverTheBackBuffer) {
  fakeImage("pic", {{fakeTexture(192, 108), 1080.0f}});
  loadText("I", R"(widget I
  hash canvas FULL
  text textureName "pic"
  layout widgetLayout 0 960 540 0
)");
  ClWidget* img = w("I");
  img->transitionDone = 1;
  img->visible = 1;
  // Sets a back buffer of 1280 x 720 without a real device. The image starts at pixel 960, which
  // is 0.75 of that width but 0.5 of the 1920 that the override names.
  renderGfxSet(GfxDeviceSet{}, 1280.0f, 720.0f);
  img->createImageHotSpot();
  const PointerDetector* d = static_cast<const PointerDetector*>(img->getPtrDetector());
  ASSERT_TRUE(d);
  EXPECT_NEAR(d->x0, 960.0f / 1280.0f, 1e-5) << "without the override the back buffer divides";
  img->destroyHotSpot();
  img->setFloat("framebufferRegistrationWidthOverride", 1920);
  img->setFloat("framebufferRegistrationHeightOverride", 1080);
  img->createImageHotSpot();
  d = static_cast<const PointerDetector*>(img->getPtrDetector());
  ASSERT_TRUE(d);
  EXPECT_NEAR(d->x0, 0.5f, 1e-5);
  // The image is 192 x 108, a tenth of the override size, so its far edges are at 0.6 on both
  // axes.
  EXPECT_NEAR(d->x1, 0.6f, 1e-5);
  EXPECT_NEAR(d->y0, 0.5f, 1e-5);
  EXPECT_NEAR(d->y1, 0.6f, 1e-5);
  img->destroyHotSpot();
  renderGfxSet(GfxDeviceSet{}, 0.0f, 0.0f);
  // A width override of 0 counts as not set, so the division would fall back to the back buffer,
  // whose width is now 0 as well.
  img->setFloat("framebufferRegistrationWidthOverride", 0);
  img->createImageHotSpot();
  EXPECT_FALSE(img->getPtrDetector()) << "a zero back buffer makes no hot spot";
}

TEST_F(Widgets, ATooltipShownTwiceKeepsItsFirstOffset) {
  loadText("T", R"(widget T
  widget Owner
    hash tooltipWidgetID Tip
  widget Tip
    hash canvas FULL
    layout widgetLayout 0 50 60 0
    event onTransitionIn
)");
  ClWidget* owner = w("Owner");
  owner->visible = 1;
  uiPointers[0].x = 0.5f;
  uiPointers[0].y = 0.25f;
  // The second round is the point of the test. Showing the tooltip overwrites its layout with
  // pointer plus offset, 960 + 50 = 1010. If the next showing took its offset from there, the
  // tooltip would jump to 960 + 1010, so the first offset is kept in originalTTPos.
  for (int shown = 0; shown < 2; ++shown) {
    SCOPED_TRACE(shown);
    take();
    callByName("systemButtonShowTooltipIfPresent", owner);
    EXPECT_EQ(take(), (Lines{"Tip.onTransitionIn"}));
    UiPlacement p{};
    ASSERT_TRUE(uiReadPlacement(w("Tip"), nameHash("widgetLayout"), &p));
    EXPECT_EQ(p.x, 960.0f + 50.0f);
    EXPECT_EQ(p.y, 270.0f + 60.0f);
    float original[2];
    ASSERT_TRUE(uiReadFloatPair(w("Tip"), nameHash("originalTTPos"), original));
    EXPECT_EQ(original[0], 50.0f);
    EXPECT_EQ(original[1], 60.0f);
  }
  owner->visible = 0;
  callByName("systemButtonShowTooltipIfPresent", owner);
  EXPECT_TRUE(take().empty()) << "a hidden owner shows no tooltip";
}

// [Windows and scroll areas]

const char* const kWindow = R"(widget Win
  hash canvas FULL
  layout widgetLayout 0 100 100 0
  floatpair size 400 300
  flag backgroundRenderEnabled 1
  int backgroundLayer 2550
  colour backgroundColor 0x80000000
  hash backgroundShader sh_blend_color
  event onRender
    call systemWindowRender
  widget Child
    hash canvas FULL
    layout widgetLayout 0 10 10 0
    float forcedWidth 20
    float forcedHeight 20
    event onRender
      call systemImageRender
)";

TEST_F(Widgets, AWindowFramesItsChildrenUnlessItIgnoresPositioning) {
  loadText("Win", kWindow);
  ClWidget* win = w("Win");
  win->setVisibleRecursively(1);
  // In the first round the child is placed inside the window, at 100 + 10 = 110. In the second the
  // window draws its background in the same place but gives the children no frame, so the child
  // stays at 10.
  for (int32_t ignore : {0, 1}) {
    SCOPED_TRACE(ignore);
    win->setFlagByHash(nameHash("ignoreForPositioningPurposes"), ignore);
    renderTree("Win");
    ASSERT_EQ(quads().size(), 2u);
    EXPECT_EQ((std::vector<float>{quads()[0].x, quads()[0].y, quads()[0].width, quads()[0].height}),
              (std::vector<float>{100, 100, 400, 300}));
    EXPECT_EQ(quads()[0].texture, nullptr);
    EXPECT_EQ(quads()[0].colour, 0x80000000u);
    const float expected = ignore ? 10.0f : 110.0f;
    EXPECT_EQ(quads()[1].x, expected);
    EXPECT_EQ(quads()[1].y, expected);
    EXPECT_EQ(uiCanvasDepth(), 0);
  }
}

TEST_F(Widgets, AWindowHotSpotIsMadeOnceAfterItsTransition) {
  loadText("Win", kWindow);
  ClWidget* win = w("Win");
  win->setFlagByHash(nameHash("usePointerInput"), 1);
  win->transitionDone = 0;
  callByName("systemWindowRender", win);
  uiCanvasPop();
  EXPECT_FALSE(win->getPtrDetector());
  win->transitionDone = 1;
  callByName("systemWindowRender", win);
  uiCanvasPop();
  const PointerDetector* d = static_cast<const PointerDetector*>(win->getPtrDetector());
  ASSERT_TRUE(d);
  EXPECT_NEAR(d->x0 * 1920.0f, 100.0f, 1e-3);
  // The window starts at 100 and is 300 high, so its lower edge is at 400.
  EXPECT_NEAR(d->y1 * 1080.0f, 400.0f, 1e-3);
  uint8_t block[WIDGET_LAYOUT_BLOCK_BYTES] = {};
  const float moved = 700.0f;
  // Only the horizontal position is filled in; the rest of the layout block stays zero. The window
  // would now draw at 700.
  std::memcpy(block + WIDGET_LAYOUT_X_AT, &moved, 4);
  win->setLayoutByHash(nameHash("widgetLayout"), block);
  callByName("systemWindowRender", win);
  uiCanvasPop();
  // The same pointer and the same numbers: a window that already has a hot spot keeps it, even
  // when its layout changes.
  EXPECT_EQ(win->getPtrDetector(), d);
  EXPECT_NEAR(d->x0 * 1920.0f, 100.0f, 1e-3) << "the hot spot does not follow";
  take();
  callByName("systemWindowGetPointer", win);
  callByName("systemWindowUnregisterWithPointer", win);
  EXPECT_FALSE(win->getPtrDetector());
  EXPECT_EQ(uiDetectorsUsed(), 0);
}

const char* const kScroll = R"(widget Areas
  widget S1
    hash canvas FULL
    hash scrollAreaName List
    layout scrollAreaLayout 0 100 200 0
    floatpair scrollAreaSize 600 400
    layout movingWidgetLayoutForChildren 0 100 150 0
    int stencilLayer 2520
    hash stencilShader sh_blend_color
  widget S2
    hash canvas FULL
    hash scrollAreaName List
    layout scrollAreaLayout 0 0 0 0
    floatpair scrollAreaSize 10 10
)";

TEST_F(Widgets, RegisteringAScrollAreaEveryFrameKeepsOneRecordAndOneDetector) {
  loadText("Areas", kScroll);
  ClWidget* s1 = w("S1");
  // Stands for 300 frames of the same area being shown. Registration has to find the existing
  // record by its name and the existing detector by its widget instead of taking new ones.
  for (int frame = 0; frame < 300; ++frame) {
    callByName("systemRegisterScrollFingerArea", s1);
    EXPECT_EQ(uiScrollAreaRegisteredThisFrame, 1);
    uiTick();
    EXPECT_EQ(uiScrollAreaRegisteredThisFrame, 0) << "the tick clears the flag";
  }
  EXPECT_EQ(uiScrollAreaCount(), 1);
  EXPECT_EQ(uiDetectorsUsed(), 1);
  const UiScrollArea* area = uiScrollAreaAt(0);
  EXPECT_EQ(area->owner, s1);
  // The area starts at 100, 200 and is 600 x 400, stored as left, right, top and bottom in pixels.
  EXPECT_EQ((std::vector<float>{area->x0, area->x1, area->y0, area->y1}), (std::vector<float>{100, 700, 200, 600}));
  EXPECT_EQ(static_cast<const PointerDetector*>(s1->getPtrDetector())->muteEnterLeave, 1);
  // S2 carries the same scrollAreaName, so it takes over the record in place. A pointer to the
  // record held from before stays valid and shows the new owner.
  callByName("systemRegisterScrollFingerArea", w("S2"));
  EXPECT_EQ(uiScrollAreaCount(), 1);
  EXPECT_EQ(uiScrollAreaAt(0), area) << "records do not move";
  EXPECT_EQ(area->owner, w("S2")) << "the last to register owns it";
  // The record is shared but each widget has a detector of its own, so both have to unregister
  // before the count is back to zero.
  callByName("systemUnregisterScrollFingerArea", s1);
  callByName("systemUnregisterScrollFingerArea", w("S2"));
  EXPECT_EQ(uiDetectorsUsed(), 0);
}

TEST_F(Widgets, AScrollAreaDrawsItsStencilClipsAndFramesTheChildren) {
  loadText("Areas", kScroll);
  ClWidget* s1 = w("S1");
  callByName("systemScrollFingerPushOnWindowStackForChildRender", s1);
  ASSERT_EQ(quads().size(), 1u);
  EXPECT_EQ(quads()[0].layer, 2520);
  // The stencil quad is recorded like any other, with a colour of 0: it marks out the area and
  // shows nothing itself.
  EXPECT_EQ(quads()[0].colour, 0u);
  EXPECT_NEAR(uiClipRect[0], 100.0f / 1920.0f, 1e-6);
  EXPECT_NEAR(uiClipRect[3], 600.0f / 1080.0f, 1e-6);
  ASSERT_EQ(uiCanvasDepth(), 1);
  const CanvasRect* top = uiCanvasTop();
  // The frame for the children takes its position from movingWidgetLayoutForChildren and its size
  // from the area: it starts at 150 and is 400 high, so it ends at 550, while the clip stays at
  // 200 to 600.
  EXPECT_EQ((std::vector<float>{top->left, top->right, top->top, top->bottom}), (std::vector<float>{100, 700, 150, 550}));
  uiCanvasPop();
  for (float& e : uiClipRect) e = 0.0f;
}

// [Texture animations]

TEST_F(Widgets, CumulativeFramesDrawInOrderAndNeverPastTheSet) {
  std::vector<EntrySpec> frames;
  std::vector<std::string> names;
  // All names are built before any frame is added, because the frames keep pointers to the
  // characters. Growing the list of names later could move them.
  for (int i = 1; i <= 10; ++i) names.push_back("anim" + std::to_string(i) + "_1080");
  // Widths run from 10 to 19, so the width of a recorded quad tells which frame was drawn.
  for (int i = 0; i < 10; ++i) frames.push_back({names[static_cast<size_t>(i)].c_str(), 10.0f + i, 10, 0, 0, 10.0f + i, 10});
  fakeAtlas(frames);
  FlipbookSetSource source{"Spin", 10.0f, 0, widgettest::kAtlas, "anim%d_1080", 10, nullptr, 0};
  ASSERT_TRUE(flipbookSetLoad(source));
  loadText("A", R"(widget A
  hash canvas FULL
  text flipbookName "Spin"
  layout widgetLayout 0 0 0 0
  int imageLayer 2660
)");
  ClWidget* a = w("A");
  callByName("systemCreateTexAnimObj", a);
  callByName("systemCreateTexAnimObj", a); // the first player is freed, not leaked
  callByName("systemSetCumulRenderingOn", a);
  renderOnce(a, "systemAnimRender");
  EXPECT_TRUE(quads().empty()) << "nothing until a count is set";
  // The count says how many frames are drawn on top of each other, starting from the first. Three
  // gives widths 10, 11 and 12; the 50 used further down is held to the 10 frames of the set.
  a->setInt("CurForceFrameKey", 3);
  quads().clear();
  callByName("systemAnimRender", a);
  std::vector<float> widths;
  for (const UiQuadRecord& q : quads()) widths.push_back(q.width);
  EXPECT_EQ(widths, (std::vector<float>{10, 11, 12}));
  a->setInt("CurForceFrameKey", 50);
  quads().clear();
  callByName("systemAnimRender", a);
  EXPECT_EQ(quads().size(), 10u);
  // A forced width: the player advances, nothing is drawn.
  a->setFlagByHash(nameHash("RenderCumulKey"), 0);
  a->setFloat("forcedWidth", 5);
  const TexAnimObject* player = static_cast<const TexAnimObject*>(a->getPtr(UI_PTR_ANIM_OBJ));
  ASSERT_TRUE(player);
  const int32_t frameBefore = player->frame;
  // Long enough for the player to leave its current frame. The check after it proves that time
  // goes on even while nothing is drawn.
  clocks(0.35f);
  quads().clear();
  callByName("systemAnimRender", a);
  EXPECT_TRUE(quads().empty());
  EXPECT_NE(player->frame, frameBefore);
  callByName("systemDeleteTexAnimObj", a);
  EXPECT_FALSE(a->getPtr(UI_PTR_ANIM_OBJ));
}

// [Splash screens]

const char* const kSplash = R"(widget Top
  widget TopLevelSwitcher
    switch Splash Next Alt
    widget Splash
      hash nextScreenID Next
      hash nextScreenID_Alt Alt
    widget Next
    widget Alt
)";

class Splash : public Widgets {
protected:
  void SetUp() override {
    Widgets::SetUp();
    // A fatal check in the base set-up ends only that function. Without this line the layout would
    // be loaded into a UI that may not have started.
    if (HasFatalFailure()) return;
    loadText("Top", kSplash);
    splash = w("Splash");
  }
  // The order matters to the callback: first the seconds until the splash fades out by itself,
  // then the seconds until a skip is accepted.
  void start(float fadeout, float canSkip) {
    Call c;
    c.real(fadeout).real(canSkip);
    callByName("systemSplashTransitionIn", splash, c.get());
  }
  // Returns the first entry after the splash that is not off: 1 for Next, 2 for Alt. Zero means
  // that no switch has happened yet.
  int32_t shownEntry() {
    const ClWidget* sw = w("TopLevelSwitcher");
    for (int32_t i = 0; i < sw->switchEntries.count; ++i) {
      if (sw->switchEntries.items[i].state != UI_SWITCH_OFF && i != 0) return i;
    }
    return 0;
  }
  ClWidget* splash = nullptr;
};

TEST_F(Splash, AStallCountsAsAtMostOneTwentiethOfASecondExceptInTheDemoCheck) {
  start(10, 10);
  clocks(0.5f);
  callByName("systemSplashCheckForSkip", splash);
  // The frame was 0.5 s long but only 0.05 s of it counts, so 10 becomes 9.95. The demo check
  // below takes the whole step and goes from 9.95 to 9.45.
  EXPECT_FLOAT_EQ(splash->getFloat("timeUntilFadeout"), 9.95f);
  EXPECT_FLOAT_EQ(splash->getFloat("timeUntilCanSkip"), 9.95f);
  callByName("systemDemoOrNotSplashCheckForSkip", splash);
  EXPECT_FLOAT_EQ(splash->getFloat("timeUntilFadeout"), 9.45f);
}

TEST_F(Splash, AnEarlySkipIsTakenOnceSkippingIsAllowedAndNotBeforeTheTransition) {
  // The fade-out time is far away at 100 s, so a switch within this test can come only from the
  // skip.
  start(100, 1.0f);
  callByName("systemSplashSkip", splash);
  clocks(0.25f);
  // Eight frames of 0.25 s count as 0.05 s each, 0.4 s in all. The timers run on during the
  // transition, which is why elapsed starts at that value and not at zero.
  for (int i = 0; i < 8; ++i) callByName("systemSplashCheckForSkip", splash);
  EXPECT_EQ(shownEntry(), 0) << "the transition is not done: no switch, timers or not";
  splash->transitionDone = 1;
  clocks(0.05f);
  float elapsed = 8 * 0.05f;
  while (shownEntry() == 0 && elapsed < 2.0f) {
    callByName("systemSplashCheckForSkip", splash);
    elapsed += 0.05f;
  }
  EXPECT_EQ(shownEntry(), 1);
  // The skip was asked for once, at the start, and must be remembered. Skipping opens at 1 s, so
  // the switch may come a step around that time but not another 0.4 s later.
  EXPECT_NEAR(elapsed, 1.05f, 0.06f);
}

TEST_F(Splash, AFailedMovieGoesToTheAlternativeAndTheDemoCheckFollowsTheDemoFlag) {
  splash->setString("fullScreenFMVName", "NoSuchMovie");
  // Both timers are set far ahead, so the switch seen below is caused by the failed movie and not
  // by time running out.
  start(100, 100);
  EXPECT_EQ(splash->getIntByHash(nameHash("_splashIsFMV")), 1);
  EXPECT_EQ(splash->getIntByHash(nameHash("_splashFMVFailed")), 1);
  splash->transitionDone = 1;
  clocks(0.01f);
  callByName("systemSplashCheckForSkip", splash);
  EXPECT_EQ(shownEntry(), 2) << "read under nextScreenID_ALT";
  EXPECT_EQ(uiSwitchHistory[0], w("Alt"));
}

TEST_F(Splash, AMovieSplashSwitchesOnlyOnceThePlayerHasStopped) {
  std::filesystem::create_directories(folder + "FMV");
  // The splash gets the bare name Logo; the clip has to lie in the FMV folder under that name with
  // its extension.
  std::filesystem::copy_file(MOVIE_CLIP_PATH, folder + "FMV/Logo.ivf");
  movieInit();
  splash->setString("fullScreenFMVName", "Logo");
  start(0, 0); // the timers say go at once: a movie splash ignores them
  ASSERT_EQ(splash->getIntByHash(nameHash("_splashFMVFailed")), 0);
  splash->transitionDone = 1;
  callByName("systemSplashSkip", splash);
  clocks(1.0f / 60);
  int framesPlaying = 0;
  for (int frame = 0; frame < 2000 && shownEntry() == 0; ++frame) {
    // Read before the check, so the test knows whether the movie was still running when the splash
    // made its decision.
    const int32_t state = movieState();
    callByName("systemSplashCheckForSkip", splash);
    if (state == 1 || state == 2) {
      ASSERT_EQ(shownEntry(), 0) << "switched while the movie played";
      ++framesPlaying;
    }
    movieUpdate(nullptr);
    // The loop would otherwise race through its 2000 passes. The short sleep gives the clip real
    // time to play to its end.
    if (movieState() == 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GT(framesPlaying, 0);
  EXPECT_EQ(movieState(), 0);
  EXPECT_EQ(shownEntry(), 1) << "then the next screen";
  // Stop, reap and shut down in this order at the end of the test: what the player and its thread
  // took from the heap must be back before the tear-down counts the blocks.
  movieStop();
  threadsReap(); // the decoding thread's record back to the heap
  threadsShutdown(); // and the thread lists its start made
}

TEST_F(Splash, TheDemoCheckGoesToTheAlternativeInDemoMode) {
  // Both timers have run out at once, so each check below switches straight away and only the
  // choice of the screen differs.
  start(0, 0);
  splash->transitionDone = 1;
  callByName("systemDemoOrNotSplashCheckForSkip", splash);
  EXPECT_EQ(uiSwitchHistory[0], w("Next"));
  uiSetDemoModeQuery([]() -> int32_t { return 1; });
  callByName("systemDemoOrNotSplashCheckForSkip", splash);
  // The query is global and goes back to none as soon as it has been used.
  uiSetDemoModeQuery(nullptr);
  EXPECT_EQ(uiSwitchHistory[0], w("Alt"));
  splash->transitioningOut = 1;
  // Cleared so that a further switch would show up as a new entry. The switches made above would
  // otherwise hide it.
  uiSwitchHistory[0] = nullptr;
  callByName("systemDemoOrNotSplashCheckForSkip", splash);
  EXPECT_EQ(uiSwitchHistory[0], nullptr) << "transitioning out: no switch";
}

TEST_F(Splash, ColourFadesRunOverTheirSecondsAndKeepTheTimer) {
  Call in;
  in.integer(static_cast<int32_t>(0xFF336699u)).real(0.5f);
  callByName("systemSplashTransitionInFromColor", splash, in.get());
  EXPECT_EQ(splash->visible, 1);
  EXPECT_EQ(splash->transitionDone, 0);
  EXPECT_EQ(splash->getFloat("transitionTimer"), 0.5f);
  // The fade in starts from the given colour with its alpha set to 0 and reaches full alpha after
  // 0.5 s.
  EXPECT_EQ(splash->textureColour.currentColour, 0x00336699u);
  splash->textureColour.advance(0.5f);
  EXPECT_EQ(splash->textureColour.currentColour, 0xFF336699u);
  Call out;
  out.integer(static_cast<int32_t>(0x80112233u)).real(1.0f);
  callByName("systemSplashTransitionOutToColor", splash, out.get());
  EXPECT_EQ(splash->transitioningOut, 1);
  // The alpha of the argument, 0x80, is not used: the fade out starts at 0xFF and ends at 0 with
  // the same red, green and blue.
  EXPECT_EQ(splash->textureColour.currentColour, 0xFF112233u) << "from the colour at full alpha";
  splash->textureColour.advance(1.0f);
  EXPECT_EQ(splash->textureColour.currentColour, 0x00112233u);
  // One argument where two are needed. The colour left by the fade before must still be there. The
  // temporary Call lives until the end of this statement, which is long enough for the callback.
  callByName("systemSplashTransitionInFromColor", splash, Call().integer(1).get());
  EXPECT_EQ(splash->textureColour.currentColour, 0x00112233u) << "a call short of arguments does nothing";
}

} // namespace
