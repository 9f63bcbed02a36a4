/*
 * Keeps the state of script packages and makes the requests that their version sources answer. A
 * package picks its version source from its URL and takes its versions from there, while what is
 * installed is read from "packages.ini" each time it is asked for. Every access to that file goes
 * through one locked helper, which turns failures into output lines and empty results. Whether a
 * package is installed, may update itself or has an update is worked out from those stored values,
 * the folder on disk and the loaded versions.
 */
#include "ide/shell/packages/package.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <typeinfo>

#include "core/env.h"
#include "core/fs.h"
#include "core/httpclient.h"
#include "core/ini.h"
#include "core/json.h"
#include "core/settings.h"
#include "core/vartype_string.h"
#include "ide/shell/packages/package_endpointcustom.h"
#include "ide/shell/packages/package_endpointgithub.h"

std::string TavikPackageCAFile;
TPackageDownloadLimits PackageDownloadLimits;

std::string DownloadProgressText(int64_t Position, int64_t Size) {
  // 1048576 bytes make one MB here, so 1572864 of 3145728 bytes reads "1.50 / 3.00 MB".
  const auto megaBytes = [](int64_t Bytes) { return Format("%.2f", static_cast<double>(Bytes) / 1048576.0); };
  return Size <= 0 ? Format("Downloading: %s MB", megaBytes(Position))
                   : Format("Downloading: %s / %s MB", megaBytes(Position), megaBytes(Size));
}

std::unique_ptr<TTavikHTTPClient> NewPackageHTTPClient() {
  auto client = std::make_unique<TTavikHTTPClient>();
  client->HttpsOnly = true;
  client->VerifyPeer = true;
  client->CAFile = TavikPackageCAFile;
  return client;
}

void ApplyPackageDownloadLimits(TTavikHTTPClient& Client) {
  const TPackageDownloadLimits& limits = PackageDownloadLimits;
  Client.ReadWriteTimeout = limits.StallTime;
  // Turns "so many bytes per stall time" into bytes per second: 1024 bytes in 30000 ms gives
  // 1024000 / 30000 = 34, rounded down. The product is taken in 64 bits because it could overflow
  // 32, and the lower bound of 1 keeps a stall time of 0 from dividing by zero.
  Client.MinBytesPerSecond = static_cast<int32_t>(int64_t{limits.StallBytes} * 1000 / std::max(limits.StallTime, 1));
  Client.TotalTimeout = limits.TotalTime;
}

std::atomic<bool> PackageRequestsAborted{false};

std::unique_ptr<TTavikHTTPClient> NewPackageRequestClient() {
  std::unique_ptr<TTavikHTTPClient> client = NewPackageHTTPClient();
  ApplyPackageDownloadLimits(*client);
  // The client holds a pointer, not a copy, so raising the flag also reaches requests already
  // running.
  client->AbortFlag = &PackageRequestsAborted;
  return client;
}

std::string PackagesConfigFile() { return TavikEnv::PackagesPath + "packages.ini"; }

// ---- TTavikPackageEndpoint ----

std::string TTavikPackageEndpoint::DoGet(const std::string& URL) {
  std::unique_ptr<TTavikHTTPClient> client = NewPackageRequestClient();
  // If this throws, HTTPStatus still holds the status of the request before.
  std::string body = client->Get(URL);
  HTTPStatus = HTTPStatusAsInteger(client->ResponseStatus());
  // An empty result can be an empty 200 answer or any other status; only HTTPStatus tells them
  // apart.
  return HTTPStatus == 200 ? body : std::string();
}

void TTavikPackageEndpoint::ParseTime(const std::string& Text, TDateTime& Time, std::string& AgeText) {
  Time = 0;
  AgeText.clear();
  // An empty text leaves the age empty, while a text that cannot be parsed gives "(unknown)"; Time
  // is 0 in both cases.
  if (Text.empty()) return;
  Time = StringToDateTime(Text, StringIsNumeric(Text) ? "unix" : "iso8601", 0);
  if (Time == 0) {
    AgeText = "(unknown)";
    return;
  }
  // A TDateTime counts days, so the difference is the number of full 24-hour spans, not of
  // calendar dates: 23 hours ago is "(today)" and 47 hours ago "(yesterday)". The absolute value
  // lets a time slightly ahead of this machine's clock read as "(today)" too.
  const int64_t days = static_cast<int64_t>(std::trunc(std::fabs(LocalToUniversal(Now()) - Time)));
  if (days == 0) AgeText = "(today)";
  else if (days == 1) AgeText = "(yesterday)";
  else AgeText = "(" + std::to_string(days) + " days ago)";
}

// Value is written only when the result is true, so a caller's preset survives a missing or
// unsuitable member.
bool PackageJSONText(const TJSONItem& Object, const std::string& Key, std::string& Value) {
  const TJSONItem* item = Object.Item(Key);
  if (!item) return false;
  switch (item->Kind()) {
    case TJSONItem::EKind::STRING: Value = item->AsString(); return true;
    case TJSONItem::EKind::NUMBER:
    case TJSONItem::EKind::BOOLEAN: Value = item->Format(); return true;
    default: return false;
  }
}

bool UsableVersionName(const std::string& Name) {
  static const char* const hex = "0123456789ABCDEF";
  std::string shown;
  bool usable = true;
  for (const char ch : Name) {
    // Where char is signed, the bytes of UTF-8 letters are negative and would pass for control
    // characters without this cast.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      usable = false;
      // The loop goes on after the first bad character so that the output line shows the whole
      // name, with a line feed as \x0A.
      shown += {'\\', 'x', hex[c >> 4], hex[c & 15]};
    } else {
      shown += ch;
    }
  }
  if (!usable) OutputLine(Format("Version \"%s\" skipped: its name holds control characters", shown));
  return usable;
}

// ---- configuration ----

namespace {

std::string ExceptionText(const std::exception& e) {
  const char* kind = dynamic_cast<const ETavikException*>(&e) ? "ETavikException" : "Exception";
  return std::string(kind) + ": " + e.what();
}

// One locked open, operation and close of "packages.ini": the updater's
// thread and the main thread change it alike.
template <class F>
auto WithConfig(const char* Operation, F&& Work) -> decltype(Work(std::declval<TTavikIniFile&>())) {
  using TResult = decltype(Work(std::declval<TTavikIniFile&>()));
  // No standard exception leaves this function. A failed read yields an empty value, which callers
  // cannot tell from a missing key, so a package then looks as if it were not installed.
  try {
    // Declared before the ini object and therefore destroyed after it: the file is closed while
    // the lock is still held.
    TTavikFileUpdateLock lock(PackagesConfigFile());
    TTavikIniFile ini(PackagesConfigFile());
    if (!ini.Readable()) RaiseTavikException("Unable to read \"%s\"", PackagesConfigFile());
    return Work(ini);
  } catch (const std::exception& e) {
    OutputLine(Format("[TTavikPackage.%s]: %s", Operation, ExceptionText(e)));
  }
  if constexpr (!std::is_void_v<TResult>) return TResult{};
}

// Turns a failed write into an exception, which ends the operation and is reported by WithConfig.
void Written(bool ok) {
  if (!ok) RaiseTavikException("Unable to write \"%s\"", PackagesConfigFile());
}

// The stored time text: the default settings' date, a blank and the long
// time, with all four digits of the year, so that the zero time of a branch
// (1899) reads back as 0 instead of a year of this century.
std::string TimeToConfig(TDateTime Value) { return DateTimeToString(Value, "d/m/yyyy hh:nn:ss"); }

// Missing and unreadable times both become 0, which HasUpdate takes as no known release time.
TDateTime TimeFromConfig(const std::string& Text) {
  TDateTime result = 0;
  return !Text.empty() && TryTextToDateTime(Text, result) ? result : 0;
}

// Whole seconds: the stored text keeps no more, so a version never looks
// newer than itself once written and read back.
int64_t Seconds(TDateTime Value) { return std::llround(Value * 86400.0); }

}  // namespace

TStringArray GetRemotePackageURLs() {
  try {
    std::unique_ptr<TTavikHTTPClient> client = NewPackageRequestClient();
    const std::string body = client->Get(TavikSettings().General.PackageListURL->AsString());
    if (client->ResponseStatus() != EHTTPStatus::OK) return {};
    TStringArray result;
    for (std::string line : StringSplit(body, "\n")) {
      // Lists with CRLF line ends would otherwise leave a carriage return at the end of each URL.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (StringStartsWith(line, "https://", false)) result.push_back(line);
    }
    return result;
  } catch (const std::exception&) {
    return {};
  }
}

TStringArray GetConfigPackageURLs(bool OnlyInstalled) {
  // The lock covers only the reading of the sections. IsInstalled below opens the file again for
  // each URL, so it has to run after this call has returned.
  TStringArray sections = WithConfig("ReadConfig", [](TTavikIniFile& ini) { return ini.ReadSections(); });
  if (!OnlyInstalled) return sections;
  TStringArray result;
  for (const std::string& url : sections)
    if (TTavikPackage(url).IsInstalled()) result.push_back(url);
  return result;
}

// Checks both directions: a folder inside the data folder, and a folder that is or holds one of
// the program's own. With Includes at /t/Includes/, both /t and /t/Includes are protected, while
// /t/Includes/foo is not, unless another listed folder lies in it.
bool IsProtectedPackageFolder(const std::string& Path) {
  const std::string path = TTavikPath::PathIncludeTrailingSep(TTavikPath::PathNormalize(Path));
  if (TTavikPath::PathIsInDir(path, TavikEnv::DataPath)) return true;
  for (const std::string* own : {&TavikEnv::TavikPath, &TavikEnv::IncludesPath, &TavikEnv::PluginsPath,
                                 &TavikEnv::ScriptsPath, &TavikEnv::ScreenshotsPath, &TavikEnv::DataPath})
    if (TTavikPath::PathIsInDir(*own, path)) return true;  // the folder itself, or one holding it
  return false;
}

bool IsPackageInstallFolder(const std::string& Path) {
  if (Path.empty()) return false;
  const std::string path = TTavikPath::PathIncludeTrailingSep(TTavikPath::PathNormalize(Path));
  const std::string includes = TTavikPath::PathIncludeTrailingSep(TTavikPath::PathNormalize(TavikEnv::IncludesPath));
  // PathIsInDir also accepts the folder itself, hence the second test. Both sides are normalized
  // and end in a separator, so that comparing them as text works.
  return TTavikPath::PathIsInDir(path, includes) && path != includes;
}

// ---- TTavikPackage ----

TTavikPackage::TTavikPackage(std::string url) : URL(std::move(url)) {
  if (StringContains(URL, TavikSettings().General.PackageGithubDomain->AsString(), false))
    Endpoint = std::make_unique<TTavikPackageEndpoint_Github>(URL);
  else
    Endpoint = std::make_unique<TTavikPackageEndpoint_Custom>(URL);

  FullName = URL;
  while (!FullName.empty() && FullName.back() == '/') FullName.pop_back();
  while (StringCount(FullName, "/") > 1) FullName = FullName.substr(FullName.find('/') + 1);
  const size_t slash = FullName.find('/');
  // A URL without a slash leaves Name empty.
  Name = slash == std::string::npos ? std::string() : FullName.substr(slash + 1);
}

TTavikPackage::~TTavikPackage() = default;

std::string TTavikPackage::ReadConfig(const std::string& Key) const {
  return WithConfig("ReadConfig", [&](TTavikIniFile& ini) { return ini.ReadString(URL, Key, ""); });
}

void TTavikPackage::WriteConfig(const std::string& Key, const std::string& Value) const {
  WithConfig("WriteConfig", [&](TTavikIniFile& ini) {
    Written(ini.WriteString(CheckedIniText(EIniText::SECTION, URL), CheckedIniText(EIniText::NAME, Key),
                            CheckedIniText(EIniText::VALUE, Value)));
  });
}

void TTavikPackage::ClearConfig(bool EraseSection) const {
  WithConfig("ClearConfig", [&](TTavikIniFile& ini) {
    if (EraseSection) {
      Written(ini.EraseSection(URL));
      return;
    }
    // The first key that cannot be deleted raises an exception, and the keys after it stay.
    for (const std::string& key : ini.ReadSectionKeys(URL)) Written(ini.DeleteKey(URL, key));
  });
}

std::string TTavikPackage::GetInstalledPath() const {
  const std::string path = ReadConfig("InstalledPath");
  return path.empty() ? path : TTavikPath::PathIncludeTrailingSep(TTavikPath::PathNormalize(path));
}

void TTavikPackage::SetInstalledPath(const std::string& Value) const { WriteConfig("InstalledPath", Value); }

std::string TTavikPackage::GetInstalledVersion() const {
  const std::string version = ReadConfig("InstalledVersion");
  // Only the answer is blanked; the stored keys stay, so the package counts as installed again if
  // its folder comes back.
  if (!version.empty() && !TTavikDir::DirExists(GetInstalledPath())) return "";
  return version;
}

void TTavikPackage::SetInstalledVersion(const std::string& Value) const { WriteConfig("InstalledVersion", Value); }

TDateTime TTavikPackage::GetInstalledVersionTime() const { return TimeFromConfig(ReadConfig("InstalledVersionTime")); }

void TTavikPackage::SetInstalledVersionTime(TDateTime Value) const {
  WriteConfig("InstalledVersionTime", TimeToConfig(Value));
}

bool TTavikPackage::GetAutoUpdate() const {
  return !GetInstalledVersion().empty() && ReadConfig("AutoUpdate") == "True";
}

void TTavikPackage::SetAutoUpdate(bool Value) const { WriteConfig("AutoUpdate", Value ? "True" : "False"); }

std::string TTavikPackage::GetLatestVersion() const { return Versions.empty() ? "" : Versions[0].Name; }

TDateTime TTavikPackage::GetLatestVersionTime() const { return Versions.empty() ? 0 : Versions[0].Time; }

bool TTavikPackage::IsInstalled() const {
  // For an installed package this opens "packages.ini" three times: once for the version and twice
  // for the path.
  return !GetInstalledVersion().empty() && TTavikDir::DirExists(GetInstalledPath());
}

bool TTavikPackage::HasUpdate() const {
  if (!IsInstalled()) return false;
  const TDateTime installed = GetInstalledVersionTime();
  // A stored time of 0, as for a branch, rules an update out, and so does a latest time of 0 when
  // no versions are loaded. Names are not compared: a latest release at 10:00:00.4 is no update to
  // one stored as 10:00:00, but one at 10:00:01 is.
  return installed > 0 && Seconds(GetLatestVersionTime()) > Seconds(installed);
}

void TTavikPackage::LoadVersions() { Versions = Endpoint->GetVersions(); }

TStringArray TTavikPackage::FindScripts(const std::string& Tag) const {
  if (!IsInstalled()) return {};
  TStringArray result;
  for (const std::string& file : TTavikDir::DirSearch(GetInstalledPath(), "*.tavik", true)) {
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    char head[2 + 128];
    // A file shorter than the buffer makes this read fail, yet gcount still gives the bytes it
    // got.
    in.read(head, sizeof head);
    const std::streamsize got = in.gcount();
    if (got <= 2 || head[0] != '/' || head[1] != '/') continue;
    // A 42-byte file fills 40 bytes and leaves 88 blanks. The tag has to lie wholly within these
    // 128 bytes to be found.
    std::string buffer(128, ' ');
    buffer.replace(0, static_cast<size_t>(got - 2), head + 2, static_cast<size_t>(got - 2));
    if (buffer.find(Tag) != std::string::npos) result.push_back(file);
  }
  return result;
}

const TStringArray& TTavikPackage::GetScripts() {
  // An empty list is searched again on the next call, so scripts of a package installed later are
  // still found.
  if (FScripts.empty()) FScripts = FindScripts("!PACKAGE SCRIPT");
  return FScripts;
}

const TStringArray& TTavikPackage::GetExamples() {
  if (FExamples.empty()) FExamples = FindScripts("!PACKAGE EXAMPLE");
  return FExamples;
}

bool TTavikPackage::Uninstall(bool DeleteFiles, bool RemoveFromList) {
  if (!IsInstalled()) return false;
  // Read before ClearConfig, which removes the stored path.
  const std::string path = GetInstalledPath();
  // A folder that fails these tests keeps its files, but the package is still forgotten and the
  // result is still true.
  if (DeleteFiles && TTavikPath::PathIsInDir(path, TavikEnv::TavikPath) && !IsProtectedPackageFolder(path))
    TTavikDir::DirDelete(path, false);
  ClearConfig(RemoveFromList);
  return true;
}
