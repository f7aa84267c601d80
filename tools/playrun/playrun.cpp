// playrun: one scripted run of the real program over a copy of its package.
//
//   playrun --input SCRIPT --save DIR --trace FILE [--frames N] [--set KEY=VALUE]...
//           [--package DIR] [--shots DIR] [--wav FILE] [--seed N] [--window]
//
// The package (default: the one ./setup run plays) is extracted into a scratch folder,
// its project.ini keys replaced or added (FIXED_DT 0.016666668 always, then each --set;
// the package's project.ini is the one the program reads), packed again, and `pellmora`
// run there with PELLMORA_HEADLESS=1, PELLMORA_AUDIO_SINK=null, PELLMORA_UNPACED=1,
// PELLMORA_INPUT_SCRIPT, PELLMORA_MAX_FRAMES (default 20000), PELLMORA_TRACE, a private
// XDG_RUNTIME_DIR (the single-instance lock) and XDG_DATA_HOME=DIR (the save folder is
// then DIR/Yurn/Pellmora/); the rest of the environment passes through.
//
//   --shots DIR   PELLMORA_SHOTS=DIR: 30 frames after each screen switch the presented
//                 frame as DIR/<frame>-<screen>.png (game/app/shots.h).
//   --wav FILE    PELLMORA_AUDIO_SINK=wav:FILE: the whole run's sound, 48000 stereo
//                 16-bit sample frames a second pulled 800 a program frame, so frame F
//                 starts at sample frame F * 800.
//   --seed N      PELLMORA_TEST_SEED=N: the start-up random seed (0 to 4294967295).
//   --window      the program runs under the display it is given (DISPLAY passes
//                 through, no PELLMORA_HEADLESS), fatal messages on stderr only
//                 (PELLMORA_FATAL_TO_STDERR=1). With --shots the shot is the X server's
//                 picture of the program's window, taken here: the program asks over a
//                 socket (PELLMORA_SHOT_PIPE) and waits; a shot whose window cannot be
//                 captured within 10 s is answered "failed" and named on stderr.
//
// Prints one summary line "playrun: exit CODE frames FRAMES trace FILE" (FRAMES: the
// last traced frame + 1) and exits with the program's code (2 for a usage error, 3 when
// the package could not be prepared).
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/png_write.h"
#include "tools/framecap/x11_capture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int usage(const char* why) {
  std::fprintf(stderr,
               "playrun: %s\nusage: playrun --input SCRIPT --save DIR --trace FILE [--frames N] [--set KEY=VALUE]... "
               "[--package DIR] [--shots DIR] [--wav FILE] [--seed N] [--window]\n",
               why);
  return 2;
}

constexpr int kShotGiveUpMs = 10000;
constexpr const char* kWindowTitle = "Pellmora";

int64_t nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The X picture of the program's window for "shot FRAME SCREEN": retried until two
// captures in a row agree (the last swap has reached the server) or 10 s have passed.
std::string windowShot(const std::string& request, const std::string& folder) {
  const size_t space = request.find(' ', 5);
  if (request.rfind("shot ", 0) != 0 || space == std::string::npos) return "failed unreadable request";
  const std::string frame = request.substr(5, space - 5), screen = request.substr(space + 1);
  for (char c : frame + screen)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return "failed unreadable request";
  const int64_t giveUp = nowMs() + kShotGiveUpMs;
  std::vector<uint8_t> previous, rgba;
  std::string error = "no window titled Pellmora";
  uint32_t width = 0, height = 0;
  while (nowMs() < giveUp) {
    x11capture::WindowInfo info;
    if (x11capture::findWindowByTitle(kWindowTitle, &info) &&
        x11capture::captureWindow(info.id, &rgba, &width, &height, &error)) {
      if (!previous.empty() && previous == rgba) {
        const std::string path = folder + "/" + frame + "-" + screen + ".png";
        if (!pngWriteRgbaFile(path, rgba.data(), rgba.size(), width, height, &error)) return "failed " + error;
        return "done " + path;
      }
      previous.swap(rgba);
    }
    usleep(50000);
  }
  std::fprintf(stderr, "playrun: gave up the shot %s after 10 s: %s\n", request.c_str(), error.c_str());
  return "failed gave up after 10 s: " + error;
}

// Answers the program's shot requests on socket until the child exits; its status.
int serveShots(pid_t pid, int socket, const std::string& folder) {
  std::string line;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return -1;
    if (socket < 0) {
      usleep(20000);
      continue;
    }
    pollfd p{socket, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      socket = -1; // the program closed its end; the caller closes ours
      continue;
    }
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] != '\n') {
        if (line.size() < 256) line.push_back(buffer[i]);
        continue;
      }
      const std::string reply = windowShot(line, folder) + "\n";
      line.clear();
      if (send(socket, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size())) {
        socket = -1;
        break;
      }
    }
  }
}

// Runs program with args and env (null: ours) in folder; the exit code, or -1. A quiet
// child's standard output goes nowhere (only the summary line is ours). With a shot
// socket (the child's end is shotFd, inherited) the window shots are served while it runs.
int runChild(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
             const std::vector<std::string>* env, bool quiet = false, int shotFd = -1, int serverFd = -1,
             const std::string& shotFolder = "") {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (env) {
    for (const std::string& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  const pid_t pid = fork();
  // The child's end of the shot socket is the child's alone.
  if (pid != 0 && shotFd >= 0) close(shotFd);
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    if (serverFd >= 0) close(serverFd);
    if (shotFd >= 0) fcntl(shotFd, F_SETFD, 0); // inherited across exec
    if (quiet) {
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, STDOUT_FILENO);
    }
    execve(program.c_str(), argv.data(), env ? envp.data() : environ);
    _exit(127);
  }
  int status = 0;
  if (serverFd >= 0) {
    status = serveShots(pid, serverFd, shotFolder);
    if (status < 0) return -1;
  } else {
    while (waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// project.ini with `keys` replaced (a line "KEY value" or "KEY=value") or appended.
std::string editedIni(const std::string& text, const std::vector<std::pair<std::string, std::string>>& keys) {
  std::vector<bool> done(keys.size(), false);
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    const size_t end = line.find_first_of(" \t=");
    const std::string key = line.substr(0, end);
    bool replaced = false;
    for (size_t i = 0; i < keys.size() && !key.empty(); ++i) {
      if (key != keys[i].first) continue;
      if (!done[i]) out += keys[i].first + " " + keys[i].second + "\n";
      done[i] = replaced = true;
    }
    if (!replaced) out += line + "\n";
  }
  for (size_t i = 0; i < keys.size(); ++i)
    if (!done[i]) out += keys[i].first + " " + keys[i].second + "\n";
  return out;
}

long lastTracedFrame(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  long last = -1;
  while (std::getline(in, line)) {
    char* end = nullptr;
    const long frame = std::strtol(line.c_str(), &end, 10);
    if (end != line.c_str()) last = frame;
  }
  return last;
}

} // namespace

int main(int argc, char** argv) {
  std::string input, save, trace, package = PELLMORA_PACKAGE_DIR, shots, wav, seed;
  bool window = false;
  long frames = 20000;
  std::vector<std::pair<std::string, std::string>> keys{{"FIXED_DT", "0.016666668"}};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--window") {
      window = true;
      continue;
    }
    if (a.rfind("--", 0) != 0 || (a != "--input" && a != "--save" && a != "--trace" && a != "--package" &&
                                  a != "--frames" && a != "--set" && a != "--shots" && a != "--wav" && a != "--seed"))
      return usage(("unknown word " + a).c_str());
    if (i + 1 >= argc) return usage(("a value is missing after " + a).c_str());
    const std::string v = argv[++i];
    if (a == "--input") input = v;
    else if (a == "--save") save = v;
    else if (a == "--trace") trace = v;
    else if (a == "--package") package = v;
    else if (a == "--shots") shots = v;
    else if (a == "--wav") wav = v;
    else if (a == "--seed") {
      char* end = nullptr;
      errno = 0;
      const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
      if (v.empty() || !std::isdigit(static_cast<unsigned char>(v[0])) || errno || !end || *end || n > 0xFFFFFFFFull)
        return usage("--seed takes a whole number from 0 to 4294967295");
      seed = v;
    }
    else if (a == "--frames") {
      char* end = nullptr;
      frames = std::strtol(v.c_str(), &end, 10);
      if (!end || *end || frames < 1) return usage("--frames takes a whole number from 1");
    } else if (a == "--set") {
      const size_t eq = v.find('=');
      if (eq == 0 || eq == std::string::npos || v.find_first_of(" \t\n") < eq || v.find('\n') != std::string::npos)
        return usage("--set takes KEY=VALUE (one line, no blank in the key)");
      keys.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else {
      return usage(("unknown word " + a).c_str());
    }
  }
  if (input.empty() || save.empty() || trace.empty()) return usage("--input, --save and --trace are needed");
  const char* display = std::getenv("DISPLAY");
  if (window && (!display || !*display)) return usage("--window needs a display (DISPLAY)");

  std::error_code ec;
  char pattern[] = "/tmp/playrun-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) {
    std::fprintf(stderr, "playrun: no scratch folder\n");
    return 3;
  }
  const std::string scratch = made;
  const std::string stage = scratch + "/stage", run = scratch + "/run", runtime = scratch + "/runtime";
  fs::create_directories(run, ec);
  fs::create_directories(save, ec);
  mkdir(runtime.c_str(), 0700);
  int code = 3;
  if (runChild(PKGTOOL_EXE, {"extract", package + "/AR_win32", stage}, "", nullptr, true) != 0) {
    std::fprintf(stderr, "playrun: the package %s/AR_win32 could not be extracted\n", package.c_str());
  } else {
    std::string ini;
    {
      std::ifstream in(stage + "/project.ini");
      std::stringstream s;
      s << in.rdbuf();
      ini = s.str();
    }
    std::ofstream(stage + "/project.ini", std::ios::trunc) << editedIni(ini, keys);
    if (runChild(PKGTOOL_EXE, {"pack", stage, run + "/AR_win32"}, "", nullptr, true) != 0) {
      std::fprintf(stderr, "playrun: the package could not be packed again\n");
    } else {
      std::vector<std::string> env;
      const char* replaced[] = {"PELLMORA_HEADLESS", "PELLMORA_AUDIO_SINK", "PELLMORA_INPUT_SCRIPT",
                                "PELLMORA_MAX_FRAMES", "PELLMORA_TRACE", "PELLMORA_UNPACED",
                                "PELLMORA_SHOTS", "PELLMORA_SHOT_PIPE", "PELLMORA_TEST_SEED",
                                "PELLMORA_FATAL_TO_STDERR", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"};
      for (char** e = environ; *e; ++e) {
        bool keep = true;
        for (const char* r : replaced)
          if (std::strncmp(*e, r, std::strlen(r)) == 0 && (*e)[std::strlen(r)] == '=') keep = false;
        if (keep) env.emplace_back(*e);
      }
      if (window) env.push_back("PELLMORA_FATAL_TO_STDERR=1");
      else env.push_back("PELLMORA_HEADLESS=1");
      env.push_back(wav.empty() ? "PELLMORA_AUDIO_SINK=null" : "PELLMORA_AUDIO_SINK=wav:" + fs::absolute(wav).string());
      if (!seed.empty()) env.push_back("PELLMORA_TEST_SEED=" + seed);
      std::string shotFolder;
      int pair[2] = {-1, -1};
      if (!shots.empty()) {
        fs::create_directories(shots, ec);
        shotFolder = fs::absolute(shots).string();
        if (!window) {
          env.push_back("PELLMORA_SHOTS=" + shotFolder);
        } else if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
          env.push_back("PELLMORA_SHOT_PIPE=" + std::to_string(pair[1]));
        } else {
          std::fprintf(stderr, "playrun: no shot socket; the run has no shots\n");
        }
      }
      env.push_back("PELLMORA_UNPACED=1");
      env.push_back("PELLMORA_INPUT_SCRIPT=" + fs::absolute(input).string());
      env.push_back("PELLMORA_MAX_FRAMES=" + std::to_string(frames));
      env.push_back("PELLMORA_TRACE=" + fs::absolute(trace).string());
      env.push_back("XDG_RUNTIME_DIR=" + runtime);
      env.push_back("XDG_DATA_HOME=" + fs::absolute(save).string());
      code = runChild(PELLMORA_EXE, {}, run, &env, false, pair[1], pair[0], shotFolder);
      if (pair[0] >= 0) close(pair[0]);
      if (code < 0) code = 3;
    }
  }
  fs::remove_all(scratch, ec);
  std::printf("playrun: exit %d frames %ld trace %s\n", code, lastTracedFrame(trace) + 1, trace.c_str());
  return code;
}
