// What the tests of stops share: the real executable run in a terminal of
// its own, a guard against a hang, and looks at what a stop left.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/processes.h"
#include "tests/temp_dir.h"

struct TScriptDir : TTempDir {
  TScriptDir() : TTempDir("tavik_runner") {}
  std::string Add(const std::string& name, const std::string& text) {
    std::ofstream(Path / name) << text;
    return (Path / name).string();
  }
};

// Ends a child that does not end by itself, so that a fault fails its test
// instead of hanging it.
class THangGuard {
public:
  explicit THangGuard(pid_t pid)
      : FThread([this, pid] {
          std::unique_lock lock(FLock);
          if (FDone.wait_for(lock, std::chrono::seconds(60), [this] { return FEnded; })) return;
          Fired = true;
          ::kill(pid, SIGKILL);
        }) {}
  ~THangGuard() {
    {
      std::lock_guard guard(FLock);
      FEnded = true;
    }
    FDone.notify_all();
    FThread.join();
  }

  // It had to end the child (a process group for a negative id).
  std::atomic<bool> Fired{false};

private:
  std::mutex FLock;
  std::condition_variable FDone;
  bool FEnded = false;
  std::thread FThread;
};

// Reads a terminal's output until it holds text (without one, until the
// terminal closes); false when the terminal closes first or nothing comes
// for a minute.
inline bool WaitForTerminalOutput(int master, std::string& soFar, const std::string& text = "") {
  char buf[4096];
  while (text.empty() || soFar.find(text) == std::string::npos) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 60000) != 1) return false;
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) return text.empty();
    soFar.append(buf, size_t(n));
  }
  return true;
}


// The real executable in a session of its own whose terminal is a new one,
// as a login's shell runs a command in the foreground; its group is its id.
// With oneProcessor all its threads run on the processor this one is on.
// With script, it runs below a shell-like session leader that ends with its
// exit code, in a foreground group of its own, and script is told its id.
// Gives the id of this process's child and the terminal's master side (-1
// when there is none).
inline pid_t StartInTerminal(const std::vector<std::string>& arguments, int& master, bool oneProcessor = false,
                             pid_t* script = nullptr) {
  master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
  const std::string terminal = ::ptsname(master);
  std::vector<std::string> args = {TAVIK_EXECUTABLE};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int told[2] = {-1, -1};
  if (script != nullptr && ::pipe2(told, O_CLOEXEC) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    if (oneProcessor) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(::sched_getcpu(), &one);
      ::sched_setaffinity(0, sizeof one, &one);
    }
    const int slave = ::open(terminal.c_str(), O_RDWR);
    for (int fd : {0, 1, 2}) ::dup2(slave, fd);
    if (slave > 2) ::close(slave);
    if (script != nullptr) {
      const pid_t runs = ::fork();
      if (runs == 0) {
        ::setpgid(0, 0);
        ::signal(SIGTTOU, SIG_IGN);
        ::tcsetpgrp(0, ::getpid());
        ::signal(SIGTTOU, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
      }
      ::setpgid(runs, runs);
      (void)!::write(told[1], &runs, sizeof runs);
      int status = 0;
      while (::waitpid(runs, &status, 0) < 0 && errno == EINTR) {
      }
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (script != nullptr) {
    ::close(told[1]);
    if (child < 0 || ::read(told[0], script, sizeof *script) != static_cast<ssize_t>(sizeof *script)) *script = -1;
    ::close(told[0]);
  }
  return child;
}

// A program text as a script's string literal.
inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

// A script that runs a shell program and says what comes after.
inline std::string WaitsFor(const std::string& program) {
  return "procedure Stopped; begin WriteLn('user terminated'); end;\n"
         "begin\n  AddOnUserTerminate(@Stopped);\n  WriteLn('waiting');\n"
         "  RunProcess('/bin/sh', ['-c', " + Quoted(program) + "]);\n  WriteLn('finished');\nend.\n";
}

// The children of a process that have not ended.
inline std::vector<pid_t> LiveChildren(pid_t of = ::getpid()) {
  std::vector<pid_t> children;
  ForEachProcess([&children, of](pid_t pid) {
    TProcessStat stat;
    if (ReadProcessStat(pid, stat) && stat.Parent == of && !ProcessGone(pid)) children.push_back(pid);
  });
  return children;
}

// What a stop left of a program's tree: with this process a child
// subreaper, whatever lost its parent comes back to it. They are killed.
inline size_t OrphansLeft() {
  const std::vector<pid_t> left = LiveChildren();
  for (pid_t pid : left) ::kill(pid, SIGKILL);
  for (pid_t pid : left) ::waitpid(pid, nullptr, 0);
  return left.size();
}

inline char StateOf(pid_t pid) {
  TProcessStat stat;
  return ReadProcessStat(pid, stat) ? stat.State : 0;
}

inline bool WaitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

