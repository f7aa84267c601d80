/*
 * Resolves a folder number by trying sources in order and taking the first usable absolute path.
 * Between the helpers an empty string means "nothing found"; platformSpecialFolderPath turns it
 * into 0 at the end.
 */
#include "platform/special_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string envText(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string homeFolder() { return envText("HOME"); }

// The value of `key` in user-dirs.dirs: lines of KEY="$HOME/dir" or KEY="/abs/dir".
std::string userDirsValue(const char* key) {
  std::string config = envText("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') {
    const std::string home = homeFolder();
    if (home.empty()) return {};
    config = home + "/.config";
  }
  FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "r");
  if (!f) return {};
  std::string found;
  char line[1024];
  const size_t keyLength = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    // The '=' must follow the key directly, so a longer key that merely begins with this one is
    // not taken for it.
    if (std::strncmp(p, key, keyLength) != 0 || p[keyLength] != '=') continue;
    p += keyLength + 1;
    if (*p != '"') continue;
    ++p;
    const char* end = std::strchr(p, '"');
    if (!end) continue;
    std::string value(p, static_cast<size_t>(end - p));
    if (value.rfind("$HOME", 0) == 0) value = homeFolder() + value.substr(5);
    // The loop goes on after a match, so the last absolute value for the key wins; a relative one
    // leaves an earlier find in place.
    if (!value.empty() && value[0] == '/') found = value;
  }
  std::fclose(f);
  return found;
}

std::string userFolder(const char* key, const char* fallback) {
  std::string v = envText(key);
  if (!v.empty() && v[0] == '/') return v;
  v = userDirsValue(key);
  if (!v.empty()) return v;
  const std::string home = homeFolder();
  return home.empty() ? std::string() : home + "/" + fallback;
}

} // namespace

int32_t platformSpecialFolderPath(int32_t folder, char* out, size_t outSize) {
  if (!out || outSize == 0) return 0;
  // Cleared before anything can fail, so each later return of 0 leaves out empty.
  out[0] = 0;
  std::string path;
  switch (folder) {
  case PLATFORM_FOLDER_DESKTOP: path = userFolder("XDG_DESKTOP_DIR", "Desktop"); break;
  case PLATFORM_FOLDER_MUSIC: path = userFolder("XDG_MUSIC_DIR", "Music"); break;
  case PLATFORM_FOLDER_APP_DATA: {
    // Relative values are ignored, as the base-directory rules ask.
    path = envText("XDG_DATA_HOME");
    if (path.empty() || path[0] != '/') {
      const std::string home = homeFolder();
      path = home.empty() ? std::string() : home + "/.local/share";
    }
    break;
  }
  default: return 0;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The terminator needs a byte too: a path of 10 characters fits from outSize 11.
  if (path.empty() || path.size() >= outSize) return 0;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 1;
}
