#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include "core/initializations.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_carethistory.h"
#include "ide/editor/editor_registration.h"
#include "ide/editor/editor_tab.h"
#include "ide/ide_events.h"
#include "ide/widgets/gui_application.h"

namespace {

class TFakeTab : public TTavikEditorTab {
public:
  TFakeTab() {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "line\n";
    Editor.SetText(text);
  }
  TTavikEditor* GetEditor() const override { return const_cast<TTavikEditor*>(&Editor); }
  std::string GetFileName() const override { return {}; }
  void ShowDeclarationAtCaret() override {}
  void MakeCurrent() override { ++MadeCurrent; }
  void MarkSaved() override {}
  // Moves the caret and tells the history, as the tab's caret event does.
  void MoveTo(TTavikEditorCaretHistory& History, int Line) {
    Editor.SetCaret(Line, 2);
    History.Add(this);
  }
  TTavikEditor Editor;
  int MadeCurrent = 0;
};

std::vector<int> Lines(TTavikEditorCaretHistory& H) {
  std::vector<int> lines;
  for (const THistoryPoint& p : H.History.ToArray()) lines.push_back(p.Caret.y());
  return lines;
}

TEST(CaretHistory, RecordsPointsFarEnoughApart) {
  TTavikEditorCaretHistory history;
  TFakeTab tab;
  tab.MoveTo(history, 10);
  tab.MoveTo(history, 24);  // 14 lines away: nothing
  tab.MoveTo(history, 25);  // 15: a new point
  tab.Editor.SetCaret(1, 1);
  history.Add(&tab);  // the text's start is never recorded
  EXPECT_EQ(Lines(history), (std::vector<int>{10, 25}));
  EXPECT_EQ(history.Index, 2);
  TFakeTab other;
  other.MoveTo(history, 26);  // another tab: recorded however near
  EXPECT_EQ(Lines(history), (std::vector<int>{10, 25, 26}));
}

TEST(CaretHistory, BackAndForward) {
  TTavikEditorCaretHistory history;
  TFakeTab tab;
  tab.MoveTo(history, 10);
  history.Back();  // a single point: nothing
  EXPECT_EQ(history.Index, 1);
  tab.MoveTo(history, 50);
  tab.MoveTo(history, 100);
  history.Back();
  EXPECT_EQ(history.Index, 2);
  EXPECT_EQ(tab.Editor.CaretLine(), 50);
  EXPECT_EQ(tab.MadeCurrent, 1);
  history.Add(&tab);  // the caret event after the jump adds nothing
  EXPECT_EQ(history.History.Count(), 3);
  history.Back();
  EXPECT_EQ(tab.Editor.CaretLine(), 10);
  history.Forward();
  EXPECT_EQ(tab.Editor.CaretLine(), 50);
  EXPECT_EQ(history.Index, 2);
  // Somewhere new drops the forward part.
  tab.MoveTo(history, 200);
  EXPECT_EQ(Lines(history), (std::vector<int>{10, 50, 200}));
  history.Forward();  // nothing ahead
  EXPECT_EQ(history.Index, 3);
}

TEST(CaretHistory, KeepsTheNewestPoints) {
  TTavikEditorCaretHistory history;
  TFakeTab a, b;
  for (int i = 0; i < 129; ++i) (i % 2 ? b : a).MoveTo(history, 2 + i % 250);
  EXPECT_EQ(history.History.Count(), 128);
  EXPECT_EQ(history.Index, 128);
  EXPECT_EQ(history.History[0].Caret.y(), 3);  // the first point went
  try {
    history.History.GetItem(128);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(".GetItem: Index 128 out of bounds"), std::string::npos) << e.what();
  }
}

TEST(CaretHistory, ClosingATabKeepsTheCurrentPoint) {
  TTavikEditorCaretHistory history;
  TFakeTab a, b;
  a.MoveTo(history, 10);
  b.MoveTo(history, 20);
  a.MoveTo(history, 40);
  b.MoveTo(history, 60);
  history.Back();  // current: a at 40
  ASSERT_EQ(history.Index, 3);
  history.RemoveTab(&b);
  EXPECT_EQ(Lines(history), (std::vector<int>{10, 40}));
  EXPECT_EQ(history.Index, 2);
  EXPECT_EQ(history.History[history.Index - 1].Caret.y(), 40);
}

TEST(CaretHistory, TheBusAndTheMouseButtonsReachIt) {
  RegisterTavikIDEEvents();
  RegisterTavikEditor();
  RunInitMethods(0);  // the event bus
  RunInitMethods(1);
  ASSERT_NE(TavikIDEEvents, nullptr);
  ASSERT_NE(TavikEditorCaretHistory, nullptr);
  {
    TFakeTab tab;
    tab.Editor.SetCaret(30, 1);
    TavikIDEEvents->Notify(ETavikIDEEvent::TAB_CARETMOVED, TabSender(&tab));
    tab.Editor.SetCaret(90, 1);
    TavikIDEEvents->Notify(ETavikIDEEvent::TAB_CARETMOVED, TabSender(&tab));
    EXPECT_EQ(TavikEditorCaretHistory->History.Count(), 2);
    QMouseEvent back(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::BackButton, Qt::BackButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(tab.Editor.viewport(), &back);
    EXPECT_EQ(tab.Editor.CaretLine(), 90);  // queued: not yet
    gui::RunAsyncCalls();
    EXPECT_EQ(tab.Editor.CaretLine(), 30);
    TavikIDEEvents->Notify(ETavikIDEEvent::TAB_CLOSED, TabSender(&tab));
    EXPECT_EQ(TavikEditorCaretHistory->History.Count(), 0);
  }
  RunInitMethods(3);
  EXPECT_EQ(TavikEditorCaretHistory, nullptr);
}

}  // namespace
