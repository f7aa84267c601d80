// Language choice and the save folder.

#include "game/app/language.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "foundation/files/file.h"
#include "foundation/settings/settings.h"
#include "foundation/text/text.h"
#include "game/app/app_internal.h"
#include "platform/store/store.h"

int32_t appLanguageIndex = -1;
ProfileSaveFolder profileSaveFolder = {u".\\SAVEDATA\\", ".\\SAVEDATA\\"};

namespace {

constexpr char kDefaultSaveFolder[] = ".\\SAVEDATA\\";
// Below the application-data folder: the maker's folder, then the game's.
constexpr char kMakerFolder[] = "/Yurn";
constexpr char kGameFolder[] = "/Yurn/Pellmora/";

// The store client's current game language: "french" gives 1, any other 0 (also when
// the client or its apps interface is not there).
int32_t storeGameLanguage() {
  if (!storeInterfaceAvailable(STORE_INTERFACE_APPS)) return 0;
  const char* language = storeGetCurrentGameLanguage();
  return language && std::strcmp(language, "french") == 0 ? 1 : 0;
}

void resetSaveFolder() {
  std::memset(&profileSaveFolder, 0, sizeof profileSaveFolder);
  wideFromNarrow(profileSaveFolder.wide, kDefaultSaveFolder);
  strCopyBounded(profileSaveFolder.narrow, kDefaultSaveFolder, sizeof profileSaveFolder.narrow);
  pathsSetSaveFolder(profileSaveFolder.wide);
}

// appData + suffix, normalised, into out (PATHS_TEXT_CHARS units). False when the whole
// would be longer than 767 units: cut, it would name another folder.
bool joinFolder(char16_t* out, const char16_t* appData, const char* suffix) {
  std::memset(out, 0, sizeof(char16_t) * PATHS_TEXT_CHARS);
  if (wideCopyBounded(out, appData) > TEXT_MAX_LENGTH) return false;
  if (wideAppendNarrow(out, suffix) > TEXT_MAX_LENGTH) return false;
  pathNormaliseW(out);
  return true;
}

} // namespace

int32_t appChooseLanguage() {
  if (const SettingsEntry* lang = settingsFind("LANG")) {
    for (int32_t i = 0; i < PATHS_LANGUAGE_COUNT; ++i)
      if (strcasecmp(lang->text, pathsLanguageCode(i)) == 0) return i;
    return -1;
  }
  return storeGameLanguage();
}

void appStoreLanguageIndex() {
  const int32_t index = appChooseLanguage();
  // The folder builder falls back to "eng" for an unknown code; the index follows it.
  appLanguageIndex = index < 0 ? 0 : index;
}

void appInitSaveFolder() {
  resetSaveFolder();
  if (settingsGetInt("USE_BUILT_ASSETS_FOR_SAVE_GAME", 0) != 0) return;

  char16_t appData[PATHS_TEXT_CHARS];
  const SpecialFolderRequest request{SPECIAL_FOLDER_APP_DATA};
  specialFolderGet(&request, appData);
  char16_t folder[PATHS_TEXT_CHARS];
  char narrow[PATHS_TEXT_CHARS];
  // Without a known folder, a literal join would put the maker's folder at the root.
  if (!appData[0]) {
    std::fprintf(stderr, "Pellmora: no application-data folder is known (HOME and XDG_DATA_HOME are unset); "
                         "the save folder is .\\SAVEDATA\\\n");
    return;
  }
  if (!joinFolder(folder, appData, kGameFolder) || textWideToUtf8(folder, narrow, sizeof narrow) >= sizeof narrow) {
    std::fprintf(stderr, "Pellmora: the application-data folder's path is too long for the save folder; "
                         "the save folder is .\\SAVEDATA\\\n");
    return;
  }
  pathNormalise(narrow);
  std::memcpy(profileSaveFolder.wide, folder, sizeof folder);
  std::memset(profileSaveFolder.narrow, 0, sizeof profileSaveFolder.narrow);
  strCopyBounded(profileSaveFolder.narrow, narrow, sizeof profileSaveFolder.narrow);
  pathsSetSaveFolder(profileSaveFolder.wide);

  char16_t maker[PATHS_TEXT_CHARS];
  if (!joinFolder(maker, appData, kMakerFolder) || fileCreateDirectory(maker) != FILE_OK) return;
  fileCreateDirectory(folder);
}
