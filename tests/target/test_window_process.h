// The test window program on a display, with the keyboard focus: a client of
// its own that logs each key as the character of its keysym, and, asked to,
// answers pings as it reads its events, as GTK or as Qt 6 sends the answer.
// Needs TAVIK_TEST_WINDOW, the program's path.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

#include "tests/target/typed_text.h"

enum class EPingAnswer { NONE, AS_GTK, AS_QT };

class TTestWindowProcess {
public:
  // Extra: more of the window's options ("--busy-after", "3", ...).
  TTestWindowProcess(const std::string& display, Display* keeper, EPingAnswer answer,
                     const std::vector<std::string>& extra = {}) {
    const bool pings = answer != EPingAnswer::NONE;
    Log = "/tmp/tavik_test_window_process_" + std::to_string(getpid()) + ".log";
    std::vector<std::string> args = {TAVIK_TEST_WINDOW, "--title", pings ? "Pinged" : "Unpinged", "--log", Log,
                                     "--ping",          std::to_string(static_cast<int>(answer)), "--keysyms", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<std::string> env = {"DISPLAY=" + display};
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (posix_spawn(&Pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) Pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string line;
    char c;
    pollfd p{fds[0], POLLIN, 0};
    while (Pid != 0 && ::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    unsigned long window = 0, child = 0;
    if (std::sscanf(line.c_str(), "READY %lu %lu", &window, &child) != 2) return;
    W = window;
    XSetInputFocus(keeper, W, RevertToPointerRoot, CurrentTime);
    XSync(keeper, False);
  }
  ~TTestWindowProcess() {
    if (Pid != 0) {
      ::kill(Pid, SIGCONT);
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, nullptr, 0);
    }
    std::remove(Log.c_str());
  }
  TTestWindowProcess(const TTestWindowProcess&) = delete;
  TTestWindowProcess& operator=(const TTestWindowProcess&) = delete;

  std::string Text() const {
    std::ifstream file(Log);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  // Waits until the window has read this many characters.
  bool WaitFor(size_t count, int timeoutMs = 30000) const {
    for (int waited = 0; waited < timeoutMs; waited += 5) {
      if (SortedCharacters(Text()).size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  pid_t Pid = 0;
  Window W = 0;
  std::string Log;
};
