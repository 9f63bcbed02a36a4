// libFuzzer target for the compile-and-run path: every input is a script
// that is compiled and, when it compiles, run with a small budget. Compile
// and run-time errors are the expected outcome of most inputs; a crash, a
// sanitizer report, a leak, a hang or an internal error ("It's impossible!")
// is a finding.
//
// Skipped (they may do anything on purpose, so their faults are theirs):
// scripts that reach raw memory (pointer types and dereferences, Move,
// GetMem, range checks off) or call foreign libraries (external).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nlcoderunner.h"

namespace {

// TAVIK_FUZZ_BUDGET_MS changes it when a finding is replayed.
std::chrono::milliseconds RunBudget{50};

std::string Lowered(const uint8_t* Data, size_t Size) {
  std::string Text(reinterpret_cast<const char*>(Data), Size);
  for (char& C : Text) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Text;
}

bool ReachesRawMemory(const std::string& Text) {
  static const char* const Words[] = {"^",      "@",        "pointer", "ptr",    "move",     "getmem",
                                      "freemem", "allocmem", "fillmem", "rangechecks", "{$r", "external",
                                      "addr",   "pchar",    "dispose", "new("};
  return std::any_of(std::begin(Words), std::end(Words),
                     [&](const char* W) { return Text.find(W) != std::string::npos; });
}

// Include files come from the fixture folder beside this file, by base name.
std::string IncludeDir;

void FindInclude(TNoltPreprocessor*, std::string& FileName) {
  std::string Base = FileName.substr(FileName.find_last_of("/\\") + 1);
  Base.erase(std::remove_if(Base.begin(), Base.end(),
                            [](char C) { return !(std::isalnum(static_cast<unsigned char>(C)) || C == '.' || C == '_'); }),
             Base.end());
  FileName = IncludeDir + "/" + Base;
}

// Token spans of a script: words, numbers, quoted strings, single symbols.
std::vector<std::pair<size_t, size_t>> Tokens(const uint8_t* Data, size_t Size) {
  std::vector<std::pair<size_t, size_t>> Spans;
  for (size_t I = 0; I < Size;) {
    const auto Word = [&](size_t J) { return J < Size && (std::isalnum(Data[J]) || Data[J] == '_'); };
    if (std::isspace(Data[I])) {
      ++I;
      continue;
    }
    size_t End = I + 1;
    if (Word(I)) {
      while (Word(End)) ++End;
    } else if (Data[I] == '\'') {
      while (End < Size && Data[End] != '\'' && Data[End] != '\n') ++End;
      if (End < Size) ++End;
    }
    Spans.emplace_back(I, End);
    I = End;
  }
  return Spans;
}

// Stops the runner when the run takes longer than the budget.
class TWatchdog {
public:
  explicit TWatchdog(TNoltCodeRunner& Runner)
      : Thread([this, &Runner] {
          std::unique_lock<std::mutex> Lock(Mutex);
          while (!Done) {
            if (!Wake.wait_for(Lock, RunBudget, [this] { return Done; })) Runner.Stop();
          }
        }) {}
  ~TWatchdog() {
    {
      std::lock_guard<std::mutex> Lock(Mutex);
      Done = true;
    }
    Wake.notify_one();
    Thread.join();
  }

private:
  std::mutex Mutex;
  std::condition_variable Wake;
  bool Done = false;
  std::thread Thread;
};

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* Data, size_t Size, size_t MaxSize);

// Half of the mutations work on whole tokens, as a programmer's typo does: a
// token left out, written twice, or another token of the script put before it.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* Data, size_t Size, size_t MaxSize, unsigned int Seed) {
  std::minstd_rand Random(Seed);
  const auto Spans = Tokens(Data, Size);
  if (Spans.empty() || Random() % 2) return LLVMFuzzerMutate(Data, Size, MaxSize);
  const auto [At, End] = Spans[Random() % Spans.size()];
  std::string Text(reinterpret_cast<const char*>(Data), Size);
  switch (Random() % 3) {
    case 0:
      Text.erase(At, End - At);
      break;
    case 1:
      Text.insert(End, " " + Text.substr(At, End - At));
      break;
    default: {
      const auto [From, To] = Spans[Random() % Spans.size()];
      Text.insert(At, Text.substr(From, To - From) + " ");
    }
  }
  if (Text.size() > MaxSize) return LLVMFuzzerMutate(Data, Size, MaxSize);
  std::copy(Text.begin(), Text.end(), Data);
  return Text.size();
}

extern "C" int LLVMFuzzerInitialize(int*, char*** Argv) {
  // The scripts' output is of no interest.
  const int Null = open("/dev/null", O_WRONLY);
  if (Null >= 0) dup2(Null, STDOUT_FILENO);
  const std::string Self = (*Argv)[0];
  if (const char* Budget = std::getenv("TAVIK_FUZZ_BUDGET_MS")) RunBudget = std::chrono::milliseconds(std::atoi(Budget));
  const char* Dir = std::getenv("TAVIK_FUZZ_INCLUDE");
  IncludeDir = Dir ? Dir : Self.substr(0, Self.find_last_of('/') + 1) + "include";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Lower = Lowered(Data, Size);
  if (ReachesRawMemory(Lower)) return -1;
  const std::string Script(reinterpret_cast<const char*>(Data), Size);
  try {
    TNoltCompiler Compiler;
    Compiler.OnFindFile = FindInclude;
    Compiler.Compile(Script, "fuzz.tavik");
    TNoltCodeRunner Runner(Compiler.Emitter);
    Runner.MaxCallDepth = 20000;
    Runner.MaxStackBytes = 16 << 20;
    TWatchdog Watchdog(Runner);
    Runner.Run(0, {});
  } catch (const nlException& E) {
    // The engine's mark of a state a correct compiler never reaches.
    if (std::string(E.what()).find("It's impossible!") != std::string::npos) std::abort();
  }
  return 0;
}
