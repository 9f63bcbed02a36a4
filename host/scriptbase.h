// The program's own base declarations of every script: the Math and Random
// sets and the date-time type, each routine a native of the engine's calling
// form.
#pragma once

#include <cstdint>

class TScriptCompiler;

void DeclareMathBase(TScriptCompiler& compiler);
void DeclareRandomBase(TScriptCompiler& compiler);
// The text routines on AnsiString; the engine's base library already has
// the number texts (IntToStr, FloatToStr, CurrToStr).
void DeclareStringBase(TScriptCompiler& compiler);

// The state the Random routines share; RandSeed in scripts.
extern uint32_t ScriptRandSeed;
