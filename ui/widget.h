// Widgets, the widget tree and widget values.
//
// Every element of every screen is one ClWidget, a named node built from a layout record
// (ui/layout.h). It has no kind of its own: its typed named values and its events (which
// call registered callbacks by name, ui/event.h) make it what it is. Three views of its
// descendants:
//   children        every child record of the layout, in record order
//   switchEntries   the children a switcher shows one at a time (with a state each)
//   staticChildren  the children that are not switch entries; ticked and drawn always
//
//  - Widgets are made only by the layout builder, from heap 4, and live until uiShutdown.
//    A widget listed under two parents is one widget in both children arrays; its parent
//    field names the first.
//  - Values: a GrowHashMap from nameHash(value name) to a WidgetValueCell. Layout cells
//    point into the loaded layout image (a write shows in the image); setters make owned
//    cells for missing names. Getters never create anything and never check the type.
//  - A setter writes in place when the cell's block holds the write; a larger write gives
//    the cell a new block of its own (the type code stays), so a text written over a
//    4-byte cell never runs past it. Getters read at most the block.
//  - Pointers never live in value cells: setPtr/getPtr keep them in a per-widget table
//    written only by code, so no layout or script value becomes an address.
//  - Main thread only.
//
// [SECTION] Arrays       UiArray, widgetPtrArrayPush, ptrArrayPush, widgetPtrArrayRemove,
//                        uiArrayContains, uiArrayFree
// [SECTION] Values       WidgetValueType, WidgetValueCell, widgetValueBlockBytes
// [SECTION] Widget       ClWidget
// [SECTION] Globals      uiWidgetMap, uiGlobalValues, uiClipRect, uiFindWidget,
//                        uiIsInSubtree, uiAnchorAlign
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/containers/hash_map.h"
#include "foundation/memory/heap.h"
#include "render/colour_interp.h"
#include "ui/interp.h"

class ClWidget;
struct UiLayoutRecord;
struct UiEvent;
struct UiGridTable;

// [SECTION] Arrays

// A growable array from heap 4. A push onto a full array doubles it (first capacity 2
// for the tree arrays, 8 for owned cells); free returns the block and zeroes the fields.
template <typename T>
struct UiArray {
  int32_t count;
  int32_t capacity;
  T* items;
};

constexpr int32_t UI_ARRAY_TREE_FIRST_CAPACITY = 2;
constexpr int32_t UI_ARRAY_CELLS_FIRST_CAPACITY = 8;

// Appends item. The new count, or 0 when the larger block cannot be had (the array is
// unchanged).
template <typename T>
inline int32_t ptrArrayPush(UiArray<T>* array, const T& item, int32_t firstCapacity = UI_ARRAY_TREE_FIRST_CAPACITY) {
  if (array->count >= array->capacity) {
    if (array->capacity > INT32_MAX / 2 / static_cast<int32_t>(sizeof(T))) return 0;
    const int32_t grown = array->capacity ? array->capacity * 2 : firstCapacity;
    T* block = static_cast<T*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(T) * static_cast<size_t>(grown)));
    if (!block) return 0;
    if (array->count) std::memcpy(static_cast<void*>(block), array->items, sizeof(T) * static_cast<size_t>(array->count));
    heapFree(HEAP_SYSTEM_SLOW, array->items);
    array->items = block;
    array->capacity = grown;
  }
  array->items[array->count] = item;
  return ++array->count;
}

// 1 when stored, 0 when the array could not grow.
inline int32_t widgetPtrArrayPush(UiArray<ClWidget*>* array, ClWidget* widget) {
  return ptrArrayPush(array, widget) ? 1 : 0;
}

// Takes out the first occurrence of widget, keeping the order. 1 when found.
int32_t widgetPtrArrayRemove(UiArray<ClWidget*>* array, ClWidget* widget);

template <typename T>
inline bool uiArrayContains(const UiArray<T>& array, const T& item) {
  for (int32_t i = 0; i < array.count; ++i) {
    if (array.items[i] == item) return true;
  }
  return false;
}

template <typename T>
inline void uiArrayFree(UiArray<T>* array) {
  heapFree(HEAP_SYSTEM_SLOW, array->items);
  *array = UiArray<T>{};
}

// [SECTION] Values

enum WidgetValueType : int32_t {
  WIDGET_VALUE_INT = 0,        // int32
  WIDGET_VALUE_FLOAT = 1,
  WIDGET_VALUE_FLAG = 2,       // int32 0 or 1
  WIDGET_VALUE_HASH = 3,       // a nameHash
  WIDGET_VALUE_TEXT = 4,       // char[256], at most 255 characters
  WIDGET_VALUE_WIDE_TEXT = 5,  // char16_t[256], at most 255 units
  WIDGET_VALUE_COLOUR = 6,     // ARGB
  WIDGET_VALUE_LAYOUT = 7,     // the 72-byte placement block
  WIDGET_VALUE_INT_PAIR = 10,
  WIDGET_VALUE_FLOAT_PAIR = 11,
  WIDGET_VALUE_EVENT = 14,     // UiEvent (layouts only)
};

constexpr uint32_t WIDGET_TEXT_CHARS = 256;
constexpr uint32_t WIDGET_WIDE_TEXT_UNITS = 256;
constexpr uint32_t WIDGET_LAYOUT_BLOCK_BYTES = 72;
// The layout block fields the core reads (the other bytes are carried unchanged).
constexpr uint32_t WIDGET_LAYOUT_ANCHOR_AT = 12; // int32 0..8: where in the canvas
constexpr uint32_t WIDGET_LAYOUT_X_AT = 16;      // float, canvas reference units
constexpr uint32_t WIDGET_LAYOUT_Y_AT = 20;
constexpr uint32_t WIDGET_LAYOUT_PIVOT_AT = 24;  // int32 0..8: which point of the rectangle

// The data block of a setter-made cell of that type (0 for types setters never make).
constexpr uint32_t widgetValueBlockBytes(int32_t type) {
  switch (type) {
    case WIDGET_VALUE_INT:
    case WIDGET_VALUE_FLOAT:
    case WIDGET_VALUE_FLAG:
    case WIDGET_VALUE_HASH:
    case WIDGET_VALUE_COLOUR: return 4;
    case WIDGET_VALUE_TEXT: return WIDGET_TEXT_CHARS;
    case WIDGET_VALUE_WIDE_TEXT: return WIDGET_WIDE_TEXT_UNITS * 2;
    case WIDGET_VALUE_LAYOUT: return WIDGET_LAYOUT_BLOCK_BYTES;
    case WIDGET_VALUE_INT_PAIR:
    case WIDGET_VALUE_FLOAT_PAIR: return 8;
    default: return 0;
  }
}

struct WidgetValueCell {
  int32_t type;      // WidgetValueType, or any code a layout carries
  int32_t nameHash;  // the value name's hash
  uint32_t size;     // bytes of data; 0 without data
  void* data;        // a layout value area, or a block of the cell's own (ownsData)
  UiEvent* event;    // a layout event (type 14); null otherwise
  int32_t ownsData;  // data is this cell's heap-4 block
};

struct UiSwitchEntry {
  int32_t state; // UI_SWITCH_OFF ...
  ClWidget* child;
};

constexpr int32_t UI_SWITCH_OFF = 0;
constexpr int32_t UI_SWITCH_SHOWN = 1;
constexpr int32_t UI_SWITCH_TRANSITION_IN = 2;
constexpr int32_t UI_SWITCH_TRANSITION_OUT = 3;

// A pointer kept by code under a value name's hash (setPtr/getPtr).
struct UiPtrValue {
  int32_t nameHash;
  void* pointer;
};

// [SECTION] Widget

class ClWidget {
public:
  ClWidget();
  // Frees the storage of the owned cells, static children, switch entries and children
  // arrays (the cells themselves are uninit's).
  virtual ~ClWidget();

  // Initialise from `record` (set by the builder): a value map of the smallest power of
  // two >= the property count and >= 8, one cell per property. 1, or 0 when heap 4
  // refused a block (the widget then has no cells).
  virtual int32_t initFromLayoutRecord();
  // Initialise without a record: value map of 8 and the flags "transitionInDone",
  // "transitionOutDone" and "isVisible" at 0.
  virtual void initDefault();
  // Fires onDestroy, then releases every cell, the value map, the pointer table and the
  // tree arrays; active 0.
  virtual void uninit();
  // load on every child in children order, then onLoad on this widget.
  virtual void load();
  // Steps the interpolators by the system clock, ticks switch entries (states 1-3) and
  // static children, then fires onTick.
  virtual void tick();
  // When visible and not hidden: onRender, then switch entries in states 1-3 and static
  // children; restores the canvas-stack depth and an empty clip rectangle it found.
  virtual void render();

  // uninit without onDestroy (uiGlobalValues, builder roll-back).
  void releaseContents();

  // -- visibility --
  // Stores the flag and fires onBecomeVisible / onBecomeInvisible when it changes.
  void setVisible(int32_t flag);
  // setVisible on this widget, then on every child in children order.
  void setVisibleRecursively(int32_t flag);

  // -- events (ui/event.cpp) --
  // Dispatches eventHash with its default callback and its calls (forwardedFromHash 0).
  void fireEvent(int32_t eventHash);
  void fireEventByName(const char* eventName);
  // Dispatches with forwardedFromHash = sourceWidgetHash, running the default callback
  // and the calls only as asked.
  void forwardEvent(int32_t sourceWidgetHash, int32_t eventHash, bool runDefault, bool runCalls);
  // The event on the child of every shown switch entry, then on every static child.
  void fireEventOnActiveChildren(const char* eventName);
  // onTransitionIn on every static child in order.
  void fireTransitionInOnStaticChildren();

  // -- focus and switching (ui/focus.cpp) --
  // Removes the first focus entry holding this widget (later ones move up) and fires
  // onLoseFocus; nothing when it holds none.
  void loseFocus();
  // On a switcher: switches to target, one of its switch entries' children (ui/focus.h).
  // Nothing for a target that is not an entry, or on a widget without entries.
  void switchTo(ClWidget* target);
  // As switchTo, without focusing the target (an unfinished in-transition marks it
  // "doNotAutomaticallyFocus" so that the next hand-over skips the focus once).
  void switchToKeepFocus(ClWidget* target);
  // switchTo the child after / before the first shown entry; nothing when none is shown
  // or it is the last / first.
  void switchToNextChild();
  void switchToPrevChild();
  // Switches the remembered switcher back to the remembered child (uiSwitchAndRemember).
  void switchBackToRemembered();

  // -- grid and button look (ui/grid.cpp, ui/button_look.cpp) --
  // Depth first over children in order: the first descendant whose "gridPos" has both
  // parts >= 0, that is visible and whose "disabled" and "gridDisabled" are 0; or null.
  ClWidget* findFirstGridChild();
  // Sets the cur* values and the two colours from the button's state flags.
  void updateButtonLook();
  // Destroys the widgets the clone pass listed below this one. The clone pass keeps no
  // such list in this system, so there is nothing to destroy.
  void destroyClonedChildren() {}

  // -- buttons, hot spots and windows (ui/callbacks_button.cpp, ui/hot_spot.cpp,
  //    ui/callbacks_window.cpp) --
  // Destroys the hot spot; "disabled" and "gridDisabled" 1; the disabled colours at once
  // where they exist.
  void disableButton();
  // "disabled" and "gridDisabled" 0; both colours at once for the state (focused for any
  // source: the rollover looks; isOn: the _on looks; a missing colour is 0).
  void enableButton();
  // Creates the hot spot of a button or image from what it draws, or moves it when
  // "alwaysRecalcHotSpotPos" is set; see ui/hot_spot.cpp.
  void updateHotSpot();
  // Once: the hot spot of an image from "textureName".
  void createImageHotSpot();
  // Once, after the transition: the hot spot of a window.
  void createWindowHotSpot();
  // Destroys the detector in "PtrDetector" and forgets it.
  void destroyHotSpot();
  // On a tooltip: moves its layout position to the pointer (the first position kept in
  // "originalTTPos").
  void placeTooltip();

  // -- values (ui/widget_values.cpp) --
  // The cell of that name hash, or null.
  WidgetValueCell* findValue(int32_t hash) const;
  bool hasValue(const char* name) const;
  bool hasValueByHash(int32_t hash) const;

  // Getters: the value's first bytes read as the getter's type; the default when the
  // name is missing, the cell has no data, or its block is smaller than the read.
  int32_t getInt(const char* name) const;
  int32_t getIntByHash(int32_t hash) const;
  int32_t getIntOr(const char* name, int32_t fallback) const;
  int32_t getIntOrByHash(int32_t hash, int32_t fallback) const;
  bool getFlag(const char* name) const;
  bool getFlagByHash(int32_t hash) const;
  float getFloat(const char* name) const;
  float getFloatByHash(int32_t hash) const;
  // {-1, -1} when missing.
  void getIntPair(const char* name, int32_t out[2]) const;
  void getIntPairByHash(int32_t hash, int32_t out[2]) const;
  // The text, valid until the next write of that value: null when missing or without
  // data; "" when the block cannot hold a text or has no NUL in its first 256 bytes.
  const char* getString(const char* name) const;
  const char* getStringByHash(int32_t hash) const;
  // The same for a wide text (the block must hold 256 units; a NUL in the first 256).
  const char16_t* getWideStringByHash(int32_t hash) const;
  int32_t getCurForceFrameKey(int32_t fallback) const;
  bool hasAtlas() const;
  bool hasDynamicUnicodeText() const;
  const char16_t* getDynamicUnicodeText() const;

  // Setters: write in place whatever the cell's type, growing the block when the write
  // does not fit; a missing name gets an owned cell of the setter's type. A name hashing
  // to 0, or a cell heap 4 cannot give, drops the write.
  void setInt(const char* name, int32_t value);
  void setIntByHash(int32_t hash, int32_t value);
  void setFloat(const char* name, float value);
  void setFloatByHash(int32_t hash, float value);
  void setFlagByHash(int32_t hash, int32_t value);
  void setHash(const char* name, int32_t value);
  void setHashByHash(int32_t hash, int32_t value);
  // Value `name` = nameHash(text).
  void setHashOfText(const char* name, const char* text);
  // "localizedID" = nameHash of the text format and its arguments give (a checked
  // literal format, formatted into 768 bytes and cut there).
  void setLocalizedId(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Cut to 255 characters and terminated.
  void setString(const char* name, const char* text);
  void setStringByHash(int32_t hash, const char* text);
  void setDynamicText(const char* text);
  // Cut to 255 units and terminated.
  void setWideStringByHash(int32_t hash, const char16_t* text);
  void setDynamicUnicodeText(const char16_t* text);
  void setColourByHash(int32_t hash, uint32_t argb);
  void setLayoutByHash(int32_t hash, const uint8_t block[WIDGET_LAYOUT_BLOCK_BYTES]);
  void setIntPairByHash(int32_t hash, int32_t first, int32_t second);
  void setVec2ByHash(int32_t hash, float x, float y);
  void setOriginalTTPos(float x, float y);
  // Both colour interpolators show argb at once; "textColor" and "textureColor" = argb.
  void setColour(uint32_t argb);

  // Pointers kept by code (never from layouts or int setters). setPtr with null keeps
  // a null entry; getPtr gives null for a name never set.
  void setPtr(int32_t hash, void* pointer);
  void* getPtr(int32_t hash) const;
  void setPtrDetector(void* detector);
  void* getPtrDetector() const;

  // Writes size bytes under hash (type for a new cell). Used by every setter.
  void writeValue(int32_t hash, int32_t type, const void* bytes, uint32_t size);

  const char* name;            // the record's name (forced to 31 characters); null without a record
  int32_t active;              // 1 after an init, 0 after uninit
  UiLayoutRecord* record;      // the layout record, or null
  int32_t nameHash;            // the key in uiWidgetMap
  ClWidget* parent;            // the widget whose record first listed this one
  UiArray<ClWidget*> children;
  UiArray<UiSwitchEntry> switchEntries;
  UiArray<ClWidget*> staticChildren;
  UiGridTable* gridTable;      // one heap-4 block of the grid code's; null until built
  int32_t lastGridColumn;
  int32_t lastGridRow;
  ColourInterpolator textureColour; // multiplies the widget's image
  ColourInterpolator textColour;
  Interpolator pairInterpolators[2];
  int32_t transitioningOut;
  int32_t eventMask;           // pad events accepted; -1 all
  int32_t savedEventMask;
  int32_t rememberedChildHash;
  int32_t rememberedSwitcherHash;
  float drawnRect[4];          // left, right, top, bottom in canvas units
  int32_t hidden;              // 1 suppresses rendering (the widget still ticks)
  int32_t visible;
  int32_t transitionDone;
  GrowHashMap values;
  WidgetValueCell* layoutCells;
  int32_t layoutCellCount;
  int32_t forwardedFromHash;   // 0 for a direct fire
  int32_t currentEventHash;
  UiArray<WidgetValueCell*> ownedCells;
  int32_t switchTarget;
  UiArray<UiPtrValue> pointers;
  // Fixed by the builder once the widget's arrays are final (the bounds a later layout
  // that links this widget checks against): widgets on the longest path through
  // children and switch entries, and the widgets one tick and one load visit.
  int32_t treeHeight;
  int32_t tickVisits;
  int32_t loadVisits;
  uint32_t searchMark; // uiIsInSubtree's visited mark

private:
  WidgetValueCell* makeOwnedCell(int32_t hash, int32_t type, uint32_t size);
  bool readValue(int32_t hash, void* out, uint32_t size) const;
};

// [SECTION] Globals

// nameHash of the widget name -> ClWidget*, first capacity 32 (made by uiInit).
extern GrowHashMap uiWidgetMap;
// The UI's global values: no record, parent or children; never ticked or drawn.
extern ClWidget uiGlobalValues;
// {left, right, top, bottom} in fractions of the screen; all zeros means no clip.
extern float uiClipRect[4];

// The registered widget of that name, or null.
ClWidget* uiFindWidget(const char* name);
ClWidget* uiFindWidgetByHash(int32_t hash);
// True when either is null, they are the same, or widget lies in root's children tree.
// Each widget is visited once.
bool uiIsInSubtree(const ClWidget* widget, const ClWidget* root);

// Anchor index (0..8, row-major 3 x 3) -> alignment flags of the canvas: horizontal 1, 2,
// 4 for columns 0-2 plus vertical 8, 32, 16 for rows 0-2.
inline constexpr uint32_t uiAnchorAlign[9] = {9, 10, 12, 33, 34, 36, 17, 18, 20};
static_assert(uiAnchorAlign[4] == (2u | 32u) && uiAnchorAlign[8] == (4u | 16u), "column | row flags");
