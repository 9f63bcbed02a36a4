#include "ide/shell/packages/packages_registration.h"

#include "core/initializations.h"

namespace {

TPackageUpdaterHooks& Hooks() {
  static TPackageUpdaterHooks hooks;
  return hooks;
}

TPackageAutoUpdater* Updater = nullptr;

void CreatePackageAutoUpdater() { Updater = new TPackageAutoUpdater(Hooks()); }

void FreePackageAutoUpdater() {
  delete Updater;
  Updater = nullptr;
}

}  // namespace

void RegisterTavikPackages(TPackageUpdaterHooks NewHooks) {
  Hooks() = std::move(NewHooks);
  if (!Hooks().Output)
    Hooks().Output = [](const TStringArray& Lines) {
      for (const std::string& line : Lines) OutputLine(line);
    };
  static const bool registered = [] {
    AddInitMethod(1, &CreatePackageAutoUpdater, "PackageAutoUpdater", 0);
    AddInitMethod(3, &FreePackageAutoUpdater, "PackageAutoUpdater", 0);
    return true;
  }();
  (void)registered;
}

void RequestPackageUpdate() {
  if (Updater) Updater->RequestRun(0);
}
