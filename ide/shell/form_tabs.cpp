#include "ide/shell/form_tabs.h"

#include <Qsci/qsciscintilla.h>

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QVBoxLayout>
#include <filesystem>

#include "core/env.h"
#include "core/fs.h"
#include "ide/controls/component_images.h"
#include "ide/controls/component_tabcontrol.h"
#include "ide/controls/component_tabstrip.h"
#include "ide/controls/dialog.h"
#include "ide/controls/ide_images.h"
#include "ide/ide_events.h"
#include "ide/shell/form_output.h"
#include "ide/shell/ide_tab.h"

TTavikTabsForm* TavikScriptTabsForm = nullptr;

TTavikScriptTab* TavikCurrentScriptTab() {
  return TavikScriptTabsForm != nullptr ? TavikScriptTabsForm->GetCurrentTab() : nullptr;
}

namespace {

void NotifyIDE(ETavikIDEEvent Kind, void* Sender) {
  if (TavikIDEEvents != nullptr) TavikIDEEvents->Notify(Kind, Sender);
}

bool SameFile(const std::string& A, const std::string& B) {
  std::error_code error;
  if (std::filesystem::equivalent(A, B, error)) return true;
  return TTavikPath::PathNormalize(A) == TTavikPath::PathNormalize(B);
}

}  // namespace

TTavikTabsForm::TTavikTabsForm(QWidget* Parent) : QWidget(Parent) {
  setWindowTitle("Editor");
  setObjectName("Editor");
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  TabPopupMenu = new QMenu(this);
  TabPopupMenu->setStyle(TavikMenuStyle());
  TabControl = new TTavikTabControl(
      this, [](TTavikTabControl* control) { return new TTavikScriptTab(control); }, "Untitled", &TavikIDEImages());
  TabControl->PopupMenu = TabPopupMenu;
  TabControl->SetDoubleClickAddsTab(true);
  layout->addWidget(TabControl);

  auto tabAtPopup = [this] {
    const QPoint at = TabControl->Tabs->mapFromGlobal(TabPopupMenu->pos());
    return static_cast<TTavikScriptTab*>(TabControl->GetTabAt(at.x(), at.y()));
  };
  TabPopupMenu->addAction("New Tab", [this] { AddTab(); });
  TabPopupMenu->addAction("Close Tab", [this, tabAtPopup] {
    if (TTavikScriptTab* tab = tabAtPopup()) CloseTab(tab, true);
  });
  TabPopupMenu->addAction("Close All Other", [this, tabAtPopup] {
    if (TTavikScriptTab* tab = tabAtPopup()) CloseOtherTabs(tab);
  });
  TabPopupMenu->addAction("Close All On Right", [this, tabAtPopup] {
    if (TTavikScriptTab* tab = tabAtPopup()) CloseTabsOnRight(tab);
  });

  TabControl->OnTabClose = [this](TTavikTabControl*, TTavikTab* tab, bool& canClose, bool&) {
    canClose = static_cast<TTavikScriptTab*>(tab)->CanClose();
    if (!canClose) return;
    LastTab = nullptr;
    if (!FClosingInCode && GetTabCount() <= 1)
      // The strip's own close of the last tab leaves a fresh one.
      QMetaObject::invokeMethod(this, [this] { if (GetTabCount() == 0) AddTab(); }, Qt::QueuedConnection);
  };
  TabControl->OnTabCanChange = [this](TTavikTabControl*, TTavikTab* oldTab, TTavikTab*, bool&) {
    if (auto* old = dynamic_cast<TTavikScriptTab*>(oldTab)) {
      LastTab = old;
      NotifyIDE(ETavikIDEEvent::TAB_BEFORECHANGE, old);
    }
  };
  TabControl->OnTabChange = [](TTavikTabControl*, TTavikTab* tab) {
    auto* script = dynamic_cast<TTavikScriptTab*>(tab);
    if (script == nullptr) return;
    NotifyIDE(ETavikIDEEvent::TAB_CHANGE, script);
    if (script->Editor()->isVisible()) script->Editor()->setFocus();
  };
  TabControl->OnTabMoved = [](TTavikTabControl*, int from, int to) {
    if (TavikOutputForm != nullptr) TavikOutputForm->MoveTab(from, to);
  };
  TavikScriptTabsForm = this;
}

TTavikTabsForm::~TTavikTabsForm() { TavikScriptTabsForm = nullptr; }

int TTavikTabsForm::GetTabCount() const { return TabControl->GetTabCount(); }

TTavikScriptTab* TTavikTabsForm::GetTab(int Index) const {
  return static_cast<TTavikScriptTab*>(TabControl->GetTab(Index));
}

TTavikScriptTab* TTavikTabsForm::GetCurrentTab() const {
  return static_cast<TTavikScriptTab*>(TabControl->GetActiveTab());
}

QsciScintilla* TTavikTabsForm::GetCurrentEditor() const {
  TTavikScriptTab* tab = GetCurrentTab();
  return tab != nullptr ? tab->Editor() : nullptr;
}

void TTavikTabsForm::SetCurrentTab(TTavikScriptTab* Tab) { TabControl->SetActiveTab(Tab); }

TTavikScriptTab* TTavikTabsForm::FindTab(int32_t UID) const {
  for (int i = 0; i < GetTabCount(); i++)
    if (GetTab(i)->UID() == UID) return GetTab(i);
  return nullptr;
}

TTavikScriptTab* TTavikTabsForm::AddTab() {
  auto* tab = static_cast<TTavikScriptTab*>(TabControl->AddTab());
  return tab;
}

bool TTavikTabsForm::CloseTab(TTavikScriptTab* Tab, bool KeepOne) {
  const int before = GetTabCount();
  FClosingInCode = true;
  TabControl->DeleteTab(Tab);
  FClosingInCode = false;
  const bool closed = GetTabCount() < before;
  if (closed && KeepOne && GetTabCount() == 0) AddTab();
  return closed;
}

bool TTavikTabsForm::CloseOtherTabs(TTavikScriptTab* Tab) {
  for (int i = GetTabCount() - 1; i >= 0; i--)
    if (GetTab(i) != Tab && !CloseTab(GetTab(i), true)) return false;
  return true;
}

bool TTavikTabsForm::CloseTabsOnRight(TTavikScriptTab* Tab) {
  const int index = TabControl->IndexOf(Tab);
  for (int i = GetTabCount() - 1; i > index; i--)
    if (!CloseTab(GetTab(i), true)) return false;
  return true;
}

bool TTavikTabsForm::CloseAllTabs() {
  for (int i = GetTabCount() - 1; i >= 0; i--)
    if (!CloseTab(GetTab(i), false)) return false;
  return true;
}

bool TTavikTabsForm::Open(const std::string& FileName, bool CheckOtherTabs) {
  const std::string file = TTavikPath::PathNormalize(FileName);
  if (CheckOtherTabs)
    for (int i = 0; i < GetTabCount(); i++)
      if (!GetTab(i)->FileName().empty() && SameFile(GetTab(i)->FileName(), file)) {
        SetCurrentTab(GetTab(i));
        return true;
      }
  if (!TTavikFile::FileExists(file)) return false;
  TTavikScriptTab* current = GetCurrentTab();
  if (current == nullptr || !current->FileName().empty() || current->IsModified()) {
    current = AddTab();
    SetCurrentTab(current);
  }
  return current->Load(file);
}

void TTavikTabsForm::OpenFile() {
  try {
    TTavikScriptTab* current = GetCurrentTab();
    const std::string folder = current != nullptr && !current->FileName().empty()
                                   ? TTavikPath::PathExtractDir(current->FileName())
                                   : TavikEnv::ScriptsPath;
    const QStringList files = QFileDialog::getOpenFileNames(this, "Open", QString::fromStdString(folder),
                                                            "Tavik Files (*.tavik *.pas *.inc);;All Files (*)");
    for (const QString& file : files) Open(file.toStdString(), true);
  } catch (const std::exception& e) {
    TavikMessageDlg("Tavik", std::string("Exception while opening file: ") + e.what());
  }
}

void TTavikTabsForm::SaveCurrentTab() {
  if (TTavikScriptTab* tab = GetCurrentTab()) tab->Save(tab->FileName());
}

void TTavikTabsForm::SaveAllTabs() {
  for (int i = GetTabCount() - 1; i >= 0; i--) {
    TTavikScriptTab* tab = GetTab(i);
    if (!tab->IsModified()) continue;
    if (tab->FileName().empty()) SetCurrentTab(tab);
    tab->Save(tab->FileName());
  }
}

bool TTavikTabsForm::CheckFileChanged() {
  TTavikScriptTab* tab = GetCurrentTab();
  if (tab == nullptr || tab->FileName().empty() || !TTavikFile::FileExists(tab->FileName())) return false;
  if (TTavikFile::FileLastWriteTime(tab->FileName()) <= tab->FileAge()) return false;
  const std::string question = "File \"" + tab->FileName() + "\" has changed on disk.\nDo you want to reload it?";
  if (TavikDialog(ETavikDialogIcon::WARNING,
                  DialogButton(ETavikDialogButton::YES) | DialogButton(ETavikDialogButton::NO), "Tavik",
                  question) == ETavikDialogButton::YES) {
    tab->Load(tab->FileName());
    return true;
  }
  tab->UpdateFileAge();
  return false;
}

// The find panel belongs to the editor's find objects, which come with the
// editor library; until then the search menu items reach the editor's own
// search.
void TTavikTabsForm::Find() {}
void TTavikTabsForm::FindNext() {}
void TTavikTabsForm::FindPrevious() {}
void TTavikTabsForm::Replace() {}

void TTavikTabsForm::dragEnterEvent(QDragEnterEvent* Event) {
  if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TTavikTabsForm::dropEvent(QDropEvent* Event) {
  for (const QUrl& url : Event->mimeData()->urls())
    if (url.isLocalFile()) Open(url.toLocalFile().toStdString(), true);
}
