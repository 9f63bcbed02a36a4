/*
 * An editor is driven by keys, mouse and wheel events or direct Scintilla messages, and its text,
 * caret, indicators, scroll bars and drawn pixels are checked. Some effects arrive only with later
 * events, so the tests run the event loop before they look. Tests that need settings create them
 * first, keep their editors in an inner block so that these are gone before the settings are
 * freed, and put changed values back to their defaults. Lines and columns count from 1 and columns
 * count bytes, while Scintilla positions are byte offsets from 0. The last tests cover the plainer
 * memo control.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "core/settings.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_scrollbar.h"
#include "ide/editor/editor.h"
#include "ide/controls/component_treeview.h"
#include "ide/editor/editor_attributes.h"
#include "ide/editor/memo.h"
#include "ide/widgets/gui_application.h"
#include "tests/temp_dir.h"
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

struct TCaret {
  int Line, Column;
  bool operator==(const TCaret&) const = default;
};
TCaret CaretOf(const TTavikEditor& E) { return {E.CaretLine(), E.CaretColumn()}; }

// The two colours are laid out differently: a TColor has red in its lowest byte and blue in its
// third, so 0x0000FF is red. Each channel may differ by Tolerance, which leaves room for rounding
// when colours are blended.
bool Near(QRgb Pixel, TColor Expected, int Tolerance = 3) {
  return std::abs(qRed(Pixel) - int(Expected & 0xFF)) <= Tolerance &&
         std::abs(qGreen(Pixel) - int((Expected >> 8) & 0xFF)) <= Tolerance &&
         std::abs(qBlue(Pixel) - int((Expected >> 16) & 0xFF)) <= Tolerance;
}

TEST(Editor, TypingGoesThroughTheCommands) {
  TTavikEditor editor;
  editor.resize(400, 300);
  editor.show();
  QTest::keyClicks(&editor, "abc");
  EXPECT_EQ(editor.Text(), "abc");
  QTest::keyClick(&editor, Qt::Key_Left);
  QTest::keyClick(&editor, Qt::Key_Return);
  EXPECT_EQ(editor.Text(), "ab\nc");
  EXPECT_EQ(CaretOf(editor), (TCaret{2, 1}));
  // Multi-byte text arrives whole, and columns count bytes.
  editor.SetText("");
  // A key event with text but no key code carries both characters at once. The first is two bytes
  // in UTF-8, so three bytes precede the caret and it is at column 4.
  QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xC3\xA4x"));
  QCoreApplication::sendEvent(&editor, &typed);
  EXPECT_EQ(editor.Text(), "\xC3\xA4x");
  EXPECT_EQ(editor.CaretColumn(), 4);
}

// The column names the last character of the expression, and the search goes backwards from there
// over names, dots, "^" and balanced brackets. Blanks are passed inside brackets, as in "[i + 1]",
// and end the expression outside them. An opening bracket without its partner ends it too, so "(x"
// gives "x".
TEST(Editor, GetExpression) {
  TTavikEditor editor;
  editor.SetText("Foo(a).Bar[1]^.Baz;\nx := Self.Items[i + 1].Name\n(x\nFoo(a, b)");
  // The column comes before the line here, the other way round from SetCaret.
  const struct {
    int Column, Line;
    const char* Expected;
  } cases[] = {
      {3, 1, "Foo"},
      {1, 1, "F"},
      {6, 1, "Foo(a)"},
      {18, 1, "Foo(a).Bar[1]^.Baz"},
      {27, 2, "Self.Items[i + 1].Name"},
      {4, 2, ""},  // on ":=" after a blank: nothing before it belongs
      {2, 3, "x"},
      {9, 4, "Foo(a, b)"},
      {0, 1, ""},
      {20, 1, ""},  // past the line
      {1, 5, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(editor.GetExpression(c.Column, c.Line), c.Expected) << c.Column << "," << c.Line;
  // Unlike GetExpression, this takes in the rest of the word under the column: column 16 is the
  // "B" of "Baz", and column 2 the middle of "Foo".
  EXPECT_EQ(editor.GetExpressionAt(16, 1), "Foo(a).Bar[1]^.Baz");
  EXPECT_EQ(editor.GetExpressionAt(2, 1), "Foo");
}

TEST(Editor, CaretQueries) {
  TTavikEditor editor;
  editor.show();
  editor.SetText("ab  \ncd");
  editor.SetCaret(2, 1);
  // Five bytes precede the caret: "ab", two blanks and the line end. With true the white space is
  // not counted, which leaves 2.
  EXPECT_EQ(editor.GetCaretPos(false), 5);
  EXPECT_EQ(editor.GetCaretPos(true), 2);
  editor.SetCaret(1, 1);
  // One matching text of the list is enough, and case is ignored.
  EXPECT_TRUE(editor.IsTextAfterCaret({"x", "AB"}));
  EXPECT_FALSE(editor.IsTextAfterCaret({"abc"}));
  int moves = 0;
  // The address serves as the key under which the handler is removed again. The handler refers to
  // a local that is destroyed before the editor, so it must not stay registered.
  editor.AddCaretHandler(&moves, [&] { ++moves; });
  editor.SetCaret(2, 2);
  QCoreApplication::processEvents();
  // One move may be announced more than once, so just a lower bound is checked.
  EXPECT_GE(moves, 1);
  editor.RemoveCaretHandler(&moves);
  editor.OnGetFileName = [] { return std::string("/tmp/a.tavik"); };
  EXPECT_EQ(editor.GetFileName(), "/tmp/a.tavik");
}

TEST(Editor, FocusedLinesLastUntilTheTextChanges) {
  TTavikEditor editor;
  editor.resize(400, 300);
  editor.show();
  editor.SetText("one\ntwo\nthree\nfour");
  QCoreApplication::processEvents();
  const TColor background = editor.EditorColor(), mark = 0x0000FF;
  editor.FocusLine(2, 1, mark);
  editor.FocusLine(3, 2, 0x00FF00);
  EXPECT_EQ(editor.FocusedLineCount(), 2);
  EXPECT_EQ(editor.FocusedLineColor(2), mark);
  EXPECT_EQ(CaretOf(editor), (TCaret{3, 2}));
  // The mark is blended at alpha 128 over the whole line.
  const QImage shot = editor.viewport()->grab().toImage();
  const int y = editor.LinePixelTop(2) + editor.LineHeightPixels() / 2;
  // The pixel is 40 from the right edge, far beyond the short text, which shows that the mark
  // covers more than the characters.
  EXPECT_TRUE(Near(shot.pixel(shot.width() - 40, y), BlendHalf(background, mark)))
      << std::hex << shot.pixel(shot.width() - 40, y);
  EXPECT_TRUE(Near(shot.pixel(shot.width() - 40, editor.LinePixelTop(4) + 2), background));
  editor.SetCaret(1, 1);  // moving changes nothing
  EXPECT_EQ(editor.FocusedLineCount(), 2);
  int modified = 0;
  editor.OnModified = [&] { ++modified; };
  QTest::keyClicks(&editor, "x");
  // Typing one character reports one change, and that change drops both marks, not only the one on
  // the edited line.
  EXPECT_EQ(modified, 1);
  EXPECT_EQ(editor.FocusedLineCount(), 0);
  // This is the answer for a line without a mark.
  EXPECT_EQ(editor.FocusedLineColor(2), 0x1FFFFFFFu);
  // Free entries are taken again.
  editor.FocusLine(4, 1, mark);
  EXPECT_EQ(editor.FocusedLineColor(4), mark);
}

TEST(Editor, ReadOnlyNoticeShowsOnceForEdits) {
  TTavikEditor editor;
  editor.resize(400, 300);
  editor.show();
  editor.SetText("text");
  editor.setReadOnly(true);
  // Moving keys change nothing and are no reason for the notice; a typed letter is.
  QTest::keyClick(&editor, Qt::Key_Right);
  QTest::keyClick(&editor, Qt::Key_PageDown);
  EXPECT_EQ(editor.ReadOnlyNotice(), nullptr);
  QTest::keyClicks(&editor, "a");
  ASSERT_NE(editor.ReadOnlyNotice(), nullptr);
  EXPECT_TRUE(editor.ReadOnlyNotice()->isVisible());
  QTimer* timer = editor.ReadOnlyNoticeTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 3500);
  EXPECT_EQ(editor.Text(), "text");
  QTest::keyClick(&editor, Qt::Key_Backspace);
  EXPECT_EQ(editor.ReadOnlyNoticeTimer(), timer);  // the first showing counts
  const QImage notice = editor.ReadOnlyNotice()->grab().toImage();
  // The tolerance is 0 here, so the notice has to use exactly the colour that BlendHalf computes.
  EXPECT_TRUE(Near(notice.pixel(1, 1), BlendHalf(editor.EditorColor(), 0x000080), 0));
  // Fires the timer by hand, so the test does not wait the 3.5 seconds. The notice is hidden and
  // the timer is given up, which lets a later edit start over.
  QMetaObject::invokeMethod(timer, "timeout");
  EXPECT_FALSE(editor.ReadOnlyNotice()->isVisible());
  EXPECT_EQ(editor.ReadOnlyNoticeTimer(), nullptr);

  // The program's own text still goes in (a file reloaded into a read-only tab).
  editor.SetText("reloaded");
  EXPECT_EQ(editor.Text(), "reloaded");
  EXPECT_TRUE(editor.isReadOnly());
}

// The text has 100 short lines and a last one of 300 characters, so 101 lines. The vertical
// maximum adds nearly a page to that: with 10 lines in the window it would be 111. The horizontal
// maximum is the longest line plus one, 301.
TEST(Editor, ScrollBarsFollowTheView) {
  TTavikEditor editor;
  editor.resize(400, 200);
  editor.show();
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
  text += std::string(300, 'x');
  editor.SetText(text);
  QCoreApplication::processEvents();
  const int lines = editor.LinesInWindow();
  EXPECT_EQ(editor.VertScrollBar->Max(), 101 + 1 + lines - 1);  // past the end of the file
  EXPECT_EQ(editor.VertScrollBar->PageSize(), lines);
  EXPECT_EQ(editor.HorzScrollBar->Max(), 301);
  // Checked in both directions: moving the bar scrolls the view at once, while the bar follows a
  // scrolled view after the pending events have run.
  editor.VertScrollBar->SetPosition(40);
  EXPECT_EQ(editor.TopLine(), 40);
  editor.SetTopLine(10);
  QCoreApplication::processEvents();
  EXPECT_EQ(editor.VertScrollBar->Position(), 10);
  // Shift+wheel scrolls five columns.
  QWheelEvent down(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier,
                   Qt::NoScrollPhase, false);
  // One notch of the wheel is a delta of 120. The left column starts at 1, so one notch down gives
  // 6, and one up brings it back to 1.
  QCoreApplication::sendEvent(editor.viewport(), &down);
  EXPECT_EQ(editor.LeftColumn(), 6);
  QWheelEvent up(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ShiftModifier,
                 Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(editor.viewport(), &up);
  EXPECT_EQ(editor.LeftColumn(), 1);
}

// The first and last columns of the line numbers' ink in the margin as
// drawn: pixels other than the margin's colour, which the gap at its right
// edge shows.
std::pair<int, int> LineNumberInk(TTavikEditor& Editor) {
  QCoreApplication::processEvents();
  const QImage image = Editor.viewport()->grab().toImage();
  const int margin = Editor.marginWidth(0);
  const QRgb background = image.pixel(margin - 1, image.height() - 1);
  // Start values outside the margin, so the first ink pixel sets both. A margin without ink gives
  // a last column smaller than the first.
  int first = margin, last = -1;
  for (int y = 0; y < image.height(); y++)
    for (int x = 0; x < margin; x++)
      if (image.pixel(x, y) != background) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last};
}

// Every digit of the line numbers shows whole at every size the user
// zooms to, measured again on each change: the ink of 49990..50000 is as
// wide as in a margin with room to spare, and stays off the margin's left
// edge. The margin keeps room for every digit of the last line's number,
// and never less than five.
TEST(Editor, LineNumbersShowEveryDigitAtEveryZoom) {
  TTavikEditor editor;
  editor.resize(400, 300);
  editor.show();
  editor.SetText(std::string(49999, '\n'));  // 50,000 lines
  // Measures the ink in the margin as fitted, then in one 40 pixels wider. Digits cut off in the
  // fitted margin would make its ink narrower than in the wide one.
  const auto expectWhole = [&] {
    editor.SetTopLine(49990);
    const int fitted = editor.marginWidth(0);
    const auto [first, last] = LineNumberInk(editor);
    editor.setMarginWidth(0, fitted + 40);
    const auto [roomyFirst, roomyLast] = LineNumberInk(editor);
    // Puts the fitted width back, so the widened margin does not carry over into the next size.
    editor.setMarginWidth(0, fitted);
    EXPECT_EQ(last - first, roomyLast - roomyFirst);
    // Ink in column 0 would mean that the number touches the edge and may go on beyond it.
    EXPECT_GE(first, 1);
  };
  for (int zoom = -5; zoom <= 10; zoom++) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    editor.SendScintilla(QsciScintillaBase::SCI_SETZOOM, (unsigned long)zoom);
    expectWhole();
  }
  // Zoom adds to the font size, so it is reset before the second loop changes the size itself.
  editor.SendScintilla(QsciScintillaBase::SCI_SETZOOM, 0UL);
  const int size = editor.EditorFont().pointSize();
  // The lower bound keeps the size at 4 points or more when the default font is small.
  for (int points = std::max(4, size - 5); points <= size + 10; points++) {
    SCOPED_TRACE("points " + std::to_string(points));
    editor.SetEditorFontSize(points);
    expectWhole();
  }

  // Measured in the style the line numbers are drawn in, at the current font and zoom, so it can
  // be compared directly with the margin.
  const auto digitsWidth = [&](int Digits) {
    return int(editor.SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, (unsigned long)QsciScintillaBase::STYLE_LINENUMBER,
                                    std::string(size_t(Digits), '0').c_str()));
  };
  // The gap at the right edge is not room for digits and is taken off. The margin is adjusted
  // during event handling, so pending events run first.
  const auto margin = [&] {
    QCoreApplication::processEvents();
    return editor.marginWidth(0) - TTavikEditor::LineNumberGap;
  };
  editor.SetText(std::string(100000, '\n'));  // 100,001 lines
  EXPECT_GE(margin(), digitsWidth(6));
  editor.SetText("begin end.");
  EXPECT_GE(margin(), digitsWidth(5));
  EXPECT_LT(margin(), digitsWidth(6));
}

TEST(Editor, SettingsReachTheEditor) {
  CreateTavikSettings();
  {
    TTavikEditor editor(nullptr, 0);
    const QString family = editor.EditorFont().family();
    // A font that is not installed leaves the editor with the family it had.
    TavikSettings().Editor.FontName->SetValue(std::string("No Such Font Anywhere"));
    EXPECT_EQ(editor.EditorFont().family(), family);
    TavikSettings().Editor.FontSize->SetValue(int64_t(17));
    EXPECT_EQ(editor.EditorFont().pointSize(), 17);
    TavikSettings().Editor.RightMargin->SetValue(int64_t(60));
    EXPECT_EQ(editor.edgeColumn(), 60);
    TavikSettings().Editor.RightMarginVisible->SetValue(true);
    EXPECT_EQ(editor.edgeMode(), QsciScintilla::EdgeLine);
    QWidget popup;
    popup.show();
    // A completion popup is open while the font size changes; the change must close it, as the
    // next check shows.
    editor.CompletionPopup = &popup;
    TavikSettings().Editor.FontSize->SetValue(int64_t(12));
    EXPECT_FALSE(popup.isVisible());
    for (TTavikSetting* s : {(TTavikSetting*)TavikSettings().Editor.FontName, (TTavikSetting*)TavikSettings().Editor.FontSize,
                             (TTavikSetting*)TavikSettings().Editor.RightMargin,
                             (TTavikSetting*)TavikSettings().Editor.RightMarginVisible})
      s->SetDefault();
  }
  FreeTavikSettings();
}

TEST(Editor, SelectedWordsShowTheirOtherOccurrences) {
  TTavikEditor editor;
  editor.show();
  // By offset, the first count is at 0, the second at 9, recount at 20 with its inner "count" at
  // 22, and the two begins at 29 and 39.
  editor.SetText("count := count + 1; recount; begin end begin");
  auto marked = [&](long At) {
    return editor.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                (unsigned long)TTavikEditor::CaretSelectionIndicator, At) != 0;
  };
  editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 0UL, 5L);
  // The highlight is brought up to date while events are processed, not inside the call that sets
  // the selection.
  QCoreApplication::processEvents();
  EXPECT_TRUE(marked(9));    // the second count
  EXPECT_FALSE(marked(22));  // inside recount: whole words only
  editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 29UL, 34L);  // a keyword
  QCoreApplication::processEvents();
  EXPECT_FALSE(marked(9));
  EXPECT_FALSE(marked(40));
  editor.SetCaret(1, 1);  // no selection: no highlight
  QCoreApplication::processEvents();
  EXPECT_FALSE(marked(9));
}

TEST(Editor, CtrlWheelZoomReachesTheSetting) {
  CreateTavikSettings();
  {
    TTavikEditor editor, other;
    TavikSettings().Editor.FontSize->SetValue(int64_t(11));
    QWheelEvent zoom(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(editor.viewport(), &zoom);
    EXPECT_EQ(editor.EditorFont().pointSize(), 12);
    EXPECT_EQ(other.EditorFont().pointSize(), 11);  // the setting follows after the event
    // Runs the queued call that stores the new size in the setting, from where it reaches the
    // other editor.
    gui::RunAsyncCalls();
    EXPECT_EQ(TavikSettings().Editor.FontSize->AsInteger(), 12);
    EXPECT_EQ(other.EditorFont().pointSize(), 12);
    TavikSettings().Editor.FontSize->SetDefault();
  }
  FreeTavikSettings();
}

TEST(Editor, OnlyEditorsWithColorsReadTheColourFile) {
  const std::string file = (ProcessTempFolder() / "tavik_editor_colors_test.ini").string();
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before an editor reads it. The colour 255 is 0x0000FF, red in this layout.
  std::ofstream(file) << "[Editor.Background]\nForeground=255\n";
  CreateTavikSettings();
  {
    TTavikEditor plain(nullptr, 0), colored(nullptr, UseColors);
    const TColor before = plain.EditorColor();
    TavikSettings().Editor.CustomColors->SetValue(file);
    // The entry's foreground value becomes the editor's background colour.
    EXPECT_EQ(colored.EditorColor(), 0x0000FFu);
    EXPECT_EQ(plain.EditorColor(), before);
    EXPECT_EQ(FindKeyCommand(plain.Keystrokes, 67, ssCtrl), ecCopy);  // default bindings all the same
    TavikSettings().Editor.CustomColors->SetDefault();
  }
  FreeTavikSettings();
  std::filesystem::remove(file);
}

TEST(Editor, DropsFromTheTreeInsertTheSelectedNode) {
  TTavikTreeView tree;
  TTavikEditor editor;
  editor.resize(400, 200);
  editor.show();
  editor.SetText("x;\ny;");
  QCoreApplication::processEvents();
  TTavikTreeNode* node = tree.AddNode("WriteLn");
  tree.SetSelected(node);
  // Offset 3 is the "y" that starts the second line, so the dropped text goes in front of it.
  const QPoint at(int(editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, 3L)),
                  editor.LinePixelTop(2) + editor.LineHeightPixels() / 2);
  QWidget other;
  // A drop from a widget that is not the tree is refused and leaves the text alone.
  EXPECT_FALSE(editor.DropFrom(&other, at));
  EXPECT_TRUE(editor.DropFrom(tree.Tree, at));
  EXPECT_EQ(editor.Text(), "x;\nWriteLny;");
}

TEST(Editor, CtrlClickMovesTheCaretBeforeTheLink) {
  TTavikEditor editor;
  editor.resize(400, 200);
  editor.show();
  editor.SetText("x := Foo(1);");
  QCoreApplication::processEvents();
  std::string seen;
  // Reads the word at the caret inside the handler, which gives "Foo" only if the caret was moved
  // before the handler ran.
  editor.OnClickLink = [&] { seen = editor.WordAtCaret(); };
  // Offset 6 is the first "o" of "Foo", which is column 7. One pixel more puts the point inside
  // the character and not on its border.
  const QPoint at(int(editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, 6L)) + 1,
                  editor.LineHeightPixels() / 2);
  QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::ControlModifier, at);
  EXPECT_EQ(seen, "Foo");
  EXPECT_EQ(editor.CaretColumn(), 7);
}

TEST(Editor, CtrlHoverUnderlinesTheWordAsALink) {
  TTavikEditor editor;
  editor.resize(400, 200);
  editor.show();
  editor.SetText("x := Foo(1);");
  QCoreApplication::processEvents();
  const auto pointAt = [&](long pos) {
    return QPoint(int(editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos)) + 1,
                  editor.LineHeightPixels() / 2);
  };
  const auto move = [&](long pos, Qt::KeyboardModifiers keys) {
    const QPoint at = pointAt(pos);
    // Built by hand because the event needs a keyboard modifier, which QTest::mouseMove cannot
    // give it.
    QMouseEvent event(QEvent::MouseMove, at, editor.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, keys);
    QApplication::sendEvent(editor.viewport(), &event);
  };
  const auto underlined = [&](long pos) {
    return editor.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, (unsigned long)TTavikEditor::LinkIndicator,
                                pos) != 0;
  };
  // Without a handler there is nothing to follow, so nothing is offered.
  move(6, Qt::ControlModifier);
  EXPECT_EQ(editor.LinkStart(), -1);
  editor.OnClickLink = [] {};
  move(6, Qt::NoModifier);
  EXPECT_EQ(editor.LinkStart(), -1);
  move(6, Qt::ControlModifier);
  // The link covers "Foo" from offset 5 up to but not including 8, so 7 is underlined and 8 is
  // not.
  EXPECT_EQ(editor.LinkStart(), 5);
  EXPECT_EQ(editor.LinkEnd(), 8);
  for (long pos : {5L, 7L}) EXPECT_TRUE(underlined(pos)) << pos;
  for (long pos : {4L, 8L}) EXPECT_FALSE(underlined(pos)) << pos;
  EXPECT_EQ(editor.viewport()->cursor().shape(), Qt::PointingHandCursor);
  // The blank before the word is no link; releasing Ctrl ends the link.
  move(4, Qt::ControlModifier);
  EXPECT_EQ(editor.LinkStart(), -1);
  EXPECT_FALSE(underlined(5));
  move(0, Qt::ControlModifier);
  EXPECT_EQ(editor.LinkStart(), 0);
  QTest::keyRelease(&editor, Qt::Key_Control);
  EXPECT_EQ(editor.LinkStart(), -1);
  EXPECT_FALSE(underlined(0));
}

TEST(Memo, HasNoMarginsAndWraps) {
  // The second argument turns word wrap on. Wrapped lines never run past the right edge, so the
  // horizontal bar is hidden.
  TTavikMemo memo(nullptr, true);
  for (int margin = 0; margin < 5; ++margin) EXPECT_EQ(memo.marginWidth(margin), 0);
  EXPECT_EQ(memo.wrapMode(), QsciScintilla::WrapWord);
  EXPECT_TRUE(memo.HorzScrollBar->isHidden());
  TTavikMemo plain;
  EXPECT_EQ(plain.wrapMode(), QsciScintilla::WrapNone);
}

TEST(Memo, TheHorizontalRangeFollowsEveryChangeAtOnce) {
  TTavikMemo memo;
  memo.resize(300, 200);
  memo.show();
  memo.SetText("ab\ncd\n");
  // Changes the text through Scintilla, past SetText, so the scroll bar can only learn of it from
  // the change itself.
  auto insert = [&](int Offset, const char* Text) {
    memo.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, (unsigned long)Offset, Text);
  };
  auto erase = [&](int Offset, int Length) {
    memo.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, (unsigned long)Offset, long(Length));
  };
  // Each step is checked before any repaint: the bar never waits for one.
  const struct {
    std::function<void()> Change;
    int Longest;
  } steps[] = {
      {[] {}, 2},
      {[&] { insert(2, "wxyz"); }, 6},             // a line grows without a new line
      {[&] { insert(0, "1234567\nq"); }, 7},      // lines inserted above
      {[&] { erase(7, 1); }, 14},                 // a joined line is measured
      {[&] { erase(0, memo.Text().size()); }, 0},  // nothing left
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].Change();
    EXPECT_EQ(memo.HorzScrollBar->Max(), steps[i].Longest + 1) << "step " << i;
  }
}

}  // namespace
