#include "tools/toolsupport/tool_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace toolsupport {

namespace fs = std::filesystem;

namespace {

std::string stripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

void removeQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

}  // namespace

ClToolStagingFolder::~ClToolStagingFolder() {
  if (!staging_.empty()) removeQuietly(staging_);
}

bool ClToolStagingFolder::begin(const std::string& out, const std::string& tool, std::string& error) {
  if (out.empty()) {
    error = "no output folder given";
    return false;
  }
  std::error_code ec;
  // Absolute, so that "." or "dir/.." still has a parent to hold the temporary folder.
  out_ = stripTrailingSlashes(fs::absolute(out, ec).lexically_normal().string());
  marker_ = ".made-by-" + tool;
  const fs::file_status status = fs::symlink_status(out_, ec);
  if (fs::exists(status) && !fs::is_directory(status)) {
    error = out + " exists and is not a folder";
    return false;
  }
  if (fs::is_directory(status) && !fs::is_empty(out_, ec) && !fs::exists(fs::path(out_) / marker_, ec)) {
    error = out + " holds files that " + tool + " did not make; give a new or empty folder";
    return false;
  }
  const fs::path parent = fs::path(out_).parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) {
      error = "cannot create " + parent.string() + ": " + ec.message();
      return false;
    }
  }
  // Leftovers of runs that were killed before they could clean up (another process id)
  // go first, so nothing that reads out's parent folder meets two copies of the files.
  const std::string leaf = fs::path(out_).filename().string();
  for (const auto& entry : fs::directory_iterator(parent.empty() ? fs::path(".") : parent, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(leaf + ".tmp-", 0) == 0 || name.rfind(leaf + ".old-", 0) == 0) removeQuietly(entry.path().string());
  }
  const std::string staging = out_ + ".tmp-" + std::to_string(static_cast<long>(getpid()));
  if (!fs::create_directory(staging, ec) || ec) {
    error = "cannot create " + staging + (ec ? ": " + ec.message() : std::string());
    return false;
  }
  staging_ = staging;
  return true;
}

bool ClToolStagingFolder::commit(std::string& error) {
  if (staging_.empty()) {
    error = "nothing to put in place";
    return false;
  }
  std::error_code ec;
  const std::string marker = staging_ + "/" + marker_;
  if (std::FILE* f = std::fopen(marker.c_str(), "wb")) {
    std::fclose(f);
  } else {
    error = "cannot create " + marker + ": " + std::strerror(errno);
    return false;
  }
  if (!fs::exists(fs::symlink_status(out_, ec))) {
    if (::rename(staging_.c_str(), out_.c_str()) != 0) {
      error = "cannot rename " + staging_ + " to " + out_ + ": " + std::strerror(errno);
      return false;
    }
    staging_.clear();
    return true;
  }
  // One atomic swap: readers see the old folder or the new one, never a mix.
  if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, out_.c_str(), RENAME_EXCHANGE) == 0) {
    removeQuietly(staging_);  // now holds the old files
    staging_.clear();
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    error = "cannot put " + staging_ + " in place of " + out_ + ": " + std::strerror(errno);
    return false;
  }
  // No exchange on this file system: move the old folder aside, then the new one in.
  const std::string old = out_ + ".old-" + std::to_string(static_cast<long>(getpid()));
  removeQuietly(old);
  if (::rename(out_.c_str(), old.c_str()) != 0) {
    error = "cannot move " + out_ + " aside: " + std::strerror(errno);
    return false;
  }
  if (::rename(staging_.c_str(), out_.c_str()) != 0) {
    error = "cannot rename " + staging_ + " to " + out_ + ": " + std::strerror(errno);
    ::rename(old.c_str(), out_.c_str());
    return false;
  }
  removeQuietly(old);
  staging_.clear();
  return true;
}

}  // namespace toolsupport
