// The IDE's main window: the frame every other window docks into, the
// seven menus the menu bar shows, the tray icon, the recent files, and the
// one-time set-up of the IDE once all its forms exist.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base.h"
#include "ide/shell/project.h"

class QAction;
class QDockWidget;
class QMenu;
class TManagedEvent;
class TManagedTavikSetting;
class TTavikDocking;
class TTavikEditor;
class TTavikImageList;

// The tray icon, behind an interface: a desktop without a tray (Xvfb) gets
// one that does nothing.
class TTavikTray {
public:
  virtual ~TTavikTray() = default;
  virtual void SetVisible(bool Visible) = 0;
  virtual void ShowBalloon(const std::string& Title, const std::string& Message, int Timeout) = 0;
  static std::unique_ptr<TTavikTray> Create(QWidget* Owner, QMenu* Popup, std::function<void()> OnClick);
};

class TTavikMainForm : public QMainWindow {
public:
  TTavikMainForm();
  ~TTavikMainForm() override;

  // Runs once, after every IDE form exists.
  void Setup();
  void AddRecentFile(const std::string& Path);
  // The menu item of that name (MenuItemRun, ...); raises for an unknown name.
  QAction* Item(const std::string& Name) const;
  // The status bar goes along the bottom; a vertical tool bar on a side.
  void PlaceStatusBar(QWidget* Bar);
  void PlaceSideBar(QWidget* Bar, bool Left);
  // Undo and Redo follow what the editor can undo and redo, Cut and Copy
  // its selection, Paste whether it can paste.
  void UpdateEditItems(TTavikEditor* Editor);

  QMenu *MainMenuFile, *MainMenuEdit, *MainMenuSearch, *MainMenuScript, *MainMenuTools, *MainMenuView,
      *MainMenuHelp;
  QMenu* RecentFilesPopup;
  QMenu* TrayPopup;
  QWidget* MainMenuPanel;
  std::unique_ptr<TTavikTray> TrayIcon;
  TStringArray RecentFiles;
  std::unique_ptr<TTavikDocking> Docking;

protected:
  void closeEvent(QCloseEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  QAction* AddItem(QMenu* Menu, const std::string& Name, const std::string& Caption, const std::string& Shortcut,
                   std::function<void()> Action);
  void BuildMenus();
  void SetItemImages();
  void FillRecentFiles(QMenu* Menu);
  // General.RecentFiles := the list, one path per line.
  void StoreRecentFiles();
  // Writes the settings; when that fails, asks whether to close without
  // them. False when the user keeps the IDE open.
  bool SettingsWrittenOrLetGo();
  // Waits for a write owed to another process's lock, saying why once the
  // wait lasts; false with the reason when it failed, false when the user
  // cancelled the wait (the write is still owed then).
  bool OwedSettingsWritten(std::string& Error);
  void HandleCommandLine();
  void GotoLine();

  std::map<std::string, QAction*> FItems;
  std::vector<std::unique_ptr<TManagedEvent>> FEvents;
  std::vector<std::unique_ptr<TManagedTavikSetting>> FSettings;
};

extern TTavikMainForm* TavikMainForm;

// The caption of a recent file's item: paths over 80 characters are cut to
// exactly 80 around "...".
std::string RecentFileCaption(const std::string& Path);
// Front insertion without duplicates, at most 10 entries.
void AddRecentFileTo(TStringArray& Files, const std::string& Path);

void SetMainFormCaption(const std::string& Caption);
void ShowMainFormBalloon(const std::string& Title, const std::string& Message, int Timeout);
void RegisterTavikMainForm();
