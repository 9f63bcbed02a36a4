#include "bindings/gui_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <climits>

#include "bindings/binding.h"
#include "core/base.h"
#include "core/threading.h"

namespace {

std::atomic<const TGuiModuleEntries*> LinkedModule{nullptr};

struct TOpened {
  const TGuiModuleEntries* Entries = nullptr;
  std::string Problem;
};

std::string ExecutableFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  const std::string path(buffer, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

TOpened Open() {
  const std::string folder = ExecutableFolder();
  if (folder.empty()) return {nullptr, "the executable's folder is unknown"};
  const std::string file = folder + GuiModuleFileName;
  // Resolved in full now: a library that does not fit this executable fails
  // here, with the name of what is missing, rather than at a later call.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    return {nullptr, error != nullptr ? error : file};
  }
  using TEntry = const TGuiModuleEntries* (*)();
  auto entry = reinterpret_cast<TEntry>(dlsym(handle, GuiModuleEntriesSymbol));
  const TGuiModuleEntries* entries = entry != nullptr ? entry() : nullptr;
  if (entries == nullptr || entries->Version != TGuiModuleEntries::CurrentVersion)
    return {nullptr, file + " is not this program's"};
  // Stays open: its code and classes live as long as the process.
  return {entries, {}};
}

const TOpened& Opened() {
  static const TOpened opened = Open();
  return opened;
}

template <EGuiUnit Unit>
void Provide(TTavikScript& script) {
  GuiModule().Declare[static_cast<int>(Unit)](script);
}

}  // namespace

const TGuiModuleEntries& GuiModule() {
  if (const TGuiModuleEntries* linked = LinkedModule.load()) return *linked;
  // Opened on the main thread: the library's initialisers, Qt's among
  // them, run there, and Qt takes the first thread it meets for the one of
  // its application. No lock is held while the caller waits for it.
  static std::atomic<bool> opened{false};
  if (!opened.load() && !IsMainThread()) RunOnMainThread([] { Opened(); });
  opened = true;
  const TOpened& result = Opened();
  if (result.Entries == nullptr) RaiseTavikException("GUI library is missing: %s", result.Problem);
  return *result.Entries;
}

void UseLinkedGuiModule(const TGuiModuleEntries* entries) { LinkedModule = entries; }

#define TAVIK_GUI_UNIT_IMPORT(unit)                                                      \
  void Import##unit(TTavikScript& script) {                                              \
    DeclareOnFirstUse(script, GuiUnitNames(EGuiUnit::unit), &Provide<EGuiUnit::unit>); \
  }
TAVIK_GUI_UNITS(TAVIK_GUI_UNIT_IMPORT)
#undef TAVIK_GUI_UNIT_IMPORT
