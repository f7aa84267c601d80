/*
 * Gives tests their data folder, scratch folders, whole-file access, a scoped working folder and
 * text replacement. Missing folders and failed writes come back as empty results or false, while a
 * failed return to the previous folder is recorded as a test failure.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace testsupport {

std::string testDataDir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A variable that is unset, empty or names no folder falls through to the source-tree location.
  if (const char* env = std::getenv("PELLMORA_TESTDATA"); env && *env) {
    if (fs::is_directory(env, ec)) return env;
  }
  fs::path fallback = fs::path(PELLMORA_SOURCE_DIR) / ".." / "shared" / "testdata";
  if (fs::is_directory(fallback, ec)) return fs::weakly_canonical(fallback, ec).string();
  return {};
}

std::string makeScratchDir(const char* tag) {
  namespace fs = std::filesystem;
  // mkdtemp overwrites the six X in place, so the pattern must be a writable string.
  std::string pattern = (fs::temp_directory_path() / (std::string("pellmora-") + tag + "-XXXXXX")).string();
  if (char* made = mkdtemp(pattern.data())) return made;
  return {};
}

bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

ScopedWorkingFolder::ScopedWorkingFolder(const std::string& folder) {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  // Without a known folder to return to, nothing is changed and ok_ stays false, which also makes
  // the destructor do nothing.
  if (ec) return;
  previous_ = here.string();
  ok_ = chdir(folder.c_str()) == 0;
}

ScopedWorkingFolder::~ScopedWorkingFolder() {
  if (ok_ && chdir(previous_.c_str()) != 0) ADD_FAILURE() << "could not return to " << previous_;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // An empty `from` matches at every position, so the loop below would never end.
  if (from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
  return text;
}

} // namespace testsupport
