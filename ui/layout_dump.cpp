// Layout dump: any image, read through the engine's reader, back into the description.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "foundation/text/name_hash.h"
#include "ui/event.h"
#include "ui/layout.h"
#include "ui/layout_writer.h"
#include "ui/layout_writer_internal.h"
#include "ui/widget.h"

namespace {

// Names the engine itself reads, fires or sets; a dump prints these instead of hashes.
const char* const kKnownNames[] = {
    // values
    "transitionInDone", "transitionOutDone", "isVisible", "delayMenuInputClickBack", "doNotAutomaticallyFocus",
    "PtrDetector", "gridPos", "gridOverrideLeft", "gridOverrideRight", "gridOverrideUp", "gridOverrideDown",
    "gridDisabled", "disabled", "gridMoveCueName", "gridMoveEventName", "isRollover", "isOn", "textColor",
    "textureColor", "widgetLayout", "atlas", "CurForceFrameKey", "dynamicText", "dynamicUnicodeText", "localizedID",
    "originalTTPos",
    // events
    "onLoad", "onDestroy", "onTick", "onRender", "onBecomeVisible", "onBecomeInvisible", "onFocus", "onLoseFocus",
    "onTransitionOut", "onTransitionOutIsDone", "onTransitionIn", "onTransitionInDoneAndIAmInFocus", "onGetPointer",
    "onLosePointer", "onUp", "onDown", "onLeft", "onRight", "onClick", "onUnClick", "onClickAlt1", "onClickAlt2",
    "onBack", "onStart", "onClickAX", "onClickBCircle", "onClickXSquare", "onClickYTri", "onClickL1", "onClickR1",
    "onClickLeftTrigger", "onClickRightTrigger", "onClickL3", "onClickR3", "onClickDPADUp", "onClickDPADDown",
    "onClickDPADLeft", "onClickDPADRight", "onExitLeft", "onExitRight", "onExitUp", "onExitDown",
};

// Turns one relocated layout into description text. The constructor fills the hash-to-name table
// once; the const printing methods then read it, so a given hash prints the same way wherever it
// appears in the dump.
class Dumper {
public:
  explicit Dumper(const UiLayoutRelocation& relocation) : relocation_(relocation) {
    // Record names first: they are what a description most often names.
    for (int32_t i = 0; i < relocation.recordCount; ++i) known(relocation.records[i].name);
    // emplace keeps the first name stored under a hash, so if an engine name and a record name
    // share one hash, the record name is printed.
    for (const char* name : kKnownNames) known(name);
  }

  // Builds the whole text from the relocation. It holds copies of the strings it needs, so the
  // result outlives the side block.
  std::string run();

private:
  // Names that are not bare words are left out: the table is used where the syntax takes an
  // unquoted name, and a name with a space, for example, would be split into two tokens when read
  // back.
  void known(const std::string& name) {
    if (euiIsBareWord(name)) names_.emplace(nameHash(name.c_str()), name);
  }
  // Gives the name behind a hash if the table has one, else @ and eight digits: 0x1F becomes
  // @0000001F. The parser takes @ with exactly eight digits, hence the zero padding.
  std::string hashed(int32_t hash) const {
    const auto it = names_.find(hash);
    if (it != names_.end()) return it->second;
    char text[16];
    std::snprintf(text, sizeof text, "@%08X", static_cast<uint32_t>(hash));
    return text;
  }
  static std::string quoted(const char* text, size_t length);
  // An empty name is not a bare word, so it comes out as a pair of quotes and still fills its
  // place on the line.
  static std::string recordName(const UiLayoutRecord& record) {
    const std::string name(record.name);
    return euiIsBareWord(name) ? name : quoted(name.data(), name.size());
  }
  void property(const UiLayoutProperty& p, std::string& out) const;
  void event(const UiEvent& event, std::string& out) const;

  // Held by reference: the relocation must stay unreleased while run() works.
  const UiLayoutRelocation& relocation_;
  std::unordered_map<int32_t, std::string> names_;
};

// Writes bytes as a quoted text in the escapes Parser::tokenize undoes. Bytes from 0x7F up are
// escaped one by one, so the two UTF-8 bytes C3 A9 become \xC3\xA9 and the dump stays plain ASCII.
std::string Dumper::quoted(const char* text, size_t length) {
  std::string out = "\"";
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < ' ' || c >= 0x7F) {
      char hex[8];
      // Exactly two digits: the parser takes two after \x, so byte 01 followed by the letter A is
      // written \x01A and still reads as two characters.
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// memcpy, because value areas sit at whatever offset the image gives and need not be aligned for a
// 32-bit load.
uint32_t word(const uint8_t* bytes, size_t at) {
  uint32_t v;
  std::memcpy(&v, bytes + at, sizeof v);
  return v;
}

float wordFloat(const uint8_t* bytes, size_t at) {
  float v;
  std::memcpy(&v, bytes + at, sizeof v);
  return v;
}

// Tests the half-open range [from, to); an empty range counts as zero.
bool zeroFrom(const uint8_t* bytes, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (bytes[i]) return false;
  }
  return true;
}

// A text that reads back as the same float and always has a dot (an argument without
// one would read as an int). False for values without such a text (inf, NaN).
bool floatText(float value, std::string* out) {
  if (!std::isfinite(value)) return false;
  char text[48];
  // Nine significant digits are enough to tell two floats apart. 1 prints as "1" and becomes
  // "1.0"; 1e10 prints as "1e+10" and gets its dot before the exponent, "1.0e+10".
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  std::string s(text);
  if (s.find('.') == std::string::npos) {
    const size_t e = s.find('e');
    if (e == std::string::npos) {
      s += ".0";
    } else {
      s.insert(e, ".0");
    }
  }
  const float back = std::strtof(s.c_str(), nullptr);
  // Compared as bits, not with ==, which would take -0.0 and 0.0 as equal.
  if (std::memcmp(&back, &value, sizeof value) != 0) return false;
  *out = s;
  return true;
}

std::string hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// Prints the call lines under an event line. They are indented by four spaces against the event's
// two, and the parser derives the nesting from that difference.
void Dumper::event(const UiEvent& e, std::string& out) const {
  for (int32_t c = 0; c < e.callCount; ++c) {
    const UiEventCall& call = e.calls[c];
    out += "    call " + hashed(call.callbackHash);
    for (int32_t a = 0; a < call.argCount; ++a) {
      const UiEventArg& arg = call.args[a];
      uint32_t bits;
      std::memcpy(&bits, arg.value, sizeof bits);
      float f;
      std::memcpy(&f, arg.value, sizeof f);
      std::string text;
      out += ' ';
      if (arg.type == UI_ARG_INT) {
        out += std::to_string(static_cast<int32_t>(bits));
      } else if (arg.type == UI_ARG_FLOAT && floatText(f, &text)) {
        out += text;
      } else if (arg.type == UI_ARG_TEXT) {
        out += quoted(arg.text, std::strlen(arg.text));
      } else if (arg.type == UI_ARG_HASH) {
        out += '#';
        out += hashed(static_cast<int32_t>(bits));
      } else {
        // Also takes argument types without a syntax of their own: type code in decimal, then the
        // four value bytes as eight hex digits.
        out += "raw:" + std::to_string(arg.type) + ":" + hex32(bits);
      }
    }
    out += '\n';
  }
}

// Prints a property as a typed line when that line carries the whole value area. In the cases
// below, break means it would lose something, and control drops to the raw line at the end. An int
// with a nonzero byte at position 4 or later is such a case.
void Dumper::property(const UiLayoutProperty& p, std::string& out) const {
  const uint8_t* v = p.value;
  const std::string name = hashed(p.nameHash);
  std::string a, b;
  switch (p.type) {
    case WIDGET_VALUE_INT:
    case WIDGET_VALUE_FLAG:
      if (!zeroFrom(v, 4, UI_LAYOUT_VALUE_BYTES)) break;
      out += std::string("  ") + (p.type == WIDGET_VALUE_INT ? "int " : "flag ") + name + " " +
             std::to_string(static_cast<int32_t>(word(v, 0))) + "\n";
      return;
    case WIDGET_VALUE_FLOAT:
      if (!zeroFrom(v, 4, UI_LAYOUT_VALUE_BYTES) || !floatText(wordFloat(v, 0), &a)) break;
      out += "  float " + name + " " + a + "\n";
      return;
    case WIDGET_VALUE_HASH:
      if (!zeroFrom(v, 4, UI_LAYOUT_VALUE_BYTES)) break;
      out += "  hash " + name + " " + hashed(static_cast<int32_t>(word(v, 0))) + "\n";
      return;
    case WIDGET_VALUE_COLOUR:
      if (!zeroFrom(v, 4, UI_LAYOUT_VALUE_BYTES)) break;
      out += "  colour " + name + " 0x" + hex32(word(v, 0)) + "\n";
      return;
    case WIDGET_VALUE_TEXT: {
      const void* nul = std::memchr(v, 0, WIDGET_TEXT_CHARS);
      if (!nul) break;
      const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - v);
      // Bytes behind the terminator have no place in a text line, so leftovers there also send the
      // value to raw.
      if (!zeroFrom(v, length, UI_LAYOUT_VALUE_BYTES)) break;
      out += "  text " + name + " " + quoted(reinterpret_cast<const char*>(v), length) + "\n";
      return;
    }
    case WIDGET_VALUE_LAYOUT:
      // Anchor, x, y and pivot are the parts the line can hold; bytes before the anchor or after
      // the pivot must be zero.
      if (!zeroFrom(v, 0, WIDGET_LAYOUT_ANCHOR_AT) || !zeroFrom(v, WIDGET_LAYOUT_PIVOT_AT + 4, UI_LAYOUT_VALUE_BYTES) ||
          !floatText(wordFloat(v, WIDGET_LAYOUT_X_AT), &a) || !floatText(wordFloat(v, WIDGET_LAYOUT_Y_AT), &b)) {
        break;
      }
      out += "  layout " + name + " " + std::to_string(static_cast<int32_t>(word(v, WIDGET_LAYOUT_ANCHOR_AT))) + " " + a +
             " " + b + " " + std::to_string(static_cast<int32_t>(word(v, WIDGET_LAYOUT_PIVOT_AT))) + "\n";
      return;
    case WIDGET_VALUE_INT_PAIR:
      if (!zeroFrom(v, 8, UI_LAYOUT_VALUE_BYTES)) break;
      out += "  intpair " + name + " " + std::to_string(static_cast<int32_t>(word(v, 0))) + " " +
             std::to_string(static_cast<int32_t>(word(v, 4))) + "\n";
      return;
    case WIDGET_VALUE_FLOAT_PAIR:
      if (!zeroFrom(v, 8, UI_LAYOUT_VALUE_BYTES) || !floatText(wordFloat(v, 0), &a) || !floatText(wordFloat(v, 4), &b)) break;
      out += "  floatpair " + name + " " + a + " " + b + "\n";
      return;
    case WIDGET_VALUE_EVENT:
      out += "  event " + name;
      // The reader sets p.event for this type and leaves it null for the others, so the
      // dereference depends on the case label.
      if (p.event->defaultCallbackHash != 0) out += " default=" + hashed(p.event->defaultCallbackHash);
      out += '\n';
      event(*p.event, out);
      return;
    default:
      break;
  }
  // Any other type, or bytes the typed line would not give back.
  size_t used = UI_LAYOUT_VALUE_BYTES;
  while (used > 1 && v[used - 1] == 0) --used;
  // Trailing zeros were trimmed, since the writer's value area starts zeroed, but one byte is
  // kept: an all-zero value prints 00, because the parser wants a hex field on a raw line.
  std::string hex;
  // hex32 pads to eight digits and substr(6) keeps the last two: 0x0A gives 0000000A, then 0A.
  for (size_t i = 0; i < used; ++i) hex += hex32(v[i]).substr(6);
  out += "  raw " + std::to_string(p.type) + " " + name + " " + hex + "\n";
}

std::string Dumper::run() {
  // The root may be named before its widget line, as the parser resolves names after the last
  // line.
  std::string out = "root " + recordName(*relocation_.root) + "\n";
  for (int32_t i = 0; i < relocation_.recordCount; ++i) {
    const UiLayoutRecord& r = relocation_.records[i];
    out += "widget " + recordName(r);
    // The stored hash is printed when it differs from the hash of the name; otherwise the parser
    // computes the same value from the name.
    if (r.nameHash != nameHash(r.name)) out += " hash=@" + hex32(static_cast<uint32_t>(r.nameHash));
    out += '\n';
    for (int32_t p = 0; p < r.propertyCount; ++p) property(r.properties[p], out);
    for (int32_t c = 0; c < r.childCount; ++c) out += "  child " + recordName(*r.children[c]) + "\n";
    // No line for an empty list: the parser rejects a switch line without names.
    if (r.switchCount > 0) {
      out += "  switch";
      for (int32_t s = 0; s < r.switchCount; ++s) {
        out += ' ';
        out += recordName(*r.switches[s]);
      }
      out += '\n';
    }
  }
  return out;
}

} // namespace

// Reads the image and prints it. On failure *out is left as it was and the reader's reason goes to
// error, which may be null.
bool euiDumpText(const uint8_t* image, size_t size, std::string* out, std::string* error) {
  UiLayoutRelocation relocation;
  char reason[UI_LAYOUT_REASON_CHARS];
  // The reader only writes its side records; the dump never touches the value areas.
  if (!uiLayoutRead(const_cast<uint8_t*>(image), size, &relocation, reason, sizeof reason)) {
    if (error) *error = reason;
    return false;
  }
  // The dumper reads the side records, so it must finish before the release below.
  Dumper dumper(relocation);
  *out = dumper.run();
  uiLayoutRelease(&relocation);
  return true;
}
