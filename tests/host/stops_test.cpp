// What a stop of the real executable ends while its script waits in
// RunProcess: exactly the program's whole tree, whoever stops it and
// however, and nothing of it is ever left stopped. This process is a child
// subreaper, so what a stop left comes back to it and is counted.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/recordingserver.h"
#include "tests/host/runnerharness.h"
#include "tests/host/tavikprocess.h"

namespace {

namespace fs = std::filesystem;

struct TSubreaper {
  TSubreaper() { EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
  ~TSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

bool IsTavik(pid_t pid) {
  std::error_code error;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == fs::canonical(TAVIK_EXECUTABLE);
}

// A process that has let its memory go but is not a zombie yet is on its
// way out: the keeper, a fork of a large process (under the sanitizers, of
// terabytes of reserved shadow), can take a while there.
bool IsEnding(pid_t pid) {
  std::error_code error;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).empty() && error.value() == ENOENT;
}

// How many processes are below that one now.
size_t Descendants(pid_t of) {
  std::vector<std::pair<pid_t, pid_t>> all;  // a process, its parent
  ForEachProcess([&all](pid_t pid) {
    TProcessStat stat;
    if (ReadProcessStat(pid, stat) && stat.State != 'Z') all.emplace_back(pid, stat.Parent);
  });
  std::vector<pid_t> below = {of};
  for (bool more = true; more;) {
    more = false;
    for (const auto& [pid, parent] : all)
      if (std::find(below.begin(), below.end(), parent) != below.end() &&
          std::find(below.begin(), below.end(), pid) == below.end()) {
        below.push_back(pid);
        more = true;
      }
  }
  return below.size() - 1;
}

struct TLeft {
  size_t All = 0, Stopped = 0;
};

// What came back to this process and lives, once the keepers among it (a
// keeper whose script process died comes back here and ends its tree) are
// done; those are killed, also what they start meanwhile. Spare is left.
TLeft LeftAfterTheStop(const std::vector<pid_t>& spare = {}) {
  EXPECT_TRUE(WaitFor([] {
    for (pid_t pid : LiveChildren())
      if (IsTavik(pid) || IsEnding(pid)) return false;
    return true;
  }));
  TLeft left;
  for (bool first = true;; first = false) {
    std::vector<pid_t> live;
    for (pid_t pid : LiveChildren())
      if (std::find(spare.begin(), spare.end(), pid) == spare.end()) live.push_back(pid);
    if (live.empty()) break;
    for (pid_t pid : live) {
      if (first) {
        ++left.All;
        const char state = StateOf(pid);
        if (state == 'T' || state == 't') ++left.Stopped;
      }
      ::kill(pid, SIGKILL);
    }
    for (pid_t pid : live) ::waitpid(pid, nullptr, 0);
  }
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  return left;
}

long long MsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<long long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Runs the script to its end with the real executable, stopped by stop(pid,
// stdin) once its output holds ready.
TTavikRun RunStopped(const std::vector<std::string>& args, const std::string& ready,
                     const std::function<void(pid_t, int)>& stop, TTavikRunOptions options = {}) {
  pid_t child = 0;
  std::unique_ptr<THangGuard> guard;
  options.Started = [&](pid_t pid) {
    child = pid;
    guard = std::make_unique<THangGuard>(pid);
  };
  options.FeedInput = [&](int in, int out, std::string& soFar) {
    ASSERT_TRUE(WaitForOutput(out, soFar, ready)) << soFar;
    stop(child, in);
  };
  TTavikRun run = RunTavik(args, options);
  EXPECT_FALSE(guard->Fired);
  guard.reset();
  return run;
}

const char* ForeverText =
    "procedure Stopped; begin WriteLn('user terminated'); end;\n"
    "begin\n  AddOnUserTerminate(@Stopped);\n  WriteLn('looping');\n  while True do Sleep(1);\nend.\n";

const std::string TermIgnoringSleeps =
    "i=0; while [ $i -lt 200 ]; do (trap '' TERM; exec sleep 94) </dev/null >/dev/null 2>&1 & i=$((i+1)); done; "
    "echo started; wait";

}  // namespace

// A harness in the script process's own group (make, a CI runner) that
// signals twice, or kills it, while the stop is under way: the tree, whose
// members ignore SIGTERM and so outlast the first signal, is ended all the
// same, and nothing of it is left stopped.
TEST(Stops, AScriptProcessThatDiesDuringTheStopLeavesNothing) {
  TSubreaper subreaper;
  TScriptDir dir;
  const std::string script = dir.Add("sleeps.tavik", WaitsFor(TermIgnoringSleeps));
  for (const int second : {SIGTERM, SIGKILL}) {
    for (int round = 0; round < 3; ++round) {
      const auto stopped = std::chrono::steady_clock::now();
      TTavikRun run = RunStopped({"--run", script}, "started\n", [second](pid_t pid, int) {
        ::kill(pid, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(pid, second);
      });
      const TLeft left = LeftAfterTheStop();
      const std::string name = std::string(second == SIGTERM ? "SIGTERM twice" : "SIGTERM, then SIGKILL") +
                               " round " + std::to_string(round);
      EXPECT_NE(run.ExitCode, 0) << name;
      EXPECT_EQ(left.All, 0u) << name;
      EXPECT_EQ(left.Stopped, 0u) << name;
      std::printf("%s: 200 members ignoring SIGTERM ended in %lld ms\n", name.c_str(), MsSince(stopped));
    }
  }
}

// The program ends by itself while the stop comes: the script process is
// held stopped while it gets a SIGTERM and its program ends, leaving a job
// that ignores SIGTERM; which of its threads then runs first, the one that
// hears of the end or the one that hands the stop on, does not matter.
TEST(Stops, AStopEndsWhatTheProgramLeftWhicheverIsSeenFirst) {
  TSubreaper subreaper;
  TScriptDir dir;
  const std::string fifo = (dir.Path / "go").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string script = dir.Add(
      "ends.tavik", WaitsFor("(trap '' TERM; exec sleep 94) </dev/null >/dev/null 2>&1 & echo started; read x < " +
                             fifo));
  for (int round = 0; round < 6; ++round) {
    TTavikRun run = RunStopped({"--run", script}, "started\n", [&](pid_t pid, int) {
      pid_t job = 0;
      ASSERT_TRUE(WaitFor([&] {
        for (pid_t keeper : LiveChildren(pid))
          for (pid_t program : LiveChildren(keeper))
            for (pid_t started : LiveChildren(program)) job = started;
        // Older versions had the program as the script process's child.
        for (pid_t program : LiveChildren(pid))
          for (pid_t started : LiveChildren(program)) job = job > 0 ? job : started;
        return job > 0 && StateOf(job) == 'S';
      }));
      TProcessStat stat;
      ASSERT_TRUE(ReadProcessStat(job, stat));
      const pid_t program = stat.Parent;
      ::kill(pid, SIGSTOP);
      ASSERT_TRUE(WaitFor([pid] { return StateOf(pid) == 'T'; }));
      ::kill(pid, SIGTERM);
      std::ofstream(fifo) << "\n";
      ASSERT_TRUE(WaitFor([program] { return ProcessGone(program); }));
      ::kill(pid, SIGCONT);
    });
    EXPECT_EQ(run.ExitCode, 128 + SIGTERM) << run.Out;
    EXPECT_NE(run.Out.find("user terminated"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("finished"), std::string::npos) << run.Out;
    EXPECT_EQ(LeftAfterTheStop().All, 0u) << "round " << round;
  }
}

// A chain in which each process starts the next and all ignore SIGTERM,
// stopped while it grows: nothing of it is left.
TEST(Stops, AStopEndsATreeThatGrowsInDepth) {
  TSubreaper subreaper;
  TScriptDir dir;
  const std::string script = dir.Add(
      "chain.tavik",
      WaitsFor(R"(f() { n=$((n+1)); if [ $n -lt 3000 ]; then (f) & fi; wait; }; trap "" TERM; n=0; )"
               R"(echo started; f)"));
  for (int round = 0; round < 3; ++round) {
    std::chrono::steady_clock::time_point stopped;
    TTavikRun run = RunStopped({"--run", script}, "started\n", [&](pid_t pid, int) {
      EXPECT_TRUE(WaitFor([pid] { return Descendants(pid) >= 30; }));
      stopped = std::chrono::steady_clock::now();
      ::kill(pid, SIGTERM);
    });
    const long long took = MsSince(stopped);
    EXPECT_EQ(run.ExitCode, 128 + SIGTERM) << run.Out;
    EXPECT_EQ(LeftAfterTheStop().All, 0u) << "round " << round;
    std::printf("a growing chain ignoring SIGTERM ended in %lld ms\n", took);
  }
}

// What the program put in a process group or a session of its own is
// ended on every way of stopping.
TEST(Stops, EveryWayOfStoppingEndsChildrenInOtherGroupsAndSessions) {
  TSubreaper subreaper;
  TScriptDir dir;
  const std::string program =
      "setsid sleep 94 </dev/null >/dev/null 2>&1 & "
      "perl -e 'setpgrp; exec @ARGV' sleep 95 </dev/null >/dev/null 2>&1 & echo started; wait";
  const std::string script = dir.Add("groups.tavik", WaitsFor(program));
  auto started = [](pid_t pid) { return WaitFor([pid] { return Descendants(pid) >= 4; }); };
  struct Way {
    const char* Name;
    std::function<void(pid_t, int)> Stop;
  };
  const Way ways[] = {
      {"the stop code", [](pid_t, int in) { ASSERT_EQ(::write(in, Int32Bytes(1).data(), 4), 4); }},
      {"SIGTERM", [](pid_t pid, int) { ::kill(pid, SIGTERM); }},
      {"the stop code, then a kill 0.5 s later (the IDE's second Stop)",
       [](pid_t pid, int in) {
         ASSERT_EQ(::write(in, Int32Bytes(1).data(), 4), 4);
         std::this_thread::sleep_for(std::chrono::milliseconds(500));
         ::kill(pid, SIGKILL);
       }},
  };
  for (const Way& way : ways) {
    RunStopped({"--run", script}, "started\n", [&](pid_t pid, int in) {
      ASSERT_TRUE(started(pid));
      way.Stop(pid, in);
    });
    EXPECT_EQ(LeftAfterTheStop().All, 0u) << way.Name;
  }
  // A terminal's Ctrl+C.
  int master = -1;
  const pid_t child = StartInTerminal({"--run", script}, master);
  ASSERT_GT(child, 0);
  {
    THangGuard guard(child);
    std::string soFar;
    EXPECT_TRUE(WaitForTerminalOutput(master, soFar, "started")) << soFar;
    EXPECT_TRUE(started(child));
    EXPECT_EQ(::write(master, "\x03", 1), 1);
    EXPECT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_TRUE(WaitForTerminalOutput(master, soFar)) << soFar;
    EXPECT_FALSE(guard.Fired);
  }
  ::close(master);
  EXPECT_EQ(LeftAfterTheStop().All, 0u) << "Ctrl+C";
}

namespace {

// The process running "sleep Seconds", 0 when none. The look takes in the
// whole machine, where other tests run at once: each sleep looked for here
// has seconds of its own (8195 on), which no other test uses.
pid_t SleepFor(const std::string& seconds) {
  pid_t found = 0;
  ForEachProcess([&found, &seconds](pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    std::string line;
    std::getline(file, line, '\0');
    std::string argument;
    std::getline(file, argument, '\0');
    if (line.find("sleep") != std::string::npos && argument == seconds) found = pid;
  });
  return found;
}

// Ends a process the look above found, once it is this test's own child
// (orphans come to the subreaper): an id looked up machine-wide may have
// gone to another process since, a window another test holds stopped, and
// a child's id is not given out again before it is reaped.
void EndOwnChild(pid_t pid) {
  TProcessStat stat;
  if (pid <= 0 || !ReadProcessStat(pid, stat) || stat.Parent != ::getpid()) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

// A stop ends the program's tree and nothing else: not a StartProcess
// program's job, not a daemon an earlier RunProcess started, not a helper
// the job that runs the script started beside it (the same job without
// the script keeps it).
TEST(Stops, AStopEndsNothingTheProgramDidNotStart) {
  TSubreaper subreaper;
  TScriptDir dir;
  // Their hang-up ignored: the end of the terminal's session leader sends
  // one to its foreground group.
  const std::string script = dir.Add(
      "others.tavik",
      "var P: TRunningProcess;\nbegin\n"
      "  P := StartProcess('/bin/sh', ['-c', 'trap \"\" HUP; sleep 8195 </dev/null >/dev/null 2>&1 &']);\n"
      "  P.WaitOnExit();\n  P.Free();\n"
      "  RunProcess('/bin/sh', ['-c', '(trap \"\" HUP; sleep 8196 </dev/null >/dev/null 2>&1 &)']);\n"
      "  WriteLn('waiting');\n  RunProcess('/bin/sleep', ['600']);\n  WriteLn('finished');\nend.\n");
  int master = -1;
  const pid_t child = StartInTerminal({"--run", script}, master);
  ASSERT_GT(child, 0);
  pid_t job = 0, daemon = 0;
  {
    THangGuard guard(child);
    std::string soFar;
    EXPECT_TRUE(WaitForTerminalOutput(master, soFar, "waiting")) << soFar;
    EXPECT_TRUE(WaitFor([&] { return (job = SleepFor("8195")) > 0 && (daemon = SleepFor("8196")) > 0; }));
    EXPECT_TRUE(WaitFor([child] { return Descendants(child) >= 2; }));
    EXPECT_EQ(::write(master, "\x03", 1), 1);
    EXPECT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_TRUE(WaitForTerminalOutput(master, soFar)) << soFar;
    EXPECT_EQ(soFar.find("finished"), std::string::npos) << soFar;
    EXPECT_FALSE(guard.Fired);
  }
  ::close(master);
  EXPECT_FALSE(ProcessGone(job)) << "the StartProcess program's job";
  EXPECT_FALSE(ProcessGone(daemon)) << "the daemon";
  EXPECT_EQ(LeftAfterTheStop({job, daemon}).All, 0u);
  for (pid_t pid : {job, daemon}) EndOwnChild(pid);

  // A job in a group of its own runs the script and, once its program
  // runs, a helper of its own that ignores SIGTERM; a supervisor ends the
  // job with a SIGTERM to its group.
  const std::string started = (dir.Path / "started").string();
  const std::string waits =
      dir.Add("waits.tavik", WaitsFor("touch " + started + "; exec sleep 8198"));
  TTavikRunOptions options;
  options.Executable = "/bin/sh";
  options.OwnGroup = true;
  pid_t helper = 0;
  TTavikRun run = RunStopped(
      {"-c",
       "\"$0\" --run \"$1\" & until [ -e \"$2\" ]; do sleep 0.01; done; "
       "( (trap '' TERM; exec sleep 8197) </dev/null >/dev/null 2>&1 & ); echo helper; wait",
       TAVIK_EXECUTABLE, waits, started},
      "helper\n",
      [&](pid_t pid, int) {
        EXPECT_TRUE(WaitFor([&] { return (helper = SleepFor("8197")) > 0; }));
        ::kill(-pid, SIGTERM);
      },
      options);
  EXPECT_TRUE(WaitFor([] { return SleepFor("8198") == 0; }));
  EXPECT_FALSE(ProcessGone(helper)) << "the job's helper";
  EXPECT_EQ(LeftAfterTheStop({helper}).All, 0u);
  EndOwnChild(helper);
}

// Started with SIGINT ignored (a job a non-interactive shell runs in the
// background), the script process leaves it ignored: a Ctrl+C is not for
// it, and SIGTERM still stops it.
TEST(Stops, ASigintIgnoredFromTheStartStaysIgnored) {
  TScriptDir dir;
  const std::string script = dir.Add("forever.tavik", ForeverText);
  TTavikRunOptions options;
  options.Executable = "/bin/sh";
  TTavikRun run = RunStopped({"-c", "trap '' INT; exec \"$0\" \"$@\"", TAVIK_EXECUTABLE, "--run", script},
                             "looping\n",
                             [](pid_t pid, int) {
                               ::kill(pid, SIGINT);
                               ::kill(pid, SIGTERM);
                             },
                             options);
  EXPECT_EQ(run.ExitCode, 128 + SIGTERM) << run.Out;
  EXPECT_NE(run.Out.find("user terminated"), std::string::npos) << run.Out;
}

// A member that cannot stop (a parent in vfork, in an uninterruptible
// wait) ignoring SIGTERM: the stop waits out its grace without spinning,
// then kills it.
TEST(Stops, AStopEndsAMemberInAnUninterruptibleWait) {
  TSubreaper subreaper;
  TScriptDir dir;
  const std::string script =
      dir.Add("vfork.tavik", WaitsFor(std::string("trap '' TERM; echo started; exec ") + VFORK_PARENT));
  std::chrono::steady_clock::time_point stopped;
  TTavikRun run = RunStopped({"--run", script}, "started\n", [&](pid_t pid, int) {
    EXPECT_TRUE(WaitFor([pid] {
      for (pid_t keeper : LiveChildren(pid))
        for (pid_t program : LiveChildren(keeper))
          if (StateOf(program) == 'D') return true;
      return false;
    }));
    stopped = std::chrono::steady_clock::now();
    ::kill(pid, SIGTERM);
  });
  const long long took = MsSince(stopped);
  EXPECT_EQ(run.ExitCode, 128 + SIGTERM) << run.Out;
  EXPECT_EQ(LeftAfterTheStop().All, 0u);
  std::printf("a parent in vfork ignoring SIGTERM ended in %lld ms\n", took);
}

// A stop signal while a terminate procedure waits in RunProcess ends that
// program too.
TEST(Stops, AStopSignalEndsAWaitInATerminateProcedure) {
  TSubreaper subreaper;
  TScriptDir dir;
  const std::string script = dir.Add(
      "cleans.tavik", "procedure Ended; begin WriteLn('cleaning'); RunProcess('/bin/sleep', ['600']); end;\n"
                      "begin\n  AddOnTerminate(@Ended);\n  WriteLn('ending');\nend.\n");
  TTavikRun run = RunStopped({"--run", script}, "cleaning\n", [](pid_t pid, int) {
    EXPECT_TRUE(WaitFor([pid] { return Descendants(pid) >= 2; }));
    ::kill(pid, SIGTERM);
  });
  EXPECT_EQ(run.ExitCode, 128 + SIGTERM) << run.Out;
  EXPECT_EQ(LeftAfterTheStop().All, 0u);
}

// A script started with its standard output closed runs its programs; what
// they say on standard error goes to the script process's standard error.
TEST(Stops, AScriptWithoutStandardOutputRunsItsPrograms) {
  TScriptDir dir;
  const std::string script =
      dir.Add("errs.tavik", "begin\n  RunProcess('/bin/sh', ['-c', 'echo to the errors >&2']);\nend.\n");
  TTavikRunOptions options;
  options.Executable = "/bin/sh";
  const TTavikRun run = RunTavik({"-c", "exec \"$0\" \"$@\" >&-", TAVIK_EXECUTABLE, "--run", script}, options);
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Err.find("to the errors"), std::string::npos) << run.Err;
}

// A script whose group is orphaned (its job's leader leads a session, as
// cron's shell does) beside a process of that group that is stopped: the
// end of a program the script runs leaves the stopped one as it was. (With
// the program's parent outside the group, that end would orphan the group
// anew, and the kernel would hang up every stopped process in it.)
TEST(Stops, AProgramsEndHangsUpNothingStoppedInAnOrphanedGroup) {
  TSubreaper subreaper;
  TScriptDir dir;
  const std::string script = dir.Add("runs.tavik", "begin\n  RunProcess('/bin/true', []);\n  WriteLn('ran');\nend.\n");
  TTavikRunOptions options;
  options.Executable = "/usr/bin/setsid";
  const TTavikRun run = RunTavik(
      {"/bin/sh", "-c",
       "sleep 8199 & s=$!; kill -STOP $s; \"$0\" --run \"$1\"; sleep 0.2; "
       "grep -q '^State:.T' /proc/$s/status && echo stopped-one-stays; kill -KILL $s",
       TAVIK_EXECUTABLE, script},
      options);
  EXPECT_NE(run.Out.find("ran"), std::string::npos) << run.Out << run.Err;
  EXPECT_NE(run.Out.find("stopped-one-stays"), std::string::npos) << run.Out << run.Err;
  EXPECT_EQ(LeftAfterTheStop().All, 0u);
}
