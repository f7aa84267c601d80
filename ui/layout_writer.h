// Layout writer: builds .eui images from a record model or from a readable description,
// and prints any image back as a description (through the engine's reader). Shared by
// tools/euitool and the tests; not used by the running engine.
//
// Description syntax, one item a line ('#' starts a comment line; blank lines are
// skipped; children are indented deeper, with spaces only, all at one indentation):
//   root NAME                         the root record (else the first top-level widget)
//   widget NAME [hash=HASHED]         defines a record; nested under a widget it is also
//                                     that widget's next child. hash= stores a hash other
//                                     than nameHash(NAME).
//   child NAME                        links a record defined anywhere as the next child
//   switch NAME...                    appends switch entries
//   int|flag NAME VALUE               int32 (decimal or 0x hexadecimal, may be negative)
//   float NAME VALUE
//   hash NAME HASHED
//   text NAME "TEXT"                  at most 255 bytes (escapes \n \t \r \\ \" \xHH)
//   colour NAME 0xAARRGGBB
//   intpair NAME A B  |  floatpair NAME X Y
//   layout NAME ANCHOR X Y PIVOT      the 72-byte block: int anchor, float x, float y,
//                                     int pivot at bytes 12, 16, 20, 24; the rest 0
//   raw CODE NAME HEXBYTES            any type code; the value's first bytes (at most 512)
//   event NAME [default=HASHED]       an event value, with its calls indented under it:
//     call HASHED ARG...              ARG: 12 (int), 1.5 (a float has a dot), "text",
//                                     #HASHED (a name hash), raw:TYPE:XXXXXXXX (any type
//                                     with those 4 value bytes)
//   include FILE                      (files only, euiWriterCompileFile) the lines of
//                                     FILE, a bare word or "quoted" path below the
//                                     including file's folder, in place of this line and
//                                     indented by its indentation; FILE's own top-level
//                                     root line is left out
// Record names are bare words or "quoted", at most 31 bytes, unique. HASHED is a bare
// word (its nameHash) or @XXXXXXXX (that hash).
//
// Bytes written: the header, the record table, every record, then per record in table
// order its property table and properties, each event's calls and arguments, its child
// table and its switch table. Empty tables have offset 0; reserved words are 0. The
// bytes depend only on the records' order and contents.
//
// [SECTION] Model    EuiWriterLayout, euiWriterBuild
// [SECTION] Text     euiWriterParseText, euiWriterCompileText
// [SECTION] Dump     euiDumpText
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// [SECTION] Model

struct EuiWriterArg {
  int32_t type = 0;     // 0 int, 1 float, 2 text, 3 hash, or any other code
  uint32_t value = 0;   // the 4 value bytes (not used for a text)
  std::string text;     // type 2 (no NUL inside)
};

struct EuiWriterCall {
  int32_t callbackHash = 0;
  std::vector<EuiWriterArg> args;
};

struct EuiWriterProperty {
  int32_t type = 0;
  int32_t nameHash = 0;
  std::vector<uint8_t> value; // the value area's first bytes (at most 512); not for events
  // Type 14 only:
  int32_t defaultCallbackHash = 0;
  std::vector<EuiWriterCall> calls;
};

struct EuiWriterRecord {
  std::string name;           // at most 32 bytes; all 32 leave no terminator in the file
  bool hashOverride = false;  // store `hash` in place of nameHash(name)
  int32_t hash = 0;
  std::vector<EuiWriterProperty> properties;
  std::vector<int32_t> children; // record indices
  std::vector<int32_t> switches; // record indices
};

struct EuiWriterLayout {
  std::vector<EuiWriterRecord> records; // in record-table order
  int32_t root = 0;                     // record index
};

// The image of layout. false with *error set (a bad index, a name over 32 bytes, a value
// over 512 bytes, a text with a NUL inside, an image over 64 MiB).
bool euiWriterBuild(const EuiWriterLayout& layout, std::vector<uint8_t>* out, std::string* error);

// [SECTION] Text

// Parses a description into *layout. false with *error naming the line.
bool euiWriterParseText(const std::string& source, EuiWriterLayout* layout, std::string* error);
// Parse and build.
bool euiWriterCompileText(const std::string& source, std::vector<uint8_t>* out, std::string* error);

// The description in the file at path with its include lines expanded (up to 8 deep),
// then parsed and built. An included path must be relative, without "..", "." or empty
// components or backslashes, so it names a file in the including file's folder or below.
// false with *error naming the file and line (of the include line, or of the line in
// the file it came from): a file that cannot be read, a bad or refused include, too
// deep a nesting (a cycle), or any parse or build error.
bool euiWriterCompileFile(const std::string& path, std::vector<uint8_t>* out, std::string* error);

// [SECTION] Dump

// The description of image[0 .. size), read through uiLayoutRead (needs the heaps; the
// image is only read): every record at top level in table order, with child and switch
// links, hashes by a known name when one matches (record names, the engine's own value
// and event names) else @XXXXXXXX. Compiling it gives the same bytes for any image the
// writer made. false with *error = the reader's reason.
bool euiDumpText(const uint8_t* image, size_t size, std::string* out, std::string* error);
