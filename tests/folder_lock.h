// Another process and a folder's update lock (the flock that
// TTavikFileUpdateLock takes): whether it may take the lock now, and one
// that holds it until released, as a script stopped while it sets a key.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// Whether another process may take the folder's update lock right now.
inline bool AnotherProcessMayLock(const std::string& Folder) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY);
    _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A child process that holds the folder's lock from its construction
// (Held tells whether it got it) until Release or its destruction.
class TFolderLockHolder {
public:
  explicit TFolderLockHolder(const std::string& Folder) {
    int held[2];
    if (pipe(held) != 0) return;
    if (pipe(FRelease) != 0) {
      close(held[0]);
      close(held[1]);
      return;
    }
    Pid = fork();
    if (Pid == 0) {
      close(held[0]);
      close(FRelease[1]);
      const int fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY);
      (void)!write(held[1], fd >= 0 && flock(fd, LOCK_EX) == 0 ? "y" : "n", 1);
      char c;
      (void)!read(FRelease[0], &c, 1);  // until the parent closes its end
      _exit(0);
    }
    close(held[1]);
    close(FRelease[0]);
    char answer = 0;
    Held = read(held[0], &answer, 1) == 1 && answer == 'y';
    close(held[0]);
  }
  ~TFolderLockHolder() { Release(); }
  TFolderLockHolder(const TFolderLockHolder&) = delete;
  TFolderLockHolder& operator=(const TFolderLockHolder&) = delete;

  void Release() {
    if (Pid <= 0) return;
    close(FRelease[1]);
    waitpid(Pid, nullptr, 0);
    Pid = 0;
  }

  pid_t Pid = 0;
  bool Held = false;

private:
  int FRelease[2] = {-1, -1};
};
