// The engine's natively implemented system routines (output, assertions,
// raising, range checks, memory, bit count, weighted sort, reversal), the
// string intrinsics, the number-to-text routines and the ToString table.
//
// Every routine has the imported-routine shape: Params is an array of
// pointers, one per declared parameter, each pointing at the parameter's
// value (a by-value Pointer parameter is therefore read through two levels);
// a function also gets the address of its result, which for managed results
// already holds a valid value.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/nlbase.h"

using TNoltImportedProc = void (*)(void** Params);
using TNoltImportedFunc = void (*)(void** Params, void* Result);

// A native routine with the header under which the compiler declares it.
struct TNoltRuntimeRoutine {
  const char* Header;
  void* Address;
};

// The system routines and string intrinsics, in declaration order; the
// compiler registers each under its header.
extern const TNoltRuntimeRoutine NoltSystemRoutines[];
extern const int NoltSystemRoutineCount;
// IntToStr (two overloads), FloatToStr and CurrToStr, registered by the
// string base declarations.
extern const TNoltRuntimeRoutine NoltNumberTextRoutines[];
extern const int NoltNumberTextRoutineCount;

// ToString per base type: nil or a function (constref Value): string.
extern TNoltImportedFunc ToStringProcs[NoltBaseTypeCount];
void LoadToStringProcs();

// The placeholder text conversion of types that have none: "*UNKNOWN*".
void UnknownToString(void** Params, void* Result);

// The general float format: the shortest text with at most Precision
// significant digits, "." as decimal separator, no trailing zeros; fixed
// notation for magnitudes from 0.00001 with at most 15 digits before the
// point, else scientific ("1E20", "1.5E-10").
std::string FloatToText(long double Value, int Precision = 15);
// A Single in the same format with the shortest digits that read back as the
// same Single.
std::string SingleToText(float Value);

// The text of a source position: "Line 3, Column 7 in file "a.tavik"";
// "Unknown" for nil.
std::string LocationToText(const TDocPos* DocPos);
