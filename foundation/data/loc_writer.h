// String table writer: builds ".lang" images from keyed UTF-16 texts or from UTF-8
// "KEY=text" lines. Shared by pkgtool and the tests; not used by the running engine.
//
// Text syntax: one KEY=text per line; '#' starts a comment line; blank lines are
// skipped; a UTF-8 byte-order mark at the start of the text is skipped. The key ends at the first '=' (spaces around it are trimmed); the text is
// the rest of the line after one optional space, UTF-8, with escapes \n \t \r, a doubled
// backslash and \uXXXX (one UTF-16 unit). A key given twice, an empty key or invalid UTF-8 is an error.
//
// Layout written: header {16, 0, count, 0}; the entry table (count offsets) at 16,
// ordered by key hash as signed integers; the entries {textOffset, 0, keyHash}; then
// the texts, each terminated by a 0 unit and 2-byte aligned (or, for tests, placed at
// odd offsets).
// Results: true when done; false with *error naming the line (text) or the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LangWriterEntry {
  int32_t keyHash = 0;
  std::u16string text; // no 0 unit inside
};

// false with *error for two entries of one hash, a text with a 0 unit, over 4 GiB.
bool langWriterBuild(const std::vector<LangWriterEntry>& entries, std::vector<uint8_t>* out, std::string* error,
                     bool oddTextOffsets = false);
bool langWriterParseText(const std::string& source, std::vector<LangWriterEntry>* entries, std::string* error);
bool langWriterCompileText(const std::string& source, std::vector<uint8_t>* out, std::string* error);

// Text files of the language folder (RawTextFiles\): UTF-8 source text (a leading UTF-8
// byte-order mark skipped, CR LF written as LF) as UTF-16LE bytes behind the byte-order
// mark FF FE. No escapes: the text stands as written. false with *error naming the line
// for invalid UTF-8 or a NUL, or for a result over LANG_TEXT_FILE_MAX_BYTES (the size the
// front end's text pages refuse).
constexpr size_t LANG_TEXT_FILE_MAX_BYTES = size_t{16} << 20;
bool langWriterTextFile(const std::string& source, std::vector<uint8_t>* out, std::string* error);
