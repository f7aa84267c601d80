// Data tree writer: builds ".eds" images from a node model or from a small indented
// text. Shared by pkgtool and the tests (which generate their files at test time); not
// used by the running engine.
//
// Text syntax, one node per line ('#' starts a comment line; blank lines are skipped):
//   <indent><name> <kind> [values]
//   name:   a bare word, a "quoted text" (escapes \n \t \r \\ \" \xHH), or - for an
//           unnamed node; a suffix @<number> stores that number as the name's hash in
//           place of the computed one (foo@0x12345678).
//   kind:   int <n> | float <f> | text "<t>" | textlen <n> "<t>" | group
//           | raw <file type> <32-bit value>  (any type with an immediate value, e.g.
//             raw 3 0 for a text node whose value is zero, raw 7 1 for an unknown type)
//   Numbers are decimal or 0x hexadecimal, optionally negative ('-', never '+'), and
//   nothing else: "010" is ten, "12abc" and "abc" are errors. Floats are decimal, finite.
//   Children of a group are the lines after it indented deeper, all at one indentation
//   (spaces only), at most DATA_TREE_MAX_DEPTH lists deep (the root list counting one).
//   A UTF-8 byte-order mark at the start of the text is skipped.
//
// Layout written: header {rootListOffset, 0}; then per list {itemsOffset, 0, count},
// its item table and its node records, then each node's name record, texts and nested
// lists in order. Records are 4-byte aligned; unused words are 0.
// Results: true when done; false with *error naming the line (text) or the reason.
//
// [SECTION] Model   EdsWriterNode, edsWriterBuild
// [SECTION] Text    edsWriterCompileText
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// [SECTION] Model

struct EdsWriterNode {
  enum class Kind { Int, Float, Text, TextWithLength, Group, Raw };
  Kind kind = Kind::Int;
  bool named = false;
  std::string name;
  bool hashOverride = false; // store `hash` in place of nameHash(name)
  int32_t hash = 0;
  uint32_t value = 0;        // int bits, float bits, text-with-length length, raw value
  uint32_t rawType = 0;      // the file type of a Raw node
  std::string text;          // Text and TextWithLength (no NUL inside)
  std::vector<EdsWriterNode> children; // Group
};

// The image of a file whose root list holds roots. false with *error set (a text with a
// NUL inside, groups nested past the reader's depth limit, an image over 4 GiB).
bool edsWriterBuild(const std::vector<EdsWriterNode>& roots, std::vector<uint8_t>* out, std::string* error);

// [SECTION] Text

// Parses the text syntax into roots. false with *error naming the line.
bool edsWriterParseText(const std::string& source, std::vector<EdsWriterNode>* roots, std::string* error);
// Parse and build.
bool edsWriterCompileText(const std::string& source, std::vector<uint8_t>* out, std::string* error);
