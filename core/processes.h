// Processes of this machine by their id, as /proc tells of them. Every
// routine here makes system calls only and never allocates: a signal handler
// and a fatal fault's way out may call them.
#pragma once

#include <sys/types.h>

// What /proc/N/stat says of a process.
struct TProcessStat {
  char State = 0;  // 'R' running, 'S' sleeping, ..., 'Z' ended but not yet reaped
  pid_t Parent = 0;
  pid_t Group = 0;
  // Clock ticks from the boot to the process's start: with the id, it names
  // one process for good, since an id is used again only after its process
  // ended.
  unsigned long long StartTime = 0;
};

// False when /proc has no process of that id.
bool ReadProcessStat(pid_t pid, TProcessStat& stat);

// Whether the process has ended: no process has the id (none ever has an id
// of 0 or below), or it ended and only waits for its parent to reap it. One
// this process may not signal still runs.
bool ProcessGone(pid_t pid);

// Calls visit(pid, context) for each process /proc lists.
void ForEachProcess(void (*visit)(pid_t pid, void* context), void* context);

template <class TVisit>
void ForEachProcess(TVisit&& visit) {
  ForEachProcess([](pid_t pid, void* context) { (*static_cast<TVisit*>(context))(pid); }, &visit);
}
