// The program's folders beside its executable, and the lookup of plugin
// libraries and include files along a fixed search order.
#pragma once

#include <string>

#include "core/base.h"

// No instances. Every folder ends with "/". SetupEnvironment fills them when
// this module initialises, before the program entry runs.
class TavikEnv {
public:
  TavikEnv() = delete;

  static std::string TavikPath;  // the executable's folder
  static std::string IncludesPath;
  static std::string PluginsPath;
  static std::string ScriptsPath;
  static std::string ScreenshotsPath;
  static std::string DataPath;
  static std::string DumpsPath;     // under DataPath
  static std::string TempPath;      // under DataPath
  static std::string PackagesPath;  // under DataPath
  static std::string BackupsPath;   // under DataPath

  // An explicit path (absolute, or starting with "./" or "../") that names a
  // file is returned as given. Otherwise the extra folders, PluginsPath and
  // TavikPath are searched in that order, each for Name, Name.so and
  // Name64.so. A bare name is never taken from the working folder, so a
  // library planted where the program is started is not loaded instead.
  // Empty text when nothing is found.
  static std::string FindPlugin(const std::string& name, const TStringArray& extraPaths = {});
  // The name itself when it is an existing file; then the extra folders,
  // IncludesPath and TavikPath, each for Name and Name.tavik.
  static std::string FindInclude(const std::string& name, const TStringArray& extraPaths = {});
  static bool HasPlugin(const std::string& name, const TStringArray& extraPaths = {});
};

// Computes the folders from the executable's location and creates the
// missing ones (one level each; failures are left to later file operations).
void SetupEnvironment();
