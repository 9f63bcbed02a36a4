// Versions of a package on any other server: one JSON document at the
// package URL followed by "_versions", newest first, each version an object
// of the texts "name", "notes", "download_url", "options_url" and "time".
#pragma once

#include <string>

#include "ide/shell/packages/package.h"

class TTavikPackageEndpoint_Custom final : public TTavikPackageEndpoint {
public:
  explicit TTavikPackageEndpoint_Custom(std::string URL)
      : TTavikPackageEndpoint(URL), VersionsURL(URL + "_versions") {}

  TTavikPackageVersions GetVersions() override;

  const std::string VersionsURL;
};
