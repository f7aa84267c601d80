#include "platform/file.h"
#include "platform/file_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

// [SECTION] Last error

namespace {
thread_local uint32_t tLastError = 0;

void setErrno() { tLastError = static_cast<uint32_t>(errno); }
} // namespace

uint32_t platformLastError() { return tLastError; }
void platformSetLastError(uint32_t error) { tLastError = error; }

const char* platformErrorText(uint32_t error) {
  // strerror's text is static for known codes; unknown codes get the generic text.
  const char* text = strerror(static_cast<int>(error));
  return text ? text : "Unknown error";
}

// [SECTION] Paths

int32_t platformPathToOs(const char* path, char* out, size_t outSize) {
  if (!out || outSize == 0) return 0;
  out[0] = 0;
  if (!path) return 0;
  size_t n = strlen(path);
  if (n >= outSize) return 0;
  for (size_t i = 0; i < n; ++i) out[i] = path[i] == '\\' ? '/' : path[i];
  out[n] = 0;
  return 1;
}

namespace {
// Paths up to the system's limit; anything longer is refused as ENAMETOOLONG.
struct OsPath {
  char text[4096];
  bool ok;
  explicit OsPath(const char* path) {
    ok = platformPathToOs(path, text, sizeof text) != 0;
    if (!ok) tLastError = path ? ENAMETOOLONG : EINVAL;
  }
};
} // namespace

// [SECTION] Files

namespace {
std::atomic<uint64_t> gOpenAttempts{0};
} // namespace

uint64_t platformFileOpenAttempts() { return gOpenAttempts.load(std::memory_order_relaxed); }

int platformFileOpenRead(const char* path) {
  gOpenAttempts.fetch_add(1, std::memory_order_relaxed);
  OsPath p(path);
  if (!p.ok) return -1;
  int fd;
  do fd = ::open(p.text, O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    setErrno();
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    tLastError = EISDIR;
    return -1;
  }
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

uint64_t platformFileSize(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    setErrno();
    return 0;
  }
  return static_cast<uint64_t>(st.st_size);
}

uint32_t platformFileBlockSize(int fd) {
  struct statvfs vfs;
  if (fstatvfs(fd, &vfs) != 0) return 0;
  return vfs.f_bsize > 0xFFFFFFFFul ? 0 : static_cast<uint32_t>(vfs.f_bsize);
}

uint32_t platformFileClose(int fd) {
  // No retry on EINTR: the descriptor is gone either way on Linux.
  if (::close(fd) != 0) {
    setErrno();
    return tLastError;
  }
  return 0;
}

int32_t platformFileExists(const char* path) {
  gOpenAttempts.fetch_add(1, std::memory_order_relaxed);
  OsPath p(path);
  if (!p.ok) return 0;
  FILE* f = std::fopen(p.text, "rb");
  if (!f) {
    setErrno();
    return 0;
  }
  std::fclose(f);
  return 1;
}

namespace {
PlatformFileSyscalls gSyscalls = {::write, ::fsync, ::rename};

// Flushes the folder that holds path so the rename itself survives a crash.
void syncParent(const char* path) {
  std::string dir(path);
  size_t slash = dir.find_last_of('/');
  dir = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : dir.substr(0, slash));
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  gSyscalls.fsync(fd);
  ::close(fd);
}
} // namespace

PlatformFileSyscalls* platformFileSyscalls() { return &gSyscalls; }
void platformFileSyscallsReset() { gSyscalls = {::write, ::fsync, ::rename}; }

int32_t platformFileWriteWhole(const char* path, const void* buffer, uint32_t size) {
  OsPath p(path);
  if (!p.ok || (!buffer && size)) {
    if (p.ok) tLastError = EINVAL;
    return 0;
  }
  // A unique temporary beside the target, so the rename stays inside one file system
  // and two writers never share a temporary.
  std::string tmpName = std::string(p.text) + ".tmp.XXXXXX";
  int fd = ::mkostemp(tmpName.data(), O_CLOEXEC);
  if (fd < 0) {
    setErrno();
    return 0;
  }
  const std::string& tmp = tmpName;
  fchmod(fd, 0644);
  const uint8_t* src = static_cast<const uint8_t*>(buffer);
  uint32_t done = 0;
  bool ok = true;
  while (done < size) {
    ssize_t n = gSyscalls.write(fd, src + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO; // a write that makes no progress would loop forever
      ok = false;
      break;
    }
    done += static_cast<uint32_t>(n);
  }
  if (ok && gSyscalls.fsync(fd) != 0) ok = false;
  if (!ok) setErrno();
  if (::close(fd) != 0 && ok) {
    setErrno();
    ok = false;
  }
  if (ok && gSyscalls.rename(tmp.c_str(), p.text) != 0) {
    setErrno();
    ok = false;
  }
  if (!ok) {
    uint32_t keep = tLastError;
    ::unlink(tmp.c_str());
    tLastError = keep;
    return 0;
  }
  syncParent(p.text);
  return 1;
}

// [SECTION] Folders

int32_t platformIsDirectory(const char* path) {
  OsPath p(path);
  if (!p.ok) return 0;
  struct stat st;
  return stat(p.text, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int32_t platformCreateDirectoryChain(const char* path) {
  OsPath p(path);
  if (!p.ok) return 0;
  std::string dir(p.text);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.empty()) {
    tLastError = ENOENT;
    return 0;
  }
  // Create each prefix in turn; an existing one is fine, any other failure stops the chain.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i != dir.size() && dir[i] != '/') continue;
    std::string prefix = dir.substr(0, i);
    if (prefix.empty() || prefix == "." || prefix == "..") continue;
    if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
      setErrno();
      return 0;
    }
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) {
    setErrno();
    return 0;
  }
  if (!S_ISDIR(st.st_mode)) {
    tLastError = ENOTDIR;
    return 0;
  }
  return 1;
}
