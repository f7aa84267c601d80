// Grid navigation: a table of moves (ties, overrides, origins outside the table, exits,
// sounds), the collection of the table, the first grid child, exclusivity, forwarding
// chains, and the button look for every state.
//
// Cases still wanted: a grid whose table is rebuilt by a focus callback during a move.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ui/ui_audio_fixture.h"
#include "ui/grid.h"

namespace {

using uitest::AudioUiTest;
using uitest::Lines;
using uitest::take;

// Generates layouts as text from table rows, loads them through the audio fixture, fires direction
// events and checks where the focus lands and which sounds start. In the generated grids a button
// forwards its direction event to G, whose handler picks a cell, moves the focus and plays the
// sound, or fires an exit event when there is no target. Other tests inspect the collected table
// directly, and a second value table covers the button look. The names here are indexed by the
// grid direction constants, so their order must match.
const char* const kDirectionNames[] = {"Left", "Right", "Down", "Up"};

// The numbers are the column and the row, written in that order as gridPos. The text in extra is
// pasted in as it stands, so it needs its own six-space indent and a closing newline.
struct Button {
  const char* name;
  int c, r;
  const char* extra = ""; // more value lines
};

// Grid G under GRoot with the buttons as children, every direction forwarded to G and
// handled there. registerTable false leaves G without a table.
std::string gridText(const std::vector<Button>& buttons, bool registerTable, const char* handlerArgs) {
  std::string t = "widget GRoot\n  widget G\n";
  // The table is collected during onLoad, so it exists before a test fires its first move.
  if (registerTable) t += "    event onLoad\n      call systemGridRegisterChildren\n";
  for (const char* d : kDirectionNames) {
    // handlerArgs follows the callback name directly and must bring its own leading space: " 0"
    // gives "systemGridHandleRight 0".
    t += std::string("    event on") + d + "\n      call systemGridHandle" + d + handlerArgs + "\n";
    t += std::string("    event onExit") + d + "\n";
  }
  for (const Button& b : buttons) {
    t += std::string("    widget ") + b.name + "\n";
    t += "      intpair gridPos " + std::to_string(b.c) + " " + std::to_string(b.r) + "\n";
    t += b.extra;
    // The forwarding makes the button the source of the move; the grid handler starts from the
    // button's cell and not from G.
    for (const char* d : kDirectionNames) t += std::string("      event on") + d + "\n        call systemForwardEventToParent\n";
    t += "      event onFocus\n";
  }
  return t;
}

// One move and its expected result. An empty sounds list means that the move must be silent. The
// last two members have defaults, so a row names them only when it changes the table or the sound
// flag.
struct MoveRow {
  const char* name;
  std::vector<Button> buttons;
  const char* from; // focused for any source; fires the direction event
  int direction;
  const char* focusAfter;
  const char* exitEvent; // fired on G, or ""
  std::vector<std::string> sounds;
  bool registerTable = true;
  const char* handlerArgs = "";
};

const std::vector<std::string> kMove = {"event:/UIMove"};

// Straightness outweighs distance in the search. In LeftPrefersTheStraighterCell, C is at 3,1: A
// at 2,0 is one column away and one row off, P at 1,0 is two columns away and one row off, and P
// wins. In UpPrefersTheStraighterCell, U2 lies three rows straight up and beats the diagonal
// neighbour U1. Equal scores go to the nearer cell or, going down, to the lower column.
const MoveRow kMoves[] = {
    {"RightTakesTheNearerOfTwoEqualScores", {{"C", 0, 0}, {"B1", 1, 0}, {"B2", 2, 0}}, "C", UI_GRID_RIGHT, "B1", "", kMove},
    {"DownTakesTheLowerColumnOfTwoEqualScores", {{"C", 1, 0}, {"L", 0, 1}, {"R", 2, 1}}, "C", UI_GRID_DOWN, "L", "", kMove},
    {"LeftPrefersTheStraighterCell", {{"C", 3, 1}, {"A", 2, 0}, {"B", 2, 2}, {"P", 1, 0}, {"Q", 1, 2}}, "C", UI_GRID_LEFT,
     "P", "", kMove},
    {"UpPrefersTheStraighterCell", {{"C", 1, 3}, {"U1", 0, 2}, {"U2", 1, 0}}, "C", UI_GRID_UP, "U2", "", kMove},
    {"LeftFromColumnZeroExitsSilently", {{"C", 0, 0}, {"B", 1, 0}}, "C", UI_GRID_LEFT, "C", "G.onExitLeft", {}},
    {"DisabledCellsAreSkipped", {{"C", 0, 0}, {"D", 1, 0, "      flag gridDisabled 1\n"}, {"E", 2, 0}}, "C", UI_GRID_RIGHT,
     "E", "", kMove},
    {"UsableOverrideIsTakenDirectly", {{"C", 0, 0, "      intpair gridOverrideDown 2 2\n"}, {"B", 0, 1}, {"T", 2, 2}}, "C",
     UI_GRID_DOWN, "T", "", kMove},
    // From C's own cell the search would take B; from the override's cell it takes N.
    {"OverrideOfADisabledButtonSearchesFromItsCell",
     {{"C", 0, 0, "      intpair gridOverrideRight 2 0\n"}, {"B", 1, 0}, {"D", 2, 0, "      flag gridDisabled 1\n"}, {"N", 3, 0}},
     "C", UI_GRID_RIGHT, "N", "", kMove},
    {"OriginOutsideTheTableDoesNotMove", {{"C", 40, 3}, {"B", 1, 3}}, "C", UI_GRID_RIGHT, "C", "G.onExitRight", {}},
    {"OverrideOutsideTheTableIsUnusable", {{"C", 0, 0, "      intpair gridOverrideRight 99 99\n"}, {"B", 1, 0}}, "C",
     UI_GRID_RIGHT, "C", "G.onExitRight", {}},
    {"OverrideFarOutsideDownDoesNotMove", {{"C", 0, 0, "      intpair gridOverrideDown 99 99\n"}, {"B", 0, 1}}, "C",
     UI_GRID_DOWN, "C", "G.onExitDown", {}},
    {"GridWithoutATableExits", {{"C", 0, 0}, {"B", 1, 0}}, "C", UI_GRID_RIGHT, "C", "G.onExitRight", {}, false},
    {"ButtonWithoutACellStartsFromTheGridsLastCell", {{"C", -1, -1}, {"B", 0, 0}}, "C", UI_GRID_RIGHT, "B", "", kMove},
    {"EventNameChoosesTheSound", {{"C", 0, 0}, {"B", 1, 0, "      text gridMoveEventName \"OtherMove\"\n"}}, "C",
     UI_GRID_RIGHT, "B", "", {"event:/OtherMove"}},
    {"CueNameAlonePlaysNoEvent", {{"C", 0, 0}, {"B", 1, 0, "      text gridMoveCueName \"UIMove\"\n"}}, "C", UI_GRID_RIGHT, "B",
     "", {}},
    {"IntSoundFlagZeroIsSilent", {{"C", 0, 0}, {"B", 1, 0}}, "C", UI_GRID_RIGHT, "B", "", {}, true, " 0"},
    {"FloatSoundFlagAboveZeroSounds", {{"C", 0, 0}, {"B", 1, 0}}, "C", UI_GRID_RIGHT, "B", "", kMove, true, " 0.5"},
    {"TextSoundFlagKeepsTheSound", {{"C", 0, 0}, {"B", 1, 0}}, "C", UI_GRID_RIGHT, "B", "", kMove, true, " \"off\""},
};

class GridMove : public AudioUiTest, public testing::WithParamInterface<MoveRow> {};

TEST_P(GridMove, MovesAsTheRowSays) {
  const MoveRow& row = GetParam();
  loadText("Grid", gridText(row.buttons, row.registerTable, row.handlerArgs));
  w("GRoot")->setVisibleRecursively(1);
  uiSetFocus(w(row.from), UI_SOURCE_ANY);
  // The result is thrown away on purpose: it drops what loading and focusing recorded, so the
  // later take() holds the move alone.
  take();
  w(row.from)->fireEventByName((std::string("on") + kDirectionNames[row.direction]).c_str());
  const Lines lines = take();
  EXPECT_EQ(focus(), row.focusAfter);
  const bool exited = std::find(lines.begin(), lines.end(), std::string(row.exitEvent)) != lines.end();
  // Recorded lines have the form "G.onExitLeft", the widget and then the event. Such a line is
  // expected exactly when the row names one.
  EXPECT_EQ(exited, row.exitEvent[0] != 0) << "exit event " << row.exitEvent;
  EXPECT_EQ(startedSounds(), row.sounds);
  // Forwarding pushes entries while the event travels up to G; they must all be popped once the
  // event returns, also when the move fails.
  EXPECT_EQ(uiForwardingStackCount(), 0);
}

// The row name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Table, GridMove, testing::ValuesIn(kMoves),
                         [](const testing::TestParamInfo<MoveRow>& row) { return std::string(row.param.name); });

class Grid : public AudioUiTest {};

TEST_F(Grid, CollectionSkipsCellsOutsideTheTableAndLaterWidgetsReplaceEarlierOnes) {
  // X has a negative row and Far lies one column past the last, so neither gets a cell. First and
  // Second share 2,2.
  loadText("Grid", gridText({{"X", 3, -1}, {"Y", 1, 1}, {"Far", 32, 0}, {"First", 2, 2}, {"Second", 2, 2}}, true, ""));
  const UiGridTable* table = w("G")->gridTable;
  ASSERT_NE(table, nullptr);
  // The count is the highest collected column plus one, 2 + 1. X does not raise it to 4 although
  // its own column, 3, is valid.
  EXPECT_EQ(table->columnCount, 3);
  EXPECT_EQ(table->rowCount, 3);
  EXPECT_EQ(table->cells[1][1], w("Y"));
  EXPECT_EQ(table->cells[2][2], w("Second"));
  // The scan covers the full array and not just the counted 3 by 3 part, so a widget stored beyond
  // the counts is found too.
  for (int c = 0; c < UI_GRID_SIDE; ++c) {
    for (int r = 0; r < UI_GRID_SIDE; ++r) {
      if (table->cells[c][r] == w("X") || table->cells[c][r] == w("Far")) ADD_FAILURE() << c << "," << r;
    }
  }
}

TEST_F(Grid, FirstGridChildSkipsHalfPositionsAndInvisibleOrDisabledWidgets) {
  // Children are tried in layout order, not by cell: X lacks a valid row and Off is disabled, so Y
  // at 1,1 comes before Z at 0,1.
  loadText("Grid", gridText({{"X", 3, -1}, {"Off", 0, 0, "      flag disabled 1\n"}, {"Y", 1, 1}, {"Z", 0, 1}}, true, ""));
  w("GRoot")->setVisibleRecursively(1);
  EXPECT_EQ(w("G")->findFirstGridChild(), w("Y"));
  w("Y")->setVisible(0);
  EXPECT_EQ(w("G")->findFirstGridChild(), w("Z"));
}

TEST_F(Grid, EmptyGridIsOneByOne) {
  loadText("Grid", gridText({}, true, ""));
  ASSERT_NE(w("G")->gridTable, nullptr);
  // A grid without buttons still gets a table, and its counts start at 1, not 0.
  EXPECT_EQ(w("G")->gridTable->columnCount, 1);
  EXPECT_EQ(w("G")->gridTable->rowCount, 1);
}

TEST_F(Grid, MoveWithoutAForwarderFocusesTheFirstGridChildAndRemembersItsCell) {
  loadText("Grid", gridText({{"A", 1, 2}, {"B", 0, 0}}, true, ""));
  // The first grid child search skips invisible widgets, so without this call the move would find
  // nothing to focus.
  w("GRoot")->setVisibleRecursively(1);
  // Fired on G itself, so there is no forwarding button whose cell could be the origin. The move
  // then takes the first grid child, A, although B sits at 0,0.
  w("G")->fireEventByName("onDown");
  EXPECT_EQ(focus(), "A");
  EXPECT_EQ(uiFocusEntryAt(0)->inputSource, UI_SOURCE_ANY);
  // The grid remembers the cell it moved to. A later move from a button without a cell starts
  // there.
  EXPECT_EQ(w("G")->lastGridColumn, 1);
  EXPECT_EQ(w("G")->lastGridRow, 2);
  EXPECT_EQ(startedSounds(), kMove);
}

TEST_F(Grid, MoveKeepsTheForwardersInputSource) {
  loadText("Grid", gridText({{"C", 0, 0}, {"B", 1, 0}}, true, ""));
  w("GRoot")->setVisibleRecursively(1);
  // The focus belongs to source 5 here, so the move has to look up the forwarding button's entry
  // and keep its source instead of falling back to UI_SOURCE_ANY.
  uiSetFocus(w("C"), 5);
  w("C")->fireEventByName("onRight");
  ASSERT_EQ(uiFocusFor(5), w("B"));
  EXPECT_EQ(uiFocusEntryAt(0)->inputSource, 5);
  EXPECT_EQ(w("G")->lastGridColumn, 1);
  EXPECT_EQ(w("G")->lastGridRow, 0);
}

TEST_F(Grid, ExclusiveClickableListKeepsMovesInsideIt) {
  loadText("Grid", gridText({{"C", 0, 0}, {"B1", 1, 0}, {"B2", 2, 0}}, true, ""));
  w("GRoot")->setVisibleRecursively(1);
  uiExclusiveClickableAdd(w("C"));
  // B1 is left off the list. With the same three cells and no list the move would stop at B1; here
  // it passes over it to B2.
  uiExclusiveClickableAdd(w("B2"));
  uiSetFocus(w("C"), UI_SOURCE_ANY);
  w("C")->fireEventByName("onRight");
  EXPECT_EQ(focus(), "B2");
}

TEST_F(Grid, PointerExclusiveLimitsTheTableToItsSubtree) {
  // This layout has no onLoad event, so the test registers the children by hand each time it has
  // changed the exclusive widget.
  loadText("Grid", R"(widget GRoot
  widget G
    widget Outside
      intpair gridPos 0 0
    widget Panel
      widget Inside
        intpair gridPos 1 0
)");
  uiPointerExclusive = w("Panel");
  ASSERT_EQ(uiGridRegisterChildren(w("G")), 1);
  EXPECT_EQ(w("G")->gridTable->cells[0][0], nullptr);
  EXPECT_EQ(w("G")->gridTable->cells[1][0], w("Inside"));
  uiPointerExclusive = w("Inside"); // its own cell is not below it
  // Registering again rebuilds the table from nothing: the cell that held Inside a moment ago is
  // empty now.
  ASSERT_EQ(uiGridRegisterChildren(w("G")), 1);
  EXPECT_EQ(w("G")->gridTable->cells[1][0], nullptr);
}

// button -> panel -> grid: the grid moves the focused button, element 0 of the
// forwarding stack, not the panel on its top.
TEST_F(Grid, NestedForwardingMovesTheFocusedButton) {
  // P1 and P2 are grandchildren of G, so this also shows that the collection goes below the direct
  // children. Neither panel has a gridPos, so neither takes a cell.
  loadText("Grid", R"(widget GRoot
  widget G
    event onLoad
      call systemGridRegisterChildren
    event onRight
      call systemGridHandleRight
    widget Panel
      event onRight
        call systemForwardEventToParent
      widget P1
        intpair gridPos 0 0
        event onRight
          call systemForwardEventToParent
    widget Panel2
      widget P2
        intpair gridPos 1 0
)");
  w("GRoot")->setVisibleRecursively(1);
  // A source other than UI_SOURCE_ANY lets the check below tell whether the button's own focus
  // entry was the one moved.
  uiSetFocus(w("P1"), 2);
  w("P1")->fireEventByName("onRight");
  EXPECT_EQ(uiFocusFor(2), w("P2"));
  EXPECT_EQ(uiFocusEntryAt(0)->inputSource, 2) << "the button's entry, found through element 0";
  EXPECT_EQ(uiForwardingStackCount(), 0);
}

TEST_F(Grid, FullTableMoveScansEveryCell) {
  std::vector<Button> buttons;
  std::vector<std::string> names;
  names.reserve(UI_GRID_SIDE * UI_GRID_SIDE);
  for (int c = 0; c < UI_GRID_SIDE; ++c) {
    for (int r = 0; r < UI_GRID_SIDE; ++r) {
      // Built in steps: g++ 12 misreports a literal + std::string here.
      std::string name = "N";
      name += std::to_string(c);
      name += '_';
      name += std::to_string(r);
      names.push_back(name);
    }
  }
  // The buttons keep raw pointers into names, so they are made in a second pass, when names no
  // longer grows. A reallocation would move the strings and could leave those pointers dangling.
  for (int c = 0; c < UI_GRID_SIDE; ++c) {
    // The index repeats the order of the first loop: column 2, row 5 is at 2 * UI_GRID_SIDE + 5.
    for (int r = 0; r < UI_GRID_SIDE; ++r) buttons.push_back({names[static_cast<size_t>(c * UI_GRID_SIDE + r)].c_str(), c, r});
  }
  loadText("Grid", gridText(buttons, true, ""));
  w("GRoot")->setVisibleRecursively(1);
  // The start is the last cell of a full table. Up and then left each have a straight neighbour
  // one step away, which must win over all the other candidates.
  uiSetFocus(w("N31_31"), UI_SOURCE_ANY);
  w("N31_31")->fireEventByName("onUp");
  EXPECT_EQ(focus(), "N31_30");
  w("N31_30")->fireEventByName("onLeft");
  EXPECT_EQ(focus(), "N30_30");
}

// [Button look]

struct LookRow {
  const char* name;
  int rollover, on, disabled, transitionDone;
  // Extra value lines placed before the shared ones, each with its own indent and newline.
  const char* extra;
  const char* omit; // a value name whose line is left out
  const char* texture;
  const char* shader;
  const char* textShader;
  int textureLayer, textLayer;
  uint32_t textureColour, textColour; // targets
  // False means that the targets are set but the shown colour has yet to move towards them.
  bool atOnce;                         // the colours show now (no fade runs)
  int overlay;
};

// The shared values give an out time but no in time, so a rollover row switches at once unless it
// adds buttonRolloverInTime, while the plain on and off rows fade. Disabled or mid-transition
// buttons skip that fade. The overlay row keeps the rollover text layer, 21, but draws its texture
// on layer 10 instead of 20.
const LookRow kLooks[] = {
    {"RolloverOnAtOnceWithoutAnInTime", 1, 1, 0, 1, "", "", "roOn", "shRoOn", "tsRoOn", 20, 21, 0xFF000007u, 0xFF000008u, true, 0},
    {"RolloverOffAtOnceWithoutAnInTime", 1, 0, 0, 1, "", "", "ro", "shRo", "tsRo", 20, 21, 0xFF000005u, 0xFF000006u, true, 0},
    {"RolloverIgnoresDisabled", 1, 0, 1, 1, "", "", "ro", "shRo", "tsRo", 20, 21, 0xFF000005u, 0xFF000006u, true, 0},
    {"RolloverFadesOverTheInTime", 1, 1, 0, 1, "    float buttonRolloverInTime 0.5\n", "", "roOn", "shRoOn", "tsRoOn", 20, 21,
     0xFF000007u, 0xFF000008u, false, 0},
    {"RolloverOverlayUsesTheOffTextureLayer", 1, 0, 0, 1, "    text textureName_rolloverOverlay \"ovl\"\n", "", "ro", "shRo", "tsRo",
     10, 21, 0xFF000005u, 0xFF000006u, true, 1},
    {"OnFadesOverTheOutTime", 0, 1, 0, 1, "", "", "on", "shOn", "tsOn", 10, 11, 0xFF000003u, 0xFF000004u, false, 0},
    {"OffFadesOverTheOutTime", 0, 0, 0, 1, "", "", "off", "shOff", "tsOff", 10, 11, 0xFF000001u, 0xFF000002u, false, 0},
    {"OnDisabledShowsTheDisabledColours", 0, 1, 1, 1, "", "", "on", "shOn", "tsOn", 10, 11, 0xFF000009u, 0xFF00000Au, true, 0},
    {"OffDisabledShowsTheDisabledColours", 0, 0, 1, 1, "", "", "off", "shOff", "tsOff", 10, 11, 0xFF000009u, 0xFF00000Au, true, 0},
    {"MidTransitionSetsAtOnce", 0, 0, 0, 0, "", "", "off", "shOff", "tsOff", 10, 11, 0xFF000001u, 0xFF000002u, true, 0},
    {"OffWithoutATextureClearsIt", 0, 0, 0, 1, "", "textureName_off", "", "", "tsOff", 10, 11, 0xFF000001u,
     0xFF000002u, false, 0},
};

// Every state has its own names and its own colour, 1 to 10 in the low byte, so a value taken from
// the wrong state shows up as a mismatch.
const char* const kLookValues = R"(    text textureName_off "off"
    text textureShader_off "shOff"
    text textShader_off "tsOff"
    colour textureColor_off 0xFF000001
    colour textColor_off 0xFF000002
    text textureName_on "on"
    text textureShader_on "shOn"
    text textShader_on "tsOn"
    colour textureColor_on 0xFF000003
    colour textColor_on 0xFF000004
    text textureName_rollover "ro"
    text textureShader_rollover "shRo"
    text textShader_rollover "tsRo"
    colour textureColor_rollover 0xFF000005
    colour textColor_rollover 0xFF000006
    text textureName_rollover_on "roOn"
    text textureShader_rollover_on "shRoOn"
    text textShader_rollover_on "tsRoOn"
    colour textureColor_rollover_on 0xFF000007
    colour textColor_rollover_on 0xFF000008
    colour textureColor_disabled 0xFF000009
    colour textColor_disabled 0xFF00000A
    int textureLayer 10
    int textLayer 11
    int textureLayer_rollover 20
    int textLayer_rollover 21
    float buttonRolloverOutTime 0.5
)";

class ButtonLook : public AudioUiTest, public testing::WithParamInterface<LookRow> {};

TEST_P(ButtonLook, ShowsTheStatesLook) {
  const LookRow& row = GetParam();
  std::string text = "widget Btn\n";
  text += row.extra;
  // Walks the block line by line, keeping each newline. The block ends in a newline, so stopping
  // at the first failed find loses no text.
  for (size_t at = 0, end; (end = std::string(kLookValues).find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = std::string(kLookValues).substr(at, end + 1 - at);
    // The spaces around the name make the match exact: leaving out textureName_rollover would not
    // also drop textureName_rollover_on.
    if (!row.omit[0] || line.find(std::string(" ") + row.omit + " ") == std::string::npos) text += line;
  }
  loadText("Look", text);
  ClWidget* b = w("Btn");
  b->setInt("isRollover", row.rollover);
  b->setInt("isOn", row.on);
  b->setInt("disabled", row.disabled);
  // This is a field of the widget and not a named value. Zero stands for a transition still under
  // way, in which case the colours are set without a fade.
  b->transitionDone = row.transitionDone;
  // The starting colour differs from every target in the table, so a colour that was set at once
  // can be told from one that is only about to fade.
  b->setColour(0xFF0000FFu);
  b->updateButtonLook();
  EXPECT_STREQ(b->getString("curTexture"), row.texture);
  EXPECT_STREQ(b->getString("curShader"), row.shader);
  EXPECT_STREQ(b->getString("curTextShader"), row.textShader);
  EXPECT_EQ(b->getInt("curTextureLayer"), row.textureLayer);
  EXPECT_EQ(b->getInt("curTextLayer"), row.textLayer);
  // The targets are checked for both kinds of row; what differs below is whether the current
  // colour has already reached them.
  EXPECT_EQ(b->textureColour.targetColour, row.textureColour);
  EXPECT_EQ(b->textColour.targetColour, row.textColour);
  if (row.atOnce) {
    EXPECT_EQ(b->textureColour.currentColour, row.textureColour);
    EXPECT_EQ(b->textColour.currentColour, row.textColour);
  } else {
    EXPECT_EQ(b->textureColour.running, 1);
    EXPECT_EQ(b->textureColour.currentColour, 0xFF0000FFu) << "a fade starts from the current colour";
    // The in time and the out time are both 0.5 in these rows, so one value serves the rollover
    // fade as well as the on and off fades.
    EXPECT_FLOAT_EQ(b->textureColour.duration, 0.5f);
  }
  EXPECT_EQ(b->getInt("rendererRolloverOverlay"), row.overlay);
}

INSTANTIATE_TEST_SUITE_P(Table, ButtonLook, testing::ValuesIn(kLooks),
                         [](const testing::TestParamInfo<LookRow>& row) { return std::string(row.param.name); });

} // namespace
