// Localisation string tables: ".lang" files of UTF-16 texts keyed by the nameHash of a
// key name, loaded from <language folder>Strings\<name>.lang. Up to LOC_TABLE_COUNT
// tables are searched in load order; the first that has a key wins.
//
//  - The file is untrusted and read read-only (it may lie in the shared archive data):
//    count, offsets and every text's terminator are checked and a bad file is refused
//    whole. A side array holds each entry's hash and text; texts at odd addresses are
//    copied so that every text handed out is a properly aligned char16_t array.
//  - Tables stay loaded until locTablesInit runs again (start-up, tests).
//  - Loading on the main thread; lookups read immutable tables without a lock.
//  - Results: loads, registrations and formats 1 done / 0 refused; lookups give the text or
//    null.
//
// [SECTION] Tables    locTablesInit, locLoadTable, locRegisterTable, locTablesLoaded
// [SECTION] Lookup    locGetTextByHash, locGetText, locHasText
// [SECTION] Format    locFormatText, locFormatNumberMessage
#pragma once

#include <cstddef>
#include <cstdint>

struct ArchiveOpenEntry;

constexpr int32_t LOC_TABLE_COUNT = 8;
constexpr int32_t LOC_TEXT_UNITS = 768; // format buffers: 767 units and the terminator
constexpr uint32_t LOC_HEADER_BYTES = 12;
constexpr uint32_t LOC_ENTRY_BYTES = 12; // textOffset, unused, keyHash
// The key whose text locFormatNumberMessage fills.
inline constexpr const char* LOC_NUMBER_MESSAGE_KEY = "MB_DIRECTX_FAILED_TO_CREATE_MAIN_WIN";

// One entry of a loaded table.
struct LocEntry {
  int32_t keyHash;
  const char16_t* text; // into the image, or into the table's copy block; null: no text
};

struct StringTable {
  ArchiveOpenEntry* entry; // owns the image; kept open for the table's life (may be null)
  const uint8_t* image;
  uint32_t imageSize;
  int32_t nameHash;        // of the table name
  LocEntry* entries;       // heap 4, in file order (sorted by keyHash, signed)
  int32_t count;
  char16_t* copies;        // heap 4: texts that lay at odd addresses
  int32_t poolIndex;
};

// [SECTION] Tables

// Unloads every table (closing their entries) and empties the pool of 8.
void locTablesInit();
// Loads <language folder>Strings\<name>.lang. 1 loaded; 0 when already loaded, not
// found, unreadable, malformed, or 8 tables are loaded (the entry is closed again).
int32_t locLoadTable(const char* name);
// Registers size bytes of image under name; entry (may be null) is kept and closed with
// the table. 1; 0 for a name already registered, no free record, a malformed image or
// no memory (nothing kept: the caller still owns image and entry).
int32_t locRegisterTable(const char* name, const void* image, uint32_t size, ArchiveOpenEntry* entry);
// 1 once a table has been loaded since locTablesInit.
int32_t locTablesLoaded();
int32_t locTableCount();

// [SECTION] Lookup

// The text of keyHash in the first table (load order) that has it, or null. A matching
// entry without a text ends the search in that table only.
const char16_t* locGetTextByHash(int32_t keyHash);
const char16_t* locGetText(const char* keyName);
int32_t locHasText(const char* keyName);

// [SECTION] Format

// Copies the key's text into buffer (LOC_TEXT_UNITS units), replacing each "%s", "%S" or
// full-width percent (U+FF05) followed by s or S that starts below unit 767 with
// argument (nothing for a null argument). At most 767 units are written, then the
// terminator. 1, or 0 when the key has no text (buffer untouched).
int32_t locFormatText(char16_t* buffer, int32_t keyHash, const char16_t* argument);
// The same over LOC_NUMBER_MESSAGE_KEY's text with "%d"/"%D" (or U+FF05 d/D) replaced by
// the decimal text of value.
int32_t locFormatNumberMessage(char16_t* buffer, int32_t value);
