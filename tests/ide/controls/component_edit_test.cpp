#include "ide/controls/component_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPixmap>

#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"

namespace {

void Press(TTavikEdit& Edit, int Key, const QString& Text = {}, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  QKeyEvent e(QEvent::KeyPress, Key, Mods, Text);
  QApplication::sendEvent(&Edit, &e);
}

TEST(Edit, TypingKeepsWholeCharacters) {
  TTavikEdit edit;
  int changes = 0, userChanges = 0;
  edit.OnChange = [&](TTavikEdit*) { ++changes; };
  edit.OnUserChange = [&](TTavikEdit*) { ++userChanges; };
  Press(edit, Qt::Key_Eacute, QString::fromUtf8("é"));
  Press(edit, Qt::Key_A, "a");
  Press(edit, Qt::Key_Tab, "\t");  // control characters are consumed, not inserted
  EXPECT_EQ(edit.Text(), "éa");
  EXPECT_EQ(edit.CaretPos(), 3);
  Press(edit, Qt::Key_Left);
  EXPECT_EQ(edit.CaretPos(), 2);
  Press(edit, Qt::Key_Left);
  EXPECT_EQ(edit.CaretPos(), 0);
  Press(edit, Qt::Key_Right);
  EXPECT_EQ(edit.CaretPos(), 2);
  Press(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.Text(), "a");
  EXPECT_EQ(edit.CaretPos(), 0);
  Press(edit, Qt::Key_Backspace);  // at 0: nothing
  Press(edit, Qt::Key_Delete);     // no selection: nothing
  EXPECT_EQ(edit.Text(), "a");
  EXPECT_EQ(userChanges, 3);
  edit.SetText("code");
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(userChanges, 3);
}

TEST(Edit, HitTestsLandBetweenCharacters) {
  TTavikEdit edit;
  edit.resize(300, edit.height());
  edit.SetText("aé€b");
  for (int x = -5; x < 120; ++x) {
    const int p = edit.CharIndexAt(x);
    ASSERT_TRUE(p == 0 || p == 1 || p == 3 || p == 6 || p == 7) << x << " " << p;
  }
  EXPECT_EQ(edit.CharIndexAt(1000), 7);
}

TEST(Edit, SelectionsDeletePasteAndWords) {
  TTavikEdit edit;
  edit.SetText("one two three");
  edit.SetCaretPos(6);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(&edit, &dbl);
  EXPECT_EQ(edit.GetSelectedText(), "two");
  QApplication::clipboard()->setText("2");
  Press(edit, Qt::Key_V, "", Qt::ControlModifier);
  EXPECT_EQ(edit.Text(), "one 2 three");

  // A selection dragged leftwards leaves the caret at its left end.
  edit.resize(300, edit.height());
  edit.SetText("abcdef");
  auto mouse = [&](QEvent::Type type, int x) {
    QMouseEvent e(type, QPointF(x, 2), QPointF(x, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &e);
  };
  mouse(QEvent::MouseButtonPress, 1000);
  mouse(QEvent::MouseMove, 0);
  mouse(QEvent::MouseButtonRelease, 0);
  EXPECT_EQ(edit.SelectionStart(), 6);
  EXPECT_EQ(edit.SelectionEnd(), 0);
  Press(edit, Qt::Key_Delete);
  EXPECT_EQ(edit.Text(), "");
  EXPECT_EQ(edit.CaretPos(), 0);
}

// The editing keys belong to the edit, before any shortcut of its window
// (the Edit menu's act on the script): select all, copy, cut, paste, undo
// and redo. Other keys with Ctrl stay shortcuts.
TEST(Edit, EditingKeysAreTheEditsOwn) {
  TTavikEdit edit;
  const struct {
    int Key;
    Qt::KeyboardModifiers Mods;
    bool Own;
  } keys[] = {{Qt::Key_A, Qt::ControlModifier, true},  {Qt::Key_C, Qt::ControlModifier, true},
              {Qt::Key_X, Qt::ControlModifier, true},  {Qt::Key_V, Qt::ControlModifier, true},
              {Qt::Key_Z, Qt::ControlModifier, true},  {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, true},
              {Qt::Key_Insert, Qt::ShiftModifier, true}, {Qt::Key_S, Qt::ControlModifier, false},
              {Qt::Key_F, Qt::ControlModifier, false}, {Qt::Key_F3, Qt::NoModifier, false}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.Key);
    QKeyEvent override(QEvent::ShortcutOverride, k.Key, k.Mods);
    override.ignore();
    QApplication::sendEvent(&edit, &override);
    EXPECT_EQ(override.isAccepted(), k.Own);
  }

  edit.SetText("one two");
  QApplication::clipboard()->setText("kept");
  Press(edit, Qt::Key_C, "", Qt::ControlModifier);  // nothing selected: the clipboard stays
  EXPECT_EQ(QApplication::clipboard()->text(), "kept");
  edit.SelectAll();
  Press(edit, Qt::Key_X, "", Qt::ControlModifier);
  EXPECT_EQ(edit.Text(), "");
  EXPECT_EQ(QApplication::clipboard()->text(), "one two");
  Press(edit, Qt::Key_V, "", Qt::ControlModifier);
  Press(edit, Qt::Key_V, "", Qt::ControlModifier);
  Press(edit, Qt::Key_Z, "", Qt::ControlModifier);
  EXPECT_EQ(edit.Text(), "one two");
  Press(edit, Qt::Key_Z, "", Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(edit.Text(), "one twoone two");
}

// Undo steps back through the user's edits, each with the caret and the
// selection it had before, and redo forward again until a new edit. A run
// of typing, or of Backspace, is one step; moving the caret ends a run. A
// text the program sets starts a new history.
TEST(Edit, UndoAndRedoStepThroughTheUsersEdits) {
  TTavikEdit edit;
  int userChanges = 0;
  edit.OnUserChange = [&](TTavikEdit*) { ++userChanges; };
  const auto type = [&](const char* Text) {
    for (const char* c = Text; *c != '\0'; ++c) Press(edit, Qt::Key_A, QString(QChar(*c)));
  };
  const auto undo = [&] { Press(edit, Qt::Key_Z, "", Qt::ControlModifier); };
  const auto redo = [&] { Press(edit, Qt::Key_Z, "", Qt::ControlModifier | Qt::ShiftModifier); };
  edit.SetText("x");
  edit.SetCaretPos(1);
  undo();  // a text set by the program is not undone
  EXPECT_EQ(edit.Text(), "x");
  EXPECT_EQ(userChanges, 0);

  type("one");
  Press(edit, Qt::Key_Left);
  type("T");  // the caret moved: a step of its own
  edit.SelectAll();
  QApplication::clipboard()->setText("pasted");
  Press(edit, Qt::Key_V, "", Qt::ControlModifier);
  Press(edit, Qt::Key_Backspace);
  Press(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.Text(), "past");
  const struct {
    bool Undo;
    const char* Text;
    int Caret, SelStart, SelEnd;
  } steps[] = {{true, "pasted", 6, 0, 0},   {true, "xonTe", 4, 0, 5}, {true, "xone", 3, 0, 0},
               {true, "x", 1, 0, 0},        {true, "x", 1, 0, 0},     {false, "xone", 4, 0, 0},
               {false, "xonTe", 4, 0, 0},   {false, "pasted", 6, 0, 0}, {false, "past", 4, 0, 0},
               {false, "past", 4, 0, 0}};
  int n = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(n++);
    step.Undo ? undo() : redo();
    EXPECT_EQ(edit.Text(), step.Text);
    EXPECT_EQ(edit.CaretPos(), step.Caret);
    EXPECT_EQ(edit.SelectionStart(), step.SelStart);
    EXPECT_EQ(edit.SelectionEnd(), step.SelEnd);
  }
  // Eight changes by the edits (a paste over a selection deletes it first),
  // eight by the steps that had something to bring back.
  EXPECT_EQ(userChanges, 8 + 8);

  // A new edit drops what could be redone.
  undo();
  type("!");
  EXPECT_EQ(edit.Text(), "pasted!");
  redo();
  EXPECT_EQ(edit.Text(), "pasted!");
  undo();
  EXPECT_EQ(edit.Text(), "pasted");

  edit.SetText("set");
  undo();
  EXPECT_EQ(edit.Text(), "set");

  // A handler that sets the text in the middle of an edit starts the
  // history there.
  edit.OnUserChange = [](TTavikEdit* Edit) {
    if (Edit->Text() == "seta") Edit->SetText("SETA");
  };
  edit.SetCaretPos(3);
  type("a");
  type("!");
  EXPECT_EQ(edit.Text(), "SETA!");
  undo();
  EXPECT_EQ(edit.Text(), "SETA");
  undo();
  EXPECT_EQ(edit.Text(), "SETA");
}

TEST(Edit, CaretIsDrawnWithXorOnEveryOtherPaint) {
  QWidget window;
  TTavikEdit* edit = new TTavikEdit(&window);
  edit->resize(100, edit->height());
  window.show();
  QApplication::setActiveWindow(&window);
  edit->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(edit->hasFocus());
  const int x = 2 * TTavikEdit::BorderWidth, y = edit->height() / 2;
  const QRgb background = ToQColor(TavikComponentTheme->ColorBackground).rgb();
  const QImage first = edit->grab().toImage(), second = edit->grab().toImage();
  const QRgb shown = first.pixel(x, y) == background ? second.pixel(x, y) : first.pixel(x, y);
  EXPECT_NE(first.pixel(x, y), second.pixel(x, y));
  EXPECT_EQ(shown & 0xFFFFFF, (background ^ 0xFFFFFF) & 0xFFFFFF);
}

TEST(Edit, LabeledEditsLineUpAndTakeARightControl) {
  QWidget column;
  TTavikLabeledEdit x(&column), tolerance(&column);
  x.SetCaption("X");
  tolerance.SetCaption("Tolerance");
  EXPECT_LT(x.LabelPanel->width(), tolerance.LabelPanel->width());
  x.SetLabelMeasureText("Tolerance");
  tolerance.SetLabelMeasureText("Tolerance");
  EXPECT_EQ(x.LabelPanel->width(), tolerance.LabelPanel->width());
  x.resize(300, x.sizeHint().height());
  column.show();
  QApplication::processEvents();
  EXPECT_EQ(x.Edit->x(), x.LabelPanel->width() + 5);
  const int fullWidth = x.Edit->width();

  QWidget* first = new QWidget;
  first->setFixedWidth(40);
  x.SetRightControl(first);
  QApplication::processEvents();
  EXPECT_EQ(first->parentWidget(), &x);
  EXPECT_EQ(x.Edit->x() + x.Edit->width() + 5, first->x());
  QWidget second;
  x.SetRightControl(&second);
  EXPECT_EQ(first->parentWidget(), nullptr);  // detached, not freed
  delete first;
  x.SetRightControl(nullptr);
  QApplication::processEvents();
  EXPECT_EQ(x.Edit->width(), fullWidth);
  second.setParent(nullptr);
}

}  // namespace
