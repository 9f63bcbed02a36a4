/*
 * Looks up expressions in a script and checks the ways an answer is given: a modal chooser for
 * several overloads, output lines for a declaration inside Tavik, and a selection in the editor
 * for one in the open script. The fixture plays the IDE's part by giving the global host a tab and
 * catching output lines in a list. FindDeclaration gets the script as text, so only the selection
 * test also fills the editor.
 */
#include "ide/editor/showdeclaration.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

#include "core/base.h"
#include "ide/editor/codeinsight/codeinsight.h"
#include "ide/editor/codeinsight/codetools_setup.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_tab.h"
#include "target/platform/process.h"

namespace {

using namespace codeinsight;

// Minimal tab that hands out an editor owned by the fixture; Editor must be set before the host
// asks for it.
class TTestTab : public TTavikEditorTab {
public:
  TTavikEditor* GetEditor() const override { return Editor; }
  std::string GetFileName() const override { return ""; }
  void ShowDeclarationAtCaret() override {}
  void MakeCurrent() override {}
  void MarkSaved() override {}
  TTavikEditor* Editor = nullptr;
};

class ShowDeclaration : public ::testing::Test {
protected:
  void SetUp() override {
    CreateKeywordDictionary();
    Tab.Editor = &Editor;
    ShowDeclarationHost().CurrentTab = [this] { return &Tab; };
    OutputLineHook = [this](const std::string& Line) { Output.push_back(Line); };
  }
  // Both hooks are global and capture this fixture, so they must be cleared before it is
  // destroyed, or a later lookup would call into a dead object.
  void TearDown() override {
    ShowDeclarationHost().CurrentTab = nullptr;
    OutputLineHook = nullptr;
  }
  // Rows of the chooser Find opens (closed again at once).
  std::vector<std::string> ChooserRows(const std::string& Script, const std::string& Expression) {
    std::vector<std::string> rows;
    // Queued before the lookup because the chooser is modal: FindDeclaration does not return until
    // it closes, so the timer fires inside its event loop, copies the rows and rejects it.
    QTimer::singleShot(0, [&] {
      auto* form = dynamic_cast<TShowDeclarationForm*>(QApplication::activeModalWidget());
      if (!form) return;
      EXPECT_EQ(form->windowTitle().toStdString(), "Open Declaration");
      for (int i = 0; i < form->List()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = form->List()->topLevelItem(i);
        rows.push_back(item->text(1).toStdString() + "|" + item->text(2).toStdString() + "|" + item->text(3).toStdString());
      }
      form->reject();
    });
    FindDeclaration(Script, "", -1, Expression);
    return rows;
  }
  std::string Text(const std::string& Script) const { return Script; }

  TTavikEditor Editor;
  TTestTab Tab;
  std::vector<std::string> Output;
};

const char* const Script =
    "type TPoint = record X: Int32; end;\n"
    "type TPointArray = array of TPoint;\n"
    "var Arr: TPointArray; Anonymous: array of TPoint;\n"
    "procedure Foo(A: Int32); overload; external;\n"
    "procedure Foo(A, B: Int32); overload; external;\n"
    "procedure Foo(S: String); overload; external;\n"
    "var Counter: Int32;\n";

TEST_F(ShowDeclaration, OverloadsOpenTheChooser) {
  EXPECT_EQ(ChooserRows(Script, "Foo"), (std::vector<std::string>{"procedure Foo(A: Int32)|4|",
                                                                  "procedure Foo(A, B: Int32)|5|",
                                                                  "procedure Foo(S: String)|6|"}));
  for (const char* sort : {"Arr.Sort", "Anonymous.Sort"}) {
    const std::vector<std::string> sorts = ChooserRows(Script, sort);
    ASSERT_EQ(sorts.size(), 3u) << sort;
    // Compares from the first bar on, leaving the header text unchecked; 24 is the line within
    // ArrayHelpers.
    EXPECT_EQ(sorts[0].substr(sorts[0].find('|')), "|24|ArrayHelpers") << sort;
  }
}

TEST_F(ShowDeclaration, InternalDeclarationsAreReported) {
  FindDeclaration(Script, "", -1, "Anonymous.Reverse");
  EXPECT_EQ(Output, (std::vector<std::string>{EncodeOutputLineFlags(16) + "Declared internally in Tavik: ArrayHelpers",
                                              EncodeOutputLineFlags(16) + "procedure array.Reverse"}));
  Output.clear();
  ShowInternalDeclaration("procedure WriteLn", "Base");
  EXPECT_EQ(Output, (std::vector<std::string>{EncodeOutputLineFlags(16) + "Declared internally in Tavik: Base",
                                              EncodeOutputLineFlags(16) + "Declaration: procedure WriteLn"}));
}

TEST_F(ShowDeclaration, AVariableOfTheUnsavedScriptIsSelected) {
  Editor.SetText(Script);
  FindDeclaration(Script, "", -1, "Counter");
  const std::string selected = Editor.selectedText().toStdString();
  EXPECT_EQ(selected, "Counter");
  EXPECT_TRUE(Output.empty());
}

TEST_F(ShowDeclaration, ALibraryRoutineIsDeclaredInItsSection) {
  const std::string savedExecutable = TavikExecutable();
  TavikExecutable() = TAVIK_EXECUTABLE;
  SetupCodeTools();
  CodetoolsSetup = true;
  // Put back before the checks, as the path is needed only while SetupCodeTools runs.
  TavikExecutable() = savedExecutable;
  // Drops anything the setup printed through the hook, as the comparison below takes the whole
  // list.
  Output.clear();
  FindDeclaration("begin\n  WriteLn('x');\nend.", "", -1, "WriteLn");
  EXPECT_EQ(Output, (std::vector<std::string>{EncodeOutputLineFlags(16) + "Declared internally in Tavik: Base",
                                              EncodeOutputLineFlags(16) + "procedure WriteLn(Args: Anything)"}));
}

}  // namespace
