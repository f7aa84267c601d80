// Layout images: the whole-image check and the side records.
//
// One walk serves both passes. The first checks every structure and counts what the
// side records need; the second, over the same (now known good) image, fills them into
// one heap-4 block. Every structure is charged its bytes as it is met, and the charges
// may not exceed the image size: a file the writer makes never reuses a structure, so
// this only refuses files whose tables and records are shared to multiply the work.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/memory/heap.h"
#include "ui/event.h"
#include "ui/layout.h"
#include "ui/widget.h"

namespace {

// Pairs a record's image offset with its table position. Sorting by offset would otherwise lose
// the index that links and the root are turned into.
struct RecordKey {
  uint32_t offset;
  int32_t index; // in the record table
};

// Totals from the first pass; they size the arrays of the side block. 64-bit, so that summing many
// 32-bit counts cannot wrap.
struct Counts {
  uint64_t links = 0; // child and switch elements
  uint64_t properties = 0;
  uint64_t events = 0;
  uint64_t calls = 0;
  uint64_t args = 0;
  uint64_t textBytes = 0; // with terminators
};

// Bump cursors into the side block (second pass only).
struct Fill {
  // The array start itself, not a moving cursor: records are addressed by index, so a link can
  // point at a record that has not been filled yet.
  UiLayoutRecord* records;
  UiLayoutRecord** links;
  UiLayoutProperty* properties;
  UiEvent* events;
  UiEventCall* calls;
  UiEventArg* args;
  char* texts;
};

// Holds the image bounds, the failure text and the running charge for both passes. u32 and i32 do
// no checking, so a caller has to prove the range with inside() or table() first.
class Reader {
public:
  Reader(const uint8_t* image, size_t size, char* reason, size_t reasonChars)
      : image_(image), size_(size), reason_(reason), reasonChars_(reasonChars) {}

  // Returns false in each case, so a check can end with return fail(...). Without a reason buffer
  // the text is dropped and the result is the same.
  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (reason_ && reasonChars_) {
      va_list arguments;
      va_start(arguments, format);
      std::vsnprintf(reason_, reasonChars_, format, arguments);
      va_end(arguments);
    }
    return false;
  }

  // Subtracts instead of adding, so a huge offset cannot wrap around. With 100 bytes, offset 96
  // and 8 bytes fail because 8 > 4, while offset 100 with 0 bytes passes.
  bool inside(uint64_t offset, uint64_t bytes) const { return offset <= size_ && bytes <= size_ - offset; }
  uint32_t u32(uint64_t at) const {
    uint32_t v;
    std::memcpy(&v, image_ + at, sizeof v);
    return v;
  }
  int32_t i32(uint64_t at) const { return static_cast<int32_t>(u32(at)); }

  // Adds to the running total and fails once it passes the image size. This bounds the work, and
  // with it the side block: a small file cannot list one large table from many records.
  bool charge(uint64_t bytes) {
    charged_ += bytes;
    return charged_ <= size_ || fail("the structures add up to more bytes than the image (reused tables or records)");
  }

  // A table of count 8-byte elements at offset, inside the image and charged.
  bool table(uint32_t offset, int32_t count, const char* what, int32_t owner) {
    // Must come before the cast below, which would turn a negative count into an enormous one.
    if (count < 0) return fail("record %d: %s count %d is negative", owner, what, count);
    if (!inside(offset, static_cast<uint64_t>(count) * UI_LAYOUT_ELEMENT_BYTES)) {
      return fail("record %d: %s table at 0x%X (%d elements) runs past the end", owner, what, offset, count);
    }
    return charge(static_cast<uint64_t>(count) * UI_LAYOUT_ELEMENT_BYTES);
  }

  const uint8_t* image_;
  uint64_t size_;
  char* reason_;
  size_t reasonChars_;
  uint64_t charged_ = 0;
  // Sorted by offset without duplicates; uiLayoutRead sets both fields before the walks, which
  // look up links here.
  const RecordKey* keys_ = nullptr;
  int32_t keyCount_ = 0;

  // The table index of the record at offset, or -1.
  int32_t recordAt(uint32_t offset) const {
    const RecordKey* end = keys_ + keyCount_;
    // Finds the first key not below the offset and then wants an exact match. With keys 40 and
    // 168, offset 100 lands on 168 and gives -1, so a link into the middle of a record is refused.
    const RecordKey* it = std::lower_bound(keys_, end, offset, [](const RecordKey& k, uint32_t o) { return k.offset < o; });
    return it != end && it->offset == offset ? it->index : -1;
  }

  bool walkEvent(uint32_t at, int32_t owner, Counts& counts, Fill* fill, UiEvent* out);
  bool walkRecord(int32_t index, uint32_t at, Counts& counts, Fill* fill, UiLayoutRecord* records);
  bool walk(uint32_t tableOffset, int32_t recordCount, Counts& counts, Fill* fill);
};

// Checks one event with its calls and arguments; with fill set it also writes them. The event
// structure lies at the start of the property's value area, so its own bytes are already charged
// with the property. out is null in the counting pass and is not touched there.
bool Reader::walkEvent(uint32_t at, int32_t owner, Counts& counts, Fill* fill, UiEvent* out) {
  const uint32_t callTable = u32(at + UI_LAYOUT_EVENT_CALLS_AT);
  const int32_t callCount = i32(at + UI_LAYOUT_EVENT_CALL_COUNT_AT);
  if (!table(callTable, callCount, "event call", owner)) return false;
  UiEventCall* calls = fill ? fill->calls : nullptr;
  if (fill) {
    // The whole run of calls is reserved at once, which keeps an event's calls contiguous; the
    // loop then fills calls[c].
    fill->calls += callCount;
    *out = UiEvent{calls, callCount, i32(at + UI_LAYOUT_EVENT_DEFAULT_AT)};
  }
  counts.events += 1;
  counts.calls += static_cast<uint64_t>(callCount);
  for (int32_t c = 0; c < callCount; ++c) {
    const uint32_t callAt = u32(callTable + static_cast<uint64_t>(c) * UI_LAYOUT_ELEMENT_BYTES);
    if (!inside(callAt, UI_LAYOUT_CALL_BYTES)) return fail("record %d: call at 0x%X runs past the end", owner, callAt);
    if (!charge(UI_LAYOUT_CALL_BYTES)) return false;
    const uint32_t argTable = u32(callAt + UI_LAYOUT_CALL_ARGS_AT);
    const int32_t argCount = i32(callAt + UI_LAYOUT_CALL_ARG_COUNT_AT);
    if (!table(argTable, argCount, "argument", owner)) return false;
    UiEventArg* args = fill ? fill->args : nullptr;
    if (fill) {
      fill->args += argCount;
      calls[c] = UiEventCall{args, argCount, i32(callAt + UI_LAYOUT_CALL_HASH_AT)};
    }
    counts.args += static_cast<uint64_t>(argCount);
    for (int32_t a = 0; a < argCount; ++a) {
      const uint32_t argAt = u32(argTable + static_cast<uint64_t>(a) * UI_LAYOUT_ELEMENT_BYTES);
      // The type has to be readable before it is known how long the argument is.
      if (!inside(argAt, 4)) return fail("record %d: argument at 0x%X runs past the end", owner, argAt);
      const int32_t type = i32(argAt);
      const uint64_t valueAt = static_cast<uint64_t>(argAt) + 4;
      uint64_t textBytes = 0;
      if (type == UI_ARG_TEXT) {
        // The search stops at the end of the image. If the type was the last thing in it, the
        // length is 0 and the argument is refused.
        const void* nul = std::memchr(image_ + valueAt, 0, size_ - valueAt);
        if (!nul) return fail("record %d: text argument at 0x%X has no terminator inside the image", owner, argAt);
        textBytes = static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - (image_ + valueAt)) + 1;
        // Charged without padding: "ab" costs 4 + 3 = 7 bytes, though the writer pads it to 8, so
        // written files stay under the limit.
        if (!charge(4 + textBytes)) return false;
        counts.textBytes += textBytes;
      } else {
        if (!inside(argAt, UI_LAYOUT_ARG_BYTES)) return fail("record %d: argument at 0x%X runs past the end", owner, argAt);
        if (!charge(UI_LAYOUT_ARG_BYTES)) return false;
      }
      if (fill) {
        UiEventArg& arg = args[a];
        arg = UiEventArg{type, {0, 0, 0, 0}, nullptr};
        // A short text has fewer than 4 bytes after its type; the rest reads 0.
        const uint64_t valueBytes = std::min<uint64_t>(4, size_ - valueAt);
        std::memcpy(arg.value, image_ + valueAt, valueBytes);
        if (type == UI_ARG_TEXT) {
          // Copied: a value area may overlap the text in a hostile file, and value
          // cells write into the image.
          std::memcpy(fill->texts, image_ + valueAt, textBytes);
          arg.text = fill->texts;
          fill->texts += textBytes;
        }
      }
    }
  }
  return true;
}

// Checks one record's tables, links and properties. The caller has already checked and charged the
// record itself. Links are looked up but not followed, so records that link to each other in a
// circle do not make the walk loop.
bool Reader::walkRecord(int32_t index, uint32_t at, Counts& counts, Fill* fill, UiLayoutRecord* records) {
  const uint32_t propertyTable = u32(at + UI_LAYOUT_RECORD_PROPERTIES_AT);
  const uint32_t childTable = u32(at + UI_LAYOUT_RECORD_CHILDREN_AT);
  const uint32_t switchTable = u32(at + UI_LAYOUT_RECORD_SWITCHES_AT);
  const int32_t propertyCount = i32(at + UI_LAYOUT_RECORD_PROPERTY_COUNT_AT);
  const int32_t hash = i32(at + UI_LAYOUT_RECORD_HASH_AT);
  const int32_t childCount = i32(at + UI_LAYOUT_RECORD_CHILD_COUNT_AT);
  const int32_t switchCount = i32(at + UI_LAYOUT_RECORD_SWITCH_COUNT_AT);
  if (hash == 0) return fail("record %d has name hash 0", index);
  if (!table(propertyTable, propertyCount, "property", index) || !table(childTable, childCount, "child", index) ||
      !table(switchTable, switchCount, "switch", index)) {
    return false;
  }
  UiLayoutRecord* record = fill ? &records[index] : nullptr;
  if (record) {
    // The name field may be filled to its last byte in the image; setting the final byte to 0
    // makes the copy a C string of at most UI_LAYOUT_NAME_BYTES - 1 characters.
    std::memcpy(record->name, image_ + at + UI_LAYOUT_RECORD_NAME_AT, UI_LAYOUT_NAME_BYTES);
    record->name[UI_LAYOUT_NAME_BYTES - 1] = 0;
    record->nameHash = hash;
    record->propertyCount = propertyCount;
    record->childCount = childCount;
    record->switchCount = switchCount;
    record->imageOffset = at;
    // Children and switches come from one pool, back to back: with 3 children and 2 switches the
    // switches start at element 3 and the cursor moves by 5.
    record->children = fill->links;
    fill->links += childCount;
    record->switches = fill->links;
    fill->links += switchCount;
    record->properties = fill->properties;
    fill->properties += propertyCount;
  }
  counts.links += static_cast<uint64_t>(childCount) + static_cast<uint64_t>(switchCount);
  counts.properties += static_cast<uint64_t>(propertyCount);

  struct Links {
    uint32_t table;
    int32_t count;
    const char* what;
  };
  const Links links[2] = {{childTable, childCount, "child"}, {switchTable, switchCount, "switch"}};
  for (int32_t l = 0; l < 2; ++l) {
    for (int32_t i = 0; i < links[l].count; ++i) {
      const uint32_t target = u32(links[l].table + static_cast<uint64_t>(i) * UI_LAYOUT_ELEMENT_BYTES);
      // An unlisted target is refused, so the records[targetIndex] below stays inside the array.
      const int32_t targetIndex = recordAt(target);
      if (targetIndex < 0) {
        return fail("record %d: %s %d at 0x%X is not in the record table", index, links[l].what, i, target);
      }
      if (record) (l == 0 ? record->children : record->switches)[i] = &records[targetIndex];
    }
  }

  for (int32_t p = 0; p < propertyCount; ++p) {
    const uint32_t propertyAt = u32(propertyTable + static_cast<uint64_t>(p) * UI_LAYOUT_ELEMENT_BYTES);
    if (!inside(propertyAt, UI_LAYOUT_PROPERTY_BYTES)) {
      return fail("record %d: property %d at 0x%X runs past the end", index, p, propertyAt);
    }
    if (!charge(UI_LAYOUT_PROPERTY_BYTES)) return false;
    const int32_t type = i32(propertyAt + UI_LAYOUT_PROPERTY_TYPE_AT);
    UiEvent* event = nullptr;
    if (type == WIDGET_VALUE_EVENT) {
      // Null in the first pass; in the second it takes the next event slot, which walkEvent fills.
      if (fill) event = fill->events++;
      if (!walkEvent(propertyAt, index, counts, fill, event)) return false;
    }
    if (record) {
      // The value area stays in the image: value cells read and write it in place.
      record->properties[p] = UiLayoutProperty{type, i32(propertyAt + UI_LAYOUT_PROPERTY_HASH_AT),
                                               const_cast<uint8_t*>(image_) + propertyAt, event};
    }
  }
  return true;
}

// One pass over the table; a null fill means check and count. The caller must have checked the
// table range and each record's range, and set keys_.
bool Reader::walk(uint32_t tableOffset, int32_t recordCount, Counts& counts, Fill* fill) {
  // Both passes use one Reader; without the reset the second would start from the first pass's
  // total and could fail on a good image.
  charged_ = 0;
  // The header and the records with their table entries are charged up front, so walkRecord adds
  // just what hangs below them.
  if (!charge(UI_LAYOUT_HEADER_BYTES + static_cast<uint64_t>(recordCount) * (UI_LAYOUT_ELEMENT_BYTES + UI_LAYOUT_RECORD_BYTES))) {
    return false;
  }
  UiLayoutRecord* records = fill ? fill->records : nullptr;
  for (int32_t i = 0; i < recordCount; ++i) {
    const uint32_t at = u32(tableOffset + static_cast<uint64_t>(i) * UI_LAYOUT_ELEMENT_BYTES);
    if (!walkRecord(i, at, counts, fill, records)) return false;
  }
  return true;
}

// Takes the next array from the block and moves the cursor on, rounded up to 16 bytes so the next
// array starts aligned. Three 8-byte elements take 24 bytes and move it by 32.
template <typename T>
T* carve(uint8_t*& cursor, uint64_t count) {
  T* at = reinterpret_cast<T*>(cursor);
  cursor += (sizeof(T) * count + 15) & ~uint64_t(15);
  return at;
}

// The size carve() will use for the same count. The two formulas have to stay equal, or the arrays
// would outrun the allocation.
template <typename T>
uint64_t carved(uint64_t count) {
  return (sizeof(T) * count + 15) & ~uint64_t(15);
}

} // namespace

// Returns 1 with out filled, or 0 with out zeroed and a reason. The property values in the result
// point into the image, so the image must stay in place as long as the relocation is used.
int32_t uiLayoutRead(uint8_t* image, size_t size, UiLayoutRelocation* out, char* reason, size_t reasonChars) {
  *out = UiLayoutRelocation{};
  if (reason && reasonChars) reason[0] = 0;
  Reader reader(image, size, reason, reasonChars);
  if (!image || size < UI_LAYOUT_HEADER_BYTES) {
    reader.fail("the image is %zu bytes, shorter than its %u-byte header", size, UI_LAYOUT_HEADER_BYTES);
    return 0;
  }
  if (size > UI_LAYOUT_MAX_BYTES) {
    reader.fail("the image is %zu bytes, over the 64 MiB limit", size);
    return 0;
  }
  const uint32_t tableOffset = reader.u32(UI_LAYOUT_HEADER_TABLE_AT);
  const uint32_t rootOffset = reader.u32(UI_LAYOUT_HEADER_ROOT_AT);
  const int32_t recordCount = reader.i32(UI_LAYOUT_HEADER_COUNT_AT);
  if (recordCount < 0) {
    reader.fail("the record count %d is negative", recordCount);
    return 0;
  }
  if (!reader.inside(tableOffset, static_cast<uint64_t>(recordCount) * UI_LAYOUT_ELEMENT_BYTES)) {
    reader.fail("the record table at 0x%X (%d records) runs past the end", tableOffset, recordCount);
    return 0;
  }
  // Charged here too, so that the key block below is bounded by the image size.
  if (static_cast<uint64_t>(recordCount) * (UI_LAYOUT_ELEMENT_BYTES + UI_LAYOUT_RECORD_BYTES) > size) {
    reader.fail("the structures add up to more bytes than the image (reused tables or records)");
    return 0;
  }

  // Sorted record offsets: membership and "listed twice".
  const size_t keyBytes = sizeof(RecordKey) * static_cast<size_t>(recordCount);
  // A count of zero still asks for one byte, so null here means there was no room.
  auto* keys = static_cast<RecordKey*>(heapAlloc(HEAP_SYSTEM_SLOW, keyBytes ? keyBytes : 1));
  if (!keys) {
    reader.fail("no room for %d record keys", recordCount);
    return 0;
  }
  // Frees the keys on each return below, early or late.
  struct KeyBlock {
    RecordKey* keys;
    ~KeyBlock() { heapFree(HEAP_SYSTEM_SLOW, keys); }
  } keyBlock{keys};
  for (int32_t i = 0; i < recordCount; ++i) {
    const uint32_t at = reader.u32(tableOffset + static_cast<uint64_t>(i) * UI_LAYOUT_ELEMENT_BYTES);
    if (!reader.inside(at, UI_LAYOUT_RECORD_BYTES)) {
      reader.fail("record %d at 0x%X runs past the end", i, at);
      return 0;
    }
    keys[i] = RecordKey{at, i};
  }
  std::sort(keys, keys + recordCount, [](const RecordKey& a, const RecordKey& b) { return a.offset < b.offset; });
  // After the sort equal offsets are neighbours, so one pass finds them.
  for (int32_t i = 1; i < recordCount; ++i) {
    if (keys[i].offset == keys[i - 1].offset) {
      reader.fail("the record at 0x%X is listed twice", keys[i].offset);
      return 0;
    }
  }
  reader.keys_ = keys;
  reader.keyCount_ = recordCount;
  // A table with no records also ends here, since no key can match the root offset.
  const int32_t rootIndex = reader.recordAt(rootOffset);
  if (rootIndex < 0) {
    reader.fail("the root record at 0x%X is not in the record table", rootOffset);
    return 0;
  }

  Counts counts;
  if (!reader.walk(tableOffset, recordCount, counts, nullptr)) return 0;

  // The same seven arrays, with the same counts, as the carve calls below; a new array must be
  // added in both places.
  const uint64_t bytes = carved<UiLayoutRecord>(static_cast<uint64_t>(recordCount)) + carved<UiLayoutRecord*>(counts.links) +
                         carved<UiLayoutProperty>(counts.properties) + carved<UiEvent>(counts.events) +
                         carved<UiEventCall>(counts.calls) + carved<UiEventArg>(counts.args) + carved<char>(counts.textBytes);
  uint8_t* block = static_cast<uint8_t*>(heapAlloc(HEAP_SYSTEM_SLOW, bytes ? bytes : 1));
  if (!block) {
    reader.fail("no room for %llu bytes of side records", static_cast<unsigned long long>(bytes));
    return 0;
  }
  uint8_t* cursor = block;
  Fill fill;
  fill.records = carve<UiLayoutRecord>(cursor, static_cast<uint64_t>(recordCount));
  fill.links = carve<UiLayoutRecord*>(cursor, counts.links);
  fill.properties = carve<UiLayoutProperty>(cursor, counts.properties);
  fill.events = carve<UiEvent>(cursor, counts.events);
  fill.calls = carve<UiEventCall>(cursor, counts.calls);
  fill.args = carve<UiEventArg>(cursor, counts.args);
  fill.texts = carve<char>(cursor, counts.textBytes);
  Counts again;
  if (!reader.walk(tableOffset, recordCount, again, &fill)) {
    heapFree(HEAP_SYSTEM_SLOW, block); // cannot happen: the image was checked
    return 0;
  }
  // out is filled after the second pass succeeds, so a caller does not see a half-built result.
  out->block = block;
  out->records = fill.records;
  out->recordCount = recordCount;
  out->root = &out->records[rootIndex];
  return 1;
}

// Drops the single block that holds records, links, events and copied texts, so pointers to them
// end here. The image is not freed. Null is accepted.
void uiLayoutRelease(UiLayoutRelocation* relocation) {
  if (!relocation) return;
  heapFree(HEAP_SYSTEM_SLOW, relocation->block);
  *relocation = UiLayoutRelocation{};
}
