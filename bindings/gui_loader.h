// The executable's side of the GUI library: it is opened the first time a
// compile needs one of the GUI units, from the executable's own folder only
// (the file named below, beside /proc/self/exe), never through a search
// path or the working folder.
#pragma once

#include <span>
#include <string_view>

#include "bindings/gui_units.h"

inline constexpr const char* GuiModuleFileName = "libtavik_gui.so";

// The library's table, opened on the first call. Raises "GUI library is
// missing: <reason>" when it cannot be opened or is not this build's; every
// later call raises the same.
const TGuiModuleEntries& GuiModule();

// The IDE from the library: a line on standard error and 1 when the
// library cannot be opened, else the IDE's exit code.
int RunGuiModuleIDE();

// Programs that link the GUI units themselves (the tests) hand their table
// here before the first compile; GuiModule then opens no library.
void UseLinkedGuiModule(const TGuiModuleEntries* entries);

// Every global name a GUI unit declares and every type it adds members to,
// generated at build time from the units' own declarations.
std::span<const std::string_view> GuiUnitNames(EGuiUnit unit);
