// Arabic shaping and right-to-left order for the left-to-right glyph emitter: letters
// become their contextual presentation forms, lam followed by alef becomes a lam-alef
// ligature, and each line is reordered for display from right to left while runs of
// Latin letters, digits and punctuation keep their own order. The text layout calls
// textShapeBidi behind its process-wide right-to-left switch. Main thread only (the two
// flags below are process-wide).
//
// Covered letters: U+0621-063A and U+0641-064A with their Presentation Forms-B, peh,
// tcheh, jeh and gaf with their Forms-A, and the lam-alef ligatures U+FEF5-FEFC. A
// letter takes a final, initial or medial form only when Unicode has that form for it;
// a letter joins the next one only when it has all four forms (Unicode's dual joining),
// and the next one takes the join only when it has a final form. So hamza never joins,
// alef, dal, thal, reh, zain, waw (and with hamza), teh marbuta, alef maksura, jeh and
// the ligatures join only their previous letter, and anything not covered joins nothing.
// The removed alef of a ligature (0xFFFF) is passed over when looking for neighbours.
//
// Diacritics are the transparent Arabic marks (U+0610-061A, 064B-065F, 0670, 06D6-06DC,
// 06DF-06E4, 06E7-06E8, 06EA-06ED): taken out before shaping so they do not break a
// join, then dropped or put back at their places.
//
// Right-to-left order: the line is read from its end. Units below 256 that are letters,
// digits or punctuation (any graphic Latin-1 character but the brackets), UTF-16
// surrogates, and a space between two such units gather into a run that is written in
// its own order; every other unit is written one by one, so Arabic comes out reversed.
// The brackets ( ) < > [ ] are always written one by one, as their mirror images; removed
// places (0xFFFF) are dropped.
#pragma once

#include "foundation/text/string.h"

// Shapes text (NUL-terminated; null is empty) and stores both flags process-wide for
// textArabicShapeReorder. A text without a line feed is one line; otherwise each line
// between line feeds is shaped by itself and the lines are joined again with line
// feeds. keepDiacritics puts the marks back; arabicIndicDigits turns '0'-'9' into
// U+0660-0669. The result is a new string (heap 4; empty when heap 4 refuses).
StringW textShapeBidi(const char16_t* text, int32_t keepDiacritics, int32_t arabicIndicDigits);
// One line (NUL-terminated; null is empty) shaped and reordered with the flags the last
// textShapeBidi stored (both off at start).
StringW textArabicShapeReorder(const char16_t* line);
