// Asset names that become path parts.

#include "render/asset_name.h"

#include <cstring>

int32_t assetNameFitsPath(const char* name, size_t length, const char* folder, size_t suffixChars) {
  if (!name || !folder) return 0;
  if (length > 0 && (name[0] == '/' || name[0] == '\\')) return 0;
  for (size_t i = 0; i < length; ++i) {
    if (name[i] == '\0') return 0;
    // Two dots in a row are refused anywhere, so "a..b" fails while "a.b" passes.
    if (name[i] == '.' && i + 1 < length && name[i + 1] == '.') return 0;
  }
  const size_t total = ASSET_BASE_FOLDER_CHARS + std::strlen(folder) + length + suffixChars;
  // The total leaves out the terminator, hence the strict comparison: 767 fits, 768 does not.
  return total < ASSET_PATH_CHARS ? 1 : 0;
}
