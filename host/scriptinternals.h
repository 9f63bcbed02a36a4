// The program's own additions to the compiler, registered before the import
// units: the built-ins SleepUntil and RTTIFields, the record types RTTIFields
// fills, and the generic containers TMap, TStringMap, THeap and TArrayBuffer.
#pragma once

class TTavikScript;

void RegisterScriptInternalMethods(TTavikScript& script);
