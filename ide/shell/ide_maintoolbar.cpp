/*
 * Builds the main window's tool bar, sends its clicks to the tabs form, the current script or a
 * shell action, and holds the target window handed to each run. State flows back through IDE
 * events, whose handlers enable or disable the buttons for the tab in front. The menu bar copies
 * several of these enabled flags after the handlers here have run, so a button's state must be
 * settled within its handler. Settings handlers take care of the bar's size, spacing and place.
 */
#include "ide/shell/ide_maintoolbar.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <atomic>

#include "ide/editor/editor.h"
#include "core/initializations.h"
#include "core/settings.h"
#include "ide/controls/component_toolbar.h"
#include "ide/controls/ide_images.h"
#include "ide/ide_events.h"
#include "ide/shell/form_main.h"
#include "ide/shell/form_output.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_tab.h"
#include "ide/shell/shell_slots.h"
#include "ide/widgets/gui_application.h"
#include "target/platform/windowhandle.h"

TTavikMainToolBar* TavikMainToolBar = nullptr;

namespace {

// Kept outside the class, so the accessors work without a tool bar and give 0 until a target is
// set.
std::atomic<uint64_t> SelectedWindow{0};
std::atomic<int32_t> SelectedWindowPID{0};

// Passed to ScriptAction as a plain int, since the header cannot name this file-local enum.
enum EScriptAction { COMPILE, RUN, PAUSE, STOP };

// The target selector starts on the press, not on a click.
class TPressFilter : public QObject {
public:
  using QObject::QObject;
  // The action runs before the button itself receives the press; returning false then lets the
  // button handle the event as usual.
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
      RunShellAction(EShellAction::TargetSelector);
    return false;
  }
};

void CreateMainToolBar() { TavikMainToolBar = new TTavikMainToolBar(); }
void FreeMainToolBar() {
  delete TavikMainToolBar;
  TavikMainToolBar = nullptr;
}

}  // namespace

uint64_t ToolbarSelectedWindow() { return SelectedWindow.load(); }
int32_t ToolbarSelectedWindowPID() { return SelectedWindowPID.load(); }
void SetToolbarSelectedWindow(uint64_t Window, int32_t PID) {
  SelectedWindow = Window;
  SelectedWindowPID = PID;
}

TTavikMainToolBar::TTavikMainToolBar() {
  // The main form must exist by now: its recent-files popup is read below without a check.
  ToolBar = new TTavikToolbar(&TavikIDEImages(), TavikMainForm);
  ToolBar->setObjectName("MainToolBar");
  // Looks the form up at each click instead of keeping a pointer from construction time, so a
  // button does nothing while there is no tabs form.
  auto tabs = [] { return TavikScriptTabsForm; };
  New = ToolBar->AddButton(5, "New File (Ctrl + N)", [tabs](TTavikButton*) {
    if (tabs()) tabs()->AddTab();
  });
  Open = ToolBar->AddButton(6, "Open File (Ctrl + O)", [tabs](TTavikButton*) {
    if (tabs()) tabs()->OpenFile();
  });
  OpenRecent = ToolBar->AddDropdownButton("Open Recent File", TavikMainForm->RecentFilesPopup);
  Save = ToolBar->AddButton(8, "Save Script (Ctrl + S)", [tabs](TTavikButton*) {
    if (tabs()) tabs()->SaveCurrentTab();
  });
  SaveAll = ToolBar->AddButton(9, "Save All", [tabs](TTavikButton*) {
    if (tabs()) tabs()->SaveAllTabs();
  });
  ToolBar->AddDivider();
  Compile = ToolBar->AddButton(0, "Compile Script (Alt + C)", [this](TTavikButton*) { ScriptAction(COMPILE); });
  ToolBar->AddDivider();
  Run = ToolBar->AddButton(1, "Run Script (Alt + R)", [this](TTavikButton*) { ScriptAction(RUN); });
  Pause = ToolBar->AddButton(2, "Pause Script", [this](TTavikButton*) { ScriptAction(PAUSE); });
  Stop = ToolBar->AddButton(3, "Stop Script (Alt + S)", [this](TTavikButton*) { ScriptAction(STOP); });
  ToolBar->AddDivider();
  ColorPicker = ToolBar->AddButton(11, "Color Picker", [](TTavikButton*) { RunShellAction(EShellAction::ColourPicker); });
  // No click handler is given, because the press filter installed next starts the selector. The
  // filter is a child of the button and is deleted with it.
  TargetSelector = ToolBar->AddButton(10, "Target Selector", nullptr);
  TargetSelector->installEventFilter(new TPressFilter(TargetSelector));
  AreaSelector = ToolBar->AddButton(12, "Area Selector", [](TTavikButton*) { RunShellAction(EShellAction::AreaSelector); });
  ToolBar->AddDivider();
  ClearOutput = ToolBar->AddButton(13, "Clear Output Box", [](TTavikButton*) {
    if (TavikOutputForm != nullptr)
      if (TTavikOutputBox* box = TavikOutputForm->GetActiveOutputBox()) box->Clear();
  });
  ToolBar->AddDivider();
  Packages = ToolBar->AddButton(14, "Open Packages", [](TTavikButton*) { RunShellAction(EShellAction::ShowPackages); });
  // Until the first event arrives the bar shows the idle state: Run and Compile enabled, Pause and
  // Stop disabled.
  UpdateScriptButtons(ETavikScriptState::STATE_NONE);
  SaveAll->setEnabled(false);

  // The registrations hold a raw pointer to this object, so FEvents owns them and drops them when
  // the tool bar is destroyed.
  FEvents.push_back(TavikIDEEvents->RegisterManaged(ETavikIDEEvent::TAB_CHANGE,
                                                    MakeNotifyEvent<&TTavikMainToolBar::DoTabChange>(this)));
  FEvents.push_back(TavikIDEEvents->RegisterManaged(ETavikIDEEvent::TAB_MODIFIED,
                                                    MakeNotifyEvent<&TTavikMainToolBar::DoTabModified>(this)));
  FEvents.push_back(TavikIDEEvents->RegisterManaged(ETavikIDEEvent::SCRIPTSTATE_CHANGE,
                                                    MakeNotifyEvent<&TTavikMainToolBar::DoScriptStateChange>(this)));

  TTavikSettings& settings = TavikSettings();
  FSettings.push_back(TTavikSettings::RegisterChangeHandler(
      settings.General.ToolbarSize, {this, [this](TTavikSetting& s) { ToolBar->SetImageSize(int(s.AsInteger())); }},
      true));
  FSettings.push_back(TTavikSettings::RegisterChangeHandler(
      settings.General.ToolbarSpacing, {this, [this](TTavikSetting& s) { ToolBar->SetSpacing(int(s.AsInteger())); }},
      true));
  // Nothing else in this constructor puts the bar into the window's layout; that is left to
  // PlaceToolBar, reached through this handler.
  FSettings.push_back(TTavikSettings::RegisterChangeHandler(
      settings.General.ToolbarPosition, {this, [this](TTavikSetting& s) { PlaceToolBar(s.AsString()); }}, true));
}

// Defined here because the header only forward-declares the types that the two vectors own. As
// stage 3 comes after the main window's deletion, ToolBar and its buttons must not be used here.
TTavikMainToolBar::~TTavikMainToolBar() = default;

// Can be called again whenever the setting changes, moving the same widget. The match is exact: a
// text other than "Top", "Left" or "Right" leaves the bar where it is.
void TTavikMainToolBar::PlaceToolBar(const std::string& Position) {
  if (TavikMainForm == nullptr) return;
  if (Position == "Top") {
    ToolBar->SetVertical(false);
    // Appends to the panel's layout, while the menu bar inserts itself at index 0, so the menu
    // stays first whichever of the two was placed earlier.
    TavikMainForm->MainMenuPanel->layout()->addWidget(ToolBar);
  } else if (Position == "Left" || Position == "Right") {
    ToolBar->SetVertical(true);
    TavikMainForm->PlaceSideBar(ToolBar, Position == "Left");
  }
}

// The output box is brought forward and, if need be, cleared before the action starts, so clearing
// cannot remove the new run's first lines. Pause and Stop leave the box alone.
void TTavikMainToolBar::ScriptAction(int Action) {
  TTavikScriptTab* tab = TavikCurrentScriptTab();
  if (tab == nullptr) return;
  if ((Action == RUN || Action == COMPILE) && tab->OutputBox() != nullptr) {
    tab->OutputBox()->ShowTab();
    // Only a new process starts on an empty box: Run on a paused script
    // resumes it and Compile does nothing while a script is on, and the
    // output of that run stays. A run that waits for a stopping one is new.
    const TTavikScriptTabRunner* runner = tab->ScriptRunner();
    // With no runner the test ends before Ending() is called. A paused script has a runner that is
    // not ending, so Run gives false and the text stays; Compile gives false whenever a runner
    // exists, even an ending one.
    const bool starts = runner == nullptr || (Action == RUN && runner->Ending());
    if (starts && TavikSettings().OutputBox.OutputClearOnCompile->AsBoolean()) tab->OutputBox()->Clear();
  }
  switch (Action) {
    case COMPILE:
      tab->Compile();
      break;
    case RUN:
      // Passes the stored window as it is, 0 when none was chosen, without the validity check and
      // desktop fallback of GetSelectedWindowOrDesktop.
      tab->Run(SelectedWindow.load());
      break;
    case PAUSE:
      tab->Pause();
      break;
    case STOP:
      tab->Stop();
      break;
  }
  // Gives the keyboard back to the editor after the click, unless the editor is hidden.
  if (tab->Editor()->isVisible()) tab->Editor()->setFocus();
}

// For example, STATE_STOP leaves Run and Stop enabled, Compile and Pause disabled, and switches
// Stop to image 4; any other state brings image 3 back.
void TTavikMainToolBar::UpdateScriptButtons(ETavikScriptState State) {
  using S = ETavikScriptState;
  // While a script stops, Run waits for its end and then runs it again.
  Run->setEnabled(State == S::STATE_PAUSED || State == S::STATE_NONE || State == S::STATE_STOP);
  Compile->setEnabled(State == S::STATE_PAUSED || State == S::STATE_NONE);
  Pause->setEnabled(State == S::STATE_RUNNING);
  Stop->setEnabled(State != S::STATE_NONE);
  Stop->SetImageIndex(State == S::STATE_STOP ? 4 : 3);
}

uint64_t TTavikMainToolBar::GetSelectedWindowOrDesktop() const {
  const uint64_t window = SelectedWindow.load();
  // Validity is tested on each call, since the chosen window may have closed in the meantime. The
  // stored value is not reset, and 0 goes straight to the desktop.
  return window != 0 && WindowIsValid(window) ? window : GetDesktopWindow();
}

// A sender that is not a script tab leaves Save and the script buttons as they were, but Save All
// is worked out either way: disabled with one tab, enabled with two.
void TTavikMainToolBar::DoTabChange(void* Sender) {
  if (auto* tab = ScriptTabOf(Sender)) {
    Save->setEnabled(tab->IsModified());
    UpdateScriptButtons(tab->GetState());
  }
  SaveAll->setEnabled(TavikScriptTabsForm != nullptr && TavikScriptTabsForm->GetTabCount() > 1);
}

void TTavikMainToolBar::DoTabModified(void* Sender) {
  auto* tab = ScriptTabOf(Sender);
  // Save speaks for the tab in front only. A change in a background tab is picked up by
  // DoTabChange when that tab is selected.
  if (tab != nullptr && tab == TavikCurrentScriptTab()) Save->setEnabled(tab->IsModified());
}

void TTavikMainToolBar::DoScriptStateChange(void* Sender) {
  auto* tab = ScriptTabOf(Sender);
  // Without this comparison, a background script that ends would enable Run and disable Stop for
  // the script in front.
  if (tab != nullptr && tab == TavikCurrentScriptTab()) UpdateScriptButtons(tab->GetState());
}

// Safe to call repeatedly: the static initialiser adds the stage 1 and stage 3 methods on the
// first call only.
void RegisterTavikMainToolBar() {
  static const bool registered = [] {
    AddInitMethod(1, &CreateMainToolBar, "TavikMainToolBar", 0);
    AddInitMethod(3, &FreeMainToolBar, "TavikMainToolBar", 0);
    return true;
  }();
  (void)registered;
}
