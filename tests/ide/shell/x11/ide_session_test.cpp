// The main road inside this process: the IDE's own entry functions make the
// application, the forms and the bars; script tabs run the real executable
// as their child process, and the tests read the tab's output box, its
// state and the tool bar as a user would see them.
#include "ide/editor/editor.h"
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QLineEdit>
#include <QMenu>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QtTest/QTest>
#include <chrono>
#include <filesystem>
#include <optional>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "core/env.h"
#include "core/fs.h"
#include "core/ini.h"
#include "core/initializations.h"
#include "core/settings.h"
#include "core/threading.h"
#include "core/zip.h"
#include "tests/ide/pump_events.h"
#include "ide/controls/component_statusbar.h"
#include "ide/controls/component_toolbar.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_buttonpanel.h"
#include "ide/controls/component_edit.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_tabcontrol.h"
#include "ide/controls/component_tabstrip.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/dialog.h"
#include "ide/editor/simpleformatter.h"
#include "ide/editor/codeinsight/codeinsight.h"
#include "ide/shell/dockinghelpers.h"
#include "ide/shell/form_backups.h"
#include "ide/shell/form_findinfiles.h"
#include "ide/shell/form_functionlist.h"
#include "ide/shell/form_main.h"
#include "ide/shell/form_output.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_main.h"
#include "ide/shell/ide_mainstatusbar.h"
#include "ide/shell/ide_maintoolbar.h"
#include "ide/shell/ide_scriptcommunication.h"
#include "ide/ide_events.h"
#include "ide/shell/ide_tab.h"
#include "ide/shell/shell_slots.h"
#include "ide/shell/tools/debugimage.h"
#include "ide/editor/editor_findreplace.h"
#include "ide/editor/editor_popupmenu.h"
#include "ide/shell/tools/windowselector.h"
#include "ide/imageviewer/component_imagebox.h"
#include "ide/controls/component_scrollbar.h"
#include "target/platform/windowhandle.h"
#include "target/platform/process.h"
#include "tests/target/x11_fixture.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Presses the button of that caption on the next modal dialog, as a user
// answering its question; Message, when given, gets the question's text.
// As a caption: answer with Return, which presses the default button.
const std::string PressReturn = "<Return>";

void AnswerNextDialog(const std::string& Caption, std::string* Message = nullptr) {
  auto answer = std::make_shared<std::function<void()>>();
  *answer = [Caption, Message, answer] {
    if (auto* dialog = dynamic_cast<TTavikDialog*>(QApplication::activeModalWidget())) {
      if (Message != nullptr)
        for (QLabel* label : dialog->findChildren<QLabel*>())
          if (!label->text().isEmpty()) *Message = label->text().toStdString();
      if (Caption == PressReturn) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog, &press);
      }
      // The buttons have no meta-object of their own: findChildren<TTavikButton*> would match any widget.
      for (QWidget* child : dialog->findChildren<QWidget*>())
        if (auto* button = dynamic_cast<TTavikButton*>(child); button != nullptr && button->Caption() == Caption)
          button->Click();
      *answer = nullptr;
      return;
    }
    QTimer::singleShot(20, *answer);
  };
  QTimer::singleShot(20, *answer);
}

// Types the answer into the next input box and presses the button.
void AnswerNextInput(const std::string& Text, const std::string& Caption) {
  auto answer = std::make_shared<std::function<void()>>();
  *answer = [Text, Caption, answer] {
    if (auto* dialog = dynamic_cast<TTavikDialog*>(QApplication::activeModalWidget())) {
      dialog->Input()->SetText(Text);
      *answer = nullptr;
      AnswerNextDialog(Caption);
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
    Folder = Dir.emplace("tavik_idesession").Path;
    // Settings and scripts of this run stay in its own folder.
    TavikEnv::DataPath = (Folder / "Data").string() + "/";
    TavikEnv::ScriptsPath = (Folder / "Scripts").string() + "/";
    fs::create_directories(TavikEnv::DataPath);
    fs::create_directories(TavikEnv::ScriptsPath);
    // Random bytes for settings: the IDE starts with the defaults anyway.
    std::ofstream(TavikEnv::DataPath + "settings.ini") << std::string("\x01\x02 no settings\n[Gen", 19);
    PlantKeptCopies();
    TavikExecutable() = TAVIK_EXECUTABLE;
    Session = new TTavikIDESession();
    ASSERT_TRUE(Pump([] { return TavikMainForm != nullptr && TavikMainForm->isVisible(); }));
    // Stage 2 runs the executable for the declaration dump: the tests that
    // put another program in its place must not meet that run.
    ASSERT_TRUE(Pump([] { return !ThreadedInitMethodsRunning(); }));
    // Which output tab is in front once the IDE's own has shown its first
    // lines (the notices of the start).
    ASSERT_TRUE(Pump([] { return TavikOutputForm->TavikOutputBox->LineCount() > 0; }));
    OwnOutputInFront = TavikOutputForm->GetActiveOutputBox() == TavikOutputForm->TavikOutputBox;
  }

  static void TearDownTestSuite() {
    if (Session == nullptr) return;
    // No question may stop the close: every script has ended, none is modified.
    for (int i = 0; i < TavikScriptTabsForm->GetTabCount(); i++) TavikScriptTabsForm->GetTab(i)->MarkSaved();
    TavikMainForm->close();
    delete Session;
    Session = nullptr;
    Dir.reset();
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

  // What two saves stopped mid-way left in the temporary folder: the copy of
  // a file that lost its old bytes, and one of a file that still holds them.
  static void PlantKeptCopies() {
    TavikEnv::TempPath = TavikEnv::DataPath + "Temp/";
    fs::create_directories(TavikEnv::TempPath);
    const pid_t writer = fork();
    if (writer == 0) _exit(0);
    waitpid(writer, nullptr, 0);
    const std::string gone = std::to_string(writer);
    for (const auto& [file, now] : {std::pair{"cut.tavik", "the first new"}, std::pair{"whole.tavik", "old"}}) {
      const std::string path = (Folder / file).string();
      std::ofstream(path) << now;
      const std::string copy = TavikEnv::TempPath + "." + file + ".tavik-old-" + gone + "-1";
      std::ofstream(copy) << "old";
      std::ofstream(copy + ".file") << "3\n" << path;
      KeptCopies.push_back(copy);
    }
  }

  static inline std::optional<TTempDir> Dir;
  static inline fs::path Folder;
  static inline std::vector<std::string> KeptCopies;
  static inline bool OwnOutputInFront = false;
  static inline TTavikIDESession* Session = nullptr;
  TTavikScriptTab* Tab = nullptr;
};

TEST_F(IDESession, TheDefaultLayoutPutsTheOutputBelowTheEditor) {
  TTavikDockSite* output = TavikMainForm->Docking->Site("Output");
  ASSERT_NE(output, nullptr);
  EXPECT_TRUE(output->isVisible());
  EXPECT_FALSE(output->isFloating());
  EXPECT_FALSE(output->HeaderVisible());
  EXPECT_EQ(TavikMainForm->width(), 1200);
  EXPECT_EQ(TavikMainForm->height(), 850);
  // The separator above the output sits at 500.
  const int separator = TavikMainForm->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, TavikMainForm);
  EXPECT_EQ(separator, 6);
  // The first layout settles on the main loop after the window shows (the
  // window manager's configure events come first).
  const auto separatorTop = [&] { return output->geometry().top() - separator / 2; };
  Pump([&] { return std::abs(separatorTop() - 500) <= 2; }, 5000);
  EXPECT_NEAR(separatorTop(), 500, 2);
  EXPECT_EQ(TavikMainForm->centralWidget(), TavikScriptTabsForm);
}

// A damaged settings file is kept aside, and the IDE's own output tab
// says so once: what was ignored and where settings go.
TEST_F(IDESession, ADamagedSettingsFileIsReportedOnceInTheOutputTab) {
  TavikOutputForm->FlushAll();
  const std::string file = TavikEnv::DataPath + "settings.ini";
  const std::string notice = "Settings: \"" + file + "\" is damaged and was ignored; it is kept as \"" + file +
                             ".bad\". Settings will be saved to a new \"" + file + "\".";
  TTavikOutputBox* box = TavikOutputForm->TavikOutputBox;
  int shown = 0;
  for (int i = 0; i < box->LineCount(); i++) shown += box->Line(i).Text == notice;
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(fs::file_size(file + ".bad"), 19u);
  EXPECT_TRUE(TavikSettings().Notices.empty());
}

// The old content that a save stopped mid-way kept aside is named at the
// start, with its file, in the IDE's own output tab, which comes to the
// front for it; a copy whose file holds its bytes again is removed without
// a word.
TEST_F(IDESession, TheOldContentAStoppedSaveKeptIsNamedAtTheStart) {
  EXPECT_TRUE(OwnOutputInFront);
  TavikOutputForm->FlushAll();
  const std::string notice = "Tavik was stopped while it saved \"" + (Folder / "cut.tavik").string() +
                             "\": the file may be incomplete.\nIts content from before that save is kept in \"" +
                             KeptCopies[0] + "\".\n";
  TTavikOutputBox* box = TavikOutputForm->TavikOutputBox;
  std::string text;
  for (int i = 0; i < box->LineCount(); i++) text += box->Line(i).Text + "\n";
  const size_t at = text.find(notice);
  EXPECT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find(notice, at + 1), std::string::npos) << text;  // once
  EXPECT_EQ(text.find("whole.tavik"), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(KeptCopies[0]));
  EXPECT_FALSE(fs::exists(KeptCopies[1]));
  EXPECT_FALSE(fs::exists(KeptCopies[1] + ".file"));
}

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

// Script threads writing at once show each line whole in the output box.
TEST_F(IDESession, ThreadsLinesArriveWhole) {
  RunToEnd(
      "procedure Lines; var I: Integer; begin for I := 1 to 100 do WriteLn('thread line ', I); end;\n"
      "var Threads: array of TThread; I: Integer;\nbegin\n"
      "  for I := 1 to 32 do Threads += TThread.Create(@Lines);\n"
      "  for I := 0 to High(Threads) do Threads[I].WaitForTerminate();\n"
      "  for I := 0 to High(Threads) do Threads[I].Free();\nend.\n");
  const std::regex whole("thread line [0-9]+");
  int lines = 0;
  for (const std::string& line : OutputLines()) {
    if (line.starts_with("Succesfully ")) continue;
    EXPECT_TRUE(std::regex_match(line, whole)) << line;
    lines++;
  }
  EXPECT_EQ(lines, 3200);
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

// A stand-in child records its arguments and the first state code it
// reads, so the exact bytes are seen.
TEST_F(IDESession, StopSendsTheStopCodeOnStandardInput) {
  const fs::path recorder = Folder / "recorder.sh";
  std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\nhead -c 4 > \"$0.stdin\"\n";
  fs::permissions(recorder, fs::perms::owner_all);
  const std::string real = TavikExecutable();
  TavikExecutable() = recorder.string();
  Tab->Editor()->SetText("begin end.");
  TavikMainToolBar->Run->Click();
  ASSERT_NE(Tab->ScriptRunner(), nullptr);
  ASSERT_TRUE(Pump([&] { return fs::exists(recorder.string() + ".args"); }));
  TavikMainToolBar->Stop->Click();
  EXPECT_TRUE(Pump([&] { return Tab->ScriptRunner() == nullptr; }));
  TavikExecutable() = real;
  std::ifstream in(recorder.string() + ".stdin", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string("\x01\x00\x00\x00", 4));
  std::ifstream args(recorder.string() + ".args");
  std::string first, second, more;
  std::getline(args, first);
  std::getline(args, second);
  EXPECT_TRUE(first.starts_with("--tavikcommunication=")) << first;
  EXPECT_EQ(second, "--run");
  EXPECT_FALSE(std::getline(args, more)) << more;
}

// A script end that also sends ids the protocol does not have.
class TRawChannel : public TTavikScriptCommunication {
public:
  using TTavikScriptCommunication::TTavikScriptCommunication;
  size_t ReplySize(int32_t MessageID) {
    TExchange exchange(*this, MessageID);
    Invoke();
    return Result.Size();
  }
};

// The protocol seen from a client of the same process: the replies the
// handlers give, and an empty one for an id outside the table.
TEST_F(IDESession, TheChannelRepliesByMessageId) {
  Tab->Editor()->SetText("begin WriteLn(1); end.");
  TTavikScriptTabRunner runner(Tab);
  runner.ScriptTitle = "Untitled";
  runner.Script = Tab->GetScript();
  TTavikScriptInstanceCommunication channel(&runner);
  const auto fds = channel.ClientDescriptors();
  TRawChannel client(EncodeChannelID(::dup(fds[0]), ::dup(fds[1])));
  EXPECT_EQ(client.ReplySize(int32_t(ETavikScriptMessage::GET_TARGET_WINDOW)), 8u);
  EXPECT_EQ(client.ReplySize(SCRIPT_MESSAGE_COUNT), 0u);
  EXPECT_EQ(client.ReplySize(-1), 0u);
  EXPECT_EQ(client.GetTargetWindow(), 0u);
  EXPECT_EQ(client.GetTargetPID(), 0);
  EXPECT_EQ(client.GetPID(), ::getpid());
  const TScriptSource source = client.GetScript();
  EXPECT_EQ(source.Name, "Untitled");
  EXPECT_EQ(source.Text, "begin WriteLn(1); end.");
  // The error arrives on the main thread while the script waits.
  std::thread reporter([&client] { client.ScriptError("boom", 3, 7, "Untitled"); });
  EXPECT_TRUE(Pump([&] { return runner.HasError; }, 5000));
  reporter.join();
  EXPECT_EQ(runner.ErrorMessage, "boom");
  EXPECT_EQ(runner.ErrorLine, 3);
  EXPECT_EQ(runner.ErrorColumn, 7);
}

// Records the balloons the channel asks for.
struct TRecordingTray : TTavikTray {
  std::string Title, Message;
  void SetVisible(bool) override {}
  void ShowBalloon(const std::string& T, const std::string& M, int) override {
    Title = T;
    Message = M;
  }
};

// The texts a script sends are cut before the windows use them, never
// inside a character.
TEST_F(IDESession, TheChannelBoundsTheTextsAScriptSends) {
  TTavikScriptTabRunner runner(Tab);
  TTavikScriptInstanceCommunication channel(&runner);
  const auto fds = channel.ClientDescriptors();
  TRawChannel client(EncodeChannelID(::dup(fds[0]), ::dup(fds[1])));
  std::string accents = "x";
  for (int i = 0; i < 40000; i++) accents += "\xC3\xA9";
  std::thread reporter([&] { client.ScriptError(accents, 3, 7, std::string(5000, 'f')); });
  EXPECT_TRUE(Pump([&] { return runner.HasError; }, 5000));
  reporter.join();
  EXPECT_EQ(runner.ErrorMessage, accents.substr(0, 65535));
  EXPECT_EQ(runner.ErrorFile, std::string(4096, 'f'));

  auto* tray = new TRecordingTray;
  std::unique_ptr<TTavikTray> kept = std::exchange(TavikMainForm->TrayIcon, std::unique_ptr<TTavikTray>(tray));
  std::thread notifier([&] { client.ShowTrayNotification(std::string(5000, 't'), accents, 100); });
  const bool shown = Pump([&] { return !tray->Title.empty(); }, 5000);
  notifier.join();
  EXPECT_TRUE(shown);
  EXPECT_EQ(tray->Title, std::string(4096, 't'));
  EXPECT_EQ(tray->Message, accents.substr(0, 65535));
  TavikMainForm->TrayIcon = std::move(kept);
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

// A title of any length leaves the IDE running, the caption cut to what a
// title bar can show, never inside a character.
TEST_F(IDESession, AHugeTitleIsCutAndTheIDEGoesOn) {
  RunToEnd("begin\n  SetTavikTitle(StringOfChar('T', 20 * 1024 * 1024));\n  WriteLn('after');\nend.\n");
  EXPECT_NE(Output().find("after\n"), std::string::npos) << Output();
  EXPECT_EQ(TavikMainForm->windowTitle(), QString(500, QChar('T')) + QChar(0x2026));
  // Characters of two UTF-16 units each, the cut falling inside one.
  std::string faces = "x";
  for (int i = 0; i < 600; i++) faces += "\xF0\x9F\x98\x80";
  SetMainFormCaption(faces);
  EXPECT_EQ(TavikMainForm->windowTitle().size(), 500);
  EXPECT_TRUE(TavikMainForm->windowTitle().isValidUtf16());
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

// The tool bar as it stands when the current script reports a state,
// read after every other handler has run.
struct TButtonsAtState {
  ETavikScriptState State;
  bool Run, Pause, Compile, Stop;
  int StopImage;
};
std::vector<TButtonsAtState> ButtonsSeen;
void RecordButtons(void*, void* Sender) {
  if (TTavikScriptTab* tab = ScriptTabOf(Sender))
    ButtonsSeen.push_back({tab->GetState(), TavikMainToolBar->Run->isEnabled(), TavikMainToolBar->Pause->isEnabled(),
                           TavikMainToolBar->Compile->isEnabled(), TavikMainToolBar->Stop->isEnabled(),
                           TavikMainToolBar->Stop->ImageIndex()});
}

// While a script stops, Stop shows that a second press kills it, and Run
// stays (it waits for the end, then runs again).
TEST_F(IDESession, StopLeavesStopWithTheKillImageAndRun) {
  ButtonsSeen.clear();
  TavikIDEEvents->Register(ETavikIDEEvent::SCRIPTSTATE_CHANGE, {&RecordButtons, nullptr}, true);
  Tab->Editor()->SetText("begin\n  WriteLn('looping');\n  while True do Sleep(5);\nend.\n");
  TavikMainToolBar->Run->Click();
  ASSERT_TRUE(Pump([&] { return (TavikOutputForm->FlushAll(), Output().find("looping") != std::string::npos); }));
  TavikMainToolBar->Stop->Click();
  ASSERT_TRUE(Pump([&] { return Tab->ScriptRunner() == nullptr; }));
  TavikIDEEvents->Unregister(ETavikIDEEvent::SCRIPTSTATE_CHANGE, {&RecordButtons, nullptr});
  const auto stop = std::find_if(ButtonsSeen.begin(), ButtonsSeen.end(),
                                 [](const TButtonsAtState& s) { return s.State == ETavikScriptState::STATE_STOP; });
  ASSERT_NE(stop, ButtonsSeen.end());
  EXPECT_TRUE(stop->Run);
  EXPECT_FALSE(stop->Pause);
  EXPECT_FALSE(stop->Compile);
  EXPECT_TRUE(stop->Stop);
  EXPECT_EQ(stop->StopImage, 4);
  EXPECT_EQ(Tab->GetStateText(), "Stopped");
  EXPECT_EQ(TavikMainToolBar->Stop->ImageIndex(), 3);
  EXPECT_FALSE(TavikMainToolBar->Stop->isEnabled());
}

// Run on a paused script resumes it, which is no new run: with "Clear On
// Script Compile/Run" set its output stays, also after a Compile, which does
// nothing meanwhile. The next run starts on an empty box.
TEST_F(IDESession, ResumingAPausedScriptKeepsItsOutput) {
  TavikSettings().OutputBox.OutputClearOnCompile->SetValue(true);
  Tab->Editor()->SetText("begin\n  WriteLn('before the pause');\n  while True do begin Sleep(20); WriteLn('tick'); end;\nend.\n");
  const auto shows = [&](const std::string& Text) {
    TavikOutputForm->FlushAll();
    return Output().find(Text) != std::string::npos;
  };
  TavikMainToolBar->Run->Click();
  ASSERT_TRUE(Pump([&] { return shows("before the pause"); }));
  TavikMainToolBar->Pause->Click();
  ASSERT_EQ(Tab->GetState(), ETavikScriptState::STATE_PAUSED);
  TavikMainToolBar->Compile->Click();
  EXPECT_TRUE(shows("before the pause"));
  TavikMainToolBar->Run->Click();
  EXPECT_EQ(Tab->GetState(), ETavikScriptState::STATE_RUNNING);
  EXPECT_TRUE(shows("before the pause"));
  // It goes on below what it wrote before the pause.
  const size_t lines = OutputLines().size();
  EXPECT_TRUE(Pump([&] { return (TavikOutputForm->FlushAll(), OutputLines().size() > lines + 2); }));
  EXPECT_TRUE(shows("before the pause"));
  TavikMainToolBar->Stop->Click();
  ASSERT_TRUE(Pump([&] { return Tab->ScriptRunner() == nullptr; }));
  RunToEnd("begin WriteLn('the next run'); end.");
  EXPECT_FALSE(shows("before the pause")) << Output();
  EXPECT_TRUE(shows("the next run")) << Output();
  TavikSettings().OutputBox.OutputClearOnCompile->SetValue(false);
}

// The box shows a run's output as soon as the run ends, without waiting for
// its next tick: a long line whole, and the last one without a line break.
TEST_F(IDESession, TheRunsLastLinesShowWhenItEnds) {
  const fs::path printer = Folder / "printer.sh";
  std::ofstream(printer) << "#!/bin/sh\nprintf 'first\\n'\nhead -c 20000 /dev/zero | tr '\\0' x\nprintf '\\nno break'\n";
  fs::permissions(printer, fs::perms::owner_all);
  const std::string real = TavikExecutable();
  TavikExecutable() = printer.string();
  Tab->Editor()->SetText("begin end.");
  TavikMainToolBar->Run->Click();
  TavikExecutable() = real;
  ASSERT_TRUE(Pump([&] { return Tab->ScriptRunner() == nullptr; }));
  EXPECT_EQ(OutputLines(), (std::vector<std::string>{"first", std::string(20000, 'x'), "no break"}));
}

// A child that takes the stop code and goes on: the second Stop kills it.
TEST_F(IDESession, ASecondStopKillsTheChild) {
  const fs::path stubborn = Folder / "stubborn.sh";
  std::ofstream(stubborn) << "#!/bin/sh\nhead -c 4 > \"$0.stdin\"\nexec sleep 600\n";
  fs::permissions(stubborn, fs::perms::owner_all);
  const std::string real = TavikExecutable();
  TavikExecutable() = stubborn.string();
  Tab->Editor()->SetText("begin end.");
  TavikMainToolBar->Run->Click();
  TavikExecutable() = real;
  ASSERT_NE(Tab->ScriptRunner(), nullptr);
  TavikMainToolBar->Stop->Click();
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(stubborn.string() + ".stdin") && fs::file_size(stubborn.string() + ".stdin") == 4; }, 10000));
  ASSERT_NE(Tab->ScriptRunner(), nullptr);
  TRunningProcessPiped* child = Tab->ScriptRunner()->Process();
  EXPECT_TRUE(child->Running());
  TavikMainToolBar->Stop->Click();
  EXPECT_FALSE(child->Running());
  EXPECT_EQ(child->ExitCode(), 1001);
  ASSERT_TRUE(Pump([&] { return Tab->ScriptRunner() == nullptr; }));
  EXPECT_EQ(Tab->GetStateText(), "Stopped");
}

// A process of the given group and command other than the group's leader;
// 0 when there is none.
TProcessID ProcessInGroup(TProcessID Group, const std::string& Command) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // "pid (command) state parent group ..."
    const size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    char state;
    TProcessID parent, group;
    rest >> state >> parent >> group;
    const TProcessID pid = std::stoi(name);
    if (group == Group && pid != Group && text.substr(open + 1, close - open - 1) == Command && state != 'Z') return pid;
  }
  return 0;
}

// Running and not yet a zombie.
bool ProcessAlive(TProcessID PID) {
  std::ifstream stat("/proc/" + std::to_string(PID) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// The second Stop's kill ends the programs the script started with it.
TEST_F(IDESession, ASecondStopsKillEndsWhatTheScriptStarted) {
  Tab->Editor()->SetText("begin\n  RunProcess('/bin/sleep', ['600']);\nend.\n");
  TavikMainToolBar->Run->Click();
  ASSERT_NE(Tab->ScriptRunner(), nullptr);
  const TProcessID script = Tab->ScriptRunner()->Process()->PID();
  TProcessID sleeper = 0;
  ASSERT_TRUE(Pump([&] { return (sleeper = ProcessInGroup(script, "sleep")) != 0; }));
  TavikMainToolBar->Stop->Click();
  TavikMainToolBar->Stop->Click();
  EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(sleeper); }, 10000));
  if (ProcessAlive(sleeper)) ::kill(sleeper, SIGKILL);
  ASSERT_TRUE(Pump([&] { return Tab->ScriptRunner() == nullptr; }));
}

// Run pressed while a stopped script is still ending (here its terminate
// procedure takes half a second) waits for that end and then runs: the
// user asked for a new run. A Stop meanwhile means that nothing runs.
TEST_F(IDESession, RunWhileAStoppedScriptEndsRunsItOnceItHasEnded) {
  Tab->Editor()->SetText("procedure Ending; begin Sleep(500); end;\n"
                         "begin\n  AddOnUserTerminate(@Ending);\n  WriteLn('started ', GetProcessID);\n"
                         "  while True do Sleep(5);\nend.\n");
  const auto starts = [&] {
    TavikOutputForm->FlushAll();
    size_t n = 0;
    for (const std::string& line : OutputLines()) n += line.starts_with("started ");
    return n;
  };
  TavikMainToolBar->Run->Click();
  ASSERT_TRUE(Pump([&] { return starts() == 1; }));
  const TProcessID first = Tab->ScriptRunner()->Process()->PID();
  TavikMainToolBar->Stop->Click();
  EXPECT_TRUE(TavikMainToolBar->Run->isEnabled());
  TavikMainToolBar->Run->Click();
  ASSERT_NE(Tab->ScriptRunner(), nullptr);
  EXPECT_EQ(Tab->ScriptRunner()->Process()->PID(), first);
  ASSERT_TRUE(Pump([&] { return starts() == 2; })) << Output();
  ASSERT_NE(Tab->ScriptRunner(), nullptr);
  EXPECT_NE(Tab->ScriptRunner()->Process()->PID(), first);
  EXPECT_NE(Output().find("Waiting for the stopped script to end, then it runs again\n"), std::string::npos) << Output();

  TavikMainToolBar->Stop->Click();
  TavikMainToolBar->Run->Click();
  TavikMainToolBar->Stop->Click();
  ASSERT_TRUE(Pump([&] { return Tab->ScriptRunner() == nullptr; }));
  // The ended runner's queued calls have run: no run was waiting.
  Pump([] { return false; }, 200);
  EXPECT_EQ(Tab->ScriptRunner(), nullptr);
  EXPECT_EQ(starts(), 2u);
  EXPECT_NE(Output().find("Not run: stopped while waiting for the last run to end\n"), std::string::npos) << Output();
}

// A Run or Compile whose save fails runs nothing: the file on disk is not
// what the editor shows. The output tab says so.
TEST_F(IDESession, NothingRunsWhenTheSaveBeforeItFails) {
  const fs::path script = Folder / "unsaved.tavik";
  const fs::path marker = Folder / "unsaved.txt";
  const std::string writer = "begin FileWrite('" + marker.string() + "', '";
  std::ofstream(script) << writer << "disk'); end.\n";
  ASSERT_TRUE(Tab->Load(script.string()));
  Tab->Editor()->SetText(writer + "typed'); end.\n");
  const std::string notRun = "Not run: the script could not be saved\n";

  // A full disk.
  TTavikFile::AtomicWriteHook = [](TTavikFile::EAtomicWriteStep Step) {
    return Step == TTavikFile::EAtomicWriteStep::WRITE ? ENOSPC : 0;
  };
  AnswerNextDialog("Ok");  // "Unable to save script: No space left on device"
  TavikMainToolBar->Run->Click();
  TTavikFile::AtomicWriteHook = nullptr;
  EXPECT_EQ(Tab->ScriptRunner(), nullptr);
  TavikOutputForm->FlushAll();
  EXPECT_NE(Output().find(notRun), std::string::npos) << Output();

  // Read-only, and no other name wanted.
  ASSERT_EQ(chmod(script.c_str(), 0444), 0);
  AnswerNextDialog("No");  // "... is read-only. Save the script under another name?"
  TavikMainToolBar->Compile->Click();
  EXPECT_EQ(Tab->ScriptRunner(), nullptr);
  TavikOutputForm->FlushAll();
  EXPECT_NE(Output().find(notRun), std::string::npos) << Output();
  chmod(script.c_str(), 0644);
  Tab->MarkSaved();
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(IDESession, TheSelectedWindowReachesTheScriptAsItsTarget) {
  TTestWindow window("ide target");
  SetToolbarSelectedWindow(window.Window, window.Pid);
  RunToEnd("begin\n  WriteLn(Target.ToString());\n  WriteLn('pid ', GetTavikTargetPID());\nend.\n");
  SetToolbarSelectedWindow(0, 0);
  EXPECT_NE(Output().find(std::to_string(window.Window)), std::string::npos) << Output();
  EXPECT_NE(Output().find("pid " + std::to_string(window.Pid)), std::string::npos) << Output();
}

// Sees a left press reach the widget before the widget's own filters do.
class TPressWatch : public QObject {
public:
  bool Pressed = false;
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::MouseButtonPress) Pressed = true;
    return false;
  }
};

// The target chosen as a user chooses it: press on the tool bar's "Target
// Selector", drag onto a window, release; the next run targets that window.
TEST_F(IDESession, PickingAWindowWithTheSelectorMakesItTheNextRunsTarget) {
  // Beside the main window, so that raising the IDE does not cover it.
  TTestWindow window("ide pick", {"--x", "1600", "--y", "100"});
  const TBox bounds = WindowGetBounds(window.Window);
  TavikMainForm->raise();
  TavikMainForm->activateWindow();
  TTavikButton* button = TavikMainToolBar->TargetSelector;
  ASSERT_TRUE(Pump([&] { return button->isVisible(); }));
  const QPoint on = button->mapToGlobal(button->rect().center());
  const QPoint over((bounds.X1 + bounds.X2) / 2 - 75, (bounds.Y1 + bounds.Y2) / 2 - 50);  // the top-left quadrant
  TPressWatch watch;
  button->installEventFilter(&watch);
  // The selector runs the loop while the button is held: a timer firing
  // after the press has reached the button runs inside it, and releases
  // once the frame is around the window, so the window was the last seen.
  const QRect frameLeft = HighlightBarBounds(bounds)[0];
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool released = false;
  QTimer release;
  QObject::connect(&release, &QTimer::timeout, [&] {
    if (released || !watch.Pressed) return;
    bool framed = false;
    for (QWidget* top : QApplication::topLevelWidgets()) framed |= top->isVisible() && top->geometry() == frameLeft;
    if (framed || std::chrono::steady_clock::now() > giveUp) {
      released = true;
      RunTool("xdotool mouseup 1");
    }
  });
  release.start(10);
  RunTool("xdotool mousemove " + std::to_string(on.x()) + " " + std::to_string(on.y()) + " mousedown 1 mousemove " +
          std::to_string(over.x()) + " " + std::to_string(over.y()));
  const bool picked = Pump([&] { return released && ToolbarSelectedWindow() == window.Window; });
  release.stop();
  button->removeEventFilter(&watch);
  if (!released) RunTool("xdotool mouseup 1");
  ASSERT_TRUE(picked) << "pressed " << watch.Pressed << " selected " << ToolbarSelectedWindow();
  EXPECT_EQ(ToolbarSelectedWindowPID(), window.Pid);

  Tab->Editor()->setText("begin\n  WriteLn(Target.ToString());\nend.\n");
  TavikMainToolBar->Run->Click();
  ASSERT_NE(Tab->ScriptRunner(), nullptr);
  const TStringArray args = Tab->ScriptRunner()->Arguments();
  ASSERT_TRUE(Pump([&] { return Tab->ScriptRunner() == nullptr; }));
  TavikOutputForm->FlushAll();
  SetToolbarSelectedWindow(0, 0);
  EXPECT_NE(std::find(args.begin(), args.end(), "--target=" + std::to_string(window.Window)), args.end());
  EXPECT_NE(Output().find("Handle=" + std::to_string(window.Window) + ","), std::string::npos) << Output();
}

// A click on a find-in-files match opens its file at the line; a second
// click finds the tab that already holds it.
TEST_F(IDESession, AFindInFilesMatchOpensItsFileAtTheLine) {
  const fs::path folder = Folder / "find";
  fs::create_directories(folder);
  const std::string file = (folder / "found.tavik").string();
  std::ofstream(file) << "begin\n\n  WriteLn('needle');\nend.\n";
  TTavikFindInFilesForm form;
  form.resize(700, 400);
  form.show();
  form.SearchEdit->Edit->SetText("needle");
  form.LocationEdit->Edit->SetText(folder.string());
  form.Find();
  ASSERT_TRUE(Pump([&] { return !form.Searching(); }));
  ASSERT_TRUE(Pump([&] { return form.Results->isVisible(); }));
  TResultsMemo* results = form.Results;
  ASSERT_NE(results->LineInfo(1), nullptr);
  const long position = results->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, 1) + 8;
  const QPoint at(int(results->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, position)) + 1,
                  int(results->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, position)) + 2);
  int tabs = 0;
  for (int click = 0; click < 2; click++) {
    QTest::mouseClick(results->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    TTavikScriptTab* opened = TavikScriptTabsForm->GetCurrentTab();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->FileName(), file);
    int line = -1, column = -1;
    opened->Editor()->getCursorPosition(&line, &column);
    EXPECT_EQ(line, 2);
    if (click == 0) tabs = TavikScriptTabsForm->GetTabCount();
    EXPECT_EQ(TavikScriptTabsForm->GetTabCount(), tabs);
    opened->Editor()->setCursorPosition(0, 0);
  }
}

TEST_F(IDESession, TheFindPanelSearchesAsTheUserTypes) {
  Tab->Editor()->SetText("abc x abc y ABC");
  TavikScriptTabsForm->Find();
  ASSERT_TRUE(TavikScriptTabsForm->FindPanel->isVisible());
  EXPECT_TRUE(TavikSettings().Editor.FindPanelVisible->AsBoolean());
  QTest::keyClicks(TavikScriptTabsForm->FindEdit, "abc");
  EXPECT_EQ(TavikMainStatusBar->StatusBar->GetPanelText(3), "Find matches: 3");
  TavikScriptTabsForm->FindCaseSensitive->Click();
  EXPECT_EQ(TavikMainStatusBar->StatusBar->GetPanelText(3), "Find matches: 2");
  QTest::keyClick(TavikScriptTabsForm->FindEdit, Qt::Key_Escape);
  EXPECT_FALSE(TavikScriptTabsForm->FindPanel->isVisible());
  EXPECT_FALSE(TavikSettings().Editor.FindPanelVisible->AsBoolean());
}

// The status bar's last panel names the file of the tab in front, after a
// change of tabs too; a tab without a file names none.
TEST_F(IDESession, TheStatusBarNamesTheFileOfTheTabInFront) {
  const fs::path first = Folder / "first.tavik", second = Folder / "second.tavik";
  std::ofstream(first) << "begin end.\n";
  std::ofstream(second) << "begin end.\n";
  const auto shown = [] { return TavikMainStatusBar->StatusBar->GetPanelText(3); };
  ASSERT_TRUE(Tab->Load(first.string()));
  EXPECT_EQ(shown(), first.string());
  TTavikScriptTab* other = TavikScriptTabsForm->AddTab();
  ASSERT_TRUE(other->Load(second.string()));
  EXPECT_EQ(shown(), second.string());
  TavikScriptTabsForm->SetCurrentTab(Tab);
  EXPECT_EQ(shown(), first.string());
  TTavikScriptTab* untitled = TavikScriptTabsForm->AddTab();
  EXPECT_EQ(shown(), "");
  TavikScriptTabsForm->SetCurrentTab(other);
  EXPECT_EQ(shown(), second.string());
  for (TTavikScriptTab* tab : {other, untitled}) ASSERT_TRUE(TavikScriptTabsForm->CloseTab(tab, true));
  EXPECT_EQ(shown(), TavikCurrentScriptTab()->FileName());
}

// A key a menu shows does what its item does. The editor takes the keys it
// binds before any menu: a menu item may show one only for the command the
// editor binds it to. Pressed in the editor, Select Word's key selects the
// word and Add Documentation Comment's writes the comment.
// The caret panel shows the caret of the tab in front, after a change of
// tabs too, when no caret moved.
TEST_F(IDESession, TheStatusBarShowsTheCaretOfTheTabInFront) {
  const auto shown = [] { return TavikMainStatusBar->StatusBar->GetPanelText(2); };
  Tab->Editor()->SetText("begin\n  WriteLn('here');\nend.\n");
  // A caret move reaches the bar when the editor updates its view.
  Tab->Editor()->setCursorPosition(1, 4);
  EXPECT_TRUE(Pump([&] { return shown() == "Line 2, Col 5"; }, 5000)) << shown();
  TTavikScriptTab* other = TavikScriptTabsForm->AddTab();
  other->Editor()->SetText("begin\nend.\n");
  other->Editor()->setCursorPosition(1, 2);
  EXPECT_TRUE(Pump([&] { return shown() == "Line 2, Col 3"; }, 5000)) << shown();
  TavikScriptTabsForm->SetCurrentTab(Tab);
  EXPECT_EQ(shown(), "Line 2, Col 5");
  TavikScriptTabsForm->SetCurrentTab(other);
  EXPECT_EQ(shown(), "Line 2, Col 3");
  other->MarkSaved();
  ASSERT_TRUE(TavikScriptTabsForm->CloseTab(other, true));
  EXPECT_EQ(shown(), "Line 2, Col 5");
}

// Return on "Save As Default" keeps the text every new tab starts with:
// Cancel is the default of the question; Yes overwrites it.
TEST_F(IDESession, ReturnOnSaveAsDefaultKeepsTheNewTabsText) {
  const std::string kept = TavikSettings().Editor.DefaultScript->AsString();
  Tab->Editor()->SetText("begin WriteLn('not the default'); end.");
  std::string question;
  AnswerNextDialog(PressReturn, &question);
  TavikMainForm->Item("MenuItemSaveDefault")->trigger();
  EXPECT_EQ(question, "Are you sure you want to overwrite the default script?");
  EXPECT_EQ(TavikSettings().Editor.DefaultScript->AsString(), kept);
  AnswerNextDialog("Yes");
  TavikMainForm->Item("MenuItemSaveDefault")->trigger();
  EXPECT_EQ(TavikSettings().Editor.DefaultScript->AsString(), "begin WriteLn('not the default'); end.");
  TavikSettings().Editor.DefaultScript->SetValue(kept);
}

// Return on "Reset Layout" keeps the layout the user arranged: No is the
// default of that question too.
TEST_F(IDESession, ReturnOnResetLayoutKeepsTheLayout) {
  TavikSettings().General.LockLayout->SetValue(true);
  std::string question;
  AnswerNextDialog(PressReturn, &question);
  TavikMainForm->Item("MenuItemResetLayout")->trigger();
  ASSERT_TRUE(Pump([&] { return !question.empty(); }));
  EXPECT_EQ(question, "Reset to default layout?");
  EXPECT_TRUE(TavikSettings().General.LockLayout->AsBoolean());
  TavikSettings().General.LockLayout->SetValue(false);
}

TEST_F(IDESession, TheKeysTheMenusShowDoWhatTheirItemsDo) {
  TTavikEditor* editor = Tab->Editor();
  auto* popup = dynamic_cast<TTavikTabPopupMenu*>(editor->PopupMenu.data());
  ASSERT_NE(popup, nullptr);
  const std::map<QAction*, int> commands = {
      {TavikMainForm->Item("MenuItemUndo"), ecUndo},   {TavikMainForm->Item("MenuItemRedo"), ecRedo},
      {TavikMainForm->Item("MenuItemCut"), ecCut},     {TavikMainForm->Item("MenuItemCopy"), ecCopy},
      {TavikMainForm->Item("MenuItemPaste"), ecPaste}, {TavikMainForm->Item("MenuItemSelectAll"), ecSelectAll},
      {popup->Undo, ecUndo},   {popup->Redo, ecRedo},   {popup->Cut, ecCut},
      {popup->Copy, ecCopy},   {popup->Paste, ecPaste}, {popup->SelectAll, ecSelectAll},
      {popup->AddDocumentation, ecDocumentation}};
  QList<QAction*> items = TavikMainForm->actions();
  items.append(popup->actions());
  for (QAction* item : items) {
    if (item->shortcut().isEmpty()) continue;
    SCOPED_TRACE(item->text().toStdString());
    const QKeyCombination key = item->shortcut()[0];
    const int bound = FindKeyCommand(editor->Keystrokes, QtKeyToKeyCode(key.key()),
                                     QtModifiersToShift(int(key.keyboardModifiers())));
    const auto command = commands.find(item);
    EXPECT_EQ(bound, command == commands.end() ? 0 : command->second);
  }

  const std::string script = "procedure Greet;\nbegin\n  WriteLn('hello');\nend;\n";
  editor->SetText(script);
  TavikMainForm->activateWindow();
  editor->setFocus();
  ASSERT_TRUE(Pump([&] { return QApplication::activeWindow() == TavikMainForm && editor->hasFocus(); }));
  const auto press = [&](QAction* Item) {
    const QKeyCombination key = Item->shortcut()[0];
    QTest::keyClick(editor, key.key(), key.keyboardModifiers());
  };
  editor->SetCaret(3, 5);
  press(TavikMainForm->Item("MenuItemSelectWord"));
  EXPECT_EQ(editor->selectedText().toStdString(), "WriteLn");
  EXPECT_EQ(editor->Text(), script);
  press(popup->AddDocumentation);
  EXPECT_TRUE(editor->Text().starts_with("(*\nGreet\n-----\n")) << editor->Text();
  Tab->MarkSaved();
}

TEST_F(IDESession, TheFunctionListShowsTheScriptsDeclarationsAndLeadsToThem) {
  ASSERT_NE(TavikFunctionListForm, nullptr);
  // Code insight has the engine's declarations before updates start.
  ASSERT_TRUE(Pump([] { return codeinsight::CodetoolsSetup.load(); }, 60000));
  Tab->Editor()->SetText("procedure Foo; begin end;\nvar Bar: Integer;\nbegin end.");
  TTavikFunctionListPage* page = TavikFunctionListForm->PageOf(Tab->UID());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TavikFunctionListForm->ActivePage(), page);
  ASSERT_TRUE(Pump([&] { return page->ScriptNode->childCount() == 2; }, 20000));
  EXPECT_EQ(page->ScriptNode->child(0)->text(0).toStdString(), "Foo");
  TTavikFunctionListNode* bar = FunctionListNode(page->ScriptNode->child(1));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->text(0).toStdString(), "Bar");
  EXPECT_EQ(bar->Kind, EFunctionListKind::SCRIPT);
  EXPECT_EQ(bar->Hint, "var Bar: Integer");

  // A double click on the node selects the declaration in the editor.
  Tab->Editor()->SetCaret(0, 0);
  page->TreeView->Tree->scrollToItem(bar);
  const QPoint at = page->TreeView->Tree->visualItemRect(bar).center();
  // The press of a double click comes after a click, as from the display.
  QTest::mouseClick(page->TreeView->Tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(page->TreeView->Tree->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(Tab->Editor()->selectedText().toStdString(), "Bar");

  // Lines put before the declarations move them: the nodes stay (a mark
  // on the node tells it from a new one) and lead to the new place.
  constexpr int KeptRole = Qt::UserRole + 100;
  bar->setData(0, KeptRole, true);
  Tab->Editor()->SetText("\n\nprocedure Foo; begin end;\nvar Bar: Integer;\nbegin end.");
  ASSERT_TRUE(Pump([&] { return FunctionListNode(page->ScriptNode->child(1))->Line == 3; }, 20000));
  ASSERT_EQ(page->ScriptNode->child(1), bar);
  EXPECT_TRUE(bar->data(0, KeptRole).toBool());
  Tab->Editor()->SetCaret(0, 0);
  page->TreeView->Tree->scrollToItem(bar);
  const QPoint moved = page->TreeView->Tree->visualItemRect(bar).center();
  QTest::mouseClick(page->TreeView->Tree->viewport(), Qt::LeftButton, {}, moved);
  QTest::mouseDClick(page->TreeView->Tree->viewport(), Qt::LeftButton, {}, moved);
  EXPECT_EQ(Tab->Editor()->selectedText().toStdString(), "Bar");
  int line = 0, index = 0;
  Tab->Editor()->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 3);

  // Typing refreshes the page once the IDE is idle again.
  Tab->Editor()->SetText("procedure Foo; begin end;\nbegin end.");
  ASSERT_TRUE(Pump([&] { return page->ScriptNode->childCount() == 1; }, 20000));

  // Each tab has its page; switching back shows this one, due for a refresh.
  TTavikScriptTab* other = TavikScriptTabsForm->AddTab();
  TTavikFunctionListPage* otherPage = TavikFunctionListForm->PageOf(other->UID());
  ASSERT_NE(otherPage, nullptr);
  EXPECT_EQ(TavikFunctionListForm->ActivePage(), otherPage);
  TavikScriptTabsForm->SetCurrentTab(Tab);
  EXPECT_EQ(TavikFunctionListForm->ActivePage(), page);
  EXPECT_TRUE(page->NeedsUpdate);
  const int32_t closed = other->UID();
  ASSERT_TRUE(TavikScriptTabsForm->CloseTab(other, true));
  EXPECT_EQ(TavikFunctionListForm->PageOf(closed), nullptr);
  EXPECT_EQ(TavikFunctionListForm->ActivePage(), page);

  // The library's sections, from the real declaration dump: known routines
  // in their sections, none of the sections kept from the list.
  ASSERT_NE(page->TavikNode, nullptr);
  std::map<std::string, TTavikFunctionListNode*> sections;
  for (TTavikFunctionListNode* section : page->Sections()) sections[section->text(0).toStdString()] = section;
  EXPECT_FALSE(sections.contains("!Tavik"));
  ASSERT_TRUE(sections.contains("Point"));
  ASSERT_TRUE(sections.contains("Box"));
  std::set<std::string> box;
  for (int i = 0; i < sections["Box"]->childCount(); i++) {
    TTavikFunctionListNode* node = FunctionListNode(sections["Box"]->child(i));
    box.insert(node->text(0).toStdString());
    EXPECT_EQ(node->Kind, EFunctionListKind::BUILTIN);
    EXPECT_EQ(node->FileName, "Box");
  }
  EXPECT_TRUE(box.contains("Box")) << box.size();
  EXPECT_TRUE(box.contains("TBox.Width"));

  // The function list docks on the left of the default layout, its
  // separator at 250.
  TTavikDockSite* site = TavikMainForm->Docking->Site("FunctionList");
  ASSERT_NE(site, nullptr);
  EXPECT_NEAR(site->geometry().right() + 1 + 3, 250, 2);
}

TEST_F(IDESession, AnUncaughtErrorWritesTheCrashLogAndCancelCarriesOn) {
  const auto crashLogs = [] {
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(TavikEnv::DataPath))
      if (entry.path().extension() == ".crash") logs.push_back(entry.path());
    return logs;
  };
  for (const fs::path& old : crashLogs()) fs::remove(old);
  std::string message;
  AnswerNextDialog("Cancel", &message);
  bool raised = false;
  QTimer::singleShot(0, TavikMainForm, [&raised] {
    raised = true;
    RaiseTavikException("broken on purpose");
  });
  ASSERT_TRUE(Pump([&] { return raised && !crashLogs().empty(); }, 10000));
  // The dialog was answered: the IDE is still here.
  EXPECT_TRUE(Pump([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
  EXPECT_NE(TavikMainForm, nullptr);
  EXPECT_TRUE(message.ends_with("\n\nA crash log has been saved to \"" + crashLogs().front().string() + "\".")) << message;
  std::ifstream log(crashLogs().front());
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Tavik 2000 encountered an unhandled exception.");
  EXPECT_EQ(lines[3], "Exception: broken on purpose");
  EXPECT_EQ(lines[4], "Exception Class: ETavikException");
  // The trace: one line per frame from the raising point, as the run time
  // prints addresses.
  for (size_t i = 6; i < lines.size(); i++) EXPECT_NE(lines[i].find("[0x"), std::string::npos) << lines[i];
}

// A log that cannot be written is not claimed: the dialog says where it
// should have gone and why it is not there.
TEST_F(IDESession, TheCrashDialogSaysWhyNoLogWasWritten) {
  const std::string data = TavikEnv::DataPath;
  const fs::path notAFolder = Folder / "DataFile";
  std::ofstream(notAFolder) << "in the way";
  TavikEnv::DataPath = notAFolder.string() + "/";
  std::string message;
  AnswerNextDialog("Cancel", &message);
  QTimer::singleShot(0, TavikMainForm, [] { RaiseTavikException("broken on purpose"); });
  const bool answered = Pump([&] { return !message.empty() && QApplication::activeModalWidget() == nullptr; }, 10000);
  TavikEnv::DataPath = data;
  ASSERT_TRUE(answered);
  const std::string note = "The crash log could not be written to \"" + notAFolder.string() + "/";
  EXPECT_NE(message.find("\n\n" + note), std::string::npos) << message;
  EXPECT_TRUE(message.ends_with(".crash\": Not a directory.")) << message;
}

TEST_F(IDESession, AFailedStartLeavesNoRunner) {
  const std::string real = TavikExecutable();
  TavikExecutable() = (Folder / "missing").string();
  EXPECT_THROW(Tab->Run(0), ETavikException);
  TavikExecutable() = real;
  EXPECT_EQ(Tab->ScriptRunner(), nullptr);
  EXPECT_EQ(Tab->GetState(), ETavikScriptState::STATE_NONE);
  EXPECT_EQ(Tab->GetStateText(), "Stopped");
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

TEST_F(IDESession, EditMenuItemsRunEditorCommands) {
  std::vector<int> seen;
  Tab->Editor()->AddCommandHook(&seen, [&](bool After, bool&, int& Command, std::string&) {
    if (!After) seen.push_back(Command);
  });
  const struct {
    const char* Item;
    int Command;
    bool Editing;
  } items[] = {{"MenuItemUndo", ecUndo, true},   {"MenuItemRedo", ecRedo, true},
               {"MenuItemCut", ecCut, true},     {"MenuItemCopy", ecCopy, false},
               {"MenuItemPaste", ecPaste, true}, {"MenuItemSelectAll", ecSelectAll, false}};
  for (bool readOnly : {false, true}) {
    Tab->Editor()->setReadOnly(readOnly);
    for (const auto& item : items) {
      SCOPED_TRACE(item.Item);
      SCOPED_TRACE(readOnly);
      seen.clear();
      TavikMainForm->Item(item.Item)->setEnabled(true);
      TavikMainForm->Item(item.Item)->trigger();
      // A read-only editor is not asked to edit at all.
      EXPECT_EQ(seen, readOnly && item.Editing ? std::vector<int>{} : std::vector<int>{item.Command});
    }
  }
  Tab->Editor()->setReadOnly(false);
  Tab->Editor()->RemoveCommandHook(&seen);

  // A hook that takes the command decides what the menu does.
  Tab->Editor()->setText("keep");
  Tab->Editor()->AddCommandHook(&seen, [](bool After, bool& Handled, int& Command, std::string&) {
    if (!After && Command == ecSelectAll) Handled = true;
  });
  TavikMainForm->Item("MenuItemSelectAll")->trigger();
  EXPECT_FALSE(Tab->Editor()->hasSelectedText());
  Tab->Editor()->RemoveCommandHook(&seen);
}

// Goto Line takes the caret to the start of the line it shows in the
// middle of the view, so the next key types there; an answer that is no
// line number, or Cancel, changes nothing.
TEST_F(IDESession, GotoLinePutsTheCaretOnTheLineItShows) {
  std::string text;
  for (int i = 1; i <= 400; i++) text += "WriteLn(" + std::to_string(i) + ");\n";
  TTavikEditor* editor = Tab->Editor();
  editor->setText(QString::fromStdString(text));
  const int half = editor->LinesInWindow() / 2;
  ASSERT_GT(half, 0);
  const struct {
    const char* Answer;
    const char* Button;
    int Line;  // 0: the caret stays
  } cases[] = {{"200", "Ok", 200}, {" 300 ", "Ok", 300}, {"abc", "Ok", 0},
               {"12x", "Ok", 0},   {"250", "Cancel", 0}, {"", "Ok", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    editor->SetTopLine(1);
    editor->SetCaret(3, 2);
    AnswerNextInput(c.Answer, c.Button);
    TavikMainForm->Item("MenuItemGoto")->trigger();
    EXPECT_EQ(editor->TopLine(), c.Line == 0 ? 1 : c.Line + 1 - half);
    EXPECT_EQ(editor->CaretLine(), c.Line == 0 ? 3 : c.Line);
    EXPECT_EQ(editor->CaretColumn(), c.Line == 0 ? 2 : 1);
  }
}

// Undo and Redo in the Edit menu say what the current editor can undo and
// redo, as its popup menu does: on opening the menu and on a tab change.
TEST_F(IDESession, UndoAndRedoFollowTheCurrentEditor) {
  QAction* undo = TavikMainForm->Item("MenuItemUndo");
  QAction* redo = TavikMainForm->Item("MenuItemRedo");
  const auto openEdit = [] { emit TavikMainForm->MainMenuEdit->aboutToShow(); };
  openEdit();
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  Tab->Editor()->ExecuteCommand(ecChar, "x");
  openEdit();
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  undo->trigger();
  openEdit();
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_TRUE(redo->isEnabled());
  redo->trigger();
  TTavikScriptTab* edited = Tab;
  Tab = TavikScriptTabsForm->AddTab();
  EXPECT_FALSE(undo->isEnabled());
  TavikScriptTabsForm->SetCurrentTab(edited);
  EXPECT_TRUE(undo->isEnabled());
  edited->MarkSaved();
}

TEST_F(IDESession, FormatScriptFormatsTheSelectionOrAllInOneUndoStep) {
  TTavikEditor* editor = Tab->Editor();
  const std::string messy = "begin\nWriteLn(1);\nif True then\nWriteLn(2);\nend.\n";
  ASSERT_NE(FormatScript(messy), messy);
  editor->setText(QString::fromStdString(messy));
  TavikMainForm->Item("MenuItemFormatScript")->trigger();
  EXPECT_EQ(editor->Text(), FormatScript(messy));
  editor->undo();
  EXPECT_EQ(editor->Text(), messy);

  // With a selection only the selection changes.
  const std::string head = "program P;\n";
  editor->setText(QString::fromStdString(head + messy));
  editor->setSelection(1, 0, 6, 0);
  TavikMainForm->Item("MenuItemFormatScript")->trigger();
  EXPECT_EQ(editor->Text(), head + FormatScript(messy));

  editor->setText(QString::fromStdString(messy));
  editor->setReadOnly(true);
  TavikMainForm->Item("MenuItemFormatScript")->trigger();
  editor->setReadOnly(false);
  EXPECT_EQ(editor->Text(), messy);
}

TEST_F(IDESession, TheCustomFontSizeReachesEveryForm) {
  const int platform = QApplication::font().pointSize();
  TTavikSetting& size = *TavikSettings().General.CustomFontSize;
  size.SetValue(int64_t(platform + 5));
  EXPECT_EQ(TavikMainForm->font().pointSize(), platform + 5);
  EXPECT_EQ(TavikOutputForm->font().pointSize(), platform + 5);
  {
    // A form made while the size is set takes it.
    QWidget form;
    form.show();
    EXPECT_EQ(form.font().pointSize(), platform + 5);
  }
  // 0 puts every form back to the platform's size, and new forms keep
  // their own.
  size.SetValue(int64_t(0));
  EXPECT_EQ(TavikMainForm->font().pointSize(), platform);
  QWidget form;
  QFont own = form.font();
  own.setPointSize(platform + 2);
  form.setFont(own);
  form.show();
  EXPECT_EQ(form.font().pointSize(), platform + 2);
}

TEST_F(IDESession, TheStatusBarShowsOnlyThemeColours) {
  auto* holder = TavikMainForm->statusBar();
  ASSERT_TRUE(Pump([&] { return holder->isVisible() && holder->height() > 0; }, 5000));
  QWidget* bar = TavikMainStatusBar->StatusBar;
  const QImage image = holder->grab().toImage();
  const QColor frame = ToQColor(TavikComponentTheme->ColorFrame);
  const QRect panels = bar->geometry();
  int others = 0;
  for (int y = 0; y < image.height(); y++)
    for (int x = 0; x < image.width(); x++)
      if (!panels.contains(x, y) && image.pixelColor(x, y) != frame) others++;
  EXPECT_EQ(others, 0) << "around the panels in " << holder->size().width() << "x" << holder->size().height();
}

// Output tabs live as long as their script tabs, the IDE's own as long as
// the IDE: the strip has no close button, and nothing frees the IDE's box.
TEST_F(IDESession, OutputTabsCannotBeClosed) {
  TTavikTabControl* control = TavikOutputForm->TabControl;
  EXPECT_FALSE(control->Tabs->ShowCloseButtons);
  const int tabs = control->GetTabCount();
  TTavikOutputBox* own = TavikOutputForm->TavikOutputBox;
  TavikOutputForm->RemoveTab(own);
  EXPECT_FALSE(control->Tabs->DeleteTab(0));
  EXPECT_EQ(control->GetTabCount(), tabs);
  EXPECT_EQ(static_cast<TTavikOutputTab*>(control->GetTab(0))->Box, own);
  // The output hook still writes into it.
  OutputLine("still here");
  TavikOutputForm->FlushAll();
  EXPECT_EQ(own->Line(own->LineCount() - 1).Text, "still here");
}

// The windows the default layout leaves out open as top-level windows of
// their own size, centred on the main window's screen, in front.
TEST_F(IDESession, WindowsOutsideTheLayoutFloatCentredAtTheirSize) {
  struct {
    const char* Name;
    QSize Size;
  } windows[] = {{"FindInFiles", {700, 400}}, {"Backups", {800, 600}}, {"ColourPickHistory", {500, 400}}};
  const QRect area = WorkAreaOf(TavikMainForm);
  for (const auto& window : windows) {
    TTavikDockSite* site = TavikMainForm->Docking->Site(window.Name);
    ASSERT_NE(site, nullptr) << window.Name;
    TavikMainForm->Docking->ShowDockSite(site);
    ASSERT_TRUE(Pump([&] { return site->isVisible(); })) << window.Name;
    EXPECT_TRUE(site->isFloating()) << window.Name;
    EXPECT_TRUE(site->isWindow()) << window.Name;
    EXPECT_EQ(site->widget()->size(), window.Size) << window.Name;
    EXPECT_LE(std::abs(site->frameGeometry().center().x() - area.center().x()), 1) << window.Name;
    EXPECT_LE(std::abs(site->frameGeometry().center().y() - area.center().y()), 1) << window.Name;
    site->close();
  }
}

// "Close" in Find in Files closes its site; the IDE stays.
TEST_F(IDESession, CloseInFindInFilesClosesOnlyItsWindow) {
  TTavikDockSite* site = TavikMainForm->Docking->Site("FindInFiles");
  ASSERT_NE(site, nullptr);
  auto* form = static_cast<TTavikFindInFilesForm*>(site->widget());
  for (const bool floating : {true, false}) {
    TavikMainForm->Docking->ShowDockSite(site);
    if (!floating) TavikMainForm->addDockWidget(Qt::RightDockWidgetArea, site);
    site->setFloating(floating);
    site->show();
    ASSERT_TRUE(Pump([&] { return site->isVisible(); }));
    form->SearchEdit->Edit->SetText("kept");
    form->ButtonPanel->ButtonOk->Click();
    EXPECT_FALSE(site->isVisible()) << floating;
    EXPECT_TRUE(TavikMainForm->isVisible()) << floating;
    EXPECT_EQ(TavikSettings().General.FindInFilesSearch->AsString(), "kept");
    // The form stays in its site, ready for the next show.
    EXPECT_FALSE(form->isHidden());
  }
  site->setFloating(true);
}

// An image grows the debug window to show it whole, shown in front.
TEST_F(IDESession, TheDebugImageWindowShowsTheWholeImage) {
  TTavikDockSite* site = TavikMainForm->Docking->Site("DebugImage");
  ASSERT_NE(site, nullptr);
  auto* form = dynamic_cast<TTavikDebugImageForm*>(site->widget());
  ASSERT_NE(form, nullptr);
  form->SetSize(600, 450, true);
  ASSERT_TRUE(Pump([&] { return site->isVisible(); }));
  EXPECT_TRUE(site->isFloating());
  TTavikImageScrollBox* view = form->ImageBox->ScrollBox();
  const auto bar = [](QWidget* Bar, int Length) { return Bar->isVisible() ? Length : 0; };
  EXPECT_GE(view->width() - bar(view->VertScrollBar(), view->VertScrollBar()->width()), 600);
  EXPECT_GE(view->height() - bar(view->HorzScrollBar(), view->HorzScrollBar()->height()), 450);
  // A huge image stops at the largest size, still on the screen.
  form->SetSize(3000, 2500, true);
  EXPECT_EQ(site->size(), QSize(form->MaxWidth, form->MaxHeight));
  EXPECT_TRUE(WorkAreaOf(site).contains(site->frameGeometry())) << site->frameGeometry().x();
  site->close();
}

// The find panel is one row along the bottom; its edit a third of its width.
TEST_F(IDESession, TheFindPanelIsARowWithAThirdForTheEdit) {
  TavikScriptTabsForm->Find();
  ASSERT_TRUE(Pump([] { return TavikScriptTabsForm->FindPanel->isVisible(); }));
  QWidget* panel = TavikScriptTabsForm->FindPanel;
  Pump([] { return false; }, 100);
  EXPECT_LE(panel->height(), TavikScriptTabsForm->FindEdit->height() + 2 * 5 + 12);
  EXPECT_EQ(TavikScriptTabsForm->FindEdit->width(), panel->width() / 3);
  // Right under the tabs, no strip of the platform's colour between.
  EXPECT_EQ(panel->geometry().top(), TavikScriptTabsForm->TabControl->geometry().bottom() + 1);
  EXPECT_EQ(panel->palette().color(QPalette::Window), ToQColor(TavikComponentTheme->ColorFrame));
  panel->hide();
  TavikSettings().Editor.FindPanelVisible->SetValue(false);
}

// Image To String opens centred on the main window and Shape Box on the
// screen, each in the theme's colours; so does the Replace dialog.
// Settings that cannot be written stop the close with a question: the
// reason, and that the notes and settings were not saved. Cancel keeps
// the IDE open as it was.
TEST_F(IDESession, ClosingWithAnUnwritableSettingsFileAsksFirst) {
  const std::string file = TavikEnv::DataPath + "settings.ini";
  ASSERT_TRUE(TTavikFile::FileWrite(file, "[General]\n"));
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  const int tabs = TavikScriptTabsForm->GetTabCount();
  std::string question;
  // Return is Cancel: what cannot be saved is not lost by a hasty key.
  AnswerNextDialog(PressReturn, &question);
  TavikMainForm->close();
  chmod(file.c_str(), 0644);
  EXPECT_EQ(question, "Tavik cannot save its settings: Cannot write \"" + file +
                          "\": Permission denied\n\nThe notes and settings of this session were not saved.\n"
                          "Close Tavik anyway?");
  EXPECT_TRUE(TavikMainForm->isVisible());
  EXPECT_EQ(TavikScriptTabsForm->GetTabCount(), tabs);
}

// Script > Show Compiler Hints is in the settings file a moment after each
// toggle, not only when the IDE ends.
TEST_F(IDESession, ShowCompilerHintsIsWrittenSoonAfterEachToggle) {
  const std::string file = TavikEnv::DataPath + "settings.ini";
  QAction* hints = TavikMainForm->Item("MenuItemShowCompilerHints");
  for (const std::string expected : {"True", "False"}) {
    hints->trigger();
    EXPECT_TRUE(Pump([&] { return INIFileRead(file, "Compiler", "ShowHints", "") == expected; })) << expected;
  }
}

TEST_F(IDESession, ToolWindowsOpenCentredInTheTheme) {
  const QColor field = ToQColor(TavikComponentTheme->ColorBackground);
  const struct {
    EShellForm Form;
    bool OnScreen;
  } windows[] = {{EShellForm::ImageString, false}, {EShellForm::ShapeBox, true}};
  for (const auto& w : windows) {
    QWidget* window = ShellSlots().Made[int(w.Form)];
    ASSERT_NE(window, nullptr);
    ShowShellForm(w.Form);
    ASSERT_TRUE(Pump([&] { return window->isVisible(); }));
    // The window manager frames it: only then is its frame known.
    Pump([&] { return window->frameGeometry() != window->geometry(); }, 5000);
    const QPoint centre = w.OnScreen ? WorkAreaOf(TavikMainForm).center() : TavikMainForm->frameGeometry().center();
    // Decorations are the window manager's: a title bar shifts it down a little.
    EXPECT_LE(std::abs(window->frameGeometry().center().x() - centre.x()), 2) << window->windowTitle().toStdString();
    EXPECT_LE(std::abs(window->frameGeometry().center().y() - centre.y()), 30) << window->windowTitle().toStdString();
    EXPECT_EQ(window->palette().color(QPalette::Base), field) << window->windowTitle().toStdString();
    window->hide();
  }
  TTavikFindDialog replace(nullptr, true);
  EXPECT_EQ(replace.ReplaceText->palette().color(QPalette::Base), field);
  EXPECT_EQ(replace.palette().color(QPalette::Window), ToQColor(TavikComponentTheme->ColorFrame));
}

// After Reset Layout a window outside the default layout, docked or moved
// before, opens floating and centred again.
TEST_F(IDESession, ResetLayoutFloatsTheOtherWindowsOutOfIt) {
  TTavikDockSite* site = TavikMainForm->Docking->Site("Backups");
  ASSERT_NE(site, nullptr);
  TavikMainForm->Docking->ShowDockSite(site);
  TavikMainForm->addDockWidget(Qt::LeftDockWidgetArea, site);
  site->setFloating(false);
  ASSERT_TRUE(Pump([&] { return site->isVisible(); }));
  TavikMainForm->Docking->ResetLayout();
  ASSERT_TRUE(Pump([] { return TavikMainForm->isVisible(); }));
  EXPECT_FALSE(site->isVisible());
  TavikMainForm->Docking->ShowDockSite(site);
  ASSERT_TRUE(Pump([&] { return site->isVisible(); }));
  EXPECT_TRUE(site->isFloating());
  EXPECT_LE(std::abs(site->frameGeometry().center().x() - WorkAreaOf(TavikMainForm).center().x()), 1);
  site->close();
}

TEST_F(IDESession, TheOutputsStripDragsItsDock) {
  TTavikDockSite* site = TavikMainForm->Docking->Site("Output");
  ASSERT_NE(site, nullptr);
  // Room right of the tabs: only this test's tab stays.
  for (int i = TavikScriptTabsForm->GetTabCount() - 1; i >= 0; i--)
    if (TTavikScriptTab* other = TavikScriptTabsForm->GetTab(i); other != Tab) {
      other->MarkSaved();
      TavikScriptTabsForm->CloseTab(other, true);
    }
  TTavikTabStrip* strip = TavikOutputForm->TabControl->Tabs;
  ASSERT_FALSE(site->isFloating());
  // The first layout settles on the main loop after the window shows.
  Pump([&] { return strip->width() > 500; }, 5000);
  const QPoint empty(strip->width() - 20, 3);
  ASSERT_EQ(strip->HitTest(empty), TTavikTabStrip::EmptySpace);
  const QPoint onTab = strip->TabRect(0).center();
  // Down and right across the strip by Across first, as a hand moves,
  // then By away.
  const auto drag = [&](const QPoint& From, int Across, const QPoint& By) {
    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, From);
    for (int step = 1; step <= Across; step++) QTest::mouseMove(strip, From + QPoint(step, step));
    QTest::mouseMove(strip, From + By / 2);
    QTest::mouseMove(strip, From + By);
    Pump([] { return false; }, 100);
    QWidget* grabber = QWidget::mouseGrabber() != nullptr ? QWidget::mouseGrabber() : strip;
    QTest::mouseRelease(grabber, Qt::LeftButton, Qt::NoModifier, grabber->mapFromGlobal(strip->mapToGlobal(From + By)));
    Pump([] { return false; }, 100);
  };
  // Small moves, moves from a tab and a locked layout leave it docked.
  drag(empty, 10, QPoint(10, 10));
  drag(onTab, 12, QPoint(40, -300));
  TavikSettings().General.LockLayout->SetValue(true);
  drag(empty, 12, QPoint(40, -300));
  TavikSettings().General.LockLayout->SetValue(false);
  EXPECT_FALSE(site->isFloating());
  EXPECT_FALSE(site->HeaderVisible());

  // Dragged up over the editor, it comes loose with its header shown.
  drag(empty, 12, QPoint(40, -300));
  EXPECT_TRUE(site->isFloating());
  EXPECT_TRUE(site->HeaderVisible());
  site->setFloating(false);
  site->SetHeaderVisible(false);
}

// --- Output and backups longer than the windows take at once.

// A script's line of 50 MB shows as pieces of 64 KiB; Copy All gives the
// line back whole.
TEST_F(IDESession, AScriptsLongLineShowsInPiecesAndCopiesWhole) {
  const std::string line(50000000, 'x');
  RunToEnd("begin WriteLn('before'); WriteLn(StringOfChar('x', 50000000)); WriteLn('after'); end.");
  TTavikOutputBox* box = Tab->OutputBox();
  int first = -1;
  for (int i = 0; i < box->LineCount(); i++) {
    EXPECT_LE(box->Line(i).Text.size(), size_t(64 * 1024)) << i;
    if (first < 0 && box->Line(i).Text.starts_with("xxx")) first = i;
  }
  ASSERT_GT(first, 0);
  EXPECT_EQ(box->Line(first - 1).Text, "before");
  EXPECT_TRUE(box->JoinedLine(first) == line);
  box->repaint();
  QMenu* menu = TavikOutputForm->ContextMenu;
  menu->setProperty("box", QVariant::fromValue(static_cast<void*>(box)));
  for (QAction* action : menu->actions())
    if (action->text() == "Copy All") action->trigger();
  const std::string copied = QApplication::clipboard()->text().toStdString();
  EXPECT_NE(copied.find("before\n" + line + "\nafter\n"), std::string::npos);
  // A selection across the pieces reaches the X11 selection joined.
  const long start = box->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, (unsigned long)(first - 1));
  box->SendScintilla(QsciScintilla::SCI_SETSEL, (unsigned long)start,
                     box->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, (unsigned long)(first + 2)));
  ASSERT_TRUE(QApplication::clipboard()->supportsSelection());
  EXPECT_TRUE(QApplication::clipboard()->text(QClipboard::Selection).toStdString() ==
              "before\n" + box->Line(first).Text + box->Line(first + 1).Text + box->Line(first + 2).Text);
  Tab->MarkSaved();
  ASSERT_TRUE(TavikScriptTabsForm->CloseTab(Tab, true));
}

// A backup too long to preview is not previewed; Open puts it whole in a
// new tab.
// A copy too long to preview is read off the window's thread: Open returns
// at once and the window goes on, and the whole copy shows in a new tab when
// it is read. The tab is modified (the text is in no file), and undo keeps
// no second copy of the text: there is nothing to take back.
TEST_F(IDESession, ABackupTooLongToPreviewOpensInATabOnceRead) {
  const fs::path folder = Folder / "LongBackups";
  fs::create_directories(folder);
  std::string script = "begin\n";
  while (int64_t(script.size()) <= TTavikBackupsForm::PreviewLimit) script += "  WriteLn('one line of a long copy');\n";
  script += "end.\n";
  ZipAppend((folder / "long.zip").string(), "", script);
  const std::string saved = TavikEnv::BackupsPath;
  TavikEnv::BackupsPath = folder.string() + "/";
  TTavikBackupsForm form;
  form.Refresh();
  ASSERT_TRUE(Pump([&] { return !form.Loading(); }));
  TavikEnv::BackupsPath = saved;
  QTreeWidget* tree = form.TreeView->Tree;
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
  form.TreeView->SetSelected(tree->topLevelItem(0)->child(0));
  EXPECT_TRUE(form.Editor->isHidden());
  const int tabs = TavikScriptTabsForm->GetTabCount();
  form.ButtonPanel->ButtonOk->Click();
  EXPECT_EQ(TavikScriptTabsForm->GetTabCount(), tabs);
  EXPECT_TRUE(form.Opening());
  form.ButtonPanel->ButtonOk->Click();  // pressed again while it is read: still one tab
  ASSERT_TRUE(Pump([&] { return !form.Opening(); }));
  ASSERT_EQ(TavikScriptTabsForm->GetTabCount(), tabs + 1);
  TTavikScriptTab* opened = TavikScriptTabsForm->GetCurrentTab();
  ASSERT_NE(opened, Tab);
  EXPECT_TRUE(opened->Editor()->Text() == script);
  EXPECT_TRUE(opened->IsModified());
  opened->Editor()->undo();
  EXPECT_TRUE(opened->Editor()->Text() == script);
  EXPECT_TRUE(opened->IsModified());
  for (TTavikScriptTab* tab : {opened, Tab}) {
    tab->MarkSaved();
    ASSERT_TRUE(TavikScriptTabsForm->CloseTab(tab, true));
  }
}

// --- The tool windows' keys and the View menu's ticks

// The backups window answers the keys of a dialog: Return opens the
// selected copy in a new tab and the window stays; Escape closes it.
TEST_F(IDESession, BackupsReturnOpensTheSelectedCopyAndEscapeCloses) {
  const fs::path folder = Folder / "KeyedBackups";
  fs::create_directories(folder);
  ASSERT_TRUE(ZipAppend((folder / "keyed.zip").string(), "", "begin WriteLn('kept'); end."));
  const std::string saved = std::exchange(TavikEnv::BackupsPath, folder.string() + "/");
  TTavikBackupsForm form(TavikMainForm);
  form.show();
  ASSERT_TRUE(Pump([&] { return !form.Loading() && form.TreeView->Tree->topLevelItemCount() == 1; }));
  TavikEnv::BackupsPath = saved;
  QTreeWidgetItem* copy = form.TreeView->Tree->topLevelItem(0)->child(0);
  ASSERT_NE(copy, nullptr);
  form.TreeView->SetSelected(copy);
  ASSERT_TRUE(Pump([&] { return !form.Editor->isHidden(); }));
  const int tabs = TavikScriptTabsForm->GetTabCount();
  QTest::keyClick(form.TreeView->Tree, Qt::Key_Return);
  ASSERT_EQ(TavikScriptTabsForm->GetTabCount(), tabs + 1);
  EXPECT_EQ(TavikScriptTabsForm->GetCurrentTab()->Editor()->Text(), "begin WriteLn('kept'); end.");
  EXPECT_TRUE(form.isVisible());
  QTest::keyClick(form.TreeView->Tree, Qt::Key_Escape);
  EXPECT_TRUE(form.isHidden());
  EXPECT_TRUE(TavikMainForm->isVisible());
  TavikScriptTabsForm->GetCurrentTab()->MarkSaved();
}

// The preview's corner between its two scroll bars is in the theme's frame
// colour, as a script tab's is.
TEST_F(IDESession, TheBackupsPreviewsScrollBarCornerIsInTheTheme) {
  const fs::path folder = Folder / "WideBackups";
  fs::create_directories(folder);
  std::string script;
  for (int i = 0; i < 200; i++) script += "  WriteLn('" + std::string(300, 'w') + "');\n";
  ASSERT_TRUE(ZipAppend((folder / "wide.zip").string(), "", script));
  const std::string saved = std::exchange(TavikEnv::BackupsPath, folder.string() + "/");
  TTavikBackupsForm form(TavikMainForm);
  form.show();
  ASSERT_TRUE(Pump([&] { return !form.Loading() && form.TreeView->Tree->topLevelItemCount() == 1; }));
  TavikEnv::BackupsPath = saved;
  form.TreeView->SetSelected(form.TreeView->Tree->topLevelItem(0)->child(0));
  TTavikEditor* editor = form.Editor;
  ASSERT_TRUE(Pump([&] {
    return editor->isVisible() && editor->VertScrollBar->isVisible() && editor->HorzScrollBar->isVisible();
  }));
  const QPoint corner = editor->mapTo(&form, QPoint(editor->width() - editor->VertScrollBar->width() / 2,
                                                    editor->height() - editor->HorzScrollBar->height() / 2));
  EXPECT_EQ(form.grab().toImage().pixelColor(corner), ToQColor(TavikComponentTheme->ColorFrame));
}

}  // namespace

namespace {

// A tab whose script has ended closes without asking whether to stop it,
// also in the moment before the IDE has taken in the end (its output thread
// reports it through the main loop, which has not run yet here).
TEST_F(IDESession, ATabWhoseScriptEndedClosesWithoutAsking) {
  Tab->Editor()->setText("begin end.");
  Tab->MarkSaved();
  TavikMainToolBar->Run->Click();
  TTavikScriptTabRunner* runner = Tab->ScriptRunner();
  ASSERT_NE(runner, nullptr);
  ASSERT_NE(runner->Process(), nullptr);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (runner->Process()->Running() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(runner->Process()->Running());
  ASSERT_EQ(Tab->ScriptRunner(), runner);
  // Answers a question, should one come: it would hold the close. The timer
  // may fire after the test when none comes.
  auto asked = std::make_shared<std::string>();
  QTimer::singleShot(200, [asked] {
    if (auto* dialog = dynamic_cast<TTavikDialog*>(QApplication::activeModalWidget())) {
      for (QLabel* label : dialog->findChildren<QLabel*>())
        if (!label->text().isEmpty()) *asked = label->text().toStdString();
      dialog->reject();
    }
  });
  EXPECT_TRUE(Tab->CanClose());
  EXPECT_EQ(*asked, "");
  ASSERT_TRUE(Pump([&] { return Tab->ScriptRunner() == nullptr; }));
}

}  // namespace
