// The leaderboard screen: 13 rows of one of the two boards (0 one player, 1 two players)
// in one of three modes (0 global ranks, 1 around the user, 2 friends), a cursor over the
// rows, paging by 13, and the overlay on a row's player.
//  - Rows come from the leaderboard layer's downloads; leaderboardScreenOnDownload takes
//    the results of operations 1-3 (the screen's result listener calls it; operation 0,
//    the upload, belongs to the results screen).
//  - Persona names arrive as UTF-8 from the store: invalid sequences become U+FFFD, and
//    every cut (31 units for a row, the fitted width on screen) keeps surrogate pairs whole.
//  - Only the entries that become rows are kept (13 at most); a block that cannot be had
//    leaves the rows as placeholders, never a write through a null block.
//  - A click in friends mode opens the overlay only for a row below the friend count.
//  - Asking for a page clears both the ready and the shown flag, so rows that answer
//    before the next tick are still put into the widgets.
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/store/store.h"
#include "ui/event.h"

class ClWidget;
struct LeaderboardResult;

constexpr int32_t LB_ROWS = 13;
constexpr int32_t LB_NAME_UNITS = 32; // 31 units and the terminator
constexpr float LB_NAME_WIDTH = 700.0f;

struct LeaderboardRow {
  int32_t valid; // 1: a real entry
  int64_t rank;
  int64_t score;
  char16_t name[LB_NAME_UNITS];
  uint64_t user;
};

enum LeaderboardMode : int32_t {
  LB_MODE_GLOBAL = 0,
  LB_MODE_AROUND_USER = 1,
  LB_MODE_FRIENDS = 2,
};

extern LeaderboardRow leaderboardRows[LB_ROWS];
// lbBoard lives with the leaderboard client (frontend/leaderboard_client.h).
extern int32_t lbMode;
extern int32_t lbCursor;
extern int64_t lbFirstRank;
extern int64_t lbFriendsOffset;
extern int32_t lbRowsReady;
extern int32_t lbRowsShown;
extern StoreLeaderboardEntry* lbEntries; // heap 4, at most LB_ROWS
extern int32_t lbEntryCount;             // entries held in lbEntries (0 when the download was empty)
extern LeaderboardRow* lbFriendRows;     // heap 4
extern int32_t lbFriendCount;

// Where the own-entry flag of the results screen is kept (null: nowhere).
void leaderboardScreenSetOwnEntryFlag(int32_t* flag);

// The download branches of the screen's result listener (ops 1-3; others ignored).
void leaderboardScreenOnDownload(int32_t op, const LeaderboardResult* result);
// Starts the page's download (see the mode rules); refresh 1 forces the global page.
void leaderboardScreenRequestPage(int32_t refresh);
// Puts the rows into the widgets.
void leaderboardScreenShowRows();
// Frees lbEntries and lbFriendRows (counts 0): the screen's end and the program's.
void leaderboardScreenFreeRows();

// name's UTF-8 bytes as at most 31 UTF-16 units and a terminator into out.
void leaderboardNameFromUtf8(const char* utf8, char16_t out[LB_NAME_UNITS]);
// The name cut to fit width at the widget's "pointSize" (see the top), as its wide
// dynamic text. m = width / pointSize: m <= 0 an empty name, m of 1 or 2 a plain cut,
// else m - 3 units and "...". Without a positive "pointSize" the whole name.
void leaderboardFitName(ClWidget* widget, const char16_t* name, float width);
// Decimal with ',' between groups of three digits after the sign ("-1,234"). Returns the
// length; out holds at least 32 bytes.
int32_t leaderboardGroupedNumber(int64_t value, char* out);

void systemLeaderboardInitialize(ClWidget* self, const UiEventCall* call);
void systemLeaderboardTick(ClWidget* self, const UiEventCall* call);
void systemLeaderboardTerminate(ClWidget* self, const UiEventCall* call);
void systemLeaderboardOnClick(ClWidget* self, const UiEventCall* call);
void systemLeaderboardOnAlt1Click(ClWidget* self, const UiEventCall* call);
// Registered as systemLeaderboardOnLeft and systemLeaderboardOnRight.
void systemLeaderboardOnLeft(ClWidget* self, const UiEventCall* call);
void systemLeaderboardOnUp(ClWidget* self, const UiEventCall* call);
void systemLeaderboardOnDown(ClWidget* self, const UiEventCall* call);
