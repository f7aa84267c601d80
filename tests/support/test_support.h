// Shared helpers for the test binaries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Folder of the external test vectors: $PELLMORA_TESTDATA, else ../shared/testdata beside
// the source tree. Returns an empty string when the folder does not exist, so conformance
// tests can skip with a message on a clone without the data.
std::string testDataDir();

// A fresh, empty scratch folder for one test (removed again by the caller or at exit).
std::string makeScratchDir(const char* tag);

// Whole-file helpers for tests that prepare or inspect files in a scratch folder.
// writeFileBytes replaces the file and returns false when it could not be written;
// readFileBytes returns the empty vector for a missing file.
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFileBytes(const std::string& path);

// Every `from` in text replaced by `to`, scanning on after each replacement (so a `to`
// holding `from`, as a random scratch-folder name can, is left as it is).
std::string replaceAll(std::string text, const std::string& from, const std::string& to);

// Makes `folder` the working folder for one scope, so that the engine's relative names
// (".\project.ini", "Scripts\a.eds") name loose files there; the previous folder comes
// back at the end of the scope. ok() is false when the change failed.
class ScopedWorkingFolder {
public:
  explicit ScopedWorkingFolder(const std::string& folder);
  ~ScopedWorkingFolder();
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;
  bool ok() const { return ok_; }

private:
  std::string previous_;
  bool ok_ = false;
};

} // namespace testsupport
