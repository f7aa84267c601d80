// euitool: layout images from readable descriptions, and back.
//
//   euitool compile IN.txt OUT.eui   the description syntax of ui/layout_writer.h, with
//                                    its include lines expanded; the image is read back through the engine's reader
//                                    before it is written
//   euitool dump IN.eui              prints the description of any image the reader
//                                    accepts (compiling it gives the same bytes)
//   euitool run LAYOUT --screen NAME --frames N [--input SCRIPT] [--trace]
//                                    runs a layout headless (euitool_run.h)
//
// Exit codes: 0 done; 1 bad input (the message names the line or the reader's reason);
// 2 usage.

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/archive/archive_writer.h"
#include "foundation/memory/heap.h"
#include "tools/euitool/euitool_run.h"
#include "ui/layout.h"
#include "ui/layout_writer.h"

namespace {

// Room for the largest image the reader takes and its side records.
constexpr size_t kArenaBytes = 512u << 20;
constexpr size_t kAudioBytes = 1u << 20;

int usage() {
  std::fprintf(stderr,
               "usage: euitool compile IN.txt OUT.eui\n       euitool dump IN.eui\n"
               "       euitool run LAYOUT --screen NAME --frames N [--input SCRIPT] [--trace]\n");
  return 2;
}

int failWith(const std::string& what) {
  std::fprintf(stderr, "euitool: %s\n", what.c_str());
  return 1;
}

struct Memory {
  bool up = memStartUp(kArenaBytes, kAudioBytes) == 1;
  ~Memory() {
    if (up) memShutDown();
  }
};

int compile(const std::string& in, const std::string& out) {
  std::vector<uint8_t> image;
  std::string error;
  if (!euiWriterCompileFile(in, &image, &error)) return failWith(error);
  Memory memory;
  if (!memory.up) return failWith("no memory");
  UiLayoutRelocation relocation;
  char reason[UI_LAYOUT_REASON_CHARS];
  if (!uiLayoutRead(image.data(), image.size(), &relocation, reason, sizeof reason)) {
    return failWith(in + ": the image does not read back: " + reason);
  }
  uiLayoutRelease(&relocation);
  if (!archiveWriterWriteFile(out, image)) return failWith("cannot write " + out);
  std::printf("wrote %zu bytes\n", image.size());
  return 0;
}

int dump(const std::string& in) {
  std::vector<uint8_t> image;
  if (!archiveWriterReadFile(in, &image)) return failWith("cannot read " + in);
  Memory memory;
  if (!memory.up) return failWith("no memory");
  std::string text;
  std::string error;
  if (!euiDumpText(image.data(), image.size(), &text, &error)) return failWith(in + ": " + error);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "compile") return compile(args[1], args[2]);
  if (args.size() == 2 && args[0] == "dump") return dump(args[1]);
  if (!args.empty() && args[0] == "run") {
    Memory memory;
    if (!memory.up) return failWith("no memory");
    return euitoolRun(argc - 2, argv + 2, stdout, stderr);
  }
  return usage();
}
