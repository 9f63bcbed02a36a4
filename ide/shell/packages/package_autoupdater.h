// Keeps installed packages current and shows what they offer: a run on its
// own thread loads every installed package, installs the latest version of
// those with an update and automatic updating on, and lists the other
// updates; back on the main thread it hands the packages' examples and
// scripts to the IDE and sets the Packages button. Runs start after a delay
// at start-up, at every interval and on request (the package window's
// close), one at a time: a request during a run starts one more run after it.
#pragma once

#include <QMetaObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/base.h"
#include "core/threading.h"
#include "ide/shell/packages/package.h"
#include "ide/shell/packages/package_installer.h"

// What a run hands to the IDE, each called on the main thread.
struct TPackageUpdaterHooks {
  // The output window's main box, for the installer's lines.
  TTavikPackageInstaller::TOutput Output;
  // Replaces the package's group in the open-example window.
  std::function<void(const std::string& Name, const TStringArray& Examples)> AddPackageExamples;
  // (Re)builds the package's script menu: called only when its set of
  // scripts differs from the one the menu was last built from.
  std::function<void(const std::string& Name, const TStringArray& Scripts)> BuildPackageMenu;
  std::function<void(const std::string& Hint, int32_t ImageIndex)> SetPackagesButton;
};

struct TPackagesButtonState {
  std::string Hint;
  int32_t ImageIndex;
};
// "Open packages" and image 14 without notices; with N, the notices one per
// line after the first line and image 15 + N, at most 23.
TPackagesButtonState PackagesButtonState(const TStringArray& Notices);

// The script-set hash each package menu was built from (0 for a new menu).
class TPackageMenuHashes {
public:
  // True, and the new hash kept, when Scripts hash differently from the
  // package's last menu.
  bool Changed(const std::string& Name, const TStringArray& Scripts);

private:
  std::map<std::string, uint32_t> FHashes;
};

// One run; its packages live as long as it.
class TPackageUpdater final : public TThread {
public:
  // OnDone runs on the thread when the run ended, whichever way.
  TPackageUpdater(int32_t Delay, TTavikPackageInstaller::TOutput Output, std::function<void()> OnDone);
  ~TPackageUpdater() override;

  TTavikPackageArray Packages;
  TStringArray Notices;  // "%s can be updated to version %s"

protected:
  void Execute() override;
  // Cancels the install under way: closing the IDE does not wait for a slow
  // download.
  void TerminatedSet() override;

private:
  void Run();
  // Sleeps in short steps, ending early on termination; false then.
  bool Pause(int32_t Milliseconds);
  void Update(TTavikPackage& Package);

  int32_t FDelay;
  TTavikPackageInstaller::TOutput FOutput;
  std::function<void()> FOnDone;
  std::mutex FInstallerLock;
  TTavikPackageInstaller* FInstaller = nullptr;  // while one installs
};

class TPackageAutoUpdater {
public:
  // First puts back any package an unfinished install left moved aside;
  // while it exists, closing the application's last window cancels every
  // package install.
  TPackageAutoUpdater(TPackageUpdaterHooks Hooks, int32_t StartDelay = 2500, int32_t Interval = 600000);
  ~TPackageAutoUpdater();
  TPackageAutoUpdater(const TPackageAutoUpdater&) = delete;
  TPackageAutoUpdater& operator=(const TPackageAutoUpdater&) = delete;

  // Main thread.
  void RequestRun(int32_t Delay = 0);
  int32_t FinishedRuns() const { return FFinishedRuns; }

private:
  void Start(int32_t Delay);
  // Main thread, after a run's Execute ended (also after a failure).
  void DoTerminate();

  TPackageUpdaterHooks FHooks;
  TPackageMenuHashes FMenus;
  std::unique_ptr<TPackageUpdater> FRun;
  bool FRunAgain = false;
  std::atomic<int32_t> FFinishedRuns{0};
  // Queued calls hold this to learn whether the updater still exists.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

  QMetaObject::Connection FQuit;
  std::thread FTimer;
  std::mutex FTimerLock;
  std::condition_variable FTimerWake;
  bool FStopTimer = false;
};
