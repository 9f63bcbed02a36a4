#include "core/processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

// "/proc/N/stat"; the buffer holds it for any pid.
void StatPath(pid_t pid, char (&path)[32]) {
  char digits[12];
  int count = 0;
  do digits[count++] = static_cast<char>('0' + pid % 10);
  while ((pid /= 10) > 0);
  int at = 0;
  for (const char* head = "/proc/"; *head != '\0'; ++head) path[at++] = *head;
  while (count > 0) path[at++] = digits[--count];
  for (const char* tail = "/stat"; *tail != '\0'; ++tail) path[at++] = *tail;
  path[at] = '\0';
}

// The number a /proc entry names, 0 for the others.
pid_t PidOfEntry(const char* name) {
  pid_t pid = 0;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return 0;
    pid = pid * 10 + (*name - '0');
  }
  return pid;
}

// "pid (name) state ppid pgrp session ... starttime ...": the name may hold
// blanks and parentheses, so the fields are counted from its last ")". The
// start time is the 22nd field; fields in between may be negative.
bool ParseStat(const char* text, ssize_t length, TProcessStat& stat) {
  ssize_t at = length - 1;
  while (at >= 0 && text[at] != ')') --at;
  if (at < 0 || at + 2 >= length) return false;
  stat.State = text[at + 2];
  at += 3;
  auto number = [&](auto& value) {
    if (at >= length || text[at] != ' ') return false;
    value = 0;
    for (++at; at < length && text[at] >= '0' && text[at] <= '9'; ++at) value = value * 10 + (text[at] - '0');
    return true;
  };
  if (!number(stat.Parent) || !number(stat.Group)) return false;
  // session .. itrealvalue: fields 6 to 21.
  for (int field = 6; field < 22; ++field) {
    if (at >= length || text[at] != ' ') return false;
    for (++at; at < length && text[at] != ' '; ++at) {
    }
  }
  return number(stat.StartTime);
}

}  // namespace

bool ReadProcessStat(pid_t pid, TProcessStat& stat) {
  if (pid <= 0) return false;
  char path[32];
  StatPath(pid, path);
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  char text[512];
  ssize_t n;
  do n = ::read(file, text, sizeof text);
  while (n < 0 && errno == EINTR);
  ::close(file);
  return n > 0 && ParseStat(text, n, stat);
}

bool ProcessGone(pid_t pid) {
  if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) return true;
  TProcessStat stat;
  return ReadProcessStat(pid, stat) && (stat.State == 'Z' || stat.State == 'X');
}

void ForEachProcess(void (*visit)(pid_t pid, void* context), void* context) {
  const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return;
  alignas(dirent64) char entries[4096];
  for (ssize_t n; (n = ::getdents64(proc, entries, sizeof entries)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      if (const pid_t pid = PidOfEntry(entry->d_name); pid > 0) visit(pid, context);
    }
  }
  ::close(proc);
}
