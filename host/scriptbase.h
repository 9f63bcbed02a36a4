// The program's own base declarations of every script: its lists of the
// Math, Random, Base, DateTime and Timing sets (sections, order and header
// spelling), each routine bound to the engine's run-time library native.
#pragma once

class TScriptCompiler;

void DeclareMathBase(TScriptCompiler& compiler);
void DeclareRandomBase(TScriptCompiler& compiler);
// The text routines on AnsiString, with the engine's number texts.
void DeclareStringBase(TScriptCompiler& compiler);
// TDateTime with its ToString under "DateTime", Sleep under "Timing".
void DeclareDateTimeBase(TScriptCompiler& compiler);

// One generator per process: geometry's distributions (and through them the
// human-like input) draw from the scripts' generator, seeded once here; the
// program does this in start-up stage 4.
void UseScriptRandomGenerator();
