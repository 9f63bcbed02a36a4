#include "ide/editor/completionlist.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include "ide/editor/editor.h"

namespace {

// A list of Count items named by number, accepted into the editor.
class TNumbers : public TTavikCompletion {
public:
  explicit TNumbers(TTavikEditor* Editor) : TTavikCompletion(Editor) {
    CreateForm();
    Form()->OnSearchPosition = [this](int& Position) {
      Form()->SetItemCount(Count);
      Position = Count > 0 ? 0 : -1;
    };
    OnCodeCompletion = [this](std::string& Value, const std::string&, QPoint&, QPoint&, const std::string& KeyChar,
                              Qt::KeyboardModifiers) {
      Value = "item" + std::to_string(Form()->Position()) + KeyChar;
      ++Accepted;
    };
  }
  int Count = 20;
  int Accepted = 0;
};

class CompletionList : public ::testing::Test {
protected:
  void SetUp() override {
    Editor.resize(500, 300);
    Editor.show();
    List = std::make_unique<TNumbers>(&Editor);
  }
  TTavikCompletionForm& Form() { return *List->Form(); }
  TTavikEditor Editor;
  std::unique_ptr<TNumbers> List;
};

TEST_F(CompletionList, OpeningRules) {
  List->Count = 0;
  List->Execute("", 10, 10);
  EXPECT_FALSE(Form().isVisible());

  List->Count = 1;  // a single item is taken at once
  List->Execute("", 10, 10);
  EXPECT_FALSE(Form().isVisible());
  EXPECT_EQ(Editor.Text(), "item0");

  bool executed = false;
  List->OnExecute = [&] { executed = true; };
  List->OnBeforeExecute = [](TTavikCompletionCore*, std::string&, int&, int&, int&, TOnBeforeExeucteFlags& Result) {
    Result = befAbort;
  };
  List->Count = 20;
  List->Execute("", 10, 10);
  EXPECT_FALSE(Form().isVisible());
  EXPECT_FALSE(executed);
}

TEST_F(CompletionList, KeysMoveTheSelection) {
  List->Execute("", 10, 10);
  ASSERT_TRUE(Form().isVisible());
  Form().SetNbLinesInWindow(8);
  const struct {
    Qt::Key Key;
    Qt::KeyboardModifiers Shift;
    int Position;
  } steps[] = {
      {Qt::Key_PageDown, Qt::NoModifier, 8}, {Qt::Key_End, Qt::NoModifier, 19},  {Qt::Key_Up, Qt::ControlModifier, 0},
      {Qt::Key_Down, Qt::NoModifier, 1},     {Qt::Key_Down, Qt::ControlModifier, 19}, {Qt::Key_PageUp, Qt::NoModifier, 11},
      {Qt::Key_Home, Qt::NoModifier, 0},     {Qt::Key_Backspace, Qt::NoModifier, 0},  // empty filter: nothing, still taken
  };
  for (const auto& step : steps) {
    QTest::keyClick(&Editor, step.Key, step.Shift);
    EXPECT_EQ(Form().Position(), step.Position) << step.Key;
  }
  EXPECT_EQ(Editor.Text(), "");
  QTest::keyClick(&Editor, 'x');  // identifier characters filter and reach the editor
  EXPECT_EQ(Form().CurrentString(), "x");
  EXPECT_EQ(Editor.Text(), "x");
  QTest::keyClick(&Editor, Qt::Key_Return);
  EXPECT_EQ(Editor.Text(), "item0");
  EXPECT_FALSE(Form().isVisible());
}

TEST_F(CompletionList, ItsCommandOpensWithThePreviousToken) {
  Editor.SetText("x := (abc");
  Editor.SetCaret(1, 10);
  EXPECT_EQ(List->GetPreviousToken(), "abc");
  Editor.ExecuteCommand(ecSynCompletionExecute);
  ASSERT_TRUE(Form().isVisible());
  EXPECT_EQ(Form().CurrentString(), "abc");
  // Shift+Enter with the toggle off replaces only the text before the caret;
  // plain Enter the whole word.
  Editor.SetText("abcdef");
  Editor.SetCaret(1, 4);
  QTest::keyClick(&Editor, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(Editor.Text(), "item0def");
  Editor.SetText("abcdef");
  Editor.SetCaret(1, 4);
  Editor.ExecuteCommand(ecSynCompletionExecute);
  QTest::keyClick(&Editor, Qt::Key_Return);
  EXPECT_EQ(Editor.Text(), "item0");
}

TEST_F(CompletionList, WheelKeepsItsRemainderAndTheGripItsMinimum) {
  List->Execute("", 10, 10);
  Form().SetNbLinesInWindow(8);
  const auto wheel = [&](int Delta) {
    QWheelEvent event(QPointF(5, 5), QPointF(15, 15), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&Form(), &event);
  };
  wheel(-60);
  EXPECT_EQ(Form().ScrollPosition(), 0);
  wheel(-60);
  EXPECT_EQ(Form().ScrollPosition(), QApplication::wheelScrollLines());

  Form().SetShowSizeDrag(true);
  QWidget* grip = Form().SizeDrag;
  QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseMove(grip, QPoint(-1000, -1000));
  QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(-1000, -1000));
  EXPECT_EQ(Form().width(), 100);
  EXPECT_EQ(Form().NbLinesInWindow(), 3);
}

}  // namespace
