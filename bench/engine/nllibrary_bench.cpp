// Pos, StringReplace and String.Split of the run-time library on a 1 MB
// text, called the way the interpreter calls them (argument addresses), each
// beside a plain std::string loop doing the same work.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/foundation/nleval_library.h"

namespace {

using TFunc = void (*)(void**, void*);

// Words of 9 letters and a comma; the needle sits at the very end.
const std::string& Text() {
  // Built on the first call and kept, so later calls cost only a reference. Pieces of 10 bytes are
  // added until the size reaches 1,048,576: 104,858 pieces make 1,048,580 bytes, and the needle
  // brings the text to 1,048,586.
  static const std::string text = [] {
    std::string t;
    while (t.size() < (1 << 20)) t += "abcdefghi,";
    return t + "needle";
  }();
  return text;
}

// Holds one library string for the length of a benchmark and releases it at scope end. P is a
// plain member because the routines are given its address, not its value.
struct TManaged {
  explicit TManaged(std::string_view s) : P(NewAnsi(s)) {}
  ~TManaged() { NoltStringRelease(P); }
  void* P;
};

TFunc Native(const char* header) { return reinterpret_cast<TFunc>(NoltLibraryRoutine(header)); }

void BM_Pos(benchmark::State& state) {
  const TFunc pos = Native("function Pos(Substr, Source: AnsiString; Offset: SizeInt = 1): SizeInt; overload;");
  TManaged needle("needle"), source(Text());
  int64_t offset = 1, result = 0;
  // One slot per declared parameter, in the header's order, each the address of a variable. Offset
  // has a default in the header, yet its slot is filled here too.
  void* args[] = {&needle.P, &source.P, &offset};
  for (auto _ : state) {
    pos(args, &result);
    benchmark::DoNotOptimize(result);
  }
  // Counts source bytes only, as its reference does, so the two rates compare directly.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}
BENCHMARK(BM_Pos);

void BM_ReferencePos(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Text().find("needle"));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}
BENCHMARK(BM_ReferencePos);

void BM_StringReplace(benchmark::State& state) {
  const TFunc replace = Native(
      "function StringReplace(S, OldPattern, NewPattern: string; Flags: TReplaceFlags = [rfReplaceAll]): string;");
  TManaged s(Text()), old(","), with(";;");
  uint8_t flags = 1;  // rfReplaceAll
  void* args[] = {&s.P, &old.P, &with.P, &flags};
  // Shared by all iterations: from the second call on, the slot still holds the previous string
  // when the routine stores the next one. Only the last string is left to release after the loop.
  void* result = nullptr;
  for (auto _ : state) {
    replace(args, &result);
    benchmark::DoNotOptimize(result);
  }
  NoltStringRelease(result);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}
BENCHMARK(BM_StringReplace);

void BM_ReferenceReplace(benchmark::State& state) {
  for (auto _ : state) {
    std::string out;
    size_t from = 0;
    // Each comma copies the piece before it and then two semicolons, so the 104,858 commas
    // lengthen the output by as many bytes, to 1,153,444.
    for (size_t at; (at = Text().find(',', from)) != std::string::npos; from = at + 1)
      out.append(Text(), from, at - from).append(";;");
    out.append(Text(), from);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}
BENCHMARK(BM_ReferenceReplace);

void BM_Split(benchmark::State& state) {
  const TFunc split = Native("function String.Split(Seperator: String; ExcludeEmpty: Boolean = True): TStringArray;");
  TManaged s(Text()), separator(",");
  uint8_t excludeEmpty = 1;
  void* args[] = {&s.P, &separator.P, &excludeEmpty};
  void* result = nullptr;
  for (auto _ : state) {
    split(args, &result);
    benchmark::DoNotOptimize(result);
  }
  // The slot holds an array of strings rather than one string, so it is overwritten with an empty
  // list instead of going to NoltStringRelease.
  nolt_library::ResultTextArray(&result, std::vector<std::string>());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}
BENCHMARK(BM_Split);

void BM_ReferenceSplit(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::string> pieces;
    size_t from = 0;
    for (size_t at; (at = Text().find(',', from)) != std::string::npos; from = at + 1)
      pieces.emplace_back(Text(), from, at - from);
    // The tail after the last comma, "needle", is piece 104,859. This loop would keep empty
    // pieces, but the text has none, so excludeEmpty makes no difference to the comparison.
    pieces.emplace_back(Text(), from);
    benchmark::DoNotOptimize(pieces.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}
BENCHMARK(BM_ReferenceSplit);

}  // namespace

BENCHMARK_MAIN();
