// Script packages: folders of scripts the IDE installs from a repository.
// A package is known by its repository URL, which is also its section in
// "packages.ini" (the packages folder); its versions come from a version
// source picked by that URL. Every read of the stored state opens the file
// again, so two package objects for one URL always agree.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base.h"
#include "core/datetime.h"

class TTavikHTTPClient;
class TJSONItem;

struct TTavikPackageVersion {
  std::string Name;       // tag or branch name
  std::string Notes;      // "(no version notes)" for an empty text; empty for branches
  std::string AgeText;    // "(today)", "(yesterday)", "(N days ago)", "(unknown)" or "(branch)"
  TDateTime Time = 0;     // UTC; 0 when unknown and for branches
  std::string DownloadURL;
  std::string OptionsURL;  // empty for branches
  bool IsBranch = false;
};
// Ordered as the source delivered them: element 0 is the latest.
using TTavikPackageVersions = std::vector<TTavikPackageVersion>;

// The client every package and build download goes through: https only,
// redirects included, with the peer's certificate verified.
std::unique_ptr<TTavikHTTPClient> NewPackageHTTPClient();
// "Downloading: 1.50 MB", or "Downloading: 1.50 / 3.00 MB" when the size is
// known: the progress line of package and build downloads.
std::string DownloadProgressText(int64_t Position, int64_t Size);
// A trust file used instead of the system's by NewPackageHTTPClient; empty
// by default (tests point it at their own server's certificate).
extern std::string TavikPackageCAFile;

// The bounds of one package archive download: its body, how it must move
// (at least StallBytes in any StallTime milliseconds, all of it within
// TotalTime milliseconds) and what the archive may unpack to (in all, and
// as a multiple of its packed size). A hostile or dead server cannot fill
// the disk or hold an install for ever.
struct TPackageDownloadLimits {
  int64_t MaxBytes = int64_t{512} << 20;
  int32_t StallBytes = 1024;
  int32_t StallTime = 30000;
  int32_t TotalTime = 600000;
  int64_t MaxUnpacked = int64_t{1} << 30;
  int64_t MaxRatio = 100;
};
extern TPackageDownloadLimits PackageDownloadLimits;
// The pace and whole-time bounds of PackageDownloadLimits, on any client.
void ApplyPackageDownloadLimits(TTavikHTTPClient& Client);
// Raised when the IDE quits: every package request (below) stops at its
// next progress check, so that quitting never waits for a slow source.
extern std::atomic<bool> PackageRequestsAborted;
// The client of the requests a package source answers (the package list,
// versions, releases, branches, options): NewPackageHTTPClient under the
// download limits, which a source that trickles its answer must not escape,
// and ended by PackageRequestsAborted.
std::unique_ptr<TTavikHTTPClient> NewPackageRequestClient();

class TTavikPackageEndpoint {
public:
  explicit TTavikPackageEndpoint(std::string URL) : URL(std::move(URL)) {}
  virtual ~TTavikPackageEndpoint() = default;
  TTavikPackageEndpoint(const TTavikPackageEndpoint&) = delete;
  TTavikPackageEndpoint& operator=(const TTavikPackageEndpoint&) = delete;

  // Blocks on the network; transport errors reach the caller.
  virtual TTavikPackageVersions GetVersions() = 0;
  virtual void ClearCache() {}

  // The body of a GET, '' unless the status is 200; records the status.
  std::string DoGet(const std::string& URL);
  // Digits only are Unix seconds, anything else ISO 8601 (to UTC).
  static void ParseTime(const std::string& Text, TDateTime& Time, std::string& AgeText);

  const std::string URL;
  std::atomic<int32_t> HTTPStatus{0};  // of the last DoGet
};

class TTavikPackage {
public:
  explicit TTavikPackage(std::string URL);
  ~TTavikPackage();
  TTavikPackage(const TTavikPackage&) = delete;
  TTavikPackage& operator=(const TTavikPackage&) = delete;

  // One value of this package's section; failures become output lines
  // "[TTavikPackage.ReadConfig]: %s" (and WriteConfig, ClearConfig) and a
  // read then yields ''.
  std::string ReadConfig(const std::string& Key) const;
  // A value (or key, or this URL as section) that a line of the file would
  // not keep as it is is refused with such a line, and nothing is written.
  void WriteConfig(const std::string& Key, const std::string& Value) const;
  // With EraseSection the section goes; without, its keys do and the empty
  // section keeps the URL among the user's packages.
  void ClearConfig(bool EraseSection) const;

  // Absolute with a trailing separator, or ''.
  std::string GetInstalledPath() const;
  void SetInstalledPath(const std::string& Value) const;
  // '' when the installed folder no longer exists.
  std::string GetInstalledVersion() const;
  void SetInstalledVersion(const std::string& Value) const;
  TDateTime GetInstalledVersionTime() const;
  void SetInstalledVersionTime(TDateTime Value) const;
  // "True" exactly, and only for an installed version.
  bool GetAutoUpdate() const;
  void SetAutoUpdate(bool Value) const;

  bool HasVersions() const { return !Versions.empty(); }
  std::string GetLatestVersion() const;
  TDateTime GetLatestVersionTime() const;
  bool IsInstalled() const;
  // A newer release than the installed one; never for branches.
  bool HasUpdate() const;

  // Blocking; network and parse errors reach the caller and the versions
  // stay as they were.
  void LoadVersions();

  // Scripts whose first bytes are "//" with the tag in the 128 bytes after
  // them; computed once per package (an empty list is computed again).
  const TStringArray& GetScripts();
  const TStringArray& GetExamples();
  TStringArray FindScripts(const std::string& Tag) const;

  // Whether it was installed. Deletes files only of a folder strictly inside
  // the program folder that holds no folder of the program's own.
  bool Uninstall(bool DeleteFiles, bool RemoveFromList);

  std::unique_ptr<TTavikPackageEndpoint> Endpoint;
  const std::string URL;
  std::string FullName;  // "owner/name": the URL's last two path segments
  std::string Name;      // the last one
  TTavikPackageVersions Versions;

private:
  TStringArray FScripts, FExamples;
};
using TTavikPackageArray = std::vector<std::unique_ptr<TTavikPackage>>;

// A member read as text: strings as they are, numbers and Booleans in their
// JSON form; false when it is missing, null, an array or an object.
bool PackageJSONText(const TJSONItem& Object, const std::string& Key, std::string& Value);

// False, with one output line, for a version name holding control
// characters: a line break in it would write lines of the server's choosing
// into "packages.ini", and a name no one can read is no version anyway.
bool UsableVersionName(const std::string& Name);

// "packages.ini" in the packages folder.
std::string PackagesConfigFile();
// The default package list (https entries only); empty on any failure.
TStringArray GetRemotePackageURLs();
// The sections of "packages.ini" in file order; with OnlyInstalled only
// those whose installed folder exists.
TStringArray GetConfigPackageURLs(bool OnlyInstalled);

// A folder an install or uninstall must never move or delete: one of the
// program's own folders, one that holds such a folder, or any folder in the
// data folder.
bool IsProtectedPackageFolder(const std::string& Path);
// A folder strictly below the Includes folder: the only place a package is
// installed into, whatever an options file or "packages.ini" says.
bool IsPackageInstallFolder(const std::string& Path);
