// A child process for the profile tests: saves the profile into FOLDER through the real
// save task, with the engine's memory, thread lists and file lock up.
//
//   profile_save_child loop FOLDER   saves stamped records back to back until killed;
//                                    prints "saved" once the first one is written
//   profile_save_child once FOLDER   one save; run as the user "nobody" when started as
//                                    root (so folder permissions apply); prints
//                                    "state N" with the final save state
//
// A stamped record is the start-up record whose reserved bytes hold a counter k (bytes
// 0-3, little-endian) and then the bytes (k * 31 + i) & 0xFF: any whole record the loop
// wrote can be recognised, and a torn one cannot pass.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/concurrency/task_thread.h"
#include "foundation/files/file.h"
#include "foundation/memory/heap.h"
#include "game/app/language.h"
#include "game/profile/profile.h"
#include "platform/fatal.h"

namespace {

void quietFatal(const char*, const char*) {}

void stamp(UserProfile* profile, uint32_t k) {
  profileSetStartupDefaults(profile);
  std::memcpy(profile->reserved, &k, sizeof k);
  for (int32_t i = 4; i < PROFILE_RESERVED_BYTES; ++i) profile->reserved[i] = static_cast<uint8_t>((k * 31u + uint32_t(i)) & 0xFF);
}

void waitForSave() {
  profileSaveWait();
  threadsReap();
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string mode = argv[1];
  const std::string folder = std::string(argv[2]) + "/";
  if (folder.size() >= sizeof profileSaveFolder.narrow) return 2;
  std::memset(profileSaveFolder.narrow, 0, sizeof profileSaveFolder.narrow);
  std::memcpy(profileSaveFolder.narrow, folder.data(), folder.size());

  if (mode == "once" && geteuid() == 0) {
    // Root writes anywhere; the permissions under test hold only for another user.
    if (setgid(65534) != 0 || setuid(65534) != 0) return 3;
  }
  platformSetFatalHook(quietFatal);
  if (!memStartUp(32u << 20, 1u << 20) || !threadsInit() || !fileLockCreate()) return 4;
  filePoolInit();
  if (!profileCreateDefault()) return 5;

  if (mode == "once") {
    stamp(userProfile, 7);
    profileRequestSave();
    waitForSave();
    std::printf("state %d\n", static_cast<int>(profileSaveState.load()));
    profileFreeSaveBuffers();
    profileFree();
    threadsShutdown();
    fileLockRelease();
    memShutDown();
    return 0;
  }
  if (mode != "loop") return 2;
  for (uint32_t k = 1;; ++k) {
    stamp(userProfile, k);
    profileRequestSave();
    waitForSave();
    if (k == 1) {
      std::printf("saved\n");
      std::fflush(stdout);
    }
  }
}
