// Layout loading: the pool, the loaders, and building a checked image into widgets.
//
// Building runs in two steps so that a refused tree leaves nothing behind:
//   plan         walks the records from the root as the builder would (a child already
//                registered - in the widget map or earlier in this walk - is linked, any
//                other is built under its first parent), resolves switch links, finds
//                the static children, and measures the result: a child linking to a
//                widget still being built, a switch link that closes a cycle, a path of
//                more than 64 widgets, or more than 65,536 visits for one tick or load
//                refuses the layout.
//   materialise  creates and initialises every planned widget, fills the three arrays,
//                and only then registers the widgets (the root last); a failed block
//                rolls everything back.
// After that the root's load fires onLoad, children first.
//
// [SECTION] Pool
// [SECTION] Plan
// [SECTION] Materialise
// [SECTION] Clone pass
// [SECTION] Instantiate and load

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/archive/archive.h"
#include "foundation/containers/indexed_pool.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/text/text.h"
#include "ui/ui.h"
#include "ui/ui_internal.h"

namespace {

// [SECTION] Pool

IndexedPool<UiLayoutEntry, UI_LAYOUT_POOL_SIZE> g_pool{};
bool g_poolReady = false;
bool g_poolClosed = false;
bool g_cloneMode = false;

UiLayoutEntry* takeEntry(int32_t hash) {
  UiLayoutEntry* entry = indexedPoolTake(g_pool);
  if (!entry) return nullptr;
  const int32_t index = entry->poolIndex;
  *entry = UiLayoutEntry{};
  entry->poolIndex = index;
  entry->nameHash = hash;
  return entry;
}

// Closes the entry's file and buffer, frees its side records and returns it to the pool.
void releaseEntry(UiLayoutEntry* entry) {
  uiLayoutRelease(&entry->relocation);
  if (entry->entry) archiveCloseEntry(entry->entry);
  const int32_t index = entry->poolIndex;
  *entry = UiLayoutEntry{};
  entry->poolIndex = index;
  indexedPoolRelease(g_pool, entry);
}

// [SECTION] Plan

constexpr int32_t kVisitsCap = UI_LAYOUT_MAX_VISITS + 1; // counts saturate here

int32_t saturatingAdd(int32_t a, int32_t b) { return a > kVisitsCap - b ? kVisitsCap : a + b; }

// A link to a widget of this layout (node >= 0) or to one registered before it.
struct PlanRef {
  int32_t node;
  ClWidget* external;
  int32_t hash;
  int32_t isStatic; // child links only
};

struct PlanNode {
  UiLayoutRecord* record;
  int32_t parent;   // node, -1 for the root
  int32_t state;    // 1 being built, 2 built
  int32_t measured; // 1 being measured, 2 measured
  int32_t firstChild;
  int32_t childCount;
  int32_t firstSwitch;
  int32_t switchCount;
  int32_t height;
  int32_t tickVisits;
  int32_t loadVisits;
  ClWidget* widget;
};

class Plan {
public:
  Plan(char* reason, size_t reasonChars) : reason_(reason), reasonChars_(reasonChars) {}
  ~Plan() {
    growHashMapFree(&local_);
    heapFree(HEAP_SYSTEM_SLOW, block_);
  }
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;

  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(reason_, reasonChars_, format, arguments);
    va_end(arguments);
    return false;
  }

  // Walks, links and measures; false (reason set) when the tree is refused.
  bool make(const UiLayoutRelocation& relocation);

  PlanNode* nodes = nullptr;
  int32_t nodeCount = 0;
  PlanRef* childRefs = nullptr;
  PlanRef* switchRefs = nullptr;

private:
  int32_t build(UiLayoutRecord* record, int32_t parent, int32_t depth);
  void linkSwitches();
  void markStatic();
  bool measure(int32_t node, int32_t depth);
  void measured(const PlanRef& ref, int32_t& height, int32_t& tick, int32_t& load) const;

  char* reason_;
  size_t reasonChars_;
  void* block_ = nullptr;
  GrowHashMap local_{}; // name hash -> PlanNode* of this walk
  int32_t childRefCount_ = 0;
  int32_t switchRefCount_ = 0;
  int32_t* sortScratch_ = nullptr;
};

bool Plan::make(const UiLayoutRelocation& relocation) {
  uint64_t childLinks = 0;
  uint64_t switchLinks = 0;
  int32_t widestSwitch = 0;
  for (int32_t i = 0; i < relocation.recordCount; ++i) {
    childLinks += static_cast<uint64_t>(relocation.records[i].childCount);
    switchLinks += static_cast<uint64_t>(relocation.records[i].switchCount);
    widestSwitch = std::max(widestSwitch, relocation.records[i].switchCount);
  }
  // Each record is built at most once, so these bound every node and link of the walk.
  const uint64_t bytes = sizeof(PlanNode) * static_cast<uint64_t>(relocation.recordCount) +
                         sizeof(PlanRef) * (childLinks + switchLinks) + sizeof(int32_t) * static_cast<uint64_t>(widestSwitch);
  block_ = heapAlloc(HEAP_SYSTEM_SLOW, bytes ? bytes : 1);
  if (!block_ || !growHashMapInit(&local_, 64)) return fail("no room to plan %d records", relocation.recordCount);
  nodes = static_cast<PlanNode*>(block_);
  childRefs = reinterpret_cast<PlanRef*>(nodes + relocation.recordCount);
  switchRefs = childRefs + childLinks;
  sortScratch_ = reinterpret_cast<int32_t*>(switchRefs + switchLinks);
  if (build(relocation.root, -1, 1) < 0) return false;
  linkSwitches();
  markStatic();
  if (!measure(0, 1)) return false;
  const PlanNode& root = nodes[0];
  if (root.height > UI_LAYOUT_MAX_DEPTH) return fail("the tree is deeper than %d widgets", UI_LAYOUT_MAX_DEPTH);
  if (root.tickVisits > UI_LAYOUT_MAX_VISITS) return fail("one tick would visit more than %d widgets", UI_LAYOUT_MAX_VISITS);
  if (root.loadVisits > UI_LAYOUT_MAX_VISITS) return fail("one load would visit more than %d widgets", UI_LAYOUT_MAX_VISITS);
  return true;
}

// The builder's walk. Returns the new node, or -1 (reason set).
int32_t Plan::build(UiLayoutRecord* record, int32_t parent, int32_t depth) {
  if (depth > UI_LAYOUT_MAX_DEPTH) {
    fail("the tree is deeper than %d widgets (at \"%s\")", UI_LAYOUT_MAX_DEPTH, record->name);
    return -1;
  }
  const int32_t index = nodeCount++;
  PlanNode& node = nodes[index];
  node = PlanNode{};
  node.record = record;
  node.parent = parent;
  node.state = 1;
  node.firstChild = childRefCount_;
  node.childCount = record->childCount;
  childRefCount_ += record->childCount;
  if (!growHashMapInsert(&local_, record->nameHash, &node)) {
    fail("no room to plan \"%s\"", record->name);
    return -1;
  }
  for (int32_t i = 0; i < record->childCount; ++i) {
    UiLayoutRecord* child = record->children[i];
    PlanRef& ref = childRefs[node.firstChild + i];
    ref = PlanRef{-1, nullptr, child->nameHash, 0};
    if (ClWidget* registered = uiFindWidgetByHash(child->nameHash)) {
      ref.external = registered;
    } else if (auto* planned = static_cast<PlanNode*>(growHashMapFind(&local_, child->nameHash))) {
      if (planned->state == 1) {
        fail("\"%s\" links its ancestor \"%s\" as a child", record->name, planned->record->name);
        return -1;
      }
      ref.node = static_cast<int32_t>(planned - nodes);
    } else {
      const int32_t built = build(child, index, depth + 1);
      if (built < 0) return -1;
      ref.node = built;
    }
  }
  node.state = 2;
  return index;
}

// Switch records resolve against everything registered once the walk is over; names
// that are not registered are skipped.
void Plan::linkSwitches() {
  for (int32_t n = 0; n < nodeCount; ++n) {
    PlanNode& node = nodes[n];
    node.firstSwitch = switchRefCount_;
    for (int32_t i = 0; i < node.record->switchCount; ++i) {
      const int32_t hash = node.record->switches[i]->nameHash;
      PlanRef ref{-1, nullptr, hash, 0};
      if (ClWidget* registered = uiFindWidgetByHash(hash)) {
        ref.external = registered;
      } else if (auto* planned = static_cast<PlanNode*>(growHashMapFind(&local_, hash))) {
        ref.node = static_cast<int32_t>(planned - nodes);
      } else {
        continue;
      }
      switchRefs[switchRefCount_++] = ref;
      ++node.switchCount;
    }
  }
}

// A child is static when no switch entry's widget has its name hash.
void Plan::markStatic() {
  for (int32_t n = 0; n < nodeCount; ++n) {
    const PlanNode& node = nodes[n];
    for (int32_t i = 0; i < node.switchCount; ++i) sortScratch_[i] = switchRefs[node.firstSwitch + i].hash;
    std::sort(sortScratch_, sortScratch_ + node.switchCount);
    for (int32_t i = 0; i < node.childCount; ++i) {
      PlanRef& ref = childRefs[node.firstChild + i];
      ref.isStatic = !std::binary_search(sortScratch_, sortScratch_ + node.switchCount, ref.hash);
    }
  }
}

void Plan::measured(const PlanRef& ref, int32_t& height, int32_t& tick, int32_t& load) const {
  const bool external = ref.external != nullptr;
  height = external ? ref.external->treeHeight : nodes[ref.node].height;
  tick = external ? ref.external->tickVisits : nodes[ref.node].tickVisits;
  load = external ? ref.external->loadVisits : nodes[ref.node].loadVisits;
}

// Heights and visit counts over children and switch links. Widgets registered before
// this layout carry their own (their arrays never change again) and cannot lead back.
// The recursion stops at 65 levels: a longer path is already too deep.
bool Plan::measure(int32_t index, int32_t depth) {
  PlanNode& node = nodes[index];
  if (node.measured == 2) return true;
  if (node.measured == 1) return fail("a switch link of \"%s\" closes a cycle", node.record->name);
  if (depth > UI_LAYOUT_MAX_DEPTH) return fail("the tree is deeper than %d widgets", UI_LAYOUT_MAX_DEPTH);
  node.measured = 1;
  int32_t height = 0;
  int32_t tick = 1;
  int32_t load = 1;
  for (int32_t pass = 0; pass < 2; ++pass) {
    const bool children = pass == 0;
    const PlanRef* refs = children ? childRefs + node.firstChild : switchRefs + node.firstSwitch;
    const int32_t count = children ? node.childCount : node.switchCount;
    for (int32_t i = 0; i < count; ++i) {
      if (refs[i].node >= 0 && !measure(refs[i].node, depth + 1)) return false;
      int32_t h, t, l;
      measured(refs[i], h, t, l);
      height = std::max(height, h);
      if (children) load = saturatingAdd(load, l);
      if (!children || refs[i].isStatic) tick = saturatingAdd(tick, t);
    }
  }
  node.height = height + 1;
  node.tickVisits = tick;
  node.loadVisits = load;
  node.measured = 2;
  return true;
}

// [SECTION] Materialise

ClWidget* widgetOf(const Plan& plan, const PlanRef& ref) { return ref.external ? ref.external : plan.nodes[ref.node].widget; }

void rollBack(Plan& plan) {
  for (int32_t n = 0; n < plan.nodeCount; ++n) {
    if (!plan.nodes[n].widget) continue;
    plan.nodes[n].widget->releaseContents();
    uiWidgetDestroy(plan.nodes[n].widget);
    plan.nodes[n].widget = nullptr;
  }
}

bool materialise(Plan& plan, char* reason, size_t reasonChars) {
  bool ok = true;
  for (int32_t n = 0; ok && n < plan.nodeCount; ++n) {
    ClWidget* widget = uiWidgetCreate();
    plan.nodes[n].widget = widget;
    if (!widget) {
      ok = false;
      break;
    }
    widget->nameHash = plan.nodes[n].record->nameHash;
    widget->record = plan.nodes[n].record;
    widget->name = plan.nodes[n].record->name;
    ok = widget->initFromLayoutRecord() != 0;
  }
  for (int32_t n = 0; ok && n < plan.nodeCount; ++n) {
    const PlanNode& node = plan.nodes[n];
    ClWidget* widget = node.widget;
    widget->parent = node.parent >= 0 ? plan.nodes[node.parent].widget : nullptr;
    for (int32_t i = 0; ok && i < node.childCount; ++i) {
      ok = widgetPtrArrayPush(&widget->children, widgetOf(plan, plan.childRefs[node.firstChild + i])) != 0;
    }
    for (int32_t i = 0; ok && i < node.switchCount; ++i) {
      const UiSwitchEntry entry{UI_SWITCH_OFF, widgetOf(plan, plan.switchRefs[node.firstSwitch + i])};
      ok = ptrArrayPush(&widget->switchEntries, entry) != 0;
    }
    for (int32_t i = 0; ok && i < node.childCount; ++i) {
      const PlanRef& ref = plan.childRefs[node.firstChild + i];
      if (ref.isStatic) ok = widgetPtrArrayPush(&widget->staticChildren, widgetOf(plan, ref)) != 0;
    }
    widget->treeHeight = node.height;
    widget->tickVisits = node.tickVisits;
    widget->loadVisits = node.loadVisits;
  }
  // Registration last, the root after the rest: the other names are new to the map, so
  // taking them out again after a failure cannot touch an earlier layout's entry.
  int32_t registered = 1; // nodes 1 .. registered - 1 are in the map
  while (ok && registered < plan.nodeCount) {
    ok = growHashMapInsert(&uiWidgetMap, plan.nodes[registered].widget->nameHash, plan.nodes[registered].widget) != 0;
    if (ok) ++registered;
  }
  if (ok) ok = growHashMapInsert(&uiWidgetMap, plan.nodes[0].widget->nameHash, plan.nodes[0].widget) != 0;
  if (ok) return true;
  for (int32_t n = 1; n < registered; ++n) growHashMapRemove(&uiWidgetMap, plan.nodes[n].record->nameHash);
  rollBack(plan);
  std::snprintf(reason, reasonChars, "no room to build %d widgets", plan.nodeCount);
  return false;
}

// [SECTION] Clone pass

bool clonedType(int32_t type) {
  return (type >= WIDGET_VALUE_INT && type <= WIDGET_VALUE_TEXT) || type == WIDGET_VALUE_COLOUR ||
         type == WIDGET_VALUE_LAYOUT || type == WIDGET_VALUE_INT_PAIR || type == WIDGET_VALUE_FLOAT_PAIR;
}

void copyCell(const WidgetValueCell& cell, ClWidget* target) {
  if (!clonedType(cell.type) || !cell.data) return;
  const uint32_t bytes = std::min(cell.size, widgetValueBlockBytes(cell.type));
  target->writeValue(cell.nameHash, cell.type, cell.data, bytes);
}

// Every record reachable from the root through children, once each, parents first.
bool clonePass(const UiLayoutRelocation& relocation, char* reason, size_t reasonChars) {
  const size_t count = static_cast<size_t>(relocation.recordCount);
  auto* stack = static_cast<UiLayoutRecord**>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(UiLayoutRecord*) * (count ? count : 1)));
  auto* seen = static_cast<uint8_t*>(heapAlloc(HEAP_SYSTEM_SLOW, count ? count : 1));
  struct Blocks {
    void* a;
    void* b;
    ~Blocks() {
      heapFree(HEAP_SYSTEM_SLOW, a);
      heapFree(HEAP_SYSTEM_SLOW, b);
    }
  } blocks{stack, seen};
  if (!stack || !seen) {
    std::snprintf(reason, reasonChars, "no room to walk %d records", relocation.recordCount);
    return false;
  }
  std::memset(seen, 0, count);
  size_t depth = 0;
  stack[depth++] = relocation.root;
  seen[relocation.root - relocation.records] = 1;
  while (depth > 0) {
    UiLayoutRecord* record = stack[--depth];
    ClWidget* temporary = uiWidgetCreate();
    if (!temporary) {
      std::snprintf(reason, reasonChars, "no room for a temporary widget");
      return false;
    }
    temporary->nameHash = record->nameHash;
    temporary->record = record;
    temporary->name = record->name;
    temporary->initFromLayoutRecord();
    temporary->fireEvent(UI_EVENT_ON_LOAD);
    if (ClWidget* target = uiFindWidgetByHash(temporary->nameHash)) uiApplyToRegisteredWidget(temporary, target);
    temporary->uninit();
    uiWidgetDestroy(temporary);
    // Pushed last to first so that children come off in record order.
    for (int32_t i = record->childCount - 1; i >= 0; --i) {
      UiLayoutRecord* child = record->children[i];
      uint8_t& mark = seen[child - relocation.records];
      if (mark) continue;
      mark = 1;
      stack[depth++] = child;
    }
  }
  return true;
}

bool instantiate(UiLayoutEntry* entry, char* reason, size_t reasonChars) {
  if (!uiLayoutRead(entry->image, entry->imageSize, &entry->relocation, reason, reasonChars)) return false;
  if (g_cloneMode) {
    const bool cloned = clonePass(entry->relocation, reason, reasonChars);
    uiLayoutRelease(&entry->relocation);
    entry->root = nullptr;
    return cloned;
  }
  Plan plan(reason, reasonChars);
  bool ok = plan.make(entry->relocation);
  if (ok) ok = materialise(plan, reason, reasonChars);
  if (!ok) {
    uiLayoutRelease(&entry->relocation);
    return false;
  }
  entry->root = plan.nodes[0].widget;
  entry->loaded = 1;
  entry->root->load();
  return true;
}

} // namespace

void uiApplyToRegisteredWidget(const ClWidget* source, ClWidget* target) {
  target->textureColour = source->textureColour;
  target->textColour = source->textColour;
  target->pairInterpolators[0] = source->pairInterpolators[0];
  target->pairInterpolators[1] = source->pairInterpolators[1];
  for (int32_t i = 0; i < source->layoutCellCount; ++i) copyCell(source->layoutCells[i], target);
  for (int32_t i = 0; i < source->ownedCells.count; ++i) copyCell(*source->ownedCells.items[i], target);
}

void uiSetLayoutCloneMode(int32_t on) { g_cloneMode = on != 0; }

// [SECTION] Instantiate and load

void uiLayoutPoolInit() {
  indexedPoolInit(g_pool);
  for (UiLayoutEntry& entry : g_pool.records) {
    const int32_t index = entry.poolIndex;
    entry = UiLayoutEntry{};
    entry.poolIndex = index;
  }
  g_poolReady = true;
  g_poolClosed = false;
}

void uiLayoutPoolClose() { g_poolClosed = true; }

void uiLayoutPoolRelease() {
  if (!g_poolReady) return;
  while (g_pool.used > 0) releaseEntry(g_pool.pointers[g_pool.used - 1]);
  g_poolReady = false;
}

int32_t uiLayoutPoolUsed() { return g_poolReady ? g_pool.used : 0; }

const UiLayoutEntry* uiLayoutPoolAt(int32_t index) {
  if (!g_poolReady || index < 0 || index >= g_pool.used) return nullptr;
  return g_pool.pointers[index];
}

int32_t uiLayoutInstantiate(UiLayoutEntry* entry) {
  char reason[UI_LAYOUT_REASON_CHARS];
  if (instantiate(entry, reason, sizeof reason)) return 1;
  uiDebugLine("layout %08X refused: %s", static_cast<uint32_t>(entry->nameHash), reason);
  return 0;
}

int32_t uiLoadLayout(const char* folder, const char* layoutName) {
  char path[TEXT_BUFFER_CHARS] = {0};
  if (strCopyBounded(path, folder, sizeof path) > TEXT_MAX_LENGTH || strAppendBounded(path, "UI/") > TEXT_MAX_LENGTH ||
      strAppendBounded(path, layoutName) > TEXT_MAX_LENGTH || strAppendBounded(path, ".eui") > TEXT_MAX_LENGTH) {
    uiDebugLine("layout %s: the path is too long", layoutName);
    return 0;
  }
  pathNormalise(path);
  return uiLoadLayoutFile(path, layoutName);
}

int32_t uiLoadLayoutFile(const char* path, const char* layoutName) {
  if (!g_poolReady || g_poolClosed || !uiIsInitialised() || !path || !layoutName) return 0;
  const int32_t hash = nameHash(layoutName);
  for (int32_t i = 0; i < g_pool.used; ++i) {
    if (g_pool.pointers[i]->nameHash == hash) return 0;
  }
  UiLayoutEntry* entry = takeEntry(hash);
  if (!entry) {
    uiDebugLine("layout %s: all %d layout entries are in use", layoutName, UI_LAYOUT_POOL_SIZE);
    return 0;
  }
  uint32_t size = 0;
  ArchiveOpenEntry* file = nullptr;
  if (archiveOpenEntry(path, &size, &file) != FILE_OK) {
    releaseEntry(entry);
    return 0;
  }
  entry->entry = file;
  char reason[UI_LAYOUT_REASON_CHARS];
  bool ok = true;
  if (size > UI_LAYOUT_MAX_BYTES) {
    std::snprintf(reason, sizeof reason, "the file is %u bytes, over the 64 MiB limit", size);
    ok = false;
  } else if (!archiveEntryPrepare(file, size + 1, 16, HEAP_SYSTEM_SLOW)) {
    // One byte more than the contents: the buffer is always the loader's own, never
    // preloaded package data, since value cells write into it.
    std::snprintf(reason, sizeof reason, "no room for %u bytes", size);
    ok = false;
  } else {
    entry->loaded = 1;
    if (archiveEntryRead(file, size) != FILE_OK) {
      std::snprintf(reason, sizeof reason, "the file cannot be read");
      ok = false;
    }
  }
  if (ok) {
    archiveEntryCloseFile(file);
    entry->image = static_cast<uint8_t*>(file->data);
    entry->imageSize = size;
    ok = instantiate(entry, reason, sizeof reason);
  }
  if (!ok) {
    entry->loaded = 0;
    uiDebugLine("layout %s refused: %s", layoutName, reason);
    releaseEntry(entry);
    return 0;
  }
  if (!entry->root) releaseEntry(entry); // the clone pass keeps nothing
  return 1;
}

int32_t uiLoadGameLayout() { return uiLoadLayout(pathsBaseFolder(), "ZV_TheGame"); }

int32_t uiLoadLanguageLayout() { return uiLoadLayout(pathsLanguageFolder(), "ZV_UI"); }
