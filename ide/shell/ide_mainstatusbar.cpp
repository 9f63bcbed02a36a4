/*
 * Fills a four-panel bar below the main window, changing one panel at a time as IDE events arrive.
 * The event handlers are captureless functions: the bar comes back to them as the first argument
 * and the event's sender as the second. A timer also refreshes the state panel, whichever tab is
 * then current. File name and match count share the last panel, so the latest event decides what
 * it shows.
 */
#include "ide/shell/ide_mainstatusbar.h"

#include "ide/editor/editor.h"
#include "ide/editor/editor_findreplace.h"

#include <QTimer>

#include "core/base.h"
#include "core/initializations.h"
#include "ide/controls/component_statusbar.h"
#include "ide/ide_events.h"
#include "ide/shell/form_main.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_tab.h"

TTavikMainStatusBar* TavikMainStatusBar = nullptr;

namespace {

constexpr int IDLE_INTERVAL_MS = 750;
// The values are panel indexes, 0 to 3, so a new entry also needs a larger SetPanelCount in the
// constructor.
enum EPanel { MOUSE, STATE, CARET, TEXT };

void CreateMainStatusBar() { TavikMainStatusBar = new TTavikMainStatusBar(); }
void FreeMainStatusBar() {
  delete TavikMainStatusBar;
  TavikMainStatusBar = nullptr;
}

// Goes through the global bar, so the timer's captureless callback can use it. With no tab the
// panel keeps its last text.
void SetStatePanel(TTavikScriptTab* Tab) {
  if (TavikMainStatusBar != nullptr && Tab != nullptr)
    TavikMainStatusBar->StatusBar->SetPanelText(STATE, Tab->GetStateText());
}

void SetCaretPanel(TTavikMainStatusBar* Bar, TTavikScriptTab* Tab) {
  int line, column;
  Tab->Editor()->getCursorPosition(&line, &column);
  Bar->StatusBar->SetPanelText(CARET, "Line " + std::to_string(line + 1) + ", Col " + std::to_string(column + 1));
}

}  // namespace

TTavikMainStatusBar::TTavikMainStatusBar() {
  StatusBar = new TTavikStatusBar(TavikMainForm);
  StatusBar->setObjectName("MainStatusBar");
  StatusBar->SetPanelCount(4);
  StatusBar->SetPanelMeasureText(MOUSE, "(10000, 10000)");
  StatusBar->SetPanelMeasureText(STATE, "[000:000:000]");
  StatusBar->SetPanelMeasureText(CARET, "Line 1000, Col 1000");
  if (TavikMainForm != nullptr) TavikMainForm->PlaceStatusBar(StatusBar);

  // Ticks while the IDE waits for input, so a running script's time moves.
  IdleTimer = new QTimer(StatusBar);
  IdleTimer->setInterval(IDLE_INTERVAL_MS);
  QObject::connect(IdleTimer, &QTimer::timeout, [] { SetStatePanel(TavikCurrentScriptTab()); });
  IdleTimer->start();

  auto on = [this](ETavikIDEEvent Kind, void (*Handler)(void*, void*)) {
    // The registrations are owned by FEvents and so end with this object, whose raw pointer they
    // carry.
    FEvents.push_back(TavikIDEEvents->RegisterManaged(Kind, {Handler, this}));
  };
  on(ETavikIDEEvent::TAB_CARETMOVED, [](void* self, void* sender) {
    if (auto* tab = ScriptTabOf(sender)) SetCaretPanel(static_cast<TTavikMainStatusBar*>(self), tab);
  });
  on(ETavikIDEEvent::TAB_LOADED, [](void* self, void* sender) {
    if (auto* tab = ScriptTabOf(sender))
      static_cast<TTavikMainStatusBar*>(self)->StatusBar->SetPanelText(TEXT, tab->FileName());
  });
  // The sender here is the find object, not a tab, and the cast from void* checks nothing.
  on(ETavikIDEEvent::TAB_SEARCH, [](void* self, void* sender) {
    if (auto* find = static_cast<TTavikEditorFind*>(sender))
      static_cast<TTavikMainStatusBar*>(self)->StatusBar->SetPanelText(TEXT, "Find matches: " + std::to_string(find->MatchCount));
  });
  on(ETavikIDEEvent::TAB_CHANGE, [](void* self, void* sender) {
    auto* tab = ScriptTabOf(sender);
    if (tab == nullptr) return;
    SetStatePanel(tab);
    // The caret and the file are those of the tab in front (a tab without
    // a file names none): its caret did not move, so no other event says so.
    SetCaretPanel(static_cast<TTavikMainStatusBar*>(self), tab);
    static_cast<TTavikMainStatusBar*>(self)->StatusBar->SetPanelText(TEXT, tab->FileName());
  });
  on(ETavikIDEEvent::MOUSELOGGER_CHANGE, [](void* self, void* sender) {
    auto* report = static_cast<TMouseLoggerReport*>(sender);
    if (report == nullptr) return;
    const std::string text = "(" + std::to_string(report->X) + ", " + std::to_string(report->Y) + ")";
    static_cast<TTavikMainStatusBar*>(self)->StatusBar->SetPanelText(MOUSE, text);
    if (report->HotkeyDown) OutputLine(EOutputLineFlag::FOCUS, text);
  });
  on(ETavikIDEEvent::SCRIPTSTATE_CHANGE, [](void*, void* sender) {
    auto* tab = ScriptTabOf(sender);
    // A script in a background tab changes nothing here; its state is shown once TAB_CHANGE brings
    // that tab forward.
    if (tab != nullptr && tab == TavikCurrentScriptTab()) SetStatePanel(tab);
  });
}

// Defined here because the header only forward-declares TManagedEvent, which unique_ptr must see
// whole to delete. The session deletes the main window before stage 3, so nothing here may touch
// StatusBar or IdleTimer.
TTavikMainStatusBar::~TTavikMainStatusBar() = default;

// The static initialiser runs once, so repeated calls add the two methods only once. Creation
// belongs to stage 1, after the session has made the forms.
void RegisterTavikMainStatusBar() {
  static const bool registered = [] {
    AddInitMethod(1, &CreateMainStatusBar, "TavikMainStatusBar", 0);
    AddInitMethod(3, &FreeMainStatusBar, "TavikMainStatusBar", 0);
    return true;
  }();
  (void)registered;
}
