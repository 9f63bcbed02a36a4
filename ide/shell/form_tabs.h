// The "Editor" window: the strip of script tabs, the current tab, opening,
// saving and closing scripts, reloading a script changed on disk, and the
// find panel under the editors.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

class QMenu;
class TTavikScriptTab;
class TTavikTabControl;
class TTavikButton;
class TTavikEdit;
class TTavikEditorFind;
class TTavikEditorReplace;
class TTavikEditor;

class TTavikTabsForm : public QWidget {
public:
  explicit TTavikTabsForm(QWidget* Parent);
  ~TTavikTabsForm() override;

  int GetTabCount() const;
  TTavikScriptTab* GetTab(int Index) const;
  TTavikScriptTab* GetCurrentTab() const;
  TTavikEditor* GetCurrentEditor() const;
  void SetCurrentTab(TTavikScriptTab* Tab);
  TTavikScriptTab* FindTab(int32_t UID) const;

  TTavikScriptTab* AddTab();
  bool CloseTab(TTavikScriptTab* Tab, bool KeepOne);
  bool CloseOtherTabs(TTavikScriptTab* Tab);
  bool CloseTabsOnRight(TTavikScriptTab* Tab);
  bool CloseAllTabs();

  bool Open(const std::string& FileName, bool CheckOtherTabs);
  void OpenFile();
  void SaveCurrentTab();
  void SaveAllTabs();
  // Before Run and Compile: true when the current tab's file changed on
  // disk and the user reloaded it or cancelled, so that nothing runs.
  bool CheckFileChanged();

  void Find();
  void FindNext();
  void FindPrevious();
  void Replace();

  TTavikTabControl* TabControl;
  TTavikScriptTab* LastTab = nullptr;
  QMenu* TabPopupMenu;
  // Under the editors: the search text, whole words, case, next, previous.
  QWidget* FindPanel;
  TTavikEdit* FindEdit;
  TTavikButton *FindWholeWords, *FindCaseSensitive, *FindNextButton, *FindPreviousButton;
  std::unique_ptr<TTavikEditorFind> EditorFind;
  std::unique_ptr<TTavikEditorReplace> EditorReplace;

protected:
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  void BuildFindPanel();
  void SetFindPanelVisible(bool Visible);
  void IncrementalFind();
  void SizeFindButtons();
  bool FClosingInCode = false;
};

extern TTavikTabsForm* TavikScriptTabsForm;
// The current script tab; null without the window or a tab.
TTavikScriptTab* TavikCurrentScriptTab();
