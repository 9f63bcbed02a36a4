// Replace All in a shown script editor, against the least it must cost:
// the same matches replaced in a plain string and the result set as the
// editor's text once, in the same run. "to_reference" is the ratio;
// "ctrl_z_ms" is the one Ctrl+Z that brings the old text back, then
// "menu_redo_ms" and "menu_undo_ms" the Edit menu's Redo and Undo. The
// arguments: the script's line count (one match in eight lines), and the
// options: 0 whole words with matching case ("Count", with look-alikes
// beside it that stay), 1 neither ("inc(" in any case).
// BM_ReplaceAllAccessible: the same with an assistive technology's bus, as
// a screen reader has it (accessible_bench.h).
#include <QAccessible>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <string>

#include "ide/editor/editor.h"
#include "ide/editor/editor_commands.h"
#include "ide/editor/editor_findreplace.h"
#include "accessible_bench.h"

namespace {

using B = QsciScintillaBase;

constexpr int ViewWidth = 1200, ViewHeight = 700;
struct TReplaceCase {
  const char *Find, *ReplaceWith;
  bool MatchCase, WholeWord;
};
const TReplaceCase Cases[] = {{"Count", "Total", true, true}, {"inc(", "Dec(", false, false}};

// "Count" once in every eight lines; "Counter" and "count" beside it.
std::string Script(int Lines) {
  static const char* const routine[] = {
      "procedure Step(const Points: TPointArray; var Box: TBox);",
      "var",
      "  i, Counter: Int32;",
      "begin",
      "  for i := 0 to High(Points) do // count them",
      "    if Box.Contains(Points[i]) then Inc(Count);",
      "  WriteLn('Inside: ', Counter);",
      "end;",
  };
  std::string text;
  for (int i = 0; i < Lines; ++i) (text += routine[i % 8]) += '\n';
  return text;
}

bool IsWordChar(char C) { return TTavikTextControl::IsIdentChar(static_cast<unsigned char>(C)); }
char Fold(char C) { return C >= 'A' && C <= 'Z' ? char(C + 32) : C; }

// The plain-string replacement of every match, each search going on after
// the last replacement.
std::string ReplacedInString(const std::string& Text, const TReplaceCase& Case, int& Count) {
  const std::string find = Case.Find, with = Case.ReplaceWith;
  const auto same = [&](char A, char B) { return Case.MatchCase ? A == B : Fold(A) == Fold(B); };
  std::string out;
  out.reserve(Text.size());
  auto from = Text.begin();
  Count = 0;
  for (auto at = Text.begin(); (at = std::search(at, Text.end(), find.begin(), find.end(), same)) != Text.end();) {
    const auto end = at + long(find.size());
    if (Case.WholeWord && ((at > Text.begin() && IsWordChar(at[-1])) || (end < Text.end() && IsWordChar(*end)))) {
      ++at;
      continue;
    }
    out.append(from, at) += with;
    from = at = end;
    ++Count;
  }
  out.append(from, Text.end());
  return out;
}

void Key(QWidget& View, int KeyCode, Qt::KeyboardModifiers Modifiers) {
  QKeyEvent press(QEvent::KeyPress, KeyCode, Modifiers);
  QKeyEvent release(QEvent::KeyRelease, KeyCode, Modifiers);
  QApplication::sendEvent(&View, &press);
  QApplication::sendEvent(&View, &release);
}

void Show(TTavikEditor& Editor, const std::string& Text) {
  Editor.resize(ViewWidth, ViewHeight);
  Editor.show();
  Editor.SendScintilla(B::SCI_SETTEXT, Text.c_str());
  Editor.SendScintilla(B::SCI_EMPTYUNDOBUFFER);
  Settle();
}

void BM_ReplaceAll(benchmark::State& state) {
  const std::string text = Script(int(state.range(0)));
  const TReplaceCase& c = Cases[state.range(1)];
  double replaceAll = 1e9, reference = 1e9, undo = 1e9, menuRedo = 1e9, menuUndo = 1e9;
  int matches = 0;
  for (auto _ : state) {
    TTavikEditor editor;
    Show(editor, text);
    TTavikEditorReplace replace;
    replace.Editor = &editor;
    TTavikFindDialog* dialog = replace.Dialog();
    dialog->FindText->setText(c.Find);
    dialog->ReplaceText->setText(c.ReplaceWith);
    dialog->MatchCase->setChecked(c.MatchCase);
    dialog->WholeWord->setChecked(c.WholeWord);
    dialog->EntireScope->setChecked(true);
    dialog->PromptOnReplace->setChecked(false);
    const double replaced = Seconds([&] {
      replace.DialogReplace(true);
      Settle();
    });
    state.SetIterationTime(replaced);
    replaceAll = std::min(replaceAll, replaced);
    const std::string replacedText = editor.Text();
    undo = std::min(undo, Seconds([&] {
                      Key(editor, Qt::Key_Z, Qt::ControlModifier);
                      Settle();
                    }));
    if (editor.Text() != text) state.SkipWithError("Ctrl+Z did not bring the text back");
    // The Edit menu's Redo comes in as a command, not a key.
    menuRedo = std::min(menuRedo, Seconds([&] {
                          editor.ExecuteCommand(ecRedo);
                          Settle();
                        }));
    if (editor.Text() != replacedText) state.SkipWithError("Redo did not bring the replacement back");
    menuUndo = std::min(menuUndo, Seconds([&] {
                          editor.ExecuteCommand(ecUndo);
                          Settle();
                        }));
    if (editor.Text() != text) state.SkipWithError("Undo did not bring the text back");

    TTavikEditor plain;
    Show(plain, text);
    std::string result;
    reference = std::min(reference, Seconds([&] {
                           result = ReplacedInString(plain.Text(), c, matches);
                           plain.SendScintilla(B::SCI_SETTEXT, result.c_str());
                           Settle();
                         }));
    if (replacedText != result) state.SkipWithError("Replace All and the plain replacement differ");
  }
  // The best of the runs of each, so that a busy machine weighs less.
  state.counters["matches"] = matches;
  state.counters["replace_all_ms"] = replaceAll * 1e3;
  state.counters["reference_ms"] = reference * 1e3;
  state.counters["ctrl_z_ms"] = undo * 1e3;
  state.counters["menu_redo_ms"] = menuRedo * 1e3;
  state.counters["menu_undo_ms"] = menuUndo * 1e3;
  state.counters["to_reference"] = replaceAll / reference;
  state.counters["accessibility"] = QAccessible::isActive() ? 1 : 0;
}

void Register(const char* Name) {
  benchmark::RegisterBenchmark(Name, BM_ReplaceAll)
      ->ArgsProduct({{10000, 100000}, {0, 1}})
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
}

}  // namespace

int main(int argc, char** argv) {
  return RunIdeBenchmarksWithAndWithoutAccessibility(argc, argv, "BM_ReplaceAll", Register);
}
