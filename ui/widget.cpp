// Widgets: lifetime, initialisation, the per-frame tick and render, visibility and the
// tree helpers.

#include "ui/widget.h"

#include "render/canvas.h"
#include "ui/event.h"
#include "ui/layout.h"
#include "ui/ui.h"
#include "ui/ui_internal.h"
#include "foundation/debug/miss_report.h"

// Builds a widget's state from a layout record or from defaults, runs it each frame and takes it
// down again. Layout properties become cells that the values map finds by name hash. Loading and
// visibility changes walk the children array, while ticking and rendering walk the switch entries
// that are not off, then the static children. Rendering shares the canvas stack and uiClipRect
// across the tree. Teardown has two stages: the contents go first, then uiWidgetDestroy frees the
// object itself.
GrowHashMap uiWidgetMap{};
ClWidget uiGlobalValues;
float uiClipRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};

namespace {

constexpr int32_t kValueMapFirstCapacity = 8;

uint32_t g_searchGeneration = 0;

// Doubles from 8 until every property fits or the maximum is reached: 8 properties give 8, 9 give
// 16.
int32_t valueMapCapacity(int32_t properties) {
  int32_t capacity = kValueMapFirstCapacity;
  while (capacity < properties && capacity < HASH_MAP_MAX_CAPACITY) capacity <<= 1;
  return capacity;
}

// Types whose layout cell points at the property's value area.
bool layoutTypeHasData(int32_t type) {
  return type >= WIDGET_VALUE_INT && type <= WIDGET_VALUE_EVENT && type != WIDGET_VALUE_WIDE_TEXT &&
         type != WIDGET_VALUE_EVENT;
}

bool inChildrenTree(const ClWidget* node, const ClWidget* widget, uint32_t mark) {
  for (int32_t i = 0; i < node->children.count; ++i) {
    ClWidget* child = node->children.items[i];
    // Tested before the mark, so a match is reported at once. The mark makes a node reachable
    // through two parents be searched once, and ends the walk on a cycle.
    if (child == widget) return true;
    if (child->searchMark == mark) continue;
    child->searchMark = mark;
    if (inChildrenTree(child, widget, mark)) return true;
  }
  return false;
}

} // namespace

// [SECTION] Arrays

int32_t widgetPtrArrayRemove(UiArray<ClWidget*>* array, ClWidget* widget) {
  for (int32_t i = 0; i < array->count; ++i) {
    if (array->items[i] != widget) continue;
    // Shifts the tail down so the remaining order is kept; only the first occurrence goes.
    for (int32_t j = i + 1; j < array->count; ++j) array->items[j - 1] = array->items[j];
    --array->count;
    return 1;
  }
  return 0;
}

// [SECTION] Lifetime

ClWidget::ClWidget()
    : name(nullptr), active(0), record(nullptr), nameHash(0), parent(nullptr), children{}, switchEntries{},
      staticChildren{}, gridTable(nullptr), lastGridColumn(-1), lastGridRow(-1), textureColour{}, textColour{},
      pairInterpolators{}, transitioningOut(0), eventMask(-1), savedEventMask(-1), rememberedChildHash(0),
      rememberedSwitcherHash(0), drawnRect{}, hidden(0), visible(0), transitionDone(0), values{},
      layoutCells(nullptr), layoutCellCount(0), forwardedFromHash(0), currentEventHash(0), ownedCells{},
      switchTarget(0), pointers{}, treeHeight(1), tickVisits(1), loadVisits(1), searchMark(0) {}

// Frees the pointer arrays only. The cells, the values map and the grid table are releaseContents'
// job, which must run earlier.
ClWidget::~ClWidget() {
  uiArrayFree(&ownedCells);
  uiArrayFree(&staticChildren);
  uiArrayFree(&switchEntries);
  uiArrayFree(&children);
  uiArrayFree(&pointers);
}

int32_t ClWidget::initFromLayoutRecord() {
  const int32_t properties = record ? record->propertyCount : 0;
  gridTable = nullptr;
  lastGridColumn = -1;
  lastGridRow = -1;
  switchTarget = 0;
  transitionDone = 1;
  visible = 0;
  eventMask = -1;
  savedEventMask = -1;
  active = 1;
  if (!growHashMapInit(&values, valueMapCapacity(properties))) return 0;
  if (properties <= 0) return 1;
  const size_t bytes = sizeof(WidgetValueCell) * static_cast<size_t>(properties);
  layoutCells = static_cast<WidgetValueCell*>(heapAlloc(HEAP_SYSTEM_SLOW, bytes));
  if (!layoutCells) return 0;
  // Zeroing leaves ownsData clear, so releaseContents will not free data that points into the
  // layout record. That record must therefore outlive the widget.
  std::memset(static_cast<void*>(layoutCells), 0, bytes);
  // Set before the inserts, so after a failed insert releaseContents still sees the whole cell
  // array.
  layoutCellCount = properties;
  for (int32_t i = 0; i < properties; ++i) {
    const UiLayoutProperty& property = record->properties[i];
    WidgetValueCell& cell = layoutCells[i];
    cell.type = property.type;
    cell.nameHash = property.nameHash;
    if (property.type == WIDGET_VALUE_EVENT) {
      cell.event = property.event;
    } else if (layoutTypeHasData(property.type)) {
      cell.data = property.value;
      cell.size = UI_LAYOUT_VALUE_BYTES;
    }
    // A value name hashing to 0 cannot be a key; its cell stays unreachable.
    if (property.nameHash != 0 && !growHashMapInsert(&values, property.nameHash, &cell)) return 0;
  }
  return 1;
}

void ClWidget::initDefault() {
  record = nullptr;
  gridTable = nullptr;
  switchTarget = 0;
  lastGridColumn = -1;
  lastGridRow = -1;
  eventMask = -1;
  savedEventMask = -1;
  growHashMapInit(&values, kValueMapFirstCapacity);
  // The leading :: reaches the global hash function, which the member nameHash hides here.
  setFlagByHash(::nameHash("transitionInDone"), 0);
  setFlagByHash(::nameHash("transitionOutDone"), 0);
  setFlagByHash(::nameHash("isVisible"), 0);
  active = 1;
}

void ClWidget::uninit() {
  // Fired first, while values and children are still there for the callbacks to read.
  fireEvent(UI_EVENT_ON_DESTROY);
  releaseContents();
}

void ClWidget::releaseContents() {
  heapFree(HEAP_SYSTEM_SLOW, gridTable);
  gridTable = nullptr;
  for (int32_t i = 0; i < layoutCellCount; ++i) {
    if (layoutCells[i].ownsData) heapFree(HEAP_SYSTEM_SLOW, layoutCells[i].data);
  }
  heapFree(HEAP_SYSTEM_SLOW, layoutCells);
  layoutCells = nullptr;
  layoutCellCount = 0;
  // Unlike layout cells, which share one block, each owned cell is a block of its own: its data is
  // freed, then the cell.
  for (int32_t i = 0; i < ownedCells.count; ++i) {
    heapFree(HEAP_SYSTEM_SLOW, ownedCells.items[i]->data);
    heapFree(HEAP_SYSTEM_SLOW, ownedCells.items[i]);
  }
  uiArrayFree(&ownedCells);
  growHashMapFree(&values);
  values = GrowHashMap{};
  uiArrayFree(&pointers);
  // Only the array of pointers is freed; the child widgets themselves are not destroyed here.
  uiArrayFree(&children);
  uiArrayFree(&switchEntries);
  uiArrayFree(&staticChildren);
  active = 0;
}

ClWidget* uiWidgetCreate() {
  void* memory = heapAlloc(HEAP_SYSTEM_SLOW, sizeof(ClWidget));
  return memory ? new (memory) ClWidget() : nullptr;
}

void uiWidgetDestroy(ClWidget* widget) {
  if (!widget) return;
  // Comes before the memory is freed, so no deferred event is left pointing at a dead widget.
  uiDeferredEventsDropWidget(widget);
  widget->~ClWidget();
  heapFree(HEAP_SYSTEM_SLOW, widget);
}

// [SECTION] Per frame

void ClWidget::load() {
  // Children load first, so a parent's onLoad runs after those of its whole subtree.
  for (int32_t i = 0; i < children.count; ++i) children.items[i]->load();
  fireEvent(UI_EVENT_ON_LOAD);
}

void ClWidget::tick() {
  const float dt = uiClockStep(UI_CLOCK_SYSTEM);
  // Interpolators advance before the children tick and before onTick, so callbacks see this
  // frame's values.
  pairInterpolators[0].advance(dt);
  pairInterpolators[1].advance(dt);
  textureColour.advance(dt);
  textColour.advance(dt);
  for (int32_t i = 0; i < switchEntries.count; ++i) {
    // Copied before the child ticks: the branches below act on the state the entry had at the
    // start of its turn.
    const int32_t state = switchEntries.items[i].state;
    if (state == UI_SWITCH_OFF) continue;
    ClWidget* child = switchEntries.items[i].child;
    child->tick();
    if (!child->transitionDone) continue;
    if (state == UI_SWITCH_TRANSITION_IN) {
      switchEntries.items[i].state = UI_SWITCH_SHOWN;
      switchTarget = 0;
    } else if (state == UI_SWITCH_TRANSITION_OUT) {
      uiRunSwitchHandOver(this, i);
    }
  }
  for (int32_t i = 0; i < staticChildren.count; ++i) staticChildren.items[i]->tick();
  fireEvent(UI_EVENT_ON_TICK);
}

void ClWidget::render() {
  if (!visible || hidden) return;
  // Taken before onRender, so canvases pushed by ancestors stay. With depth 2 on entry and two
  // pushes, the children draw at depth 4 and the loop below pops back to 2.
  const int32_t depth = uiCanvasDepth();
  // Equal first two edges mean no clip. If onRender opens one, say 100 to 300, it holds for the
  // children and is cleared at the end; a clip already open on entry is left alone.
  const bool clipWasEmpty = uiClipRect[1] - uiClipRect[0] == 0.0f;
  fireEvent(UI_EVENT_ON_RENDER);
  for (int32_t i = 0; i < switchEntries.count; ++i) {
    if (switchEntries.items[i].state != UI_SWITCH_OFF) switchEntries.items[i].child->render();
  }
  for (int32_t i = 0; i < staticChildren.count; ++i) staticChildren.items[i]->render();
  // Whatever onRender pushed and left (one canvas or several) comes off again; a pop
  // that does not lower the depth ends the loop.
  for (int32_t now = uiCanvasDepth(); now > depth;) {
    uiCanvasPop();
    const int32_t after = uiCanvasDepth();
    if (after >= now) break;
    now = after;
  }
  if (clipWasEmpty && uiClipRect[1] - uiClipRect[0] != 0.0f) {
    for (float& edge : uiClipRect) edge = 0.0f;
  }
}

// [SECTION] Visibility

void ClWidget::setVisible(int32_t flag) {
  if (flag == visible) return;
  // Stored before the event, so a callback reads the new state and setting the same flag again
  // returns early.
  visible = flag;
  fireEvent(flag ? UI_EVENT_ON_BECOME_VISIBLE : UI_EVENT_ON_BECOME_INVISIBLE);
}

void ClWidget::setVisibleRecursively(int32_t flag) {
  if (flag != visible) setVisible(flag);
  // Descends even when this widget already has the flag, since its descendants may differ.
  for (int32_t i = 0; i < children.count; ++i) children.items[i]->setVisibleRecursively(flag);
}

// [SECTION] Globals

ClWidget* uiFindWidgetByHash(int32_t hash) { return static_cast<ClWidget*>(growHashMapFind(&uiWidgetMap, hash)); }

ClWidget* uiFindWidget(const char* widgetName) {
  ClWidget* found = uiFindWidgetByHash(::nameHash(widgetName));
  if (!found) missReport(MISS_WIDGET, widgetName);
  return found;
}

bool uiIsInSubtree(const ClWidget* widget, const ClWidget* root) {
  if (!widget || !root || widget == root) return true;
  // Skips 0 on wrap-around, because 0 is the mark of a widget never searched and would make it
  // look visited.
  if (++g_searchGeneration == 0) ++g_searchGeneration;
  return inChildrenTree(root, widget, g_searchGeneration);
}
