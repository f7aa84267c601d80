// String table writer (see loc_writer.h).

#include "foundation/data/loc_writer.h"

#include <algorithm>
#include <cstring>

#include "foundation/data/loc.h"
#include "foundation/data/writer_text_internal.h"
#include "foundation/text/name_hash.h"

namespace {

// Overwrites four bytes in the host's byte order. It does not grow b, so at + 4 must not pass
// b.size().
void put(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// One strict UTF-8 sequence (no overlong forms, no surrogates, at most U+10FFFF) at
// s[*i]; *i moves past it.
bool decodeCodePoint(const std::string& s, size_t* i, uint32_t* out, std::string* why) {
  // The caller guarantees that *i is below s.size(). On failure *i and *out keep their values.
  // Example: E2 82 AC starts with cp 2 and extra 2, becomes 0x82 after the second byte and 0x20AC
  // after the third.
  const uint8_t c = static_cast<uint8_t>(s[*i]);
  uint32_t cp;
  int extra;
  if (c < 0x80) {
    cp = c;
    extra = 0;
  } else if ((c & 0xE0) == 0xC0) {
    cp = c & 0x1F;
    extra = 1;
  } else if ((c & 0xF0) == 0xE0) {
    cp = c & 0x0F;
    extra = 2;
  } else if ((c & 0xF8) == 0xF0) {
    cp = c & 0x07;
    extra = 3;
  } else {
    *why = "invalid UTF-8";
    return false;
  }
  // Checked before the loop below reads the continuation bytes: a two-byte lead in the last
  // position gives *i + 1 == s.size() and is refused.
  if (extra && *i + static_cast<size_t>(extra) >= s.size()) {
    *why = "truncated UTF-8";
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    const uint8_t cc = static_cast<uint8_t>(s[*i + static_cast<size_t>(k)]);
    if ((cc & 0xC0) != 0x80) {
      *why = "invalid UTF-8";
      return false;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  // The smallest code point that needs each length, indexed by extra. C0 80 decodes to 0 with
  // extra 1, which is below 0x80, so this overlong form is refused.
  static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    *why = "invalid UTF-8";
    return false;
  }
  *i += static_cast<size_t>(extra) + 1;
  *out = cp;
  return true;
}

// Code points from 0x10000 up become a surrogate pair. U+1F600 leaves 0xF600 after the
// subtraction; its upper bits 0x3D give D83D and its low ten bits 0x200 give DE00.
void appendUnits(std::u16string* out, uint32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out->push_back(static_cast<char16_t>(cp));
  }
}

// Strict UTF-8 (no overlong forms, no surrogates, at most U+10FFFF) with the escapes.
bool decodeText(const std::string& s, std::u16string* out, std::string* why) {
  // On failure out holds the units decoded so far, so callers must go by the result.
  out->clear();
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    // Comparing a single byte is enough, because every byte of a multi-byte UTF-8 sequence has its
    // high bit set and cannot equal a backslash.
    if (c == '\\') {
      if (i + 1 >= s.size()) {
        *why = "lone backslash at the end";
        return false;
      }
      const char e = s[i + 1];
      i += 2;
      switch (e) {
      case 'n': out->push_back(u'\n'); break;
      case 't': out->push_back(u'\t'); break;
      case 'r': out->push_back(u'\r'); break;
      case '\\': out->push_back(u'\\'); break;
      case 'u': {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
          const int d = i + k < s.size() ? writerHexDigit(s[i + k]) : -1;
          if (d < 0) {
            *why = "bad \\u escape";
            return false;
          }
          v = v * 16 + static_cast<uint32_t>(d);
        }
        // A 0 unit ends a stored text, so it is refused here as well as in raw form below.
        if (v == 0) {
          *why = "\\u0000 in a text";
          return false;
        }
        out->push_back(static_cast<char16_t>(v));
        i += 4;
        break;
      }
      default: *why = "unknown escape"; return false;
      }
      continue;
    }
    uint32_t cp;
    if (!decodeCodePoint(s, &i, &cp, why)) return false;
    if (cp == 0) {
      *why = "NUL in a text";
      return false;
    }
    appendUnits(out, cp);
  }
  return true;
}

// Strips spaces and tabs only; a string of nothing else becomes empty.
std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

} // namespace

bool langWriterBuild(const std::vector<LangWriterEntry>& entriesIn, std::vector<uint8_t>* out, std::string* error,
                     bool oddTextOffsets) {
  // Sorting a copy leaves the caller's order alone and puts equal hashes side by side, so
  // comparing each entry with its predecessor finds every duplicate. The order is signed: a
  // negative hash comes before 0.
  std::vector<LangWriterEntry> entries = entriesIn;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const LangWriterEntry& a, const LangWriterEntry& b) { return a.keyHash < b.keyHash; });
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i && entries[i].keyHash == entries[i - 1].keyHash) {
      *error = "two entries share a key hash";
      return false;
    }
    if (entries[i].text.find(u'\0') != std::u16string::npos) {
      *error = "a text holds a 0 unit";
      return false;
    }
  }
  // Offset table and entries are sized up front, and the texts are appended behind them. With two
  // entries the offsets start at 16, the entries lie at 24 and 36, and the first text can start at
  // 48.
  std::vector<uint8_t> b(16 + 4 * entries.size() + LOC_ENTRY_BYTES * entries.size(), 0);
  put(b, 0, 16);
  put(b, 8, static_cast<uint32_t>(entries.size()));
  const size_t entryBase = 16 + 4 * entries.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t at = entryBase + LOC_ENTRY_BYTES * i;
    put(b, 16 + 4 * i, static_cast<uint32_t>(at));
    put(b, at + 8, static_cast<uint32_t>(entries[i].keyHash));
  }
  // The part before the texts is a multiple of 16 bytes and each text adds an even number. So even
  // placement needs no padding, and odd placement needs one byte before the first text only.
  for (size_t i = 0; i < entries.size(); ++i) {
    while ((b.size() % 2 != 0) != oddTextOffsets) b.push_back(0);
    const size_t textAt = b.size();
    // The text's offset is known only now, so it is patched into the entry reserved above.
    put(b, entryBase + LOC_ENTRY_BYTES * i, static_cast<uint32_t>(textAt));
    for (char16_t u : entries[i].text) {
      b.push_back(static_cast<uint8_t>(u & 0xFF));
      b.push_back(static_cast<uint8_t>(u >> 8));
    }
    b.push_back(0);
    b.push_back(0);
    // Offsets are 32-bit, so the size is checked after each text, before the next offset is
    // stored. *out is assigned only after the last text, so a failure leaves it untouched.
    if (b.size() > 0xFFFFFFFFull) {
      *error = "image over 4 GiB";
      return false;
    }
  }
  *out = std::move(b);
  return true;
}

bool langWriterParseText(const std::string& source, std::vector<LangWriterEntry>* entries, std::string* error) {
  entries->clear();
  // Runs parallel to entries: keys[k] is the spelling behind entry k, kept for the duplicate
  // message because an entry holds only the hash.
  std::vector<std::string> keys;
  WriterTextLines lines(source);
  std::string line;
  while (lines.next(&line)) {
    const int lineNo = lines.number();
    const std::string trimmed = trim(line);
    // The test uses the trimmed line, so an indented '#' also starts a comment and no key can
    // begin with '#'.
    if (trimmed.empty() || trimmed[0] == '#') continue;
    // Searches the untrimmed line so that blanks in the text survive: "KEY =  a=b " gives the key
    // "KEY" and the text " a=b ", having lost one leading space.
    const size_t eq = line.find('=');
    const std::string where = "line " + std::to_string(lineNo) + ": ";
    if (eq == std::string::npos) {
      *error = where + "no '='";
      return false;
    }
    const std::string key = trim(line.substr(0, eq));
    std::string textPart = line.substr(eq + 1);
    if (!textPart.empty() && textPart[0] == ' ') textPart.erase(0, 1);
    if (key.empty()) {
      *error = where + "empty key";
      return false;
    }
    const int32_t hash = nameHash(key.c_str());
    // Compares hashes, not spellings: a table is searched by hash alone, so two different keys
    // with one hash could not be told apart.
    for (size_t k = 0; k < entries->size(); ++k) {
      if ((*entries)[k].keyHash == hash) {
        *error = where + "key '" + key + "' repeats (or shares the hash of) '" + keys[k] + "'";
        return false;
      }
    }
    LangWriterEntry e;
    e.keyHash = hash;
    std::string why;
    if (!decodeText(textPart, &e.text, &why)) {
      *error = where + why;
      return false;
    }
    entries->push_back(std::move(e));
    keys.push_back(key);
  }
  return true;
}

bool langWriterCompileText(const std::string& source, std::vector<uint8_t>* out, std::string* error) {
  // A parse failure skips the build, so *out keeps its old content on any error. Texts land on
  // even offsets, the default of langWriterBuild.
  std::vector<LangWriterEntry> entries;
  return langWriterParseText(source, &entries, error) && langWriterBuild(entries, out, error);
}

bool langWriterTextFile(const std::string& source, std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  // A mark in the source is skipped because units already starts with one; the output thus has a
  // single mark either way.
  size_t i = source.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::u16string units = u"\xFEFF";
  uint32_t line = 1;
  while (i < source.size()) {
    // Only a CR directly before a LF is dropped; any other CR goes on to be decoded and kept.
    if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') {
      ++i; // CR LF is written as LF: the page draws a CR as a blank cell
      continue;
    }
    uint32_t cp;
    std::string why;
    if (!decodeCodePoint(source, &i, &cp, &why)) {
      *error = "line " + std::to_string(line) + ": " + why;
      return false;
    }
    if (cp == 0) {
      *error = "line " + std::to_string(line) + ": NUL in a text";
      return false;
    }
    if (cp == '\n') ++line;
    appendUnits(&units, cp);
  }
  // The byte-order mark counts towards the limit: 16,777,216 bytes leave room for 8,388,607 units
  // behind it.
  if (units.size() * 2 > LANG_TEXT_FILE_MAX_BYTES) {
    *error = "the text is over " + std::to_string(LANG_TEXT_FILE_MAX_BYTES) + " bytes as UTF-16";
    return false;
  }
  out->resize(units.size() * 2);
  for (size_t k = 0; k < units.size(); ++k) {
    (*out)[2 * k] = static_cast<uint8_t>(units[k] & 0xFF);
    (*out)[2 * k + 1] = static_cast<uint8_t>(units[k] >> 8);
  }
  return true;
}
