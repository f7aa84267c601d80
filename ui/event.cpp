// Events: the callback registry, dispatch, forwarding and deferred events.

#include "ui/event.h"

#include <cmath>

#include "foundation/containers/indexed_pool.h"
#include "foundation/debug/assert.h"
#include "ui/ui.h"
#include "ui/ui_internal.h"
#include "ui/widget.h"

// Finds and runs the callbacks behind widget events. Registration writes an entry into block
// storage and puts its pointer in uiCallbackMap; firing and forwarding both end in dispatch, which
// reads the widget's event value and looks up each callback by hash. Deferred events wait in a
// fixed pool until the countdown passes them to fireEvent. uiCallbackRegistryInit has to run
// before registrations and uiDeferredEventsInit before queueing, as both are refused otherwise.
// The nesting depth and the tripped flag are shared by all widgets.
GrowHashMap uiCallbackMap{};
GrowArray<ClWidget*> uiForwardingStack{};

namespace {

// [SECTION] Registry storage
// Block b holds UI_CALLBACK_FIRST_BLOCK << b entries and never moves once made.
constexpr int32_t kCallbackBlocks = 20;

// Only blocks[0] to blocks[blockCount - 1] own memory; a zero-filled value is the empty registry.
struct CallbackRegistry {
  UiCallbackEntry* blocks[kCallbackBlocks];
  int32_t blockCount;
  int32_t usedInLast; // entries used in blocks[blockCount - 1]
  int32_t count;
};

CallbackRegistry g_registry{};

// Block 0 holds 1024 entries, block 1 2048, block 2 4096; the last index, 19, gives 536870912,
// which still fits an int32_t.
int32_t blockCapacity(int32_t block) { return UI_CALLBACK_FIRST_BLOCK << block; }

// The next free entry (making a block when the last one is full), or null.
UiCallbackEntry* nextEntry() {
  if (g_registry.blockCount == 0 || g_registry.usedInLast == blockCapacity(g_registry.blockCount - 1)) {
    if (g_registry.blockCount == kCallbackBlocks) return nullptr;
    const int32_t block = g_registry.blockCount;
    auto* entries = static_cast<UiCallbackEntry*>(
        heapAlloc(HEAP_SYSTEM_SLOW, sizeof(UiCallbackEntry) * static_cast<size_t>(blockCapacity(block))));
    if (!entries) return nullptr;
    g_registry.blocks[block] = entries;
    ++g_registry.blockCount;
    g_registry.usedInLast = 0;
  }
  // The place is offered, not claimed: uiRegisterCallback advances usedInLast once the map insert
  // succeeds, so a failed insert leaves the same place for the next name.
  return &g_registry.blocks[g_registry.blockCount - 1][g_registry.usedInLast];
}

// [SECTION] Dispatch state
int32_t g_nesting = 0;
UiDispatchObserver g_observer = nullptr;
// Set when a dispatch was dropped at the nesting limit; every dispatch is refused until
// the outermost one returns, so a fan-out of re-firing calls unwinds at once.
bool g_tripped = false;

void dispatch(ClWidget* widget, int32_t eventHash, bool runDefault, bool runCalls) {
  if (g_tripped) return;
  if (g_nesting >= UI_EVENT_MAX_NESTING) {
    g_tripped = true;
    uiDebugLine("event %08X on %s nested deeper than %d dispatches: dropped", static_cast<uint32_t>(eventHash),
                widget->name ? widget->name : "(unnamed)", UI_EVENT_MAX_NESTING);
    return;
  }
  const WidgetValueCell* cell = widget->findValue(eventHash);
  if (!cell || cell->type != WIDGET_VALUE_EVENT || !cell->event) return;
  // Sees only dispatches that found an event value, before any callback runs, even when none of
  // the callbacks turns out to be registered.
  if (g_observer) g_observer(widget, eventHash);
  const UiEvent* event = cell->event;
  ++g_nesting;
  if (runDefault && event->defaultCallbackHash != 0) {
    const UiCallbackEntry* entry = uiFindCallback(event->defaultCallbackHash);
    // The null call makes the uiArg* readers return 0 or "" inside a default callback.
    if (entry && entry->fn) entry->fn(widget, nullptr);
  }
  if (runCalls) {
    // The event is read again after each callback, so its data has to outlive them all. Testing
    // g_tripped here skips the remaining calls as soon as the default callback or an earlier call
    // has hit the nesting limit.
    for (int32_t i = 0; i < event->callCount && !g_tripped; ++i) {
      const UiEventCall* call = &event->calls[i];
      const UiCallbackEntry* entry = uiFindCallback(call->callbackHash);
      if (entry && entry->fn) entry->fn(widget, call);
    }
  }
  // The early returns above come before the increment, so the count stays balanced and reaches 0
  // only in the outermost dispatch.
  if (--g_nesting == 0) g_tripped = false;
}

// [SECTION] Deferred state
IndexedPool<UiDeferredEvent, UI_DEFERRED_EVENT_COUNT> g_deferred{};
bool g_deferredReady = false;

} // namespace

// [SECTION] Registry

int32_t uiCallbackRegistryInit() {
  // Frees the blocks of an earlier run first, so a second init does not leak them.
  uiCallbackRegistryFree();
  return growHashMapInit(&uiCallbackMap, UI_CALLBACK_FIRST_BLOCK);
}

// Entry pointers handed out by uiFindCallback are dead after this.
void uiCallbackRegistryFree() {
  for (int32_t b = 0; b < g_registry.blockCount; ++b) heapFree(HEAP_SYSTEM_SLOW, g_registry.blocks[b]);
  g_registry = CallbackRegistry{};
  growHashMapFree(&uiCallbackMap);
  uiCallbackMap = GrowHashMap{};
}

int32_t uiRegisterCallback(const char* callbackName, UiCallback fn) {
  const int32_t hash = nameHash(callbackName);
  // Hash 0 means "no default callback" in an event, so a name hashing to 0 could not be told from
  // none.
  if (hash == 0 || !uiCallbackMap.allocated) return 0;
  UiCallbackEntry* entry = nextEntry();
  if (!entry) return 0;
  *entry = UiCallbackEntry{hash, fn};
  if (!growHashMapInsert(&uiCallbackMap, hash, entry)) return 0; // the entry stays unused
  ++g_registry.usedInLast;
  ++g_registry.count;
  return 1;
}

const UiCallbackEntry* uiFindCallback(int32_t hash) {
  return static_cast<const UiCallbackEntry*>(growHashMapFind(&uiCallbackMap, hash));
}

int32_t uiCallbackCount() { return g_registry.count; }

int32_t uiEventNesting() { return g_nesting; }

void uiSetDispatchObserver(UiDispatchObserver observer) { g_observer = observer; }

// Hashes the names in turn until one matches. Names outside the list give null, for example
// onWindowPointerEnter, which the window callbacks fire. The result is a string literal and stays
// valid.
const char* uiFixedEventName(int32_t eventHash) {
  static constexpr const char* kNames[] = {
      "onLoad", "onDestroy", "onTick", "onRender", "onBecomeVisible", "onBecomeInvisible", "onFocus",
      "onLoseFocus", "onTransitionOut", "onTransitionOutIsDone", "onTransitionIn",
      "onTransitionInDoneAndIAmInFocus", "onGetPointer", "onLosePointer", "onLeft", "onRight", "onDown", "onUp",
      "onClick", "onUnClick", "onClickAlt1", "onClickAlt2", "onBack", "onStart", "onClickAX", "onClickBCircle",
      "onClickXSquare", "onClickYTri", "onClickL1", "onClickR1", "onClickLeftTrigger", "onClickRightTrigger",
      "onClickL3", "onClickR3", "onClickDPADUp", "onClickDPADDown", "onClickDPADLeft", "onClickDPADRight",
      "onExitLeft", "onExitRight", "onExitUp", "onExitDown"};
  for (const char* name : kNames) {
    if (nameHash(name) == eventHash) return name;
  }
  return nullptr;
}

// [SECTION] Firing

void ClWidget::fireEvent(int32_t eventHash) {
  // A direct firing has no source, so the mark of an earlier forward is cleared. A nested firing
  // on the same widget overwrites both fields and nothing restores them; a callback that needs
  // them reads them first.
  forwardedFromHash = 0;
  currentEventHash = eventHash;
  dispatch(this, eventHash, true, true);
}

void ClWidget::fireEventByName(const char* eventName) { fireEvent(::nameHash(eventName)); }

void ClWidget::forwardEvent(int32_t sourceWidgetHash, int32_t eventHash, bool runDefault, bool runCalls) {
  forwardedFromHash = sourceWidgetHash;
  currentEventHash = eventHash;
  dispatch(this, eventHash, runDefault, runCalls);
}

void ClWidget::fireEventOnActiveChildren(const char* eventName) {
  const int32_t hash = ::nameHash(eventName);
  for (int32_t i = 0; i < switchEntries.count; ++i) {
    // Children in transition, in or out, are passed over. The state is read when the loop reaches
    // the entry, so a switch made by an earlier child's callback counts.
    if (switchEntries.items[i].state == UI_SWITCH_SHOWN) switchEntries.items[i].child->fireEvent(hash);
  }
  for (int32_t i = 0; i < staticChildren.count; ++i) staticChildren.items[i]->fireEvent(hash);
}

void ClWidget::fireTransitionInOnStaticChildren() {
  for (int32_t i = 0; i < staticChildren.count; ++i) staticChildren.items[i]->fireEvent(UI_EVENT_ON_TRANSITION_IN);
}

// [SECTION] Arguments

namespace {

const UiEventArg* argAt(const UiEventCall* call, int32_t index) {
  if (!call || !call->args || index < 0 || index >= call->argCount) return nullptr;
  return &call->args[index];
}

} // namespace

// The type is not checked, the four bytes are just reinterpreted: an argument holding the float
// 1.0 reads here as 1065353216.
int32_t uiArgInt(const UiEventCall* call, int32_t index) {
  const UiEventArg* arg = argAt(call, index);
  int32_t value = 0;
  if (arg) std::memcpy(&value, arg->value, sizeof value);
  return value;
}

float uiArgFloat(const UiEventCall* call, int32_t index) {
  const UiEventArg* arg = argAt(call, index);
  float value = 0.0f;
  if (arg) std::memcpy(&value, arg->value, sizeof value);
  return value;
}

int32_t uiArgHash(const UiEventCall* call, int32_t index) { return uiArgInt(call, index); }

const char* uiArgText(const UiEventCall* call, int32_t index) {
  const UiEventArg* arg = argAt(call, index);
  return arg && arg->type == UI_ARG_TEXT && arg->text ? arg->text : "";
}

// [SECTION] Forwarding stack

int32_t uiForwardingStackPush(ClWidget* widget) { return growArrayPush(&uiForwardingStack, widget); }

void uiForwardingStackPop() {
  if (uiForwardingStack.count <= 0) return;
  --uiForwardingStack.count;
  // first and last are kept in step with count by hand: going from 3 elements to 2, last moves to
  // data + 1. The storage is kept for the next push.
  uiForwardingStack.last = uiForwardingStack.count ? uiForwardingStack.data + uiForwardingStack.count - 1 : nullptr;
  if (!uiForwardingStack.count) uiForwardingStack.first = nullptr;
}

int32_t uiForwardingStackCount() { return uiForwardingStack.count; }

ClWidget* uiForwardingStackAt(int32_t index) {
  if (index < 0 || index >= uiForwardingStack.count) return nullptr;
  return uiForwardingStack.data[index];
}

// [SECTION] Deferred events

void uiDeferredEventsInit() {
  indexedPoolInit(g_deferred);
  for (UiDeferredEvent& record : g_deferred.records) {
    // The pool's own index has to survive the clearing of the record.
    const int32_t index = record.poolIndex;
    record = UiDeferredEvent{};
    record.poolIndex = index;
  }
  g_deferredReady = true;
}

void uiDeferredEventsClear() {
  if (g_deferredReady) indexedPoolInit(g_deferred);
  g_deferredReady = false;
}

int32_t uiQueueDeferredEvent(ClWidget* widget, int32_t eventHash, float seconds, int32_t clock) {
  PM_ASSERT((clock == UI_CLOCK_SYSTEM || clock == UI_CLOCK_GAMEPLAY) && "a deferred event names clock 0 or 1");
  if (!g_deferredReady || !widget || (clock != UI_CLOCK_SYSTEM && clock != UI_CLOCK_GAMEPLAY)) return 0;
  UiDeferredEvent* record = indexedPoolTake(g_deferred);
  if (!record) return 0;
  record->widget = widget;
  record->eventHash = eventHash;
  // Delays come from layout arguments: NaN or a negative delay is none.
  record->secondsLeft = std::isnan(seconds) || seconds < 0.0f ? 0.0f : seconds;
  record->clock = clock;
  return 1;
}

void uiDeferredEventsCountdown() {
  if (!g_deferredReady) return;
  // Last to first: a release moves the last record in use into the released place,
  // which has been visited already; records queued by fired events land past the end.
  for (int32_t i = g_deferred.used - 1; i >= 0; --i) {
    if (i >= g_deferred.used) continue; // a fired event dropped records
    UiDeferredEvent* record = g_deferred.pointers[i];
    const float left = record->secondsLeft - uiClockStep(record->clock);
    // A delay of 0.05 with steps of 0.02 leaves 0.03, then 0.01, then 0, and fires on the third
    // countdown. A delay of 0 fires on the next countdown even if its clock's step is 0.
    record->secondsLeft = left > 0.0f ? left : 0.0f;
    if (record->secondsLeft > 0.0f) continue;
    // Copied out because the record belongs to the pool again after the release, and the fired
    // callback may queue a new event into it.
    ClWidget* widget = record->widget;
    const int32_t eventHash = record->eventHash;
    indexedPoolRelease(g_deferred, record);
    widget->fireEvent(eventHash);
  }
}

int32_t uiDeferredEventsUsed() { return g_deferredReady ? g_deferred.used : 0; }

// Has to run before the widget's memory goes, since the countdown fires on the stored pointer
// without a test. Walking down, the record a release moves into the freed place has already been
// checked.
void uiDeferredEventsDropWidget(const ClWidget* widget) {
  if (!g_deferredReady) return;
  for (int32_t i = g_deferred.used - 1; i >= 0; --i) {
    if (i < g_deferred.used && g_deferred.pointers[i]->widget == widget) indexedPoolRelease(g_deferred, g_deferred.pointers[i]);
  }
}
