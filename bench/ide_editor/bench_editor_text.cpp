// The editor's passes over a 10,000-line script (the formatter, the simple
// lexer, the highlighter's scanner), each against the least any pass over
// the text must do: a plain byte scan counting line breaks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ide/editor/editor_highlighter.h"
#include "ide/editor/simpleformatter.h"
#include "ide/editor/simplelexer.h"

namespace {

constexpr int ScriptLines = 10000;

// A script of routines with declarations, loops, strings and comments.
const std::string& Script() {
  // Built on the first call and kept, so the passes share one text; each benchmark fetches it
  // before its loop, which keeps the building out of the timing.
  static const std::string script = [] {
    std::string s;
    const char* routine =
        "procedure Step%d(const Points: TPointArray; var Box: TBox);\n"
        "var\n"
        "  i, Count: Int32;\n"
        "begin\n"
        "  { count the points inside }\n"
        "  for i := 0 to High(Points) do\n"
        "    if Box.Contains(Points[i]) then Inc(Count); // inside\n"
        "  WriteLn('Inside: ', Count, #13#10, $FF + 1.5e3);\n"
        "end;\n"
        "\n";
    // The routine is ten lines long with its blank last line, so 10000 / 10 = 1000 copies give
    // 10,000 lines, and the closing "begin" and "end." make 10,002.
    for (int i = 0; i < ScriptLines / 10; ++i) {
      char buffer[512];
      // The routine is itself the format string: a literal percent sign added to it must be
      // doubled, and a routine grown past 511 characters would be cut off here without an error.
      std::snprintf(buffer, sizeof(buffer), routine, i);
      s += buffer;
    }
    s += "begin\nend.\n";
    return s;
  }();
  return script;
}

void BM_PlainLineScan(benchmark::State& state) {
  const std::string& text = Script();
  for (auto _ : state) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_PlainLineScan);

void BM_SimpleLexerPass(benchmark::State& state) {
  const std::string& text = Script();
  TSimplePasLexer lexer;
  for (auto _ : state) {
    // Each iteration must start over from the text's beginning: the loop below leaves the lexer at
    // tkNull, so without Init the next pass would count nothing.
    lexer.Init(text);
    int tokens = 0;
    while (lexer.TokenID != tkNull) {
      ++tokens;
      lexer.Next();
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SimpleLexerPass);

void BM_FormatScript(benchmark::State& state) {
  const std::string& text = Script();
  for (auto _ : state) benchmark::DoNotOptimize(FormatScript(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_FormatScript);

void BM_HighlighterStyling(benchmark::State& state) {
  const std::string& text = Script();
  std::string styles(text.size(), '\0');
  std::vector<int> states;
  const TCustomTokens custom = {{"new", 3}};
  for (auto _ : state) {
    // Clearing keeps the vector's capacity, so later passes can reuse the memory that the first
    // one allocated.
    states.clear();
    ScanScriptText(text.data(), text.size(), 0, &custom, styles.data(), &states);
    benchmark::DoNotOptimize(styles.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_HighlighterStyling);

}  // namespace

BENCHMARK_MAIN();
