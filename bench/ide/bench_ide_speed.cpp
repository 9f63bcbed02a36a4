// The IDE's text views as a user meets them, offscreen, each against a bare
// QsciScintilla holding the same text in the same run: a key typed at the
// top and at the end of 10,000 and 100,000 lines, one flush of 200,000
// output lines, and opening and jumping through a 100 MB script and a 5 MB
// line; the function list of 100,000 routines refreshed after an edit.
// Every action includes its repaint. The counters give the ratios: "to_bare" is
// the IDE's view over the bare widget, "to_top" a key at the end over one
// at the top.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "core/base.h"
#include "core/settings.h"
#include "ide/controls/component_theme.h"
#include "ide/editor/codeinsight/codeinsight.h"
#include "ide/editor/codeinsight/includes.h"
#include "ide/editor/codeinsight/paslexer.h"
#include "ide/editor/editor.h"
#include "ide/shell/form_functionlist.h"
#include "ide/shell/form_output.h"
#include "ide/widgets/gui_application.h"
#include "ide_bench.h"

namespace {

constexpr int ViewWidth = 1200, ViewHeight = 700;
constexpr int KeysPerSample = 20;

void Key(QWidget* View, int KeyCode, Qt::KeyboardModifiers Modifiers = Qt::NoModifier, const QString& Text = {}) {
  QKeyEvent press(QEvent::KeyPress, KeyCode, Modifiers, Text);
  QKeyEvent release(QEvent::KeyRelease, KeyCode, Modifiers, Text);
  QApplication::sendEvent(View, &press);
  QApplication::sendEvent(View, &release);
}

// Mean seconds of one typed character and its repaint at Position.
double KeyCost(QsciScintilla& View, long Position) {
  View.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, (unsigned long)Position);
  Settle();
  const double total = Seconds([&] {
    for (int i = 0; i < KeysPerSample; ++i) {
      Key(&View, Qt::Key_X, Qt::NoModifier, "x");
      Settle();
    }
  });
  View.SendScintilla(QsciScintillaBase::SCI_UNDO);
  Settle();
  return total / KeysPerSample;
}

void Show(QsciScintilla& View, const std::string& Text) {
  View.resize(ViewWidth, ViewHeight);
  View.show();
  View.SendScintilla(QsciScintillaBase::SCI_SETTEXT, Text.c_str());
  View.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  Settle();
}

long EndOfLastLine(QsciScintilla& View) {
  const long lines = View.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
  return View.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, (unsigned long)(lines - 2));
}

void BM_KeyAtTheEnd(benchmark::State& state) {
  const std::string text = RoutinesScript(int(state.range(0)));
  TTavikEditor editor;
  Show(editor, text);
  QsciScintilla bare;
  Show(bare, text);
  double end = 0;
  for (auto _ : state) {
    end = KeyCost(editor, EndOfLastLine(editor));
    state.SetIterationTime(end);
  }
  const double top = KeyCost(editor, 0), bareEnd = KeyCost(bare, EndOfLastLine(bare)), bareTop = KeyCost(bare, 0);
  state.counters["end_ms"] = end * 1e3;
  state.counters["top_ms"] = top * 1e3;
  state.counters["bare_end_ms"] = bareEnd * 1e3;
  state.counters["bare_top_ms"] = bareTop * 1e3;
  state.counters["to_top"] = end / top;
  state.counters["to_bare"] = end / bareEnd;
}
BENCHMARK(BM_KeyAtTheEnd)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int FloodLines = 200000;

std::string FloodLine(int I) { return "output line " + std::to_string(I) + " of the flood"; }

// One flush of the whole flood into the output box, shown.
void BM_OutputFlood(benchmark::State& state) {
  std::string joined;
  for (int i = 0; i < FloodLines; ++i) (joined += FloodLine(i)) += '\n';
  double box = 0;
  for (auto _ : state) {
    TTavikOutputBox output(nullptr);
    output.resize(ViewWidth, ViewHeight);
    output.show();
    Settle();
    for (int i = 0; i < FloodLines; ++i) output.Add(FloodLine(i) + "\n");
    box = Seconds([&] {
      output.Flush();
      Settle();
    });
    state.SetIterationTime(box);
  }
  QsciScintilla bare;
  bare.resize(ViewWidth, ViewHeight);
  bare.show();
  Settle();
  const double plain = Seconds([&] {
    bare.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, joined.size(), joined.c_str());
    bare.SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, (unsigned long)FloodLines);
    Settle();
  });
  state.counters["box_ms"] = box * 1e3;
  state.counters["bare_ms"] = plain * 1e3;
  state.counters["to_bare"] = box / plain;
}
BENCHMARK(BM_OutputFlood)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Freed memory goes back first, so one view's leftovers do not count for
// the next.
double ResidentMiB() {
  malloc_trim(0);
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// A big file opened, then Ctrl+End, a key there, Ctrl+Home: a script of
// some 100 MB (0), or one line of 5 MB (1). Ctrl+End answers before the
// text up to the view is styled: "styled_ms" is the time until it is, and
// "longest_pass_ms" the longest the window went without answering then.
void BM_BigFile(benchmark::State& state) {
  const std::string text = state.range(0) == 0 ? RoutinesScript(100 << 20 >> 5)  // lines average 32 bytes
                                               : "begin WriteLn('" + std::string(5 << 20, 'x') + "'); end.";
  struct TSteps {
    double Open = 0, End = 0, Styled = 0, LongestPass = 0, Key = 0, Home = 0, MiB = 0;
  };
  auto run = [&](QsciScintilla& View) {
    TSteps steps;
    const double before = ResidentMiB();
    View.resize(ViewWidth, ViewHeight);
    View.show();
    Settle();
    steps.Open = Seconds([&] {
      View.SendScintilla(QsciScintillaBase::SCI_SETTEXT, text.c_str());
      View.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
      Settle();
    });
    steps.End = Seconds([&] {
      Key(&View, Qt::Key_End, Qt::ControlModifier);
      Settle();
    });
    if (View.lexer() != nullptr)
      steps.Styled = steps.End + Seconds([&] {
        const long end = View.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        for (int pass = 0; pass < 100000 && View.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) < end; ++pass)
          steps.LongestPass = std::max(steps.LongestPass, Seconds(Settle));
      });
    steps.Key = Seconds([&] {
      Key(&View, Qt::Key_X, Qt::NoModifier, "x");
      Settle();
    });
    steps.Home = Seconds([&] {
      Key(&View, Qt::Key_Home, Qt::ControlModifier);
      Settle();
    });
    steps.MiB = ResidentMiB() - before;
    return steps;
  };
  TSteps bare;
  {
    QsciScintilla bareView;
    bare = run(bareView);
  }
  TSteps editor;
  for (auto _ : state) {
    TTavikEditor view;
    editor = run(view);
    state.SetIterationTime(editor.Open + editor.End + editor.Key + editor.Home);
  }
  state.counters["text_MiB"] = double(text.size()) / (1 << 20);
  state.counters["open_ms"] = editor.Open * 1e3;
  state.counters["ctrl_end_ms"] = editor.End * 1e3;
  state.counters["styled_ms"] = editor.Styled * 1e3;
  state.counters["longest_pass_ms"] = editor.LongestPass * 1e3;
  state.counters["key_ms"] = editor.Key * 1e3;
  state.counters["ctrl_home_ms"] = editor.Home * 1e3;
  state.counters["rss_MiB"] = editor.MiB;
  state.counters["bare_open_ms"] = bare.Open * 1e3;
  state.counters["bare_ctrl_end_ms"] = bare.End * 1e3;
  state.counters["bare_key_ms"] = bare.Key * 1e3;
  state.counters["bare_rss_MiB"] = bare.MiB;
}
BENCHMARK(BM_BigFile)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The function list of a script of 100,000 small routines, shown: filled
// once, then refilled after an edit inside the first routine (every node
// only moves) and after a routine added at the top. "entries_ms" is the
// update thread's share of a refill (made from the parse), the "_fill_ms"
// counters what the main thread does with them.
void BM_FunctionList(benchmark::State& state) {
  constexpr int Routines = 100000;
  const auto script = [&](const std::string& Head, const std::string& Body) {
    std::string text = Head;
    for (int i = 0; i < Routines; ++i)
      text += "procedure Step" + std::to_string(i) + "(X: Int32);\nbegin\n" + (i == 0 ? Body : "") + "  X := X + 1;\nend;\n";
    return text + "begin end.";
  };
  struct TParsed {
    codeinsight::TCodeinsight Insight;
    std::vector<TFunctionListEntry> Entries;
    double EntriesSeconds = 0;
  };
  const auto parse = [](const std::string& Text) {
    auto parsed = std::make_unique<TParsed>();
    parsed->Insight.SetScript(Text, "/tmp/big.tavik", -1);
    parsed->Insight.Run();
    parsed->EntriesSeconds = Seconds([&] { parsed->Entries = FunctionListScriptEntries(parsed->Insight); });
    return parsed;
  };
  const auto first = parse(script("", "")), moved = parse(script("", "  X := 0;\n")),
             added = parse(script("procedure Added; begin end;\n", ""));
  double fill = 0, movedFill = 0, addedFill = 0;
  for (auto _ : state) {
    TTavikImageList images;
    TTavikFunctionListPage page(&images);
    page.resize(300, ViewHeight);
    page.show();
    Settle();
    fill = Seconds([&] {
      page.Fill(first->Entries, first->Insight);
      Settle();
    });
    movedFill = Seconds([&] {
      page.Fill(moved->Entries, moved->Insight);
      Settle();
    });
    addedFill = Seconds([&] {
      page.Fill(added->Entries, added->Insight);
      Settle();
    });
    state.SetIterationTime(movedFill);
  }
  state.counters["nodes"] = double(first->Entries.size());
  state.counters["entries_ms"] = moved->EntriesSeconds * 1e3;
  state.counters["first_fill_ms"] = fill * 1e3;
  state.counters["moved_fill_ms"] = movedFill * 1e3;
  state.counters["added_fill_ms"] = addedFill * 1e3;
}
BENCHMARK(BM_FunctionList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return RunIdeBenchmarks(
      argc, argv,
      [] {
        codeinsight::CreateKeywordDictionary();
        codeinsight::CreateCodetoolsIncludes();
      },
      [] {
        codeinsight::FreeCodetoolsIncludes();
        codeinsight::FreeKeywordDictionary();
      });
}
