// Folders, path rules and special folders.

#include "foundation/files/paths.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/concurrency/lock.h"
#include "foundation/files/file.h"
#include "foundation/memory/heap.h"
#include "foundation/text/text.h"
#include "platform/special_folder.h"

namespace {

// Keeps the engine's base, save and language folders in module-wide buffers, applies the path
// rules, and looks up system folders. Getters hand out the buffers themselves, while setters
// rewrite them in place, so a pointer obtained earlier sees the new text. The language folder is
// rebuilt from the current base folder and the index returned by the hook. System folders arrive
// as UTF-8 and pass through the strict converter, so an invalid name ends as an empty path. The
// music library lookup also chains percent decoding, conversion and normalisation, in that order.
constexpr const char* kLanguageCodes[PATHS_LANGUAGE_COUNT] = {
    "eng", "fra", "ger", "spa", "ita", "nor", "dut", "por", "jap", "kor", "cht", "chs", "rus", "fin",
    "swe", "dan", "tha", "pol", "hun", "cze", "rom", "tur", "bra", "bul", "ara", "bri", "aus", "frc"};
static_assert(sizeof kLanguageCodes / sizeof kLanguageCodes[0] == PATHS_LANGUAGE_COUNT);

// These initial values match what pathsInit writes, so the getters give usable folders even before
// it runs.
char g_baseFolder[PATHS_TEXT_CHARS] = ".\\";
char16_t g_saveFolder[PATHS_TEXT_CHARS] = u".\\SAVEDATA\\";
char g_languageFolder[PATHS_TEXT_CHARS] = ".\\Lang\\";

int32_t defaultLanguage() { return 0; }
// Never null, because the setter swaps null for the default; pathsSetLanguageFolder therefore
// calls it without a test.
PathsLanguageHook g_languageHook = defaultLanguage;

template <typename C>
void normaliseText(C* text) {
  if (!text) return;
  for (C* p = text; *p; ++p) {
    if (*p == C('/')) *p = C('\\');
  }
  // An empty text must stop here because the collapse starts at the second character, which would
  // lie past the terminator. A single character has no run to collapse.
  if (!text[0] || !text[1]) return;
  C* out = text + 1;
  for (const C* in = text + 1; *in; ++in) {
    // Compares with the last character kept, not the last one read, so a run of any length shrinks
    // to one: "a\\\b" becomes "a\b". Writing never overtakes reading, which makes the in-place
    // pass possible.
    if (*in == C('\\') && out[-1] == C('\\')) continue;
    *out++ = *in;
  }
  *out = 0;
}

// Folder kinds 0-2 in UTF-16 (empty on failure).
void systemFolder(int32_t kind, char16_t* path) {
  char utf8[PATHS_TEXT_CHARS];
  path[0] = 0;
  // The kind goes to the platform call unchanged, so kinds 0-2 must keep the same numbers on both
  // sides. On failure the path stays empty from the line above.
  if (!platformSpecialFolderPath(kind, utf8, sizeof utf8)) return;
  textUtf8ToWide(utf8, path, PATHS_TEXT_CHARS);
}

// The music folder named in the music library file under the music folder; empty when
// the file, the key or a usable value is missing.
void musicLibraryFolder(char16_t* path) {
  path[0] = 0;
  char music[PATHS_TEXT_CHARS];
  if (!platformSpecialFolderPath(PLATFORM_FOLDER_MUSIC, music, sizeof music)) return;
  char file[PATHS_TEXT_CHARS + 64];
  std::snprintf(file, sizeof file, "%s/iTunes/iTunes Music Library.xml", music);
  FILE* f;
  {
    // The scope ends right after the open, so the lock is not held while a possibly large file is
    // read.
    ClLockScope hold(fileLock());
    f = std::fopen(file, "rb");
  }
  if (!f) return;
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  // A library file is text of a few megabytes; anything absurd is not read.
  constexpr long kLargest = 256L << 20;
  char* text = nullptr;
  // A failed seek or ftell leaves length at -1, and an empty file gives 0; both skip the read and
  // leave path empty, but still reach the close below.
  if (length > 0 && length <= kLargest && std::fseek(f, 0, SEEK_SET) == 0) {
    text = static_cast<char*>(heapAlloc(HEAP_SYSTEM_SLOW, static_cast<size_t>(length) + 1));
  }
  if (text) {
    const size_t got = std::fread(text, 1, static_cast<size_t>(length), f);
    // Terminates at the count actually read, which may be below length; the extra byte allocated
    // above makes room when the read is full. The strstr calls depend on it.
    text[got] = 0;
    // Each search starts from the previous hit, so the value taken is the first string element
    // after the key, not an earlier one in the file.
    const char* key = std::strstr(text, "Music Folder");
    const char* open = key ? std::strstr(key, "<string>") : nullptr;
    const char* close = open ? std::strstr(open, "</string>") : nullptr;
    if (close) {
      // Skips the 8 characters of "<string>", so open and close now bracket the bare value.
      open += 8;
      char raw[PATHS_TEXT_CHARS];
      size_t n = static_cast<size_t>(close - open);
      if (n > PATHS_TEXT_CHARS - 1) n = PATHS_TEXT_CHARS - 1;
      std::memcpy(raw, open, n);
      raw[n] = 0;
      char decoded[PATHS_TEXT_CHARS];
      // Decoding must precede the UTF-8 conversion, since escaped bytes form a multi-byte
      // character only once they are joined.
      urlPercentDecode(raw, decoded, sizeof decoded);
      char16_t wide[PATHS_TEXT_CHARS];
      textUtf8ToWide(decoded, wide, PATHS_TEXT_CHARS);
      // "file://localhost" is dropped; the slash after it starts the absolute path here.
      static const char16_t kPrefix[] = u"file://localhost/";
      constexpr size_t kKeep = 16;
      if (std::char_traits<char16_t>::compare(wide, kPrefix, 17) == 0) {
        wideCopyBounded(path, wide + kKeep);
        pathNormaliseW(path);
        const size_t len = wideLength(path);
        // The length test keeps a lone "\" intact, since removing it would turn the root into an
        // empty path.
        if (len > 1 && path[len - 1] == u'\\') path[len - 1] = 0;
      }
    }
    heapFree(HEAP_SYSTEM_SLOW, text);
  }
  ClLockScope hold(fileLock());
  std::fclose(f);
}

} // namespace

// [SECTION] Folders

void pathsInit() {
  strCopyBounded(g_baseFolder, ".\\", sizeof g_baseFolder);
  std::memset(g_saveFolder, 0, sizeof g_saveFolder);
  wideFromNarrow(g_saveFolder, ".\\SAVEDATA\\");
  strCopyBounded(g_languageFolder, ".\\Lang\\", sizeof g_languageFolder);
}

const char* pathsBaseFolder() { return g_baseFolder; }
const char16_t* pathsSaveFolder() { return g_saveFolder; }

void pathsSetSaveFolder(const char16_t* folder) {
  // Clears the buffer before copying, so folder must not point into the save folder buffer itself.
  std::memset(g_saveFolder, 0, sizeof g_saveFolder);
  wideCopyBounded(g_saveFolder, folder);
}

const char* pathsLanguageFolder() { return g_languageFolder; }

void pathsSetLanguageHook(PathsLanguageHook hook) { g_languageHook = hook ? hook : defaultLanguage; }

int32_t pathsSetLanguageFolder() {
  // The hook may return -1 or another index outside the table; the lookup then gives null, which
  // the fallback handles.
  const char* code = pathsLanguageCode(g_languageHook());
  // A language setting that names no known code falls back to English.
  if (!code) code = kLanguageCodes[0];
  // Starts from the base folder as it is now, so a later base change needs another call. With base
  // ".\" and index 2 the result is ".\Lang\ger\".
  strCopyBounded(g_languageFolder, g_baseFolder, sizeof g_languageFolder);
  strAppendBounded(g_languageFolder, "Lang\\");
  strAppendBounded(g_languageFolder, code);
  strAppendBounded(g_languageFolder, "\\");
  return 1;
}

// [SECTION] Languages

const char* pathsLanguageCode(int32_t index) {
  return index >= 0 && index < PATHS_LANGUAGE_COUNT ? kLanguageCodes[index] : nullptr;
}

// [SECTION] Rules

void pathNormalise(char* text) { normaliseText(text); }
void pathNormaliseW(char16_t* text) { normaliseText(text); }

void pathStripBase(char* text) {
  if (!text) return;
  char base[PATHS_TEXT_CHARS];
  strCopyBounded(base, g_baseFolder, sizeof base);
  // Only the copy of the base is normalised. The text is compared as it stands, so it should be
  // normalised first: "./Scripts" does not match ".\".
  pathNormalise(base);
  const size_t n = std::strlen(base);
  // Only a leading base is the base: the same letters further in are part of the name.
  if (n == 0 || std::strncmp(text, base, n) != 0) return;
  // Source and destination overlap, hence memmove; the extra 1 carries the terminator along.
  std::memmove(text, text + n, std::strlen(text + n) + 1);
}

int32_t pathStaysInBase(const char* name, size_t length) {
  if (!name || length == 0) return 0;
  // A zero byte inside the counted length would make C string functions see a shorter name than
  // the one checked here.
  if (std::memchr(name, 0, length)) return 0;
  if (name[0] == '/' || name[0] == '\\') return 0;
  const bool letter = (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
  if (length >= 2 && letter && name[1] == ':') return 0;
  size_t start = 0;
  for (size_t i = 0; i <= length; ++i) {
    // The end of the name counts as a separator, so a final component is tested too. In "a\.." the
    // check at i = 4 finds start = 2 and refuses it, while "a..b" and "..." pass.
    if (i == length || name[i] == '/' || name[i] == '\\') {
      if (i - start == 2 && name[start] == '.' && name[start + 1] == '.') return 0;
      start = i + 1;
    }
  }
  return 1;
}

// [SECTION] Special

void specialFolderGet(const SpecialFolderRequest* request, char16_t* path) {
  if (!request || !path) return;
  switch (request->kind) {
  case SPECIAL_FOLDER_DESKTOP:
  case SPECIAL_FOLDER_MUSIC:
  case SPECIAL_FOLDER_APP_DATA: systemFolder(request->kind, path); break;
  case SPECIAL_FOLDER_MUSIC_LIBRARY: musicLibraryFolder(path); break;
  default: break; // kind 4: no media-player registry on this system
  }
}

size_t urlPercentDecode(const char* text, char* out, size_t outSize) {
  if (!out || outSize == 0) return 0;
  size_t n = 0;
  if (text) {
    // Keeps one byte free for the terminator; text that does not fit is dropped.
    for (const char* p = text; *p && n + 1 < outSize;) {
      if (*p != '%') {
        out[n++] = *p++;
        continue;
      }
      ++p;
      int value = 0;
      bool digits = true;
      for (int k = 0; k < 2; ++k) {
        // The terminator ends the text: a '%' near the end never reads past it.
        if (!*p) break;
        const int32_t v = textHexDigit(*p);
        // After a bad digit the value is frozen, but the second character is still consumed: "%20"
        // gives 32, "%4G" gives 4.
        if (v < 0) digits = false;
        if (digits) value = value * 16 + v;
        ++p;
      }
      out[n++] = static_cast<char>(value);
    }
  }
  out[n] = 0;
  return n;
}

size_t textUtf8ToWide(const char* text, char16_t* out, size_t capacity) {
  if (!out || capacity == 0) return 0;
  out[0] = 0;
  if (!text) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t n = 0;
  bool full = false;
  while (*p) {
    uint32_t c = *p;
    int more = 0;
    uint32_t least = 0;
    if (c < 0x80) {
      more = 0;
    } else if ((c & 0xE0) == 0xC0) {
      // least is the smallest code point that needs this many bytes. The check after the loop uses
      // it to refuse overlong forms such as C0 80, which decodes to 0.
      more = 1, least = 0x80, c &= 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, least = 0x800, c &= 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, least = 0x10000, c &= 0x07;
    } else {
      out[0] = 0;
      return 0;
    }
    ++p;
    for (int k = 0; k < more; ++k, ++p) {
      if ((*p & 0xC0) != 0x80) { // also catches the terminator
        out[0] = 0;
        return 0;
      }
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      c = (c << 6) | (*p & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out[0] = 0;
      return 0;
    }
    // The whole text is checked even after the output is full.
    const size_t units = c >= 0x10000 ? 2 : 1;
    if (full || n + units > capacity - 1) {
      // Stays set, so a later one-unit character cannot fill a gap left by a pair that did not
      // fit. An invalid byte beyond the cut still empties the result.
      full = true;
      continue;
    }
    if (units == 2) {
      // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
      c -= 0x10000;
      out[n++] = static_cast<char16_t>(0xD800 + (c >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out[n++] = static_cast<char16_t>(c);
    }
  }
  out[n] = 0;
  return n;
}

size_t textWideToUtf8(const char16_t* text, char* out, size_t capacity) {
  size_t total = 0;   // the uncut length
  size_t written = 0; // bytes in out
  // With no output buffer everything counts as cut, so the call only measures. It also keeps
  // capacity - 1 below from being evaluated at 0.
  bool cut = !out || capacity == 0;
  for (const char16_t* p = text; p && *p; ++p) {
    uint32_t c = *p;
    // Reading p[1] is in bounds because *p is not the terminator; at worst p[1] is, and it fails
    // the range test.
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00u);
      ++p;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    char bytes[4];
    size_t n;
    if (c < 0x80) {
      bytes[0] = static_cast<char>(c);
      n = 1;
    } else if (c < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | (c >> 6));
      bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
      n = 2;
    } else if (c < 0x10000) {
      bytes[0] = static_cast<char>(0xE0 | (c >> 12));
      bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
      n = 3;
    } else {
      bytes[0] = static_cast<char>(0xF0 | (c >> 18));
      bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
      n = 4;
    }
    // Once one character is cut, so is everything after it: no later short character
    // slips in behind the gap.
    if (!cut && written + n <= capacity - 1) {
      std::memcpy(out + written, bytes, n);
      written += n;
    } else {
      cut = true;
    }
    // Counts cut characters too. "aé" with capacity 3 writes only "a" but returns 3, which tells
    // the caller it was cut.
    total += n;
  }
  if (out && capacity > 0) out[written] = 0;
  return total;
}
