// playrun: one scripted headless run of the real program over a copy of its package.
//
//   playrun --input SCRIPT --save DIR --trace FILE [--frames N] [--set KEY=VALUE]...
//           [--package DIR]
//
// The package (default: the one ./setup run plays) is extracted into a scratch folder,
// its project.ini keys replaced or added (FIXED_DT 0.016666668 always, then each --set;
// the package's project.ini is the one the program reads), packed again, and `pellmora`
// run there with PELLMORA_HEADLESS=1, PELLMORA_AUDIO_SINK=null, PELLMORA_UNPACED=1,
// PELLMORA_INPUT_SCRIPT, PELLMORA_MAX_FRAMES (default 20000), PELLMORA_TRACE, a private
// XDG_RUNTIME_DIR (the single-instance lock) and XDG_DATA_HOME=DIR (the save folder is
// then DIR/Yurn/Pellmora/); the rest of the environment passes through. Prints one
// summary line "playrun: exit CODE frames FRAMES trace FILE" (FRAMES: the last traced
// frame + 1) and exits with the program's code (2 for a usage error, 3 when the package
// could not be prepared).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

int usage(const char* why) {
  std::fprintf(stderr,
               "playrun: %s\nusage: playrun --input SCRIPT --save DIR --trace FILE [--frames N] [--set KEY=VALUE]... "
               "[--package DIR]\n",
               why);
  return 2;
}

// Runs program with args and env (null: ours) in folder; the exit code, or -1. A quiet
// child's standard output goes nowhere (only the summary line is ours).
int runChild(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
             const std::vector<std::string>* env, bool quiet = false) {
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
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    if (quiet) {
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, STDOUT_FILENO);
    }
    execve(program.c_str(), argv.data(), env ? envp.data() : environ);
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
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
  std::string input, save, trace, package = PELLMORA_PACKAGE_DIR;
  long frames = 20000;
  std::vector<std::pair<std::string, std::string>> keys{{"FIXED_DT", "0.016666668"}};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return usage(("a value is missing after " + a).c_str());
    const std::string v = argv[++i];
    if (a == "--input") input = v;
    else if (a == "--save") save = v;
    else if (a == "--trace") trace = v;
    else if (a == "--package") package = v;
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
      const char* replaced[] = {"PELLMORA_HEADLESS", "PELLMORA_AUDIO_SINK", "PELLMORA_INPUT_SCRIPT", "PELLMORA_MAX_FRAMES",
                                "PELLMORA_TRACE", "PELLMORA_UNPACED", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"};
      for (char** e = environ; *e; ++e) {
        bool keep = true;
        for (const char* r : replaced)
          if (std::strncmp(*e, r, std::strlen(r)) == 0 && (*e)[std::strlen(r)] == '=') keep = false;
        if (keep) env.emplace_back(*e);
      }
      env.push_back("PELLMORA_HEADLESS=1");
      env.push_back("PELLMORA_AUDIO_SINK=null");
      env.push_back("PELLMORA_UNPACED=1");
      env.push_back("PELLMORA_INPUT_SCRIPT=" + fs::absolute(input).string());
      env.push_back("PELLMORA_MAX_FRAMES=" + std::to_string(frames));
      env.push_back("PELLMORA_TRACE=" + fs::absolute(trace).string());
      env.push_back("XDG_RUNTIME_DIR=" + runtime);
      env.push_back("XDG_DATA_HOME=" + fs::absolute(save).string());
      code = runChild(PELLMORA_EXE, {}, run, &env);
      if (code < 0) code = 3;
    }
  }
  fs::remove_all(scratch, ec);
  std::printf("playrun: exit %d frames %ld trace %s\n", code, lastTracedFrame(trace) + 1, trace.c_str());
  return code;
}
