// Data trees: compiled ".eds" files of named values (groups, int32, float, text), rebuilt
// as DataTreeNode trees on heap 4 and cached by name until shut-down.
//
//  - The file is untrusted and read read-only through bounds-checked little-endian
//    accessors; nothing is relocated (the bytes may lie in the shared archive data).
//    Every offset, count, name and text is checked; nesting deeper than
//    DATA_TREE_MAX_DEPTH lists, a list that refers back to itself, or more nodes than
//    the file could hold as a tree (shared subtrees multiplying) fail the whole file.
//  - A failed file gives null and nothing is cached; a later load tries again.
//  - The cache holds at most DATA_TREE_CACHE_SLOTS - 1 trees. Trees loaded past that are
//    not cached (each load builds a new one); they are still freed by
//    dataTreeCacheClear.
//  - Main thread only.
//  - Results: nodes, or null for a malformed file or no memory; node methods 1 done / 0 no
//    memory; finds null when absent.
//
// [SECTION] Types     DATA_TREE_* node types and file types
// [SECTION] Nodes     DataTreeNode, dataTreeNodeCreate, dataTreeNodeDestroy
// [SECTION] Loading   dataTreeParse, dataTreeLoadFile, dataTreeLoad, dataTreeCacheClear
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/containers/grow_array.h"
#include "foundation/text/string.h"

// [SECTION] Types

// Node types (DataTreeNode::type).
constexpr int32_t DATA_TREE_GROUP = 0;
constexpr int32_t DATA_TREE_INT = 1;
constexpr int32_t DATA_TREE_FLOAT = 2;
constexpr int32_t DATA_TREE_TEXT = 3;
constexpr int32_t DATA_TREE_TEXT_WITH_LENGTH = 4;
constexpr int32_t DATA_TREE_NONE = 5; // made by addChild, or an unknown file type

// Node types as stored in the file. File type 0 is read as a float, like type 2; any
// value above 5 (unsigned) becomes a node without a value.
constexpr int32_t DATA_TREE_FILE_FLOAT_OLD = 0;
constexpr int32_t DATA_TREE_FILE_INT = 1;
constexpr int32_t DATA_TREE_FILE_FLOAT = 2;
constexpr int32_t DATA_TREE_FILE_TEXT = 3;
constexpr int32_t DATA_TREE_FILE_TEXT_WITH_LENGTH = 4;
constexpr int32_t DATA_TREE_FILE_LIST = 5;

// File record sizes (bytes).
constexpr uint32_t DATA_TREE_HEADER_BYTES = 8;
constexpr uint32_t DATA_TREE_LIST_BYTES = 12;      // itemsOffset, unused, count
constexpr uint32_t DATA_TREE_NODE_BYTES = 20;      // name (8), value (8), type
constexpr uint32_t DATA_TREE_NAME_BYTES = 12;      // textOffset, unused, nameHash
constexpr uint32_t DATA_TREE_TEXT_LEN_BYTES = 12;  // textOffset, unused, length

// Lists nested deeper than this fail the file (the root list is depth 1).
constexpr int32_t DATA_TREE_MAX_DEPTH = 64;
constexpr int32_t DATA_TREE_CACHE_SLOTS = 512;
constexpr int32_t DATA_TREE_PATH_CHARS = 768;

// [SECTION] Nodes

struct DataTreeNode {
  DataTreeNode* parent; // null for a root
  GrowArray<DataTreeNode*> children; // file order
  char* name;           // heap-4 copy, or null
  int32_t nameHash;
  int32_t hasName;
  int32_t type;         // DATA_TREE_*
  char* text;           // heap-4 copy for types 3 and 4, else null
  int32_t number;       // int32 (type 1), float bits (type 2), stored length (type 4)

  // The first direct child whose nameHash is nameHash(name), or null.
  DataTreeNode* findChild(const char* childName) const;
  // 1 when findChild would find one, else 0.
  int32_t hasChild(const char* childName) const;
  // A copy of text; the empty String when there is none.
  String getStringValue() const;
  // getStringValue of findChild(name); the empty String when there is no such child.
  String getChildString(const char* childName) const;
  // A new type-5 child named name (hash computed), appended; null when memory is out.
  DataTreeNode* addChild(const char* childName);
  DataTreeNode* addUnnamedChild();
  // name = heap-4 copy of text (null clears it), nameHash = nameHash(text), hasName = 1.
  // 0 (nothing changed) when memory is out.
  int32_t setName(const char* newName);
  // text = copy of value (null gives ""), type 3. 0 (nothing changed) when memory is out.
  int32_t setText(const char* value);
  // text = copy of value, number = length cut to the text's own length, type 4.
  int32_t setTextWithLength(const char* value, uint32_t length);
  // Frees name, then every child with its subtree and text, then the children array.
  void destroyChildren();
  void freeText();

  // Number read as a float (type 2).
  float floatValue() const;
  int32_t childCount() const { return children.count; }
  DataTreeNode* child(int32_t index) const {
    return index >= 0 && index < children.count ? children.data[index] : nullptr;
  }
};

// A new node on heap 4: no parent, no children, no name, type 0. Null when memory is out.
DataTreeNode* dataTreeNodeCreate();
// destroyChildren, free the text and the node itself. Null is ignored.
void dataTreeNodeDestroy(DataTreeNode* node);

// [SECTION] Loading

// Builds a new tree from the bytes of a ".eds" file (not kept). The root: type 0, no
// name, no parent. Null for a malformed file (see the top of this header) or when
// memory is out; nothing is left allocated then.
DataTreeNode* dataTreeParse(const uint8_t* bytes, size_t size);
// Reads base folder + ("Scripts\" when useScriptsFolder) + name + ".eds" through the
// archive and parses it. A new root (the caller owns it) or null: missing file, failed
// read, malformed file, or a path of 768 characters or more.
DataTreeNode* dataTreeLoadFile(const char* name, int32_t useScriptsFolder);
// The cached root for name, else dataTreeLoadFile(name, 1) cached on success. Null when
// the file is missing or malformed (nothing cached). The cache owns the trees.
DataTreeNode* dataTreeLoad(const char* name);
// Destroys every tree the cache (and its overflow) holds and frees the cache's storage;
// closes the loader's open entry if one remains. The next dataTreeLoad starts afresh.
void dataTreeCacheClear();
// Trees currently cached (overflow not counted).
int32_t dataTreeCacheCount();
