// Layout files (.eui): the image format, its reader and the loading of layouts into
// widget trees.
//
// Image (little-endian; every offset counts from byte 0; every offset field and table
// element is {u32 offset, u32 reserved}; no alignment is required):
//   header    {tableOffset; -; rootOffset; -; i32 recordCount}                 20 bytes
//   record    {propertyTable; -; childTable; -; switchTable; -; i32 propertyCount;
//              i32 nameHash; i32 childCount; i32 switchCount; char name[32]}     72 bytes
//   property  {u8 value[512]; i32 type; i32 nameHash}                          520 bytes
//   event     (type 14, in the value) {callTable; -; i32 callCount; -; i32 defaultHash}
//   call      {argTable; -; i32 argCount; i32 callbackHash}                     16 bytes
//   argument  {i32 type; 4 value bytes} (8 bytes), or for type 2 {i32 2; NUL-terminated text}
//
// Reading (uiLayoutRead) checks the whole image before anything is built, and builds
// side records in heap 4 (offsets are never overwritten). Refused: an image over 64 MiB
// or under 20 bytes; any structure not wholly inside the image; a negative count, or a
// table whose count x 8 runs past the end; a record missing from the record table,
// listed twice, or with name hash 0; a root that is not listed; an unterminated text
// argument; structures that add up to more bytes than the image (a table or record
// reused beyond that multiplies the work and memory a small hostile file asks for).
//
// Loading (uiLoadGameLayout, uiLoadLanguageLayout, uiLoadLayout) reads the file into a
// buffer of the loader's own (value cells write into it), reads it, plans the widget
// tree and refuses it when a child links to a widget still being built (an ancestor),
// when a switch link closes a cycle, when the tree is deeper than 64 widgets, or when
// one tick or one load would visit more than 65,536 widgets (a shared widget counts
// once per parent). Only then does it create, register, link and load the widgets. Any
// failure returns 0, registers nothing, closes the entry and frees its pool slot (one
// debug line with the reason), so the same name may load later.
//
// [SECTION] Format    sizes and limits
// [SECTION] Records   UiLayoutProperty, UiLayoutRecord, UiLayoutRelocation, uiLayoutRead
// [SECTION] Loading   UiLayoutEntry, uiLoadGameLayout, uiLoadLanguageLayout, uiLoadLayout,
//                     uiLoadLayoutFile, uiLayoutInstantiate, uiLayoutPoolUsed
#pragma once

#include <cstddef>
#include <cstdint>

class ClWidget;
struct ArchiveOpenEntry;
struct UiEvent;

// [SECTION] Format

constexpr uint32_t UI_LAYOUT_MAX_BYTES = 64u << 20;
constexpr uint32_t UI_LAYOUT_HEADER_BYTES = 20;
constexpr uint32_t UI_LAYOUT_RECORD_BYTES = 72;
constexpr uint32_t UI_LAYOUT_NAME_BYTES = 32;
constexpr uint32_t UI_LAYOUT_PROPERTY_BYTES = 520;
constexpr uint32_t UI_LAYOUT_VALUE_BYTES = 512;
constexpr uint32_t UI_LAYOUT_EVENT_BYTES = 20;
constexpr uint32_t UI_LAYOUT_CALL_BYTES = 16;
constexpr uint32_t UI_LAYOUT_ARG_BYTES = 8;
constexpr uint32_t UI_LAYOUT_ELEMENT_BYTES = 8;
// Field positions.
constexpr uint32_t UI_LAYOUT_HEADER_TABLE_AT = 0;
constexpr uint32_t UI_LAYOUT_HEADER_ROOT_AT = 8;
constexpr uint32_t UI_LAYOUT_HEADER_COUNT_AT = 16;
constexpr uint32_t UI_LAYOUT_RECORD_PROPERTIES_AT = 0;
constexpr uint32_t UI_LAYOUT_RECORD_CHILDREN_AT = 8;
constexpr uint32_t UI_LAYOUT_RECORD_SWITCHES_AT = 16;
constexpr uint32_t UI_LAYOUT_RECORD_PROPERTY_COUNT_AT = 24;
constexpr uint32_t UI_LAYOUT_RECORD_HASH_AT = 28;
constexpr uint32_t UI_LAYOUT_RECORD_CHILD_COUNT_AT = 32;
constexpr uint32_t UI_LAYOUT_RECORD_SWITCH_COUNT_AT = 36;
constexpr uint32_t UI_LAYOUT_RECORD_NAME_AT = 40;
constexpr uint32_t UI_LAYOUT_PROPERTY_TYPE_AT = 512;
constexpr uint32_t UI_LAYOUT_PROPERTY_HASH_AT = 516;
constexpr uint32_t UI_LAYOUT_EVENT_CALLS_AT = 0;
constexpr uint32_t UI_LAYOUT_EVENT_CALL_COUNT_AT = 8;
constexpr uint32_t UI_LAYOUT_EVENT_DEFAULT_AT = 16;
constexpr uint32_t UI_LAYOUT_CALL_ARGS_AT = 0;
constexpr uint32_t UI_LAYOUT_CALL_ARG_COUNT_AT = 8;
constexpr uint32_t UI_LAYOUT_CALL_HASH_AT = 12;

constexpr int32_t UI_LAYOUT_POOL_SIZE = 16;
constexpr int32_t UI_LAYOUT_MAX_DEPTH = 64;            // widgets on one path
constexpr int32_t UI_LAYOUT_MAX_VISITS = 65536;        // widgets one tick or load visits
constexpr size_t UI_LAYOUT_REASON_CHARS = 160;

// [SECTION] Records

// One property: its type, value name hash, and its 512-byte value area in the image
// (written in place by value cells). event is the side record of a type-14 property.
struct UiLayoutProperty {
  int32_t type;
  int32_t nameHash;
  uint8_t* value;
  UiEvent* event;
};

// The side record of one widget record.
struct UiLayoutRecord {
  char name[UI_LAYOUT_NAME_BYTES]; // copied; byte 31 is always 0
  int32_t nameHash;                // as stored (the key of the widget map)
  int32_t propertyCount;
  int32_t childCount;
  int32_t switchCount;
  UiLayoutProperty* properties;
  UiLayoutRecord** children;
  UiLayoutRecord** switches;
  uint32_t imageOffset; // where the record lies in the image
};

// Everything reading built: one heap-4 block holding every side record.
struct UiLayoutRelocation {
  void* block;
  UiLayoutRecord* records; // recordCount, in record-table order
  int32_t recordCount;
  UiLayoutRecord* root;
};

// Checks image[0 .. size) whole and builds its side records into *out. The image must
// stay alive and in place while out is used (property values point into it). 1; 0 with
// *out empty and reason (reasonChars, always terminated; may be null) saying what is
// wrong or that heap 4 had no room.
int32_t uiLayoutRead(uint8_t* image, size_t size, UiLayoutRelocation* out, char* reason, size_t reasonChars);
// Frees the side records; out becomes empty. An empty relocation is ignored.
void uiLayoutRelease(UiLayoutRelocation* relocation);

// [SECTION] Loading

struct UiLayoutEntry {
  ArchiveOpenEntry* entry; // open while the layout is loaded; its data is the image
  uint8_t* image;
  uint32_t imageSize;
  int32_t nameHash;
  ClWidget* root;
  int32_t loaded;
  UiLayoutRelocation relocation;
  int32_t poolIndex;
};

// "ZV_TheGame" from the base folder, "ZV_UI" from the language folder. 1 when built.
int32_t uiLoadGameLayout();
int32_t uiLoadLanguageLayout();
// Loads layout `name` from folder + "UI/" + name + ".eui" (normalised). 1 when built; 0
// when a layout of that name is loaded, all 16 pool entries are in use, the file is
// missing, empty, unreadable or over 64 MiB, or the image or its tree is refused.
int32_t uiLoadLayout(const char* folder, const char* name);
// The same for the file at path (a package entry or a loose file, as given), loaded
// under the layout name `name`.
int32_t uiLoadLayoutFile(const char* path, const char* name);
// Reads entry->image / imageSize, plans, builds, registers, links and loads the tree
// (entry->root). 1; 0 with nothing registered and entry->relocation empty (one debug
// line). In the clone pass (ui_internal.h) 1 leaves root null and the relocation empty.
// The entry and its image stay the caller's.
int32_t uiLayoutInstantiate(UiLayoutEntry* entry);

// Entries in use, and entry index (0 .. used - 1, pool order), or null.
int32_t uiLayoutPoolUsed();
const UiLayoutEntry* uiLayoutPoolAt(int32_t index);
