/*
 * Package updates run on a worker thread, and their results are shown on the main thread.
 * TPackageAutoUpdater holds one TPackageUpdater at a time; its timer thread only queues requests,
 * so FRun and FRunAgain belong to the main thread and need no lock. A run loads versions, installs
 * updates, collects notices and then queues DoTerminate, which reads Packages and Notices, calls
 * the hooks and frees the run. Queued calls first check the shared FAlive flag, as they may arrive
 * after the updater is gone.
 */
#include "ide/shell/packages/package_autoupdater.h"

#include <QGuiApplication>
#include <chrono>

#include "core/vartype_string.h"
#include "ide/ide_utils.h"

namespace {

constexpr size_t UpdaterStackSize = 262144;
constexpr EOutputLineFlags Notice = EOutputLineFlag::YELLOW | EOutputLineFlag::FOCUS;
constexpr EOutputLineFlags Success = EOutputLineFlag::GREEN | EOutputLineFlag::FOCUS;
constexpr EOutputLineFlags Failure = EOutputLineFlag::RED | EOutputLineFlag::FOCUS;

}  // namespace

TPackagesButtonState PackagesButtonState(const TStringArray& Notices) {
  if (Notices.empty()) return {"Open packages", 14};
  std::string hint = "Open packages";
  for (const std::string& notice : Notices) hint += "\n" + notice;
  const int32_t count = static_cast<int32_t>(Notices.size());
  // One notice gives image 16 and seven give 22; from eight on it stays at 23, while the hint
  // still lists every notice.
  return {hint, count >= 8 ? 23 : 15 + count};
}

bool TPackageMenuHashes::Changed(const std::string& Name, const TStringArray& Scripts) {
  std::string joined;
  for (const std::string& script : Scripts) joined += script;
  const uint32_t hash = StringHash(joined, 0);
  uint32_t& stored = FHashes[Name];  // 0 for a menu not built yet
  if (stored == hash) return false;
  stored = hash;
  return true;
}

// ---- TPackageUpdater ----

TPackageUpdater::TPackageUpdater(int32_t Delay, TTavikPackageInstaller::TOutput Output, std::function<void()> OnDone)
    : TThread(UpdaterStackSize), FDelay(Delay), FOutput(std::move(Output)), FOnDone(std::move(OnDone)) {}

// Waits here, not in the base class, because the thread still uses this class's members and
// TerminatedSet must still reach this override.
TPackageUpdater::~TPackageUpdater() { TerminateAndWait(); }

bool TPackageUpdater::Pause(int32_t Milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
  while (!Terminated() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !Terminated();
}

void TPackageUpdater::Update(TTavikPackage& Package) {
  try {
    OutputLine(Notice, Format("Automatically updating %s", Package.Name));
    if (!Pause(750)) return;
    TTavikPackageInstaller installer(&Package, FOutput);
    {
      std::lock_guard<std::mutex> guard(FInstallerLock);
      FInstaller = &installer;
    }
    // Declared after the installer and so destroyed before it: on return or exception the pointer
    // is cleared while the installer still exists.
    struct TForget {
      TPackageUpdater& Updater;
      ~TForget() {
        std::lock_guard<std::mutex> guard(Updater.FInstallerLock);
        Updater.FInstaller = nullptr;
      }
    } forget{*this};
    // A termination that came before the pointer was set found nothing to cancel, so the flag is
    // checked again before the install starts.
    if (Terminated()) return;
    installer.SetVersion(Package.Versions[0]);
    TTavikPackageInstallOptions options = installer.HasOptions ? installer.Options : TTavikPackageInstallOptions{};
    // The folder stays where the user has it: a new options file cannot
    // move an installed package. The installer refuses one that is not
    // below the Includes folder, whatever "packages.ini" says.
    options.Path = Package.GetInstalledPath();
    if (installer.Install(options)) {
      OutputLine(Success, Format("Succesfully updated \"%s\"", Package.Name));
      OutputLine(Success, Format("Now at version: %s", Package.GetInstalledVersion()));
    } else {
      OutputLine(Failure, Format("Failed to update: %s", Package.Name));
    }
  } catch (const std::exception& e) {
    OutputLine(Failure, Format("Failed to update: %s (%s)", Package.Name, e.what()));
  }
}

void TPackageUpdater::TerminatedSet() {
  // The lock is held through Cancel, so Update cannot leave and destroy the installer in the
  // middle of the call.
  std::lock_guard<std::mutex> guard(FInstallerLock);
  if (FInstaller) FInstaller->Cancel();
}

void TPackageUpdater::Execute() {
  try {
    Run();
  } catch (const std::exception& e) {
    OutputLine(Failure, Format("Package update: %s", e.what()));
  }
  // Comes after the catch, so a failed or terminated run also reports its end; without it
  // DoTerminate would not run and FRun would stay occupied.
  if (FOnDone) FOnDone();
}

void TPackageUpdater::Run() {
  if (FDelay > 0 && !Pause(FDelay)) return;
  for (const std::string& url : GetConfigPackageURLs(true)) {
    Packages.push_back(std::make_unique<TTavikPackage>(url));
    try {
      Packages.back()->LoadVersions();
    } catch (const std::exception&) {
      // no versions: no update and no notice for it
    }
  }
  for (auto& package : Packages) {
    if (Terminated()) return;
    if (package->HasUpdate() && package->GetAutoUpdate()) Update(*package);
  }
  // Asks HasUpdate again after the installs, so the list covers packages without automatic
  // updating as well as those whose install failed.
  for (auto& package : Packages)
    if (package->HasUpdate())
      Notices.push_back(Format("%s can be updated to version %s", package->Name, package->GetLatestVersion()));
  for (auto& package : Packages) {
    package->GetScripts();
    package->GetExamples();
  }
}

// ---- TPackageAutoUpdater ----

TPackageAutoUpdater::TPackageAutoUpdater(TPackageUpdaterHooks Hooks, int32_t StartDelay, int32_t Interval)
    : FHooks(std::move(Hooks)) {
  TTavikPackageInstaller::RestoreMovedPackages();
  // The IDE ends once the main loop returns, which an install or the package
  // window's loading holds, and the updater's end waits for its run: closing
  // the last window stops every install and every package request at once.
  if (qApp)
    FQuit = QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [] {
      TTavikPackageInstaller::CancelAll();
      PackageRequestsAborted = true;
    });
  std::shared_ptr<bool> alive = FAlive;
  FTimer = std::thread([this, alive, Interval] {
    std::unique_lock<std::mutex> lock(FTimerLock);
    // A timeout returns false and queues a run; FStopTimer returns true and ends the loop. The
    // default interval of 600000 ms is ten minutes.
    while (!FTimerWake.wait_for(lock, std::chrono::milliseconds(Interval), [this] { return FStopTimer; }))
      QueueOnMainThread([this, alive] {
        if (*alive) RequestRun(0);
      });
  });
  Start(StartDelay);
}

TPackageAutoUpdater::~TPackageAutoUpdater() {
  QObject::disconnect(FQuit);
  {
    std::lock_guard<std::mutex> guard(FTimerLock);
    FStopTimer = true;
  }
  FTimerWake.notify_all();
  // Joined before FAlive turns false, so the timer thread can queue nothing more. FAlive must be
  // false before messages are processed below: a queued DoTerminate would otherwise move FRun away
  // while the loop uses it.
  FTimer.join();
  *FAlive = false;
  if (FRun) {
    // A run may be waiting for the main thread (its installer's lines).
    FRun->Terminate();
    while (!FRun->Finished()) {
      TApplicationHelper::ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FRun.reset();
  }
}

void TPackageAutoUpdater::RequestRun(int32_t Delay) {
  // Several requests during one run collapse into a single further run, which starts without their
  // Delay.
  if (FRun) FRunAgain = true;
  else Start(Delay);
}

void TPackageAutoUpdater::Start(int32_t Delay) {
  std::shared_ptr<bool> alive = FAlive;
  FRun = std::make_unique<TPackageUpdater>(Delay, FHooks.Output, [this, alive] {
    QueueOnMainThread([this, alive] {
      if (*alive) DoTerminate();
    });
  });
  FRun->Start();
}

void TPackageAutoUpdater::DoTerminate() {
  // Taken out of FRun first, so that FRun is free for the next run; the packages stay alive in the
  // local until the hooks are done.
  std::unique_ptr<TPackageUpdater> run = std::move(FRun);
  for (auto& package : run->Packages) {
    const TStringArray& examples = package->GetExamples();
    if (!examples.empty() && FHooks.AddPackageExamples) FHooks.AddPackageExamples(package->Name, examples);
  }
  for (auto& package : run->Packages) {
    const TStringArray& scripts = package->GetScripts();
    // Changed stores the new hash as it compares, so it is asked once per package and only for a
    // non-empty script list.
    if (!scripts.empty() && FMenus.Changed(package->Name, scripts) && FHooks.BuildPackageMenu)
      FHooks.BuildPackageMenu(package->Name, scripts);
  }
  const TPackagesButtonState button = PackagesButtonState(run->Notices);
  if (FHooks.SetPackagesButton) FHooks.SetPackagesButton(button.Hint, button.ImageIndex);
  run.reset();
  ++FFinishedRuns;
  if (FRunAgain) {
    FRunAgain = false;
    Start(0);
  }
}
