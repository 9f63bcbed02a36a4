// The packages library's one entry for the IDE: the start-up procedures of
// the auto-updater ("PackageAutoUpdater": made in stage 1, once the IDE's
// forms exist, and freed in stage 3), with the hooks through which its runs
// reach the shell's output window, example window, menu bar and tool bar.
#pragma once

#include "ide/shell/packages/package_autoupdater.h"

void RegisterTavikPackages(TPackageUpdaterHooks Hooks);
// An update run now, or right after the running one (the package window's
// close); nothing before stage 1 or after stage 3.
void RequestPackageUpdate();
