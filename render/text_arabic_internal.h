// Arabic shaping internals: the letter tables and the shaping of one line with explicit
// flags. For the module and its tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/text/string.h"

struct ArabicLetter {
  char16_t base;     // the letter (U+0621-064A, or peh, tcheh, jeh, gaf)
  char16_t isolated; // its isolated presentation form; final +1, initial +2, medial +3
  uint8_t forms;     // 1 (isolated only), 2 (and final) or 4 (all four)
};

struct ArabicLigature {
  char16_t alef;     // the alef that follows lam
  char16_t isolated; // the lam-alef ligature; final +1
};

constexpr char16_t ARABIC_LAM_ISOLATED = 0xFEDD;
constexpr char16_t ARABIC_REMOVED = 0xFFFF;

// The covered letters, by base letter ascending.
int32_t arabicLetterCount();
const ArabicLetter& arabicLetterAt(int32_t index);
// The four lam-alef ligatures.
int32_t arabicLigatureCount();
const ArabicLigature& arabicLigatureAt(int32_t index);
// 1 for the diacritics taken out before shaping.
int32_t arabicIsDiacritic(char16_t unit);

// textArabicShapeReorder of line[0 .. length) with the given flags (the process-wide
// ones untouched).
StringW textArabicShapeReorderWith(const char16_t* line, size_t length, int32_t keepDiacritics, int32_t arabicIndicDigits);

// The two flags the last textShapeBidi stored (both 0 at start); the text layout shapes
// with them.
int32_t textArabicStoredKeepDiacritics();
int32_t textArabicStoredIndicDigits();
