// Project settings: the key/value lines of project.ini, looked up by nameHash of the key.
//  - One line per setting: KEY VALUE; a third token is ignored; a value in double quotes
//    may hold blanks. Lines whose first non-blank characters are "//" are comments.
//  - Every value is kept as text (at most 255 characters) and, where it reads as a
//    number, as a 32-bit number: an int32 (decimal or 0x hexadecimal, saturating) or the
//    bits of a float. numberKind tells which, so an integer is never read as float bits.
//  - At most SETTINGS_MAX_USED entries are filled; the table's last entry never is.
//  - A later line with the same key (in any letter case) wins the lookup; the earlier
//    entry keeps its table slot.
//  - Loaded and parsed once on the main thread before any reader runs; read-only after.
//  - project.ini is read as an archive entry, like every asset; the open entry owns the
//    text from settingsLoadFile to settingsForgetText.
//  - Results: 1 done / 0 not; settingsFind the entry or null; the getters the value or the
//    caller's fallback.
// Life cycle: settingsInit (table cleared, index made) -> settingsLoadFile (entry open)
// or settingsSetText -> settingsParse -> settingsForgetText (entry closed);
// settingsShutdown frees the index.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t SETTINGS_NAME_CHARS = 128;
constexpr int32_t SETTINGS_TEXT_CHARS = 256;
constexpr int32_t SETTINGS_TABLE_ENTRIES = 256;
constexpr int32_t SETTINGS_MAX_USED = SETTINGS_TABLE_ENTRIES - 1;
constexpr int32_t SETTINGS_INDEX_SLOTS = 256;
// Line and token buffers of the reader (2047 characters and the terminator).
constexpr int32_t SETTINGS_LINE_CHARS = 2048;

enum SettingsNumberKind : int32_t {
  SETTINGS_NUMBER_NONE = 0,  // the text is not a number; number is 0
  SETTINGS_NUMBER_INT = 1,   // number is an int32 (hexadecimal values as their bits)
  SETTINGS_NUMBER_FLOAT = 2, // number holds the bits of a float
};

struct SettingsEntry {
  char name[SETTINGS_NAME_CHARS]; // the key as written
  char text[SETTINGS_TEXT_CHARS]; // the value, quotes removed, zero-filled
  int32_t number;
  uint32_t nameHash;
  int32_t numberKind; // SettingsNumberKind
};

// A replacement for the loader's read, for tests. On success returns 1 with *data a
// heap-4 block (alignment 16) of *size bytes that the settings reader frees; 0 when the
// file is missing, empty or unreadable. `path` uses the engine's backslash separators.
using SettingsReadFn = int32_t (*)(const char* path, uint8_t** data, uint32_t* size);

// Clears the table and the reader, and (re)creates the 256-slot index. Returns 1, or 0
// when heap 4 gives no block (nothing is then found).
int32_t settingsInit();
// Frees the index and drops any loaded text (as settingsForgetText); the table is cleared.
void settingsShutdown();

// Replaces the read settingsLoadFile uses; null restores the default (an archive entry).
void settingsSetReadHook(SettingsReadFn hook);
// Loads `path` as the reader's text: by default through archiveOpenEntry, so the file
// comes from a mounted package, else a loose file of that path. The text is the open
// entry's data (its file closed); the entry stays open until settingsForgetText. 1
// loaded; 0 when there is no such entry or file, it is empty, or it cannot be prepared
// or read (no entry left open and no text then), or when the read hook fails.
int32_t settingsLoadFile(const char* path);
// Uses length bytes at `text` as the reader's text (not copied, not owned; must outlive
// settingsParse). No terminator is needed.
void settingsSetText(const char* text, size_t length);
// Drops the reader's text: closes the entry settingsLoadFile left open (or frees the
// read hook's block).
void settingsForgetText();

// Fills the table from the reader's text. 1 when the whole text was read, 0 when it
// stopped at a setting line past the 255th.
int32_t settingsParse();

// The entry of KEY (nameHash of the key, any letter case) or null.
const SettingsEntry* settingsFind(const char* key);
// The value as an integer: integers as parsed, decimals truncated toward 0 (saturating);
// `fallback` when the key is absent or its value is no number.
int32_t settingsGetInt(const char* key, int32_t fallback);
// The value as a float: decimals as parsed, integers converted; `fallback` when absent
// or no number.
float settingsGetFloat(const char* key, float fallback);
// The value text, or `fallback` when the key is absent.
const char* settingsGetText(const char* key, const char* fallback);

// The table (SETTINGS_TABLE_ENTRIES entries) and the count of entries used.
const SettingsEntry* settingsTable();
int32_t settingsUsedCount();

// [SECTION] Reader building blocks (also used by other line-oriented readers)

// The next content line of the reader's text into line[SETTINGS_LINE_CHARS], with its
// CR or LF kept as the last character; a line longer than 2047 characters continues as
// the next one. Returns line, or null (line empty) at the end of the text.
char* textReadLine(char* line);
// Copies the next token of a NUL-terminated line into token[SETTINGS_LINE_CHARS].
// Returns the position of the token after it, or null when nothing more follows (the
// token just read, if any, is still in `token`; it is empty when there was none).
const char* textNextToken(const char* position, char* token);
// 1 for an optional '-', decimal digits and exactly one '.' (digits on either side
// optional: "1.", ".5", "." are numbers); 0 otherwise, also for plain integers.
int32_t textIsNumber(const char* text);
// 0 for lines that hold no setting: empty, one blank or line-end character, or a
// comment ("//", blanks allowed between the slashes; a lone trailing '/'); else 1.
int32_t textIsContentLine(const char* line);
