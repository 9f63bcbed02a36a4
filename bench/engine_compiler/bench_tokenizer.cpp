// Tokenising a large generated script: the raw scanner with every token,
// the scanner skipping trivia, and the compiler's token stream (trivia,
// directives and conditionals handled) over the same text.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/compiler/nlpreprocessor.h"

namespace {

// A script of many routines mixing every kind of token the scanner meets.
std::string GeneratedScript(int routines) {
  // FAST is defined once at the top, so a reader that evaluates conditionals takes the $IFDEF
  // branch in every routine.
  std::string text = "program Bench;\n{$DEFINE FAST}\n";
  for (int i = 0; i < routines; ++i) {
    const std::string n = std::to_string(i);
    // The number keeps the routine names distinct, Compute0 to Compute1999 for 2000 routines. Each
    // routine adds 14 lines, blank one included, so that script has 28,004 lines.
    text += "function Compute" + n + "(const a, b: Int32; var s: String): Double;\n"
            "// adds and scales\n"
            "var\n  x: Double := 1.5e+3; h: UInt32 := $FF_FF; m: Int32 := %1010;\n"
            "begin\n"
            "  {$IFDEF FAST} x := x * 2; {$ELSE} x := x / 2; {$ENDIF}\n"
            "  (* a block comment *)\n"
            "  if (a >= b) and not (a <> 0) then\n"
            "    s := 'text ' + #65 + IntToStr(a + b shl 2)\n"
            "  else\n"
            "    s += \"here\";\n"
            "  Result := x + h - m;\n"
            "end;\n\n";
  }
  return text + "begin\nend.\n";
}

const std::string& Script() {
  static const std::string script = GeneratedScript(2000);
  return script;
}

void BM_TokenizerAllTokens(benchmark::State& state) {
  // Summed over all iterations and not reset, because a kIsRate counter divides the final total by
  // the elapsed time.
  int64_t tokens = 0;
  for (auto _ : state) {
    // A pass runs the tokenizer to tk_NULL, so each iteration needs a new one, and making it is
    // part of the time.
    TNoltTokenizerString t(Script());
    // Answers true to every directive and ignores its text, so this callback keeps no defines and
    // evaluates no condition.
    t.OnHandleDirective = [](TNoltTokenizerBase*, const std::string&, const std::string&) { return true; };
    while (t.Next() != tk_NULL) ++tokens;
  }
  state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Script().size()));
}
BENCHMARK(BM_TokenizerAllTokens)->Unit(benchmark::kMillisecond);

void BM_TokenizerSignificant(benchmark::State& state) {
  int64_t tokens = 0;
  for (auto _ : state) {
    TNoltTokenizerString t(Script());
    t.OnHandleDirective = [](TNoltTokenizerBase*, const std::string&, const std::string&) { return true; };
    while (t.NextNoTrivia() != tk_NULL) ++tokens;
  }
  // Trivia is not counted here, so tokens/s has a different base from the all-tokens run; bytes
  // per second is the figure to compare, since the text is the same.
  state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Script().size()));
}
BENCHMARK(BM_TokenizerSignificant)->Unit(benchmark::kMillisecond);

void BM_TokenStreamWithPreprocessor(benchmark::State& state) {
  int64_t tokens = 0;
  for (auto _ : state) {
    TNoltPreprocessor stream(new TNoltTokenizerString(Script()));
    // Done before the first Next, and timed along with the construction of both objects.
    stream.Reset();
    while (stream.Next() != tk_NULL) ++tokens;
  }
  state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Script().size()));
}
BENCHMARK(BM_TokenStreamWithPreprocessor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
