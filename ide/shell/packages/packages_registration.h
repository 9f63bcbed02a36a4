// The packages library's one entry for the IDE: it fills the shell's slots
// for the package and build-download windows and their actions, and
// registers the auto-updater ("PackageAutoUpdater": made in start-up stage
// 1, once the IDE's forms exist, freed in stage 3), whose runs write to the
// output window, set the tool bar's Packages button and keep one menu per
// package with scripts on the main menu bar.
#pragma once

void RegisterTavikPackages();
// An update run now, or right after the running one (the package window's
// close); nothing before stage 1 or after stage 3.
void RequestPackageUpdate();
