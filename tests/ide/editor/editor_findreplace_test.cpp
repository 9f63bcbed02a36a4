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
