// Loading the engine's declarations into code insight at IDE start-up (on
// the stage-2 thread), the keyword declarations completion offers, and the
// library's start-up registration.
#pragma once

#include <memory>
#include <vector>

#include "ide/editor/codeinsight/declarations.h"

namespace codeinsight {

// The completion vocabulary, one keyword node per word (not the lexer's set).
const std::vector<std::unique_ptr<TDeclaration_Keyword>>& KeywordDeclarations();

// Parses every section of the executable's "--dumpcompiler" dump into a base
// include; a failure is one output line, the sections loaded before it stay.
void SetupCodeTools();
// The stage-2 procedure: keywords, SetupCodeTools, then always the ready
// flag and CODETOOLS_SETUP (no sender), so nothing waits forever.
void LoadCodeTools();
void FreeCodeTools();

// Registers the library's start-up procedures; the program entry calls it.
void RegisterCodeinsight();

}  // namespace codeinsight
