#include "ide/shell/ide_mainmenubar.h"

#include "ide/editor/editor.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>

#include "core/initializations.h"
#include "ide/controls/component_menubar.h"
#include "ide/controls/component_toolbar.h"
#include "ide/ide_events.h"
#include "ide/shell/form_main.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_maintoolbar.h"
#include "ide/shell/ide_tab.h"

TTavikMainMenuBar* TavikMainMenuBar = nullptr;

namespace {

void CreateMainMenuBar() { TavikMainMenuBar = new TTavikMainMenuBar(); }
void FreeMainMenuBar() {
  delete TavikMainMenuBar;
  TavikMainMenuBar = nullptr;
}

}  // namespace

TMenuBarKeyResult MenuBarKey(int Key, int HotIndex, int Count) {
  const bool hot = HotIndex >= 0;
  switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return hot ? TMenuBarKeyResult{HotIndex, true, true} : TMenuBarKeyResult{-1, false, false};
    case Qt::Key_Alt:
      return {hot ? (HotIndex + 1) % Count : 0, true, false};
    case Qt::Key_Right:
      return hot ? TMenuBarKeyResult{(HotIndex + 1) % Count, true, false} : TMenuBarKeyResult{-1, false, false};
    case Qt::Key_Left:
      return hot ? TMenuBarKeyResult{(HotIndex + Count - 1) % Count, true, false}
                 : TMenuBarKeyResult{-1, false, false};
    case Qt::Key_Escape:
      return {-1, hot, false};
    default:
      return {-1, false, false};
  }
}

TTavikMainMenuBar::TTavikMainMenuBar() {
  MenuBar = new TTavikMenuBar(TavikMainForm->MainMenuPanel);
  MenuBar->setObjectName("MainMenuBar");
  auto* layout = TavikMainForm->MainMenuPanel->layout();
  static_cast<QBoxLayout*>(layout)->insertWidget(0, MenuBar);
  const struct {
    const char* Title;
    QMenu* Menu;
  } menus[] = {{"File", TavikMainForm->MainMenuFile},     {"Edit", TavikMainForm->MainMenuEdit},
               {"Search", TavikMainForm->MainMenuSearch}, {"Script", TavikMainForm->MainMenuScript},
               {"Tools", TavikMainForm->MainMenuTools},   {"View", TavikMainForm->MainMenuView},
               {"Help", TavikMainForm->MainMenuHelp}};
  for (const auto& menu : menus) {
    MenuBar->AddMenu(menu.Title, menu.Menu);
    // A menu shortcut that ran leaves no title hot.
    QObject::connect(menu.Menu, &QMenu::triggered, this, [this](QAction*) { MenuBar->SetHotIndex(-1); });
  }
  qApp->installEventFilter(this);
  QObject::connect(qApp, &QApplication::focusChanged, MenuBar, [this](QWidget*, QWidget*) { MenuBar->SetHotIndex(-1); });

  // After every other handler: the tool bar has updated its buttons first.
  auto on = [this](ETavikIDEEvent Kind, void (*Handler)(void*, void*)) {
    FEvents.push_back(TavikIDEEvents->RegisterManaged(Kind, {Handler, this}, true));
  };
  on(ETavikIDEEvent::TAB_MODIFIED, [](void* self, void*) { static_cast<TTavikMainMenuBar*>(self)->UpdateItems(false, true); });
  on(ETavikIDEEvent::TAB_CHANGE, [](void* self, void*) { static_cast<TTavikMainMenuBar*>(self)->UpdateItems(true, true); });
  on(ETavikIDEEvent::SCRIPTSTATE_CHANGE,
     [](void* self, void*) { static_cast<TTavikMainMenuBar*>(self)->UpdateItems(true, false); });
}

TTavikMainMenuBar::~TTavikMainMenuBar() { qApp->removeEventFilter(this); }

void TTavikMainMenuBar::UpdateItems(bool ScriptItems, bool FileItems) {
  if (TavikMainForm == nullptr || TavikMainToolBar == nullptr) return;
  TTavikMainToolBar& bar = *TavikMainToolBar;
  if (ScriptItems) {
    TavikMainForm->Item("MenuItemRun")->setEnabled(bar.Run->isEnabled());
    TavikMainForm->Item("MenuItemPause")->setEnabled(bar.Pause->isEnabled());
    TavikMainForm->Item("MenuItemCompile")->setEnabled(bar.Compile->isEnabled());
    TavikMainForm->Item("MenuItemStop")->setEnabled(bar.Stop->isEnabled());
  }
  if (FileItems) {
    TavikMainForm->Item("MenuItemSave")->setEnabled(bar.Save->isEnabled());
    TavikMainForm->Item("MenuItemSaveAll")->setEnabled(bar.SaveAll->isEnabled());
    if (TavikScriptTabsForm != nullptr) TavikMainForm->UpdateEditItems(TavikScriptTabsForm->GetCurrentEditor());
  }
}

bool TTavikMainMenuBar::eventFilter(QObject* Watched, QEvent* Event) {
  // Only keys on their way to a widget of the main window.
  if (Event->type() != QEvent::KeyPress || !Watched->isWidgetType() || TavikMainForm == nullptr) return false;
  auto* widget = static_cast<QWidget*>(Watched);
  if (widget->window() != TavikMainForm) return false;
  // A key travels up the parents as new deliveries: only its first counts.
  QWidget* first = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : widget->window();
  if (widget != first) return false;
  const auto* key = static_cast<QKeyEvent*>(Event);
  // A held Alt with another key is a shortcut, not the bar's Alt.
  if (key->key() == Qt::Key_Alt && key->isAutoRepeat()) return false;
  // What the bar queued for earlier events (the reset after a menu closed)
  // comes before this key.
  MenuBar->RunQueued();
  const TMenuBarKeyResult result = MenuBarKey(key->key(), MenuBar->HotIndex(), MenuBar->MenuCount());
  MenuBar->SetHotIndex(result.HotIndex);
  // Opened at once, not queued: the keys typed after this one may already
  // wait in the same batch of events (a busy IDE reads them together), and
  // they belong to the menu, not to the editor under it.
  if (result.Open) MenuBar->OpenMenu(result.HotIndex);
  return result.Swallow;
}

void RegisterTavikMainMenuBar() {
  static const bool registered = [] {
    AddInitMethod(1, &CreateMainMenuBar, "TavikMainMenuBar", 0);
    AddInitMethod(3, &FreeMainMenuBar, "TavikMainMenuBar", 0);
    return true;
  }();
  (void)registered;
}
