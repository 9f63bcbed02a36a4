// The backups window: the archives of the Backups folder with their copies
// by time, a read-only preview of the chosen copy and "Open" into a new
// script tab. The list is reloaded on a worker at most once a minute.
#pragma once

#include <QWidget>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class TManagedEvent;
class TTavikEditor;
class TTavikButtonPanel;
class TTavikSplitter;
class TTavikTreeView;

struct TBackupEntry {
  std::string Name;  // the copy's time as text
  std::string Script;
};
struct TBackupFile {
  std::string Name;  // the archive's name without ".zip"
  std::vector<TBackupEntry> Entries;
};

// The archives directly in Folder; a damaged one keeps what was read of it.
std::vector<TBackupFile> LoadBackups(const std::string& Folder);

class TTavikBackupsForm : public QWidget {
public:
  static constexpr std::chrono::milliseconds ReloadInterval{60000};

  explicit TTavikBackupsForm(QWidget* Parent = nullptr);
  ~TTavikBackupsForm() override;

  // Reloads the list on a worker unless it was loaded within the last minute.
  void Refresh();
  void FillTree(const std::vector<TBackupFile>& Backups);
  // Opens the previewed copy in a new untitled tab.
  void OpenPreview();
  bool Loading() const { return FLoading; }
  // A dock event: Site is the dock site that moved.
  void DockChanged(void* Site, bool Docked);

  TTavikTreeView* TreeView;
  TTavikEditor* Editor;  // the preview: read-only, default colours and keys
  QLabel* RightPanel;
  TTavikButtonPanel* ButtonPanel;
  // Painted in the theme's panel colour, the hovered one with an inset.
  TTavikSplitter* Splitter;

protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  void SelectionChanged();
  std::chrono::steady_clock::time_point FLastRefresh{};
  bool FRefreshed = false, FLoading = false, FSplitterPlaced = false;
  class QStackedLayout* FPreviewStack;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  std::vector<std::unique_ptr<TManagedEvent>> FEvents;
};
