// Runs appMain inside the test process with scratch XDG folders and working folder, and
// a step hook through which tests look at the engine at a chosen step.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/files/file_internal.h"
#include "game/app/app.h"
#include "tests/support/test_support.h"

namespace apprun {

// Called as each step begins ("startup", 9: step 9 is about to run, 8 has run).
inline std::function<void(const std::string& table, int32_t number)>& onStep() {
  // A local static of an inline function is one object for the whole program, so a test file and
  // stepHook see the same hook. It is returned by reference so that tests can assign to it.
  static std::function<void(const std::string&, int32_t)> hook;
  return hook;
}

inline void stepHook(const char* table, int32_t number, const char*, int32_t) {
  // Calling an empty std::function throws, so steps pass silently while no test has set a hook.
  if (onStep()) onStep()(table, number);
}

// Sets a variable, or removes it when value is null, and puts the earlier state back on
// destruction, including the state of not being set.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      // Copied, because the text getenv points to may not outlive the change below.
      old_ = old;
    }
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
  }
  // A copy would restore the variable a second time.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

class AppRun : public testing::Test {
protected:
  void SetUp() override {
    root_ = testsupport::makeScratchDir("app-run");
    ASSERT_FALSE(root_.empty());
    runtime_ = root_ + "/runtime";
    data_ = root_ + "/data";
    work_ = root_ + "/work";
    for (const std::string& d : {runtime_, data_, work_}) std::filesystem::create_directories(d);
    env_.emplace_back(std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", runtime_.c_str()));
    env_.emplace_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", data_.c_str()));
    env_.emplace_back(std::make_unique<ScopedEnv>("PELLMORA_MAX_FRAMES", "2"));
    env_.emplace_back(std::make_unique<ScopedEnv>("PELLMORA_TRACE_STEPS", nullptr));
    env_.emplace_back(std::make_unique<ScopedEnv>("PELLMORA_PACKAGE_PASSWORD", nullptr));
    // The old folder is noted before the change, since TearDown has to leave the scratch folder
    // before deleting it.
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_EQ(chdir(work_.c_str()), 0);
    appSetStepTraceHook(stepHook);
    // Folder creation retries with waits of 500 ms and 250 ms; the tests need no waits.
    fileSetRetrySleep([](uint32_t) {});
  }
  void TearDown() override {
    appSetStepTraceHook(nullptr);
    fileSetRetrySleep(nullptr);
    // The hooks capture locals of the test body by reference, and those are gone by now.
    onStep() = nullptr;
    if (chdir(previous_) != 0) ADD_FAILURE() << "could not return to " << previous_;
    env_.clear();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  int32_t run(std::vector<std::string> args = {}) {
    std::vector<std::string> words{"pellmora"};
    for (std::string& a : args) words.push_back(std::move(a));
    std::vector<char*> argv;
    // The pointers are taken only after words has its final size, because growing the vector can
    // move the strings. The closing null is not counted in argc.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return appMain(static_cast<int32_t>(words.size()), argv.data());
  }

  void writeWork(const std::string& name, const std::string& text) {
    ASSERT_TRUE(testsupport::writeFileBytes(work_ + "/" + name, std::vector<uint8_t>(text.begin(), text.end())));
  }

  std::string root_, runtime_, data_, work_;
  char previous_[4096] = {};
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

} // namespace apprun
