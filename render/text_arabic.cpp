// Arabic shaping and right-to-left order.

#include "render/text_arabic.h"

#include <array>

#include "foundation/memory/heap.h"
#include "foundation/text/text.h"
#include "render/text_arabic_internal.h"

namespace {

// [SECTION] Tables (Unicode's ArabicShaping.txt and the presentation-form blocks)

constexpr ArabicLetter kLetters[] = {
    {0x0621, 0xFE80, 1}, // hamza
    {0x0622, 0xFE81, 2}, // alef with madda above
    {0x0623, 0xFE83, 2}, // alef with hamza above
    {0x0624, 0xFE85, 2}, // waw with hamza above
    {0x0625, 0xFE87, 2}, // alef with hamza below
    {0x0626, 0xFE89, 4}, // yeh with hamza above
    {0x0627, 0xFE8D, 2}, // alef
    {0x0628, 0xFE8F, 4}, // beh
    {0x0629, 0xFE93, 2}, // teh marbuta
    {0x062A, 0xFE95, 4}, // teh
    {0x062B, 0xFE99, 4}, // theh
    {0x062C, 0xFE9D, 4}, // jeem
    {0x062D, 0xFEA1, 4}, // hah
    {0x062E, 0xFEA5, 4}, // khah
    {0x062F, 0xFEA9, 2}, // dal
    {0x0630, 0xFEAB, 2}, // thal
    {0x0631, 0xFEAD, 2}, // reh
    {0x0632, 0xFEAF, 2}, // zain
    {0x0633, 0xFEB1, 4}, // seen
    {0x0634, 0xFEB5, 4}, // sheen
    {0x0635, 0xFEB9, 4}, // sad
    {0x0636, 0xFEBD, 4}, // dad
    {0x0637, 0xFEC1, 4}, // tah
    {0x0638, 0xFEC5, 4}, // zah
    {0x0639, 0xFEC9, 4}, // ain
    {0x063A, 0xFECD, 4}, // ghain
    {0x0641, 0xFED1, 4}, // feh
    {0x0642, 0xFED5, 4}, // qaf
    {0x0643, 0xFED9, 4}, // kaf
    {0x0644, 0xFEDD, 4}, // lam
    {0x0645, 0xFEE1, 4}, // meem
    {0x0646, 0xFEE5, 4}, // noon
    {0x0647, 0xFEE9, 4}, // heh
    {0x0648, 0xFEED, 2}, // waw
    {0x0649, 0xFEEF, 2}, // alef maksura (Forms-B has no initial or medial)
    {0x064A, 0xFEF1, 4}, // yeh
    {0x067E, 0xFB56, 4}, // peh
    {0x0686, 0xFB7A, 4}, // tcheh
    {0x0698, 0xFB8A, 2}, // jeh
    {0x06AF, 0xFB92, 4}, // gaf
};
constexpr int32_t kLetterCount = static_cast<int32_t>(sizeof kLetters / sizeof kLetters[0]);

constexpr ArabicLigature kLigatures[] = {
    {0x0622, 0xFEF5}, // lam with alef with madda above
    {0x0623, 0xFEF7}, // lam with alef with hamza above
    {0x0625, 0xFEF9}, // lam with alef with hamza below
    {0x0627, 0xFEFB}, // lam with alef
};
constexpr int32_t kLigatureCount = 4;

// Forms-B lists the letters 0621-063A, 0641-064A back to back, each with as many forms
// as it has: a table whose isolated forms do not follow from the form counts is wrong.
constexpr bool formsBContiguous() {
  for (int32_t i = 1; i < kLetterCount && kLetters[i].base <= 0x064A; ++i) {
    if (kLetters[i].isolated != kLetters[i - 1].isolated + kLetters[i - 1].forms) return false;
    if (kLetters[i].base <= kLetters[i - 1].base) return false;
  }
  return true;
}
static_assert(formsBContiguous(), "Forms-B isolated forms follow each other by form count");
static_assert(kLetters[35].base == 0x064A && kLetters[35].isolated + 4 == 0xFEF5, "yeh's forms end where the ligatures start");

constexpr int32_t kFormsBFirst = 0xFE80;
constexpr int32_t kFormsBLast = 0xFEFC;
constexpr int32_t kBaseFirst = 0x0621;
constexpr int32_t kBaseLast = 0x064A;

// Form count by isolated form, for the Forms-B block (ligatures included).
constexpr std::array<uint8_t, kFormsBLast - kFormsBFirst + 1> makeFormsB() {
  std::array<uint8_t, kFormsBLast - kFormsBFirst + 1> t{};
  for (const ArabicLetter& l : kLetters) {
    if (l.isolated >= kFormsBFirst) t[l.isolated - kFormsBFirst] = l.forms;
  }
  for (const ArabicLigature& l : kLigatures) t[l.isolated - kFormsBFirst] = 2;
  return t;
}
constexpr auto kFormsB = makeFormsB();

constexpr std::array<char16_t, kBaseLast - kBaseFirst + 1> makeIsolated() {
  std::array<char16_t, kBaseLast - kBaseFirst + 1> t{};
  for (const ArabicLetter& l : kLetters) {
    if (l.base <= kBaseLast) t[l.base - kBaseFirst] = l.isolated;
  }
  return t;
}
constexpr auto kIsolatedOfBase = makeIsolated();
static_assert(kIsolatedOfBase[0x0640 - kBaseFirst] == 0, "tatweel is not covered");

// The isolated form of a covered letter, else 0.
char16_t isolatedOf(char16_t c) {
  if (c >= kBaseFirst && c <= kBaseLast) return kIsolatedOfBase[c - kBaseFirst];
  for (int32_t i = kLetterCount - 4; i < kLetterCount; ++i) {
    if (kLetters[i].base == c) return kLetters[i].isolated;
  }
  return 0;
}

// Forms of an isolated form in the working text (0 for anything else).
int32_t formsOf(char16_t c) {
  if (c >= kFormsBFirst && c <= kFormsBLast) return kFormsB[c - kFormsBFirst];
  for (int32_t i = kLetterCount - 4; i < kLetterCount; ++i) {
    if (kLetters[i].isolated == c) return kLetters[i].forms;
  }
  return 0;
}

bool isDiacritic(char16_t c) {
  return (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06DC) ||
         (c >= 0x06DF && c <= 0x06E4) || (c >= 0x06E7 && c <= 0x06E8) || (c >= 0x06EA && c <= 0x06ED);
}

// [SECTION] Order

char16_t mirrored(char16_t c) {
  switch (c) {
    case u'(': return u')';
    case u')': return u'(';
    case u'<': return u'>';
    case u'>': return u'<';
    case u'[': return u']';
    case u']': return u'[';
    default: return 0;
  }
}

// Units that travel in a left-to-right run.
bool inRun(char16_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) return true;
  if (mirrored(c)) return false;
  return (c >= 0x21 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFF);
}

// A heap-4 block of n units, released with the scope.
class Units {
public:
  explicit Units(size_t n) : data_(static_cast<char16_t*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(char16_t) * (n ? n : 1)))) {}
  ~Units() {
    if (data_) heapFree(HEAP_SYSTEM_SLOW, data_);
  }
  Units(const Units&) = delete;
  Units& operator=(const Units&) = delete;
  char16_t* get() const { return data_; }

private:
  char16_t* data_;
};

int32_t g_keepDiacritics = 0;
int32_t g_arabicIndicDigits = 0;

} // namespace

// [SECTION] Shaping

int32_t arabicLetterCount() { return kLetterCount; }
const ArabicLetter& arabicLetterAt(int32_t index) { return kLetters[index]; }
int32_t arabicLigatureCount() { return kLigatureCount; }
const ArabicLigature& arabicLigatureAt(int32_t index) { return kLigatures[index]; }
int32_t arabicIsDiacritic(char16_t unit) { return isDiacritic(unit) ? 1 : 0; }

StringW textArabicShapeReorderWith(const char16_t* line, size_t length, int32_t keepDiacritics, int32_t arabicIndicDigits) {
  if (!line || length == 0) return StringW();
  // letters | shaped | with marks | output | run
  Units block(5 * length + 1);
  if (!block.get()) return StringW();
  char16_t* letters = block.get();
  char16_t* shaped = letters + length;
  char16_t* marked = shaped + length;
  char16_t* out = marked + length;
  char16_t* run = out + length + 1;

  // 1-2. Marks out (their places stay known by a 0 in `marked`), letters isolated.
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    const char16_t c = line[i];
    if (isDiacritic(c)) {
      marked[i] = c;
      continue;
    }
    marked[i] = 0;
    const char16_t isolated = isolatedOf(c);
    letters[n++] = isolated ? isolated : c;
  }
  // 3. Lam-alef ligatures; the alef's place is kept as removed.
  for (size_t i = 0; i + 1 < n; ++i) {
    if (letters[i] != ARABIC_LAM_ISOLATED) continue;
    for (const ArabicLigature& l : kLigatures) {
      if (letters[i + 1] == isolatedOf(l.alef)) {
        letters[i] = l.isolated;
        letters[i + 1] = ARABIC_REMOVED;
        break;
      }
    }
  }
  // 4. Contextual forms from the isolated ones (neighbours read from `letters`).
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = letters[i];
    shaped[i] = c;
    const int32_t forms = c == ARABIC_REMOVED ? 0 : formsOf(c);
    if (forms < 2) continue;
    size_t p = i;
    while (p > 0 && letters[p - 1] == ARABIC_REMOVED) --p;
    size_t q = i + 1;
    while (q < n && letters[q] == ARABIC_REMOVED) ++q;
    const bool joinsPrevious = p > 0 && formsOf(letters[p - 1]) == 4;
    const bool joinsNext = forms == 4 && q < n && formsOf(letters[q]) >= 2;
    if (joinsPrevious && joinsNext) {
      shaped[i] = static_cast<char16_t>(c + 3);
    } else if (joinsPrevious) {
      shaped[i] = static_cast<char16_t>(c + 1);
    } else if (joinsNext) {
      shaped[i] = static_cast<char16_t>(c + 2);
    }
  }
  // 5. Digits.
  if (arabicIndicDigits) {
    for (size_t i = 0; i < n; ++i) {
      if (shaped[i] >= u'0' && shaped[i] <= u'9') shaped[i] = static_cast<char16_t>(0x0660 + (shaped[i] - u'0'));
    }
  }
  // 6. Marks back at their places, or dropped.
  size_t m = 0;
  for (size_t i = 0, s = 0; i < length; ++i) {
    if (marked[i]) {
      if (keepDiacritics) marked[m++] = marked[i];
    } else {
      marked[m++] = shaped[s++];
    }
  }
  // 7. Right-to-left order; the run is gathered backwards and written forwards.
  size_t o = 0;
  size_t r = 0;
  const auto flush = [&] {
    while (r > 0) out[o++] = run[--r];
  };
  for (size_t k = m; k-- > 0;) {
    const char16_t c = marked[k];
    if (c == ARABIC_REMOVED) continue;
    const bool spaceInRun = c == u' ' && k > 0 && k + 1 < m && inRun(marked[k - 1]) && inRun(marked[k + 1]);
    if (inRun(c) || spaceInRun) {
      run[r++] = c;
      continue;
    }
    flush();
    const char16_t mirror = mirrored(c);
    out[o++] = mirror ? mirror : c;
  }
  flush();
  out[o] = 0;
  return StringW(out);
}

int32_t textArabicStoredKeepDiacritics() { return g_keepDiacritics; }
int32_t textArabicStoredIndicDigits() { return g_arabicIndicDigits; }

StringW textArabicShapeReorder(const char16_t* line) {
  return textArabicShapeReorderWith(line, wideLength(line), g_keepDiacritics, g_arabicIndicDigits);
}

StringW textShapeBidi(const char16_t* text, int32_t keepDiacritics, int32_t arabicIndicDigits) {
  g_keepDiacritics = keepDiacritics;
  g_arabicIndicDigits = arabicIndicDigits;
  const size_t length = wideLength(text);
  StringW result;
  size_t start = 0;
  for (;;) {
    size_t end = start;
    while (end < length && text[end] != u'\n') ++end;
    const StringW shaped = textArabicShapeReorderWith(text + start, end - start, keepDiacritics, arabicIndicDigits);
    result.append(shaped);
    if (end >= length) break;
    result.appendChar(u'\n');
    start = end + 1;
  }
  return result;
}
