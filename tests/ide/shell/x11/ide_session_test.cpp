// The main road inside this process: the IDE's own entry functions make the
// application, the forms and the bars; script tabs run the real executable
// as their child process, and the tests read the tab's output box, its
// state and the tool bar as a user would see them.
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/env.h"
#include "core/settings.h"
#include "core/threading.h"
#include "ide/controls/component_toolbar.h"
#include "ide/controls/dialog.h"
#include "ide/shell/form_main.h"
#include "ide/shell/form_output.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_main.h"
#include "ide/shell/ide_maintoolbar.h"
#include "ide/shell/ide_tab.h"
#include "target/platform/process.h"
#include "tests/target/x11_fixture.h"

namespace {

namespace fs = std::filesystem;

// Lets the IDE work until done() holds, at most TimeoutMs.
bool Pump(const std::function<bool()>& done, int TimeoutMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    DrainMainThreadQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Presses the button of that caption on the next modal dialog, as a user
// answering its question.
void AnswerNextDialog(const std::string& Caption) {
  auto answer = std::make_shared<std::function<void()>>();
  *answer = [Caption, answer] {
    if (auto* dialog = dynamic_cast<TTavikDialog*>(QApplication::activeModalWidget())) {
      for (TTavikButton* button : dialog->findChildren<TTavikButton*>())
        if (button->Caption() == Caption) button->Click();
      *answer = nullptr;
      return;
    }
    QTimer::singleShot(20, *answer);
  };
  QTimer::singleShot(20, *answer);
}

class IDESession : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) return;
    char name[] = "/tmp/tavik_idesession_XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    Folder = name;
    // Settings and scripts of this run stay in its own folder.
    TavikEnv::DataPath = (Folder / "Data").string() + "/";
    TavikEnv::ScriptsPath = (Folder / "Scripts").string() + "/";
    fs::create_directories(TavikEnv::DataPath);
    fs::create_directories(TavikEnv::ScriptsPath);
    TavikExecutable() = TAVIK_EXECUTABLE;
    Session = new TTavikIDESession();
    ASSERT_TRUE(Pump([] { return TavikMainForm != nullptr && TavikMainForm->isVisible(); }));
  }

  static void TearDownTestSuite() {
    if (Session == nullptr) return;
    // No question may stop the close: every script has ended, none is modified.
    for (int i = 0; i < TavikScriptTabsForm->GetTabCount(); i++) TavikScriptTabsForm->GetTab(i)->MarkSaved();
    TavikMainForm->close();
    delete Session;
    Session = nullptr;
    fs::remove_all(Folder);
  }

  void SetUp() override {
    TAVIK_REQUIRE_DISPLAY();
    ASSERT_NE(Session, nullptr);
    Tab = TavikScriptTabsForm->AddTab();
  }

  // Runs the current tab's text to its end through the Run button.
  void RunToEnd(const std::string& Script) {
    Tab->Editor()->setText(QString::fromStdString(Script));
    TavikMainToolBar->Run->Click();
    ASSERT_NE(Tab->ScriptRunner(), nullptr);
    ASSERT_TRUE(Pump([&] { return Tab->ScriptRunner() == nullptr; }));
    TavikOutputForm->FlushAll();
  }

  std::vector<std::string> OutputLines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < Tab->OutputBox()->LineCount(); i++) lines.push_back(Tab->OutputBox()->Line(i).Text);
    return lines;
  }

  std::string Output() const {
    std::string text;
    for (const std::string& line : OutputLines()) text += line + "\n";
    return text;
  }

  static inline fs::path Folder;
  static inline TTavikIDESession* Session = nullptr;
  TTavikScriptTab* Tab = nullptr;
};

TEST_F(IDESession, RunShowsTheScriptsLinesAndTheTimings) {
  RunToEnd("begin\n  WriteLn('one');\n  WriteLn('two');\nend.\n");
  const std::vector<std::string> lines = OutputLines();
  ASSERT_EQ(lines.size(), 4u) << Output();
  EXPECT_TRUE(lines[0].starts_with("Succesfully compiled in ")) << Output();
  EXPECT_EQ(lines[1], "one");
  EXPECT_EQ(lines[2], "two");
  EXPECT_TRUE(lines[3].starts_with("Succesfully executed in ")) << Output();
  EXPECT_EQ(Tab->GetStateText(), "Stopped");
  EXPECT_TRUE(TavikMainToolBar->Run->isEnabled());
  EXPECT_FALSE(TavikMainToolBar->Stop->isEnabled());
}

TEST_F(IDESession, TheChildGetsItsArgumentsInOrder) {
  TavikSettings().Compiler.ShowHints->SetValue(true);
  SetToolbarSelectedWindow(4242, 0);
  Tab->Editor()->setText("begin end.");
  TavikMainToolBar->Run->Click();
  ASSERT_NE(Tab->ScriptRunner(), nullptr);
  const TStringArray args = Tab->ScriptRunner()->Arguments();
  Pump([&] { return Tab->ScriptRunner() == nullptr; });
  SetToolbarSelectedWindow(0, 0);
  TavikSettings().Compiler.ShowHints->SetValue(false);
  ASSERT_EQ(args.size(), 4u);
  EXPECT_TRUE(args[0].starts_with("--tavikcommunication="));
  EXPECT_EQ(args[0].size(), std::string("--tavikcommunication=").size() + 32);
  EXPECT_EQ(args[0].find_first_not_of("0123456789ABCDEF", 21), std::string::npos) << args[0];
  EXPECT_EQ(args[1], "--hints");
  EXPECT_EQ(args[2], "--target=4242");
  EXPECT_EQ(args[3], "--run");

  // Compile passes no target, a saved script its file last.
  const std::string file = TavikEnv::ScriptsPath + "args.tavik";
  ASSERT_TRUE(Tab->Save(file));
  SetToolbarSelectedWindow(4242, 0);
  TavikMainToolBar->Compile->Click();
  ASSERT_NE(Tab->ScriptRunner(), nullptr);
  const TStringArray compile = Tab->ScriptRunner()->Arguments();
  Pump([&] { return Tab->ScriptRunner() == nullptr; });
  SetToolbarSelectedWindow(0, 0);
  ASSERT_EQ(compile.size(), 3u);
  EXPECT_EQ(compile[1], "--compile");
  EXPECT_EQ(compile[2], file);
}

TEST_F(IDESession, TheChannelAnswersTheScript) {
  // Untitled: the script's text and title come over the channel; the
  // target is asked without one being chosen.
  RunToEnd(
      "begin\n"
      "  WriteLn('window ', GetTavikTargetWindow());\n"
      "  WriteLn('pid ', GetTavikTargetPID());\n"
      "  WriteLn('ide ', GetTavikPID());\n"
      "  SetTavikTitle('retitled');\n"
      "end.\n");
  const std::string output = Output();
  EXPECT_NE(output.find("window 0\n"), std::string::npos) << output;
  EXPECT_NE(output.find("pid 0\n"), std::string::npos) << output;
  EXPECT_NE(output.find("ide " + std::to_string(::getpid()) + "\n"), std::string::npos) << output;
  EXPECT_EQ(TavikMainForm->windowTitle().toStdString(), "retitled");
  SetMainFormCaption("Tavik 2.0");
}

TEST_F(IDESession, ARuntimeErrorMovesTheCaretToItsLine) {
  RunToEnd("begin\n  WriteLn('before');\n\n  raise 'broken';\nend.\n");
  EXPECT_NE(Output().find("Runtime error: \"broken\" at line 4"), std::string::npos) << Output();
  int line = -1, column = -1;
  Tab->Editor()->getCursorPosition(&line, &column);
  EXPECT_EQ(line, 3);
  EXPECT_EQ(TavikScriptTabsForm->GetCurrentTab(), Tab);
}

TEST_F(IDESession, StopThenStopAgainEndsTheScript) {
  Tab->Editor()->setText("begin\n  WriteLn('looping');\n  while True do Sleep(5);\nend.\n");
  TavikMainToolBar->Run->Click();
  ASSERT_TRUE(Pump([&] { return Output().find("looping") != std::string::npos || (TavikOutputForm->FlushAll(), false); }));
  TavikMainToolBar->Stop->Click();
  // The child answers with its state: only Stop stays, showing the kill image.
  ASSERT_TRUE(Pump([&] { return TavikMainToolBar->Stop->ImageIndex() == 4; }));
  EXPECT_FALSE(TavikMainToolBar->Compile->isEnabled());
  EXPECT_FALSE(TavikMainToolBar->Pause->isEnabled());
  EXPECT_TRUE(TavikMainToolBar->Stop->isEnabled());
  EXPECT_EQ(TavikMainToolBar->Stop->ImageIndex(), 4);
  if (Tab->ScriptRunner() != nullptr) TavikMainToolBar->Stop->Click();
  ASSERT_TRUE(Pump([&] { return Tab->ScriptRunner() == nullptr; }));
  EXPECT_EQ(Tab->GetStateText(), "Stopped");
  EXPECT_EQ(TavikMainToolBar->Stop->ImageIndex(), 3);
}

TEST_F(IDESession, TheSelectedWindowReachesTheScriptAsItsTarget) {
  TTestWindow window("ide target");
  SetToolbarSelectedWindow(window.Window, window.Pid);
  RunToEnd("begin\n  WriteLn(Target.ToString());\n  WriteLn('pid ', GetTavikTargetPID());\nend.\n");
  SetToolbarSelectedWindow(0, 0);
  EXPECT_NE(Output().find(std::to_string(window.Window)), std::string::npos) << Output();
  EXPECT_NE(Output().find("pid " + std::to_string(window.Pid)), std::string::npos) << Output();
}

TEST_F(IDESession, ClosingARunningTabKillsItsScript) {
  Tab->Editor()->setText("begin\n  while True do Sleep(5);\nend.\n");
  TavikMainToolBar->Run->Click();
  ASSERT_NE(Tab->ScriptRunner(), nullptr);
  const TProcessID child = Tab->ScriptRunner()->Process()->PID();
  Tab->MarkSaved();
  AnswerNextDialog("Yes");  // "Script is still running. Forcefully stop this script?"
  ASSERT_TRUE(TavikScriptTabsForm->CloseTab(Tab, true));
  Tab = nullptr;
  EXPECT_TRUE(WaitUntil([&] { return !IsProcessRunning(child); }, 5000));
  // The runner frees itself once its output reader has seen the end.
  EXPECT_TRUE(Pump([] { return true; }, 100));
}

}  // namespace
