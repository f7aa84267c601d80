// The screens' callbacks reached by name from layout events, as the front end's layouts
// call them once the registrar has run.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "frontend/front_screens.h"
#include "frontend/key_binding.h"
#include "frontend/options_screen.h"
#include "tests/frontend/screens_fixture.h"

namespace {

using screenstest::ScreensTest;

// Walks the whole table so that every row can be found by its name. A repeated name would leave
// one of its two functions unreachable, because a lookup by name can return only one of them.
TEST(FrontScreenCallbacks, NamesAreUniqueAndEachHasAFunction) {
  std::set<std::string> names;
  for (const FrontScreenCallback& row : kFrontScreenCallbacks) {
    EXPECT_NE(row.fn, nullptr) << row.name;
    // The second member of insert's result is false when the name was already in the set, which is
    // how a duplicate shows.
    EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
    EXPECT_EQ(frontEndScreenCallback(row.name), row.fn);
  }
  EXPECT_EQ(frontEndScreenCallback("systemInitMainMenu"), nullptr) << "not this group's";
  EXPECT_EQ(frontEndScreenCallback(nullptr), nullptr);
}

class RegistrationTest : public ScreensTest {};

// The calls are resolved by name from the layout text, so a callback missing from the
// registrations would leave its event without effect here.
TEST_F(RegistrationTest, LayoutEventsCallTheOptionsByName) {
  optionsVolume = 50;
  restartMessageShown = 1;
  loadScreens({"MainMenu", "Options"}, R"(  widget VolumeRow
    event onRight
      call ZANT_VolumeUp
    event onLeft
      call ZANT_VolumeDown
  widget KeyRow
    event onClick
      call ZANT_OnClickSetKey "E_GSSIDIGA_IN_GAME_A"
  widget Back
    event onBack
      call systemOptionsOnCancel "MainMenu"
  widget ZANT_Options_KeyYellow
)");
  w("VolumeRow")->fireEventByName("onRight");
  w("VolumeRow")->fireEventByName("onRight");
  w("VolumeRow")->fireEventByName("onLeft");
  // Two steps up and one down, ten each: 50, 60, 70, 60.
  EXPECT_EQ(optionsVolume, 60);
  w("KeyRow")->fireEventByName("onClick");
  EXPECT_STREQ(keyCaptureAction, "E_GSSIDIGA_IN_GAME_A") << "the text argument names the action";
  keyBindingReset();
  w("Back")->fireEventByName("onBack");
  EXPECT_EQ(lastSwitch(), "MainMenu");
  // Three volume steps and the key row's click give the four UIMove; leaving the screen gives
  // UICancel.
  EXPECT_EQ(takeSounds(), (std::vector<std::string>{"UIMove", "UIMove", "UIMove", "UIMove", "UICancel"}));
  // These globals outlive the test, so they are set again for whichever test runs next.
  optionsVolume = 100;
  restartMessageShown = 0;
}

} // namespace
