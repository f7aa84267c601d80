// Layout writer: the record model to bytes, and the description syntax to the model.

#include "ui/layout_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "foundation/text/name_hash.h"
#include "ui/event.h"
#include "ui/layout.h"
#include "ui/layout_writer_internal.h"
#include "ui/widget.h"

// [SECTION] Model

namespace {

// Overwrites four bytes that append() must already have reserved; it does not grow the buffer.
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, sizeof value); }

// Appends n zero bytes; their offset.
size_t append(std::vector<uint8_t>& bytes, size_t n) {
  // An offset rather than a pointer, because a later append may move the vector's storage. Image
  // links are offsets too, so the same number serves for both.
  const size_t at = bytes.size();
  bytes.resize(at + n, 0);
  return at;
}

bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// The override lets a record keep a hash that its name does not produce; checkModel and the
// builder both ask here, so they agree on the value.
int32_t recordHash(const EuiWriterRecord& record) {
  return record.hashOverride ? record.hash : nameHash(record.name.c_str());
}

// Refuses models the builder could not lay out. After it passes, link indices can be turned into
// offsets and names and values copied into their fixed areas without further tests.
bool checkModel(const EuiWriterLayout& layout, std::string* error) {
  const size_t n = layout.records.size();
  if (n == 0) return fail(error, "the layout has no records");
  // Keeps the record table and records within a 31-bit size, so the products in the builder do not
  // overflow.
  if (n > static_cast<size_t>(INT32_MAX) / (UI_LAYOUT_RECORD_BYTES + UI_LAYOUT_ELEMENT_BYTES)) return fail(error, "too many records");
  if (layout.root < 0 || static_cast<size_t>(layout.root) >= n) return fail(error, "the root index is outside the records");
  for (size_t i = 0; i < n; ++i) {
    const EuiWriterRecord& r = layout.records[i];
    const std::string where = "record " + std::to_string(i) + " (\"" + r.name + "\")";
    // Exactly 32 bytes pass and fill the field with no terminator; the description syntax is
    // stricter and stops at 31.
    if (r.name.size() > UI_LAYOUT_NAME_BYTES) return fail(error, where + ": the name is over 32 bytes");
    if (recordHash(r) == 0) return fail(error, where + ": the name hash is 0");
    for (int32_t link : r.children) {
      if (link < 0 || static_cast<size_t>(link) >= n) return fail(error, where + ": a child index is outside the records");
    }
    for (int32_t link : r.switches) {
      if (link < 0 || static_cast<size_t>(link) >= n) return fail(error, where + ": a switch index is outside the records");
    }
    for (const EuiWriterProperty& p : r.properties) {
      if (p.value.size() > UI_LAYOUT_VALUE_BYTES) return fail(error, where + ": a value is over 512 bytes");
      for (const EuiWriterCall& c : p.calls) {
        for (const EuiWriterArg& a : c.args) {
          // A NUL inside would end the text early for the reader, which takes the first one as the
          // terminator.
          if (a.type == UI_ARG_TEXT && a.text.find('\0') != std::string::npos) {
            return fail(error, where + ": a text argument has a NUL inside");
          }
        }
      }
    }
  }
  return true;
}

// An event property (type 14 given no raw value bytes) gets the event structure.
bool writesEvent(const EuiWriterProperty& p) { return p.type == WIDGET_VALUE_EVENT && p.value.empty(); }

// Fills an event's value area and appends its calls and arguments behind the bytes written so far.
// The area's property must already be in place, since its offset is patched here.
void writeEvent(std::vector<uint8_t>& bytes, size_t valueAt, const EuiWriterProperty& p) {
  put32(bytes, valueAt + UI_LAYOUT_EVENT_CALL_COUNT_AT, static_cast<uint32_t>(p.calls.size()));
  put32(bytes, valueAt + UI_LAYOUT_EVENT_DEFAULT_AT, static_cast<uint32_t>(p.defaultCallbackHash));
  // With no calls the table offset stays 0, which the reader accepts for a count of 0.
  if (p.calls.empty()) return;
  const size_t callTable = append(bytes, UI_LAYOUT_ELEMENT_BYTES * p.calls.size());
  put32(bytes, valueAt + UI_LAYOUT_EVENT_CALLS_AT, static_cast<uint32_t>(callTable));
  for (size_t c = 0; c < p.calls.size(); ++c) {
    const EuiWriterCall& call = p.calls[c];
    const size_t callAt = append(bytes, UI_LAYOUT_CALL_BYTES);
    put32(bytes, callTable + UI_LAYOUT_ELEMENT_BYTES * c, static_cast<uint32_t>(callAt));
    put32(bytes, callAt + UI_LAYOUT_CALL_ARG_COUNT_AT, static_cast<uint32_t>(call.args.size()));
    put32(bytes, callAt + UI_LAYOUT_CALL_HASH_AT, static_cast<uint32_t>(call.callbackHash));
    if (call.args.empty()) continue;
    const size_t argTable = append(bytes, UI_LAYOUT_ELEMENT_BYTES * call.args.size());
    put32(bytes, callAt + UI_LAYOUT_CALL_ARGS_AT, static_cast<uint32_t>(argTable));
    for (size_t a = 0; a < call.args.size(); ++a) {
      const EuiWriterArg& arg = call.args[a];
      const bool text = arg.type == UI_ARG_TEXT;
      // Type, characters and terminator, rounded up to a multiple of 4: "ab" needs 4 + 2 + 1 = 7
      // and takes 8; "abcd" needs 9 and takes 12. The terminator and padding are the zeros
      // append() leaves.
      const size_t argBytes = text ? (4 + arg.text.size() + 1 + 3) & ~size_t(3) : UI_LAYOUT_ARG_BYTES;
      const size_t argAt = append(bytes, argBytes);
      put32(bytes, argTable + UI_LAYOUT_ELEMENT_BYTES * a, static_cast<uint32_t>(argAt));
      put32(bytes, argAt, static_cast<uint32_t>(arg.type));
      if (text) {
        std::memcpy(&bytes[argAt + 4], arg.text.data(), arg.text.size());
      } else {
        put32(bytes, argAt + 4, arg.value);
      }
    }
  }
}

// A table of record offsets for links; its offset (0 when empty).
uint32_t writeLinks(std::vector<uint8_t>& bytes, const std::vector<int32_t>& links, size_t firstRecord) {
  if (links.empty()) return 0;
  const size_t table = append(bytes, UI_LAYOUT_ELEMENT_BYTES * links.size());
  for (size_t i = 0; i < links.size(); ++i) {
    put32(bytes, table + UI_LAYOUT_ELEMENT_BYTES * i,
          static_cast<uint32_t>(firstRecord + UI_LAYOUT_RECORD_BYTES * static_cast<size_t>(links[i])));
  }
  return static_cast<uint32_t>(table);
}

} // namespace

// Lays out header, record table and the run of records, then appends what each record owns in
// turn. Offsets are patched in once the target exists. *out is replaced on success and left alone
// on failure.
bool euiWriterBuild(const EuiWriterLayout& layout, std::vector<uint8_t>* out, std::string* error) {
  if (!checkModel(layout, error)) return false;
  const size_t n = layout.records.size();
  std::vector<uint8_t> bytes;
  append(bytes, UI_LAYOUT_HEADER_BYTES);
  const size_t table = append(bytes, UI_LAYOUT_ELEMENT_BYTES * n);
  // The records are reserved together before any is filled; writeLinks and the root offset count
  // on that run having no gaps.
  const size_t firstRecord = append(bytes, UI_LAYOUT_RECORD_BYTES * n);
  put32(bytes, UI_LAYOUT_HEADER_TABLE_AT, static_cast<uint32_t>(table));
  put32(bytes, UI_LAYOUT_HEADER_ROOT_AT, static_cast<uint32_t>(firstRecord + UI_LAYOUT_RECORD_BYTES * static_cast<size_t>(layout.root)));
  put32(bytes, UI_LAYOUT_HEADER_COUNT_AT, static_cast<uint32_t>(n));
  for (size_t i = 0; i < n; ++i) {
    const EuiWriterRecord& r = layout.records[i];
    const size_t at = firstRecord + UI_LAYOUT_RECORD_BYTES * i;
    put32(bytes, table + UI_LAYOUT_ELEMENT_BYTES * i, static_cast<uint32_t>(at));
    put32(bytes, at + UI_LAYOUT_RECORD_PROPERTY_COUNT_AT, static_cast<uint32_t>(r.properties.size()));
    put32(bytes, at + UI_LAYOUT_RECORD_HASH_AT, static_cast<uint32_t>(recordHash(r)));
    put32(bytes, at + UI_LAYOUT_RECORD_CHILD_COUNT_AT, static_cast<uint32_t>(r.children.size()));
    put32(bytes, at + UI_LAYOUT_RECORD_SWITCH_COUNT_AT, static_cast<uint32_t>(r.switches.size()));
    std::memcpy(&bytes[at + UI_LAYOUT_RECORD_NAME_AT], r.name.data(), r.name.size());
    if (!r.properties.empty()) {
      const size_t propertyTable = append(bytes, UI_LAYOUT_ELEMENT_BYTES * r.properties.size());
      put32(bytes, at + UI_LAYOUT_RECORD_PROPERTIES_AT, static_cast<uint32_t>(propertyTable));
      // The property structures are placed first and the event data after them, so the second loop
      // needs to know where each one went.
      std::vector<size_t> propertyAt(r.properties.size());
      for (size_t p = 0; p < r.properties.size(); ++p) {
        const EuiWriterProperty& property = r.properties[p];
        propertyAt[p] = append(bytes, UI_LAYOUT_PROPERTY_BYTES);
        put32(bytes, propertyTable + UI_LAYOUT_ELEMENT_BYTES * p, static_cast<uint32_t>(propertyAt[p]));
        // A value shorter than the area is left padded with zeros; this is also what terminates a
        // text value, stored in the model without its NUL.
        if (!property.value.empty()) std::memcpy(&bytes[propertyAt[p]], property.value.data(), property.value.size());
        put32(bytes, propertyAt[p] + UI_LAYOUT_PROPERTY_TYPE_AT, static_cast<uint32_t>(property.type));
        put32(bytes, propertyAt[p] + UI_LAYOUT_PROPERTY_HASH_AT, static_cast<uint32_t>(property.nameHash));
      }
      for (size_t p = 0; p < r.properties.size(); ++p) {
        if (writesEvent(r.properties[p])) writeEvent(bytes, propertyAt[p], r.properties[p]);
      }
    }
    const uint32_t children = writeLinks(bytes, r.children, firstRecord);
    put32(bytes, at + UI_LAYOUT_RECORD_CHILDREN_AT, children);
    const uint32_t switches = writeLinks(bytes, r.switches, firstRecord);
    put32(bytes, at + UI_LAYOUT_RECORD_SWITCHES_AT, switches);
    // Tested after each record, so an oversized model stops early instead of being built to the
    // end.
    if (bytes.size() > UI_LAYOUT_MAX_BYTES) return fail(error, "the image is over 64 MiB");
  }
  *out = std::move(bytes);
  return true;
}

// [SECTION] Text

namespace {

// quoted is kept because the two forms mean different things: "5" in quotes is a text argument, a
// plain 5 an int.
struct Token {
  std::string text;
  bool quoted = false;
};

// A link as written. A child or switch line gives a name, resolved after the last line; a nested
// widget already knows its index.
struct PendingLink {
  std::string name;
  int32_t index = -1; // a nested widget's record
  int line = 0;
};

// Runs parallel to layout_->records: entry i holds the links of record i.
struct PendingRecord {
  std::vector<PendingLink> children;
  std::vector<PendingLink> switches;
};

// What the lines inside a frame may be: records and root at the top, items under a widget, calls
// under an event.
enum class Context { Top, Widget, Event };

// One open indentation level. record and property are indices, not pointers, since the vectors
// they refer to grow during parsing.
struct Frame {
  int indent;
  Context kind;
  int32_t record;
  int32_t property;
  // Set by the first line inside the frame; later lines beside it must match.
  int childIndent = -1;
};

// Reads the description line by line into the model. The frames_ stack tells which record or event
// a line belongs to. Links are collected in pending_ and turned into indices by resolve(), so a
// record may be named before it is defined.
class Parser {
public:
  Parser(const std::string& source, EuiWriterLayout* layout, std::string* error)
      : source_(source), layout_(layout), error_(error) {}
  bool run();

private:
  // Prefixes the current line number in the form "line N: ", which euiWriterCompileFile parses
  // again; the two must change together.
  bool fail(const std::string& what) {
    if (error_) *error_ = "line " + std::to_string(line_) + ": " + what;
    return false;
  }
  bool tokenize(const std::string& rest, std::vector<Token>* tokens);
  bool recordName(const Token& token, std::string* out);
  bool hashed(const std::string& text, int32_t* out);
  bool integer(const std::string& text, uint32_t* out);
  bool real(const std::string& text, float* out);
  bool defineRecord(const std::vector<Token>& tokens, int indent, int32_t parent);
  bool property(const std::vector<Token>& tokens, int indent, Frame& frame);
  bool call(const std::vector<Token>& tokens, const Frame& frame);
  bool line(const std::string& text);
  bool resolve();

  const std::string& source_;
  EuiWriterLayout* layout_;
  std::string* error_;
  // Counted from 1 while parsing; resolve() sets it back to the line of a link it cannot find.
  int line_ = 0;
  std::vector<Frame> frames_;
  std::vector<PendingRecord> pending_;
  std::unordered_map<std::string, int32_t> byName_;
  std::string rootName_;
  // Also tells whether a root line was seen at all, as a root name may be empty.
  int rootLine_ = 0;
};

// Splits at spaces. A token that starts with a quote runs to the closing quote and has its escapes
// undone; another token is taken as it stands, so a backslash or a later quote in it stays
// literal.
bool Parser::tokenize(const std::string& rest, std::vector<Token>* tokens) {
  size_t i = 0;
  while (i < rest.size()) {
    if (rest[i] == ' ') {
      ++i;
      continue;
    }
    Token token;
    if (rest[i] == '"') {
      token.quoted = true;
      ++i;
      bool closed = false;
      while (i < rest.size()) {
        const char c = rest[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          token.text += c;
          continue;
        }
        if (i >= rest.size()) return fail("a text ends inside an escape");
        const char e = rest[i++];
        if (e == 'n') token.text += '\n';
        else if (e == 't') token.text += '\t';
        else if (e == 'r') token.text += '\r';
        else if (e == '\\' || e == '"') token.text += e;
        else if (e == 'x') {
          // Missing digits at the end of the line give -1, the same as wrong ones, so both end in
          // one message.
          const int hi = i < rest.size() ? euiHexDigit(rest[i]) : -1;
          const int lo = i + 1 < rest.size() ? euiHexDigit(rest[i + 1]) : -1;
          if (hi < 0 || lo < 0) return fail("\\x wants two hexadecimal digits");
          token.text += static_cast<char>(hi * 16 + lo);
          i += 2;
        } else {
          return fail(std::string("unknown escape \\") + e);
        }
      }
      if (!closed) return fail("a text has no closing quote");
      // Stops "a"b from quietly becoming two tokens.
      if (i < rest.size() && rest[i] != ' ') return fail("a text is followed by more than a space");
    } else {
      while (i < rest.size() && rest[i] != ' ') token.text += rest[i++];
    }
    tokens->push_back(std::move(token));
  }
  return true;
}

bool Parser::recordName(const Token& token, std::string* out) {
  if (!token.quoted && !euiIsBareWord(token.text)) return fail("\"" + token.text + "\" is not a record name");
  // One byte less than the field, so the name keeps a terminator in the image.
  if (token.text.size() > UI_LAYOUT_NAME_BYTES - 1) return fail("the record name \"" + token.text + "\" is over 31 characters");
  if (token.text.find('\0') != std::string::npos) return fail("a record name has a NUL inside");
  *out = token.text;
  return true;
}

// Takes a bare word and hashes it, or @ with eight digits and uses them as the hash. An @ with
// another length falls through to the bare-word test and is refused there, as bare words do not
// start with @.
bool Parser::hashed(const std::string& text, int32_t* out) {
  if (text.size() == 9 && text[0] == '@') {
    uint32_t value = 0;
    for (size_t i = 1; i < 9; ++i) {
      const int digit = euiHexDigit(text[i]);
      if (digit < 0) return fail("\"" + text + "\" is not @ and 8 hexadecimal digits");
      value = value << 4 | static_cast<uint32_t>(digit);
    }
    *out = static_cast<int32_t>(value);
    return true;
  }
  if (!euiIsBareWord(text)) return fail("\"" + text + "\" is neither a bare word nor @XXXXXXXX");
  *out = nameHash(text.c_str());
  return true;
}

bool Parser::integer(const std::string& text, uint32_t* out) {
  if (text.empty()) return fail("a number is missing");
  errno = 0;
  char* end = nullptr;
  // Base 0 follows the C prefixes: 0x10 is 16 and 010 is 8.
  const long long value = std::strtoll(text.c_str(), &end, 0);
  // The range covers signed and unsigned 32-bit values: -1 and 0xFFFFFFFF both pass and store the
  // same bits. 4294967296 is refused.
  if (errno || *end || value < INT32_MIN || value > static_cast<long long>(UINT32_MAX)) {
    return fail("\"" + text + "\" is not a 32-bit integer");
  }
  *out = static_cast<uint32_t>(value);
  return true;
}

bool Parser::real(const std::string& text, float* out) {
  if (text.empty()) return fail("a number is missing");
  errno = 0;
  char* end = nullptr;
  *out = std::strtof(text.c_str(), &end);
  // ERANGE is not treated as an error: strtof may report it for a very small number whose returned
  // value is still usable.
  if (*end || errno == EINVAL) return fail("\"" + text + "\" is not a number");
  return true;
}

// Adds a record and opens its frame. parent is the enclosing record's index, or -1 at the top
// level. It is passed by value, because the push onto frames_ can move the frame it came from.
bool Parser::defineRecord(const std::vector<Token>& tokens, int indent, int32_t parent) {
  if (tokens.size() < 2 || tokens.size() > 3) return fail("widget wants a name and at most hash=");
  EuiWriterRecord record;
  if (!recordName(tokens[1], &record.name)) return false;
  if (tokens.size() == 3) {
    if (tokens[2].quoted || tokens[2].text.rfind("hash=", 0) != 0) return fail("after the widget name only hash= may follow");
    record.hashOverride = true;
    if (!hashed(tokens[2].text.substr(5), &record.hash)) return false;
  } else if (record.name.empty()) {
    return fail("an empty record name needs hash=");
  }
  // Child, switch and root lines find records by name, so a second record with the same name would
  // make them ambiguous.
  if (byName_.count(record.name)) return fail("the record \"" + record.name + "\" is defined twice");
  const int32_t index = static_cast<int32_t>(layout_->records.size());
  byName_[record.name] = index;
  layout_->records.push_back(std::move(record));
  // Keeps pending_ in step with records; resolve() pairs them by index.
  pending_.emplace_back();
  // Goes in the same list as child lines, so nested and named children keep the order in which
  // they were written.
  if (parent >= 0) pending_[static_cast<size_t>(parent)].children.push_back(PendingLink{"", index, line_});
  frames_.push_back(Frame{indent, Context::Widget, index, -1});
  return true;
}

// Reads one item line into a property of the frame's record. A typed value becomes the bytes that
// go to the start of the value area; an event gets no bytes, which marks it for writeEvent, and
// opens a frame for its calls.
bool Parser::property(const std::vector<Token>& tokens, int indent, Frame& frame) {
  const std::string& kind = tokens[0].text;
  EuiWriterRecord& record = layout_->records[static_cast<size_t>(frame.record)];
  // n counts the keyword too, while the message leaves it out: wants(3) on an int line reports 2
  // fields, the name and the value.
  auto wants = [&](size_t n) { return tokens.size() == n || fail(kind + " wants " + std::to_string(n - 1) + " fields"); };
  if (tokens.size() < 2) return fail(kind + " wants a value name");
  EuiWriterProperty p;
  if (tokens[1].quoted) return fail("a value name is a bare word or @XXXXXXXX, not a text");
  // On a raw line the second token is the type code, so the name is read later in that branch.
  if (kind != "raw" && !hashed(tokens[1].text, &p.nameHash)) return false;
  auto push32 = [&p](uint32_t v) {
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int b = 0; b < 4; ++b) p.value.push_back(static_cast<uint8_t>(v >> (8 * b)));
  };
  auto floatBits = [](float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    return v;
  };
  uint32_t u = 0, v = 0;
  float f = 0.0f, g = 0.0f;
  if (kind == "int" || kind == "flag" || kind == "colour") {
    if (!wants(3) || !integer(tokens[2].text, &u)) return false;
    p.type = kind == "int" ? WIDGET_VALUE_INT : kind == "flag" ? WIDGET_VALUE_FLAG : WIDGET_VALUE_COLOUR;
    push32(u);
  } else if (kind == "float") {
    if (!wants(3) || !real(tokens[2].text, &f)) return false;
    p.type = WIDGET_VALUE_FLOAT;
    push32(floatBits(f));
  } else if (kind == "hash") {
    int32_t h = 0;
    if (!wants(3) || !hashed(tokens[2].text, &h)) return false;
    p.type = WIDGET_VALUE_HASH;
    push32(static_cast<uint32_t>(h));
  } else if (kind == "text") {
    if (!wants(3)) return false;
    if (!tokens[2].quoted) return fail("text wants a \"quoted text\"");
    // Leaves one of the WIDGET_TEXT_CHARS bytes for the terminator, which the dump also looks for
    // within that span.
    if (tokens[2].text.size() > WIDGET_TEXT_CHARS - 1) return fail("the text is over 255 bytes");
    if (tokens[2].text.find('\0') != std::string::npos) return fail("the text has a NUL inside");
    p.type = WIDGET_VALUE_TEXT;
    p.value.assign(tokens[2].text.begin(), tokens[2].text.end());
  } else if (kind == "intpair") {
    if (!wants(4) || !integer(tokens[2].text, &u) || !integer(tokens[3].text, &v)) return false;
    p.type = WIDGET_VALUE_INT_PAIR;
    push32(u);
    push32(v);
  } else if (kind == "floatpair") {
    if (!wants(4) || !real(tokens[2].text, &f) || !real(tokens[3].text, &g)) return false;
    p.type = WIDGET_VALUE_FLOAT_PAIR;
    push32(floatBits(f));
    push32(floatBits(g));
  } else if (kind == "layout") {
    if (!wants(6) || !integer(tokens[2].text, &u) || !real(tokens[3].text, &f) || !real(tokens[4].text, &g) ||
        !integer(tokens[5].text, &v)) {
      return false;
    }
    p.type = WIDGET_VALUE_LAYOUT;
    // Zeroed up to the end of the pivot, so bytes in front of the anchor are defined. The single
    // copy below relies on anchor, x, y and pivot being four consecutive 32-bit words.
    p.value.assign(WIDGET_LAYOUT_PIVOT_AT + 4, 0);
    const uint32_t fields[4] = {u, floatBits(f), floatBits(g), v};
    std::memcpy(&p.value[WIDGET_LAYOUT_ANCHOR_AT], fields, sizeof fields);
  } else if (kind == "raw") {
    // raw CODE NAME HEXBYTES: the code comes before the name.
    if (!wants(4) || !integer(tokens[1].text, &u) || tokens[2].quoted || !hashed(tokens[2].text, &p.nameHash)) return false;
    p.type = static_cast<int32_t>(u);
    const std::string& hex = tokens[3].text;
    // Two digits make a byte, so the limit is checked on half the length.
    if (hex.size() % 2 || hex.size() / 2 > UI_LAYOUT_VALUE_BYTES) return fail("raw wants an even number of hex digits, at most 512 bytes");
    for (size_t i = 0; i < hex.size(); i += 2) {
      const int hi = euiHexDigit(hex[i]);
      const int lo = euiHexDigit(hex[i + 1]);
      if (hi < 0 || lo < 0) return fail("\"" + hex + "\" is not hexadecimal");
      p.value.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
  } else if (kind == "event") {
    if (tokens.size() > 3) return fail("event wants a name and at most default=");
    if (tokens.size() == 3) {
      if (tokens[2].quoted || tokens[2].text.rfind("default=", 0) != 0) return fail("after the event name only default= may follow");
      if (!hashed(tokens[2].text.substr(8), &p.defaultCallbackHash)) return false;
    }
    p.type = WIDGET_VALUE_EVENT;
    record.properties.push_back(std::move(p));
    // Record and property are passed as indices, and the push may move the frame this function was
    // given, so frame is not used after it.
    frames_.push_back(Frame{indent, Context::Event, frame.record, static_cast<int32_t>(record.properties.size() - 1)});
    return true;
  } else {
    return fail("unknown item \"" + kind + "\"");
  }
  record.properties.push_back(std::move(p));
  return true;
}

// Adds one call to the event of the frame. An argument's type follows from its spelling: in call f
// 3 1.5 "hi" #go, the arguments are an int, a float, a text and the hash of go.
bool Parser::call(const std::vector<Token>& tokens, const Frame& frame) {
  if (tokens[0].quoted || tokens[0].text != "call") return fail("only call lines go under an event");
  if (tokens.size() < 2 || tokens[1].quoted) return fail("call wants a callback name");
  EuiWriterCall c;
  if (!hashed(tokens[1].text, &c.callbackHash)) return false;
  for (size_t i = 2; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    EuiWriterArg arg;
    if (t.quoted) {
      if (t.text.find('\0') != std::string::npos) return fail("a text argument has a NUL inside");
      arg.type = UI_ARG_TEXT;
      arg.text = t.text;
    } else if (!t.text.empty() && t.text[0] == '#') {
      int32_t h = 0;
      if (!hashed(t.text.substr(1), &h)) return false;
      arg.type = UI_ARG_HASH;
      arg.value = static_cast<uint32_t>(h);
    } else if (t.text.rfind("raw:", 0) == 0) {
      const size_t colon = t.text.find(':', 4);
      uint32_t type = 0;
      // colon + 9 means exactly eight characters after the second colon, so raw:7:0000000A passes
      // and raw:7:A does not.
      if (colon == std::string::npos || t.text.size() != colon + 9 || !integer(t.text.substr(4, colon - 4), &type)) {
        return fail("\"" + t.text + "\" is not raw:TYPE:XXXXXXXX");
      }
      if (!integer("0x" + t.text.substr(colon + 1), &arg.value)) return false;
      arg.type = static_cast<int32_t>(type);
    } else if (t.text.find('.') != std::string::npos) {
      float f = 0.0f;
      if (!real(t.text, &f)) return false;
      arg.type = UI_ARG_FLOAT;
      std::memcpy(&arg.value, &f, sizeof f);
    } else {
      if (!integer(t.text, &arg.value)) return false;
      arg.type = UI_ARG_INT;
    }
    c.args.push_back(std::move(arg));
  }
  layout_->records[static_cast<size_t>(frame.record)].properties[static_cast<size_t>(frame.property)].calls.push_back(std::move(c));
  return true;
}

// Handles one line: measures the indentation, closes the frames it leaves, then dispatches on the
// kind of the frame that remains. Blank and comment lines return before this, so their indentation
// does not matter.
bool Parser::line(const std::string& text) {
  size_t indent = 0;
  while (indent < text.size() && text[indent] == ' ') ++indent;
  if (indent == text.size()) return true; // blank
  if (text[indent] == '\t') return fail("indent with spaces, not tabs");
  if (text[indent] == '#') return true; // comment
  std::vector<Token> tokens;
  if (!tokenize(text.substr(indent), &tokens)) return false;
  // Frames at this depth or deeper are closed next. After a widget at 0, an event at 2 and a call
  // at 4, a line at 2 pops the event and belongs to the widget again. The top frame has indent -1
  // and so stays.
  const int depth = static_cast<int>(indent);
  while (frames_.back().indent >= depth) frames_.pop_back();
  Frame& frame = frames_.back();
  if (frame.childIndent < 0) frame.childIndent = depth;
  // If the first item under a widget stands at 2, a later one at 1 or 3 is refused rather than
  // guessed at.
  if (depth != frame.childIndent) return fail("the indentation differs from the lines beside it");
  // A quoted first token gives an empty kind, so "widget" in quotes does not act as a keyword.
  const std::string& kind = tokens[0].quoted ? std::string() : tokens[0].text;
  switch (frame.kind) {
    case Context::Top:
      if (kind == "widget") return defineRecord(tokens, depth, -1);
      if (kind == "root") {
        if (tokens.size() != 2) return fail("root wants one record name");
        // The line number is tested as well because root "" leaves the name empty.
        if (!rootName_.empty() || rootLine_) return fail("a second root line");
        rootLine_ = line_;
        return recordName(tokens[1], &rootName_);
      }
      return fail("only root and widget lines go at the top level");
    case Context::Widget: {
      if (kind == "widget") return defineRecord(tokens, depth, frame.record);
      // Fetched after the nested widget case, which grows pending_ and would leave such a
      // reference dangling.
      PendingRecord& pending = pending_[static_cast<size_t>(frame.record)];
      if (kind == "child") {
        if (tokens.size() != 2) return fail("child wants one record name");
        PendingLink link;
        if (!recordName(tokens[1], &link.name)) return false;
        link.line = line_;
        pending.children.push_back(link);
        return true;
      }
      if (kind == "switch") {
        if (tokens.size() < 2) return fail("switch wants record names");
        for (size_t i = 1; i < tokens.size(); ++i) {
          PendingLink link;
          if (!recordName(tokens[i], &link.name)) return false;
          link.line = line_;
          pending.switches.push_back(link);
        }
        return true;
      }
      // Caught here for a clearer message than the one for an unknown item.
      if (kind == "root" || kind == "call") return fail(kind + " does not go under a widget");
      return property(tokens, depth, frame);
    }
    case Context::Event:
      return call(tokens, frame);
  }
  return false;
}

// Turns the collected links into indices once the records are known. Several links to one record,
// or from a record to itself, are accepted.
bool Parser::resolve() {
  auto find = [this](PendingLink& link) {
    if (link.index >= 0) return true;
    const auto it = byName_.find(link.name);
    if (it == byName_.end()) {
      // Points the message at the line that holds the link, not at the last line read.
      line_ = link.line;
      return fail("no record is named \"" + link.name + "\"");
    }
    link.index = it->second;
    return true;
  };
  for (size_t r = 0; r < pending_.size(); ++r) {
    for (PendingLink& link : pending_[r].children) {
      if (!find(link)) return false;
      layout_->records[r].children.push_back(link.index);
    }
    for (PendingLink& link : pending_[r].switches) {
      if (!find(link)) return false;
      layout_->records[r].switches.push_back(link.index);
    }
  }
  if (layout_->records.empty()) {
    // Not tied to a source line; 0 also keeps euiWriterCompileFile from looking up an origin.
    line_ = 0;
    return fail("no widget is defined");
  }
  // Without a root line the first widget defined is the root.
  layout_->root = 0;
  if (rootLine_) {
    PendingLink root{rootName_, -1, rootLine_};
    if (!find(root)) return false;
    layout_->root = root.index;
  }
  return true;
}

bool Parser::run() {
  *layout_ = EuiWriterLayout{};
  frames_.push_back(Frame{-1, Context::Top, -1, -1});
  size_t start = 0;
  // <= so that an empty source still counts as one blank line. At the end start becomes size + 1,
  // which ends the loop whether or not the last line had a newline.
  while (start <= source_.size()) {
    size_t end = source_.find('\n', start);
    if (end == std::string::npos) end = source_.size();
    std::string text = source_.substr(start, end - start);
    // Lets files with CRLF line ends parse the same.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    ++line_;
    if (!line(text)) return false;
    start = end + 1;
  }
  return resolve();
}

} // namespace

// Fills *layout, clearing it first; after a failure it may hold a part of the records.
bool euiWriterParseText(const std::string& source, EuiWriterLayout* layout, std::string* error) {
  Parser parser(source, layout, error);
  return parser.run();
}

// Parse errors carry a line number; those from the build name a record index instead.
bool euiWriterCompileText(const std::string& source, std::vector<uint8_t>* out, std::string* error) {
  EuiWriterLayout layout;
  return euiWriterParseText(source, &layout, error) && euiWriterBuild(layout, out, error);
}

// [SECTION] Include files

namespace {

// Counts files in a chain, the outermost included. It is also what stops a file that includes
// itself.
constexpr int kIncludeDepth = 8;

// The text after includes are replaced. Line k of text comes from origin[k - 1], so a line must be
// added to both or to neither.
struct Expanded {
  std::string text;
  std::vector<std::string> origin; // "FILE line N" per line of text
};

// Keeps the slash, so a name can be appended directly: ui/menu.txt gives ui/, and a path without a
// slash gives an empty folder.
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An include's name: a path that stays below the including file's folder.
bool includeNameIsSafe(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    // Refuses . and .. parts, and empty ones too, which turns away a//b and a trailing slash as in
    // a/.
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// Appends a file to out with its includes put in place. indent is the column of the include line
// that led here, summed over the levels, so the included lines nest where that line stood.
bool expandFile(const std::string& path, const std::string& indent, int depth, Expanded* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(error, "cannot read " + path);
  std::ostringstream whole;
  whole << in.rdbuf();
  const std::string source = whole.str();
  size_t start = 0;
  int lineNo = 0;
  while (start < source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    std::string text = source.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const std::string where = path + " line " + std::to_string(lineNo);
    size_t lead = 0;
    while (lead < text.size() && text[lead] == ' ') ++lead;
    const std::string rest = text.substr(lead);
    // The root of an included file names its top record when it is compiled alone.
    if (depth > 0 && lead == 0 && (rest == "root" || rest.rfind("root ", 0) == 0)) continue;
    if (rest == "include" || rest.rfind("include ", 0) == 0) {
      // "include " is 8 characters; an include without a name gives an empty string, which the
      // name check below refuses.
      std::string name = rest.size() > 8 ? rest.substr(8) : std::string();
      while (!name.empty() && name.back() == ' ') name.pop_back();
      while (!name.empty() && name.front() == ' ') name.erase(0, 1);
      // Quotes are needed for a name with spaces; otherwise a space or stray quote is an error.
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
      else if (name.find_first_of(" \"") != std::string::npos) return fail(error, where + ": include wants one file name");
      if (!includeNameIsSafe(name)) {
        return fail(error, where + ": include \"" + name + "\" is not a relative path below this file's folder");
      }
      // The outermost file has depth 0, so depths 0 to 7 are read, and an include inside a file at
      // depth 7 fails because 8 >= 8.
      if (depth + 1 >= kIncludeDepth) return fail(error, where + ": includes nest deeper than " + std::to_string(kIncludeDepth) + " (a cycle?)");
      std::string inner;
      // Names are relative to the including file, not to the outermost one. With this line at
      // column 2 in a file itself included at column 4, the inner lines start at column 6.
      if (!expandFile(folderOf(path) + name, indent + text.substr(0, lead), depth + 1, out, &inner)) {
        // Each level puts its own place in front, so the message shows the chain of includes down
        // to the failure.
        return fail(error, where + ": " + inner);
      }
      continue;
    }
    // Blank lines get no indentation but are kept, with an origin, so the line numbers still
    // match.
    out->text += (rest.empty() ? std::string() : indent) + text;
    out->text += '\n';
    out->origin.push_back(where);
  }
  return true;
}

} // namespace

bool euiWriterCompileFile(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
  Expanded expanded;
  if (!expandFile(path, std::string(), 0, &expanded, error)) return false;
  std::string inner;
  if (euiWriterCompileText(expanded.text, out, &inner)) return true;
  // The parser counts lines of the expanded text: name the file and line they came from.
  int lineNo = 0;
  if (std::sscanf(inner.c_str(), "line %d: ", &lineNo) == 1 && lineNo >= 1 && size_t(lineNo) <= expanded.origin.size()) {
    const size_t colon = inner.find(": ");
    return fail(error, expanded.origin[size_t(lineNo) - 1] + inner.substr(colon));
  }
  return fail(error, path + ": " + inner);
}

// [SECTION] Shared text helpers

int euiHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Tells whether a name can stand unquoted. The dump and the parser share this test, so a name
// printed bare is also read as one. The excluded first characters @, # and the quote start other
// token forms.
bool euiIsBareWord(const std::string& text) {
  if (text.empty() || text[0] == '@' || text[0] == '#' || text[0] == '"') return false;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Also rules out = , which marks hash= and default=, and bytes outside printable ASCII.
    if (u <= ' ' || u >= 0x7F || c == '"' || c == '=' || c == '\\') return false;
  }
  // A word starting with raw: would look like a raw argument on a call line.
  return text.rfind("raw:", 0) != 0;
}
