// Other builds of the program, as the build archive's README lists them in a
// table, and the download of one build's zip into the program folder under
// names that carry the build's commit.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/base.h"

struct TDownloadBuild {
  std::string Title, Branch, Commit;
  TStringArray Links;
};

struct TDownloadBuildList {
  std::string CurrentBranch;  // from the README's first line; '' shows every branch
  std::vector<TDownloadBuild> Builds;
};

// The table rows from the seventh line on: "Title | Branch | [commit](...) |
// (link) (link)"; a row is kept with a title, a branch, a commit of 8 to 40
// hex digits and at least one link.
TDownloadBuildList ParseBuildList(const std::string& Readme);
// Fetches the README (status 200 only) and parses it; empty on any failure.
TDownloadBuildList LoadBuildList();
bool IsBuildCommit(const std::string& Commit);
// Program folder + the entry's name without extension + "_" + Commit + its
// extension.
std::string BuildFileName(const std::string& Entry, const std::string& Commit);
// The caption of a link's file node: its file name without folder and
// extension, "%20" read as a blank.
std::string BuildLinkCaption(const std::string& Link);

// One download, run on a worker: the status text is shared with whoever
// shows it (under the lock), the result is an error text or the last file.
class TBuildDownloader {
public:
  TBuildDownloader(std::string URL, std::string Commit) : URL(std::move(URL)), Commit(std::move(Commit)) {}

  // Blocking. Entries are written only when every name in the archive is a
  // bare file name; each file is replaced whole (temporary file and rename).
  void Run();
  std::string Status() const;
  // "Error: " + the error, or "Downloaded: " + the last file written,
  // relative to the program folder.
  std::string Result() const;

  const std::string URL, Commit;

private:
  void SetStatus(std::string Text);

  mutable std::mutex FLock;
  std::string FStatus, FError, FLastFile;
};
