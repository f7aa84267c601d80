// Shots of the presented frame (see shots.h).

#include "game/app/shots.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/app/trace.h"
#include "platform/clock.h"
#include "platform/image/png_write.h"
#include "render/render_device.h"
#include "render/render_gfx.h"

namespace {

constexpr int kReplyTimeoutMs = 15000;
constexpr size_t kScreenChars = 64;

bool g_active = false;
// Static storage, not a std::string: the program's heaps end before static storage does.
char g_folder[4096] = {};
int g_socket = -1;
bool g_pending = false;
// The first frame tick whose end may take the pending shot; it means something only while
// g_pending is set.
int64_t g_dueFrame = 0;
char g_screen[kScreenChars + 1] = {};

// Writes at most 64 characters plus the terminator, so out needs 65 bytes. A null or empty name
// becomes "_", and "Main Menu" becomes "Main_Menu".
void safeName(const char* screen, char* out) {
  size_t n = 0;
  for (const char* c = screen ? screen : ""; *c && n < kScreenChars; ++c) {
    const bool keep = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '-' ||
                      *c == '_';
    out[n++] = keep ? *c : '_';
  }
  if (n == 0) out[n++] = '_';
  out[n] = '\0';
}

void pipeOff(const char* why) {
  std::fprintf(stderr, "Pellmora: the shot socket %s; no more shots this run\n", why);
  close(g_socket);
  g_socket = -1;
  g_active = false;
  g_pending = false;
}

// One reply line from the runner within the timeout; false when the socket closed,
// failed or stayed silent.
bool readReply(std::string* line) {
  line->clear();
  // One deadline covers the whole line: each poll gets only the time left, 11000 ms once 4000 have
  // passed, so a reply trickling in cannot stretch the wait.
  const uint64_t deadline = platformMilliseconds() + kReplyTimeoutMs;
  for (;;) {
    const uint64_t now = platformMilliseconds();
    if (now >= deadline) return false;
    pollfd p{g_socket, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(deadline - now));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char c = 0;
    // Reading a byte at a time takes nothing beyond the newline, which leaves later data for the
    // next reply.
    const ssize_t got = recv(g_socket, &c, 1, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (c == '\n') return true;
    // Characters past 4096 are dropped but still read up to the newline, so the next reply begins
    // at a line start.
    if (line->size() < 4096) line->push_back(c);
  }
}

void shotThroughPipe(int64_t frame) {
  // The frame reaches the window before the runner looks at it.
  if (renderGfx().context) renderGfx().context->flush();
  char request[128];
  const int n = std::snprintf(request, sizeof request, "shot %06lld %s\n", static_cast<long long>(frame), g_screen);
  // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE, which by default
  // ends the program. A partial send counts as a failure too, since the runner would hold half a
  // line.
  if (send(g_socket, request, static_cast<size_t>(n), MSG_NOSIGNAL) != n) return pipeOff("cannot be written");
  std::string reply;
  if (!readReply(&reply)) return pipeOff("closed or gave no answer");
  // rfind from position 0 tests the prefix only. A shot the runner refuses is just traced; the
  // socket stays open for the next one.
  if (reply.rfind("done ", 0) == 0) appTrace("shot", "%s %s", g_screen, reply.c_str() + 5);
  else appTrace("shot", "failed %s %s", g_screen, reply.rfind("failed ", 0) == 0 ? reply.c_str() + 7 : reply.c_str());
}

void shotByReadBack(int64_t frame) {
  const RenderBackBuffer& back = renderBackBuffer();
  std::vector<uint8_t> rgba;
  if (!renderDeviceExists() || !renderGfx().context || !back.colour ||
      renderGfx().context->readBack(back.colour, &rgba) != 1) {
    appTrace("shot", "failed %s no frame to read", g_screen);
    return;
  }
  // Fits the longest name: 20 characters of frame number, a dash, 64 of screen, ".png" and the
  // terminator make 90 of the 96 bytes.
  char file[kScreenChars + 32];
  std::snprintf(file, sizeof file, "%06lld-%s.png", static_cast<long long>(frame), g_screen);
  const std::string path = std::string(g_folder) + "/" + file;
  std::string error;
  if (!pngWriteRgbaFile(path, rgba.data(), rgba.size(), static_cast<uint32_t>(back.width),
                        static_cast<uint32_t>(back.height), &error)) {
    appTrace("shot", "failed %s %s", g_screen, error.c_str());
    return;
  }
  appTrace("shot", "%s %s", g_screen, path.c_str());
}

} // namespace

void appShotsOpen() {
  // Cleared before the close, so a shot left pending from an earlier open is not traced as
  // skipped.
  g_pending = false;
  appShotsClose();
  const char* folder = std::getenv("PELLMORA_SHOTS");
  const char* pipe = std::getenv("PELLMORA_SHOT_PIPE");
  // A non-empty pipe variable wins over the folder, and a bad value returns without falling back
  // to it.
  if (pipe && *pipe) {
    char* end = nullptr;
    errno = 0;
    const long fd = std::strtol(pipe, &end, 10);
    int type = 0;
    socklen_t size = sizeof type;
    if (errno || !end || *end || fd < 3 || fd > 65535 ||
        getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) {
      std::fprintf(stderr, "Pellmora: PELLMORA_SHOT_PIPE=%s is no connected stream socket; no shots\n", pipe);
      return;
    }
    g_socket = static_cast<int>(fd);
    g_active = true;
    return;
  }
  if (!folder || !*folder) return;
  if (std::strlen(folder) >= sizeof g_folder) {
    std::fprintf(stderr, "Pellmora: the shot folder name is too long; no shots\n");
    return;
  }
  std::strcpy(g_folder, folder);
  g_active = true;
}

void appShotsClose() {
  if (g_pending) appTrace("shot", "skipped %s", g_screen);
  if (g_socket >= 0) close(g_socket);
  g_socket = -1;
  g_active = false;
  g_pending = false;
  g_folder[0] = '\0';
}

int32_t appShotsActive() { return g_active ? 1 : 0; }

void appShotsScreenSwitched(const char* screen, int64_t frame) {
  if (!g_active) return;
  // There is one pending slot, so a new switch replaces the old shot; its name is traced before
  // safeName overwrites it.
  if (g_pending) appTrace("shot", "skipped %s", g_screen);
  safeName(screen, g_screen);
  g_pending = true;
  g_dueFrame = frame + APP_SHOT_DELAY_FRAMES;
}

void appShotsFrameEnd(int64_t frame) {
  if (!g_pending || frame < g_dueFrame) return;
  // Cleared before the attempt, so a failed shot is not tried again on the next frame.
  g_pending = false;
  if (g_socket >= 0) shotThroughPipe(frame);
  else shotByReadBack(frame);
}
