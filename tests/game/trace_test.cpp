// The trace's miss lines: the first failed lookup of each kind and name, from any
// thread, with the frame it happened in; nothing once the trace is closed.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "foundation/debug/miss_report.h"
#include "game/app/trace.h"

namespace {

std::string readAll(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buffer[256];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
  return out;
}

TEST(TraceMisses, EachKindAndNameOnceWithBlanksJoined) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  appTraceOpenStream(f);
  appTraceSetFrame(7);
  missReport(MISS_TEXTURE, "Images/Title");
  missReport(MISS_TEXTURE, "Images/Title");
  missReport(MISS_ENTRY, "Images/Title");
  appTraceSetFrame(9);
  std::thread worker([] {
    for (int i = 0; i < 100; ++i) missReport(MISS_EVENT, "Master Bank");
  });
  for (int i = 0; i < 100; ++i) missReport(MISS_EVENT, "Master Bank");
  worker.join();
  missReport(MISS_STRING, nullptr);
  appTraceOpenStream(nullptr);
  missReport(MISS_TREE, "After");
  EXPECT_EQ(readAll(f), "7 miss texture Images/Title\n"
                        "7 miss entry Images/Title\n"
                        "9 miss event Master_Bank\n"
                        "9 miss string (null)\n");
  // A new trace starts its own list.
  std::rewind(f);
  appTraceOpenStream(f);
  missReport(MISS_TEXTURE, "Images/Title");
  appTraceOpenStream(nullptr);
  EXPECT_EQ(readAll(f).substr(0, 28), "9 miss texture Images/Title\n");
  std::fclose(f);
}

} // namespace
