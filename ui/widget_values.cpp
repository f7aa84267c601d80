// Widget values: the typed getters and setters over the value map.

#include <cstdarg>
#include <cstdio>

#include "foundation/text/text.h"
#include "ui/widget.h"

namespace {

// Reads and writes a widget's named values as raw bytes, with the size of the block and not the
// type code deciding what is allowed. The forms that take a name hash it and pass on to the ByHash
// forms. Numeric reads copy out through readValue, text reads return a pointer into the cell's
// block, and every value write ends in writeValue, which calls makeOwnedCell for a new name.
// Pointers take a separate path through a small table searched in order.
constexpr int32_t kCurForceFrameKey = ::nameHash("CurForceFrameKey");
constexpr int32_t kAtlas = ::nameHash("atlas");
constexpr int32_t kDynamicText = ::nameHash("dynamicText");
constexpr int32_t kDynamicUnicodeText = ::nameHash("dynamicUnicodeText");
constexpr int32_t kLocalizedId = ::nameHash("localizedID");
constexpr int32_t kOriginalTtPos = ::nameHash("originalTTPos");
constexpr int32_t kPtrDetector = ::nameHash("PtrDetector");
constexpr int32_t kTextColor = ::nameHash("textColor");
constexpr int32_t kTextureColor = ::nameHash("textureColor");

// 256 units of 2 bytes make 512, the same size widgetValueBlockBytes gives a wide text, so a cell
// made by the wide setter passes the size check of the wide getter.
constexpr uint32_t kWideBytes = WIDGET_WIDE_TEXT_UNITS * sizeof(char16_t);

const char16_t kEmptyWide[1] = {0};

} // namespace

// [SECTION] Lookup

WidgetValueCell* ClWidget::findValue(int32_t hash) const {
  // The map hands back an untyped pointer, so this cast holds only while nothing but
  // WidgetValueCell pointers is inserted into values.
  return static_cast<WidgetValueCell*>(growHashMapFind(&values, hash));
}

bool ClWidget::hasValueByHash(int32_t hash) const { return findValue(hash) != nullptr; }
// The leading :: is needed because the member field nameHash hides the hash function inside the
// class. A cell without data still counts as present here, although the getters give their
// defaults for it.
bool ClWidget::hasValue(const char* valueName) const { return hasValueByHash(::nameHash(valueName)); }

bool ClWidget::readValue(int32_t hash, void* out, uint32_t size) const {
  const WidgetValueCell* cell = findValue(hash);
  if (!cell || !cell->data || cell->size < size) return false;
  // Copying avoids any need for alignment, as a layout cell may point anywhere in the image. A
  // larger block is fine: an int read of an 8-byte pair gives its first half, while a pair read of
  // a 4-byte int fails above.
  std::memcpy(out, cell->data, size);
  return true;
}

// [SECTION] Getters

int32_t ClWidget::getIntOrByHash(int32_t hash, int32_t fallback) const {
  int32_t value;
  // value is uninitialised when the read fails, but then only fallback is used.
  return readValue(hash, &value, sizeof value) ? value : fallback;
}
int32_t ClWidget::getIntByHash(int32_t hash) const { return getIntOrByHash(hash, 0); }
int32_t ClWidget::getInt(const char* valueName) const { return getIntByHash(::nameHash(valueName)); }
int32_t ClWidget::getIntOr(const char* valueName, int32_t fallback) const {
  return getIntOrByHash(::nameHash(valueName), fallback);
}
bool ClWidget::getFlagByHash(int32_t hash) const { return getIntByHash(hash) != 0; }
bool ClWidget::getFlag(const char* valueName) const { return getFlagByHash(::nameHash(valueName)); }

float ClWidget::getFloatByHash(int32_t hash) const {
  float value;
  // The bits are taken as they are, without conversion: an int cell holding 1 reads as a tiny
  // fraction, not 1.0.
  return readValue(hash, &value, sizeof value) ? value : 0.0f;
}
float ClWidget::getFloat(const char* valueName) const { return getFloatByHash(::nameHash(valueName)); }

void ClWidget::getIntPairByHash(int32_t hash, int32_t out[2]) const {
  int32_t pair[2];
  // A pair is read whole or not at all. The -1 parts matter to findFirstGridChild, which passes
  // over a widget whose "gridPos" has a negative part.
  if (!readValue(hash, pair, sizeof pair)) {
    pair[0] = -1;
    pair[1] = -1;
  }
  out[0] = pair[0];
  out[1] = pair[1];
}
void ClWidget::getIntPair(const char* valueName, int32_t out[2]) const { getIntPairByHash(::nameHash(valueName), out); }

const char* ClWidget::getStringByHash(int32_t hash) const {
  const WidgetValueCell* cell = findValue(hash);
  if (!cell || !cell->data) return nullptr;
  // A block too small for a text (an int cell) or without a NUL in its first 256 bytes
  // is no text.
  if (cell->size < WIDGET_TEXT_CHARS) return "";
  const char* text = static_cast<const char*>(cell->data);
  // The search stops at 256 bytes even in a larger block, so a first NUL at byte 300 gives "". The
  // result points into the cell, and a write that replaces the block frees an owned one under it.
  return std::memchr(text, 0, WIDGET_TEXT_CHARS) ? text : "";
}
const char* ClWidget::getString(const char* valueName) const { return getStringByHash(::nameHash(valueName)); }

const char16_t* ClWidget::getWideStringByHash(int32_t hash) const {
  const WidgetValueCell* cell = findValue(hash);
  if (!cell || !cell->data) return nullptr;
  // The caller reads the units in place, so a layout block at an odd address cannot be handed out
  // and gives the empty text.
  if (cell->size < kWideBytes || reinterpret_cast<uintptr_t>(cell->data) % alignof(char16_t) != 0) return kEmptyWide;
  const char16_t* text = static_cast<const char16_t*>(cell->data);
  for (uint32_t i = 0; i < WIDGET_WIDE_TEXT_UNITS; ++i) {
    if (text[i] == 0) return text;
  }
  return kEmptyWide;
}

int32_t ClWidget::getCurForceFrameKey(int32_t fallback) const { return getIntOrByHash(kCurForceFrameKey, fallback); }
bool ClWidget::hasAtlas() const { return getIntByHash(kAtlas) != 0; }

bool ClWidget::hasDynamicUnicodeText() const {
  char16_t first = 0;
  // Only the first unit is copied, so this neither scans the text nor depends on alignment.
  return readValue(kDynamicUnicodeText, &first, sizeof first) && first != 0;
}
const char16_t* ClWidget::getDynamicUnicodeText() const { return getWideStringByHash(kDynamicUnicodeText); }

// [SECTION] Setters

WidgetValueCell* ClWidget::makeOwnedCell(int32_t hash, int32_t type, uint32_t size) {
  // The block is at least the full size for its type, so later writes of that type fit in place. A
  // type code without a size of its own gets just the bytes being written.
  const uint32_t blockBytes = size > widgetValueBlockBytes(type) ? size : widgetValueBlockBytes(type);
  auto* cell = static_cast<WidgetValueCell*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(WidgetValueCell)));
  void* data = heapAlloc(HEAP_SYSTEM_SLOW, blockBytes ? blockBytes : 1);
  // The push is tried only when both blocks exist, so ownedCells never receives a null cell.
  if (!cell || !data || !ptrArrayPush(&ownedCells, cell, UI_ARRAY_CELLS_FIRST_CAPACITY)) {
    heapFree(HEAP_SYSTEM_SLOW, cell);
    heapFree(HEAP_SYSTEM_SLOW, data);
    return nullptr;
  }
  // writeValue copies only the bytes it was given; zeroing keeps the rest of a larger block
  // defined.
  std::memset(data, 0, blockBytes ? blockBytes : 1);
  *cell = WidgetValueCell{type, hash, blockBytes, data, nullptr, 1};
  if (!growHashMapInsert(&values, hash, cell)) {
    // No map (an uninitialised widget) or no room: the write is dropped.
    --ownedCells.count;
    // The cell was the last one pushed, so the lowered count has already taken it off the owned
    // list before its memory goes.
    heapFree(HEAP_SYSTEM_SLOW, data);
    heapFree(HEAP_SYSTEM_SLOW, cell);
    return nullptr;
  }
  return cell;
}

void ClWidget::writeValue(int32_t hash, int32_t type, const void* bytes, uint32_t size) {
  if (hash == 0) return;
  WidgetValueCell* cell = findValue(hash);
  if (!cell) {
    cell = makeOwnedCell(hash, type, size);
    if (cell) std::memcpy(cell->data, bytes, size);
    return;
  }
  // Wide texts are read as char16_t in place, so they need an aligned block.
  const bool aligned = type != WIDGET_VALUE_WIDE_TEXT || reinterpret_cast<uintptr_t>(cell->data) % alignof(char16_t) == 0;
  // An in-place write changes neither type nor size: setInt on a 256-byte text cell replaces its
  // first four bytes and leaves the other 252.
  if (cell->data && cell->size >= size && aligned) {
    std::memcpy(cell->data, bytes, size);
    return;
  }
  // The write does not fit (a text over a 4-byte cell, a cell without data): the cell
  // gets a block of its own and keeps its type code.
  void* block = heapAlloc(HEAP_SYSTEM_SLOW, size);
  // The new block is obtained before the old one is released, so a refusal leaves the previous
  // value intact.
  if (!block) return;
  std::memcpy(block, bytes, size);
  // Data inside the layout image is not a heap block and must not be freed. For a text over a
  // 4-byte layout int, the image keeps its bytes, the cell moves to a 256-byte block, and the next
  // text is written in place.
  if (cell->ownsData) heapFree(HEAP_SYSTEM_SLOW, cell->data);
  cell->data = block;
  cell->size = size;
  cell->ownsData = 1;
}

void ClWidget::setIntByHash(int32_t hash, int32_t value) { writeValue(hash, WIDGET_VALUE_INT, &value, sizeof value); }
void ClWidget::setInt(const char* valueName, int32_t value) { setIntByHash(::nameHash(valueName), value); }
void ClWidget::setFloatByHash(int32_t hash, float value) { writeValue(hash, WIDGET_VALUE_FLOAT, &value, sizeof value); }
void ClWidget::setFloat(const char* valueName, float value) { setFloatByHash(::nameHash(valueName), value); }
void ClWidget::setFlagByHash(int32_t hash, int32_t value) { writeValue(hash, WIDGET_VALUE_FLAG, &value, sizeof value); }
void ClWidget::setHashByHash(int32_t hash, int32_t value) { writeValue(hash, WIDGET_VALUE_HASH, &value, sizeof value); }
void ClWidget::setHash(const char* valueName, int32_t value) { setHashByHash(::nameHash(valueName), value); }
void ClWidget::setHashOfText(const char* valueName, const char* text) {
  setHashByHash(::nameHash(valueName), ::nameHash(text));
}

void ClWidget::setLocalizedId(const char* format, ...) {
  char text[TEXT_BUFFER_CHARS];
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // A result too long for the buffer is cut and terminated with a positive return; only a
  // formatting error is negative, and then the empty text is hashed.
  if (written < 0) text[0] = 0;
  setHashByHash(kLocalizedId, ::nameHash(text));
}

void ClWidget::setStringByHash(int32_t hash, const char* text) {
  char block[WIDGET_TEXT_CHARS] = {};
  strCopyBounded(block, text, sizeof block);
  // The whole zero-filled block is written, not just the characters, so no tail of a longer
  // earlier text remains and the cell is large enough for getStringByHash.
  writeValue(hash, WIDGET_VALUE_TEXT, block, sizeof block);
}
void ClWidget::setString(const char* valueName, const char* text) { setStringByHash(::nameHash(valueName), text); }
void ClWidget::setDynamicText(const char* text) { setStringByHash(kDynamicText, text); }

void ClWidget::setWideStringByHash(int32_t hash, const char16_t* text) {
  char16_t block[WIDGET_WIDE_TEXT_UNITS] = {};
  // The last index written is 254, which leaves unit 255 as the terminator: a text of 300 units
  // keeps 255. A null text stores an empty one.
  for (uint32_t i = 0; text && i + 1 < WIDGET_WIDE_TEXT_UNITS && text[i]; ++i) block[i] = text[i];
  writeValue(hash, WIDGET_VALUE_WIDE_TEXT, block, sizeof block);
}
void ClWidget::setDynamicUnicodeText(const char16_t* text) { setWideStringByHash(kDynamicUnicodeText, text); }

void ClWidget::setColourByHash(int32_t hash, uint32_t argb) { writeValue(hash, WIDGET_VALUE_COLOUR, &argb, sizeof argb); }

void ClWidget::setLayoutByHash(int32_t hash, const uint8_t block[WIDGET_LAYOUT_BLOCK_BYTES]) {
  // The array parameter is really a pointer, so its length is not checked; the caller must supply
  // 72 readable bytes.
  writeValue(hash, WIDGET_VALUE_LAYOUT, block, WIDGET_LAYOUT_BLOCK_BYTES);
}

void ClWidget::setIntPairByHash(int32_t hash, int32_t first, int32_t second) {
  const int32_t pair[2] = {first, second};
  writeValue(hash, WIDGET_VALUE_INT_PAIR, pair, sizeof pair);
}

void ClWidget::setVec2ByHash(int32_t hash, float x, float y) {
  const float pair[2] = {x, y};
  writeValue(hash, WIDGET_VALUE_FLOAT_PAIR, pair, sizeof pair);
}
void ClWidget::setOriginalTTPos(float x, float y) { setVec2ByHash(kOriginalTtPos, x, y); }

void ClWidget::setColour(uint32_t argb) {
  // The interpolators and the stored values are separate copies of the colour, so both are set to
  // keep them in agreement.
  textureColour.setNow(argb);
  textColour.setNow(argb);
  setColourByHash(kTextColor, argb);
  setColourByHash(kTextureColor, argb);
}

// [SECTION] Pointers

void ClWidget::setPtr(int32_t hash, void* pointer) {
  for (int32_t i = 0; i < pointers.count; ++i) {
    // Replacing a match in place keeps each hash in the table at most once, which lets getPtr stop
    // at the first match.
    if (pointers.items[i].nameHash == hash) {
      pointers.items[i].pointer = pointer;
      return;
    }
  }
  // If the table cannot grow, the pointer is not kept and getPtr goes on giving null for this
  // hash.
  ptrArrayPush(&pointers, UiPtrValue{hash, pointer});
}

void* ClWidget::getPtr(int32_t hash) const {
  for (int32_t i = 0; i < pointers.count; ++i) {
    if (pointers.items[i].nameHash == hash) return pointers.items[i].pointer;
  }
  return nullptr;
}

void ClWidget::setPtrDetector(void* detector) { setPtr(kPtrDetector, detector); }
// The pointer comes back untyped, so the caller must cast it to the type that was stored.
void* ClWidget::getPtrDetector() const { return getPtr(kPtrDetector); }
