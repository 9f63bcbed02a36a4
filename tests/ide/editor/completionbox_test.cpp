/*
 * Drives the completion list through a real editor widget with simulated keys, then checks the
 * rows, the caret's line and whether the list is showing. Each test loads a script with a bar
 * marking the caret, opens the list by typing a dot or by command, and filters or accepts from
 * there. Accepting changes the text at once, while reopening the list goes through the event
 * queue.
 */
#include "ide/editor/completionbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ide/controls/colors.h"
#include "ide/editor/codeinsight/codetools_setup.h"
#include "ide/editor/editor.h"
#include "tests/ide/editor/caret_text.h"

namespace {

using namespace codeinsight;

class CompletionBox : public ::testing::Test {
protected:
  void SetUp() override {
    CreateKeywordDictionary();
    // Set by hand, so the list may open without a symbol dump being loaded. Repeating it for each
    // test also undoes the one that lowers the flag.
    CodetoolsSetup = true;
    Editor.resize(600, 300);
    Editor.show();
    Box = Editor.CompletionBox;
  }
  // Text with "|" marking the caret.
  void Load(const std::string& Text) { LoadWithCaret(Editor, Text); }
  // Row order is part of what is checked, so the names are taken in list order.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < Box->ItemCount(); ++i) rows.push_back(Box->GetDecl(i)->Name());
    return rows;
  }
  bool Visible() const { return Box->Form()->isVisible(); }
  std::string CaretLineText() const { return Editor.LineText(Editor.CaretLine()); }

  TTavikEditor Editor;
  TTavikCompletionBox* Box = nullptr;
};

// Beta is declared before Alpha so that sorting by name is visible. Alpha has the type TRec
// itself, which gives a second dot something to list, and Gamma is a method declared outside the
// record.
const char* const Script =
    "type TRec = record Beta: Int32; Alpha: TRec; end;\n"
    "function TRec.Gamma(X: Int32): Int32; external;\n"
    "var R: TRec;\n"
    "begin\n"
    "  R|\n"
    "end.\n";

TEST_F(CompletionBox, DotOpensTheMembersAndTypingFiltersByWeight) {
  Load(Script);
  QTest::keyClick(&Editor, '.');
  ASSERT_TRUE(Visible());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));  // by name while nothing is typed
  QTest::keyClick(&Editor, 'a');
  EXPECT_EQ(CaretLineText(), "  R.a");
  EXPECT_EQ(Box->Form()->CurrentString(), "a");
  // The lowest weight comes first, so Gamma at 280 passes Beta at 475 once a is typed, although
  // Beta precedes it by name.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", "Gamma", "Beta"}));  // 180, 280, 475
  QTest::keyClick(&Editor, Qt::Key_Down);
  // Positions count from 0, so one step down selects the second row.
  EXPECT_EQ(Box->Form()->Position(), 1);
  QTest::keyClick(&Editor, Qt::Key_Backspace);
  EXPECT_EQ(CaretLineText(), "  R.");
  EXPECT_EQ(Rows().size(), 3u);
  QTest::keyClick(&Editor, Qt::Key_Escape);
  EXPECT_FALSE(Visible());
  EXPECT_EQ(CaretLineText(), "  R.");
}

TEST_F(CompletionBox, AcceptingInsertsAndQueuesTheFollowUp) {
  const struct {
    Qt::Key Key;
    const char* Line;
    bool Reopens;
  } cases[] = {
      {Qt::Key_Return, "  R.Alpha", false},
      {Qt::Key_ParenLeft, "  R.Alpha(", false},
      {Qt::Key_Period, "  R.Alpha.", true},
      {Qt::Key_Space, "  R.Alpha ", false},
      {Qt::Key_Comma, "  R.Alpha,", false},
  };
  for (const auto& c : cases) {
    Load(Script);
    QTest::keyClick(&Editor, '.');
    QTest::keyClicks(&Editor, "al");
    ASSERT_TRUE(Visible());
    QTest::keyClick(&Editor, c.Key);
    EXPECT_EQ(CaretLineText(), c.Line);
    EXPECT_FALSE(Visible());
    // The follow-up is only queued when the key is handled: the list is closed just before this
    // call, and after it only the dot has opened it again.
    QApplication::processEvents();
    EXPECT_EQ(Visible(), c.Reopens) << c.Line;
    // Closes the reopened list, so that the next case starts without one.
    if (Visible()) QTest::keyClick(&Editor, Qt::Key_Escape);
  }
  // Typed in another case and complete: the text stays as typed.
  Load(Script);
  QTest::keyClick(&Editor, '.');
  QTest::keyClicks(&Editor, "ALPHA");
  QTest::keyClick(&Editor, Qt::Key_Return);
  // The typed word already equals the entry apart from case, so accepting does not replace it with
  // Alpha.
  EXPECT_EQ(CaretLineText(), "  R.ALPHA");
}

TEST_F(CompletionBox, ConstructBecomesNew) {
  const char* const script =
      "type TObj = object X: Int32; end;\n"
      "function TObj.Construct: TObj; static; external;\n"
      "begin\n"
      "  o := |\n"
      "end.\n";
  // Both spellings must end with exactly one new: it is added in front of TObj when absent and not
  // repeated when present, and the dot and the typed Con disappear.
  for (const char* typed : {"TObj", "new TObj"}) {
    Load(script);
    QTest::keyClicks(&Editor, typed);
    QTest::keyClick(&Editor, '.');
    ASSERT_TRUE(Visible()) << typed;
    QTest::keyClicks(&Editor, "Con");
    QTest::keyClick(&Editor, Qt::Key_Return);
    EXPECT_EQ(CaretLineText(), "  o := new TObj") << typed;
  }
}

TEST_F(CompletionBox, TheMatchIsUnderlinedTwice) {
  Load(Script);
  QTest::keyClick(&Editor, '.');
  QTest::keyClicks(&Editor, "al");
  ASSERT_TRUE(Visible());
  auto& form = static_cast<TTavikCompletionBox_Form&>(*Box->Form());
  const QImage image = form.grab().toImage();
  // The text column starts after the border and the kind column, and the first row lies directly
  // below the border. The underline is two pixels high: the upper one in the text colour, the
  // lower one blended half with the background.
  const int left = form.DrawBorderWidth() + form.KindColumnWidth;  // "Alpha" starts with the match
  const int y = form.DrawBorderWidth() + form.FontHeight() - 4;
  EXPECT_EQ(image.pixelColor(left + 2, y), ToQColor(form.TextColor));
  EXPECT_EQ(image.pixelColor(left + 2, y + 1), ToQColor(BlendHalf(form.BackgroundColor(), form.TextColor)));
  // The border is the list background.
  EXPECT_EQ(image.pixelColor(1, 1), ToQColor(form.DrawBorderColor));
  QTest::keyClick(&Editor, Qt::Key_Escape);
}

TEST_F(CompletionBox, NoListInCommentsNorBeforeSetup) {
  // R is declared with a member, so the comment around the caret is what keeps the list shut.
  Load("// R|\nvar R: record A: Int32; end;");
  QTest::keyClick(&Editor, '.');
  EXPECT_FALSE(Visible());
  CodetoolsSetup = false;
  Load(Script);
  QTest::keyClick(&Editor, '.');
  EXPECT_FALSE(Visible());
  // The dot is still typed when no list opens.
  EXPECT_EQ(CaretLineText(), "  R.");
}

TEST_F(CompletionBox, GlobalsLocalsAndKeywordsWithoutADot) {
  Load("var Position, StrPos: Int32;\nprocedure P(Pos: Int32); begin\n  pos| end;\n");
  // No dot is involved: the command takes the word before the caret as the filter. The exact match
  // Pos, a parameter, comes first, then Position, which starts with it, and last StrPos, which
  // merely contains it.
  Editor.ExecuteCommand(ecCompletionBox);
  ASSERT_TRUE(Visible());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Pos", "Position", "StrPos"}));
  QTest::keyClick(&Editor, Qt::Key_Escape);
}

}  // namespace
