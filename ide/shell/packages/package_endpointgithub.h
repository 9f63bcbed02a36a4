// Versions of a repository on the code host: its releases (through the REST
// API, cached per repository and re-read only when the releases feed's
// update time changes) followed by the branches a refresh fetched.
#pragma once

#include <string>

#include "ide/shell/packages/package.h"

class TTavikPackageEndpoint_Github final : public TTavikPackageEndpoint {
public:
  explicit TTavikPackageEndpoint_Github(std::string URL);

  TTavikPackageVersions GetVersions() override;
  void ClearCache() override;
  // Fetches the branches into their cache file (empty on any failure).
  void RefreshBranches();

  TTavikPackageVersions ParseReleases(const std::string& Text) const;
  TTavikPackageVersions ParseBranches(const std::string& Text) const;

  // Empty when the URL has fewer than two path parts.
  std::string Owner, Name;
  std::string BranchesURL, ReleasesURL, FeedURL;
  std::string ReleasesCacheFile, BranchesCacheFile;

private:
  TTavikPackageVersions GetReleases();
  TTavikPackageVersions GetBranches() const;
  // The feed's own "updated" text when it has an entry, else ''.
  std::string GetFeedUpdated();
  // The reply re-written as indented JSON; '' when it is not JSON.
  std::string DownloadReleases();
};
