// One script of the tabs window: its editor, file, saved state and output
// tab, and while it runs the runner that owns its child process. Every
// Run or Compile starts this same executable as a headless script process
// with pipes to its standard input and output and the script channel.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/scriptcommunication.h"
#include "ide/controls/component_tabcontrol.h"
#include "ide/editor/editor_tab.h"
#include "ide/shell/file_version.h"

class TRunningProcessPiped;
class TThreaded;
class TTavikOutputBox;
class TTavikScriptInstanceCommunication;
class TTavikScriptTab;

class TTavikScriptTabRunner {
public:
  explicit TTavikScriptTabRunner(TTavikScriptTab* Tab);
  // Sets the state to none (the event fired) and frees the channel.
  ~TTavikScriptTabRunner();

  void Run(const TStringArray& ExtraArgs) {
    TStringArray args = ExtraArgs;
    args.push_back("--run");
    Start(args);
  }
  void Compile() { Start({"--compile"}); }
  // Raises when the child cannot be started.
  void Start(const TStringArray& Args);
  void Resume();
  void Pause();
  // A second Stop while stopping kills the child (exit code 1001).
  void Stop();
  void Kill();
  void SetState(ETavikScriptState Value);
  void SetError(const std::string& Message, const std::string& File, int32_t Line, int32_t Column);
  int64_t TimeRunning() const;
  ETavikScriptState State() const { return FState; }
  // Stopping, or its child has gone: it ends without the user's help.
  bool Ending() const;
  // The child's arguments as Start built them.
  const TStringArray& Arguments() const { return FArguments; }
  TRunningProcessPiped* Process() const { return FProcess.get(); }

  // The tab goes before its runner ends: output and events stop reaching
  // it, the runner frees itself once its output thread has ended.
  void DetachFromTab();
  TTavikScriptTab* Tab() const { return FTab; }

  // Copies made at start, read by the channel's reader thread.
  std::string FileName, ScriptTitle, Script;
  bool HasError = false;
  std::string ErrorMessage, ErrorFile;
  int32_t ErrorLine = 0, ErrorColumn = 0;

private:
  void ReadOutput();
  void DoOutputThreadTerminated();
  void WriteState();
  void JumpToError();

  TTavikScriptTab* FTab;
  const uint64_t FSerial;
  ETavikScriptState FState = ETavikScriptState::STATE_RUNNING;
  double FStartTime = 0;
  TStringArray FArguments;
  std::unique_ptr<TTavikScriptInstanceCommunication> FChannel;
  std::unique_ptr<TRunningProcessPiped> FProcess;
  TThreaded* FOutputThread = nullptr;
  // Guards the box the output thread writes to against the tab going.
  std::mutex FBoxLock;
  TTavikOutputBox* FBox = nullptr;
};

class TTavikScriptTab : public TTavikTab, public TTavikEditorTab {
public:
  explicit TTavikScriptTab(TTavikTabControl* TabControl);
  ~TTavikScriptTab() override;

  int32_t UID() const { return FUID; }
  TTavikEditor* Editor() const { return FEditor; }
  TTavikEditor* GetEditor() const override { return FEditor; }
  std::string GetFileName() const override { return FFileName; }
  void ShowDeclarationAtCaret() override;
  void MakeCurrent() override;
  TTavikOutputBox* OutputBox() const { return FOutputBox; }
  const std::string& FileName() const { return FFileName; }
  const std::string& ScriptTitle() const { return FScriptTitle; }
  // The strip's caption: the title, "*" in front while modified.
  const std::string& Caption() const { return FCaption; }
  TTavikScriptTabRunner* ScriptRunner() const { return FScriptRunner.get(); }

  std::string GetScript() const;
  bool IsModified() const;
  bool Save(std::string FileName);
  bool Load(const std::string& FileName);
  // The tab's file read again, as one edit that undo takes back.
  bool Reload();
  std::string AskFileName();
  // The file as it is on disk now counts as the tab's: no question about
  // it until it changes again.
  void RememberDiskVersion();
  // Since the tab loaded or saved its file, another program changed its
  // bytes, or its name now leads to another file.
  bool ChangedOnDisk();
  // Asks what to do about such a file: reload it (done here), overwrite it
  // with the tab's text, or leave both alone. Worded for the change the
  // last ChangedOnDisk found: a name that leads to another file now names
  // that file, which a save would overwrite.
  enum class EChangedFileAnswer { RELOADED, OVERWRITE, CANCELLED };
  EChangedFileAnswer AskAboutChangedFile();
  bool CanClose();
  // Starts a run, or resumes a paused one; while the last run stops, the
  // new one waits for its end. Neither Run nor Compile runs anything when
  // the save it makes first fails.
  void Run(uint64_t Window);
  void Compile();
  void Pause();
  // While a run waits for the last one's end, drops that run and leaves
  // the ending script alone; otherwise stops the script.
  void Stop();
  ETavikScriptState GetState() const;
  std::string GetStateText() const;
  void GotoLine(int Line);
  // Caret to the position (1-based line and column), the line centred and
  // marked as the error line.
  void FocusLine(int Line, int Column);
  // The text as saved, so the tab counts as unmodified.
  void MarkSaved() override;
  void UpdateCaption();

  // The title a file name gives: the name without its folder, cut before
  // ".tavik" (exact case) when it ends so.
  static std::string TitleOf(const std::string& FileName);

  // The runner's own end, called once its output thread ended.
  void RunnerEnded(TTavikScriptTabRunner* Runner);

private:
  void StartRunner(const std::function<void(TTavikScriptTabRunner&)>& Start);
  // The save Run and Compile make first; false (and said in the output tab)
  // when it failed, so that nothing runs.
  bool SaveBeforeRun();
  // A line of the IDE's own in the tab's output tab.
  void Say(const std::string& Line, bool Error);
  // The run asked for while the last one was ending starts once it ended.
  void StartWaitingRun();
  void SetFile(const std::string& FileName);
  // Load (AsEdit false: the text counts as never edited) or Reload.
  bool ReadFile(const std::string& FileName, bool AsEdit);
  // Text that is no edit: the undo history starts empty, the text counts as saved.
  void SetSavedText(const std::string& Text);
  // Before a save over such a file: reload it, overwrite it or save nothing.
  bool ConfirmOverwriteChangedFile();

  int32_t FUID;
  TTavikEditor* FEditor;
  TTavikOutputBox* FOutputBox = nullptr;
  std::string FFileName;
  std::string FScriptTitle = "Untitled";
  TFileVersion FFileVersion;
  TFileVersion::EChange FChange = TFileVersion::EChange::NONE;  // the last ChangedOnDisk's
  std::unique_ptr<TTavikScriptTabRunner> FScriptRunner;
  // The arguments of a Run pressed while the last run was ending.
  std::optional<TStringArray> FWaitingRun;
  std::string FCaption;
};

// The script tab a tab event was sent for (tab events carry the tab as
// TTavikEditorTab); null for another page.
inline TTavikScriptTab* ScriptTabOf(void* Sender) {
  return Sender != nullptr ? dynamic_cast<TTavikScriptTab*>(SenderTab(Sender)) : nullptr;
}
// The sender of this tab's events.
inline void* TabEventSender(TTavikScriptTab* Tab) { return TabSender(Tab); }

// Runners whose tab went while their child was ending; each frees itself
// after its output thread. Freed (children killed) at the IDE's end.
void FreeEndingRunners();
