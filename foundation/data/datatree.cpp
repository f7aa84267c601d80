// Data tree nodes and the ".eds" reader.
//
// [SECTION] Nodes    node methods, dataTreeNodeCreate, dataTreeNodeDestroy
// [SECTION] Reader   bounds-checked accessors, readList, dataTreeParse

#include "foundation/data/datatree.h"

#include <cstring>
#include <new>

#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"

namespace {

char* copyText(const char* text) {
  const size_t n = text ? std::strlen(text) : 0;
  char* copy = static_cast<char*>(heapAlloc(HEAP_SYSTEM_SLOW, n + 1));
  if (!copy) return nullptr;
  if (n) std::memcpy(copy, text, n);
  copy[n] = 0;
  return copy;
}

} // namespace

// [SECTION] Nodes

DataTreeNode* dataTreeNodeCreate() {
  void* block = heapAlloc(HEAP_SYSTEM_SLOW, sizeof(DataTreeNode));
  if (!block) return nullptr;
  DataTreeNode* node = new (block) DataTreeNode{};
  growArrayConstruct(&node->children);
  node->type = DATA_TREE_GROUP;
  return node;
}

void dataTreeNodeDestroy(DataTreeNode* node) {
  if (!node) return;
  node->destroyChildren();
  node->freeText();
  heapFree(HEAP_SYSTEM_SLOW, node);
}

DataTreeNode* DataTreeNode::findChild(const char* childName) const {
  const int32_t hash = ::nameHash(childName);
  for (int32_t i = 0; i < children.count; ++i) {
    if (children.data[i]->nameHash == hash) return children.data[i];
  }
  return nullptr;
}

int32_t DataTreeNode::hasChild(const char* childName) const { return findChild(childName) ? 1 : 0; }

String DataTreeNode::getStringValue() const { return text ? String(text) : String(); }

String DataTreeNode::getChildString(const char* childName) const {
  // A missing child reads as the empty text rather than a null dereference.
  const DataTreeNode* found = findChild(childName);
  return found ? found->getStringValue() : String();
}

namespace {

// A fresh valueless child of parent (named when asked); it is pushed only once the
// name is set, so a failure leaves parent's children unchanged.
DataTreeNode* attachChild(DataTreeNode* parent, const char* childName, bool named) {
  DataTreeNode* node = dataTreeNodeCreate();
  if (!node) return nullptr;
  node->type = DATA_TREE_NONE;
  node->parent = parent;
  if ((named && !node->setName(childName)) || !growArrayPush(&parent->children, node)) {
    dataTreeNodeDestroy(node);
    return nullptr;
  }
  return node;
}

} // namespace

DataTreeNode* DataTreeNode::addUnnamedChild() { return attachChild(this, nullptr, false); }

DataTreeNode* DataTreeNode::addChild(const char* childName) { return attachChild(this, childName, true); }

int32_t DataTreeNode::setName(const char* newName) {
  char* copy = nullptr;
  if (newName) {
    copy = copyText(newName);
    if (!copy) return 0;
  }
  heapFree(HEAP_SYSTEM_SLOW, name);
  name = copy;
  nameHash = ::nameHash(newName);
  hasName = 1;
  return 1;
}

int32_t DataTreeNode::setText(const char* value) {
  char* copy = copyText(value);
  if (!copy) return 0;
  heapFree(HEAP_SYSTEM_SLOW, text);
  text = copy;
  type = DATA_TREE_TEXT;
  return 1;
}

int32_t DataTreeNode::setTextWithLength(const char* value, uint32_t length) {
  char* copy = copyText(value);
  if (!copy) return 0;
  heapFree(HEAP_SYSTEM_SLOW, text);
  text = copy;
  // A stored length past the text's end would let readers run off the copy.
  const size_t own = std::strlen(copy);
  number = static_cast<int32_t>(length < own ? length : own);
  type = DATA_TREE_TEXT_WITH_LENGTH;
  return 1;
}

void DataTreeNode::destroyChildren() {
  heapFree(HEAP_SYSTEM_SLOW, name);
  name = nullptr;
  for (int32_t i = 0; i < children.count; ++i) dataTreeNodeDestroy(children.data[i]);
  growArrayFree(&children);
  growArrayConstruct(&children);
}

void DataTreeNode::freeText() {
  heapFree(HEAP_SYSTEM_SLOW, text);
  text = nullptr;
}

float DataTreeNode::floatValue() const {
  float f;
  std::memcpy(&f, &number, sizeof f);
  return f;
}

// [SECTION] Reader

namespace {

struct EdsReader {
  const uint8_t* bytes;
  size_t size;
  // Nodes a tree of this file can hold: one per 4-byte item slot. Lists that share items
  // (or refer back to themselves) would build more, and fail once this runs out.
  uint64_t nodeBudget;
};

bool readU32(const EdsReader& r, uint64_t offset, uint32_t* out) {
  if (offset > r.size || r.size - offset < 4) return false;
  std::memcpy(out, r.bytes + offset, 4);
  return true;
}

bool fits(const EdsReader& r, uint64_t offset, uint64_t length) {
  return offset <= r.size && r.size - offset >= length;
}

// A NUL-terminated text that starts and ends inside the file.
const char* readText(const EdsReader& r, uint32_t offset) {
  if (offset >= r.size) return nullptr;
  const void* end = std::memchr(r.bytes + offset, 0, r.size - offset);
  return end ? reinterpret_cast<const char*>(r.bytes + offset) : nullptr;
}

bool readList(EdsReader& r, uint32_t listOffset, DataTreeNode* parent, int32_t depth);

bool readNode(EdsReader& r, uint32_t nodeOffset, DataTreeNode* parent, int32_t depth) {
  if (!fits(r, nodeOffset, DATA_TREE_NODE_BYTES)) return false;
  if (r.nodeBudget == 0) return false;
  --r.nodeBudget;
  uint32_t nameLo = 0, nameHi = 0, valueLo = 0, valueHi = 0, fileType = 0;
  readU32(r, nodeOffset + 0, &nameLo);
  readU32(r, nodeOffset + 4, &nameHi);
  readU32(r, nodeOffset + 8, &valueLo);
  readU32(r, nodeOffset + 12, &valueHi);
  readU32(r, nodeOffset + 16, &fileType);

  DataTreeNode* child = nullptr;
  if (nameLo | nameHi) {
    uint32_t textOffset = 0, storedHash = 0;
    if (!fits(r, nameLo, DATA_TREE_NAME_BYTES)) return false;
    readU32(r, nameLo, &textOffset);
    readU32(r, uint64_t{nameLo} + 8, &storedHash);
    const char* text = readText(r, textOffset);
    if (!text) return false;
    child = parent->addChild(text);
    if (!child) return false;
    // The compiler's hash stands even where it differs from the text's.
    child->nameHash = static_cast<int32_t>(storedHash);
  } else {
    child = parent->addUnnamedChild();
    if (!child) return false;
  }

  const bool noValue = (valueLo | valueHi) == 0;
  switch (fileType) {
  case DATA_TREE_FILE_INT:
    child->number = static_cast<int32_t>(valueLo);
    child->type = DATA_TREE_INT;
    return true;
  case DATA_TREE_FILE_FLOAT_OLD:
  case DATA_TREE_FILE_FLOAT:
    child->number = static_cast<int32_t>(valueLo);
    child->type = DATA_TREE_FLOAT;
    return true;
  case DATA_TREE_FILE_TEXT: {
    // A zero value is no offset: the node is an empty text.
    const char* text = noValue ? "" : readText(r, valueLo);
    return text && child->setText(text);
  }
  case DATA_TREE_FILE_TEXT_WITH_LENGTH: {
    if (noValue) return child->setTextWithLength("", 0) != 0;
    uint32_t textOffset = 0, length = 0;
    if (!fits(r, valueLo, DATA_TREE_TEXT_LEN_BYTES)) return false;
    readU32(r, valueLo, &textOffset);
    readU32(r, uint64_t{valueLo} + 8, &length);
    const char* text = readText(r, textOffset);
    return text && child->setTextWithLength(text, length);
  }
  case DATA_TREE_FILE_LIST:
    child->type = DATA_TREE_GROUP;
    if (noValue) return true;
    if (depth >= DATA_TREE_MAX_DEPTH) return false;
    return readList(r, valueLo, child, depth + 1);
  default:
    return true; // unknown type: a named node without a value
  }
}

bool readList(EdsReader& r, uint32_t listOffset, DataTreeNode* parent, int32_t depth) {
  uint32_t itemsOffset = 0, rawCount = 0;
  if (!fits(r, listOffset, DATA_TREE_LIST_BYTES)) return false;
  readU32(r, listOffset, &itemsOffset);
  readU32(r, uint64_t{listOffset} + 8, &rawCount);
  const int32_t count = static_cast<int32_t>(rawCount);
  if (count < 0) return false;
  if (!fits(r, itemsOffset, uint64_t{4} * static_cast<uint64_t>(count))) return false;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t nodeOffset = 0;
    readU32(r, uint64_t{itemsOffset} + 4u * static_cast<uint64_t>(i), &nodeOffset);
    if (!readNode(r, nodeOffset, parent, depth)) return false;
  }
  return true;
}

} // namespace

DataTreeNode* dataTreeParse(const uint8_t* bytes, size_t size) {
  if (!bytes) return nullptr;
  EdsReader r{bytes, size, size / 4};
  uint32_t rootListOffset = 0;
  if (!readU32(r, 0, &rootListOffset)) return nullptr;
  DataTreeNode* root = dataTreeNodeCreate();
  if (!root) return nullptr;
  if (!readList(r, rootListOffset, root, 1)) {
    dataTreeNodeDestroy(root);
    return nullptr;
  }
  return root;
}
