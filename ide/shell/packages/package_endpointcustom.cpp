/*
 * Turns a single HTTP reply into a version list: the text is fetched, parsed as JSON, and each
 * object in it that passes the checks becomes one entry, in the order the server sent them.
 */
#include "ide/shell/packages/package_endpointcustom.h"

#include "core/json.h"
#include "core/jsonparser.h"

TTavikPackageVersions TTavikPackageEndpoint_Custom::GetVersions() {
  const std::string reply = DoGet(VersionsURL);
  std::unique_ptr<TJSONItem> root;
  try {
    root = JSONParseString(reply);
  } catch (const std::exception&) {
    return {};  // not JSON: no versions
  }
  TTavikPackageVersions result;
  // The elements of an array, or the member values of an object, in order.
  for (int32_t i = 0; root && i < root->Count(); ++i) {
    const TJSONItem& item = *root->Item(i);
    if (item.Kind() != TJSONItem::EKind::OBJECT) continue;
    TTavikPackageVersion version;
    std::string time;
    // A failed check drops just this entry; the rest of the document still counts.
    if (!PackageJSONText(item, "name", version.Name) || !PackageJSONText(item, "notes", version.Notes) ||
        !PackageJSONText(item, "download_url", version.DownloadURL) ||
        !PackageJSONText(item, "options_url", version.OptionsURL) || !PackageJSONText(item, "time", time) ||
        !UsableVersionName(version.Name))
      continue;
    if (version.Notes.empty()) version.Notes = "(no version notes)";
    // Fills both the sortable time and the age text from the one server string.
    ParseTime(time, version.Time, version.AgeText);
    result.push_back(std::move(version));
  }
  return result;
}
