// Script workloads run by the interpreter beside the same algorithms written
// in native C++ and, for the four classic workloads (recursive calls, nested
// integer loops, a sieve over a Boolean array, one-character appends), as
// Lua 5.4 chunks through the embedded Lua library. Each workload runs as a
// Script, a Native and (where given) a Lua benchmark; at the end a table gives
// how many times slower the script is than native code and than Lua.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nlcoderunner.h"
#include "engine/foundation/nleval.h"

namespace {

constexpr int32_t FibArgument = 32;
constexpr int32_t LoopSize = 3000;
constexpr int32_t SieveLimit = 5000000;
constexpr int32_t AppendCount = 1000000;
constexpr int32_t StringPieces = 10000;
constexpr int32_t SortCount = 10000;

std::string N(int32_t v) { return std::to_string(v); }

// The pseudo-random fill both sort versions use.
constexpr uint32_t NextSeed(uint32_t seed) { return seed * 1103515245u + 12345u; }

const std::string FibScript = R"(
function Fib(n: Int32): Int32;
begin
  if n < 2 then Result := n
  else Result := Fib(n - 1) + Fib(n - 2);
end;
var r: Int32;
begin
  r := Fib()" + N(FibArgument) + R"();
end.
)";

const std::string FibLua = R"(
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
return fib()" + N(FibArgument) + R"()
)";

const std::string LoopScript = R"(
var i, j: Int32; s: Int64;
begin
  s := 0;
  for i := 1 to )" + N(LoopSize) + R"( do
    for j := 1 to )" + N(LoopSize) + R"( do s := s + ((i xor j) mod 7);
end.
)";

const std::string LoopLua = R"(
local s = 0
for i = 1, )" + N(LoopSize) + R"( do
  for j = 1, )" + N(LoopSize) + R"( do s = s + ((i ~ j) % 7) end
end
return s
)";

const std::string SieveScript = R"(
var composite: array of Boolean; i, j, n, count: Int32;
begin
  n := )" + N(SieveLimit) + R"(;
  SetLength(composite, n + 1);
  count := 0;
  for i := 2 to n do
    if not composite[i] then
    begin
      count := count + 1;
      j := i * 2;
      while j <= n do begin composite[j] := True; j := j + i; end;
    end;
end.
)";

const std::string SieveLua = R"(
local n = )" + N(SieveLimit) + R"(
local composite = {}
for i = 1, n do composite[i] = false end
local count = 0
for i = 2, n do
  if not composite[i] then
    count = count + 1
    local j = i * 2
    while j <= n do composite[j] = true; j = j + i end
  end
end
return count
)";

const std::string AppendScript = R"(
var s: string; k: Int32;
begin
  for k := 1 to )" + N(AppendCount) + R"( do s := s + 'a';
end.
)";

// Lua strings are immutable, so `s = s .. 'a'` copies the whole string each
// time; the idiomatic way to append is a buffer table joined once.
const std::string AppendLua = R"(
local b = {}
for k = 1, )" + N(AppendCount) + R"( do b[#b + 1] = 'a' end
return #table.concat(b)
)";

const std::string StringScript = R"(
var
  s: string;
  k: Int32;
begin
  s := '';
  for k := 1 to )" + N(StringPieces) + R"( do s := s + 'ab';
end.
)";

const std::string SortScript = R"(
const Count = )" + N(SortCount) + R"(;
var
  data: array[0..Count - 1] of Int32;
  seed: UInt32;
  k: Int32;

procedure QuickSort(lo, hi: Int32);
var
  i, j, pivot, t: Int32;
begin
  i := lo; j := hi;
  pivot := data[(lo + hi) div 2];
  while i <= j do
  begin
    while data[i] < pivot do i := i + 1;
    while data[j] > pivot do j := j - 1;
    if i <= j then
    begin
      t := data[i]; data[i] := data[j]; data[j] := t;
      i := i + 1; j := j - 1;
    end;
  end;
  if lo < j then QuickSort(lo, j);
  if i < hi then QuickSort(i, hi);
end;

begin
  seed := 12345;
  for k := 0 to Count - 1 do
  begin
    seed := seed * 1103515245 + 12345;
    data[k] := Int32(seed shr 8);
  end;
  QuickSort(0, Count - 1);
end.
)";

int32_t NativeFib(int32_t n) { return n < 2 ? n : NativeFib(n - 1) + NativeFib(n - 2); }

int64_t NativeLoops() {
  int64_t s = 0;
  for (int32_t i = 1; i <= LoopSize; ++i)
    for (int32_t j = 1; j <= LoopSize; ++j) {
      s += (i ^ j) % 7;
      benchmark::DoNotOptimize(s);
    }
  return s;
}

int32_t NativeSieve() {
  std::vector<bool> composite(SieveLimit + 1);
  int32_t count = 0;
  for (int32_t i = 2; i <= SieveLimit; ++i)
    if (!composite[i]) {
      ++count;
      for (int32_t j = i * 2; j <= SieveLimit; j += i) composite[j] = true;
    }
  return count;
}

size_t NativeAppend() {
  std::string s;
  for (int32_t k = 0; k < AppendCount; ++k) {
    s += 'a';
    benchmark::DoNotOptimize(s.data());
  }
  return s.size();
}

size_t NativeString() {
  std::string s;
  for (int32_t k = 0; k < StringPieces; ++k) {
    s += "ab";
    benchmark::DoNotOptimize(s.data());
  }
  return s.size();
}

void NativeQuickSort(std::vector<int32_t>& data, int32_t lo, int32_t hi) {
  int32_t i = lo, j = hi;
  const int32_t pivot = data[(lo + hi) / 2];
  while (i <= j) {
    while (data[i] < pivot) ++i;
    while (data[j] > pivot) --j;
    if (i <= j) std::swap(data[i++], data[j--]);
  }
  if (lo < j) NativeQuickSort(data, lo, j);
  if (i < hi) NativeQuickSort(data, i, hi);
}

int32_t NativeSort() {
  std::vector<int32_t> data(SortCount);
  uint32_t seed = 12345;
  for (int32_t& v : data) {
    seed = NextSeed(seed);
    v = static_cast<int32_t>(seed >> 8);
  }
  NativeQuickSort(data, 0, SortCount - 1);
  return data.front();
}

void RunScript(benchmark::State& state, const std::string& script) {
  TNoltCompiler compiler;
  compiler.Compile(script);
  TNoltCodeRunner runner(compiler.Emitter);
  for (auto _ : state) runner.Run(0, {});
}

// The chunk is compiled once, outside the timing, like the script above.
void RunLua(benchmark::State& state, const std::string& chunk) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_loadstring(L, chunk.c_str()) != LUA_OK) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
    return;
  }
  for (auto _ : state) {
    lua_pushvalue(L, -1);
    if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    lua_pop(L, 1);
  }
  lua_close(L);
}

template <class F>
void RunNative(benchmark::State& state, F work) {
  for (auto _ : state) benchmark::DoNotOptimize(work());
}

struct TWorkload {
  const char* Name;
  const std::string* Script;
  const std::string* Lua;  // nullptr: no Lua version
  void (*Native)(benchmark::State&);
};

const TWorkload Workloads[] = {
    {"Fib32", &FibScript, &FibLua, [](benchmark::State& s) { RunNative(s, [] { return NativeFib(FibArgument); }); }},
    {"NestedLoops", &LoopScript, &LoopLua, [](benchmark::State& s) { RunNative(s, NativeLoops); }},
    {"Sieve5M", &SieveScript, &SieveLua, [](benchmark::State& s) { RunNative(s, NativeSieve); }},
    {"Append1M", &AppendScript, &AppendLua, [](benchmark::State& s) { RunNative(s, NativeAppend); }},
    {"StringBuild", &StringScript, nullptr, [](benchmark::State& s) { RunNative(s, NativeString); }},
    {"QuickSort10k", &SortScript, nullptr, [](benchmark::State& s) { RunNative(s, NativeSort); }},
};

// Prints the usual console output, then per workload how many times slower
// the script is than native code and than Lua.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // CPU times: a single run, or the median when runs are repeated (the
    // median comes after the runs it is taken of).
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!median && (run.run_type != Run::RT_Iteration || run.iterations == 0)) continue;
      const std::string name = run.run_name.str();
      const size_t slash = name.find('/');
      if (slash == std::string::npos) continue;
      Times[name.substr(slash + 1)][name.substr(0, slash)] = run.GetAdjustedCPUTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-14s %12s %12s %12s %9s %9s\n", "workload", "script (ms)", "native (ms)", "lua (ms)",
                "/native", "/lua");
    for (const auto& [name, script] : Times["Script"]) {
      const double native = Get("Native", name), lua = Get("Lua", name);
      std::printf("%-14s %12.2f %12.2f ", name.c_str(), script, native);
      if (lua > 0) std::printf("%12.2f ", lua); else std::printf("%12s ", "-");
      if (native > 0) std::printf("%8.1fx ", script / native); else std::printf("%9s ", "-");
      if (lua > 0) std::printf("%8.2fx\n", script / lua); else std::printf("%9s\n", "-");
    }
  }

private:
  double Get(const std::string& kind, const std::string& name) {
    auto found = Times[kind].find(name);
    return found == Times[kind].end() ? 0 : found->second;
  }
  std::map<std::string, std::map<std::string, double>> Times;
};

// "Plus Int32 Int8" for a routine of the operator table, "narrow Plus ..."
// for one that stores the low 32 bits, else "".
std::string RoutineName(int64_t address) {
  const auto routine = reinterpret_cast<TNoltOperatorRoutine>(address);
  for (int32_t op = 0; op < NoltOperatorCount; ++op)
    for (int32_t l = 0; l < NoltBaseTypeCount; ++l)
      for (int32_t r = 0; r < NoltBaseTypeCount; ++r) {
        const auto o = EOperator(op);
        const auto lt = ENoltBaseType(l), rt = ENoltBaseType(r);
        const std::string operands = NoltOperatorToString(o) + " " + NoltTypeToString(lt) + " " + NoltTypeToString(rt);
        if (DefaultOperatorRoutine(o, lt, rt) == routine) return operands;
        if (NarrowIntegerRoutine(o, lt, rt) == routine) return "narrow " + operands;
      }
  return "";
}

// Prints the code a script compiles to, an instruction a line: offset,
// opcode and operand fields. Operator routines are given as addresses
// relative to the image that holds them, for addr2line.
void ListCode(const std::string& script) {
  TNoltCompiler compiler;
  compiler.Compile(script);
  const uint8_t* code = compiler.Emitter->CodeAddress();
  const int32_t length = compiler.Emitter->CodeLength();
  for (int32_t at = 0; at < length;) {
    uint32_t op;
    std::memcpy(&op, code + at, sizeof op);
    if (op >= NoltOpcodeCount) {
      std::printf("%6d  ?? %u\n", at, op);
      return;
    }
    const TNoltOpcodeInfo& info = NoltOpcodeInfo[op];
    const std::string name = compiler.Emitter->GetCodePointerName(TCodePos{static_cast<uint64_t>(at)});
    if (!name.empty()) std::printf("%s:\n", name.c_str());
    std::printf("%6d  %-26s", at, info.Name + 2);
    for (uint32_t i = 0; i < info.OperandCount; ++i) {
      const int64_t value = NoltReadOperand<int64_t>(code + at, i);
      Dl_info where{};
      if (info.Operands[i] == okEvalProc && !RoutineName(value).empty())
        std::printf(" [%s]", RoutineName(value).c_str());
      else if (info.Operands[i] == okEvalProc && dladdr(reinterpret_cast<void*>(value), &where) && where.dli_fbase)
        std::printf(" %s+0x%lx", std::strrchr(where.dli_fname, '/') ? std::strrchr(where.dli_fname, '/') + 1 : where.dli_fname,
                    static_cast<unsigned long>(value - reinterpret_cast<intptr_t>(where.dli_fbase)));
      else if (info.Operands[i] == okPointer)
        std::printf(" @%lx", static_cast<unsigned long>(value));
      else
        std::printf(" %ld", static_cast<long>(value));
    }
    std::printf("\n");
    at += static_cast<int32_t>(info.Length());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --list NAME prints the code of workload NAME (or of the script in file
  // NAME) instead of timing anything.
  if (argc == 3 && std::strcmp(argv[1], "--list") == 0) {
    for (const TWorkload& w : Workloads)
      if (std::strcmp(w.Name, argv[2]) == 0) ListCode(*w.Script), argc = 0;
    if (argc == 0) return 0;
    std::ifstream file(argv[2]);
    ListCode(std::string(std::istreambuf_iterator<char>(file), {}));
    return 0;
  }
  for (const TWorkload& w : Workloads) {
    const std::string* script = w.Script;
    benchmark::RegisterBenchmark((std::string(w.Name) + "/Script").c_str(),
                                 [script](benchmark::State& s) { RunScript(s, *script); })
        ->Unit(benchmark::kMillisecond);
    if (const std::string* lua = w.Lua)
      benchmark::RegisterBenchmark((std::string(w.Name) + "/Lua").c_str(),
                                   [lua](benchmark::State& s) { RunLua(s, *lua); })
          ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(w.Name) + "/Native").c_str(), w.Native)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
