// Test programs that need an X server: main() starts itself once more under xvfb-run
// (a 1920 x 1080 x 24 screen of its own) unless it already runs under one.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace testsupport {

inline constexpr const char* kXvfbChildMarker = "PELLMORA_XVFB_CHILD";

// True in the copy xvfb-run started, with its display set.
inline bool underXvfb() {
  const char* m = std::getenv(kXvfbChildMarker);
  const char* d = std::getenv("DISPLAY");
  return m && *m && d && *d;
}

// The body of such a program's main(). A missing xvfb-run leaves the program running
// here without a display, where its tests skip (or fail under CI).
inline int xvfbTestMain(int argc, char** argv) {
  if (!underXvfb() && !std::getenv(kXvfbChildMarker)) {
    setenv(kXvfbChildMarker, "1", 1);
    std::vector<char*> words = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                const_cast<char*>("-screen 0 1920x1080x24"), argv[0]};
    for (int i = 1; i < argc; ++i) words.push_back(argv[i]);
    words.push_back(nullptr);
    execvp("xvfb-run", words.data());
    unsetenv("DISPLAY");
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

} // namespace testsupport
