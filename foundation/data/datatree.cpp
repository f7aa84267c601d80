// Data tree nodes and the ".eds" reader.
//
// [SECTION] Nodes    node methods, dataTreeNodeCreate, dataTreeNodeDestroy
// [SECTION] Reader   readNode, readList, dataTreeParse (over ByteReader)

#include "foundation/data/datatree.h"

#include <cstring>
#include <new>

#include "foundation/containers/byte_reader.h"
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
  ByteReader image;
  // Nodes a tree of this file can hold: one per 4-byte item slot. Lists that share items
  // (or refer back to themselves) would build more, and fail once this runs out.
  uint64_t nodeBudget;
};

// Every check a bad file can fail leaves through here.
bool corrupt(const char* why) { return byteReaderCorrupt(why); }

bool readList(EdsReader& r, uint32_t listOffset, DataTreeNode* parent, int32_t depth);

bool readNode(EdsReader& r, uint32_t nodeOffset, DataTreeNode* parent, int32_t depth) {
  const ByteReader& b = r.image;
  if (!byteReaderFits(b, nodeOffset, DATA_TREE_NODE_BYTES)) return corrupt("data tree: node record past the end");
  if (r.nodeBudget == 0) return corrupt("data tree: more nodes than the file can hold (shared or looping lists)");
  --r.nodeBudget;
  uint32_t nameLo = 0, nameHi = 0, valueLo = 0, valueHi = 0, fileType = 0;
  byteReaderU32(b, uint64_t{nodeOffset} + 0, &nameLo);
  byteReaderU32(b, uint64_t{nodeOffset} + 4, &nameHi);
  byteReaderU32(b, uint64_t{nodeOffset} + 8, &valueLo);
  byteReaderU32(b, uint64_t{nodeOffset} + 12, &valueHi);
  byteReaderU32(b, uint64_t{nodeOffset} + 16, &fileType);

  DataTreeNode* child = nullptr;
  if (nameLo | nameHi) {
    uint32_t textOffset = 0, storedHash = 0;
    if (!byteReaderFits(b, nameLo, DATA_TREE_NAME_BYTES)) return corrupt("data tree: name record past the end");
    byteReaderU32(b, nameLo, &textOffset);
    byteReaderU32(b, uint64_t{nameLo} + 8, &storedHash);
    const char* text = byteReaderText(b, textOffset);
    if (!text) return corrupt("data tree: name text does not end inside the file");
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
    const char* text = noValue ? "" : byteReaderText(b, valueLo);
    if (!text) return corrupt("data tree: text does not end inside the file");
    return child->setText(text) != 0;
  }
  case DATA_TREE_FILE_TEXT_WITH_LENGTH: {
    if (noValue) return child->setTextWithLength("", 0) != 0;
    uint32_t textOffset = 0, length = 0;
    if (!byteReaderFits(b, valueLo, DATA_TREE_TEXT_LEN_BYTES)) return corrupt("data tree: text record past the end");
    byteReaderU32(b, valueLo, &textOffset);
    byteReaderU32(b, uint64_t{valueLo} + 8, &length);
    const char* text = byteReaderText(b, textOffset);
    if (!text) return corrupt("data tree: text does not end inside the file");
    return child->setTextWithLength(text, length) != 0;
  }
  case DATA_TREE_FILE_LIST:
    child->type = DATA_TREE_GROUP;
    if (noValue) return true;
    static_assert(DATA_TREE_MAX_DEPTH == 64, "the message names the limit");
    if (depth >= DATA_TREE_MAX_DEPTH) {
      return corrupt("data tree: lists nested deeper than 64 levels (the reader's limit)");
    }
    return readList(r, valueLo, child, depth + 1);
  default:
    return true; // unknown type: a named node without a value
  }
}

bool readList(EdsReader& r, uint32_t listOffset, DataTreeNode* parent, int32_t depth) {
  const ByteReader& b = r.image;
  uint32_t itemsOffset = 0;
  int32_t count = 0;
  if (!byteReaderFits(b, listOffset, DATA_TREE_LIST_BYTES)) return corrupt("data tree: list record past the end");
  byteReaderU32(b, listOffset, &itemsOffset);
  byteReaderI32(b, uint64_t{listOffset} + 8, &count);
  if (count < 0) return corrupt("data tree: negative item count");
  if (!byteReaderFits(b, itemsOffset, uint64_t{4} * static_cast<uint64_t>(count))) {
    return corrupt("data tree: item table runs past the end");
  }
  for (int32_t i = 0; i < count; ++i) {
    uint32_t nodeOffset = 0;
    byteReaderU32(b, uint64_t{itemsOffset} + 4u * static_cast<uint64_t>(i), &nodeOffset);
    if (!readNode(r, nodeOffset, parent, depth)) return false;
  }
  return true;
}

} // namespace

DataTreeNode* dataTreeParse(const uint8_t* bytes, size_t size) {
  if (!bytes && size) return nullptr; // no image: null with size 0 is an empty file
  EdsReader r{ByteReader{bytes, size}, size / 4};
  uint32_t rootListOffset = 0;
  if (!byteReaderU32(r.image, 0, &rootListOffset)) {
    corrupt("data tree: shorter than its header");
    return nullptr;
  }
  DataTreeNode* root = dataTreeNodeCreate();
  if (!root) return nullptr;
  if (!readList(r, rootListOffset, root, 1)) {
    dataTreeNodeDestroy(root);
    return nullptr;
  }
  return root;
}
