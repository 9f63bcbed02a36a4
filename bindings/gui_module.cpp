// The GUI library's entry: the table the executable looks up after opening
// the library (and that programs linking the GUI units directly hand to
// UseLinkedGuiModule).
#include "bindings/gui_units.h"
#include "ide/shell/ide_main.h"
#include "ide/shell/tools/tools_registration.h"

namespace {

// The IDE with the libraries built on top of the shell.
int RunIDE() {
  RegisterTavikShellTools();
  return TavikIDEMain();
}

}  // namespace

extern "C" const TGuiModuleEntries* TavikGuiModuleEntries() {
  static const TGuiModuleEntries entries = {
      TGuiModuleEntries::CurrentVersion,
      {
#define TAVIK_GUI_UNIT_ENTRY(unit) &Declare##unit,
          TAVIK_GUI_UNITS(TAVIK_GUI_UNIT_ENTRY)
#undef TAVIK_GUI_UNIT_ENTRY
      },
      &RunIDE,
  };
  return &entries;
}
