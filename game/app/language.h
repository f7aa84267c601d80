// The two start-up decisions other parts read afterwards: the language the game runs in
// and the folder the profile save file lives in.
#pragma once

#include <cstdint>

#include "foundation/files/paths.h"

// [SECTION] Language

// The language index (into pathsLanguageCode): -1 until start-up sets it; start-up
// stores 0 ("eng") for a LANG code that names no language.
extern int32_t appLanguageIndex;

// The configured language: with the project setting LANG, the index of the code it
// names (letter case ignored), or -1 when it names none; without it, the store's game
// language ("french" 1, anything else 0; 0 while no store layer runs). The language
// folder builder asks this through pathsSetLanguageHook.
int32_t appChooseLanguage();

// [SECTION] Save folder

// The save folder twice: UTF-16 and its UTF-8 form (the one the profile tasks open
// files with), both engine paths with '\' separators and a trailing one. Both hold
// ".\SAVEDATA\" until appInitSaveFolder sets them.
struct ProfileSaveFolder {
  char16_t wide[PATHS_TEXT_CHARS];
  char narrow[PATHS_TEXT_CHARS];
};
extern ProfileSaveFolder profileSaveFolder;

// Sets profileSaveFolder (and the engine's save folder) and creates its folders:
//  - USE_BUILT_ASSETS_FOR_SAVE_GAME non-zero: stays ".\SAVEDATA\" (created later by
//    start-up);
//  - else <application-data folder>\Yurn\Pellmora\, created with its parent;
//  - when no application-data folder is known, or the folder would be longer than 767
//    units (or its UTF-8 form than 767 bytes), it stays ".\SAVEDATA\" and one line on
//    stderr says so.
// A folder that cannot be created has shown its error; the folder stays set.
void appInitSaveFolder();
