// The achievement table: the state and display texts of the game's achievements, read
// from the store whenever the user's statistics arrive. The game unlocks nothing and
// stores no statistic; nothing shows the table (a display of achievements reads it).
#pragma once

#include <cstdint>

constexpr int32_t ACHIEVEMENT_NAME_BYTES = 128;
constexpr int32_t ACHIEVEMENT_DESC_BYTES = 256;
constexpr int32_t ACHIEVEMENT_COUNT = 1;

struct AchievementRecord {
  const char* apiName;
  char name[ACHIEVEMENT_NAME_BYTES]; // initially the API name
  char desc[ACHIEVEMENT_DESC_BYTES];
  int32_t hidden;   // 1 when the "hidden" attribute starts with '1'
  int32_t achieved; // 1 when the store reports it achieved
};

// One row, "DUMMY". Keeps its initial texts until statistics arrive.
extern AchievementRecord achievementTable[ACHIEVEMENT_COUNT];

// Reads every row from the store (the user value is ignored): achieved from the
// achievement read (false when the read fails), name and desc from the display
// attributes (a missing one reads as ""), cut to their fields at a character boundary
// and terminated; hidden = the "hidden" attribute starts with '1'. Does nothing without
// the statistics interface.
void steamReadAchievements(int32_t user);
// Replaces the steamReadAchievements row of the achievement listeners (removing one that
// is there, appending it again); when the statistics have arrived, reads at once. 1, or 0
// (nothing done) while the layer is not up.
int32_t steamAddAchievementListener();
// PreLoad's registration: steamRemoveStatsListener; steamReadAchievements (user 0) onto
// the statistics listeners; read once when the statistics have already arrived; then
// steamAddAchievementListener (which reads once more in that case). Nothing while the
// layer is not up.
void steamRegisterAchievementReader();
// Back to the initial texts (tests and a restart of the layer).
void achievementTableReset();
