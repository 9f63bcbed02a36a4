#include "ide/shell/scriptbackup.h"

#include <QTimer>
#include <algorithm>
#include <unordered_set>

#include "core/base.h"
#include "core/digest.h"
#include "core/env.h"
#include "core/initializations.h"
#include "core/fs.h"
#include "core/settings.h"
#include "core/threading.h"
#include "core/zip.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_tab.h"

namespace {

constexpr int64_t MinuteMs = 60000;

TTavikScriptBackup* ScriptBackup = nullptr;

void CreateScriptBackup() {
  if (ScriptBackup == nullptr) ScriptBackup = new TTavikScriptBackup();
}

void FreeScriptBackup() {
  delete ScriptBackup;
  ScriptBackup = nullptr;
}

// Whether an entry of the archive holds exactly Script; only asked when an
// entry's CRC-32 matches, since different texts can share one.
bool ArchiveHolds(const std::string& Archive, const TStringArray& Names, const std::string& Script) {
  for (auto name = Names.rbegin(); name != Names.rend(); ++name) {
    const TByteArray data = ZipExtractEntry(Archive, *name);
    if (data.size() == Script.size() && std::equal(data.begin(), data.end(), Script.begin(),
                                                   [](uint8_t a, char b) { return a == uint8_t(b); }))
      return true;
  }
  return false;
}

}  // namespace

TTavikScriptBackup::TTavikScriptBackup() {
  Timer = new QTimer();
  QObject::connect(Timer, &QTimer::timeout, [this] { DoTimer(); });
  FEnabledHandler = TTavikSettings::RegisterChangeHandler(
      TavikSettings().ScriptBackup.Enabled,
      {this, [this](TTavikSetting& S) {
         if (S.AsBoolean() && Timer->interval() > 0) Timer->start();
         else Timer->stop();
       }},
      true);
  FIntervalHandler = TTavikSettings::RegisterChangeHandler(
      TavikSettings().ScriptBackup.Interval,
      {this, [this](TTavikSetting& S) {
         const int64_t ms = std::clamp<int64_t>(S.AsInteger(), 0, INT32_MAX / MinuteMs) * MinuteMs;
         Timer->setInterval(int(ms));
         // An interval of 0 stops the ticks.
         if (ms == 0) Timer->stop();
         else if (TavikSettings().ScriptBackup.Enabled->AsBoolean()) Timer->start();
       }},
      true);
  // What passes killed mid-way left beside the archives (libzip's file and
  // ours), cleared off the GUI thread. A pass may run meanwhile: the
  // temporaries of this process are never taken for stale.
  FSweeper = std::thread([folder = TavikEnv::BackupsPath] {
    if (!folder.empty()) TTavikFile::RemoveStaleTemporariesIn(folder);
  });
}

TTavikScriptBackup::~TTavikScriptBackup() {
  delete Timer;
  WaitForPass();
}

void TTavikScriptBackup::DoTimer() {
  AssertMainThread("TTavikScriptBackup");
  if (FRunning) return;
  std::vector<TScriptSnapshot> snapshot;
  if (TavikScriptTabsForm != nullptr)
    for (int i = 0; i < TavikScriptTabsForm->GetTabCount(); i++) {
      TTavikScriptTab* tab = TavikScriptTabsForm->GetTab(i);
      snapshot.push_back({tab->ScriptTitle().empty() ? "Untitled" : tab->ScriptTitle(), tab->GetScript()});
    }
  StartPass(std::move(snapshot));
}

bool TTavikScriptBackup::StartPass(std::vector<TScriptSnapshot> Snapshot) {
  if (FRunning.exchange(true)) return false;
  if (FWorker.joinable()) FWorker.join();
  FWorker = std::thread([this, snapshot = std::move(Snapshot)] {
    Backup(snapshot, TavikEnv::BackupsPath);
    FRunning = false;
  });
  return true;
}

void TTavikScriptBackup::WaitForPass() {
  if (FWorker.joinable()) FWorker.join();
  if (FSweeper.joinable()) FSweeper.join();
}

bool TTavikScriptBackup::BackupScript(const std::string& Archive, const std::string& Script) {
  // Another IDE on the same data folder backs up the same titles: without
  // the lock both would append to the archive they read, and the later
  // rename would drop the other's copy.
  const TTavikFileUpdateLock lock(Archive);
  if (ZipHasEntryCRC(Archive, CRC32(Script.data(), int64_t(Script.size())))) {
    if (ArchiveHolds(Archive, ZipReadEntries(Archive), Script)) return false;
  }
  // The next number no entry has: entries deleted by hand leave gaps, and an
  // older copy is never replaced.
  const TStringArray names = ZipReadEntries(Archive);
  const std::unordered_set<std::string> taken(names.begin(), names.end());
  size_t number = names.size();
  while (taken.count(std::to_string(number))) number++;
  ZipAppend(Archive, std::to_string(number), Script);
  return true;
}

void TTavikScriptBackup::Backup(const std::vector<TScriptSnapshot>& Snapshot, const std::string& Folder) {
  for (const TScriptSnapshot& record : Snapshot) {
    if (record.Script.empty()) continue;
    try {
      if (BackupScript(TTavikPath::PathJoin({Folder, record.Title + ".zip"}), record.Script))
        OutputLine("Backed up %s", record.Title);
    } catch (const std::exception& e) {
      OutputLine("Failed to backup \"%s\"", e.what());
    }
  }
}

void RegisterTavikScriptBackup() {
  static const bool registered = [] {
    AddInitMethod(1, &CreateScriptBackup, "ScriptBackup", 0);
    AddInitMethod(3, &FreeScriptBackup, "ScriptBackup", 0);
    return true;
  }();
  (void)registered;
}
