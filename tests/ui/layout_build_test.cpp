// Layouts loaded from compiled files into widget trees: the three views of a widget's
// descendants, load order, the pool, sharing across layouts, the clone pass, and the
// tree's tick, render and visibility.
// Cases still wanted: a widget allocation refused half-way (needs a heap that fails on
// demand).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/archive/archive_writer.h"
#include "render/canvas.h"
#include "tests/ui/ui_fixture.h"

namespace {

using uitest::Registration;
using uitest::registrations;
using uitest::UiTest;

// The list shared by the callbacks, which are plain functions and cannot reach the fixture. It
// outlives each test, so SetUp clears it, and tests clear it again to drop load events.
std::vector<std::string>& journal() {
  static std::vector<std::string> lines;
  return lines;
}

// Writes "<event>:<widget>" for every event it is the default callback of.
void logEvent(ClWidget* widget, const UiEventCall*) {
  // One callback serves every event, so the hash of the event being dispatched, read from the
  // widget, has to tell them apart.
  const char* event = widget->currentEventHash == UI_EVENT_ON_LOAD      ? "load"
                      : widget->currentEventHash == UI_EVENT_ON_TICK    ? "tick"
                      : widget->currentEventHash == UI_EVENT_ON_RENDER  ? "render"
                      : widget->currentEventHash == UI_EVENT_ON_DESTROY ? "destroy"
                                                                         : "other";
  std::string line = event;
  line += ':';
  line += widget->name;
  journal().push_back(line);
}

class LayoutBuild : public UiTest {
protected:
  void SetUp() override {
    journal().clear();
    // Filled before the base SetUp, because callbacks are picked up when the UI is initialised. A
    // test that adds one later has to shut the UI down and initialise it again.
    registrations() = {Registration{"Log", logEvent}};
    UiTest::SetUp();
  }
  static std::vector<std::string> names(const UiArray<ClWidget*>& array) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < array.count; ++i) out.emplace_back(array.items[i]->name);
    return out;
  }
  static std::vector<std::string> switchNames(const ClWidget* w) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < w->switchEntries.count; ++i) {
      // Entries start switched off, so this helper fits only trees on which nothing has been
      // switched yet.
      EXPECT_EQ(w->switchEntries.items[i].state, UI_SWITCH_OFF);
      out.emplace_back(w->switchEntries.items[i].child->name);
    }
    return out;
  }
};

using Names = std::vector<std::string>;

// Shared is a record of its own that both screens name as a child. Popup is listed as a switch
// entry by Top but is built under Holder, and Unused is reached from nowhere. Holder and Popup
// have no onLoad and so never appear in the journal.
const char* const kSwitcher =
    "root Top\n"
    "widget Top\n"
    "  event onLoad default=Log\n"
    "  widget Switcher\n"
    "    event onLoad default=Log\n"
    "    widget ScreenA\n"
    "      event onLoad default=Log\n"
    "      child Shared\n"
    "    widget ScreenB\n"
    "      event onLoad default=Log\n"
    "      child Shared\n"
    "    switch ScreenA ScreenB\n"
    "  widget Holder\n"
    "    widget Popup\n"
    "  switch Popup\n"
    "widget Shared\n"
    "  event onLoad default=Log\n"
    "widget Unused\n";

TEST_F(LayoutBuild, SwitcherAndSharedChildGiveTheThreeViews) {
  putText("Menus", kSwitcher);
  ASSERT_EQ(load("Menus"), 1);
  ClWidget* top = uiFindWidget("Top");
  ClWidget* switcher = uiFindWidget("Switcher");
  ClWidget* a = uiFindWidget("ScreenA");
  ClWidget* b = uiFindWidget("ScreenB");
  ClWidget* shared = uiFindWidget("Shared");
  ASSERT_TRUE(top && switcher && a && b && shared);
  EXPECT_EQ(uiFindWidget("Unused"), nullptr) << "only records reachable from the root are built";
  // Top, Switcher, ScreenA, ScreenB, Holder, Popup and Shared; the last counts once although two
  // parents hold it.
  EXPECT_EQ(uiWidgetMap.count, 7);

  EXPECT_EQ(names(switcher->children), (Names{"ScreenA", "ScreenB"}));
  EXPECT_EQ(switchNames(switcher), (Names{"ScreenA", "ScreenB"}));
  // Static children are the children that are not switch entries. Both screens are entries, so
  // none remain.
  EXPECT_TRUE(names(switcher->staticChildren).empty());
  // Popup is Top's switch entry but Holder's child, not Top's.
  EXPECT_EQ(names(top->children), (Names{"Switcher", "Holder"}));
  EXPECT_EQ(switchNames(top), (Names{"Popup"}));
  EXPECT_EQ(names(top->staticChildren), (Names{"Switcher", "Holder"}));
  EXPECT_EQ(uiFindWidget("Popup")->parent, uiFindWidget("Holder"));
  // One widget under both screens; its parent is the first.
  EXPECT_EQ(a->children.items[0], shared);
  EXPECT_EQ(b->children.items[0], shared);
  EXPECT_EQ(shared->parent, a);
  EXPECT_EQ(top->parent, nullptr);
  // The first layout loaded takes pool entry 0.
  EXPECT_EQ(uiLayoutPoolAt(0)->root, top);

  // Children first, and the shared child once per parent.
  EXPECT_EQ(journal(), (Names{"load:Shared", "load:ScreenA", "load:Shared", "load:ScreenB", "load:Switcher", "load:Top"}));
}

TEST_F(LayoutBuild, ValueMapCapacityFollowsThePropertyCount) {
  std::string text = "widget Nine\n";
  for (int i = 0; i < 9; ++i) text += uitest::numbered("  int v", i, " ") + std::to_string(i) + "\n";
  text += "  widget Eight\n";
  for (int i = 0; i < 8; ++i) text += uitest::numbered("    int v", i, " 1\n");
  text += "  widget Zero\n";
  putText("Caps", text);
  ASSERT_EQ(load("Caps"), 1);
  struct Row {
    const char* widget;
    int32_t capacity;
    int32_t cells;
  };
  // Eight slots are the least a map gets and still hold eight properties; the ninth doubles them
  // to 16.
  for (const Row& row : {Row{"Nine", 16, 9}, Row{"Eight", 8, 8}, Row{"Zero", 8, 0}}) {
    SCOPED_TRACE(row.widget);
    const ClWidget* w = uiFindWidget(row.widget);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->values.growAt, row.capacity);
    EXPECT_EQ(w->layoutCellCount, row.cells);
    EXPECT_EQ(w->active, 1);
    EXPECT_EQ(w->transitionDone, 1);
    // All bits set, so a fresh widget's mask withholds no event.
    EXPECT_EQ(w->eventMask, -1);
    EXPECT_EQ(w->lastGridColumn, -1);
  }
  // The ninth value, the one that does not fit into eight slots.
  EXPECT_EQ(uiFindWidget("Nine")->getInt("v8"), 8);
}

TEST_F(LayoutBuild, ThirtyTwoByteNameIsCutToThirtyOne) {
  EuiWriterLayout model;
  // The record is built through the writer's model, which puts the 32-byte name into the image
  // directly.
  model.records.resize(1);
  model.records[0].name = std::string(32, 'N');
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(euiWriterBuild(model, &image, &error)) << error;
  put("Long", image);
  ASSERT_EQ(load("Long"), 1);
  // The hash is that of the full 32 characters. The lookup succeeds only because the cut affects
  // the stored text, which keeps 31 characters and a terminator, and not the key.
  const ClWidget* w = uiFindWidgetByHash(nameHash(std::string(32, 'N').c_str()));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(std::string(w->name), std::string(31, 'N'));
}

TEST_F(LayoutBuild, PoolRefusesASecondLoadOfANameAndASeventeenthLayout) {
  putText("Once", "widget OnceRoot\n  event onLoad default=Log\n");
  ASSERT_EQ(load("Once"), 1);
  journal().clear();
  EXPECT_EQ(load("Once"), 0);
  EXPECT_EQ(load("ONCE"), 0) << "names compare by hash";
  // A refused load must be refused before it builds, since an onLoad that had run could not be
  // taken back.
  EXPECT_TRUE(journal().empty()) << "the second load built something";
  EXPECT_EQ(uiWidgetMap.count, 1);
  // Starts at 1 because "Once" already holds an entry; the loop fills the rest of the pool
  // exactly.
  for (int i = 1; i < UI_LAYOUT_POOL_SIZE; ++i) {
    const std::string name = uitest::numbered("L", i);
    putText(name, uitest::numbered("widget W", i, "\n"));
    ASSERT_EQ(load(name), 1) << name;
  }
  EXPECT_EQ(uiLayoutPoolUsed(), UI_LAYOUT_POOL_SIZE);
  putText("Extra", "widget Seventeenth\n");
  EXPECT_EQ(load("Extra"), 0);
  // With the pool full, nothing of the extra layout may reach the widget map either.
  EXPECT_EQ(uiFindWidget("Seventeenth"), nullptr);
  EXPECT_EQ(uiLayoutPoolUsed(), UI_LAYOUT_POOL_SIZE);
}

TEST_F(LayoutBuild, MissingFileLoadsOnceItExists) {
  EXPECT_EQ(load("Late"), 0);
  EXPECT_EQ(uiLayoutPoolUsed(), 0) << "a failed load kept its pool entry";
  putText("Late", "widget LateRoot\n");
  EXPECT_EQ(load("Late"), 1);
  EXPECT_NE(uiFindWidget("LateRoot"), nullptr);
}

TEST_F(LayoutBuild, GameAndLanguageLayoutsComeFromTheirFolders) {
  // The base folder is the working folder; the language folder is below it.
  const std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
  std::filesystem::create_directories("Lang/eng/UI");
  ASSERT_TRUE(testsupport::writeFileBytes("UI/ZV_TheGame.eui", uitest::compile("widget GameRoot\n")));
  ASSERT_TRUE(testsupport::writeFileBytes("Lang/eng/UI/ZV_UI.eui", uitest::compile("widget LanguageRoot\n")));
  pathsSetLanguageFolder();
  EXPECT_EQ(uiLoadGameLayout(), 1);
  EXPECT_EQ(uiLoadLanguageLayout(), 1);
  // The working folder belongs to the whole process, so it is put back before the lookups, which
  // no longer need the files.
  std::filesystem::current_path(here);
  EXPECT_NE(uiFindWidget("GameRoot"), nullptr);
  EXPECT_NE(uiFindWidget("LanguageRoot"), nullptr);
}

// Value cells write into the image, so it must be the loader's own copy even when the
// package lies preloaded in memory.
TEST_F(LayoutBuild, PackagedLayoutIsCopiedOutOfThePreloadedData) {
  const std::vector<uint8_t> bytes = uitest::compile("widget Packed\n  int score 1\n");
  ArchiveWriterItem item;
  item.name = "UI\\Packed.eui";
  item.content = bytes;
  ArchiveWriterOutput built;
  std::string error;
  ASSERT_TRUE(archiveWriterBuild({item}, "", &built, &error)) << error;
  ASSERT_TRUE(testsupport::writeFileBytes(folder + ARCHIVE_FILE_STEM + ".mtc", built.toc));
  ASSERT_TRUE(testsupport::writeFileBytes(folder + ARCHIVE_FILE_STEM + ".mdf", built.data));
  ASSERT_EQ(archiveMountFolder(folder.c_str()), 1);
  // Preloading is what makes the test bite: the package's bytes now lie in memory, where a layout
  // used in place would be written to by setInt.
  ASSERT_EQ(archivePreloadData(nameHash("AR")), 1);
  ASSERT_EQ(uiLoadLayout(pathsBaseFolder(), "Packed"), 1);
  ClWidget* w = uiFindWidget("Packed");
  ASSERT_NE(w, nullptr);
  w->setInt("score", 99);
  EXPECT_EQ(w->getInt("score"), 99);
  // Reads the entry again from the package and compares it with the bytes that went in; the score
  // there must still be 1.
  ArchiveOpenEntry* again = archiveReadWholeEntry(".\\UI\\Packed.eui");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(std::memcmp(again->data, bytes.data(), bytes.size()), 0) << "the write reached the package's data";
  archiveCloseEntry(again);
  // The UI goes down before the package's data is unloaded, and is then started again, so the test
  // leaves it running as the others do.
  uiShutdown();
  archiveUnloadData(nameHash("AR"));
  archiveUnmountToc(nameHash("AR"));
  ASSERT_EQ(uiInit(), 1);
}

TEST_F(LayoutBuild, LaterLayoutsLinkRegisteredWidgetsAndDuplicateRootsStayFirst) {
  putText("First", "widget Main\n  widget Common\n");
  ASSERT_EQ(load("First"), 1);
  ClWidget* main = uiFindWidget("Main");
  ClWidget* common = uiFindWidget("Common");
  // A second layout with a root named like the first one's and a child already built.
  putText("Second", "widget Main\n  child Common\n  widget Fresh\nwidget Common\n");
  ASSERT_EQ(load("Second"), 1);
  const ClWidget* secondRoot = uiLayoutPoolAt(1)->root;
  ASSERT_NE(secondRoot, main);
  EXPECT_EQ(uiFindWidget("Main"), main) << "lookups keep finding the earlier widget";
  EXPECT_EQ(secondRoot->children.items[0], common) << "a registered child is linked, not built again";
  // Linking adds the widget to the new root's children but leaves its parent as it was.
  EXPECT_EQ(common->parent, main);
  EXPECT_EQ(main->children.count, 1) << "the earlier widget's arrays are not touched";
  // Main, Common, the second Main and Fresh: the duplicate root is counted although lookups by
  // name do not return it.
  EXPECT_EQ(uiWidgetMap.count, 4);
}

TEST_F(LayoutBuild, TickWalksShownSwitchEntriesAndStaticChildrenThenFiresOnTick) {
  putText("Ticks",
          "widget Root\n"
          "  event onTick default=Log\n"
          "  widget Off\n"
          "    event onTick default=Log\n"
          "  widget Shown\n"
          "    event onTick default=Log\n"
          "  widget Still\n"
          "    event onTick default=Log\n"
          "  switch Off Shown\n");
  ASSERT_EQ(load("Ticks"), 1);
  ClWidget* root = uiFindWidget("Root");
  // Entries follow the order of the switch line, so index 1 is Shown. Off keeps its state and is
  // not ticked at all.
  root->switchEntries.items[1].state = UI_SWITCH_SHOWN;
  uiFindWidget("Still")->hidden = 1; // hidden widgets still tick
  journal().clear();
  uiTick();
  EXPECT_EQ(journal(), (Names{"tick:Shown", "tick:Still", "tick:Root"}));

  // An in-transition whose child is done becomes shown; an out-transition hands over.
  root->switchEntries.items[0].state = UI_SWITCH_TRANSITION_IN;
  // Any value but 0 would do; it shows that finishing the transition clears the target.
  root->switchTarget = 5;
  root->switchEntries.items[1].state = UI_SWITCH_TRANSITION_OUT;
  // Static because the hand-over is a lambda without captures; it is therefore reset by hand for
  // repeated runs.
  static int handOvers;
  handOvers = 0;
  uiSetSwitchHandOver([](ClWidget*, int32_t entry) { handOvers += entry == 1; });
  uiTick();
  // The hook is global, so it is removed before the checks.
  uiSetSwitchHandOver(nullptr);
  EXPECT_EQ(root->switchEntries.items[0].state, UI_SWITCH_SHOWN);
  EXPECT_EQ(root->switchTarget, 0);
  EXPECT_EQ(handOvers, 1);
}

TEST_F(LayoutBuild, TickAdvancesTheColourInterpolatorsBySystemTime) {
  putText("Fades", "widget Fader\n");
  ASSERT_EQ(load("Fades"), 1);
  ClWidget* w = uiFindWidget("Fader");
  // An opaque black start keeps alpha at FF through the fade. textColour starts from 0 instead, so
  // its alpha climbs as well and reads 7F halfway.
  w->textureColour.setNow(0xFF000000u);
  w->textureColour.fadeTo(1.0f, 0xFFFFFFFFu, 0.0f);
  w->textColour.fadeTo(1.0f, 0xFFFFFFFFu, 0.0f); // from the stopped record's 0
  uiSetClockSteps(0.5f, 0.0f);
  uiTick();
  EXPECT_EQ(w->textureColour.currentColour, 0xFF7F7F7Fu);
  EXPECT_EQ(w->textColour.currentColour, 0x7F7F7F7Fu);
  // The first argument is the system step and the second the gameplay step. With the first at zero
  // the colour must stay where it was, although the tick runs.
  uiSetClockSteps(0.0f, 0.5f); // the gameplay clock does not move them
  uiTick();
  EXPECT_EQ(w->textureColour.currentColour, 0xFF7F7F7Fu);
}

// Leaves two canvases pushed and a clip rectangle set, for uiRender to undo after the widget.
void pushTwoCanvases(ClWidget* widget, const UiEventCall*) {
  uiCanvasPush(CanvasRect{0, 0, 10, 10});
  uiCanvasPush(CanvasRect{2, 2, 8, 8});
  uiClipRect[0] = 0.25f;
  uiClipRect[1] = 0.75f;
  std::string line = "render:";
  line += widget->name;
  journal().push_back(line);
}

TEST_F(LayoutBuild, RenderDrawsVisibleWidgetsAndRestoresCanvasDepthAndClip) {
  registrations().push_back(Registration{"PushTwo", pushTwoCanvases});
  // PushTwo was registered after SetUp had started the UI, so a restart is needed before a layout
  // can name it.
  uiShutdown();
  ASSERT_EQ(uiInit(), 1);
  putText("Draw",
          "widget Panel\n"
          "  event onRender default=PushTwo\n"
          "  widget Visible\n"
          "    event onRender default=Log\n"
          "    widget Inner\n"
          "      event onRender default=Log\n"
          "  widget Hidden\n"
          "    event onRender default=Log\n"
          "    widget UnderHidden\n"
          "      event onRender default=Log\n");
  ASSERT_EQ(load("Draw"), 1);
  // Everything is made visible first, so the hidden flag alone accounts for what is missing. It
  // prunes the whole branch: UnderHidden is visible itself and still not drawn.
  uiFindWidget("Panel")->setVisibleRecursively(1);
  uiFindWidget("Hidden")->hidden = 1;
  // Three canvases are there beforehand, so the check tells a return to the entry depth, 5 back to
  // 3, from simply emptying the stack.
  for (int i = 0; i < 3; ++i) uiCanvasPush(CanvasRect{0, 0, 100, 100});
  journal().clear();
  uiRender();
  EXPECT_EQ(journal(), (Names{"render:Panel", "render:Visible", "render:Inner"}));
  EXPECT_EQ(uiCanvasDepth(), 3) << "both canvases the widget left pushed come off";
  // The test pushed these itself and must take them off again.
  for (int i = 0; i < 3; ++i) uiCanvasPop();
  for (float edge : uiClipRect) EXPECT_EQ(edge, 0.0f) << "a clip set from an empty one is cleared";
}

TEST_F(LayoutBuild, VisibilityEventsFireOnlyOnChange) {
  static int shown, hiddenCount;
  // Function statics keep their values between runs in one process, so they are zeroed here.
  shown = 0;
  hiddenCount = 0;
  registrations().push_back(Registration{"Shown", [](ClWidget*, const UiEventCall*) { ++shown; }});
  registrations().push_back(Registration{"Gone", [](ClWidget*, const UiEventCall*) { ++hiddenCount; }});
  uiShutdown();
  ASSERT_EQ(uiInit(), 1);
  putText("Vis",
          "widget V\n"
          "  event onBecomeVisible default=Shown\n"
          "  event onBecomeInvisible default=Gone\n"
          "  widget W\n"
          "    event onBecomeVisible default=Shown\n");
  ASSERT_EQ(load("Vis"), 1);
  ClWidget* v = uiFindWidget("V");
  // A loaded widget is not visible yet, so this changes nothing and fires nothing.
  v->setVisible(0);
  EXPECT_EQ(shown + hiddenCount, 0);
  v->setVisibleRecursively(1);
  // One event each for V and W.
  EXPECT_EQ(shown, 2);
  v->setVisible(1);
  EXPECT_EQ(shown, 2);
  v->setVisible(0);
  // Only V is switched off, since setVisible does not descend.
  EXPECT_EQ(hiddenCount, 1);
}

TEST_F(LayoutBuild, SubtreeSearchFollowsChildrenOnly) {
  putText("Tree", kSwitcher);
  ASSERT_EQ(load("Tree"), 1);
  const ClWidget* top = uiFindWidget("Top");
  EXPECT_TRUE(uiIsInSubtree(uiFindWidget("Shared"), top));
  // Shared's parent is ScreenA, yet it is found under ScreenB: the search goes down the child
  // arrays and does not climb the parent links.
  EXPECT_TRUE(uiIsInSubtree(uiFindWidget("Shared"), uiFindWidget("ScreenB")));
  EXPECT_FALSE(uiIsInSubtree(uiFindWidget("ScreenA"), uiFindWidget("ScreenB")));
  EXPECT_FALSE(uiIsInSubtree(top, uiFindWidget("Switcher")));
  // A null widget counts as being in the subtree, so callers that need a real widget must check
  // for null themselves.
  EXPECT_TRUE(uiIsInSubtree(nullptr, top));
  EXPECT_TRUE(uiIsInSubtree(top, top));
}

TEST_F(LayoutBuild, ShutdownRunsEveryOnDestroyWhileTheOthersExist) {
  static std::vector<int32_t> seen;
  seen.clear();
  registrations().push_back(Registration{"PeekOther", [](ClWidget* w, const UiEventCall*) {
    // Each of the two looks for its sibling while it is being destroyed. If widgets were freed one
    // at a time, the second to go would find nothing and record 0.
    const ClWidget* other = uiFindWidget(std::string(w->name) == "Left" ? "Right" : "Left");
    seen.push_back(other ? other->nameHash : 0);
  }});
  uiShutdown();
  ASSERT_EQ(uiInit(), 1);
  putText("Pair", "widget Both\n  widget Left\n    event onDestroy default=PeekOther\n  widget Right\n    event onDestroy default=PeekOther\n");
  ASSERT_EQ(load("Pair"), 1);
  uiShutdown();
  // An ASSERT, because the next lines index both elements.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0], 0);
  EXPECT_NE(seen[1], 0);
  EXPECT_EQ(uiLoadLayout(".\\", "Pair"), 0) << "no layout loads without the UI";
  // The load above needs the UI down; it is started again so that the test ends with it running.
  ASSERT_EQ(uiInit(), 1);
}

TEST_F(LayoutBuild, ClonePassCopiesValuesIntoRegisteredWidgetsAndKeepsNothing) {
  static int clonedLoads;
  clonedLoads = 0;
  // Runs on the temporary clone during the load. What it writes, an integer that neither layout
  // declares and a text colour, has to reach the registered Screen with the rest.
  registrations().push_back(Registration{"CountLoad", [](ClWidget* w, const UiEventCall*) {
    ++clonedLoads;
    w->setInt("fromOnLoad", 42);
    w->textColour.setNow(0xFF00FF00u);
  }});
  uiShutdown();
  ASSERT_EQ(uiInit(), 1);
  putText("Base", "widget Screen\n  int level 1\n  widget Label\n    text caption \"old\"\n");
  ASSERT_EQ(load("Base"), 1);
  // Taken before the patch, so that a stray registration, for instance of Nowhere, which has no
  // counterpart, would show in the count.
  const int32_t widgets = uiWidgetMap.count;
  putText("Patch",
          "widget Screen\n"
          "  int level 5\n"
          "  event onLoad default=CountLoad\n"
          "  widget Label\n"
          "    text caption \"new\"\n"
          "    intpair gridPos 2 3\n"
          "  widget Nowhere\n");
  // The mode is switched on around this one load only; a later load would otherwise be treated as
  // a patch too.
  uiSetLayoutCloneMode(1);
  EXPECT_EQ(load("Patch"), 1);
  uiSetLayoutCloneMode(0);
  EXPECT_EQ(clonedLoads, 1);
  EXPECT_EQ(uiWidgetMap.count, widgets) << "clones register nothing";
  EXPECT_EQ(uiLayoutPoolUsed(), 1) << "the clone layout is released";
  const ClWidget* screen = uiFindWidget("Screen");
  EXPECT_EQ(screen->getInt("level"), 5);
  EXPECT_EQ(screen->getInt("fromOnLoad"), 42);
  EXPECT_EQ(screen->textColour.currentColour, 0xFF00FF00u);
  const ClWidget* label = uiFindWidget("Label");
  // Read after the clone layout has been released, so the text must be held in storage that
  // outlasts it.
  EXPECT_STREQ(label->getString("caption"), "new");
  int32_t pair[2];
  // Base's Label has no gridPos, so the pass also adds values the registered widget lacked and
  // does not merely overwrite.
  label->getIntPair("gridPos", pair);
  EXPECT_EQ(pair[0], 2);
  EXPECT_EQ(pair[1], 3);
}

} // namespace
