// Project settings reader: project.ini read as an archive entry, line reader, tokenizer,
// number rules and the keyed table.

#include "foundation/settings/settings.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/archive/archive.h"
#include "foundation/containers/hash_map.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text.h"

namespace {

SettingsEntry gTable[SETTINGS_TABLE_ENTRIES];
int32_t gUsed = 0;
HashMap gIndex{};

struct Reader {
  const char* text = nullptr;
  size_t length = 0;
  size_t position = 0;
  uint8_t* owned = nullptr;         // heap-4 block from a test read hook, freed on forget
  ArchiveOpenEntry* entry = nullptr; // the entry whose data is the text, closed on forget
};
Reader gReader;

// Null: the file is read as an archive entry (a loose file stands in when no mounted
// package holds the name).
SettingsReadFn gReadHook = nullptr;

// Open, prepare (heap 4, alignment 16, the entry's size; no terminator: the reader works
// from the length), read. On success the entry's file is closed and the entry stays open
// as the owner of the text, which may point straight into the preloaded package data.
int32_t loadEntry(const char* path) {
  ArchiveOpenEntry* entry = nullptr;
  uint32_t size = 0;
  if (archiveOpenEntry(path, &size, &entry) != FILE_OK || !entry) return 0;
  if (size == 0 || !archiveEntryPrepare(entry, size, 16, HEAP_SYSTEM_SLOW) ||
      archiveEntryRead(entry, size) != FILE_OK || !entry->data) {
    archiveCloseEntry(entry);
    return 0;
  }
  archiveEntryCloseFile(entry);
  gReader.entry = entry;
  gReader.text = static_cast<const char*>(entry->data);
  gReader.length = size;
  gReader.position = 0;
  return 1;
}

inline bool isSpaceOrLineEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "0x"/"0X" and hexadecimal digits only (the prefix alone gives 0), saturating at all
// bits set.
bool parseHex(const char* value, uint32_t* out) {
  if (value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return false;
  uint64_t n = 0;
  for (const char* c = value + 2; *c; ++c) {
    const int32_t digit = textHexDigit(*c);
    if (digit < 0) return false;
    n = n * 16 + static_cast<uint64_t>(digit);
    if (n > UINT32_MAX) n = UINT32_MAX + 1ull; // keeps saturating without overflowing
  }
  *out = n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
  return true;
}

} // namespace

// Shared with the command line: optional '-', decimal digits only (a lone '-' or an
// empty text gives 0), saturating at the int32 limits.
bool settingsParseDecimal(const char* value, int32_t* out) {
  const bool negative = value[0] == '-';
  int64_t n = 0;
  for (const char* c = value + (negative ? 1 : 0); *c; ++c) {
    if (!isDigit(*c)) return false;
    n = n * 10 + (*c - '0');
    if (n > static_cast<int64_t>(INT32_MAX) + 1) n = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) n = -n;
  if (n > INT32_MAX) n = INT32_MAX;
  *out = static_cast<int32_t>(n);
  return true;
}

int32_t textIsNumber(const char* text) {
  if (!text) return 0;
  const char* c = text;
  if (*c == '-') ++c;
  int32_t points = 0;
  for (; *c; ++c) {
    if (*c == '.') {
      if (++points > 1) return 0;
    } else if (!isDigit(*c)) {
      return 0;
    }
  }
  return points == 1 ? 1 : 0;
}

int32_t textIsContentLine(const char* line) {
  if (!line || !line[0]) return 0;
  if (!line[1] && (line[0] == '\t' || line[0] == '\n' || line[0] == '\r' || line[0] == ' ')) return 0;
  const char* c = line;
  while (isBlank(*c)) ++c;
  if (*c == '/') {
    ++c;
    while (isBlank(*c)) ++c;
    if (*c == '/' || *c == '\0') return 0;
  }
  return 1;
}

char* textReadLine(char* line) {
  for (;;) {
    int32_t n = 0;
    while (gReader.position < gReader.length && n < SETTINGS_LINE_CHARS - 1) {
      const char c = gReader.text[gReader.position++];
      line[n++] = c;
      if (c == '\r' || c == '\n') break;
    }
    line[n] = '\0';
    if (n == 0) return nullptr; // end of the text
    if (textIsContentLine(line)) return line;
  }
}

const char* textNextToken(const char* position, char* token) {
  token[0] = '\0';
  if (!position) return nullptr;
  const char* c = position;
  while (isSpaceOrLineEnd(*c)) ++c;
  if (!*c) return nullptr;
  int32_t n = 0;
  if (*c == '"') {
    ++c;
    if (!*c) return nullptr;
    while (*c && *c != '"' && n < SETTINGS_LINE_CHARS - 1) token[n++] = *c++;
    token[n] = '\0';
    if (!*c) return nullptr; // the quote was never closed
    if (*c == '"') ++c;
  } else {
    while (*c && !isSpaceOrLineEnd(*c) && n < SETTINGS_LINE_CHARS - 1) token[n++] = *c++;
    token[n] = '\0';
  }
  while (isSpaceOrLineEnd(*c)) ++c;
  return *c ? c : nullptr;
}

int32_t settingsInit() {
  hashMapFree(&gIndex);
  settingsForgetText();
  std::memset(gTable, 0, sizeof gTable);
  gUsed = 0;
  return hashMapInit(&gIndex, SETTINGS_INDEX_SLOTS);
}

void settingsShutdown() {
  settingsForgetText();
  hashMapFree(&gIndex);
  gIndex = HashMap{};
  std::memset(gTable, 0, sizeof gTable);
  gUsed = 0;
}

void settingsSetReadHook(SettingsReadFn hook) { gReadHook = hook; }

int32_t settingsLoadFile(const char* path) {
  settingsForgetText();
  if (!gReadHook) return loadEntry(path);
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!gReadHook(path, &data, &size)) return 0;
  if (!data || size == 0) {
    heapFree(HEAP_SYSTEM_SLOW, data);
    return 0;
  }
  gReader.owned = data;
  gReader.text = reinterpret_cast<const char*>(data);
  gReader.length = size;
  gReader.position = 0;
  return 1;
}

void settingsSetText(const char* text, size_t length) {
  settingsForgetText();
  gReader.text = text;
  gReader.length = text ? length : 0;
  gReader.position = 0;
}

void settingsForgetText() {
  if (gReader.owned) heapFree(HEAP_SYSTEM_SLOW, gReader.owned);
  if (gReader.entry) archiveCloseEntry(gReader.entry);
  gReader = Reader{};
}

int32_t settingsParse() {
  char line[SETTINGS_LINE_CHARS];
  char key[SETTINGS_LINE_CHARS];
  char value[SETTINGS_LINE_CHARS];
  while (textReadLine(line)) {
    const char* rest = textNextToken(line, key);
    if (!rest) continue; // no key, or a key with nothing after it
    if (gUsed >= SETTINGS_MAX_USED) return 0;
    SettingsEntry& entry = gTable[gUsed++];
    std::memset(entry.name, 0, sizeof entry.name);
    strCopyBounded(entry.name, key, sizeof entry.name);
    entry.nameHash = static_cast<uint32_t>(nameHash(entry.name));
    textNextToken(rest, value);
    if (!value[0]) continue; // "" leaves the entry unindexed

    uint32_t hex = 0;
    int32_t decimal = 0;
    if (parseHex(value, &hex)) {
      entry.number = static_cast<int32_t>(hex);
      entry.numberKind = SETTINGS_NUMBER_INT;
    } else if (settingsParseDecimal(value, &decimal)) {
      entry.number = decimal;
      entry.numberKind = SETTINGS_NUMBER_INT;
    } else if (textIsNumber(value)) {
      const float f = static_cast<float>(std::strtod(value, nullptr));
      std::memcpy(&entry.number, &f, sizeof f);
      entry.numberKind = SETTINGS_NUMBER_FLOAT;
    }
    std::memset(entry.text, 0, sizeof entry.text);
    strCopyBounded(entry.text, value, sizeof entry.text);

    const auto key32 = static_cast<int32_t>(entry.nameHash);
    if (hashMapFind(&gIndex, key32)) hashMapRemove(&gIndex, key32);
    hashMapInsert(&gIndex, key32, &entry);
  }
  return 1;
}

const SettingsEntry* settingsFind(const char* key) {
  return static_cast<const SettingsEntry*>(hashMapFind(&gIndex, nameHash(key)));
}

int32_t settingsGetInt(const char* key, int32_t fallback) {
  const SettingsEntry* entry = settingsFind(key);
  if (!entry) return fallback;
  if (entry->numberKind == SETTINGS_NUMBER_INT) return entry->number;
  if (entry->numberKind != SETTINGS_NUMBER_FLOAT) return fallback;
  float f;
  std::memcpy(&f, &entry->number, sizeof f);
  if (std::isnan(f)) return fallback;
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}

float settingsGetFloat(const char* key, float fallback) {
  const SettingsEntry* entry = settingsFind(key);
  if (!entry) return fallback;
  if (entry->numberKind == SETTINGS_NUMBER_INT) return static_cast<float>(entry->number);
  if (entry->numberKind != SETTINGS_NUMBER_FLOAT) return fallback;
  float f;
  std::memcpy(&f, &entry->number, sizeof f);
  return f;
}

const char* settingsGetText(const char* key, const char* fallback) {
  const SettingsEntry* entry = settingsFind(key);
  return entry ? entry->text : fallback;
}

const SettingsEntry* settingsTable() { return gTable; }
int32_t settingsUsedCount() { return gUsed; }
