/*
 * Finds the program's folders from its running executable, creates the missing ones and searches
 * them for plugins and includes. SetupEnvironment runs from a static initialiser and fills the
 * shared paths parents first, because each CreateFolder call builds on a path already set. The
 * Find methods combine those paths with the caller's folders and pass them to Search.
 */
#include "core/env.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "core/fs.h"

std::string TavikEnv::TavikPath;
std::string TavikEnv::IncludesPath;
std::string TavikEnv::PluginsPath;
std::string TavikEnv::ScriptsPath;
std::string TavikEnv::ScreenshotsPath;
std::string TavikEnv::DataPath;
std::string TavikEnv::DumpsPath;
std::string TavikEnv::TempPath;
std::string TavikEnv::PackagesPath;
std::string TavikEnv::BackupsPath;

namespace {

std::string ExecutableFolder() {
  char buffer[PATH_MAX];
  // readlink writes no terminating NUL, so the text is built from the returned length. On failure
  // the working folder stands in for the executable's.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return TTavikPath::PathIncludeTrailingSep(TTavikPath::PathNormalize("."));
  return TTavikPath::PathIncludeTrailingSep(TTavikPath::PathExtractDir(std::string(buffer, static_cast<size_t>(n))));
}

std::string CreateFolder(const std::string& parent, const char* name) {
  const std::string folder = TTavikPath::PathJoin({parent, name});
  if (!TTavikPath::PathIsDirectory(folder)) mkdir(folder.c_str(), 0777);
  // The path is returned whether or not the folder could be made.
  return TTavikPath::PathIncludeTrailingSep(folder);
}

bool IsExplicitPath(const std::string& name) {
  // Backslashes are converted first, so ".\x" counts as explicit too, while "sub/x" does not and
  // is looked up in the search folders.
  const std::string p = TTavikPath::PathSetSeperators(name);
  return p.starts_with("/") || p.starts_with("./") || p.starts_with("../");
}

// The first candidate (folder joined with the name, plus each suffix) that is a file.
std::string Search(const std::string& name, const TStringArray& folders, std::initializer_list<const char*> suffixes) {
  // Folder order outranks suffix order: x.so in the first folder wins over x in the second.
  for (const std::string& folder : folders) {
    const std::string joined = TTavikPath::PathJoin({folder, name});
    for (const char* suffix : suffixes) {
      const std::string candidate = joined + suffix;
      if (TTavikPath::PathIsFile(candidate)) return candidate;
    }
  }
  return {};
}

// Takes the list by value, so the caller's stays unchanged, and appends the program's folders to
// give the extra ones precedence.
TStringArray WithFolders(TStringArray extraPaths, const std::string& a, const std::string& b) {
  extraPaths.push_back(a);
  extraPaths.push_back(b);
  return extraPaths;
}

// Fills the folders while this module initialises, after the definitions above.
const bool ENVIRONMENT_READY = (SetupEnvironment(), true);

}  // namespace

void SetupEnvironment() {
  TavikEnv::TavikPath = ExecutableFolder();
  TavikEnv::IncludesPath = CreateFolder(TavikEnv::TavikPath, "Includes");
  TavikEnv::PluginsPath = CreateFolder(TavikEnv::TavikPath, "Plugins");
  TavikEnv::ScriptsPath = CreateFolder(TavikEnv::TavikPath, "Scripts");
  TavikEnv::ScreenshotsPath = CreateFolder(TavikEnv::TavikPath, "Screenshots");
  TavikEnv::DataPath = CreateFolder(TavikEnv::TavikPath, "Data");
  TavikEnv::DumpsPath = CreateFolder(TavikEnv::DataPath, "Dumps");
  TavikEnv::TempPath = CreateFolder(TavikEnv::DataPath, "Temp");
  TavikEnv::PackagesPath = CreateFolder(TavikEnv::DataPath, "Packages");
  TavikEnv::BackupsPath = CreateFolder(TavikEnv::DataPath, "Backups");
}

std::string TavikEnv::FindPlugin(const std::string& name, const TStringArray& extraPaths) {
  if (name.empty()) return {};
  // An explicit path that names no file ends the lookup: no suffix is added and no folder is
  // searched.
  if (IsExplicitPath(name)) return TTavikPath::PathIsFile(name) ? name : std::string();
  return Search(name, WithFolders(extraPaths, PluginsPath, TavikPath), {"", ".so", "64.so"});
}

std::string TavikEnv::FindInclude(const std::string& name, const TStringArray& extraPaths) {
  if (name.empty()) return {};
  // Tested before any folder, so a relative name resolves against the working folder first.
  if (TTavikPath::PathIsFile(name)) return name;
  return Search(name, WithFolders(extraPaths, IncludesPath, TavikPath), {"", ".tavik"});
}

bool TavikEnv::HasPlugin(const std::string& name, const TStringArray& extraPaths) {
  return !FindPlugin(name, extraPaths).empty();
}
