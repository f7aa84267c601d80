/*
 * The lock lives as long as one open file descriptor, kept in g_lockFd, where -1 means none is
 * held. A caller builds the path, acquires once and may release later. Releasing leaves the file
 * in place, since its existence alone locks nothing.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file.h"
#include "platform/special_folder.h"

namespace {

int g_lockFd = -1;

} // namespace

int32_t platformInstanceLockPath(const char* fileName, const char* fallbackFolder, char* out, size_t outSize) {
  if (!out || outSize == 0) return 0;
  out[0] = 0;
  if (!fileName || !fileName[0]) return 0;
  int written = -1;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    written = std::snprintf(out, outSize, "%s/%s", runtime, fileName);
  } else {
    char appData[4096];
    if (!platformSpecialFolderPath(PLATFORM_FOLDER_APP_DATA, appData, sizeof appData)) return 0;
    if (fallbackFolder && fallbackFolder[0]) {
      written = std::snprintf(out, outSize, "%s/%s/%s", appData, fallbackFolder, fileName);
    } else {
      written = std::snprintf(out, outSize, "%s/%s", appData, fileName);
    }
  }
  // snprintf returns the length it needed, without the terminator: 20 characters need outSize 21.
  // A cut path would name another file, so it is emptied.
  if (written < 0 || static_cast<size_t>(written) >= outSize) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

int32_t platformInstanceLockAcquire(const char* path) {
  if (!path || !path[0]) return PLATFORM_INSTANCE_NO_LOCK;
  if (g_lockFd >= 0) return PLATFORM_INSTANCE_HELD_ELSEWHERE;
  // The folder chain (the fallback folder may not exist before the first run).
  char folder[4096];
  const size_t n = std::strlen(path);
  if (n >= sizeof folder) return PLATFORM_INSTANCE_NO_LOCK;
  std::memcpy(folder, path, n + 1);
  // For a file directly under the root, such as /a.lock, the slash is the first character and
  // there is no folder to make.
  if (char* slash = std::strrchr(folder, '/'); slash && slash != folder) {
    *slash = 0;
    if (!platformIsDirectory(folder)) platformCreateDirectoryChain(folder);
  }
  // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and holding the lock
  // after this process ends.
  const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return PLATFORM_INSTANCE_NO_LOCK;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first because close may change errno.
    const int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? PLATFORM_INSTANCE_HELD_ELSEWHERE : PLATFORM_INSTANCE_NO_LOCK;
  }
  g_lockFd = fd;
  return PLATFORM_INSTANCE_ACQUIRED;
}

void platformInstanceLockRelease() {
  if (g_lockFd < 0) return;
  flock(g_lockFd, LOCK_UN);
  close(g_lockFd);
  g_lockFd = -1;
}
