#include "bindings/imports.h"

#include "host/script.h"
#include "host/scriptcompiler.h"

void RegisterScriptImports(TTavikScript& script) {
  TScriptCompiler& compiler = *script.Compiler();
#define TAVIK_REGISTER_IMPORT(proc, section) \
  compiler.DumpSection = section;            \
  proc(script);                              \
  compiler.DumpSection.clear();
  TAVIK_IMPORT_UNITS(TAVIK_REGISTER_IMPORT)
#undef TAVIK_REGISTER_IMPORT
}
