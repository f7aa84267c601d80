/*
 * Edits one line of text kept in g_text. textEntryBegin allocates the buffer and copies the lists;
 * textEntryEnd frees them. Each event enters through textEntryKey, which offers it to editingKey
 * first and passes remaining key downs to characterKey, where the table and the lists decide what
 * happens. textEntryRepeatUpdate feeds the held key back through textEntryKey, so repeated keys
 * follow the same path as typed ones.
 */
#include "media/input/text_entry.h"

#include <array>
#include <cstring>

#include "foundation/memory/heap.h"
#include "media/input/input.h"
#include "media/input/keyboard.h"

namespace {

// [SECTION] Character table

constexpr int32_t kColumns = 4; // plain, Shift, Alt, Ctrl

// Key codes without a row keep 0 in all columns, which characterKey takes as no character.
struct CharRow {
  uint8_t code;
  char16_t plain;
  char16_t shifted;
};

constexpr CharRow kCharRows[] = {
    {0x01, 27, 27},     {0x02, u'1', u'!'}, {0x03, u'2', u'@'}, {0x04, u'3', u'#'}, {0x05, u'4', u'$'},
    {0x06, u'5', u'%'}, {0x07, u'6', u'^'}, {0x08, u'7', u'&'}, {0x09, u'8', u'*'}, {0x0A, u'9', u'('},
    {0x0B, u'0', u')'}, {0x0C, u'-', u'_'}, {0x0D, u'=', u'+'}, {0x0F, 9, 9},       {0x10, u'q', u'Q'},
    {0x11, u'w', u'W'}, {0x12, u'e', u'E'}, {0x13, u'r', u'R'}, {0x14, u't', u'T'}, {0x15, u'y', u'Y'},
    {0x16, u'u', u'U'}, {0x17, u'i', u'I'}, {0x18, u'o', u'O'}, {0x19, u'p', u'P'}, {0x1A, u'[', u'{'},
    {0x1B, u']', u'}'}, {0x1C, 10, 10},     {0x1E, u'a', u'A'}, {0x1F, u's', u'S'}, {0x20, u'd', u'D'},
    {0x21, u'f', u'F'}, {0x22, u'g', u'G'}, {0x23, u'h', u'H'}, {0x24, u'j', u'J'}, {0x25, u'k', u'K'},
    {0x26, u'l', u'L'}, {0x27, u';', u':'}, {0x28, u'\'', u'"'}, {0x29, u'`', u'~'}, {0x2B, u'\\', u'|'},
    {0x2C, u'z', u'Z'}, {0x2D, u'x', u'X'}, {0x2E, u'c', u'C'}, {0x2F, u'v', u'V'}, {0x30, u'b', u'B'},
    {0x31, u'n', u'N'}, {0x32, u'm', u'M'}, {0x33, u',', u'<'}, {0x34, u'.', u'>'}, {0x35, u'/', u'?'},
    {0x37, u'*', u'*'}, {0x39, u' ', u' '}, {0x47, u'7', u'7'}, {0x48, u'8', u'8'}, {0x49, u'9', u'9'},
    {0x4A, u'-', u'-'}, {0x4B, u'4', u'4'}, {0x4C, u'5', u'5'}, {0x4D, u'6', u'6'}, {0x4E, u'+', u'+'},
    {0x4F, u'1', u'1'}, {0x50, u'2', u'2'}, {0x51, u'3', u'3'}, {0x52, u'0', u'0'}, {0x53, u'.', u'.'},
    {0x8D, u'=', u'='}, {0x91, u'@', u'@'}, {0x92, u':', u':'}, {0x93, u'_', u'_'}, {0x95, u'.', u'.'},
    {0x9C, 13, 13},     {0xB3, u',', u','}, {0xB5, u'/', u'/'},
};

using CharTable = std::array<std::array<uint16_t, kColumns>, 256>;

// Spreads each row over the columns in the order plain, Shift, Alt, Ctrl: code 0x1E becomes a, A,
// a, a.
constexpr CharTable makeCharTable() {
  CharTable table{};
  for (const CharRow& r : kCharRows) table[r.code] = {r.plain, r.shifted, r.plain, r.plain};
  return table;
}
constexpr CharTable kChars = makeCharTable();
static_assert(kChars[0x1E][0] == u'a' && kChars[0x1E][1] == u'A' && kChars[0x1E][2] == u'a' &&
              kChars[0x0E][0] == 0 && kChars[0x9C][1] == 13);

// Editing keys and modifiers (set-1 codes).
constexpr int32_t kKeyBackspace = 0x0E;
// These codes are keypad codes with 0x80 added: 0xCB is Left, while 0x4B types 4 from the table
// above. Dropping the high bit would mix the two up.
constexpr int32_t kKeyHome = 0xC7;
constexpr int32_t kKeyEnd = 0xCF;
constexpr int32_t kKeyLeft = 0xCB;
constexpr int32_t kKeyRight = 0xCD;
constexpr int32_t kKeyInsert = 0xD2;
constexpr int32_t kKeyDelete = 0xD3;
constexpr int32_t kKeyCapsLock = 0x3A;
constexpr int32_t kKeyLeftShift = 0x2A, kKeyRightShift = 0x36;
constexpr int32_t kKeyLeftCtrl = 0x1D, kKeyRightCtrl = 0x9D;
constexpr int32_t kKeyLeftAlt = 0x38, kKeyRightAlt = 0xB8;

// [SECTION] State

struct CharList {
  uint16_t* items = nullptr; // heap 4, or null when empty
  int32_t count = 0;
  // An empty list contains nothing, so an empty allowed list lets no character into the text.
  bool contains(uint16_t c) const {
    for (int32_t i = 0; i < count; ++i)
      if (items[i] == c) return true;
    return false;
  }
};

// While active, 0 <= cursor <= length <= TEXT_ENTRY_MAX_LENGTH holds, and the edits below rely on
// it for their move sizes. text is null while not active.
struct TextEntryState {
  int32_t active = 0;
  TextEntryChar* text = nullptr; // TEXT_ENTRY_MAX_LENGTH entries, heap 4
  int32_t length = 0;
  int32_t cursor = 0;
  CharList allowed, terminators, callbackChars;
  TextEntryCallback callback = nullptr;
  // Kept by textEntryEnd, so it can still be read after the entry closes; a successful
  // textEntryBegin clears it.
  uint16_t terminatorHit = 0;
  int32_t shift = 0, ctrl = 0, alt = 0, capsLock = 0, overwrite = 0;
  int32_t repeatState = 0;
  float repeatTimer = 0.0f; // seconds
  int32_t repeatKey = 0;
  float repeatDelay = TEXT_ENTRY_REPEAT_DELAY;
  float repeatInterval = TEXT_ENTRY_REPEAT_INTERVAL;
};
TextEntryState g_text;

// Overwrites *out without freeing it, so the old list must be gone already. On failure *out stays
// an empty list. A null or empty input succeeds with no allocation.
bool copyList(CharList* out, const uint16_t* items, int32_t count) {
  *out = CharList{};
  if (!items || count <= 0) return true;
  out->items = static_cast<uint16_t*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(uint16_t) * static_cast<size_t>(count)));
  if (!out->items) return false;
  std::memcpy(out->items, items, sizeof(uint16_t) * static_cast<size_t>(count));
  out->count = count;
  return true;
}

void freeList(CharList* list) {
  heapFree(HEAP_SYSTEM_SLOW, list->items);
  *list = CharList{};
}

void stopRepeat() {
  g_text.repeatState = 0;
  g_text.repeatTimer = 0.0f;
  g_text.repeatKey = 0;
}

void startRepeat(int32_t code) {
  g_text.repeatState = 1;
  g_text.repeatTimer = g_text.repeatDelay;
  g_text.repeatKey = code;
}

// Needs 0 <= index < length. With length 5 and index 1, the 3 entries behind it move down by one.
// The caller adjusts the cursor.
void removeAt(int32_t index) {
  std::memmove(g_text.text + index, g_text.text + index + 1, sizeof(TextEntryChar) * static_cast<size_t>(g_text.length - index - 1));
  --g_text.length;
}

// Returns 1 when the key is an editing or modifier key (handled).
int32_t editingKey(int32_t down, int32_t code, int32_t fromDevice) {
  // The left and right keys share one flag, which follows the latest event of either.
  int32_t* modifier = nullptr;
  switch (code) {
  case kKeyLeftShift:
  case kKeyRightShift: modifier = &g_text.shift; break;
  case kKeyLeftCtrl:
  case kKeyRightCtrl: modifier = &g_text.ctrl; break;
  case kKeyLeftAlt:
  case kKeyRightAlt: modifier = &g_text.alt; break;
  default: break;
  }
  if (modifier) {
    *modifier = down ? 1 : 0;
    return 1;
  }
  bool repeats = false;
  switch (code) {
  case kKeyBackspace:
    // The character before the cursor goes, so the cursor must step back with it; Delete removes
    // the one at the cursor and leaves the cursor alone.
    if (down && g_text.cursor > 0) {
      removeAt(g_text.cursor - 1);
      --g_text.cursor;
    }
    repeats = true;
    break;
  case kKeyHome:
    if (down) g_text.cursor = 0;
    break;
  case kKeyEnd:
    if (down) g_text.cursor = g_text.length;
    break;
  case kKeyLeft:
    if (down && g_text.cursor > 0) --g_text.cursor;
    repeats = true;
    break;
  case kKeyRight:
    if (down && g_text.cursor < g_text.length) ++g_text.cursor;
    repeats = true;
    break;
  case kKeyInsert:
    if (down) g_text.overwrite = !g_text.overwrite;
    break;
  case kKeyCapsLock:
    if (down) g_text.capsLock = !g_text.capsLock;
    break;
  case kKeyDelete:
    if (down && g_text.cursor < g_text.length) removeAt(g_text.cursor);
    repeats = true;
    break;
  default: return 0;
  }
  // Repeat events arrive with fromDevice 0 and must not get here, or each would start the long
  // delay again. The repeat starts even when the key changed nothing, such as Left at position 0.
  if (down && repeats && fromDevice) startRepeat(code);
  return 1;
}

void characterKey(int32_t code, int32_t fromDevice) {
  if (code < 0 || code > 255) return;
  // Shift wins over Ctrl, and Ctrl over Alt, when several are held.
  const int32_t column = g_text.shift ? 1 : (g_text.ctrl ? 3 : (g_text.alt ? 2 : 0));
  uint16_t c = kChars[static_cast<size_t>(code)][static_cast<size_t>(column)];
  if (c == 0) return;
  // Only the letters a to z change: with Caps Lock, Shift+a gives a, while 1 stays 1 and Shift+1
  // stays an exclamation mark.
  if (g_text.capsLock) {
    if (g_text.shift && c >= u'A' && c <= u'Z') c = static_cast<uint16_t>(c - u'A' + u'a');
    else if (!g_text.shift && c >= u'a' && c <= u'z') c = static_cast<uint16_t>(c - u'a' + u'A');
  }
  // Checked first, so a terminator neither reaches the callback nor enters the text, even if it is
  // in those lists too.
  if (g_text.terminators.contains(c)) {
    g_text.terminatorHit = c;
    stopRepeat();
    return;
  }
  // Runs before the character is added, and also for characters that are not allowed. If the
  // callback calls textEntryEnd, the allowed list is empty afterwards and the next line returns
  // before the freed text is touched.
  if (g_text.callback && g_text.callbackChars.contains(c)) g_text.callback(c);
  if (!g_text.allowed.contains(c)) return;
  if (g_text.length < TEXT_ENTRY_MAX_LENGTH) {
    // The plain character is stored whatever the modifiers: Shift+1 keeps both the exclamation
    // mark and 1.
    const TextEntryChar entry{c, kChars[static_cast<size_t>(code)][0], 0};
    if (!g_text.overwrite) {
      // Opens a gap at the cursor; the length check above guarantees room for one more. With
      // length 5 and cursor 2, 3 entries move up.
      std::memmove(g_text.text + g_text.cursor + 1, g_text.text + g_text.cursor,
                   sizeof(TextEntryChar) * static_cast<size_t>(g_text.length - g_text.cursor));
      g_text.text[g_text.cursor] = entry;
      ++g_text.length;
    } else {
      g_text.text[g_text.cursor] = entry;
      // Overwriting at the end has nothing to replace, so it appends.
      if (g_text.cursor == g_text.length) ++g_text.length;
    }
    ++g_text.cursor;
  }
  // Reached with a full text too; a character outside the allowed list returned earlier and starts
  // no repeat.
  if (fromDevice) startRepeat(code);
}

} // namespace

// [SECTION] Interface

int32_t textEntryBegin(const uint16_t* allowed, int32_t allowedCount, const uint16_t* terminators,
                       int32_t terminatorCount, const uint16_t* callbackChars, int32_t callbackCount,
                       float repeatDelay, float repeatInterval) {
  // Must come first: the allocations below overwrite the pointers to the old text and lists.
  textEntryEnd();
  g_text.repeatDelay = repeatDelay;
  g_text.repeatInterval = repeatInterval;
  g_text.cursor = 0;
  g_text.length = 0;
  g_text.text = static_cast<TextEntryChar*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(TextEntryChar) * TEXT_ENTRY_MAX_LENGTH));
  if (!g_text.text || !copyList(&g_text.allowed, allowed, allowedCount) ||
      !copyList(&g_text.terminators, terminators, terminatorCount) ||
      !copyList(&g_text.callbackChars, callbackChars, callbackCount)) {
    g_text.active = 1; // so textEntryEnd frees what was made
    textEntryEnd();
    return 0;
  }
  // Cleared here, so textEntrySetCallback has to be called after textEntryBegin.
  g_text.callback = nullptr;
  g_text.shift = g_text.ctrl = g_text.alt = 0;
  g_text.overwrite = 0;
  g_text.terminatorHit = 0;
  g_text.active = 1;
  stopRepeat();
  // Later toggles are counted from key events, so the starting value has to come from the
  // keyboard.
  g_text.capsLock = keyboardCapsLock();
  if (ClInputHWtoECPlatform* platform = inputPlatform()) platform->textEntryBeginNotify();
  return 1;
}

void textEntryEnd() {
  if (g_text.active) {
    heapFree(HEAP_SYSTEM_SLOW, g_text.text);
    g_text.text = nullptr;
    g_text.length = 0;
    g_text.cursor = 0;
    freeList(&g_text.allowed);
    freeList(&g_text.terminators);
    freeList(&g_text.callbackChars);
    stopRepeat();
    g_text.active = 0;
  }
  // Sent even when nothing was active; textEntryBegin therefore sends an end notice before its
  // begin notice.
  if (ClInputHWtoECPlatform* platform = inputPlatform()) platform->textEntryEndNotify();
}

int32_t textEntryActive() { return g_text.active; }

void textEntryKey(int32_t down, int32_t code, int32_t fromDevice) {
  if (!g_text.active) return;
  // Only the release of the repeating key ends the repeat; letting go of another key leaves it
  // running.
  if (!down && code == g_text.repeatKey && g_text.repeatState != 0) stopRepeat();
  if (editingKey(down, code, fromDevice) || !down) return;
  characterKey(code, fromDevice);
}

void textEntryRepeatUpdate(float realSeconds) {
  if (!g_text.active || g_text.repeatState == 0) return;
  g_text.repeatTimer -= realSeconds;
  if (g_text.repeatTimer > 0.0f) return;
  // State and timer are set before the key is sent, because a terminator typed by the repeat calls
  // stopRepeat, and setting them afterwards would undo that. The timer restarts from the full
  // interval, so a call sends at most one repeat: a 0.25 s frame with a 0.1 s interval gives one.
  g_text.repeatState = 2;
  g_text.repeatTimer = g_text.repeatInterval;
  textEntryKey(1, g_text.repeatKey, 0);
}

void textEntrySetCallback(TextEntryCallback callback) { g_text.callback = callback; }

int32_t textEntryLength() { return g_text.length; }
uint16_t textEntryCharAt(int32_t index) {
  // length is 0 whenever text is null, so the range check covers that case too.
  return index >= 0 && index < g_text.length ? g_text.text[index].character : 0;
}
int32_t textEntryCopy(uint16_t* out, int32_t capacity) {
  if (!out || capacity <= 0) return 0;
  int32_t n = 0;
  // Leaves room for the closing 0: five characters into capacity 4 copy 3, and capacity 1 writes
  // just the 0.
  for (; n < g_text.length && n < capacity - 1; ++n) out[n] = g_text.text[n].character;
  out[n] = 0;
  return n;
}
int32_t textEntryCursor() { return g_text.cursor; }
int32_t textEntryOverwrite() { return g_text.overwrite; }
uint16_t textEntryTerminator() { return g_text.terminatorHit; }
int32_t textEntryRepeatState() { return g_text.repeatState; }
