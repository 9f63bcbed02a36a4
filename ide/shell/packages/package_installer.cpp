/*
 * Installs a package by swapping folders, with a way back. SetVersion picks the version and
 * fetches its options; Install logs the request, calls DoInstall and records a success. DoInstall
 * claims the folder, moves the old one to Temp with a note beside it, then runs Download on a
 * worker thread while log lines keep being flushed. An error renames the old folder back, and if
 * the process ends midway the note lets RestoreMovedPackages do so later. FLock guards the line
 * queue between the threads, and FCancel carries a stop request to the worker.
 */
#include "ide/shell/packages/package_installer.h"

#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "core/env.h"
#include "core/fs.h"
#include "core/httpclient.h"
#include "core/threading.h"
#include "core/vartype_string.h"
#include "core/zip.h"
#include "ide/ide_utils.h"

namespace {

constexpr auto ProgressInterval = std::chrono::milliseconds(500);

// One install per folder at a time across the process: the package window
// and the updater's thread may both want the same package. A second
// installer waits; on the main thread it keeps the messages flowing, since
// the first one's lines are flushed there.
class TFolderClaim {
public:
  explicit TFolderClaim(std::string Folder) : FFolder(std::move(Folder)) {
    for (;;) {
      {
        std::lock_guard<std::mutex> guard(Lock());
        // The insert reports true only to the caller that added the name; the others try again
        // after 50 ms. The guard's scope ends before messages are processed, since a handler run
        // there may need this same lock.
        if (Claimed().insert(FFolder).second) return;
      }
      TApplicationHelper::ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~TFolderClaim() {
    std::lock_guard<std::mutex> guard(Lock());
    Claimed().erase(FFolder);
  }
  TFolderClaim(const TFolderClaim&) = delete;
  TFolderClaim& operator=(const TFolderClaim&) = delete;

private:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::set<std::string>& Claimed() {
    static std::set<std::string> claimed;
    return claimed;
  }
  std::string FFolder;
};

// The installs under way, for CancelAll.
std::mutex& RunningLock() {
  static std::mutex lock;
  return lock;
}
std::set<TTavikPackageInstaller*>& Running() {
  static std::set<TTavikPackageInstaller*> running;
  return running;
}
// Keeps an installer in the set for the length of a scope. The destructor takes the lock CancelAll
// holds, so an installer cannot leave the set, and then be destroyed, while CancelAll is calling
// it.
struct TRunning {
  explicit TRunning(TTavikPackageInstaller* Installer) : FInstaller(Installer) {
    std::lock_guard<std::mutex> guard(RunningLock());
    Running().insert(FInstaller);
  }
  ~TRunning() {
    std::lock_guard<std::mutex> guard(RunningLock());
    Running().erase(FInstaller);
  }
  TTavikPackageInstaller* FInstaller;
};

// An install that moved a package aside leaves this note beside the moved
// folder until it is done with it; one found at start means the process
// ended in between.
std::string MovedNote(const std::string& Backup) { return Backup + ".moved"; }

bool RenameFolder(const std::string& From, const std::string& To) {
  std::error_code ec;
  // This overload reports failure through ec instead of raising. A rename does not copy, so it
  // fails between two file systems.
  std::filesystem::rename(From, To, ec);
  return !ec;
}

}  // namespace

TTavikPackageInstaller::TTavikPackageInstaller(TTavikPackage* Package, TOutput Output)
    : FPackage(Package), FOutput(std::move(Output)) {}

std::string TTavikPackageInstaller::DefaultPath(const std::string& PackageName) {
  return TavikEnv::IncludesPath + PackageName;
}

TTavikPackageInstallOptions TTavikPackageInstaller::ParseOptions(const TStringArray& Lines,
                                                                 const std::string& PackageName) {
  TTavikPackageInstallOptions options;
  // The first line of each of these keys counts, whatever its case.
  std::map<std::string, std::string> first;
  for (const std::string& line : Lines) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Splits at the first "=", so "path=a=b" has the value "a=b". Spaces around the sign are kept
    // as part of the key or value.
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "ignore") options.IgnoreList.push_back(value);
    // An emplace leaves an existing entry alone: "Flat=true" followed by "flat=false" stays true.
    first.emplace(StringToLower(key), value);
  }
  const std::string path = first["path"];
  options.Flat = first["flat"] == "true";
  options.AutoUpdate = first["autoupdate"] == "true";
  // A remote path only counts strictly below the Includes folder: the
  // program folder, its own folders and anything outside stay untouched.
  options.Path = DefaultPath(PackageName);
  if (!path.empty()) {
    const std::string wanted =
        TTavikPath::PathNormalize(TavikEnv::TavikPath + TTavikPath::PathSetSeperators(path));
    if (IsPackageInstallFolder(wanted)) options.Path = TTavikPath::PathExcludeTrailingSep(wanted);
  }
  return options;
}

void TTavikPackageInstaller::SetVersion(const TTavikPackageVersion& NewVersion) {
  Version = NewVersion;
  // Cleared before the request, so a version without readable options does not keep those of the
  // one chosen before.
  HasOptions = false;
  Options = {};
  if (Version.OptionsURL.empty()) return;
  TStringArray lines;
  // The lambda fills lines by reference and the next statement reads it, so this call must not
  // return before the request is done. Any status but OK leaves lines empty.
  TApplicationHelper::RunInThread([&] {
    std::unique_ptr<TTavikHTTPClient> client = NewPackageRequestClient();
    const std::string body = client->Get(Version.OptionsURL);
    if (client->ResponseStatus() == EHTTPStatus::OK) lines = StringSplitLines(body);
  });
  HasOptions = !lines.empty();
  if (HasOptions) Options = ParseOptions(lines, FPackage->Name);
}

void TTavikPackageInstaller::Log(const std::string& Line, bool FlushNow) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    // The comparison is with the last line given to Log, even if it has been flushed since: A, A,
    // B, A queues A, B, A. Two blank lines in a row also become one.
    if (Line != FLastQueued) FPending.push_back(Line);
    FLastQueued = Line;
  }
  if (FlushNow) Flush();
}

void TTavikPackageInstaller::Flush() {
  RunOnMainThread([this] {
    TStringArray lines;
    {
      std::lock_guard<std::mutex> guard(FLock);
      // Taking the lines out under the lock and calling the output after it lets the worker go on
      // logging while the window updates, and lets the output log without a deadlock.
      lines.swap(FPending);
    }
    if (!lines.empty() && FOutput) FOutput(lines);
  });
  TApplicationHelper::ProcessMessages();
}

bool TTavikPackageInstaller::Install(const TTavikPackageInstallOptions& InstallOptions) {
  Log(Format("Installing: %s", FPackage->FullName));
  Log(Format("Version: %s", Version.Name));
  Log(Format("Path: %s", InstallOptions.Path));
  Log("", true);
  const bool ok = DoInstall(Version.DownloadURL, InstallOptions.Path, InstallOptions.IgnoreList, InstallOptions.Flat);
  // Nothing is recorded before this point, so after a failure the configuration still describes
  // the folder that was put back.
  if (ok) {
    FPackage->SetInstalledVersion(Version.Name);
    FPackage->SetInstalledPath(InstallOptions.Path);
    FPackage->SetInstalledVersionTime(Version.IsBranch ? 0 : Version.Time);
    FPackage->SetAutoUpdate(InstallOptions.AutoUpdate);
  }
  Log("", true);
  return ok;
}

void TTavikPackageInstaller::Progress(std::string& Last, std::chrono::steady_clock::time_point& At,
                                      const std::string& Text) {
  const auto now = std::chrono::steady_clock::now();
  bool queue = false;
  {
    std::lock_guard<std::mutex> guard(FLock);
    // The newest text is stored even when it is not queued, so the finish handlers can log the
    // last figure. A zero At means nothing was queued yet: of texts at 0, 200 and 600 ms the first
    // and third are queued, the second only stored.
    Last = Text;
    if (At == std::chrono::steady_clock::time_point() || now - At >= ProgressInterval) {
      At = now;
      queue = true;
    }
  }
  // Log takes FLock itself and the mutex is not recursive, so the call has to wait until the guard
  // above is gone.
  if (queue) Log(Text);
}

void TTavikPackageInstaller::Download(const std::string& URL, const std::string& Path,
                                      const TStringArray& IgnoreList, bool Flat) {
  std::unique_ptr<TTavikHTTPClient> client = NewPackageHTTPClient();
  const TPackageDownloadLimits& limits = PackageDownloadLimits;
  client->AbortFlag = &FCancel;
  client->MaxDownloadSize = limits.MaxBytes;
  ApplyPackageDownloadLimits(*client);
  client->OnConnecting = [this](TTavikHTTPClient*, const std::string& Address) {
    Log(Format("Connecting to %s", Address));
  };
  client->OnResponseStatus = [this](TTavikHTTPClient*, int32_t Status) { Log(Format("HTTP response: %d", Status)); };
  client->OnDownloadProgress = [this](TTavikHTTPClient*, const std::string&, const std::string& ContentType,
                                      int64_t Position, int64_t Size) {
    if (ContentType != "application/zip") return;
    Progress(FDownloadText, FDownloadAt, DownloadProgressText(Position, Size));
  };
  client->OnDownloadFinish = [this](TTavikHTTPClient*) {
    if (!FDownloadText.empty()) Log(FDownloadText);
  };
  client->OnExtractProgress = [this](TTavikHTTPClient*, const std::string&, int64_t Position, int64_t Size) {
    // The exception is what ends an extraction under way; DoInstall then gets it as an error text.
    if (FCancel) RaiseTavikException("Cancelled");
    // 512 of 2048 bytes gives "25.00%"; an unknown or zero size shows 0 instead of dividing by it.
    const double percent = Size > 0 ? static_cast<double>(Position) / static_cast<double>(Size) * 100.0 : 0.0;
    Progress(FExtractText, FExtractAt, Format("Extracting: %.2f%%", percent));
  };
  client->OnExtractFinish = [this](TTavikHTTPClient*) {
    if (!FExtractText.empty()) Log(FExtractText);
  };
  client->OnPrepareExtract = [this, &limits](TTavikZipExtractor& Extractor) {
    Extractor.MaxTotalSize = limits.MaxUnpacked;
    Extractor.MaxRatio = limits.MaxRatio;
    Extractor.OnSkipped = [this](TTavikZipExtractor*, const std::string& Name) {
      // Counted on the worker and read by DoInstall only after the worker has ended, so it needs
      // no lock.
      ++FSkipped;
      Log(Format("Skipped \"%s\": an absolute name, a \"..\" step or a symbolic link", Name));
    };
  };
  client->GetZip(URL, Path, Flat, IgnoreList);
}

void TTavikPackageInstaller::RestoreMovedPackages() {
  for (const std::string& note : TTavikDir::DirSearch(TavikEnv::TempPath, "*.moved", false)) {
    // Drops the six characters of ".moved": the note "foo.moved" belongs to the backup "foo".
    const std::string backup = note.substr(0, note.size() - 6);
    const std::string folder = TTavikPath::PathExcludeTrailingSep(StringTrim(TTavikFile::FileRead(note)));
    // The folder name comes from a file's text, so it passes the same checks as in DoInstall, and
    // the backup must exist, before anything is deleted.
    if (IsPackageInstallFolder(folder) && !IsProtectedPackageFolder(folder) && TTavikDir::DirExists(backup)) {
      if (TTavikDir::DirExists(folder)) TTavikDir::DirDelete(folder, false);
      if (RenameFolder(backup, folder)) OutputLine(Format("Restored the package folder \"%s\"", folder));
    }
    TTavikFile::FileDelete(note);
  }
}

void TTavikPackageInstaller::CancelAll() {
  // Cancel only sets a flag, so the lock is held briefly; the installs wind down afterwards on
  // their own.
  std::lock_guard<std::mutex> guard(RunningLock());
  for (TTavikPackageInstaller* installer : Running()) installer->Cancel();
}

bool TTavikPackageInstaller::DoInstall(const std::string& URL, const std::string& Path,
                                       const TStringArray& IgnoreList, bool Flat) {
  // A second Install while this one runs (its messages flow meanwhile)
  // would wait for a folder it holds itself.
  if (FBusy) {
    Log("Installing failed: another install of this package is running", true);
    return false;
  }
  FBusy = true;
  FCancel = false;
  FSkipped = 0;
  TRunning running(this);
  // Each return below goes through end. One that did not would leave FBusy set, and every later
  // Install on this object would be refused.
  const auto end = [&](bool Ok) {
    FBusy = false;
    if (OnEndInstall) OnEndInstall(this);
    return Ok;
  };
  if (OnStartInstall) OnStartInstall(this);
  // The claim, the note and the rename share this one spelling, so "foo" and "foo/" count as the
  // same folder.
  const std::string folder = TTavikPath::PathExcludeTrailingSep(TTavikPath::PathNormalize(Path));
  const auto fail = [&](const std::string& Message) {
    Log("Installing failed: " + Message, true);
    return end(false);
  };
  // Moving a folder of the program's own aside would take scripts, plugins
  // or the data folder with it; a package lives below the Includes folder.
  if (!IsPackageInstallFolder(folder) || IsProtectedPackageFolder(folder))
    return fail(Format("\"%s\" is not a folder below the Includes folder", Path));
  TFolderClaim claim(folder);

  std::string backup;
  if (TTavikDir::DirExists(folder)) {
    backup = TavikEnv::TempPath + TTavikPath::PathExtractName(folder);
    if (TTavikDir::DirExists(backup)) TTavikDir::DirDelete(backup, false);
    Log(Format("Moving old files to %s", backup), true);
    // The note is written before the rename. If the process ends between the two, the note has no
    // backup and is simply dropped at the next start; in the other order a moved folder would have
    // nothing pointing to it.
    if (!TTavikFile::FileWrite(MovedNote(backup), folder) || !RenameFolder(folder, backup)) {
      TTavikFile::FileDelete(MovedNote(backup));
      Log(Format("Unable to move old files %s", Path));
      Log("Please delete the files manually", true);
      return end(false);
    }
    Log("", true);
  }

  // Reset before the worker starts, so the first progress text of this run is queued at once and
  // no old text is logged at its end.
  FDownloadText.clear();
  FExtractText.clear();
  FDownloadAt = FExtractAt = {};
  std::string error = TApplicationHelper::RunInThreadAndWait(
      [&] { Download(URL, folder, IgnoreList, Flat); },
      [this] {
        Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      });
  // A cancel surfaces as whatever error the abort caused, so one plain word replaces it. A cancel
  // that comes after the work succeeded leaves error empty, and the install counts.
  if (!error.empty() && FCancel) error = "Cancelled";
  if (!error.empty()) {
    // The old version stays usable: what the failed install wrote goes and
    // the backup returns.
    if (TTavikDir::DirExists(folder)) TTavikDir::DirDelete(folder, false);
    if (!backup.empty()) RenameFolder(backup, folder);
  }
  // Removed only after the swap is settled either way; until here a process that ends still leaves
  // the note to be found.
  if (!backup.empty()) TTavikFile::FileDelete(MovedNote(backup));
  if (!error.empty()) return fail(error);
  if (FSkipped > 0) Log(Format("Skipped entries: %d", FSkipped));
  Log("Succesfully installed!", true);
  return end(true);
}
