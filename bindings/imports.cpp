#include "bindings/imports.h"

#include "bindings/gui_units.h"
#include "host/script.h"
#include "host/scriptcompiler.h"

namespace {

// What ends a unit's registration, in its section: the part of the unit that
// goes through the GUI library. Like the GUI units' slots it is the
// program's side (bindings/gui_units.h); only this registration calls those
// sides, so the units' own library needs none of them.
void ImportGuiPart(void (*unit)(TTavikScript&), TTavikScript& script) {
  // The colour-aid form, the clipboard and the dialogs.
  if (unit == &ImportMisc) ImportMiscGui(script);
}

}  // namespace

void RegisterScriptImports(TTavikScript& script) {
  TScriptCompiler& compiler = *script.Compiler();
#define TAVIK_REGISTER_IMPORT(proc, section) \
  compiler.DumpSection = section;            \
  proc(script);                              \
  ImportGuiPart(&proc, script);              \
  compiler.DumpSection.clear();
  TAVIK_IMPORT_UNITS(TAVIK_REGISTER_IMPORT)
#undef TAVIK_REGISTER_IMPORT
}
