// The backups window: the archives of the Backups folder with their copies
// by time, a read-only preview of the chosen copy and "Open" into a new
// script tab. The list is reloaded on a worker at most once a minute, and a
// copy's text is read on a worker too, shown or opened once it is read.
#pragma once

#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class TManagedEvent;
class TTavikEditor;
class TTavikButtonPanel;
class TTavikSplitter;
class TTavikTreeView;

// A copy as the archive's directory describes it: its text is read only
// when it is previewed or opened.
struct TBackupEntry {
  std::string Name;   // the copy's time as text
  std::string Entry;  // its name in the archive
  int64_t Size = 0;   // of its text in bytes
};
struct TBackupFile {
  std::string Name;  // the archive's name without ".zip"
  std::string Path;
  std::vector<TBackupEntry> Entries;
};

// The archives directly in Folder; a damaged one lists nothing. OnWait
// runs (on the caller's thread) each time the list waits for another
// process that holds the folder's lock.
std::vector<TBackupFile> LoadBackups(const std::string& Folder, const std::function<void()>& OnWait = nullptr);
// The text of a copy of at most MaxSize bytes, read while no backup writer
// changes its archive; raises when it cannot be read. OnWait as above.
std::string ReadBackupCopy(const std::string& Archive, const std::string& Entry, int64_t MaxSize,
                           const std::function<void()>& OnWait = nullptr);

class TTavikBackupsForm : public QWidget {
public:
  static constexpr std::chrono::milliseconds ReloadInterval{60000};
  // A longer copy is not previewed (it would stall the window); Open still
  // opens it in a tab.
  static constexpr int64_t PreviewLimit = int64_t{64} << 20;

  explicit TTavikBackupsForm(QWidget* Parent = nullptr);
  ~TTavikBackupsForm() override;

  // Reloads the list on a worker unless it was loaded within the last minute.
  void Refresh();
  void FillTree(const std::vector<TBackupFile>& Backups);
  // Opens the chosen copy in a new untitled tab: the previewed text at once,
  // or, when it is not previewed, the copy read from its archive, once read.
  void OpenPreview();
  bool Loading() const { return FLoading; }
  // Whether a copy is being read for a tab.
  bool Opening() const { return FOpening; }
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
  // The copy of the selected node; false for an archive or no node.
  bool SelectedEntry(std::string& Archive, std::string& Entry, int64_t& Size) const;
  void ShowPanel(const std::string& Caption);
  // Reads the copy on a worker; Done gets its text, or why it could not be
  // read, on the main thread, unless the window has gone by then.
  // Waiting, when given, runs on the main thread when the read waits for
  // another Tavik.
  void ReadEntry(const std::string& Archive, const std::string& Entry, int64_t MaxSize,
                 std::function<void()> Waiting, std::function<void(std::string& Text, const std::string& Error)> Done);
  // Shows on the panel, unless a preview is shown, that the window waits
  // for another Tavik.
  void ShowWaiting();
  void OpenInTab(const std::string& Script);
  std::chrono::steady_clock::time_point FLastRefresh{};
  bool FRefreshed = false, FLoading = false, FSplitterPlaced = false, FOpening = false;
  uint64_t FPreviewRequest = 0;  // the selection whose read may show
  class QStackedLayout* FPreviewStack;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  std::vector<std::unique_ptr<TManagedEvent>> FEvents;
};
