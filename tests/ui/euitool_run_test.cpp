// euitool run: transcripts of a compiled menu under scripted input, and its refusals.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/memory/allocator.h"
#include "foundation/text/name_hash.h"
#include "tests/foundation/memory_environment.h"
#include "tests/support/test_support.h"
#include "tools/euitool/euitool_run.h"
#include "ui/layout_writer.h"

namespace {

// Compiles a text menu into a scratch .eui image, runs euitoolRun on it in process with a list of
// command words, and compares the exit status and the captured output and error text. SetUp writes
// the image and then records the used chunk count of one heap; TearDown expects the same count, so
// each case also checks that the run gave its blocks back. Input scripts go into the same scratch
// directory, which is deleted at the end.
std::string readSource(const char* name) {
  std::ifstream in(std::string(PELLMORA_SOURCE_DIR) + "/tests/ui/data/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Result {
  int status;
  std::string out, err;
};

class EuitoolRun : public testing::Test {
protected:
  void SetUp() override {
    dir = testsupport::makeScratchDir("euitool-run");
    ASSERT_FALSE(dir.empty());
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(euiWriterCompileText(readSource("euitool_menu.txt"), &image, &error)) << error;
    layout = dir + "/menu.eui";
    ASSERT_TRUE(testsupport::writeFileBytes(layout, image));
    // The baseline is read after the compile, so chunks that the compile still holds are not
    // blamed on the run.
    HeapStats s{};
    heapGetStats(HEAP_SYSTEM_SLOW, &s);
    baseline = s.usedChunks;
  }
  void TearDown() override {
    HeapStats s{};
    heapGetStats(HEAP_SYSTEM_SLOW, &s);
    EXPECT_EQ(s.usedChunks, baseline) << "the run left heap-4 blocks behind";
    std::filesystem::remove_all(dir);
  }

  std::string script(const std::string& text) {
    const std::string path = dir + "/script.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes the file
    // before its path is used. The file name is fixed, so a second call in one test overwrites the
    // first script.
    std::ofstream(path) << text;
    return path;
  }

  static Result run(std::vector<std::string> words) {
    std::vector<const char*> argv;
    // The pointers refer to the strings in words, which is a by-value parameter and outlives the
    // call. The list starts with the layout path, with no program name before it.
    for (const std::string& w : words) argv.push_back(w.c_str());
    char* outText = nullptr;
    char* errText = nullptr;
    size_t outSize = 0, errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    Result r;
    r.status = euitoolRun(static_cast<int>(argv.size()), argv.data(), out, err);
    // Memory streams bring their pointer and size up to date on a flush or close, so both are
    // closed before the text is read. The buffers then belong to the caller and are freed below.
    std::fclose(out);
    std::fclose(err);
    r.out.assign(outText, outSize);
    r.err.assign(errText, errSize);
    std::free(outText);
    std::free(errText);
    return r;
  }

  std::string dir, layout;
  int32_t baseline = 0;
};

TEST_F(EuitoolRun, DownMovesTheFocusAndTheTraceShowsEveryEvent) {
  const Result r = run({layout, "--screen", "A", "--frames", "8", "--input", script(readSource("euitool_down.txt")), "--trace"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "0 Grid onLoad\n"
            "0 A onTransitionIn\n"
            "0 A onTransitionInDoneAndIAmInFocus\n"
            "5 B0 onDown\n"
            "5 Grid onDown\n"
            "frames 8 events 5 focus B1\n");
}

TEST_F(EuitoolRun, WithoutTraceOnlyTheLastLine) {
  const Result r = run({layout, "--screen", "A", "--frames", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The same three events at frame 0 are counted here, although no line is printed for them.
  EXPECT_EQ(r.out, "frames 3 events 3 focus B0\n");
}

TEST_F(EuitoolRun, AClickSwitchesScreensAndEventsWithoutANameShowTheirHash) {
  const Result r = run({layout, "--screen", "A", "--frames", "4", "--input",
                        script("1 key Return down\n2 key Return up\n"), "--trace"});
  ASSERT_EQ(r.status, 0) << r.err;
  char arrive[16];
  // The hash is signed, so it is cast for the eight-digit hex form. An at sign, eight digits and
  // the terminator take 10 of the 16 bytes.
  std::snprintf(arrive, sizeof arrive, "@%08X", static_cast<uint32_t>(nameHash("onArrive")));
  EXPECT_EQ(r.out, std::string("0 Grid onLoad\n"
                               "0 A onTransitionIn\n"
                               "0 A onTransitionInDoneAndIAmInFocus\n"
                               "1 B0 onClick\n"
                               "1 A onTransitionOut\n"
                               "1 B onTransitionIn\n"
                               "1 B onFocus\n"
                               "1 B ") +
                       arrive + "\n" + "frames 4 events 8 focus B\n");
}

TEST_F(EuitoolRun, Refusals) {
  struct Row {
    std::vector<std::string> words;
    int status;
    const char* message;
  };
  const std::string missing = dir + "/none.eui";
  // The expected "script.txt:1" names the line in the script; the 3 is the frame number.
  const std::string bad = script("3 key NoSuchKey down\n");
  // Status 1 goes with input that cannot be used, such as an unknown widget, file or key; status 2
  // goes with a malformed command line.
  const Row rows[] = {
      {{layout, "--screen", "Nowhere", "--frames", "1"}, 1, "no widget is called Nowhere"},
      {{missing, "--screen", "A", "--frames", "1"}, 1, "does not load"},
      {{layout, "--screen", "A", "--frames", "1", "--input", bad}, 1, "script.txt:1"},
      {{layout, "--screen", "A", "--frames", "-1"}, 2, "usage"},
      {{layout, "--frames", "1"}, 2, "usage"},
      {{layout, "--screen", "A", "--frames", "1", "--bogus"}, 2, "usage"},
  };
  for (const Row& row : rows) {
    const Result r = run(row.words);
    EXPECT_EQ(r.status, row.status) << row.message;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
  }
}

} // namespace
