// One completion opening on a large script (parse, tables, globals, locals,
// first filter) and one keystroke's refilter, against a plain lexer pass
// over the same text in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ide/editor/codeinsight/codeinsight.h"
#include "ide/editor/codeinsight/codetools_setup.h"
#include "ide/editor/codeinsight/completionfilter.h"
#include "target/platform/process.h"

namespace {

using namespace codeinsight;
namespace fs = std::filesystem;

// Builds a large script on disk and in memory, then times code insight on it. The fixture is made
// once, on the first Fixture() call, and shared by the three benchmarks, which call it before
// their timed loops so that set-up stays out of the results. Opening a completion goes through
// SetScript, Run, the global and local declarations and then an empty filter. The keystroke
// benchmark does those steps once and times only the filter with a prefix.
struct TFixture {
  TFixture() {
    CreateKeywordDictionary();
    CreateCodetoolsIncludes();
    TavikExecutable() = TAVIK_EXECUTABLE;
    LoadCodeTools();
    Folder = fs::temp_directory_path() / ("bench_codeinsight_" + std::to_string(getpid()));
    fs::create_directories(Folder);
    std::string script;
    for (int inc = 0; inc < 3; ++inc) {
      std::string text;
      for (int i = 0; i < 300; ++i)
        text += "function Inc" + std::to_string(inc) + "Func" + std::to_string(i) + "(A: Int32; const S: String): TPoint;\n"
                "begin\n  Result.X := A + Length(S);\nend;\n\n";
      std::ofstream((Folder / ("part" + std::to_string(inc) + ".inc")).string()) << text;
      script += "{$I part" + std::to_string(inc) + ".inc}\n";
    }
    script += "type TItem = record Name: String; Value: Int32; Where: TPoint; end;\n";
    int routine = 0;
    // Each routine adds 13 lines to the 4 already present, so the loop stops after 769 routines at
    // 10001 lines. The text is recounted for each routine, a cost paid only in set-up.
    while (std::count(script.begin(), script.end(), '\n') < 10000) {
      const std::string n = std::to_string(routine++);
      script += "procedure Work" + n + "(var Items: array of TItem; Count: Int32);\n"
                "var\n  i, Total" + n + ": Int32;\n  P: TPoint;\nbegin\n"
                "  for i := 0 to Count - 1 do\n  begin\n"
                "    Total" + n + " += Items[i].Value;\n"
                "    P := Items[i].Where;\n"
                "    WriteLn(Items[i].Name, ' ', P.X);\n  end;\nend;\n\n";
      // The counter has already moved on here, so 300 means that Work299 was just appended. The
      // caret falls in the "end;" closing its loop, and hundreds of routines still follow it.
      if (routine == 300) {
        Caret = static_cast<int32_t>(script.size()) - 10;  // inside the last body
      }
    }
    script += "begin\nend.\n";
    Script = script;
    FileName = (Folder / "main.tavik").string();
    std::ofstream(FileName) << Script;
  }
  ~TFixture() { fs::remove_all(Folder); }

  fs::path Folder;
  std::string Script, FileName;
  int32_t Caret = -1;
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

void BM_LexerPass(benchmark::State& state) {
  const TFixture& f = Fixture();
  for (auto _ : state) {
    TPasLexer lexer(f.Script, "");
    int64_t tokens = 0;
    // The first Next() loads the first token, and tokNull ends the pass without being counted.
    for (lexer.Next(); lexer.Token() != tokNull; lexer.Next()) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
}
BENCHMARK(BM_LexerPass)->Unit(benchmark::kMillisecond);

void BM_CompletionOpening(benchmark::State& state) {
  const TFixture& f = Fixture();
  TCodeinsight ci;
  TCompletionFilter filter;
  for (auto _ : state) {
    ci.SetScript(f.Script, f.FileName, f.Caret);
    ci.Run();
    filter.Decls = ci.GetGlobals();
    filter.LocalDecls = ci.GetLocals();
    benchmark::DoNotOptimize(filter.Filter(""));
  }
  state.counters["rows"] = filter.ItemCount();
}
BENCHMARK(BM_CompletionOpening)->Unit(benchmark::kMillisecond);

void BM_RefilterKeystroke(benchmark::State& state) {
  const TFixture& f = Fixture();
  TCodeinsight ci;
  ci.SetScript(f.Script, f.FileName, f.Caret);
  ci.Run();
  TCompletionFilter filter;
  filter.Decls = ci.GetGlobals();
  filter.LocalDecls = ci.GetLocals();
  filter.Filter("");
  // The parse is done above, so only the filter is timed. The first pass follows an empty filter,
  // the later ones follow "Wr" itself.
  for (auto _ : state) benchmark::DoNotOptimize(filter.Filter("Wr"));
  state.counters["rows"] = filter.ItemCount();
}
BENCHMARK(BM_RefilterKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
