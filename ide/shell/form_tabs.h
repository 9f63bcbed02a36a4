// The "Editor" window: the strip of script tabs, the current tab, opening,
// saving and closing scripts, reloading a script changed on disk, and the
// find panel under the editors.
#pragma once

#include <QWidget>
#include <string>

class QMenu;
class TTavikScriptTab;
class TTavikTabControl;
class TTavikEdit;

class TTavikTabsForm : public QWidget {
public:
  explicit TTavikTabsForm(QWidget* Parent);
  ~TTavikTabsForm() override;

  int GetTabCount() const;
  TTavikScriptTab* GetTab(int Index) const;
  TTavikScriptTab* GetCurrentTab() const;
  class QsciScintilla* GetCurrentEditor() const;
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
  bool CheckFileChanged();

  void Find();
  void FindNext();
  void FindPrevious();
  void Replace();

  TTavikTabControl* TabControl;
  TTavikScriptTab* LastTab = nullptr;
  QMenu* TabPopupMenu;

protected:
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

private:
  bool FClosingInCode = false;
};

extern TTavikTabsForm* TavikScriptTabsForm;
// The current script tab; null without the window or a tab.
TTavikScriptTab* TavikCurrentScriptTab();
