#include "core/processes.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A child in a process group of its own under a name that holds what a
// reader of its stat line could trip on; it waits until it is killed.
pid_t StartChild(int ready) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_NAME, "a) (b c");
    (void)!::write(ready, "r", 1);
    for (;;) ::pause();
  }
  return child;
}

}  // namespace

// A process is gone once it has ended, before its parent reaps it too.
TEST(Processes, AChildIsThereUntilItEndsAndGoneAsAZombie) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = StartChild(ready[1]);
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);

  TProcessStat stat;
  ASSERT_TRUE(ReadProcessStat(child, stat));
  EXPECT_EQ(stat.Parent, ::getpid());
  EXPECT_EQ(stat.Group, child);
  EXPECT_NE(stat.State, 'Z');
  // Read past the name that holds blanks and parentheses: the child started
  // after this process, and the start stays as the process ends.
  TProcessStat own;
  ASSERT_TRUE(ReadProcessStat(::getpid(), own));
  EXPECT_GT(own.StartTime, 0u);
  EXPECT_GE(stat.StartTime, own.StartTime);
  const unsigned long long started = stat.StartTime;
  EXPECT_FALSE(ProcessGone(child));
  std::vector<pid_t> listed;
  ForEachProcess([&listed](pid_t pid) { listed.push_back(pid); });
  EXPECT_NE(std::find(listed.begin(), listed.end(), child), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), ::getpid()), listed.end());

  ::kill(child, SIGKILL);
  siginfo_t info;
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  ASSERT_TRUE(ReadProcessStat(child, stat));
  EXPECT_EQ(stat.State, 'Z');
  EXPECT_EQ(stat.StartTime, started);
  EXPECT_TRUE(ProcessGone(child));
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_TRUE(ProcessGone(child));
  EXPECT_FALSE(ReadProcessStat(child, stat));
}

TEST(Processes, ThisProcessAndIdsNoProcessHas) {
  EXPECT_FALSE(ProcessGone(::getpid()));
  TProcessStat stat;
  ASSERT_TRUE(ReadProcessStat(::getpid(), stat));
  EXPECT_EQ(stat.Parent, ::getppid());
  EXPECT_EQ(stat.Group, ::getpgrp());
  // 0 and -1 would name this process's group or every process to kill().
  for (pid_t none : {0, -1}) {
    EXPECT_TRUE(ProcessGone(none)) << none;
    EXPECT_FALSE(ReadProcessStat(none, stat)) << none;
  }
}
