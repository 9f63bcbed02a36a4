#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>

#include "ide/editor/editor.h"
#include "ide/editor/editor_findreplace.h"
#include "ide/editor/editor_modifiedlines.h"
#include "ide/ide_events.h"

namespace {

using B = QsciScintillaBase;

std::string Selected(TTavikEditor& E) {
  const long a = E.SendScintilla(B::SCI_GETSELECTIONSTART), b = E.SendScintilla(B::SCI_GETSELECTIONEND);
  return E.Text().substr(size_t(a), size_t(b - a));
}
int SelectionLine(TTavikEditor& E) {
  int l1, c1, l2, c2;
  E.SelectionBounds(l1, c1, l2, c2);
  return l1;
}

TEST(FindReplace, CountsMatchesByCaseAndWholeWord) {
  TTavikEditor editor;
  editor.SetText("Foo foo FOO\nfood foo_bar\nfoo");
  const struct {
    bool MatchCase, WholeWord;
    int Count;
  } cases[] = {{false, false, 6}, {true, false, 4}, {false, true, 4}, {true, true, 2}};
  for (const auto& c : cases) EXPECT_EQ(HighlightAll(&editor, true, c.MatchCase, c.WholeWord, "foo"), c.Count);
  // With a selection and not the whole text: only inside it.
  editor.SendScintilla(B::SCI_SETSEL, 0UL, 7L);
  EXPECT_EQ(HighlightAll(&editor, false, false, false, "foo"), 2);
  EXPECT_EQ(editor.ModifiedLinesGutter()->MarkCount(), 2);
}

TEST(FindReplace, IncrementalFindAndSteppingWrapAround) {
  TTavikIDEEvents events;
  TavikIDEEvents = &events;
  int announced = 0;
  TTavikEditorFind find;
  auto counter = [](void* Count, void*) { ++*static_cast<int*>(Count); };
  events.Register(ETavikIDEEvent::TAB_SEARCH, {counter, &announced});
  TTavikEditor editor;
  editor.SetText("a x\nb x\nc x");
  editor.SendScintilla(B::SCI_SETSEL, 4UL, 7L);  // a selection does not narrow the incremental search
  find.Find(&editor, "x", false, false);
  EXPECT_EQ(find.MatchCount, 3);
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(SelectionLine(editor), 1);
  find.FindNext(&editor);
  find.FindNext(&editor);
  EXPECT_EQ(SelectionLine(editor), 3);
  find.FindNext(&editor);  // past the last: the first
  EXPECT_EQ(SelectionLine(editor), 1);
  find.FindPrevious(&editor);  // before the first: the last
  EXPECT_EQ(SelectionLine(editor), 3);
  EXPECT_EQ(Selected(editor), "x");
  find.Find(&editor, "nothing", false, false);
  EXPECT_EQ(find.MatchCount, 0);
  find.FindNext(&editor);  // nothing anywhere: no message, the caret stays
  TavikIDEEvents = nullptr;
}

TEST(FindReplace, MarksGoWhenTheTimerTicks) {
  TTavikEditor editor;
  editor.SetText("ab ab");
  TTavikEditorFind find;
  find.Find(&editor, "ab", true, false);
  auto* strip = editor.ModifiedLinesGutter();
  EXPECT_TRUE(strip->MarksVisible());
  QTimer* timer = editor.findChild<QTimer*>("MarksChangedTimer");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 5000);
  EXPECT_TRUE(timer->isActive());
  find.FindNext(&editor);  // restarts the same timer
  EXPECT_EQ(editor.findChild<QTimer*>("MarksChangedTimer"), timer);
  EXPECT_EQ(editor.SendScintilla(B::SCI_INDICATORVALUEAT, (unsigned long)TTavikEditor::FindIndicator, 0L), 1);
  QMetaObject::invokeMethod(timer, "timeout");
  EXPECT_FALSE(strip->MarksVisible());
  EXPECT_EQ(editor.SendScintilla(B::SCI_INDICATORVALUEAT, (unsigned long)TTavikEditor::FindIndicator, 0L), 0);
  EXPECT_EQ(editor.findChild<QTimer*>("MarksChangedTimer"), nullptr);
}

TEST(FindReplace, ReplaceAllIsOneUndoStep) {
  TTavikEditor editor;
  editor.SetText("cat cat\ncat dog cat");
  TTavikEditorReplace replace;
  replace.Editor = &editor;
  TTavikFindDialog* d = replace.Dialog();
  d->FindText->setText("cat");
  d->ReplaceText->setText("lion");
  d->EntireScope->setChecked(true);
  d->PromptOnReplace->setChecked(false);
  replace.DialogReplace(true);
  EXPECT_EQ(editor.Text(), "lion lion\nlion dog lion");
  editor.SendScintilla(B::SCI_UNDO);
  EXPECT_EQ(editor.Text(), "cat cat\ncat dog cat");
  // The prompt: Yes, No, Yes to all.
  std::vector<ETavikDialogButton> answers = {ETavikDialogButton::YES, ETavikDialogButton::NO,
                                             ETavikDialogButton::YES_TO_ALL};
  std::vector<std::string> asked;
  replace.Ask = [&](const std::string& Title, const std::string& Message) {
    asked.push_back(Title + ": " + Message);
    const ETavikDialogButton b = answers.front();
    answers.erase(answers.begin());
    return b;
  };
  d->PromptOnReplace->setChecked(true);
  replace.DialogReplace(true);
  EXPECT_EQ(editor.Text(), "lion cat\nlion dog lion");
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0], "Replace: Replace \"cat\" with \"lion\"?");
  // Cancel stops; only the selection is the scope when the dialog says so.
  editor.SetText("cat cat cat");
  editor.SendScintilla(B::SCI_SETSEL, 4UL, 11L);
  d->EntireScope->setChecked(false);
  d->PromptOnReplace->setChecked(false);
  replace.DialogReplace(true);
  EXPECT_EQ(editor.Text(), "cat lion lion");
}

// Replace All without a question: the matches the search finds by its
// options (letters beyond ASCII fold too), the caret left where it was and a
// selection that was the scope kept over it; only the lines that changed are
// marked, the tab hears of the change, and one undo brings the text back.
TEST(FindReplace, ReplaceAllLeavesTheCaretAndMarksTheChangedLines) {
  const auto replaceAll = [](TTavikEditor& Editor, const std::string& Find, const std::string& With, bool MatchCase,
                             bool WholeWord, bool Selection) {
    TTavikEditorReplace replace;
    replace.Editor = &Editor;
    TTavikFindDialog* d = replace.Dialog();
    d->FindText->setText(QString::fromStdString(Find));
    d->ReplaceText->setText(QString::fromStdString(With));
    d->MatchCase->setChecked(MatchCase);
    d->WholeWord->setChecked(WholeWord);
    d->EntireScope->setChecked(!Selection);
    d->PromptOnReplace->setChecked(false);
    replace.DialogReplace(true);
  };
  const struct {
    const char *Text, *Find, *With;
    bool MatchCase, WholeWord;
    const char* Result;
  } cases[] = {
      {"Count count COUNT Counter", "count", "n", false, false, "n n n ner"},
      {"Count count COUNT Counter", "Count", "n", true, false, "n count COUNT ner"},
      {"Count count COUNT Counter", "count", "n", false, true, "n n n Counter"},
      {"Count count x_count Counter", "Count", "n", true, true, "n count x_count Counter"},
      {"aaaa", "aa", "b", false, false, "bb"},
      // Only ASCII letters fold: not the long s, the Kelvin sign or an umlaut.
      {"\xC5\xBFum sum \xE2\x84\xAA k", "SUM", "x", false, false, "\xC5\xBFum x \xE2\x84\xAA k"},
      {"\xC5\xBFum sum \xE2\x84\xAA k", "K", "x", false, false, "\xC5\xBFum sum \xE2\x84\xAA x"},
      {"f\xC3\xA4hre F\xC3\xA4hre F\xC3\x84HRE", "f\xC3\xA4hre", "x", false, false, "x x F\xC3\x84HRE"},
      {"a+b a++b", "+", "-", true, true, "a-b a++b"},  // a word of punctuation
      {"end", "endless", "x", false, false, "end"},
      {"\xC3\xA4" "a \xC3\xA4" "a", "a", "b", false, true, "\xC3\xA4" "a \xC3\xA4" "a"},  // an umlaut is a letter of the word
  };
  for (const auto& c : cases) {
    TTavikEditor editor;
    editor.SetText(c.Text);
    replaceAll(editor, c.Find, c.With, c.MatchCase, c.WholeWord, false);
    EXPECT_EQ(editor.Text(), c.Result) << c.Text << " / " << c.Find;
  }

  TTavikEditor editor;
  const std::string text = "one cat\ntwo\ncat three cat\nfour\nfive cat\nsix";
  editor.SetText(text);
  editor.ResetChangedLines();
  int told = 0;
  editor.OnModified = [&] { ++told; };
  editor.SetCaret(4, 3);  // in "four"
  replaceAll(editor, "cat", "tiger", true, true, false);
  EXPECT_EQ(editor.Text(), "one tiger\ntwo\ntiger three tiger\nfour\nfive tiger\nsix");
  EXPECT_EQ(editor.CaretLine(), 4);
  EXPECT_EQ(editor.CaretColumn(), 3);
  EXPECT_FALSE(editor.HasSelection());
  EXPECT_GT(told, 0);
  using S = TTavikEditorModifiedLinesGutter::ELineState;
  std::vector<S> states;
  for (int line = 1; line <= 6; ++line) states.push_back(editor.ModifiedLinesGutter()->LineState(line));
  EXPECT_EQ(states, (std::vector<S>{S::Modified, S::Unchanged, S::Modified, S::Unchanged, S::Modified, S::Unchanged}));
  editor.SendScintilla(B::SCI_UNDO);
  EXPECT_EQ(editor.Text(), text);

  // In a selection: the replaced scope stays selected, so a second Replace
  // All works in it again.
  editor.SetText("cat cat\ncat cat\ncat");
  editor.SendScintilla(B::SCI_SETSEL, 4UL, 11L);  // "cat\ncat"
  replaceAll(editor, "cat", "dog", true, false, true);
  EXPECT_EQ(Selected(editor), "dog\ndog");
  replaceAll(editor, "dog", "emu", true, false, true);
  EXPECT_EQ(editor.Text(), "cat emu\nemu cat\ncat");
  EXPECT_EQ(Selected(editor), "emu\nemu");
}

TEST(FindReplace, DialogFindSaysWhenNothingIsFound) {
  TTavikEditor editor;
  editor.SetText("abc");
  TTavikEditorFind find;
  find.Editor = &editor;
  std::string told;
  find.Tell = [&](const std::string& Title, const std::string& Message) { told = Title + ": " + Message; };
  find.Dialog()->FindText->setText("zz");
  find.Dialog()->EntireScope->setChecked(true);
  find.DialogFind();
  EXPECT_EQ(told, "Not found: Search \"zz\" not found!");
}

}  // namespace
