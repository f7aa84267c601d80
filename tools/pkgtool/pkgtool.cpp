// pkgtool: the package archive from the command line.
//
//   pkgtool pack <folder> <out-prefix> [--compress=LIST] [--encrypt=LIST] [--key-file=PATH]
//   pkgtool list <prefix>
//   pkgtool extract <prefix> <folder> [--key-file=PATH]
//   pkgtool eds <in.txt> <out.eds>       (pkgtool_data.cpp)
//   pkgtool lang <in.txt> <out.lang>
//   pkgtool utf16 <in.txt> <out.txt>     (pkgtool_data.cpp)
//
// LIST is "*" (every entry) or comma-separated extensions ("eds,lang"). The password
// comes from PELLMORA_PACKAGE_PASSWORD or the first line of --key-file; it is never
// printed. Exit code 0 on success, 1 on failure (with a message on stderr), 2 on a usage
// error. The format has no password check: a wrong password is noticed only when a
// decrypted entry is also compressed (its stream does not inflate); an entry that is only
// encrypted extracts as bytes that look random.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/archive/archive_writer.h"
#include "tools/pkgtool/pkgtool_data.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: pkgtool pack <folder> <out-prefix> [--compress=LIST] [--encrypt=LIST] [--key-file=PATH]\n"
               "       pkgtool list <prefix>\n"
               "       pkgtool extract <prefix> <folder> [--key-file=PATH]\n"
               "       pkgtool eds <in.txt> <out.eds>\n"
               "       pkgtool lang <in.txt> <out.lang>\n"
               "       pkgtool utf16 <in.txt> <out.txt>\n"
               "LIST: * or comma-separated extensions. Password: PELLMORA_PACKAGE_PASSWORD or --key-file.\n"
               "extract: a wrong password cannot be detected for entries that are encrypted but not\n"
               "compressed (the format carries no check); they are written as undecipherable bytes.\n");
  return 2;
}

std::string lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

bool listMatches(const std::string& list, const std::string& name) {
  if (list.empty()) return false;
  if (list == "*") return true;
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('\\');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string ext = lowered(name.substr(dot + 1));
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (lowered(list.substr(start, end - start)) == ext) return true;
    start = end + 1;
  }
  return false;
}

bool password(const std::string& keyFile, std::string* out) {
  out->clear();
  if (!keyFile.empty()) {
    std::vector<uint8_t> bytes;
    if (!archiveWriterReadFile(keyFile, &bytes)) return false;
    std::string line(bytes.begin(), bytes.end());
    line = line.substr(0, line.find_first_of("\r\n"));
    *out = line;
    return true;
  }
  if (const char* env = std::getenv("PELLMORA_PACKAGE_PASSWORD")) *out = env;
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1];
  std::vector<std::string> positional;
  std::string compress, encryptList, keyFile;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--compress=", 0) == 0) {
      compress = a.substr(11);
    } else if (a.rfind("--encrypt=", 0) == 0) {
      encryptList = a.substr(10);
    } else if (a.rfind("--key-file=", 0) == 0) {
      keyFile = a.substr(11);
    } else if (a.rfind("--", 0) == 0) {
      return usage();
    } else {
      positional.push_back(a);
    }
  }
  if (const int data = pkgtoolDataCommand(command, positional); data != -1) return data == -2 ? usage() : data;
  std::string secret;
  if (!password(keyFile, &secret)) {
    std::fprintf(stderr, "pkgtool: cannot read the key file %s (not a readable file)\n", keyFile.c_str());
    return 1;
  }
  std::string error;
  if (command == "pack" && positional.size() == 2) {
    std::vector<ArchiveWriterItem> items;
    if (!archiveWriterCollectFolder(positional[0], &items, &error)) {
      std::fprintf(stderr, "pkgtool: %s\n", error.c_str());
      return 1;
    }
    for (ArchiveWriterItem& item : items) {
      item.compress = listMatches(compress, item.name);
      item.encrypt = listMatches(encryptList, item.name);
    }
    ArchiveWriterOutput out;
    if (!archiveWriterBuild(items, secret, &out, &error) || !archiveWriterSave(out, positional[1], &error)) {
      std::fprintf(stderr, "pkgtool: %s\n", error.c_str());
      return 1;
    }
    std::printf("packed %zu entries\n", items.size());
    return 0;
  }
  if (command == "list" && positional.size() == 1) {
    std::vector<uint8_t> toc;
    std::vector<ArchiveListing> rows;
    if (!archiveWriterReadFile(positional[0] + ".mtc", &toc)) {
      std::fprintf(stderr, "pkgtool: cannot read %s.mtc (not a readable file)\n", positional[0].c_str());
      return 1;
    }
    if (!archiveWriterList(toc, &rows, &error)) {
      std::fprintf(stderr, "pkgtool: %s\n", error.c_str());
      return 1;
    }
    for (const ArchiveListing& r : rows) {
      std::printf("%08X %c%c offset %u size %u compressed %u stored %u %s\n", static_cast<uint32_t>(r.nameHash),
                  r.info.compressed ? 'z' : '-', r.info.encrypted ? 'e' : '-', r.info.dataOffset, r.info.contentSize,
                  r.info.compressedSize, r.info.storedSize, r.name.c_str());
    }
    return 0;
  }
  if (command == "extract" && positional.size() == 2) {
    if (!archiveWriterExtract(positional[0], positional[1], secret, &error)) {
      std::fprintf(stderr, "pkgtool: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  return usage();
}
