/*
 * Builds the script editor window and routes user actions to the tab strip, the current editor and
 * the find panel. The file dialog and dropped files both go through Open, which picks an existing
 * tab or prepares one before loading. Closes made in code go through CloseTab, whose
 * FClosingInCode flag tells the strip's close callback that the caller decides whether a fresh tab
 * follows. Searches start in IncrementalFind and are stepped by FindNext and FindPrevious, which
 * act on whichever editor is current. The constructor publishes the window through a global
 * pointer and the destructor clears it, so code elsewhere must allow for null.
 */
#include "ide/shell/form_tabs.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QVBoxLayout>
#include <filesystem>

#include "core/env.h"
#include "core/fs.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_edit.h"
#include "ide/controls/component_images.h"
#include "ide/controls/component_tabcontrol.h"
#include "ide/controls/component_tabstrip.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/controlhelpers.h"
#include "ide/controls/dialog.h"
#include "ide/controls/ide_images.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_findreplace.h"
#include "core/settings.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include "ide/ide_events.h"
#include "ide/shell/form_output.h"
#include "ide/shell/ide_tab.h"
#include "ide/widgets/gui_application.h"

TTavikTabsForm* TavikScriptTabsForm = nullptr;

TTavikScriptTab* TavikCurrentScriptTab() {
  return TavikScriptTabsForm != nullptr ? TavikScriptTabsForm->GetCurrentTab() : nullptr;
}

namespace {

// Keys of a widget handed to a function first; true swallows the key.
class TKeyFilter : public QObject {
public:
  // The parent owns the filter as a QObject child, so a filter made with a bare new at the install
  // call lives as long as the widget it watches.
  TKeyFilter(QObject* Parent, std::function<bool(QKeyEvent*)> OnKey) : QObject(Parent), FOnKey(std::move(OnKey)) {}
  bool eventFilter(QObject*, QEvent* Event) override {
    // The type is tested first, so the cast to QKeyEvent happens for key presses alone. False lets
    // the event go on to the widget.
    return Event->type() == QEvent::KeyPress && FOnKey(static_cast<QKeyEvent*>(Event));
  }

private:
  std::function<bool(QKeyEvent*)> FOnKey;
};

// A widget's resizes handed to a function.
class TResizeFilter : public QObject {
public:
  TResizeFilter(QObject* Parent, std::function<void()> OnResize) : QObject(Parent), FOnResize(std::move(OnResize)) {}
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Resize) FOnResize();
    // False passes the resize on, so the widget still lays itself out.
    return false;
  }

private:
  std::function<void()> FOnResize;
};

constexpr int FIND_MARGIN = 5;

// Asks the file system first, so two spellings or a link to one file count as the same. With the
// error argument, equivalent returns false instead of throwing when a file cannot be examined, for
// instance because it was deleted; the normalized paths then decide.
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
  // Nothing of the platform's light window colour between strip and panel.
  layout->setSpacing(0);

  TabPopupMenu = new QMenu(this);
  TabPopupMenu->setStyle(TavikMenuStyle());
  // The static casts to TTavikScriptTab in this class rest on this factory making no other kind of
  // tab.
  TabControl = new TTavikTabControl(
      this, [](TTavikTabControl* control) { return new TTavikScriptTab(control); }, "Untitled", &TavikIDEImages());
  TabControl->PopupMenu = TabPopupMenu;
  TabControl->SetDoubleClickAddsTab(true);
  layout->addWidget(TabControl);
  BuildFindPanel();
  layout->addWidget(FindPanel);

  // Finds the tab the menu was opened on from the menu's own position, since by the time an action
  // runs the mouse has moved to the menu entry. The actions do nothing when the result is null.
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

  // Asked before a tab goes; a refusal from CanClose returns early and leaves LastTab as it was.
  // LastTab is dropped on any permitted close, because it could point at the tab about to be
  // deleted.
  TabControl->OnTabClose = [this](TTavikTabControl*, TTavikTab* tab, bool& canClose, bool&) {
    canClose = static_cast<TTavikScriptTab*>(tab)->CanClose();
    if (!canClose) return;
    LastTab = nullptr;
    // The closing tab is still counted here, so a count of 1 means it is the last. The new tab is
    // queued to come after the removal, and the count is checked again then in case another tab
    // has been added meanwhile.
    if (!FClosingInCode && GetTabCount() <= 1)
      // The strip's own close of the last tab leaves a fresh one.
      QMetaObject::invokeMethod(this, [this] { if (GetTabCount() == 0) AddTab(); }, Qt::QueuedConnection);
  };
  // Runs while the old tab is still the current one, so listeners to TAB_BEFORECHANGE get the tab
  // being left. The dynamic cast also covers a null old tab.
  TabControl->OnTabCanChange = [this](TTavikTabControl*, TTavikTab* oldTab, TTavikTab*, bool&) {
    if (auto* old = dynamic_cast<TTavikScriptTab*>(oldTab)) {
      LastTab = old;
      NotifyIDE(ETavikIDEEvent::TAB_BEFORECHANGE, TabEventSender(old));
    }
  };
  TabControl->OnTabChange = [](TTavikTabControl*, TTavikTab* tab) {
    auto* script = dynamic_cast<TTavikScriptTab*>(tab);
    if (script == nullptr) return;
    NotifyIDE(ETavikIDEEvent::TAB_CHANGE, TabEventSender(script));
    if (script->Editor()->isVisible()) script->Editor()->setFocus();
  };
  // The output window keeps its tabs in the same order as the scripts, so a move here is repeated
  // there.
  TabControl->OnTabMoved = [](TTavikTabControl*, int from, int to) {
    if (TavikOutputForm != nullptr) TavikOutputForm->MoveTab(from, to);
  };
  // Set last, so TavikCurrentScriptTab returns null until the strip and the find panel exist.
  TavikScriptTabsForm = this;
}

// Cleared before the base class deletes the child widgets, so anything that asks for the current
// tab during that teardown gets null.
TTavikTabsForm::~TTavikTabsForm() { TavikScriptTabsForm = nullptr; }

void TTavikTabsForm::BuildFindPanel() {
  EditorFind = std::make_unique<TTavikEditorFind>();
  EditorReplace = std::make_unique<TTavikEditorReplace>();
  // One row along the bottom, as high as its controls and in the theme's
  // colours; the edit takes a third of the width, 5 pixels around each part.
  FindPanel = new QWidget(this);
  SetThemeColors(FindPanel, TavikComponentTheme->ColorFrame);
  FindPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  const int margin = gui::Scale96ToScreen(FIND_MARGIN);
  auto* row = new QHBoxLayout(FindPanel);
  row->setContentsMargins(margin, margin, margin, margin);
  row->setSpacing(margin);
  FindEdit = new TTavikEdit(FindPanel);
  FindEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  row->addWidget(FindEdit, 0, Qt::AlignVCenter);
  // Follows the panel's own resizes, which can come after the form's resizeEvent when the layout
  // runs. A panel 900 pixels wide gives an edit of 300; the lower bound of 1 covers a panel with
  // no width yet.
  FindPanel->installEventFilter(
      new TResizeFilter(FindPanel, [this] { FindEdit->setFixedWidth(std::max(1, FindPanel->width() / 3)); }));
  auto* buttons = new QWidget(FindPanel);
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(margin);
  auto add = [&](TTavikButton* button, const std::string& Hint) {
    button->setToolTip(QString::fromStdString(Hint));
    buttonRow->addWidget(button, 0, Qt::AlignVCenter);
    return button;
  };
  FindWholeWords = add(new TTavikToggleButton(buttons), "Match whole words");
  FindWholeWords->SetCaption("W");
  FindCaseSensitive = add(new TTavikToggleButton(buttons), "Case sensitive");
  FindCaseSensitive->SetCaption("Aa");
  for (TTavikButton* toggle : {FindWholeWords, FindCaseSensitive}) {
    QFont bold = toggle->font();
    bold.setBold(true);
    toggle->setFont(bold);
    // A changed option searches again at once with the text already in the edit.
    toggle->OnClick = [this](TTavikButton*) { IncrementalFind(); };
  }
  FindNextButton = add(new TTavikButton(buttons), "Find Next");
  FindNextButton->Images = &TavikIDEImages();
  FindNextButton->SetImageIndex(54);
  FindNextButton->OnClick = [this](TTavikButton*) { FindNext(); };
  FindPreviousButton = add(new TTavikButton(buttons), "Find Previous");
  FindPreviousButton->Images = &TavikIDEImages();
  FindPreviousButton->SetImageIndex(53);
  FindPreviousButton->OnClick = [this](TTavikButton*) { FindPrevious(); };
  row->addWidget(buttons);
  row->addStretch(1);
  auto* close = new TTavikTransparentButton(FindPanel);
  close->SetButtonGlyph(2);
  close->OnClick = [this](TTavikButton*) { SetFindPanelVisible(false); };
  row->addWidget(close);

  FindEdit->OnUserChange = [this](TTavikEdit*) { IncrementalFind(); };
  // Keys that drive the search are swallowed before the edit sees them. They go through the
  // buttons' Click, so keyboard and mouse take the same path; the rest return false and edit the
  // text.
  FindEdit->installEventFilter(new TKeyFilter(FindEdit, [this](QKeyEvent* key) {
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    switch (key->key()) {
      case Qt::Key_Escape:
        SetFindPanelVisible(false);
        return true;
      case Qt::Key_Up:
        FindPreviousButton->Click();
        return true;
      case Qt::Key_F3:
        (shift ? FindPreviousButton : FindNextButton)->Click();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Down:
        FindNextButton->Click();
        return true;
      default:
        return false;
    }
  }));
  SizeFindButtons();
  // Shown directly rather than through SetFindPanelVisible, which would write the setting straight
  // back and could move the focus.
  FindPanel->setVisible(TavikSettings().Editor.FindPanelVisible->AsBoolean());
}

// The state is stored at every change, so the next window starts with it. On hiding, the focus
// goes to the editor, as the edit that may have held it is no longer visible.
void TTavikTabsForm::SetFindPanelVisible(bool Visible) {
  FindPanel->setVisible(Visible);
  TavikSettings().Editor.FindPanelVisible->SetValue(Visible);
  if (!Visible)
    if (TTavikEditor* editor = GetCurrentEditor(); editor != nullptr && editor->isVisible()) editor->setFocus();
}

// Hands the panel's text and both options to EditorFind. FindNext and FindPrevious pass only the
// editor, so a changed text or option must come through here first.
void TTavikTabsForm::IncrementalFind() {
  if (TTavikEditor* editor = GetCurrentEditor())
    EditorFind->Find(editor, FindEdit->Text(), FindCaseSensitive->Down(), FindWholeWords->Down());
}

// The four buttons share the width of "AaW" in the window's bold font two
// points larger.
void TTavikTabsForm::SizeFindButtons() {
  QFont measure = font();
  measure.setBold(true);
  // A font sized in pixels reports a point size of -1, which the bound turns into 1 and so 3 here;
  // a 9 point font is measured at 11.
  measure.setPointSize(std::max(1, measure.pointSize()) + 2);
  const int width = QFontMetrics(measure).horizontalAdvance("AaW");
  for (TTavikButton* button : {FindWholeWords, FindCaseSensitive, FindNextButton, FindPreviousButton})
    button->setFixedWidth(width + 2 * FIND_MARGIN);
}

void TTavikTabsForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FindEdit->setFixedWidth(std::max(1, FindPanel->width() / 3));
}

// The button widths are measured from the window's font, so they are stale once it changes. The
// base class handles the event first.
void TTavikTabsForm::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) SizeFindButtons();
}

int TTavikTabsForm::GetTabCount() const { return TabControl->GetTabCount(); }

TTavikScriptTab* TTavikTabsForm::GetTab(int Index) const {
  return static_cast<TTavikScriptTab*>(TabControl->GetTab(Index));
}

// Null when no tab is active; GetCurrentEditor passes that on as a null editor, which its callers
// test.
TTavikScriptTab* TTavikTabsForm::GetCurrentTab() const {
  return static_cast<TTavikScriptTab*>(TabControl->GetActiveTab());
}

TTavikEditor* TTavikTabsForm::GetCurrentEditor() const {
  TTavikScriptTab* tab = GetCurrentTab();
  return tab != nullptr ? tab->Editor() : nullptr;
}

void TTavikTabsForm::SetCurrentTab(TTavikScriptTab* Tab) { TabControl->SetActiveTab(Tab); }

TTavikScriptTab* TTavikTabsForm::FindTab(int32_t UID) const {
  for (int i = 0; i < GetTabCount(); i++)
    if (GetTab(i)->UID() == UID) return GetTab(i);
  return nullptr;
}

// Each tab made here gets the F3 handler, so tabs should be added through this method and not on
// TabControl directly. The handler returns false, leaving the key to the editor as well, and
// ignores F3 with modifiers.
TTavikScriptTab* TTavikTabsForm::AddTab() {
  auto* tab = static_cast<TTavikScriptTab*>(TabControl->AddTab());
  // F3 in the editor steps through the panel's search while it shows.
  tab->Editor()->AddKeyPreHandler(this, [this](QKeyEvent* key) {
    if (key->key() == Qt::Key_F3 && key->modifiers() == Qt::NoModifier && FindPanel->isVisible()) FindNext();
    return false;
  });
  return tab;
}

// Success is read from the tab count, since CanClose can refuse inside DeleteTab. It must be taken
// before AddTab: closing the only tab goes from 1 to 0, counts as closed, and KeepOne then brings
// the count back to 1.
bool TTavikTabsForm::CloseTab(TTavikScriptTab* Tab, bool KeepOne) {
  const int before = GetTabCount();
  FClosingInCode = true;
  TabControl->DeleteTab(Tab);
  FClosingInCode = false;
  const bool closed = GetTabCount() < before;
  if (closed && KeepOne && GetTabCount() == 0) AddTab();
  return closed;
}

// Goes from the last tab down so that a removal does not shift the indexes still to come: with
// four tabs and index 1 kept, it closes 3, 2 and 0. The first refusal stops it, and tabs closed
// before that stay closed.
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

// KeepOne is false so that the window can end up empty; otherwise the last close would add a fresh
// tab. False means the user kept a tab and the remaining ones are still open.
bool TTavikTabsForm::CloseAllTabs() {
  for (int i = GetTabCount() - 1; i >= 0; i--)
    if (!CloseTab(GetTab(i), false)) return false;
  return true;
}

// Open tabs are compared before the disk is checked, so a script whose file has since been deleted
// is still brought to the front.
bool TTavikTabsForm::Open(const std::string& FileName, bool CheckOtherTabs) {
  const std::string file = TTavikPath::PathNormalize(FileName);
  if (CheckOtherTabs)
    for (int i = 0; i < GetTabCount(); i++)
      if (!GetTab(i)->FileName().empty() && SameFile(GetTab(i)->FileName(), file)) {
        SetCurrentTab(GetTab(i));
        return true;
      }
  // Returns before any tab is added, so a missing file leaves no empty tab behind.
  if (!TTavikFile::FileExists(file)) return false;
  TTavikScriptTab* current = GetCurrentTab();
  // The current tab is reused only if it has no file name and no changes; otherwise loading into
  // it would replace a script the user is working on.
  if (current == nullptr || !current->FileName().empty() || current->IsModified()) {
    current = AddTab();
    SetCurrentTab(current);
  }
  return current->Load(file);
}

void TTavikTabsForm::OpenFile() {
  try {
    TTavikScriptTab* current = GetCurrentTab();
    // Starts in the folder of the current script, or in the scripts folder when that script has no
    // file yet.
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
    // A script without a file name is made current first, so it is the one on view while it is
    // saved.
    if (tab->FileName().empty()) SetCurrentTab(tab);
    tab->Save(tab->FileName());
  }
}

// False means the caller may go on: no tab, no change on disk, or the user chose to overwrite.
// Remembering the disk version in that last case stops the same change from being asked about
// again.
bool TTavikTabsForm::CheckFileChanged() {
  TTavikScriptTab* tab = GetCurrentTab();
  if (tab == nullptr || !tab->ChangedOnDisk()) return false;
  // Reloaded, or cancelled: nothing is written and nothing runs.
  if (tab->AskAboutChangedFile() != TTavikScriptTab::EChangedFileAnswer::OVERWRITE) return true;
  // The question is not repeated until the file changes again.
  tab->RememberDiskVersion();
  return false;
}

// Pressed in the edit it closes the panel, elsewhere it opens it. The panel is shown before the
// focus is set because a hidden widget cannot take it, and the text is selected so that typing
// replaces it.
void TTavikTabsForm::Find() {
  if (FindEdit->hasFocus()) {
    SetFindPanelVisible(false);
    return;
  }
  SetFindPanelVisible(true);
  FindEdit->SelectAll();
  FindEdit->setFocus();
}

void TTavikTabsForm::FindNext() {
  if (TTavikEditor* editor = GetCurrentEditor()) EditorFind->FindNext(editor);
}

void TTavikTabsForm::FindPrevious() {
  if (TTavikEditor* editor = GetCurrentEditor()) EditorFind->FindPrevious(editor);
}

// Replacing changes the text, so unlike the find steps it skips a read-only editor.
void TTavikTabsForm::Replace() {
  if (TTavikEditor* editor = GetCurrentEditor(); editor != nullptr && !editor->isReadOnly())
    EditorReplace->Execute(editor);
}

// Qt delivers the drop only if the drag was accepted here. Links to remote addresses pass this
// test too and are left out in dropEvent.
void TTavikTabsForm::dragEnterEvent(QDragEnterEvent* Event) {
  if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TTavikTabsForm::dropEvent(QDropEvent* Event) {
  for (const QUrl& url : Event->mimeData()->urls())
    if (url.isLocalFile()) Open(url.toLocalFile().toStdString(), true);
}
