// The whole process of an empty script (begin end.) against a native empty
// process, both started and waited for the same way: the difference is what
// the program spends between its start and the first script instruction and
// after the last (dynamic loading, the compiler's start-up, the bindings'
// declarations, tear-down).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs argv to its end with its output discarded; false when it did not
// start or did not exit 0.
bool RunProcess(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Measure(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state)
    if (!RunProcess(args)) {
      state.SkipWithError(("could not run " + args[0]).c_str());
      break;
    }
}

void BM_EmptyScriptProcess(benchmark::State& state) {
  std::string script = "/tmp/tavik_startup_bench_XXXXXX.tavik";
  const int fd = mkstemps(script.data(), 6);
  if (fd < 0) {
    state.SkipWithError("no temporary script");
    return;
  }
  const char text[] = "begin end.\n";
  const bool written = write(fd, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1);
  close(fd);
  if (written) Measure(state, {TAVIK_EXECUTABLE, "--run", "--silent", script});
  else state.SkipWithError("no temporary script");
  std::remove(script.c_str());
}
BENCHMARK(BM_EmptyScriptProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NativeEmptyProcess(benchmark::State& state) { Measure(state, {"/bin/true"}); }
BENCHMARK(BM_NativeEmptyProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
