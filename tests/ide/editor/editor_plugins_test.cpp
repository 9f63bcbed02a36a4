/*
 * Real key events are sent to an editor, and the text, caret and selection its plugins leave
 * behind are compared with what is expected. The fixture shows one editor for each test and fills
 * it from text in which "|" marks the caret. That editor is built before any settings exist, so
 * the test that switches completions on and off creates the settings and then an editor of its
 * own. Positions are lines and columns counted from 1, turned into byte offsets where Scintilla is
 * called directly.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/settings.h"
#include "ide/editor/editor.h"
#include "tests/ide/editor/caret_text.h"
#include "ide/editor/editor_plugins.h"

namespace {

// Holds both coordinates so that one comparison checks them together.
struct TCaret {
  int Line, Column;
  bool operator==(const TCaret&) const = default;
};
// Lets GoogleTest print a caret as "(2, 5)" in a failure instead of its raw bytes.
std::ostream& operator<<(std::ostream& O, const TCaret& C) { return O << "(" << C.Line << ", " << C.Column << ")"; }

class EditorPlugins : public ::testing::Test {
protected:
  void SetUp() override {
    Editor.resize(500, 300);
    Editor.show();
  }
  // Text with "|" marking the caret.
  void Load(const std::string& Text) { LoadWithCaret(Editor, Text); }
  TCaret Caret() const { return {Editor.CaretLine(), Editor.CaretColumn()}; }
  TTavikEditor Editor;
};

// The begin is indented by two blanks. The new line between gets two more, which puts the caret at
// column 5, and the end goes back under its begin.
TEST_F(EditorPlugins, EnterAfterBeginCompletesTheBlock) {
  Load("  begin|");
  QTest::keyClick(&Editor, Qt::Key_Return);
  EXPECT_EQ(Editor.Text(), "  begin\n    \n  end;");
  EXPECT_EQ(Caret(), (TCaret{2, 5}));
  // One undo step takes the whole block back.
  QTest::keyClick(&Editor, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Editor.Text(), "  begin");
}

TEST_F(EditorPlugins, EnterElsewhereIsAPlainLineBreak) {
  const struct {
    const char* Before;
    const char* After;
  } cases[] = {
      {"x := 'begin|';", "x := 'begin\n';"},                     // in a string
      {"// begin|", "// begin\n"},                               // in a comment
      {"begin|\nend;", "begin\n\nend;"},                          // an aligned end exists
      {"  begin|\n  end;", "  begin\n  \n  end;"},                // kept indentation
      {"beginner|", "beginner\n"},                               // not the word begin
      {"|begin", "\nbegin"},                                     // in front of a begin
  };
  for (const auto& c : cases) {
    // Reloading replaces the text and the caret, so no case depends on the one before it.
    Load(c.Before);
    QTest::keyClick(&Editor, Qt::Key_Return);
    EXPECT_EQ(Editor.Text(), c.After) << c.Before;
  }
  // An end that is indented differently belongs to another block.
  Load("begin\n  begin|\nend.");
  QTest::keyClick(&Editor, Qt::Key_Return);
  EXPECT_EQ(Editor.Text(), "begin\n  begin\n    \n  end;\nend.");
}

// An opening bracket brings its closer along and leaves the caret between the two: typing "(" at
// column 2 of "f;" gives "f();" with the caret at 3. When the closer is already there, or the
// caret is in a string, just the typed character goes in.
TEST_F(EditorPlugins, ClosersAreInsertedByTheirSettings) {
  CreateTavikSettings();
  {
    // Built after the settings, and destroyed at the end of the inner block, before they are
    // freed.
    TTavikEditor editor;
    TavikSettings().Editor.AutomaticallyCompleteParentheses->SetValue(true);
    TavikSettings().Editor.AutomaticallyCompleteIndex->SetValue(true);
    const struct {
      const char* Text;
      int Column;
      const char* Key;
      const char* After;
      int Caret;
    } cases[] = {
        {"f;", 2, "(", "f();", 3},
        {"f)", 2, "(", "f()", 3},  // in front of ")" only "(" goes in
        {"a;", 2, "[", "a[];", 3},
        {"a]", 2, "[", "a[]", 3},
        {"'s';", 3, "(", "'s(';", 4},  // inside a string
    };
    for (const auto& c : cases) {
      editor.SetText(c.Text);
      editor.SetCaret(1, c.Column);
      QTest::keyClicks(&editor, c.Key);
      EXPECT_EQ(editor.Text(), c.After) << c.Text;
      EXPECT_EQ(editor.CaretColumn(), c.Caret) << c.Text;
    }
    TavikSettings().Editor.AutomaticallyCompleteParentheses->SetDefault();
    TavikSettings().Editor.AutomaticallyCompleteIndex->SetDefault();
    // With this setting off, Enter after begin is a plain line break, the counterpart of the first
    // test.
    TavikSettings().Editor.AutomaticallyCompleteBegin->SetValue(false);
    editor.SetText("begin");
    editor.SetCaret(1, 6);
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.Text(), "begin\n");
    TavikSettings().Editor.AutomaticallyCompleteBegin->SetDefault();
  }
  FreeTavikSettings();
}

// The key removes "//" when every line of the selection has it and adds it otherwise. The slashes
// go in at the smallest indentation of the lines: for indents of 2 and 4 that is column 3 in both,
// so the second line keeps its extra blanks behind them and removing them restores the text
// exactly.
TEST_F(EditorPlugins, CommentToggle) {
  const struct {
    const char* Before;
    int SelFrom[2], SelTo[2];  // {0, 0}: no selection
    const char* After;
  } cases[] = {
      {"  a;\n    b;", {1, 1}, {2, 3}, "  //a;\n  //  b;"},
      {"  //a;\n  //  b;", {1, 1}, {2, 3}, "  a;\n    b;"},
      {"//a;\nb;", {1, 1}, {2, 2}, "////a;\n//b;"},         // mixed: every line gets "//"
      {"//a;\n\n//b;", {1, 1}, {3, 2}, "////a;\n//\n////b;"},  // a blank line is not commented
      {"a;\nb;\nc;", {1, 1}, {3, 1}, "//a;\n//b;\nc;"},     // ends in column 1: that line stays
      {"  x := 1;", {0, 0}, {0, 0}, "  //x := 1;"},
  };
  for (const auto& c : cases) {
    Editor.SetText(c.Before);
    if (c.SelFrom[0] == 0) {
      Editor.SetCaret(1, 5);
    } else {
      Editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, (unsigned long)Editor.Offset(c.SelFrom[0], c.SelFrom[1]),
                           long(Editor.Offset(c.SelTo[0], c.SelTo[1])));
    }
    QTest::keyClick(&Editor, Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(Editor.Text(), c.After) << c.Before;
  }
  // Caret and selection move with their text.
  Editor.SetText("  a;\n  b;");
  Editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, (unsigned long)Editor.Offset(1, 3), long(Editor.Offset(2, 4)));
  QTest::keyClick(&Editor, Qt::Key_Slash, Qt::ControlModifier);
  int l1, c1, l2, c2;
  Editor.SelectionBounds(l1, c1, l2, c2);
  EXPECT_EQ((std::vector<int>{l1, c1, l2, c2}), (std::vector<int>{1, 5, 2, 6}));
  QTest::keyClick(&Editor, Qt::Key_Slash, Qt::ControlModifier);
  Editor.SelectionBounds(l1, c1, l2, c2);
  EXPECT_EQ(Editor.Text(), "  a;\n  b;");
  EXPECT_EQ((std::vector<int>{l1, c1, l2, c2}), (std::vector<int>{1, 3, 2, 4}));
  // Column mode comments each line at the block's left edge.
  Editor.SetText("ab\nab\nab");
  // The block runs from column 2 to 3 over the first two lines. Its left edge is column 2, so "//"
  // lands between "a" and "b", and the third line is outside the block.
  Editor.SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONANCHOR, (unsigned long)Editor.Offset(1, 2));
  Editor.SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONCARET, (unsigned long)Editor.Offset(2, 3));
  QTest::keyClick(&Editor, Qt::Key_Slash, Qt::ControlModifier);
  EXPECT_EQ(Editor.Text(), "a//b\na//b\nab");
  // Read-only: nothing.
  Editor.setReadOnly(true);
  QTest::keyClick(&Editor, Qt::Key_Slash, Qt::ControlModifier);
  EXPECT_EQ(Editor.Text(), "a//b\na//b\nab");
}

TEST_F(EditorPlugins, EscapeClearsExtraCaretsOnly) {
  Editor.SetText("one\ntwo\nthree");
  auto* carets = Editor.Plugin<TTavikEditorPlugin_MultiCaret>();
  ASSERT_NE(carets, nullptr);
  // With one caret Escape is not the editor's: it goes on to the parent.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
  QCoreApplication::sendEvent(&Editor, &escape);
  EXPECT_FALSE(escape.isAccepted());
  // A selection over lines turns into a caret at each line's end.
  Editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 0UL, long(Editor.Offset(3, 2)));
  carets->CaretsAtSelectedLineEnds();
  EXPECT_EQ(carets->CaretCount(), 3);
  // One key press is inserted at all three carets.
  QTest::keyClicks(&Editor, "!");
  EXPECT_EQ(Editor.Text(), "one!\ntwo!\nthree!");
  QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
  QCoreApplication::sendEvent(&Editor, &again);
  // This time Escape had something to do, so the editor keeps the event; the extra carets go and
  // one stays.
  EXPECT_TRUE(again.isAccepted());
  EXPECT_EQ(carets->CaretCount(), 1);
}

}  // namespace
