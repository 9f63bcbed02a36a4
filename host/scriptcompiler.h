// The program's compiler: the engine's compiler with the program's output
// routines, and no compile without libffi (scripts of the program declare
// native imports, and a compile that succeeded but could not run them would
// fail later and further from the cause).
#pragma once

#include <string>

#include "engine/compiler/nlcompiler.h"

class TScriptCompiler : public TNoltCompiler {
public:
  TScriptCompiler(std::string text, std::string fileName);

  // The section the bindings record their next declarations under.
  std::string DumpSection;

  const std::string& ScriptText() const { return FText; }
  const std::string& ScriptFile() const { return FFileName; }

  // Raises "ERROR: libffi is missing or incompatible" before any parsing
  // when the libffi binding is not loaded; else compiles the script text.
  void Compile();

private:
  std::string FText;
  std::string FFileName;

  // Write and WriteLn go through the program's output routine, so that the
  // IDE's output window (or a test's hook) sees what a script prints.
  void OverrideOutputRoutines();
  // Sleep, the one routine of the base date-time set the engine lacks.
  void DeclareTiming();
};
