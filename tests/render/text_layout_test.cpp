// Text layout without a device: tokens, line breaks written three ways, wrapping, the
// trailing whitespace rule, colour codes on and off, kerning across tokens when
// measuring, codes cut off at the end of the text, the right-to-left post-pass, and the
// null inputs.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "render/text_layout.h"
#include "tests/foundation/memory_environment.h"
#include "tests/render/text_font_fixture.h"

namespace {

using texttest::HandFont;

// Feeds short texts to the tokeniser and the layout and checks tokens, line widths and heights,
// without drawing anything. The fixture makes layouts from the hand font and destroys them at
// tear-down; each test then reads lines and tokens back, and some call the tokeniser directly with
// a moving pointer. Colour codes and right-to-left shaping are global switches, so this type sets
// both to a known state and restores the old values when it is destroyed. The last test, on the
// font's Latin index, uses no fixture and compares indexed lookup with searching.
struct Switches {
  // The setters return the value they replace, so each initialiser sets the switch and saves the
  // old state in one step.
  int32_t codes = textColourCodesSet(1);
  int32_t rtl = textRightToLeftSet(0);
  ~Switches() {
    textColourCodesSet(codes);
    textRightToLeftSet(rtl);
  }
};

// The switches are declared before the other members, so they are set before these are built and
// restored after they are gone. A test may change a switch and leave it changed.
class TextLayoutTest : public ::testing::Test {
protected:
  // A layout destroyed at tear-down.
  TextLayout* layout(const char16_t* text, float maxWidth = 0.0f) {
    TextLayout* l = textLayoutCreate(&hand.font, text, maxWidth);
    EXPECT_TRUE(l);
    if (l) layouts.push_back(l);
    return l;
  }
  void TearDown() override {
    for (TextLayout* l : layouts) textLayoutDestroy(l);
  }
  static std::vector<float> lineWidths(const TextLayout* l) {
    std::vector<float> w;
    for (int32_t i = 0; i < textLayoutLineCount(l); ++i) w.push_back(textLayoutLine(l, i)->width);
    return w;
  }
  // Tokens point into the laid-out text and are not terminated, so the count decides where the
  // copy ends.
  static std::u16string tokenText(const TextToken& t) { return std::u16string(t.start, static_cast<size_t>(t.count)); }

  Switches switches;
  HandFont hand;
  std::vector<TextLayout*> layouts;
};

TEST_F(TextLayoutTest, TheEmptyTextIsOneLineOfTheStartingHeight) {
  // The cast gives the null the same type as the literal, so that the list has one element type.
  // Null text is treated as empty text.
  for (const char16_t* text : {u"", static_cast<const char16_t*>(nullptr)}) {
    TextLayout* l = layout(text);
    ASSERT_TRUE(l);
    ASSERT_EQ(textLayoutLineCount(l), 1);
    EXPECT_EQ(textLayoutLine(l, 0)->tokens.count, 0);
    EXPECT_EQ(textLayoutLine(l, 0)->height, texttest::kStartLineHeight);
    EXPECT_EQ(l->width, 0.0f);
    EXPECT_EQ(l->height, texttest::kStartLineHeight);
  }
}

// A carriage return alone, or a backslash without an n, is ordinary word text. A break at the end
// of the text opens one more, empty line, so "A\n" has two.
TEST_F(TextLayoutTest, LineBreaksWrittenThreeWaysGiveTwoLines) {
  struct Row {
    const char16_t* text;
    int32_t lines;
  };
  const Row rows[] = {
      {u"A\nB", 2}, {u"A\r\nB", 2}, {u"A\\nB", 2}, {u"A\rB", 1}, {u"A\\B", 1}, {u"A\n\nB", 3}, {u"A\n", 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text)));
    TextLayout* l = layout(r.text);
    ASSERT_EQ(textLayoutLineCount(l), r.lines);
    float height = 0.0f;
    for (int32_t i = 0; i < r.lines; ++i) {
      const TextLine* line = textLayoutLine(l, i);
      for (int32_t t = 0; t < line->tokens.count; ++t) EXPECT_EQ(line->tokens.data[t]->type, TEXT_TOKEN_WORD);
      height += line->height;
    }
    // The height is the sum of the lines; for "A\n\nB" that is 20 + 16 + 20 = 56.
    EXPECT_EQ(l->height, height);
  }
  // A line that held a word is as high as a word; one that held nothing keeps the start.
  TextLayout* l = layout(u"A\n\nB");
  EXPECT_EQ(textLayoutLine(l, 0)->height, texttest::kLineHeight);
  EXPECT_EQ(textLayoutLine(l, 1)->height, texttest::kStartLineHeight);
  EXPECT_EQ(textLayoutLine(l, 1)->tokens.count, 0) << "the line break itself is not kept";
}

TEST_F(TextLayoutTest, WrappingMovesTheWordThatOverflowsAndDropsTheSpaceBetween) {
  // Two 60-wide words and a 10-wide space in 100 units.
  TextLayout* l = layout(u"aaaaaa aaaaaa", 100.0f);
  EXPECT_EQ(lineWidths(l), (std::vector<float>{60.0f, 60.0f}));
  EXPECT_EQ(l->width, 70.0f) << "the space ending the first line counts in the layout width";
  EXPECT_EQ(l->height, 2 * texttest::kLineHeight);
  for (int32_t i = 0; i < 2; ++i) {
    const TextLine* line = textLayoutLine(l, i);
    ASSERT_EQ(line->tokens.count, 1);
    EXPECT_EQ(line->tokens.data[0]->type, TEXT_TOKEN_WORD);
  }

  // Two widths are checked: each line's, without trailing whitespace, and the layout's, which
  // includes a trailing space that still fitted.
  struct Row {
    const char16_t* text;
    float maxWidth;
    std::vector<float> widths;
    float layoutWidth;
  };
  // Compare "aaa " with the row of three spaces: the single space fits and widens the layout to
  // 40, while the run would pass the limit of 100 and adds nothing. A line of exactly the maximum
  // is not broken, and a word wider than the maximum is kept whole.
  const Row rows[] = {
      {u"aaaaaa aaaaaa", 0.0f, {130.0f}, 130.0f},             // no wrapping
      {u"aaaaaa aaaaaa", -5.0f, {130.0f}, 130.0f},            // neither below 0
      {u"aaaaaa aaaaaa", 130.0f, {130.0f}, 130.0f},           // exactly full
      {u"aa aaaaaa aa", 25.0f, {20.0f, 60.0f, 20.0f}, 60.0f}, // a long word keeps its own line
      {u"aaaaaaaaaa   aa", 100.0f, {100.0f, 20.0f}, 100.0f},  // the overflowing run is dropped
      {u"aaa ", 0.0f, {30.0f}, 40.0f},                        // a trailing space
      {u"aaa \nbb", 0.0f, {30.0f, 20.0f}, 40.0f},
      {u"  aa", 0.0f, {40.0f}, 40.0f},                        // leading spaces stay
      {u"a\tb", 0.0f, {30.0f}, 30.0f},                        // a tab measures as a space
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text)) + " / " + std::to_string(r.maxWidth));
    TextLayout* w = layout(r.text, r.maxWidth);
    EXPECT_EQ(lineWidths(w), r.widths);
    EXPECT_EQ(w->width, r.layoutWidth);
  }
}

// Walks one text token by token, the pointer moving past each. Whitespace is gathered into one
// run, but a written line break ends it although it starts with a backslash.
TEST_F(TextLayoutTest, TokensOfAMixedText) {
  const std::u16string text = u"ab \t\\ncd##CFF0000##e##Cx##\r\n##f#g";
  struct Expected {
    int32_t type;
    std::u16string units;
    float width;
  };
  const std::vector<Expected> expected = {
      {TEXT_TOKEN_WORD, u"ab", 20.0f},          {TEXT_TOKEN_WHITESPACE, u" \t", 20.0f},
      {TEXT_TOKEN_LINE_BREAK, u"\\n", 0.0f},    {TEXT_TOKEN_WORD, u"cd", 20.0f},
      {TEXT_TOKEN_COLOUR, u"##CFF0000##", 0.0f}, {TEXT_TOKEN_WORD, u"e", 10.0f},
      {TEXT_TOKEN_COLOUR, u"##Cx##", 0.0f},     {TEXT_TOKEN_LINE_BREAK, u"\r\n", 0.0f},
      {TEXT_TOKEN_WORD, u"##f#g", 50.0f},  // "##" without a C starts a word
  };
  const char16_t* p = text.c_str();
  for (const Expected& e : expected) {
    SCOPED_TRACE(std::string(e.units.begin(), e.units.end()));
    const TextToken t = textNextToken(&p, &hand.font);
    EXPECT_EQ(t.type, e.type);
    EXPECT_EQ(tokenText(t), e.units);
    EXPECT_EQ(t.width, e.width);
    // A line break token reports a height too, but the layout does not keep it, so an empty line
    // stays at the starting height of 16.
    EXPECT_EQ(t.height, e.type == TEXT_TOKEN_COLOUR ? 0.0f : texttest::kLineHeight);
  }
  const char16_t* end = p;
  // Asking again at the terminator gives another end token, so a caller's loop can't run past the
  // text.
  const TextToken last = textNextToken(&p, &hand.font);
  EXPECT_EQ(last.type, TEXT_TOKEN_END);
  EXPECT_EQ(p, end) << "the end does not move the pointer";
  EXPECT_EQ(*p, 0);
}

TEST_F(TextLayoutTest, ColourCodesAreTokensOnlyWithTheSwitchOn) {
  TextLayout* on = layout(u"##CFF0000##");
  ASSERT_EQ(textLayoutLine(on, 0)->tokens.count, 1);
  const TextToken& code = *textLayoutLine(on, 0)->tokens.data[0];
  EXPECT_EQ(code.type, TEXT_TOKEN_COLOUR);
  // The token holds the colour without an alpha; that comes from the base colour when the text is
  // drawn.
  EXPECT_EQ(code.colour, 0xFF0000u);
  EXPECT_EQ(code.colourReset, 0);
  EXPECT_EQ(on->width, 0.0f);
  EXPECT_EQ(textLayoutLine(on, 0)->height, texttest::kStartLineHeight) << "a code has no height";

  EXPECT_EQ(textColourCodesSet(0), 1);
  TextLayout* off = layout(u"##CFF0000##");
  const TextLine* line = textLayoutLine(off, 0);
  // With the switch off, a double hash still begins a new word, so the text falls into "##CFF0000"
  // at 90 and "##" at 20, 110 in all.
  ASSERT_EQ(line->tokens.count, 2);
  EXPECT_EQ(line->tokens.data[0]->type, TEXT_TOKEN_WORD);
  EXPECT_EQ(tokenText(*line->tokens.data[0]), u"##CFF0000");
  EXPECT_EQ(line->tokens.data[1]->type, TEXT_TOKEN_WORD);
  EXPECT_EQ(tokenText(*line->tokens.data[1]), u"##");
  EXPECT_EQ(off->width, 110.0f);
  EXPECT_EQ(textColourCodesSet(1), 0);
  EXPECT_EQ(textColourCodesOn(), 1);
}

// The pair is A then V: 10 + 10 - 2 = 18. The reverse order has no entry and stays at 20.
TEST_F(TextLayoutTest, MeasuringKernsAcrossTokensAndRestartsEachLine) {
  struct Row {
    const char16_t* text;
    std::vector<float> widths;
  };
  const Row rows[] = {
      {u"AV", {18.0f}},
      {u"A##C00FF00##V", {18.0f}}, // the previous character crosses the code
      {u"VA", {20.0f}},
      {u"A\nV", {10.0f, 10.0f}},   // a new line forgets it
      {u"A V", {30.0f}},           // the space is the previous character of V
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text)));
    EXPECT_EQ(lineWidths(layout(r.text)), r.widths);
  }
}

TEST_F(TextLayoutTest, AMissingGlyphMeasuresAsTheSpace) {
  // Given a width of its own, since with every glyph 10 wide the space could not be told from the
  // '?' fallback. 10 + 7 + 10 = 27, where '?' would give 30.
  hand.glyph(' ')->advanceX = 7.0f;
  EXPECT_EQ(layout(u"a\u4E00a")->width, 27.0f);
  EXPECT_EQ(layout(u"a\u00A0a")->width, 27.0f) << "the sample hand font has no no-break space";
}

TEST_F(TextLayoutTest, CodesCutOffAtTheEndStopOnTheTerminator) {
  // Each text in a block of exactly its size, so the address sanitizer sees a read past it.
  const std::u16string texts[] = {u"ab##Cx", u"ab##C", u"ab##C1F", u"ab##Cx#", u"##", u"#"};
  for (const std::u16string& s : texts) {
    SCOPED_TRACE(std::string(s.begin(), s.end()));
    std::vector<char16_t> exact(s.begin(), s.end());
    exact.push_back(0);
    TextLayout* l = layout(exact.data());
    ASSERT_EQ(textLayoutLineCount(l), 1);
    int32_t units = 0;
    const TextLine* line = textLayoutLine(l, 0);
    // Each token must lie inside the text, and their lengths must add up to its size, so a code
    // that was cut short is neither read past nor lost.
    for (int32_t t = 0; t < line->tokens.count; ++t) {
      const TextToken& token = *line->tokens.data[t];
      EXPECT_GE(token.start, exact.data());
      EXPECT_LE(token.start + token.count, exact.data() + s.size());
      units += token.count;
    }
    EXPECT_EQ(units, static_cast<int32_t>(s.size())) << "every unit is in one token";
  }
}

// The text is not copied, so the tokens can be read just as long as the caller's text lives.
TEST_F(TextLayoutTest, TheLayoutPointsIntoTheCallersTextWithoutShaping) {
  const std::u16string text = u"ab cd";
  TextLayout* l = layout(text.c_str());
  EXPECT_EQ(l->text, text.c_str());
  EXPECT_EQ(textLayoutLine(l, 0)->tokens.data[0]->start, text.c_str());
}

// With shaping on, the layout points into its own buffer instead of the caller's text, so token
// positions can't be mapped back to the original string.
TEST_F(TextLayoutTest, RightToLeftShapingLaysOutAnOwnedText) {
  // Returns 0 because the fixture switched shaping off; its destructor also restores the switch if
  // the test ends early.
  EXPECT_EQ(textRightToLeftSet(1), 0);
  struct Row {
    std::u16string text;
    std::u16string laidOut;
  };
  const Row rows[] = {
      // Latin runs keep their order; every space is written twice.
      {u"ab cd", u"ab  cd"},
      // beh beh shapes to final, initial (display order); the walk from the end writes
      // them one by one.
      {u"\u0628\u0628", u"\uFE91\uFE90"},
      // Placeholders and the written line break are pieces of their own: each keeps its
      // order, the pieces come out from the last.
      {u"%d\\n", u"\\n%d"},
      {u"ab%scd", u"cd%sab"},
      {u"x %D", u"%Dx  "},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.text.begin(), r.text.end()));
    TextLayout* l = layout(r.text.c_str());
    EXPECT_NE(l->text, r.text.c_str());
    EXPECT_EQ(l->text, l->shaped.data);
    EXPECT_EQ(std::u16string(l->text), r.laidOut);
  }
  EXPECT_EQ(textRightToLeftSet(0), 1);
}

TEST_F(TextLayoutTest, NullInputs) {
  EXPECT_EQ(textLayoutCreate(nullptr, u"abc", 0.0f), nullptr);
  textLayoutDestroy(nullptr);
  EXPECT_EQ(textLayoutLineCount(nullptr), 0);
  EXPECT_EQ(textLayoutLine(nullptr, 0), nullptr);
  // "a" has a single line, so indices 1 and -1 are the nearest ones outside the range.
  TextLayout* l = layout(u"a");
  EXPECT_EQ(textLayoutLine(l, 1), nullptr);
  EXPECT_EQ(textLayoutLine(l, -1), nullptr);
  // A null font measures nothing but still tokenises.
  const char16_t* text = u"ab c";
  const char16_t* p = text;
  const TextToken t = textNextToken(&p, nullptr);
  EXPECT_EQ(t.type, TEXT_TOKEN_WORD);
  EXPECT_EQ(t.count, 2);
  EXPECT_EQ(t.width, 0.0f);
}

// Checks rules that hold for any text instead of exact results: tokens join up without gaps, no
// line ends in whitespace, and line breaks are not kept as tokens.
TEST_F(TextLayoutTest, RandomTextsTokeniseWholeAndWrapWithinTheWidth) {
  // Texts biased towards the units the tokeniser looks at, each in a block of exactly its
  // size (the address sanitizer sees any read past the terminator).
  const char16_t alphabet[] = u"##Cc xX\\nn\r\n\t0F9aA\u00A0\u4E00%dV";
  // A fixed seed, so a failing round number can be reproduced.
  std::mt19937 rng(113);
  for (int round = 0; round < 3000; ++round) {
    // Codes are off in every third round, starting with round 0.
    textColourCodesSet(round % 3 != 0);
    const size_t length = rng() % 24;
    std::vector<char16_t> text(length + 1, 0);
    for (size_t i = 0; i < length; ++i) {
      // One unit in eight is drawn from 1 to 0xFFFE. Zero is left out because it would end the
      // text early, and the alphabet's own terminator is left out for the same reason.
      text[i] = rng() % 8 == 0 ? static_cast<char16_t>(1 + rng() % 0xFFFE) : alphabet[rng() % (std::size(alphabet) - 1)];
    }
    SCOPED_TRACE(round);
    const char16_t* p = text.data();
    size_t covered = 0;
    for (size_t guard = 0;; ++guard) {
      // Each token takes at least one unit, so the end must come after at most length tokens. A
      // tokeniser that stood still would otherwise loop for ever.
      ASSERT_LE(guard, length) << "the tokeniser does not move on";
      const char16_t* before = p;
      const TextToken t = textNextToken(&p, &hand.font);
      if (t.type == TEXT_TOKEN_END) break;
      ASSERT_EQ(t.start, before);
      ASSERT_GE(t.count, 1);
      ASSERT_EQ(p, before + t.count);
      covered += static_cast<size_t>(t.count);
    }
    EXPECT_EQ(covered, length) << "tokens cover the text";

    // From 0 to 79; 0 means no wrapping, which is why the width check below is conditional.
    const float maxWidth = static_cast<float>(rng() % 80);
    TextLayout* l = textLayoutCreate(&hand.font, text.data(), maxWidth);
    ASSERT_TRUE(l);
    ASSERT_GE(textLayoutLineCount(l), 1);
    float height = 0.0f;
    for (int32_t i = 0; i < textLayoutLineCount(l); ++i) {
      const TextLine* line = textLayoutLine(l, i);
      height += line->height;
      EXPECT_LE(line->width, l->width);
      int32_t measured = 0;
      for (int32_t t = 0; t < line->tokens.count; ++t) {
        const TextToken& token = *line->tokens.data[t];
        EXPECT_NE(token.type, TEXT_TOKEN_LINE_BREAK);
        EXPECT_GE(token.start, text.data());
        EXPECT_LE(token.start + token.count, text.data() + length);
        // Colour codes have no width and are not counted.
        measured += token.type != TEXT_TOKEN_COLOUR;
      }
      if (line->tokens.count > 0) {
        EXPECT_NE(line->tokens.data[line->tokens.count - 1]->type, TEXT_TOKEN_WHITESPACE);
      }
      // A single word may be wider than the maximum, so the limit applies from two measured tokens
      // on.
      if (maxWidth > 0.0f && measured > 1) {
        EXPECT_LE(line->width, maxWidth);
      }
    }
    // Exact equality holds because line heights are the whole numbers 16 and 20.
    EXPECT_EQ(l->height, height);
    // Destroyed within the round rather than at tear-down, as the text it points into ends with
    // the round.
    textLayoutDestroy(l);
  }
}

TEST(FontLatinIndex, FindsWhatTheSearchFinds) {
  std::vector<Glyph> glyphs;
  // In ascending order, with codes on both sides of the boundary between 255 and 256.
  for (const uint32_t code : {0u, 32u, 65u, 200u, 255u, 256u, 300u, 0xFFFFu}) {
    Glyph g{};
    g.code = code;
    glyphs.push_back(g);
  }
  Font searched{};
  searched.glyphs = glyphs.data();
  searched.view.glyphCount = static_cast<int32_t>(glyphs.size());
  // Copied before indexing, so the first font keeps searching. Both share one glyph array, which
  // lets the results be compared as pointers, with null for a code that is absent.
  Font indexed = searched;
  fontIndexLatin(&indexed);
  EXPECT_EQ(indexed.latinIndexed, 1);
  for (uint32_t code = 0; code < 0x10000; ++code) {
    ASSERT_EQ(fontFindGlyph(&indexed, code), fontFindGlyph(&searched, code)) << code;
  }
  EXPECT_EQ(fontFindGlyph(&indexed, 255), &glyphs[4]);
  // Code 0 has a glyph, so a lookup that took "not indexed" for the first glyph would fail here.
  EXPECT_EQ(fontFindGlyph(&indexed, 1), nullptr);
  // A font without glyphs indexes nothing.
  Font empty{};
  fontIndexLatin(&empty);
  EXPECT_EQ(fontFindGlyph(&empty, 32), nullptr);
  // A null font must be accepted without a crash; there is no result to check.
  fontIndexLatin(nullptr);
}

} // namespace
