// TTavikStringBuilder against std::string, both appending the same pieces:
// short words (the string helpers' typical use) and whole lines.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "core/containers.h"

namespace {

// Times building a string from many equal pieces, with the builder and with std::string. Each
// benchmark is a template over the piece and starts from an empty buffer in every iteration, so
// buffer growth is measured too. The pieces sit at namespace scope because a reference template
// argument needs an object with static storage.
constexpr std::string_view WORD = "point";
constexpr std::string_view LINE = "procedure TPointArray.Offset(P: TPoint); native;";

template <const std::string_view& Piece>
void BM_StringBuilderAppend(benchmark::State& state) {
  const int64_t appends = state.range(0);
  for (auto _ : state) {
    TTavikStringBuilder builder;
    for (int64_t i = 0; i < appends; ++i) builder.Append(Piece);
    // Str() is called on an rvalue, so the builder is not used again and the next iteration makes
    // a new one.
    std::string result = std::move(builder).Str();
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(state.iterations() * appends * static_cast<int64_t>(Piece.size()));
}

template <const std::string_view& Piece>
void BM_StdStringAppend(benchmark::State& state) {
  const int64_t appends = state.range(0);
  for (auto _ : state) {
    std::string result;
    for (int64_t i = 0; i < appends; ++i) result.append(Piece);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(state.iterations() * appends * static_cast<int64_t>(Piece.size()));
}

}  // namespace

BENCHMARK(BM_StringBuilderAppend<WORD>)->Arg(100)->Arg(100000);
BENCHMARK(BM_StdStringAppend<WORD>)->Arg(100)->Arg(100000);
BENCHMARK(BM_StringBuilderAppend<LINE>)->Arg(100)->Arg(100000);
BENCHMARK(BM_StdStringAppend<LINE>)->Arg(100)->Arg(100000);

BENCHMARK_MAIN();
