// String searches and similarity against the obvious std::string loops.
#include <benchmark/benchmark.h>

#include <random>

#include "core/vartype_string.h"

namespace {

// Times substring search on two random texts of 1 MiB, each against a plain find loop, and then
// edit distance and splitting. The texts are built once and kept, and the fixed seeds make them
// the same in each run. How often a needle matches follows from the size of the alphabet it is
// searched in.
std::string RandomText(size_t n, const char* alphabet, uint32_t seed = 42) {
  std::mt19937 rng(seed);
  const size_t k = std::char_traits<char>::length(alphabet);
  std::string s(n, ' ');
  for (char& c : s) c = alphabet[rng() % k];
  return s;
}

// Small alphabets make matches of the first characters frequent, wide ones rare.
const std::string& Text() {
  static const std::string text = RandomText(1 << 20, "abcdefgh ");
  return text;
}
const std::string& WideText() {
  static const std::string text = RandomText(1 << 20, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ ,.;()");
  return text;
}

// Reference: std::string::find restarted one character after each match.
TIntegerArray NaiveIndicesOf(const std::string& s, const std::string& v) {
  TIntegerArray r;
  // Restarting at p + 1 also finds overlapping matches, and the stored positions count from 1:
  // "aaaa" in "aaaaa" gives 1 and 2. An empty v matches at each position up to the end, after
  // which find returns npos and the loop stops.
  for (size_t p = s.find(v); p != std::string::npos; p = s.find(v, p + 1)) r.push_back(static_cast<int32_t>(p + 1));
  return r;
}

void BM_IndicesOf(benchmark::State& state, const char* value) {
  for (auto _ : state) benchmark::DoNotOptimize(StringIndicesOf(Text(), value));
  state.SetBytesProcessed(state.iterations() * Text().size());
}

void BM_NaiveIndicesOf(benchmark::State& state, const char* value) {
  for (auto _ : state) benchmark::DoNotOptimize(NaiveIndicesOf(Text(), value));
  state.SetBytesProcessed(state.iterations() * Text().size());
}

void BM_IndicesOfWide(benchmark::State& state, const char* value) {
  for (auto _ : state) benchmark::DoNotOptimize(StringIndicesOf(WideText(), value));
  state.SetBytesProcessed(state.iterations() * WideText().size());
}

void BM_NaiveIndicesOfWide(benchmark::State& state, const char* value) {
  for (auto _ : state) benchmark::DoNotOptimize(NaiveIndicesOf(WideText(), value));
  state.SetBytesProcessed(state.iterations() * WideText().size());
}
// The wide alphabet has 42 characters and contains all those of both needles, yet a full match is
// very unlikely, so this mostly measures how fast text is skipped.
BENCHMARK_CAPTURE(BM_IndicesOfWide, word, "abc(d");
BENCHMARK_CAPTURE(BM_NaiveIndicesOfWide, word, "abc(d");
BENCHMARK_CAPTURE(BM_IndicesOfWide, long_word, "procedure Foo(");
BENCHMARK_CAPTURE(BM_NaiveIndicesOfWide, long_word, "procedure Foo(");

// With 9 equally likely characters, "a" matches about 116500 times, "abcdef" about twice and
// "aaaa" about 160 times, some of them overlapping. The 17-character needle practically never
// matches in full.
BENCHMARK_CAPTURE(BM_IndicesOf, one_char, "a");
BENCHMARK_CAPTURE(BM_NaiveIndicesOf, one_char, "a");
BENCHMARK_CAPTURE(BM_IndicesOf, word, "abcdef");
BENCHMARK_CAPTURE(BM_NaiveIndicesOf, word, "abcdef");
BENCHMARK_CAPTURE(BM_IndicesOf, long_word, "abcdefgh abcdefgh");
BENCHMARK_CAPTURE(BM_NaiveIndicesOf, long_word, "abcdefgh abcdefgh");
BENCHMARK_CAPTURE(BM_IndicesOf, periodic, "aaaa");
BENCHMARK_CAPTURE(BM_NaiveIndicesOf, periodic, "aaaa");

void BM_Levenshtein(benchmark::State& state) {
  // The second seed makes the strings unrelated. Their lengths differ by 7, so the distance is at
  // least 7.
  const std::string a = RandomText(state.range(0), "abcd"), b = RandomText(state.range(0) + 7, "abcd", 43);
  for (auto _ : state) benchmark::DoNotOptimize(LevenshteinDistance(a, b));
}
BENCHMARK(BM_Levenshtein)->Arg(64)->Arg(400)->Arg(2000);

void BM_Split(benchmark::State& state) {
  // One character in nine is a space, so the pieces average about 8 characters.
  for (auto _ : state) benchmark::DoNotOptimize(StringSplit(Text(), " "));
  state.SetBytesProcessed(state.iterations() * Text().size());
}
BENCHMARK(BM_Split);

}  // namespace

BENCHMARK_MAIN();
