// Starting and running real programs.
#include "target/platform/process.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "core/threading.h"
#include "engine/foundation/nlwakeup.h"
#include "tests/image/raised_by.h"

namespace {

// Children of a process (of this one unless named) that still have an
// entry, zombies included.
std::vector<pid_t> OurChildren(pid_t of = getpid()) {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == of)
      children.push_back(pid);
  }
  closedir(proc);
  return children;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The stop question the waits ask, answered by the test: whether the
// calling code is being stopped. Installed for one test.
std::atomic<bool> CallerStopping{false};
std::atomic<int> Asked{0};

bool AnswerStop() {
  ++Asked;
  return CallerStopping.load();
}

struct TStopQuestion {
  TStopQuestion() {
    CallerStopping = false;
    Asked = 0;
    SetScriptStopQuery(&AnswerStop);
  }
  ~TStopQuestion() {
    SetScriptStopQuery(nullptr);
    NoltClearWakeUp();
  }
};

int HoldProcess(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Waits for the end of a process held by HoldProcess, any process's child;
// one still there after a minute is killed, and the answer is False.
bool EndsByItself(int held) {
  pollfd ended{held, POLLIN, 0};
  const bool ends = ::poll(&ended, 1, 60000) == 1;
  if (!ends) ::syscall(SYS_pidfd_send_signal, held, SIGKILL, nullptr, 0);
  ::close(held);
  return ends;
}

}  // namespace

TEST(Process, ArgumentsEnvironmentAndFolderReachTheChildVerbatim) {
  std::string out;
  EXPECT_EQ(RunProcess("printf", {"[%s]", "a b", "it's \"q\"", "$HOME", "*", "; rm x", ""}, out), 0);
  EXPECT_EQ(out, "[a b][it's \"q\"][$HOME][*][; rm x][]");

  auto env = StartProcessPiped("env", {}, "", {"ONLY=1", "B=two words"});
  ASSERT_TRUE(env->WaitOnExit(10000));
  EXPECT_EQ(env->ReadString(), "ONLY=1\nB=two words\n");
  EXPECT_EQ(env->ExitCode(), 0);

  const std::string folder = std::filesystem::canonical(std::filesystem::temp_directory_path()).string();
  auto pwd = StartProcessPiped("pwd", {"-P"}, folder);
  EXPECT_EQ(pwd->ReadStringUntil("\n", 10000), folder + "\n");

  // Standard error arrives merged into standard output.
  EXPECT_EQ(RunProcess("ls", {"/no/such/file"}, out), 2);
  EXPECT_NE(out.find("/no/such/file"), std::string::npos);
}

TEST(Process, PipesBothWays) {
  auto cat = StartProcessPiped("cat", {});
  EXPECT_TRUE(cat->Running());
  EXPECT_GT(cat->PID(), 0);
  EXPECT_EQ(cat->ExitCode(), 0);
  EXPECT_EQ(cat->WriteString(""), 0);
  EXPECT_EQ(cat->WriteString("hello\nrest"), 10);
  // Through the first line; what came after it is handed out next.
  EXPECT_EQ(cat->ReadStringUntil("\n", 10000), "hello\n");
  EXPECT_EQ(cat->ReadBytesAvailable() >= 0, true);
  EXPECT_EQ(cat->ReadStringUntil("st", 10000), "rest");
  EXPECT_EQ(RaisedBy([&] { cat->ReadStringUntil("", 0); }), "Seq is empty");
  // Nothing more comes: one look with a zero time-out.
  EXPECT_EQ(cat->ReadStringUntil("x", 0), "");
  char byte;
  EXPECT_EQ(cat->Read(&byte, 0), 0);
  EXPECT_EQ(cat->WriteString("z"), 1);
  EXPECT_EQ(cat->Read(&byte, 1), 1);
  EXPECT_EQ(byte, 'z');

  EXPECT_TRUE(cat->Terminate(42));
  EXPECT_FALSE(cat->Running());
  EXPECT_EQ(cat->ExitCode(), 42);
  EXPECT_FALSE(cat->Terminate(1));
  EXPECT_EQ(cat->ExitCode(), 42);
  // The reader is gone: the write reports nothing written instead of the
  // signal ending this program; the output has ended.
  EXPECT_EQ(cat->WriteString("after"), 0);
  EXPECT_EQ(cat->Read(&byte, 1), 0);
}

TEST(Process, ExitCodes) {
  EXPECT_EQ(RunProcess("true", {}), 0);
  EXPECT_EQ(RunProcess("false", {}), 1);
  auto sleeper = StartProcess("sleep", {"30"});
  TerminateProcess(sleeper->PID());
  ASSERT_TRUE(sleeper->WaitOnExit(10000));
  EXPECT_EQ(sleeper->ExitCode(), 128 + 9);
  EXPECT_FALSE(IsProcessRunning(sleeper->PID()));
  EXPECT_NE(RaisedBy([] { StartProcess("/no/such/program", {}); }).find("Failed to execute \"/no/such/program\""),
            std::string::npos);
  // A missing working folder is not a missing program.
  EXPECT_EQ(RaisedBy([] { StartProcess("true", {}, "/no/such/folder"); }),
            "Failed to execute \"true\": the working folder \"/no/such/folder\" does not exist");
}

TEST(Process, WithoutPipesReadsGiveNothing) {
  auto process = StartProcess("sleep", {"0.1"});
  char byte;
  EXPECT_EQ(process->Read(&byte, 1), 0);
  EXPECT_EQ(process->ReadString(), "");
  EXPECT_EQ(process->ReadStringUntil("x", 60000), "");  // nothing can come: no waiting
  EXPECT_EQ(process->ReadBytesAvailable(), 0);
  EXPECT_EQ(process->WriteString("x"), 0);
  EXPECT_TRUE(process->WaitOnExit());
}

TEST(Process, RunsWithATimeOutLeaveNoChild) {
  std::string out;
  EXPECT_TRUE(RunProcessTimeout("printf", {"done"}, 10000, out));
  EXPECT_EQ(out, "done");
  EXPECT_FALSE(RunProcessTimeout("false", {}, 10000, out));
  EXPECT_FALSE(RunProcessTimeout("sh", {"-c", "echo before; exec sleep 30"}, 1000, out));
  EXPECT_EQ(out, "before\n");
  EXPECT_EQ(OurChildren(), std::vector<pid_t>{});

  // More output than a pipe holds reaches the end.
  EXPECT_EQ(RunProcess("head", {"-c", "1000000", "/dev/zero"}, out), 0);
  EXPECT_EQ(out.size(), 1000000u);
}

TEST(Process, AChildFreedWhileRunningIsReapedWhenItEnds) {
  pid_t pid;
  {
    auto process = StartProcess("sleep", {"0.2"});
    pid = process->PID();
  }
  EXPECT_TRUE(WaitUntil([&] {
    const std::vector<pid_t> children = OurChildren();
    return std::find(children.begin(), children.end(), pid) == children.end();
  }));
}

TEST(Process, QueriesOfThisProcess) {
  EXPECT_TRUE(IsProcessRunning(getpid()));
  EXPECT_GT(GetProcessMemUsage(getpid()), 0);
  EXPECT_EQ(GetProcessPath(getpid()), std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_TRUE(IsProcess64Bit(getpid()));
  const uint64_t age = GetProcessAge(getpid());
  EXPECT_LT(age, 3600u * 1000);
}

TEST(Process, ScriptsRunInThisProgram) {
  const std::string saved = TavikExecutable();
  // "name=value" entries only; dashes are added in front. A name of its own
  // with dashes would reach the child as a program option.
  for (const char* bad : {"a=b=c", "a=", "=a", "a", "-c=1", "--d=2", "--dumpcompiler=x"})
    EXPECT_EQ(RaisedBy([&] { RunTavikScript("x.tavik", {bad}); }),
              std::string("RunScript: Invalid parameter \"") + bad + "\". Expected \"name=value\"");
  TavikExecutable() = "/bin/echo";
  std::string out;
  EXPECT_TRUE(RunTavikScript("x.tavik", {"a==b", "c=1", ""}, out));
  EXPECT_EQ(out, "--a==b --c=1  --run x.tavik\n");
  // The starts pass their parameters as they are.
  auto started = StartTavikScriptPiped("y.tavik", {"e=1"});
  EXPECT_EQ(started->ReadStringUntil("\n", 10000), "e=1 --run y.tavik\n");
  TavikExecutable() = "/bin/sh";
  started = StartTavikScriptPiped("y.tavik", {"-c", "pwd -P"});
  std::string folder = started->ReadStringUntil("\n", 10000);
  folder.pop_back();
  EXPECT_EQ(std::filesystem::canonical(folder), std::filesystem::canonical("/bin"));  // the program's folder

  TavikExecutable() = TAVIK_EXECUTABLE;
  EXPECT_TRUE(RunTavikScript(HELLO_SCRIPT, {}, out));
  EXPECT_NE(out.find("Hello, world!\n"), std::string::npos) << out;
  const auto broken = std::filesystem::temp_directory_path() / ("tavik_broken_" + std::to_string(getpid()) + ".tavik");
  std::ofstream(broken) << "begin\n  this is no script\nend.\n";
  EXPECT_FALSE(RunTavikScript(broken.string(), {}));
  std::filesystem::remove(broken);
  TavikExecutable() = saved;
}

// A stop of the waiting code ends the program and what the program started,
// as Ctrl+C in a terminal would: asked first, killed when it does not end
// within two seconds (the second shell and its sleep ignore the request).
TEST(Process, AStopEndsTheProgramAndWhatItStarted) {
  struct Case {
    const char* Program;
    int32_t ExitCode;
  };
  const Case cases[] = {{"sleep 619; echo x", 128 + SIGTERM}, {"trap '' TERM; sleep 619; echo x", 128 + SIGKILL}};
  for (const Case& c : cases) {
    for (const bool collecting : {false, true}) {
      TStopQuestion question;
      int32_t code = -1;
      std::thread waits([&] {
        std::string output;
        code = collecting ? RunProcess("sh", {"-c", c.Program}, output) : RunProcess("sh", {"-c", c.Program});
      });
      // The shell's sleep is there before the stop.
      pid_t sleep = 0;
      EXPECT_TRUE(WaitUntil([&] {
        for (pid_t keeper : OurChildren())
          for (pid_t shell : OurChildren(keeper))
            for (pid_t started : OurChildren(shell)) sleep = started;
        return sleep > 0;
      }, 60000));
      const int held = HoldProcess(sleep);
      CallerStopping = true;
      waits.join();
      EXPECT_EQ(code, c.ExitCode) << c.Program;
      ASSERT_GE(held, 0);
      EXPECT_TRUE(EndsByItself(held)) << c.Program << (collecting ? " collecting" : "");
    }
  }
}

// A wait asks its caller's own stop question and nothing else: while other
// code is being stopped (a script's main code, while this wait is on one of
// its threads) the program runs on and the wait waits for its end.
TEST(Process, AStopOfOtherCodeLeavesTheWaitAlone) {
  for (const bool collecting : {false, true}) {
    TStopQuestion question;
    NoltWakeWaits();
    std::atomic<bool> returned{false};
    int32_t code = -1;
    std::thread waits([&] {
      std::string output;
      code = collecting ? RunProcess("sleep", {"619"}, output) : RunProcess("sleep", {"619"});
      returned = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return Asked.load() > 0 || returned.load(); }, 60000));
    // The program, below its keeper.
    for (pid_t keeper : OurChildren())
      for (pid_t program : OurChildren(keeper)) ::kill(program, SIGUSR1);
    waits.join();
    EXPECT_EQ(code, 128 + SIGUSR1) << (collecting ? "collecting" : "");
  }
}
