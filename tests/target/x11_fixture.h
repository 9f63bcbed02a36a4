// Shared by the X11 tests: a helper window process of our own, and running
// the independent X tools (xdotool, xwininfo) to check results against.
// Every wait here is bounded: on a starved machine a test must fail with a
// message, never hang until the test runner kills it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "target/platform/nativeinterface.h"

#define TAVIK_REQUIRE_DISPLAY() \
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display"

// Output of a shell command line built from fixed text and numbers only; a
// tool stuck on the display is stopped after ten seconds.
inline std::string RunTool(const std::string& command) {
  std::string out;
  if (FILE* p = popen(("timeout 10 " + command).c_str(), "r")) {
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

// Polls until done() holds or the time is up (measured on the clock, since
// on a loaded machine each sleep may last far longer than asked); returns
// done()'s last answer.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Reaps a child within the time; its pid, or 0 while it is still running.
inline pid_t WaitForExit(pid_t pid, int* status, int timeoutMs = 10000) {
  pid_t reaped = 0;
  WaitUntil([&] { return (reaped = waitpid(pid, status, WNOHANG)) != 0; }, timeoutMs);
  return reaped;
}

// The first line a child writes to the pipe, "" when it ends or stays silent
// for longer than the time.
inline std::string ReadLine(int fd, int timeoutMs) {
  std::string line;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
    char buf[128];
    const ssize_t n = read(fd, buf, sizeof(buf));
    if (n <= 0) return "";
    line.append(buf, n);
  }
  return line.substr(0, line.find('\n'));
}

// The first long of a window property, 0 when absent.
unsigned long WindowLongProperty(TWindowHandle window, const char* name);

// The windows the window manager holds as clients (_NET_CLIENT_LIST).
std::vector<TWindowHandle> ManagedWindows();

// True once a window manager announces itself on the root window. The
// display's window manager may still be starting when the first test runs:
// windows mapped meanwhile would be framed in the middle of a test, so each
// process waits for it once (and goes on without one after the time).
bool WindowManagerRunning();

// The window the manager has focused (_NET_ACTIVE_WINDOW), 0 for none.
TWindowHandle ActiveWindow();

class TTestWindow {
public:
  explicit TTestWindow(const std::string& title, std::vector<std::string> extra = {}) {
    LogPath = "/tmp/tavik_test_window_" + std::to_string(getpid()) + "_" + std::to_string(++Counter) + ".log";
    std::vector<std::string> args = {TAVIK_TEST_WINDOW, "--title", title, "--log", LogPath};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const bool managed = WindowManagerRunning();
    // Close-on-exec, so no other child (a tool, the next helper) keeps the
    // pipe open; the dup onto the helper's stdout clears the flag there.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&Pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) Pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    const std::string ready = ReadLine(fds[0], 20000);
    close(fds[0]);
    unsigned long w = 0, c = 0;
    if (std::sscanf(ready.c_str(), "READY %lu %lu", &w, &c) == 2) {
      Window = w;
      Child = c;
    } else {
      ADD_FAILURE() << "the helper window \"" << title << "\" did not report READY";
      return;
    }
    // The window manager frames the window and then marks it managed
    // (WM_STATE); tests start on a managed window, after a moment for the
    // manager to place it. The manager then focuses it: a button press that
    // arrives while it does so is taken by the manager, and the window sees
    // only the release, so tests wait for the focus too.
    if (managed && !WaitUntil([&] { return WindowLongProperty(Window, "WM_STATE") != 0; }, 10000))
      ADD_FAILURE() << "the window manager did not manage \"" << title << "\"";
    if (managed && !WaitUntil([&] { return ActiveWindow() == Window; }, 10000))
      ADD_FAILURE() << "the window manager did not focus \"" << title << "\"";
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }

  // The server hands the next helper the same window id, so the window
  // manager must be done with this one first: a late resize or placement
  // meant for it would land on the next test's window.
  ~TTestWindow() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      WaitForExit(Pid, nullptr);
    }
    if (Window != 0)
      WaitUntil(
          [&] {
            const std::vector<TWindowHandle> managed = ManagedWindows();
            return std::find(managed.begin(), managed.end(), Window) == managed.end() &&
                   !NativeInterface().IsWindowValid(Window);
          },
          10000);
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
