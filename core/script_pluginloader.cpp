#include "core/script_pluginloader.h"

#include <dlfcn.h>
#include <elf.h>

#include <fstream>
#include <mutex>
#include <vector>

#include "core/env.h"
#include "core/fs.h"
#include "core/vartype_string.h"

namespace {

struct TLoadedPlugin {
  std::string RequestedName;
  std::string FileName;
  void* Handle;
};

// Plugins are loaded while scripts compile, possibly on several script
// threads at once, so the cache takes a lock.
std::mutex CacheLock;
std::vector<TLoadedPlugin> LoadedPlugins;

std::string BaseName(const std::string& path) { return TTavikPath::PathExtractNameWithoutExt(path); }

// True when the file is an ELF object of another word size than this
// process's: the one load failure that an architecture mismatch explains.
bool IsOtherElfClass(const std::string& file) {
  unsigned char ident[EI_NIDENT] = {};
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(ident), sizeof ident)) return false;
  const bool elf = ident[EI_MAG0] == ELFMAG0 && ident[EI_MAG1] == ELFMAG1 && ident[EI_MAG2] == ELFMAG2 &&
                   ident[EI_MAG3] == ELFMAG3;
  const unsigned char own = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  return elf && ident[EI_CLASS] != own;
}

}  // namespace

void* LoadPlugin(std::string& name, const TStringArray& extraPaths) {
  const std::string requested = name;
  name = TavikEnv::FindPlugin(requested, extraPaths);
  if (name.empty()) RaiseTavikException("Plugin \"%s\" not found", requested);

  std::lock_guard<std::mutex> guard(CacheLock);
  for (const TLoadedPlugin& p : LoadedPlugins)
    if (p.RequestedName == requested) return p.Handle;

  // By its absolute path: the loader takes a name without a slash (a
  // plugin found beside a script named without a folder) for a library to
  // look up in the system's folders, never in the working folder.
  const std::string path = TTavikPath::PathNormalize(name);
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* text = dlerror();
    const std::string error = text ? text : "";
    OutputLine("Loading plugin failed: " + name);
    OutputLine("Error: " + error);
    if (IsOtherElfClass(path))
      RaiseTavikException("Loading plugin failed. Architecture mismatch? (expected a 64 bit plugin)");
    RaiseTavikException(error.empty() ? "Loading plugin failed: " + name : error);
  }
  LoadedPlugins.push_back({requested, name, handle});
  return handle;
}

bool IsPluginName(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

std::string FindLoadedPlugin(const std::string& name) {
  const std::string wanted = BaseName(name);
  std::lock_guard<std::mutex> guard(CacheLock);
  for (const TLoadedPlugin& p : LoadedPlugins)
    if (StringEquals(BaseName(p.RequestedName), wanted, false)) return p.FileName;
  return {};
}

TStringArray GetLoadedPlugins() {
  std::lock_guard<std::mutex> guard(CacheLock);
  TStringArray names;
  for (const TLoadedPlugin& p : LoadedPlugins) names.push_back(p.RequestedName);
  return names;
}
