// pkgtool's data subcommands: compile text into data trees and string tables.
//
//   pkgtool eds <in.txt> <out.eds>    the indented node syntax (datatree_writer.h)
//   pkgtool lang <in.txt> <out.lang>  UTF-8 KEY=text lines (loc_writer.h)
//   pkgtool utf16 <in.txt> <out.txt>  a UTF-8 text as a UTF-16LE text file with its
//                                     byte-order mark (langWriterTextFile)
//
// The output is checked by the engine's own reader before it is written.

#include "tools/pkgtool/pkgtool_data.h"

#include <cstdio>

#include "foundation/archive/archive_writer.h"
#include "foundation/containers/byte_reader.h"
#include "foundation/data/datatree.h"
#include "foundation/data/datatree_writer.h"
#include "foundation/data/loc_internal.h"
#include "foundation/data/loc_writer.h"
#include "foundation/files/file.h"
#include "foundation/memory/heap.h"

namespace {

constexpr size_t kArenaBytes = 64u << 20;
constexpr size_t kAudioBytes = 1u << 20;

int failWith(const std::string& what) {
  std::fprintf(stderr, "pkgtool: %s\n", what.c_str());
  return 1;
}

// The reader needs the heaps; the check runs once per invocation.
bool readerAccepts(bool isTree, const std::vector<uint8_t>& image) {
  if (!memStartUp(kArenaBytes, kAudioBytes)) return false;
  bool ok;
  if (isTree) {
    DataTreeNode* root = dataTreeParse(image.data(), image.size());
    ok = root != nullptr;
    dataTreeNodeDestroy(root);
  } else {
    ok = locRegisterTable("pkgtool", image.data(), static_cast<uint32_t>(image.size()), nullptr) == 1;
    locResetTables(nullptr);
  }
  memShutDown();
  return ok;
}

int textFileCommand(const std::vector<std::string>& positional) {
  if (positional.size() != 2) return -2;
  std::vector<uint8_t> source;
  if (!archiveWriterReadFile(positional[0], &source)) return failWith("cannot read " + positional[0] + " (not a readable file)");
  std::vector<uint8_t> bytes;
  std::string error;
  if (!langWriterTextFile(std::string(source.begin(), source.end()), &bytes, &error)) {
    return failWith(positional[0] + ": " + error);
  }
  if (!archiveWriterWriteFile(positional[1], bytes)) return failWith("cannot write " + positional[1]);
  std::printf("wrote %zu bytes\n", bytes.size());
  return 0;
}

} // namespace

int pkgtoolDataCommand(const std::string& command, const std::vector<std::string>& positional) {
  if (command == "utf16") return textFileCommand(positional);
  const bool isTree = command == "eds";
  if (!isTree && command != "lang") return -1;
  if (positional.size() != 2) return -2;
  std::vector<uint8_t> source;
  if (!archiveWriterReadFile(positional[0], &source)) return failWith("cannot read " + positional[0] + " (not a readable file)");
  const std::string text(source.begin(), source.end());
  std::vector<uint8_t> image;
  std::string error;
  const bool built = isTree ? edsWriterCompileText(text, &image, &error) : langWriterCompileText(text, &image, &error);
  if (!built) return failWith(positional[0] + ": " + error);
  if (!readerAccepts(isTree, image)) {
    return failWith(std::string("the compiled image does not read back: ") + byteReaderLastCorruption());
  }
  if (!archiveWriterWriteFile(positional[1], image)) return failWith("cannot write " + positional[1]);
  std::printf("wrote %zu bytes\n", image.size());
  return 0;
}
