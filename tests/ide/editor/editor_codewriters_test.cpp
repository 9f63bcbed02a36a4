#include <gtest/gtest.h>

#include <QTest>

#include "core/settings.h"
#include "ide/editor/editor.h"
#include "ide/editor/codeinsight/paslexer.h"
#include "ide/editor/editor_codewriters.h"

namespace {

// The declaration parser's keyword table exists from the IDE's start-up on.
const bool KeywordsReady = [] {
  codeinsight::CreateKeywordDictionary();
  return true;
}();

const char* const Script =
    "procedure Outer(a: Int32);\n"
    "  procedure Inner(b: String);\n"
    "  begin\n"
    "    WriteLn(b);\n"
    "  end;\n"
    "begin\n"
    "  Inner('x');\n"
    "end;\n"
    "\n"
    "begin\n"
    "end.";

TEST(DocGenerator, DocumentsTheInnermostMethod) {
  TTavikEditor editor;
  std::string told;
  editor.Plugin<TTavikEditorPlugin_DocGenerator>()->Tell = [&](const std::string&, const std::string& Message) {
    told = Message;
  };
  editor.SetText(Script);
  editor.SetCaret(4, 6);  // inside Inner
  QTest::keyClick(&editor, Qt::Key_D, Qt::ControlModifier);
  const std::string text = editor.Text();
  EXPECT_EQ(text.substr(0, text.find("  begin")),
            "procedure Outer(a: Int32);\n  (*\nInner\n-----\n```\nprocedure Inner(b: String)\n```\n*)\n"
            "procedure Inner(b: String);\n");
  EXPECT_EQ(editor.CaretLine(), 2);
  EXPECT_EQ(editor.CaretColumn(), 3);
  EXPECT_EQ(told, "");
  // Outside every method nothing happens.
  editor.SetText(Script);
  editor.SetCaret(11, 2);
  QTest::keyClick(&editor, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(editor.Text(), Script);
}

TEST(DocGenerator, TheTemplateComesFromTheSetting) {
  CreateTavikSettings();
  {
    TTavikEditor editor;
    auto* doc = editor.Plugin<TTavikEditorPlugin_DocGenerator>();
    std::string told;
    doc->Tell = [&](const std::string& Title, const std::string& Message) { told = Title + ": " + Message; };
    editor.SetText(Script);
    editor.SetCaret(7, 3);
    TavikSettings().Editor.DocumentationComment->SetValue(std::string("// plain\n"));
    doc->InsertDocumentation();
    EXPECT_EQ(editor.Text().substr(0, 9), "// plain\n");
    editor.SetText(Script);
    editor.SetCaret(7, 3);
    TavikSettings().Editor.DocumentationComment->SetValue(std::string(""));
    doc->InsertDocumentation();
    EXPECT_EQ(editor.Text(), Script);
    TavikSettings().Editor.DocumentationComment->SetValue(std::string("%s %s %s %s"));
    editor.SetCaret(7, 3);
    doc->InsertDocumentation();
    EXPECT_EQ(told.rfind("Tavik: Insert documentation error: ", 0), 0u) << told;
    EXPECT_EQ(editor.Text(), Script);
    TavikSettings().Editor.DocumentationComment->SetDefault();
  }
  FreeTavikSettings();
}

TEST(CodeComplete, TurnsAMethodTypeIntoAMethod) {
  TTavikEditor editor;
  editor.SetText("type\n  TMyEvent = procedure(Sender: TObject; X: Int32) of object;\n\nTMyEvent\nbegin\nend.");
  editor.SetCaret(4, 5);
  QTest::keyClick(&editor, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(editor.Text(),
            "type\n  TMyEvent = procedure(Sender: TObject; X: Int32) of object;\n\n"
            "procedure MyEvent(Sender: TObject; X: Int32);\nbegin\n\nend;\n\nbegin\nend.");
  int l1, c1, l2, c2;
  editor.SelectionBounds(l1, c1, l2, c2);
  EXPECT_EQ((std::vector<int>{l1, c1, l2, c2}), (std::vector<int>{4, 11, 4, 18}));
  // A word that names no method type changes nothing.
  editor.SetText("x := Foo;");
  editor.SetCaret(1, 7);
  QTest::keyClick(&editor, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(editor.Text(), "x := Foo;");
}

}  // namespace
