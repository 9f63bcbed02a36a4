// Backups of every script tab: at the set interval the tabs' texts are
// copied on the main thread and a worker adds each text to the zip archive
// of its title in the Backups folder, unless the archive already holds that
// exact text.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QTimer;
class TManagedTavikSetting;

struct TScriptSnapshot {
  std::string Title;
  std::string Script;
};

class TTavikScriptBackup {
public:
  // Also removes, on the worker, the temporaries that passes killed mid-way
  // left in the Backups folder.
  TTavikScriptBackup();
  ~TTavikScriptBackup();

  // A tick: snapshots the tabs and starts a pass, unless one still runs
  // (so an archive is never written by two passes at once).
  void DoTimer();
  // Starts a pass over Snapshot on the worker; false when one still runs.
  bool StartPass(std::vector<TScriptSnapshot> Snapshot);
  // Waits for the running pass, if any, and for the removal of what killed
  // passes left.
  void WaitForPass();

  // One pass, on the calling thread: each text goes into Folder/<Title>.zip.
  static void Backup(const std::vector<TScriptSnapshot>& Snapshot, const std::string& Folder);
  // Adds Script to the archive unless an entry holds exactly that text;
  // true when it was added. Raises when the archive cannot be read or
  // written. Appends to one archive from any thread or process take turns.
  static bool BackupScript(const std::string& Archive, const std::string& Script);

  QTimer* Timer;

private:
  std::unique_ptr<TManagedTavikSetting> FEnabledHandler, FIntervalHandler;
  std::thread FWorker, FSweeper;
  std::atomic<bool> FRunning{false};
};

void RegisterTavikScriptBackup();
