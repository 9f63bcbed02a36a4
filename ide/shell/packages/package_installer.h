// Installs one version of one package: reads the version's ".tavikpackage"
// options, moves an existing install folder aside into the Temp folder,
// downloads and extracts the version's zip on a worker thread and records
// the result in the package's configuration. Every step is a line in the
// caller's output; lines are handed over on the main thread only.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "core/base.h"
#include "ide/shell/packages/package.h"

struct TTavikPackageInstallOptions {
  std::string Path;
  TStringArray IgnoreList;
  bool Flat = false;
  bool AutoUpdate = false;
};

class TTavikPackageInstaller {
public:
  // Receives the pending lines on the main thread, to append in one update.
  using TOutput = std::function<void(const TStringArray& Lines)>;
  using TNotify = std::function<void(TTavikPackageInstaller* Sender)>;

  TTavikPackageInstaller(TTavikPackage* Package, TOutput Output);

  // Chooses the version and reads its options file; HasOptions and Options
  // are valid afterwards.
  void SetVersion(const TTavikPackageVersion& Version);
  // Raises nothing; true on success. On failure the old folder is back in
  // place and the configuration is untouched.
  bool Install(const TTavikPackageInstallOptions& Options);

  // Stops a running install at once (any thread): the download ends, the
  // moved package returns and the temporary file goes.
  void Cancel() { FCancel = true; }
  // Cancels every install running in the process: the IDE is closing.
  static void CancelAll();
  // Puts back every package an install moved aside and never finished with
  // (the process ended meanwhile), dropping what it had written. For the
  // start, before anything else touches packages.
  static void RestoreMovedPackages();

  // Queues a line unless it repeats the last one queued.
  void Log(const std::string& Line, bool FlushNow = false);
  // Hands the pending lines to the output on the main thread.
  void Flush();

  // The options file's text read into options: "path" (below the Includes
  // folder, else the default folder), "flat", "autoupdate", "ignore" lines.
  static TTavikPackageInstallOptions ParseOptions(const TStringArray& Lines, const std::string& PackageName);
  // The Includes folder joined with the package's name.
  static std::string DefaultPath(const std::string& PackageName);

  TTavikPackageVersion Version;
  bool HasOptions = false;
  TTavikPackageInstallOptions Options;
  TNotify OnStartInstall, OnEndInstall;

private:
  bool DoInstall(const std::string& URL, const std::string& Path, const TStringArray& IgnoreList, bool Flat);
  void Download(const std::string& URL, const std::string& Path, const TStringArray& IgnoreList, bool Flat);
  // Stores the progress text; queues it at most every 500 ms.
  void Progress(std::string& Last, std::chrono::steady_clock::time_point& At, const std::string& Text);

  bool FBusy = false;
  std::atomic<bool> FCancel{false};
  int32_t FSkipped = 0;
  TTavikPackage* FPackage;
  TOutput FOutput;
  std::mutex FLock;
  TStringArray FPending;
  std::string FLastQueued;
  std::string FDownloadText, FExtractText;
  std::chrono::steady_clock::time_point FDownloadAt, FExtractAt;
};
