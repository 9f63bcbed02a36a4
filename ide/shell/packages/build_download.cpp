#include "ide/shell/packages/build_download.h"

#include <memory>

#include "core/env.h"
#include "core/fs.h"
#include "core/httpclient.h"
#include "core/settings.h"
#include "core/vartype_string.h"
#include "core/zip.h"
#include "ide/shell/packages/package.h"

namespace {

bool IsBareName(const std::string& Name) {
  return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos &&
         Name.find('\\') == std::string::npos;
}

}  // namespace

bool IsBuildCommit(const std::string& Commit) {
  if (Commit.size() < 8 || Commit.size() > 40) return false;
  for (char c : Commit)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

TDownloadBuildList ParseBuildList(const std::string& Readme) {
  TDownloadBuildList list;
  const TStringArray lines = StringSplitLines(Readme);
  if (lines.empty()) return list;
  const size_t open = lines[0].find("<!--");
  if (open != std::string::npos) {
    const size_t close = lines[0].find("-->", open + 4);
    if (close != std::string::npos) list.CurrentBranch = lines[0].substr(open + 4, close - open - 4);
  }
  for (size_t i = 6; i < lines.size(); ++i) {
    const TStringArray parts = StringSplit(lines[i], " | ");
    if (parts.size() != 4) continue;
    TDownloadBuild build{parts[0], parts[1], StringBetween(parts[2], "[", "]"), StringBetweenAll(parts[3], "(", ")")};
    if (!build.Title.empty() && !build.Branch.empty() && IsBuildCommit(build.Commit) && !build.Links.empty())
      list.Builds.push_back(std::move(build));
  }
  return list;
}

TDownloadBuildList LoadBuildList() {
  try {
    std::unique_ptr<TTavikHTTPClient> client = NewPackageHTTPClient();
    const std::string readme = client->Get(TavikSettings().General.BuildArchiveReadmeURL->AsString());
    if (client->ResponseStatus() != EHTTPStatus::OK) return {};
    return ParseBuildList(readme);
  } catch (const std::exception&) {
    return {};
  }
}

std::string BuildFileName(const std::string& Entry, const std::string& Commit) {
  return TavikEnv::TavikPath + TTavikPath::PathExtractNameWithoutExt(Entry) + "_" + Commit +
         TTavikPath::PathExtractExt(Entry);
}

std::string BuildLinkCaption(const std::string& Link) {
  return StringReplace(TTavikPath::PathExtractNameWithoutExt(Link), "%20", " ");
}

std::string TBuildDownloader::Status() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FStatus;
}

void TBuildDownloader::SetStatus(std::string Text) {
  std::lock_guard<std::mutex> guard(FLock);
  FStatus = std::move(Text);
}

std::string TBuildDownloader::Result() const {
  std::lock_guard<std::mutex> guard(FLock);
  if (!FError.empty()) return "Error: " + FError;
  return "Downloaded: " + TTavikPath::PathExtractRelative(TavikEnv::TavikPath, FLastFile);
}

void TBuildDownloader::Run() {
  // The archive waits in the Temp folder while its entries are read.
  const std::string zip = TavikEnv::TempPath + "build_" + Commit + ".zip";
  try {
    if (!IsBuildCommit(Commit)) RaiseTavikException("Invalid commit \"%s\"", Commit);
    std::unique_ptr<TTavikHTTPClient> client = NewPackageHTTPClient();
    client->OnDownloadProgress = [this](TTavikHTTPClient*, const std::string&, const std::string&, int64_t Position,
                                        int64_t Size) {
      SetStatus(DownloadProgressText(Position, Size));
    };
    const std::string body = client->Get(URL);
    if (body.empty()) RaiseTavikException("No data received");
    if (!TTavikFile::FileWriteAtomic(zip, body)) RaiseTavikException("Unable to write \"%s\"", zip);
    const TStringArray entries = ZipReadEntries(zip);
    if (entries.empty()) RaiseTavikException("Not a zip archive");
    for (const std::string& entry : entries)
      if (!IsBareName(entry)) RaiseTavikException("Unsafe entry name \"%s\"", entry);
    for (const std::string& entry : entries) {
      const TByteArray data = ZipExtractEntry(zip, entry);
      const std::string file = BuildFileName(entry, Commit);
      if (!TTavikFile::FileWriteAtomic(file, std::string_view(reinterpret_cast<const char*>(data.data()), data.size())))
        RaiseTavikException("Unable to write \"%s\"", file);
      std::lock_guard<std::mutex> guard(FLock);
      FLastFile = file;
    }
  } catch (const std::exception& e) {
    std::lock_guard<std::mutex> guard(FLock);
    FError = e.what();
  }
  if (TTavikFile::FileExists(zip)) TTavikFile::FileDelete(zip);
}
