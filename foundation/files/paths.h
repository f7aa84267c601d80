// Folders and path rules of the engine.
//  - Base folder: prefix of every asset path, ".\" after pathsInit. Archive entry names
//    are asset paths without it (pathStripBase).
//  - Save folder (UTF-16): ".\SAVEDATA\" after pathsInit; the game layer replaces it.
//  - Language folder: ".\Lang\" until pathsSetLanguageFolder makes it
//    base + "Lang\" + code + "\" from the language hook's index.
//  - Texts are engine buffers of 768 units (767 and the terminator).
//  - Results: the folder getters return the engine's own buffers; the text converters return
//    the length written (0 for empty or invalid); tests answer 1 yes / 0 no.
//
// [SECTION] Folders      pathsInit, pathsBaseFolder, pathsSaveFolder, pathsSetSaveFolder,
//                        pathsLanguageFolder, pathsSetLanguageFolder, pathsSetLanguageHook
// [SECTION] Languages    PATHS_LANGUAGE_COUNT, pathsLanguageCode
// [SECTION] Rules        pathNormalise, pathNormaliseW, pathStripBase, pathStaysInBase
// [SECTION] Special      SpecialFolderRequest, specialFolderGet, urlPercentDecode,
//                        textUtf8ToWide, textWideToUtf8
#pragma once

#include <cstddef>
#include <cstdint>

// [SECTION] Folders

constexpr int32_t PATHS_TEXT_CHARS = 768;

// Base folder ".\", save folder ".\SAVEDATA\" (each byte widened), language ".\Lang\".
void pathsInit();
const char* pathsBaseFolder();
const char16_t* pathsSaveFolder();
// Copies at most 767 units; the last unit stays 0.
void pathsSetSaveFolder(const char16_t* folder);
const char* pathsLanguageFolder();

// The language choice (the game layer's appChooseLanguage): an index into the codes, or
// -1 when the configured language is none of them. Null restores the default, which
// picks 0 ("eng") until the game layer installs its own.
using PathsLanguageHook = int32_t (*)();
void pathsSetLanguageHook(PathsLanguageHook hook);
// Language folder = base + "Lang\" + code + "\"; an index outside 0-27 picks "eng".
// Returns 1.
int32_t pathsSetLanguageFolder();

// [SECTION] Languages

constexpr int32_t PATHS_LANGUAGE_COUNT = 28;
// "eng" (0) to "frc" (27); null outside that range.
const char* pathsLanguageCode(int32_t index);

// [SECTION] Rules

// In place: '/' becomes '\', then every run of backslashes becomes one (the first
// character is always kept). Null is ignored.
void pathNormalise(char* text);
void pathNormaliseW(char16_t* text);
// In place: when text begins with the (normalised) base folder, removes it; any other
// text is left as it is. ".\Scripts\a.eds" becomes "Scripts\a.eds".
void pathStripBase(char* text);
// 1 when the name's `length` characters can only name something below the base folder: no
// NUL before the end, not rooted ('/' or '\' first), not drive-qualified (a letter and
// ':'), and no ".." component between separators of either kind. 0 otherwise. Names read
// from files (layouts, atlases, fonts, trees) pass this test before a loose file of that
// name is opened; "." components and the base-folder prefix ".\" are fine.
int32_t pathStaysInBase(const char* name, size_t length);

// [SECTION] Special

enum SpecialFolderKind : int32_t {
  SPECIAL_FOLDER_DESKTOP = 0,
  SPECIAL_FOLDER_MUSIC = 1,
  SPECIAL_FOLDER_APP_DATA = 2,
  SPECIAL_FOLDER_MUSIC_LIBRARY = 3, // the music folder named in the music library file
  SPECIAL_FOLDER_MEDIA_TRACKS = 4,  // a list of media-player track folders (none here)
};

struct SpecialFolderRequest {
  int32_t kind;
};

// Kinds 0-3: path (768 units) receives the folder, or an empty text when it cannot be
// found or does not fit in 767 units. Kind 4 has no source on this system and gives no
// list (path untouched). A null request or path, or a kind outside 0-4, does nothing.
void specialFolderGet(const SpecialFolderRequest* request, char16_t* path);

// Copies text into out (capacity outSize, always terminated), turning '%' and the two
// characters after it into the byte of their hexadecimal value (either case). A
// character that is no hex digit ends the pair with the value of the digits before it;
// the scan goes on after the two characters but never past the terminator. Returns the
// length written.
size_t urlPercentDecode(const char* text, char* out, size_t outSize);

// Strict UTF-8 to UTF-16 into out (capacity units, always terminated). Overlong forms,
// surrogate code points, values above U+10FFFF, stray or missing continuation bytes
// give an empty text. A result that does not fit is cut before the last whole
// character that fits. Returns the units written (0 for empty or invalid).
size_t textUtf8ToWide(const char* text, char16_t* out, size_t capacity);

// UTF-16 to UTF-8 into out (capacity bytes, always terminated when capacity > 0). A
// surrogate pair becomes its 4-byte character; an unpaired surrogate becomes U+FFFD. A
// result that does not fit is cut before the first character that does not fit whole.
// Returns the uncut length in bytes, so a cut shows as a result >= capacity. Null text
// is the empty text.
size_t textWideToUtf8(const char16_t* text, char* out, size_t capacity);
