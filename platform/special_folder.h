// The user's special folders on this system (XDG base and user directories).
//  - Application data: $XDG_DATA_HOME when set and absolute, else $HOME/.local/share.
//  - Desktop and music: $XDG_DESKTOP_DIR / $XDG_MUSIC_DIR when set, else the matching
//    line of user-dirs.dirs in $XDG_CONFIG_HOME (or ~/.config), else $HOME/Desktop and
//    $HOME/Music.
//  - Results are UTF-8 without a trailing slash.
#pragma once

#include <cstddef>
#include <cstdint>

enum PlatformSpecialFolder : int32_t {
  PLATFORM_FOLDER_DESKTOP = 0,
  PLATFORM_FOLDER_MUSIC = 1,
  PLATFORM_FOLDER_APP_DATA = 2,
};

// Writes the folder into out (capacity outSize, always terminated). Returns 1, or 0 with
// out empty when the folder is unknown (no home) or does not fit.
int32_t platformSpecialFolderPath(int32_t folder, char* out, size_t outSize);
