// Shared by the X11 tests: a helper window process of our own, and running
// the independent X tools (xdotool, xwininfo) to check results against.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "target/platform/nativeinterface.h"

#define TAVIK_REQUIRE_DISPLAY() \
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display"

// Output of a shell command line built from fixed text and numbers only.
inline std::string RunTool(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof(buf), p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The integer after "key" in a tool's output ("x:" or "Width:").
inline int ToolValue(const std::string& output, const std::string& key) {
  const size_t at = output.find(key);
  return at == std::string::npos ? -99999 : std::atoi(output.c_str() + at + key.size());
}

inline void WaitUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
  for (int waited = 0; waited < timeoutMs && !done(); waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

class TTestWindow {
public:
  explicit TTestWindow(const std::string& title, std::vector<std::string> extra = {}) {
    LogPath = "/tmp/tavik_test_window_" + std::to_string(getpid()) + "_" + std::to_string(++Counter) + ".log";
    std::vector<std::string> args = {TAVIK_TEST_WINDOW, "--title", title, "--log", LogPath};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn(&Pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    FILE* out = fdopen(fds[0], "r");
    unsigned long w = 0, c = 0;
    if (std::fscanf(out, "READY %lu %lu", &w, &c) == 2) {
      Window = w;
      Child = c;
    }
    std::fclose(out);
    // Give the window manager a moment to frame and place the window.
    WaitUntil([&] { return NativeInterface().GetRootWindow(Window) == Window && Window != 0; }, 2000);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }

  ~TTestWindow() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    std::remove(LogPath.c_str());
  }

  std::string Log() const {
    std::ifstream f(LogPath);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // Waits until the log holds at least the given text length.
  std::string WaitLog(size_t length) const {
    WaitUntil([&] { return Log().size() >= length; });
    return Log();
  }

  pid_t Pid = 0;
  TWindowHandle Window = 0;
  TWindowHandle Child = 0;
  std::string LogPath;

private:
  static inline int Counter = 0;
};
