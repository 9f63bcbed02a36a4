// The program's preprocessor hooks of a script: the TAVIKHEADLESS define of
// a process without an IDE, the macros and {$IF} functions FINDLIB,
// LOADEDLIB, LOADEDLIBS and TAVIKCOMMIT, and the include finder over the
// program's include search. Searches look first in the folder of the file
// being read. The script object installs them on its compiler.
#pragma once

#include <functional>
#include <string>

#include "core/base.h"
#include "engine/compiler/nlpreprocessor.h"

struct TScriptHookSettings {
  // No IDE channel: the script sees TAVIKHEADLESS.
  bool Headless = true;
  // The names under which plugins were loaded in this process, in load
  // order, as their LOADLIB directives wrote them. Asked at every use: a
  // LOADLIB earlier in the same script counts. None when empty.
  std::function<TStringArray()> LoadedPlugins;
  // The file of the loaded plugin a name stands for, empty when none. When
  // not set, the matching name of LoadedPlugins stands for its file.
  std::function<std::string(const std::string&)> LoadedPluginFile = nullptr;
};

void InstallScriptHooks(TNoltPreprocessor& preprocessor, const TScriptHookSettings& settings);

// The folder of the file whose tokens are being read, as the one extra
// folder of a search; none for text without a file (an unsaved IDE tab).
TStringArray SourceFolder(const TNoltPreprocessor* preprocessor);

// The build's short commit identifier.
const char* TavikCommit();
