// The real executable as a child process, the way a terminal or the IDE
// starts it: arguments, extra environment, and standard input that the test
// may write to while the child runs.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct TTavikRun {
  int ExitCode = -1;
  std::string Out, Err;
};

inline std::string ReadToEnd(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  ::close(fd);
  return text;
}

struct TTavikRunOptions {
  // "NAME=value" settings added to the child's environment.
  std::vector<std::string> Env;
  // Descriptors the child inherits (a channel's two ends).
  std::vector<int> Inherit;
  // Runs while the child runs, with the write end of its standard input and
  // the read end of its standard output (for waiting on a line); without it
  // standard input is empty. Standard error is read after the child ended,
  // so the child must not write much of it.
  std::function<void(int stdinFd, int stdoutFd, std::string& outSoFar)> FeedInput;
  // Another file to start (a copy of the executable); the executable when empty.
  std::string Executable;
  // The child's working folder; the test's own when empty.
  std::string WorkingFolder;
  // Told the child's process id once it runs, before FeedInput (for signals).
  std::function<void(pid_t pid)> Started;
  // A child with a channel keeps its standard input open until it ends, as
  // the IDE keeps it; set, the input ends once FeedInput returns, as when
  // the IDE has gone.
  bool EndInputAfterFeed = false;
  // The child leads a process group of its own (a job a shell or a
  // supervisor runs); else it is in this process's group.
  bool OwnGroup = false;
};

inline TTavikRun RunTavik(const std::vector<std::string>& args, const TTavikRunOptions& options = {}) {
  std::vector<std::string> all = {options.Executable.empty() ? std::string(TAVIK_EXECUTABLE) : options.Executable};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    if (options.OwnGroup) ::setpgid(0, 0);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    if (!options.WorkingFolder.empty() && ::chdir(options.WorkingFolder.c_str()) != 0) ::_exit(127);
    for (const std::string& setting : options.Env) ::putenv(const_cast<char*>(setting.c_str()));
    // Clears close-on-exec, as the IDE does for a script's channel.
    for (int fd : options.Inherit) ::fcntl(fd, F_SETFD, 0);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  TTavikRun run;
  if (options.Started) options.Started(pid);
  if (options.FeedInput) options.FeedInput(in[1], out[0], run.Out);
  // The IDE keeps a script's standard input open while it runs: a script
  // with a channel takes the end of its input for the IDE gone.
  const bool asTheIDE = !options.Inherit.empty() && !options.EndInputAfterFeed;
  if (!asTheIDE) ::close(in[1]);
  run.Out += ReadToEnd(out[0]);
  if (asTheIDE) ::close(in[1]);
  run.Err = ReadToEnd(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Reads the child's output until it holds text; false when output ends first.
inline bool WaitForOutput(int stdoutFd, std::string& outSoFar, const std::string& text) {
  char buf[4096];
  while (outSoFar.find(text) == std::string::npos) {
    ssize_t n = ::read(stdoutFd, buf, sizeof buf);
    if (n <= 0) return false;
    outSoFar.append(buf, size_t(n));
  }
  return true;
}
