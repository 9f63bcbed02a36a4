/*
 * Types into a shown editor and checks the parameter hint it pops up: which signatures are listed,
 * which parameter is current, when the hint goes away and how its frame is painted. A test loads a
 * script with a marked caret, opens the hint by typing a bracket or by running ecParamHint, then
 * reads the hint form's fields directly. Several tests share one block of declarations, so a
 * change there can alter what they expect.
 */
#include "ide/editor/paramhint.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"
#include "ide/editor/codeinsight/codetools_setup.h"
#include "ide/editor/editor.h"
#include "tests/ide/editor/caret_text.h"

namespace {

using namespace codeinsight;

class ParamHint : public ::testing::Test {
protected:
  void SetUp() override {
    CreateKeywordDictionary();
    CodetoolsSetup = true;
    Editor.resize(600, 300);
    Editor.show();
    Hint = Editor.ParamHint;
  }
  // Text with "|" marking the caret.
  void Load(const std::string& Text) { LoadWithCaret(Editor, Text); }
  bool Visible() const { return Hint->HintForm->isVisible(); }
  // Keeps the form's order, so the comparisons check the order of overloads too; the expected
  // headers carry no directives such as overload or external.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const TDeclaration* d : Hint->HintForm->Decls) lines.push_back(d->Header());
    return lines;
  }
  TTavikEditor Editor;
  TTavikParamHint* Hint = nullptr;
};

const char* const Declarations =
    "procedure Foo(A: Int32; B, C: String); overload; external;\n"
    "procedure Foo(X: Double); overload; external;\n"
    "type TObj = object V: Int32; end;\n"
    "function TObj.Construct(Size: Int32): TObj; static; external;\n"
    "type TRec = record F: Int32; end;\n"
    "procedure TRec.Move(DX, DY: Int32); external;\n"
    "type TCallback = procedure(Sender: Int32; Ok: Boolean);\n"
    "var R: TRec; Cb: TCallback;\n";

TEST_F(ParamHint, OverloadsFollowTheCaret) {
  Load(std::string(Declarations) + "begin\n  Foo|\nend.");
  QTest::keyClick(&Editor, '(');
  ASSERT_TRUE(Visible());
  EXPECT_EQ(Lines(), (std::vector<std::string>{"procedure Foo(A: Int32; B, C: String)", "procedure Foo(X: Double)"}));
  EXPECT_EQ(Hint->HintForm->ParameterIndex, 0);
  QTest::keyClicks(&Editor, "1, ");
  QApplication::processEvents();  // caret moves are reported when the editor updates
  EXPECT_EQ(Hint->HintForm->ParameterIndex, 1);
  // Closes this hint, so that the check after ecParamHint cannot pass on a popup left from the
  // typed bracket.
  QTest::keyClick(&Editor, Qt::Key_Escape);

  // Two commas stand at the call's own level, after 1 and after (2, 3), which gives index 2:
  // parameter C, as B and C count singly.
  Load(std::string(Declarations) + "begin\n  Foo(1, (2, 3), |\nend.");
  Editor.ExecuteCommand(ecParamHint);
  ASSERT_TRUE(Visible());
  EXPECT_EQ(Hint->HintForm->ParameterIndex, 2);  // the inner comma is not counted
  QTest::keyClicks(&Editor, "'x')");
  QApplication::processEvents();
  EXPECT_FALSE(Visible());  // the call's bracket closed before the caret
}

TEST_F(ParamHint, HidesWhenItsEditorLosesTheFocusOrIsHidden) {
  Load(std::string(Declarations) + "begin\n  Foo(|\nend.");
  Editor.ExecuteCommand(ecParamHint);
  ASSERT_TRUE(Visible());
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(&Editor, &out);
  EXPECT_FALSE(Visible());

  // A script tab left for another hides its editor.
  Editor.ExecuteCommand(ecParamHint);
  ASSERT_TRUE(Visible());
  Editor.hide();
  EXPECT_FALSE(Visible());
}

TEST_F(ParamHint, MethodsConstructorsAndMethodPointers) {
  // A method is found through its variable's type, new through the type's Construct, and a
  // procedure variable through its type, whose header has no name; o is not declared and need not
  // be.
  const struct {
    const char* call;
    std::vector<std::string> lines;
  } cases[] = {
      {"R.Move", {"procedure TRec.Move(DX, DY: Int32)"}},
      {"o := new TObj", {"function TObj.Construct(Size: Int32): TObj"}},
      {"Cb", {"procedure (Sender: Int32; Ok: Boolean)"}},
  };
  for (const auto& c : cases) {
    Load(std::string(Declarations) + "begin\n  " + c.call + "|\nend.");
    QTest::keyClick(&Editor, '(');
    ASSERT_TRUE(Visible()) << c.call;
    EXPECT_EQ(Lines(), c.lines) << c.call;
    QTest::keyClick(&Editor, Qt::Key_Escape);
    EXPECT_FALSE(Visible());
  }
}

TEST_F(ParamHint, PropertyIndexes) {
  Load("type TMap = record Count: Int32; end;\n"
       "property TMap.Value(Key: String): Int32; external;\n"
       "property TMap.Value(Key: String; Value: Int32); external;\n"
       "var M: TMap;\nbegin\n  M.Value|\nend.");
  QTest::keyClick(&Editor, '[');
  ASSERT_TRUE(Visible());
  EXPECT_TRUE(Hint->HintForm->IsIndexHint);
  // The getter pairs with the setter: listed once, through the setter.
  ASSERT_EQ(Hint->HintForm->Decls.size(), 1u);
  // The cast is unchecked and relies on the entry being a property; IsWrite tells the setter, with
  // its extra Value, from the getter.
  EXPECT_TRUE(static_cast<TDeclaration_Property*>(Hint->HintForm->Decls[0])->IsWrite());
  EXPECT_EQ(Hint->HintForm->ParameterIndex, 0);
}

// Here the bracket opens Bar's own parameter list, not a call, so nothing must pop up.
TEST_F(ParamHint, NotInItsOwnDeclaration) {
  Load("procedure Bar|; begin end;\nbegin end.");
  QTest::keyClick(&Editor, '(');
  EXPECT_FALSE(Visible());
}

TEST_F(ParamHint, TwoFramesAroundTheLines) {
  Load(std::string(Declarations) + "begin\n  Foo|\nend.");
  QTest::keyClick(&Editor, '(');
  ASSERT_TRUE(Visible());
  const QImage image = Hint->HintForm->grab().toImage();
  const TColor frame = TavikComponentTheme->ColorLine, background = TavikComponentTheme->ColorControl;
  EXPECT_EQ(image.pixelColor(0, 0), ToQColor(frame));
  EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), ToQColor(frame));
  EXPECT_EQ(image.pixelColor(1, 1), ToQColor(BlendHalf(background, frame)));
  // Just inside both one-pixel frames: in an image 20 high this is row 17, with rows 18 and 19
  // taken by the frames.
  EXPECT_EQ(image.pixelColor(2, image.height() - 3), ToQColor(background));
}

}  // namespace
