/*
 * Shows one page of ranks or friends on named widgets and turns button events into requests to the
 * leaderboard client. A request clears lbRowsReady and lbRowsShown, and while it is open the tick
 * blanks the rows. The answer comes in through leaderboardScreenOnDownload, which fills
 * leaderboardRows or lbFriendRows and sets lbRowsReady; the next tick then draws the page once.
 * Cursor moves inside a page redraw at once from the rows already held. The entry and friend
 * arrays are owned here and must be freed through the helpers that also reset their counts.
 */
#include "frontend/leaderboard_screen.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text.h"
#include "frontend/leaderboard_client.h"
#include "frontend/screen_support.h"
#include "frontend/utf8_lenient.h"
#include "game/session/session.h"
#include "media/input/controllers.h"
#include "media/input/input.h"
#include "ui/widget.h"

LeaderboardRow leaderboardRows[LB_ROWS] = {};
int32_t lbMode = LB_MODE_GLOBAL;
int32_t lbCursor = 0;
// Counted from zero, while the store counts from one: a value of 13 makes the client ask for ranks
// 14 to 26.
int64_t lbFirstRank = 0;
// An index into lbFriendRows. Paging through friends moves only this value and needs no new
// download.
int64_t lbFriendsOffset = 0;
int32_t lbRowsReady = 0;
int32_t lbRowsShown = 0;
StoreLeaderboardEntry* lbEntries = nullptr;
int32_t lbEntryCount = 0;
LeaderboardRow* lbFriendRows = nullptr;
int32_t lbFriendCount = 0;

namespace {

// Borrowed from the caller and null until set. The code here only ever writes 1 through it;
// clearing it is left to the owner.
int32_t* g_ownEntryFlag = nullptr;

constexpr uint32_t kCursorColour = 0xFFFFEF40u;
constexpr uint32_t kRowColour = 0xFFFFFFFFu;

ClWidget* rowWidget(const char* prefix, int32_t row) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%d", prefix, static_cast<int>(row));
  return uiFindWidget(name);
}

// With valid at 0 the row is drawn with the unused texts and a click on it opens nothing. The
// dashes fill the name up to its last unit, which holds the terminator.
void placeholderRow(LeaderboardRow* row, int32_t index) {
  row->valid = 0;
  row->score = 0;
  row->rank = lbFirstRank + index;
  for (int32_t i = 0; i < LB_NAME_UNITS - 1; ++i) row->name[i] = u'-';
  row->name[LB_NAME_UNITS - 1] = 0;
  row->user = 0;
}

void placeholdersFrom(int32_t first) {
  for (int32_t i = first; i < LB_ROWS; ++i) placeholderRow(&leaderboardRows[i], i);
}

// Pointer and count change together, because a press of down reads lbEntryCount to learn whether
// the last ranks answer held anything.
void freeEntries() {
  heapFree(HEAP_SYSTEM_SLOW, lbEntries);
  lbEntries = nullptr;
  lbEntryCount = 0;
}

void freeFriends() {
  heapFree(HEAP_SYSTEM_SLOW, lbFriendRows);
  lbFriendRows = nullptr;
  lbFriendCount = 0;
}

// The name is converted into the row straight away, so drawing and redrawing need no further store
// calls.
void rowFromEntry(const StoreLeaderboardEntry& entry, LeaderboardRow* row) {
  row->valid = 1;
  row->rank = entry.globalRank;
  row->score = entry.score;
  leaderboardNameFromUtf8(storeGetFriendPersonaName(entry.user), row->name);
  row->user = entry.user;
}

void onRanks(int32_t op, const StoreDownloadResult& download, int32_t failed) {
  freeEntries();
  const int32_t count = failed ? 0 : download.count;
  // leaderboardRows has LB_ROWS slots, so a longer answer is cut to that.
  const int32_t kept = count < LB_ROWS ? count : LB_ROWS;
  if (kept >= 1) {
    lbEntries = static_cast<StoreLeaderboardEntry*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(StoreLeaderboardEntry) * kept));
  }
  // A failed answer, an empty one and a refused allocation end the same way: the page counts as
  // ready with unused rows only, so the tick stops waiting for it.
  if (kept < 1 || !lbEntries) {
    placeholdersFrom(0);
    if (op == LEADERBOARD_OP_AROUND_USER) lbFirstRank = 0;
    lbRowsReady = 1;
    return;
  }
  lbEntryCount = kept;
  const uint64_t me = storeGetUserId();
  int32_t rows = 0;
  for (int32_t i = 0; i < kept; ++i) {
    StoreLeaderboardEntry& entry = lbEntries[i];
    std::memset(&entry, 0, sizeof entry);
    // The first entry that cannot be read ends the page. If index 5 fails, rows stays at 5 and
    // placeholders fill the page from index 5 on.
    if (!storeGetDownloadedLeaderboardEntry(download.entries, i, &entry, nullptr, 0)) break;
    // The user's surroundings start at a rank known only from the answer. A first entry of rank 40
    // gives 39, and paging up or down continues from there.
    if (op == LEADERBOARD_OP_AROUND_USER && i == 0) lbFirstRank = static_cast<int64_t>(entry.globalRank) - 1;
    // An id of 0 is not taken as a user, so a zeroed entry cannot match it.
    if (entry.user == me && me != 0 && g_ownEntryFlag) *g_ownEntryFlag = 1;
    rowFromEntry(entry, &leaderboardRows[i]);
    rows = i + 1;
  }
  placeholdersFrom(rows);
  lbRowsReady = 1;
}

void onFriends(const StoreDownloadResult& download, int32_t failed) {
  freeEntries();
  freeFriends();
  const int32_t count = failed ? 0 : download.count;
  if (count > 0) {
    // The whole friends list is kept, not just one page, since paging through it happens locally.
    lbFriendRows = static_cast<LeaderboardRow*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(LeaderboardRow) * count));
  }
  if (count <= 0 || !lbFriendRows) {
    placeholdersFrom(0);
    lbRowsReady = 1;
    return;
  }
  // An entry that cannot be read leaves its slot zeroed, so valid stays 0 and a click on that slot
  // does nothing.
  std::memset(lbFriendRows, 0, sizeof(LeaderboardRow) * count);
  lbFriendCount = count;
  for (int32_t i = 0; i < count; ++i) {
    StoreLeaderboardEntry entry{};
    if (storeGetDownloadedLeaderboardEntry(download.entries, i, &entry, nullptr, 0)) rowFromEntry(entry, &lbFriendRows[i]);
  }
  lbRowsReady = 1;
}

// A page asked for is not shown yet, even when its answer comes before the next tick.
void awaitRows() {
  lbRowsReady = 0;
  lbRowsShown = 0;
}

void globalPage() {
  awaitRows();
  leaderboardDownloadFromRank(lbFirstRank);
}

void setCaption(const char* widgetName, const char* format, int32_t value) {
  if (ClWidget* widget = uiFindWidget(widgetName)) widget->setLocalizedId(format, static_cast<int>(value));
}

// Draws one line, with a null row meaning an unused one. Each widget is looked up by prefix and
// index, so "LB_rank_" and 3 give "LB_rank_3"; a widget that is not found is skipped.
void showRow(int32_t i, const LeaderboardRow* row) {
  ClWidget* rank = rowWidget("LB_rank_", i);
  ClWidget* name = rowWidget("LB_displayName_", i);
  ClWidget* score = rowWidget("LB_score_", i);
  char text[32];
  if (row) {
    std::snprintf(text, sizeof text, "%" PRId64, row->rank);
    if (rank) {
      rank->setHash("localizedID", 0);
      rank->setDynamicText(text);
    }
    if (name) {
      name->setHash("localizedID", 0);
      leaderboardFitName(name, row->name, LB_NAME_WIDTH);
    }
    if (score) {
      leaderboardGroupedNumber(row->score, text);
      score->setHash("localizedID", 0);
      score->setDynamicText(text);
    }
  } else {
    if (rank) {
      rank->setHashOfText("localizedID", "leaderboard_line_rank_unused");
      rank->setDynamicText("");
    }
    if (name) {
      name->setHashOfText("localizedID", "leaderboard_line_displayName_unused");
      name->setDynamicUnicodeText(u"");
    }
    if (score) {
      score->setHashOfText("localizedID", "leaderboard_line_score_unused");
      score->setDynamicText("");
    }
  }
  const int32_t onCursor = i == lbCursor ? 1 : 0;
  if (ClWidget* cursor = rowWidget("LB_cursor_", i)) {
    if (cursor->visible != onCursor) cursor->setVisible(onCursor);
    // The children are set on every draw, even when the cursor widget itself already has the right
    // visibility.
    for (int32_t c = 0; c < cursor->children.count; ++c) cursor->children.items[c]->setVisibleRecursively(onCursor);
  }
  ClWidget* hash = rowWidget("LB_hash_", i);
  for (ClWidget* widget : {hash, rank, name, score}) {
    if (!widget) continue;
    widget->textureColour.setNow(onCursor ? kCursorColour : kRowColour);
    widget->setFlagByHash(nameHash("yellow"), onCursor);
  }
  if (hash) hash->setVisible(0);
}

// Runs on each tick while a page is awaited, so the old page does not stay on screen. The cursor
// marks are hidden as well until showRow sets them again.
void blankRows() {
  for (int32_t i = 0; i < LB_ROWS; ++i) {
    ClWidget* rank = rowWidget("LB_rank_", i);
    ClWidget* name = rowWidget("LB_displayName_", i);
    ClWidget* score = rowWidget("LB_score_", i);
    ClWidget* hash = rowWidget("LB_hash_", i);
    for (ClWidget* widget : {rank, score}) {
      if (!widget) continue;
      widget->setHash("localizedID", 0);
      widget->setDynamicText("");
    }
    if (name) {
      name->setHash("localizedID", 0);
      name->setDynamicUnicodeText(u"");
    }
    if (ClWidget* cursor = rowWidget("LB_cursor_", i)) cursor->setVisibleRecursively(0);
    for (ClWidget* widget : {hash, rank, name, score}) {
      if (widget) widget->textureColour.setNow(kRowColour);
    }
    if (hash) hash->setVisible(0);
  }
  lbRowsShown = 0;
}

// Mode resets shared by the mode and board changes.
void resetsForMode() {
  // The mode around the user resets nothing: its answer sets lbFirstRank, and the cursor stays on
  // its line.
  if (lbMode == LB_MODE_GLOBAL) {
    lbFirstRank = 0;
    lbCursor = 0;
  } else if (lbMode == LB_MODE_FRIENDS) {
    lbFriendsOffset = 0;
    lbCursor = 0;
  }
}

// Index past the last unit that may end a cut of at most `units` units of text: one less
// when the cut would separate a high surrogate from its low one.
size_t cutAt(const char16_t* text, size_t length, size_t units) {
  if (units >= length) return length;
  // For a text of two letters and one surrogate pair, a cut at 3 units would end on the high half,
  // so 2 is returned and the pair is dropped whole.
  if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) return units - 1;
  return units;
}

} // namespace

void leaderboardScreenSetOwnEntryFlag(int32_t* flag) { g_ownEntryFlag = flag; }

void leaderboardNameFromUtf8(const char* utf8, char16_t out[LB_NAME_UNITS]) {
  // A null name is treated as an empty one.
  const char* text = utf8 ? utf8 : "";
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* end = p + std::strlen(text);
  uint32_t n = 0;
  while (p < end) {
    // Moves p past what it read, which is what ends the loop.
    const uint32_t cp = utf8NextLenient(p, end);
    if (n + (cp >= 0x10000 ? 2 : 1) > LB_NAME_UNITS - 1) break; // a pair is never cut
    utf16Put(out, n, cp);
  }
  out[n] = 0;
}

// Takes one unit to be as wide as the point size. At width 200 and point size 20, 10 units fit: a
// name of 14 units becomes its first 7 and three dots, while one of 10 stays whole. A point size
// of 0 or less turns the fitting off and leaves only the buffer's limit.
void leaderboardFitName(ClWidget* widget, const char16_t* name, float width) {
  if (!widget) return;
  const int32_t pointSize = widget->getInt("pointSize");
  char16_t fitted[WIDGET_WIDE_TEXT_UNITS];
  const size_t length = wideLength(name);
  size_t keep = length < WIDGET_WIDE_TEXT_UNITS - 1 ? length : WIDGET_WIDE_TEXT_UNITS - 1;
  keep = cutAt(name, length, keep);
  bool dots = false;
  if (pointSize > 0) {
    const int32_t m = static_cast<int32_t>(width / static_cast<float>(pointSize));
    if (m <= 0) {
      keep = 0;
    } else if (length > static_cast<size_t>(m)) {
      // With room for fewer than 3 units the dots would not fit, so the name is simply cut.
      dots = m >= 3;
      keep = cutAt(name, length, dots ? static_cast<size_t>(m - 3) : static_cast<size_t>(m));
    }
  }
  if (keep) std::memcpy(fitted, name, keep * sizeof(char16_t));
  size_t n = keep;
  if (dots) {
    for (int32_t i = 0; i < 3; ++i) fitted[n++] = u'.';
  }
  fitted[n] = 0;
  widget->setDynamicUnicodeText(fitted);
}

int32_t leaderboardGroupedNumber(int64_t value, char* out) {
  char digits[24];
  // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude 9223372036854775808
  // does not fit in int64_t.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::snprintf(digits, sizeof digits, "%" PRIu64, magnitude);
  char* at = out;
  if (value < 0) *at++ = '-';
  const int32_t grouped = textGroupDigits(digits, at);
  return grouped + (value < 0 ? 1 : 0);
}

// Both kinds of rank download fill the same page, while friends go to their own list. Uploads are
// ignored here, and so is a null result.
void leaderboardScreenOnDownload(int32_t op, const LeaderboardResult* result) {
  if (!result) return;
  switch (op) {
  case LEADERBOARD_OP_GLOBAL:
  case LEADERBOARD_OP_AROUND_USER: onRanks(op, result->download, result->failed); break;
  case LEADERBOARD_OP_FRIENDS: onFriends(result->download, result->failed); break;
  default: break;
  }
}

// A nonzero refresh asks for global ranks from lbFirstRank whatever the mode. In friends mode the
// old list is freed before the request goes out, so no row can be drawn from it meanwhile.
void leaderboardScreenRequestPage(int32_t refresh) {
  awaitRows();
  if (refresh || lbMode == LB_MODE_GLOBAL) {
    leaderboardDownloadFromRank(lbFirstRank);
  } else if (lbMode == LB_MODE_AROUND_USER) {
    leaderboardDownloadAroundUserOnce(lbBoard, 6, 6);
  } else {
    lbFriendsOffset = 0;
    freeFriends();
    leaderboardDownloadFriendsOnce(lbBoard);
  }
}

void leaderboardScreenShowRows() {
  for (int32_t i = 0; i < LB_ROWS; ++i) {
    const LeaderboardRow* row = nullptr;
    if (lbMode == LB_MODE_FRIENDS) {
      const int64_t a = lbFriendsOffset + i;
      if (lbFriendRows && a < lbFriendCount) row = &lbFriendRows[a];
    } else if (leaderboardRows[i].valid) {
      row = &leaderboardRows[i];
    }
    showRow(i, row);
  }
}

void leaderboardScreenFreeRows() {
  freeEntries();
  freeFriends();
}

// lbMode and lbBoard are not reset, so the screen opens with the values they last had, and both
// captions are set to match them.
void systemLeaderboardInitialize(ClWidget*, const UiEventCall*) {
  steamInputActivateActionSet(INPUT_ACTION_SET_LEADERBOARD);
  std::memset(leaderboardRows, 0, sizeof leaderboardRows);
  lbRowsReady = 0;
  lbRowsShown = 0;
  lbEntryCount = 0;
  lbFirstRank = 0;
  lbCursor = 0;
  placeholdersFrom(0);
  setCaption("LB_name", "leaderboard_name_%d", lbBoard);
  setCaption("LB_mode", "leaderboard_mode_%d", lbMode);
  leaderboardScreenRequestPage(0);
  inputHoldOffFrames = 2;
}

void systemLeaderboardTick(ClWidget*, const UiEventCall*) {
  if (!storeLoggedOn()) screenSwitch("LeaderboardsOffline");
  // Once a page has been drawn the tick leaves the widgets alone until a new request clears the
  // flags.
  if (lbRowsReady) {
    if (!lbRowsShown) leaderboardScreenShowRows();
    lbRowsShown = 1;
    return;
  }
  if (inputActionPressed(ACTION_CANCEL) && debounceFrames() == 0) {
    screenSound("UISelect");
    screenSwitch("MainMenu");
  }
  blankRows();
}

void systemLeaderboardTerminate(ClWidget*, const UiEventCall*) {
  steamInputActivateActionSet(INPUT_ACTION_SET_MENU);
  leaderboardScreenFreeRows();
}

// Opens the store's overlay for the user on the cursor line. The valid test keeps a placeholder,
// whose user id is 0, from being passed on; the sound plays either way.
void systemLeaderboardOnClick(ClWidget*, const UiEventCall*) {
  if (lbMode == LB_MODE_FRIENDS) {
    const int64_t a = lbFriendsOffset + lbCursor;
    if (lbFriendRows && a >= 0 && a < lbFriendCount && lbFriendRows[a].valid) {
      storeActivateGameOverlayToUser("steamid", lbFriendRows[a].user);
    }
  } else if (lbCursor >= 0 && lbCursor < LB_ROWS && leaderboardRows[lbCursor].valid) {
    storeActivateGameOverlayToUser("steamid", leaderboardRows[lbCursor].user);
  }
  screenSound("UISelect");
}

// Steps through the three modes and wraps round. The resets come before the request because a
// global page is asked for from lbFirstRank.
void systemLeaderboardOnAlt1Click(ClWidget*, const UiEventCall*) {
  lbMode = (lbMode + 1) % 3;
  setCaption("LB_mode", "leaderboard_mode_%d", lbMode);
  resetsForMode();
  screenSound("UIMove");
  leaderboardScreenRequestPage(0);
}

void systemLeaderboardOnLeft(ClWidget*, const UiEventCall*) {
  // Switches between boards 0 and 1, so lbBoard has to be one of the two beforehand.
  lbBoard = 1 - lbBoard;
  setCaption("LB_name", "leaderboard_name_%d", lbBoard);
  resetsForMode();
  screenSound("UIMove");
  leaderboardScreenRequestPage(0);
}

void systemLeaderboardOnUp(ClWidget*, const UiEventCall*) {
  if (lbCursor > 0) {
    --lbCursor;
    leaderboardScreenShowRows();
    screenSound("UIMove");
    return;
  }
  if (lbMode == LB_MODE_FRIENDS) {
    // A full page back puts the cursor on the last line, next to the row it came from. From an
    // offset smaller than a page the list goes to 0 with the cursor on top; at 0 there is only the
    // cancel sound.
    if (lbFriendsOffset >= LB_ROWS) {
      lbFriendsOffset -= LB_ROWS;
      lbCursor = LB_ROWS - 1;
    } else if (lbFriendsOffset > 0) {
      lbFriendsOffset = 0;
      lbCursor = 0;
    } else {
      screenSound("UICancel");
      return;
    }
    leaderboardScreenShowRows();
    screenSound("UIMove");
    return;
  }
  if (lbFirstRank >= LB_ROWS) {
    lbFirstRank -= LB_ROWS;
    lbCursor = LB_ROWS - 1;
    globalPage();
  } else if (lbFirstRank > 0) {
    lbFirstRank = 0;
    lbCursor = 0;
    // The 1 matters in the mode around the user: without it the request would fetch the user's
    // surroundings again instead of the first ranks.
    leaderboardScreenRequestPage(1);
  } else {
    screenSound("UICancel");
    return;
  }
  screenSound("UIMove");
}

void systemLeaderboardOnDown(ClWidget*, const UiEventCall*) {
  if (lbCursor < LB_ROWS - 1) {
    ++lbCursor;
    leaderboardScreenShowRows();
    screenSound("UIMove");
    return;
  }
  // Set for the new page in advance; the branches that refuse to move put the cursor back on the
  // last line.
  lbCursor = 0;
  if (lbMode == LB_MODE_FRIENDS) {
    if (lbFriendCount == 0 || (lbFriendsOffset + LB_ROWS) / LB_ROWS > lbFriendCount / LB_ROWS + 1) {
      lbCursor = LB_ROWS - 1;
      screenSound("UICancel");
      return;
    }
    lbFriendsOffset += LB_ROWS;
    leaderboardScreenShowRows();
    screenSound("UIMove");
    return;
  }
  // No entries are held from the last ranks answer, so there is nothing to page on from and
  // lbFirstRank stays put.
  if (lbEntryCount == 0) {
    lbCursor = LB_ROWS - 1;
    screenSound("UICancel");
    return;
  }
  lbFirstRank += LB_ROWS;
  // Pages are fetched as global ranks even in the mode around the user, starting after the page
  // that was shown.
  globalPage();
  screenSound("UIMove");
}
