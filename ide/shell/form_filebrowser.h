// The file browser: a tree of everything below the program folder, listed
// on a worker; a double-click opens a text file in a tab or a folder in the
// file manager, and the filter can be a list of file masks.
#pragma once

#include <QTreeWidgetItem>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class TManagedEvent;
class TManagedTavikSetting;
class TTavikTreeView;

// What the worker found: every folder and file below the root, as core
// lists them (folder links are listed but not entered, so a loop ends).
struct TFolderListing {
  std::string Root;  // with a trailing separator
  std::vector<std::string> Folders, Files;
};
TFolderListing ListFolder(const std::string& Root);
// 40 for a path ending in ".tavik" (case-sensitive), else 41.
int FileImageIndex(const std::string& Path);
// Whether Path matches any of the ";"-separated masks, ignoring case.
bool MatchesFileMasks(const std::string& Path, const std::string& Masks);

class TTavikFileBrowserNode : public QTreeWidgetItem {
public:
  std::string Path;
  bool IsDirectory = false;
};

class TTavikFileBrowserForm : public QWidget {
public:
  // Folder: the program folder unless given.
  explicit TTavikFileBrowserForm(QWidget* Parent = nullptr, std::string Folder = "");
  ~TTavikFileBrowserForm() override;

  // Starts a listing unless one runs.
  void Refresh();
  bool Updating() const { return FUpdating; }
  void Fill(const TFolderListing& Listing);
  std::string NodeHint(TTavikFileBrowserNode* Node) const;
  TTavikFileBrowserNode* Selected() const;
  void OpenSelected(bool Externally);
  void CopySelectedPath(bool Relative);
  void PopupPopup();

  TTavikTreeView* TreeView;
  QMenu* Popup;
  QAction *PopupMenu_Open, *PopupMenu_OpenExternally, *PopupMenu_CopyFullPath, *PopupMenu_CopyRelativePath,
      *PopupMenu_Refresh, *PopupMenu_UseFileMaskFiltering;

private:
  // Docked, a double-click on the separator at either side fits the window to its tree.
  void SplitterDoubleClicked(void* Sender);
  std::unique_ptr<TManagedEvent> FSplitterHandler;
  std::string FFolder;
  bool FUpdating = false;
  std::unique_ptr<TManagedTavikSetting> FMasksHandler;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
