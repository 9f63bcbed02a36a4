/*
 * Lists a repository's releases, then its branches, each from a cache file. GetReleases marks its
 * file with "//" and the feed's update text on the first line, and downloads the list again only
 * when a fresh feed read gives another text. GetBranches makes no request at all, so branches show
 * up only after RefreshBranches has written their file. Both texts end in ForEachObject, which
 * accepts the comment line and hands each object to a parser.
 */
#include "ide/shell/packages/package_endpointgithub.h"

#include <QString>
#include <QXmlStreamReader>

#include "core/env.h"
#include "core/fs.h"
#include "core/httpclient.h"
#include "core/json.h"
#include "core/jsonparser.h"
#include "core/settings.h"
#include "core/vartype_string.h"

namespace {

std::string Setting(TTavikSetting_String* setting) { return setting->AsString(); }

// The JSON text re-written with two-space indents, or '' when it is not JSON.
std::string Reformatted(const std::string& Text) {
  if (Text.empty()) return "";
  try {
    return JSONParseString(Text)->Format(0, 2);
  } catch (const std::exception&) {
    return "";
  }
}

// The objects of a JSON array text; none when it is not one (cache files
// may carry "//" comment lines).
template <class F>
void ForEachObject(const std::string& Text, F&& Visit) {
  std::unique_ptr<TJSONItem> root;
  try {
    root = JSONParseString(Text, true);
  } catch (const std::exception&) {
    return;
  }
  if (!root || root->Kind() != TJSONItem::EKind::ARRAY) return;
  for (int32_t i = 0; i < root->Count(); ++i) {
    const TJSONItem* item = root->Item(i);
    if (item->Kind() == TJSONItem::EKind::OBJECT) Visit(*item);
  }
}

}  // namespace

TTavikPackageEndpoint_Github::TTavikPackageEndpoint_Github(std::string url) : TTavikPackageEndpoint(std::move(url)) {
  // Reads the base class's URL, because the parameter has been moved from. An address ending in
  // "/acme/tools" gives Owner "acme" and Name "tools"; with fewer than two parts every derived
  // address and file name stays empty.
  const TStringArray parts = StringSplit(URL, "/");
  if (parts.size() < 2) return;
  Owner = parts[parts.size() - 2];
  Name = parts.back();
  const auto& general = TavikSettings().General;
  BranchesURL = Setting(general.PackageAPIServer) + Format("/repos/%s/%s/branches?per_page=100", Owner, Name);
  ReleasesURL = Setting(general.PackageAPIServer) + Format("/repos/%s/%s/releases?per_page=100", Owner, Name);
  FeedURL = Setting(general.PackageFeedServer) + Format("/%s/%s/releases.atom", Owner, Name);
  ReleasesCacheFile = TavikEnv::PackagesPath + Owner + "-" + Name + ".releases";
  BranchesCacheFile = TavikEnv::PackagesPath + Owner + "-" + Name + ".branches";
}

TTavikPackageVersions TTavikPackageEndpoint_Github::GetVersions() {
  TTavikPackageVersions result = GetReleases();
  for (TTavikPackageVersion& branch : GetBranches()) result.push_back(std::move(branch));
  return result;
}

std::string TTavikPackageEndpoint_Github::GetFeedUpdated() {
  const std::string reply = DoGet(FeedURL);
  if (reply.empty()) return "";
  // The reader borrows the bytes of reply without a copy, so reply must outlive it.
  QXmlStreamReader xml(QByteArray::fromRawData(reply.data(), static_cast<qsizetype>(reply.size())));
  bool hasEntry = false, hasUpdated = false;
  std::string updated;
  // The first call enters the root element and the loop walks its direct children. Each branch
  // consumes its element to the end, so an "updated" inside an entry is not taken for the feed's
  // own.
  if (xml.readNextStartElement()) {
    while (xml.readNextStartElement()) {
      if (xml.name() == QLatin1String("entry")) {
        hasEntry = true;
        xml.skipCurrentElement();
      } else if (xml.name() == QLatin1String("updated") && !hasUpdated) {
        hasUpdated = true;
        updated = xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
      } else {
        xml.skipCurrentElement();
      }
    }
  }
  // Malformed XML raises out of GetVersions, while an empty reply has already returned ''.
  if (xml.hasError()) RaiseTavikException("Releases feed: %s", xml.errorString().toStdString());
  return hasEntry ? updated : "";
}

std::string TTavikPackageEndpoint_Github::DownloadReleases() { return Reformatted(DoGet(ReleasesURL)); }

TTavikPackageVersions TTavikPackageEndpoint_Github::GetReleases() {
  const std::string cached = TTavikFile::FileIsRegular(ReleasesCacheFile) ? TTavikFile::FileRead(ReleasesCacheFile) : "";
  const std::string key = GetFeedUpdated();
  const std::string firstLine = cached.substr(0, cached.find('\n'));
  const size_t mark = firstLine.find("//");
  // With "//T1" on the first line and the key "T1" the cache is used as it stands. A key of "T2",
  // or '' from a feed that gave nothing, leads to a download. The trim allows for a file with CRLF
  // line ends.
  if (!cached.empty() && mark != std::string::npos && StringTrimRight(firstLine.substr(mark + 2), "\r") == key)
    return ParseReleases(cached);
  // A failed or unreadable download keeps the cache it would replace.
  const std::string releases = DownloadReleases();
  if (releases.empty()) return ParseReleases(cached);
  // The key was read before the download. A release published between the two leaves an older mark
  // on a newer list, so the next call downloads again instead of keeping a stale list.
  const std::string text = "//" + key + "\n" + releases;
  TTavikFile::FileWriteAtomic(ReleasesCacheFile, text);
  return ParseReleases(text);
}

TTavikPackageVersions TTavikPackageEndpoint_Github::ParseReleases(const std::string& Text) const {
  const auto& general = TavikSettings().General;
  const std::string web = Setting(general.PackageWebServer), raw = Setting(general.PackageRawServer);
  TTavikPackageVersions result;
  ForEachObject(Text, [&](const TJSONItem& release) {
    std::string tag, body, published;
    // The return leaves only the lambda, so one unusable release is skipped and the walk goes on.
    if (!PackageJSONText(release, "tag_name", tag) || !PackageJSONText(release, "body", body) ||
        !PackageJSONText(release, "published_at", published) || !UsableVersionName(tag))
      return;
    TTavikPackageVersion version;
    version.Name = tag;
    version.Notes = body.empty() ? "(no version notes)" : body;
    // For "acme", "tools" and the tag "v1" the path is "/acme/tools/archive/refs/tags/v1.zip", and
    // the options file is at "/acme/tools/v1/.tavikpackage".
    version.DownloadURL = web + Format("/%s/%s/archive/refs/tags/%s.zip", Owner, Name, tag);
    version.OptionsURL = raw + Format("/%s/%s/%s/.tavikpackage", Owner, Name, tag);
    ParseTime(published, version.Time, version.AgeText);
    result.push_back(std::move(version));
  });
  return result;
}

TTavikPackageVersions TTavikPackageEndpoint_Github::GetBranches() const {
  if (!TTavikFile::FileIsRegular(BranchesCacheFile)) return {};
  return ParseBranches(TTavikFile::FileRead(BranchesCacheFile));
}

TTavikPackageVersions TTavikPackageEndpoint_Github::ParseBranches(const std::string& Text) const {
  const std::string web = Setting(TavikSettings().General.PackageWebServer);
  TTavikPackageVersions result;
  ForEachObject(Text, [&](const TJSONItem& branch) {
    TTavikPackageVersion version;
    if (!PackageJSONText(branch, "name", version.Name) || !UsableVersionName(version.Name)) return;
    version.DownloadURL = web + Format("/%s/%s/archive/refs/heads/%s.zip", Owner, Name, version.Name);
    // A branch gets no OptionsURL, so the installer's SetVersion finds no options for it, and
    // IsBranch makes Install record 0 as its time.
    version.AgeText = "(branch)";
    version.IsBranch = true;
    result.push_back(std::move(version));
  });
  return result;
}

void TTavikPackageEndpoint_Github::RefreshBranches() {
  std::string text;
  try {
    std::unique_ptr<TTavikHTTPClient> client = NewPackageRequestClient();
    const std::string reply = client->Get(BranchesURL);
    if (client->ResponseStatus() == EHTTPStatus::OK) text = Reformatted(reply);
  } catch (const std::exception&) {
  }
  // Runs after a failure too: an empty file then replaces the older list and parses to no
  // branches.
  TTavikFile::FileWriteAtomic(BranchesCacheFile, text);
}

// The next GetVersions downloads the releases again, but lists no branches until RefreshBranches
// has run.
void TTavikPackageEndpoint_Github::ClearCache() {
  for (const std::string* file : {&ReleasesCacheFile, &BranchesCacheFile})
    if (TTavikFile::FileExists(*file)) TTavikFile::FileDelete(*file);
}
