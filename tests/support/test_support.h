// Shared helpers for the test binaries.
#pragma once

#include <string>

namespace testsupport {

// Folder of the external test vectors: $PELLMORA_TESTDATA, else ../shared/testdata beside
// the source tree. Returns an empty string when the folder does not exist, so conformance
// tests can skip with a message on a clone without the data.
std::string testDataDir();

// A fresh, empty scratch folder for one test (removed again by the caller or at exit).
std::string makeScratchDir(const char* tag);

} // namespace testsupport
