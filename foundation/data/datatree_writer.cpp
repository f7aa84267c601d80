// Data tree writer (see datatree_writer.h).

#include "foundation/data/datatree_writer.h"

#include <cstring>

#include "foundation/data/datatree.h"
#include "foundation/data/writer_text_internal.h"
#include "foundation/text/name_hash.h"

namespace {

// The growing file image. Places are handed out as offsets rather than pointers, since a later
// reserve may move the vector's storage; records are reserved first and patched with put once
// their targets have a place.
struct Image {
  std::vector<uint8_t> bytes;
  // Sticky: offsets past 32 bits come back truncated, so edsWriterBuild tests this before it hands
  // the image over.
  bool tooBig = false;

  // Pads to align, then adds n zero bytes and returns their start: with 9 bytes held, reserve(12,
  // 4) returns 12 and leaves 24. The zero fill matters, because an unnamed node's name field and
  // the upper half of a value are not written, and the reader takes a zero pair as absent.
  uint32_t reserve(size_t n, size_t align) {
    while (bytes.size() % align) bytes.push_back(0);
    const size_t at = bytes.size();
    bytes.resize(at + n, 0);
    if (bytes.size() > 0xFFFFFFFFull) tooBig = true;
    return static_cast<uint32_t>(at);
  }
  // Copies v in the host's byte order; the file is little-endian, so this relies on a
  // little-endian host.
  void put(uint32_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
  uint32_t text(const std::string& s) {
    // The extra byte stays zero and is the terminator the reader looks for.
    const uint32_t at = reserve(s.size() + 1, 1);
    std::memcpy(bytes.data() + at, s.data(), s.size());
    return at;
  }
};

// The reader refuses lists nested deeper than DATA_TREE_MAX_DEPTH (the root list is depth
// 1): such a tree is refused here, naming the limit.
const std::string kTooDeep =
    "groups nested deeper than the reader's limit of " + std::to_string(DATA_TREE_MAX_DEPTH) + " levels";

// Writes the list record, item table and node records, then each node's name and value, descending
// into groups. For a single root "a" of kind int, the list lands at 8, the items at 20, the node
// at 24, the name record at 44 and its text at 56.
bool writeList(Image& img, const std::vector<EdsWriterNode>& nodes, int32_t depth, uint32_t* listOut,
               std::string* error) {
  if (depth > DATA_TREE_MAX_DEPTH) {
    *error = kTooDeep;
    return false;
  }
  const uint32_t list = img.reserve(DATA_TREE_LIST_BYTES, 4);
  const uint32_t items = img.reserve(4 * nodes.size(), 4);
  img.put(list, items);
  img.put(list + 8, static_cast<uint32_t>(nodes.size()));
  std::vector<uint32_t> records(nodes.size());
  // Placing every node record before any name or value keeps the records of one list side by side.
  for (size_t i = 0; i < nodes.size(); ++i) {
    records[i] = img.reserve(DATA_TREE_NODE_BYTES, 4);
    img.put(items + 4 * static_cast<uint32_t>(i), records[i]);
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    const EdsWriterNode& n = nodes[i];
    const uint32_t rec = records[i];
    if (n.named) {
      // Texts are stored terminated, so a NUL inside would cut the name short when read.
      if (n.name.find('\0') != std::string::npos) {
        *error = "a name holds a NUL";
        return false;
      }
      const uint32_t nameRec = img.reserve(DATA_TREE_NAME_BYTES, 4);
      img.put(rec, nameRec);
      const uint32_t textAt = img.text(n.name);
      img.put(nameRec, textAt);
      // The reader keeps the stored hash even when it differs from the text's, so findChild
      // matches the override.
      img.put(nameRec + 8, static_cast<uint32_t>(n.hashOverride ? n.hash : nameHash(n.name.c_str())));
    }
    uint32_t value = 0;
    uint32_t type = 0;
    switch (n.kind) {
    case EdsWriterNode::Kind::Int: type = DATA_TREE_FILE_INT; value = n.value; break;
    case EdsWriterNode::Kind::Float: type = DATA_TREE_FILE_FLOAT; value = n.value; break;
    // Type and value go out unchecked; a raw value that the reader takes as an offset must already
    // be right for the finished image.
    case EdsWriterNode::Kind::Raw: type = n.rawType; value = n.value; break;
    case EdsWriterNode::Kind::Text:
      if (n.text.find('\0') != std::string::npos) {
        *error = "a text holds a NUL";
        return false;
      }
      type = DATA_TREE_FILE_TEXT;
      value = img.text(n.text);
      break;
    case EdsWriterNode::Kind::TextWithLength: {
      if (n.text.find('\0') != std::string::npos) {
        *error = "a text holds a NUL";
        return false;
      }
      type = DATA_TREE_FILE_TEXT_WITH_LENGTH;
      const uint32_t lenRec = img.reserve(DATA_TREE_TEXT_LEN_BYTES, 4);
      const uint32_t textAt = img.text(n.text);
      img.put(lenRec, textAt);
      // The length is stored as given; the reader cuts it to the text, so 10 with "abc" reads back
      // as 3.
      img.put(lenRec + 8, n.value);
      value = lenRec;
      break;
    }
    case EdsWriterNode::Kind::Group:
      type = DATA_TREE_FILE_LIST;
      // The whole subtree is written before this node's value is known. An empty group still gets
      // a list record, with count 0.
      if (!writeList(img, n.children, depth + 1, &value, error)) return false;
      break;
    }
    img.put(rec + 8, value);
    img.put(rec + 16, type);
  }
  *listOut = list;
  return true;
}

// [SECTION] Text

struct Cursor {
  // Held by reference, so the line must outlive the cursor.
  const std::string& line;
  size_t at = 0;
  void skipSpaces() {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  }
  bool atEnd() {
    skipSpaces();
    return at >= line.size();
  }
  std::string word() {
    skipSpaces();
    const size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    return line.substr(start, at - start);
  }
};

// On success the cursor stands just past the closing quote, where parseLine looks for '@'. On
// failure out may hold part of the text.
bool quoted(Cursor& c, std::string* out, std::string* why) {
  c.skipSpaces();
  if (c.at >= c.line.size() || c.line[c.at] != '"') {
    *why = "expected a quoted text";
    return false;
  }
  ++c.at;
  out->clear();
  while (c.at < c.line.size()) {
    char ch = c.line[c.at++];
    if (ch == '"') return true;
    if (ch != '\\') {
      out->push_back(ch);
      continue;
    }
    // A backslash that ends the line has nothing to escape and falls through to the unterminated
    // error.
    if (c.at >= c.line.size()) break;
    ch = c.line[c.at++];
    switch (ch) {
    case 'n': out->push_back('\n'); break;
    case 't': out->push_back('\t'); break;
    case 'r': out->push_back('\r'); break;
    case '\\': out->push_back('\\'); break;
    case '"': out->push_back('"'); break;
    case 'x': {
      if (c.at + 2 > c.line.size() || writerHexDigit(c.line[c.at]) < 0 || writerHexDigit(c.line[c.at + 1]) < 0) {
        *why = "bad \\x escape";
        return false;
      }
      // Exactly two digits are taken: \x41 gives 4 * 16 + 1 = 65, and a digit after them is
      // ordinary text.
      const int v = writerHexDigit(c.line[c.at]) * 16 + writerHexDigit(c.line[c.at + 1]);
      if (v == 0) {
        *why = "\\x00 in a text";
        return false;
      }
      out->push_back(static_cast<char>(v));
      c.at += 2;
      break;
    }
    default: *why = "unknown escape"; return false;
    }
  }
  *why = "unterminated quoted text";
  return false;
}

bool number(const std::string& w, int64_t lo, int64_t hi, int64_t* out) { return writerParseInt(w, lo, hi, out); }

// Reads a name, an optional @hash, a kind and its value. indent must index a non-space character
// of line, which the caller ensures by skipping blank lines. A failure can leave node half filled,
// and the caller drops it.
bool parseLine(const std::string& line, size_t indent, EdsWriterNode* node, std::string* why) {
  Cursor c{line, indent};
  if (c.line[c.at] == '"') {
    if (!quoted(c, &node->name, why)) return false;
    node->named = true;
    // The '@' must touch the closing quote; after a space, "@5" would be read as the kind and
    // refused.
    if (c.at < line.size() && line[c.at] == '@') {
      ++c.at;
      int64_t h;
      // The range admits signed and unsigned spellings of the same 32 bits: -2 and 4294967294 both
      // give hash -2.
      if (!number(c.word(), INT32_MIN, UINT32_MAX, &h)) {
        *why = "bad name hash";
        return false;
      }
      node->hashOverride = true;
      node->hash = static_cast<int32_t>(static_cast<uint32_t>(h));
    }
  } else {
    std::string w = c.word();
    // A lone - means unnamed. A bare name ends at a blank or at its first '@', so names holding
    // either must be quoted.
    if (w != "-") {
      const size_t atSign = w.find('@');
      node->named = true;
      node->name = w.substr(0, atSign);
      if (atSign != std::string::npos) {
        int64_t h;
        if (!number(w.substr(atSign + 1), INT32_MIN, UINT32_MAX, &h)) {
          *why = "bad name hash";
          return false;
        }
        node->hashOverride = true;
        node->hash = static_cast<int32_t>(static_cast<uint32_t>(h));
      }
    }
  }
  const std::string kind = c.word();
  int64_t v = 0;
  if (kind == "int") {
    node->kind = EdsWriterNode::Kind::Int;
    if (!number(c.word(), INT32_MIN, UINT32_MAX, &v)) {
      *why = "bad int";
      return false;
    }
    node->value = static_cast<uint32_t>(v);
  } else if (kind == "float") {
    node->kind = EdsWriterNode::Kind::Float;
    float f = 0;
    if (!writerParseFloat(c.word(), &f)) {
      *why = "bad float";
      return false;
    }
    // Keeps the float's bits, which DataTreeNode::floatValue copies back: 1.0 is stored as
    // 0x3F800000.
    std::memcpy(&node->value, &f, 4);
  } else if (kind == "text") {
    node->kind = EdsWriterNode::Kind::Text;
    if (!quoted(c, &node->text, why)) return false;
  } else if (kind == "textlen") {
    node->kind = EdsWriterNode::Kind::TextWithLength;
    if (!number(c.word(), 0, UINT32_MAX, &v)) {
      *why = "bad length";
      return false;
    }
    node->value = static_cast<uint32_t>(v);
    if (!quoted(c, &node->text, why)) return false;
  } else if (kind == "group") {
    // The children come from the deeper-indented lines that follow, added by edsWriterParseText.
    node->kind = EdsWriterNode::Kind::Group;
  } else if (kind == "raw") {
    node->kind = EdsWriterNode::Kind::Raw;
    if (!number(c.word(), INT32_MIN, UINT32_MAX, &v)) {
      *why = "bad raw type";
      return false;
    }
    node->rawType = static_cast<uint32_t>(v);
    if (!number(c.word(), INT32_MIN, UINT32_MAX, &v)) {
      *why = "bad raw value";
      return false;
    }
    node->value = static_cast<uint32_t>(v);
  } else {
    *why = "unknown kind '" + kind + "'";
    return false;
  }
  // A '#' after a value also ends here; comments need a line of their own.
  if (!c.atEnd()) {
    *why = "unexpected text after the value";
    return false;
  }
  return true;
}

} // namespace

// The header is reserved first, so it sits at offset 0, and filled last, once the root list's
// offset is known. out changes only on success.
bool edsWriterBuild(const std::vector<EdsWriterNode>& roots, std::vector<uint8_t>* out, std::string* error) {
  Image img;
  img.reserve(DATA_TREE_HEADER_BYTES, 4);
  uint32_t root = 0;
  if (!writeList(img, roots, 1, &root, error)) return false;
  if (img.tooBig) {
    *error = "image over 4 GiB";
    return false;
  }
  img.put(0, root);
  *out = std::move(img.bytes);
  return true;
}

// Keeps a stack of open lists, one per indentation level. With "a group" at indent 0, a line at 2
// opens a's children, and the next line at 0 pops back to the roots. On failure roots keeps the
// lines parsed so far.
bool edsWriterParseText(const std::string& source, std::vector<EdsWriterNode>* roots, std::string* error) {
  struct Level {
    long indent; // -1 until the level's first line
    // Points into the last node of the level beneath. It stays valid because only the top level's
    // list grows, so a lower one cannot reallocate until those above are popped.
    std::vector<EdsWriterNode>* list;
  };
  roots->clear();
  std::vector<Level> stack{{-1, roots}};
  EdsWriterNode* openGroup = nullptr;
  WriterTextLines lines(source);
  std::string line;
  while (lines.next(&line)) {
    const int lineNo = lines.number();
    size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    if (indent == line.size() || line[indent] == '#') continue;
    if (line[indent] == '\t') {
      *error = "line " + std::to_string(lineNo) + ": indent with spaces only";
      return false;
    }
    const long d = static_cast<long>(indent);
    // openGroup is set only straight after a group line, so deeper indentation elsewhere fails the
    // check below. Indents 0, 4, 2 fail too: 4 is popped and 2 does not equal 0.
    if (openGroup && d > stack.back().indent) {
      stack.push_back({d, &openGroup->children});
    } else {
      while (stack.size() > 1 && d < stack.back().indent) stack.pop_back();
    }
    // The first line fixes the roots' indent, which need not be 0.
    if (stack.back().indent == -1) stack.back().indent = d;
    if (d != stack.back().indent) {
      *error = "line " + std::to_string(lineNo) + ": indentation matches no open group";
      return false;
    }
    EdsWriterNode node;
    std::string why;
    if (!parseLine(line, indent, &node, &why)) {
      *error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    }
    // A group on a line in the list at depth stack.size() makes a list one deeper.
    if (node.kind == EdsWriterNode::Kind::Group && static_cast<int32_t>(stack.size()) + 1 > DATA_TREE_MAX_DEPTH) {
      *error = "line " + std::to_string(lineNo) + ": " + kTooDeep;
      return false;
    }
    stack.back().list->push_back(std::move(node));
    // Taken from the list after the move, since the local node dies with this pass.
    openGroup = stack.back().list->back().kind == EdsWriterNode::Kind::Group ? &stack.back().list->back() : nullptr;
  }
  return true;
}

bool edsWriterCompileText(const std::string& source, std::vector<uint8_t>* out, std::string* error) {
  std::vector<EdsWriterNode> roots;
  // Parse errors carry a line number, build errors do not.
  return edsWriterParseText(source, &roots, error) && edsWriterBuild(roots, out, error);
}
