// An X server of a test's own, started the way automation starts one: a
// bare Xvfb without -noreset, no window manager, no other client.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

inline bool HaveXvfb() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

// The server picks a free display and writes its number to a pipe
// (-displayfd), so no display is chosen here and no connection of ours
// tests it: the test's own clients are its only ones.
class TBareXServer {
public:
  // Refusing, the server takes only clients with a cookie nobody has: the
  // display exists and refuses every connection.
  explicit TBareXServer(bool refusing = false) {
    if (refusing) WriteCookieFile();
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "640x480x24", "-nolisten", "tcp"};
    if (refusing) args.insert(args.end(), {"-auth", CookieFile});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&Pid, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) Pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The number comes once the server listens; a starved machine may take long.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (Pid != 0 && ::poll(&p, 1, 30000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) Display = ":" + number;
  }
  ~TBareXServer() {
    if (Pid != 0) {
      ::kill(Pid, SIGTERM);
      ::waitpid(Pid, nullptr, 0);
    }
    if (!CookieFile.empty()) std::remove(CookieFile.c_str());
  }
  TBareXServer(const TBareXServer&) = delete;
  TBareXServer& operator=(const TBareXServer&) = delete;

  std::string Display;  // empty when the server did not start

private:
  // One MIT-MAGIC-COOKIE-1 entry for any display, in the authority file's
  // format: family, address, display number, name and data, each length
  // first (two bytes, big-endian).
  void WriteCookieFile() {
    char name[] = "/tmp/tavik_xauth_XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) return;
    CookieFile = name;
    std::string entry = {'\xff', '\xff'};  // any family
    for (const std::string& field : {std::string(), std::string(), std::string("MIT-MAGIC-COOKIE-1"),
                                    std::string("0123456789abcdef")}) {
      entry += static_cast<char>(field.size() >> 8);
      entry += static_cast<char>(field.size() & 0xFF);
      entry += field;
    }
    const bool written = ::write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
    ::close(fd);
    if (!written) CookieFile.clear();
  }

  pid_t Pid = 0;
  std::string CookieFile;
};
