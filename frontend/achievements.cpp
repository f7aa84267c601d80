// The achievement table. See achievements.h.
#include "frontend/achievements.h"

#include <cstring>

#include "frontend/steam_layer.h"
#include "frontend/steam_layer_internal.h"
#include "platform/store/store.h"

AchievementRecord achievementTable[ACHIEVEMENT_COUNT] = {
    {"DUMMY", "DUMMY", "", 0, 0},
};

namespace {

// Copies text into a field of `size` bytes, terminated. A cut never splits a UTF-8
// sequence: the field's text stays valid for the text layout.
void copyField(char* field, size_t size, const char* text) {
  // When the text is too long, text[n] is the first byte left out. If that is a UTF-8 continuation
  // byte, n steps back to the lead byte. In a 128-byte field, a two-byte character at 126 and 127
  // starts with n = 127, ends with n = 126, and is dropped whole.
  size_t n = std::strlen(text);
  if (n > size - 1) {
    n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(field, text, n);
  field[n] = 0;
}

} // namespace

void steamReadAchievements(int32_t) {
  if (!storeInterfaceAvailable(STORE_INTERFACE_USER_STATS)) return;
  for (AchievementRecord& row : achievementTable) {
    bool achieved = false;
    // The && binds before the ?:, so the row gets 1 just when the read succeeds and reports true.
    // A failed read clears an earlier 1.
    row.achieved = storeGetAchievement(row.apiName, &achieved) && achieved ? 1 : 0;
    copyField(row.name, sizeof row.name, storeGetAchievementDisplayAttribute(row.apiName, "name"));
    copyField(row.desc, sizeof row.desc, storeGetAchievementDisplayAttribute(row.apiName, "desc"));
    row.hidden = storeGetAchievementDisplayAttribute(row.apiName, "hidden")[0] == '1' ? 1 : 0;
  }
}

int32_t steamAddAchievementListener() {
  if (!steamUp) return 0; // no lists without the layer
  // Removing before pushing keeps repeated calls from adding a second row that would read the
  // table twice.
  steamListRemoveLast(&steamAchievementListeners, [](const StatsListener& r) { return r.fn == steamReadAchievements; });
  growArrayPush(&steamAchievementListeners, StatsListener{steamReadAchievements, 0});
  if (steamStatsReceived) steamReadAchievements(0);
  return 1;
}

void steamRegisterAchievementReader() {
  if (!steamUp) return;
  steamRemoveStatsListener();
  steamAddStatsListener(steamReadAchievements, 0);
  if (steamStatsReceived) steamReadAchievements(0);
  steamAddAchievementListener();
}

void achievementTableReset() {
  for (AchievementRecord& row : achievementTable) {
    // apiName is left untouched: it is the key for the store reads and the source of the initial
    // name.
    copyField(row.name, sizeof row.name, row.apiName);
    row.desc[0] = 0;
    row.hidden = 0;
    row.achieved = 0;
  }
}
