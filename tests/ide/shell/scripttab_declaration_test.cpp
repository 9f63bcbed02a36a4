// Find Declaration from a script tab, as the popup menu and a Ctrl+click
// ask for it: the word under the caret is looked up whole, wherever the
// caret stands in it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "core/settings.h"
#include "ide/editor/codeinsight/codetools_setup.h"
#include "ide/editor/editor.h"
#include "ide/editor/showdeclaration.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_tab.h"
#include "ide/widgets/gui_application.h"

namespace {

const char* const Script =
    "procedure Greet(Name: String);\n"
    "begin\n"
    "end;\n"
    "begin\n"
    "  Greet('x');\n"
    "end.\n";
// What the look-up selects: the routine's whole declaration.
const char* const Declaration = "procedure Greet(Name: String);\nbegin\nend;";

class ScriptTabDeclaration : public ::testing::Test {
protected:
  void SetUp() override {
    CreateTavikSettings();
    codeinsight::CreateKeywordDictionary();
    Tabs = new TTavikTabsForm(&Main);
    ShowDeclarationHost().CurrentTab = [] { return static_cast<TTavikEditorTab*>(TavikCurrentScriptTab()); };
    Tab = Tabs->AddTab();
    Main.resize(600, 400);
    Tabs->resize(600, 400);
    Main.show();
    Tab->Editor()->SetText(Script);
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    ShowDeclarationHost().CurrentTab = nullptr;
    // The tabs hold settings of their own: they go before the settings do.
    delete Tabs;
    FreeTavikSettings();
  }
  // The selection once the queued look-up has run.
  std::string Selected() {
    gui::RunAsyncCalls();
    return Tab->Editor()->selectedText().toStdString();
  }

  QWidget Main;
  TTavikTabsForm* Tabs = nullptr;
  TTavikScriptTab* Tab = nullptr;
};

TEST_F(ScriptTabDeclaration, TheWordAtTheCaretIsLookedUpWhole) {
  TTavikEditor* editor = Tab->Editor();
  // Line 5 reads "  Greet('x');": the caret before, inside and after the name.
  for (int column : {3, 4, 7, 8}) {
    editor->SetCaret(5, column);
    Tab->ShowDeclarationAtCaret();
    EXPECT_EQ(Selected(), Declaration) << column;
  }
}

TEST_F(ScriptTabDeclaration, CtrlClickOnANameGoesToItsDeclaration) {
  TTavikEditor* editor = Tab->Editor();
  editor->SetCaret(6, 1);
  const long greet = editor->Offset(5, 4);
  const QPoint at(int(editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, greet)) + 1,
                  int(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, greet)) +
                      editor->LineHeightPixels() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, editor->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::ControlModifier);
  QApplication::sendEvent(editor->viewport(), &press);
  EXPECT_EQ(Selected(), Declaration);
}

}  // namespace
