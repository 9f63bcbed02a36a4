#include "bindings/gui_loader.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>

#include "bindings/binding.h"
#include "core/base.h"
#include "core/fs.h"
#include "core/threading.h"
#include "target/platform/process.h"

namespace {

std::atomic<const TGuiModuleEntries*> LinkedModule{nullptr};

struct TOpened {
  const TGuiModuleEntries* Entries = nullptr;
  std::string Problem;
};

TOpened Open() {
  // Empty when the executable cannot be named: never the working folder.
  const std::string executable = TavikExecutable();
  if (executable.empty()) return {nullptr, "the executable's folder is unknown"};
  const std::string file = TTavikPath::PathJoin({TTavikPath::PathExtractDir(executable), GuiModuleFileName});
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

int RunGuiModuleIDE() {
  const TGuiModuleEntries* module = nullptr;
  try {
    module = &GuiModule();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tavik: %s\n", e.what());
    return 1;
  }
  return module->RunIDE();
}

void UseLinkedGuiModule(const TGuiModuleEntries* entries) { LinkedModule = entries; }

#define TAVIK_GUI_UNIT_IMPORT(unit)                                                      \
  void Import##unit(TTavikScript& script) {                                              \
    DeclareOnFirstUse(script, GuiUnitNames(EGuiUnit::unit), &Provide<EGuiUnit::unit>); \
  }
TAVIK_GUI_UNITS(TAVIK_GUI_UNIT_IMPORT)
#undef TAVIK_GUI_UNIT_IMPORT
