// Loads native plugin libraries, each requested name at most once per
// process, and remembers what was asked for and which file was loaded.
#pragma once

#include <string>

#include "core/base.h"

// name: in, the requested name; out, the file found by TavikEnv::FindPlugin.
// Raises "Plugin "%s" not found" and, when the file does not load (after two
// output lines with the file and the loader's error), "Loading plugin failed.
// Architecture mismatch? (expected a 64 bit plugin)". Libraries stay loaded
// until the process ends.
void* LoadPlugin(std::string& name, const TStringArray& extraPaths = {});
// Whether a plugin name a script wrote stays inside the folders it is
// searched in: not empty and without a ".." folder step. A full path is a
// file the user named and is allowed.
bool IsPluginName(const std::string& name);
// The file of the first loaded plugin whose requested name has the same base
// name (no folder, no extension, any case); empty text when none.
std::string FindLoadedPlugin(const std::string& name);
// The requested names in load order.
TStringArray GetLoadedPlugins();
