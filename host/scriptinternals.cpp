#include "host/scriptinternals.h"

#include "host/script.h"
#include "host/scriptcompiler.h"
#include "host/scriptcontainers.h"

void RegisterScriptInternalMethods(TTavikScript& script) {
  TScriptCompiler& compiler = *script.Compiler();
  // The native interop (every feature) is the compiler's own from its
  // construction: scripts of the program always get it.
  compiler.addGlobalType("record Name, VarType, Value: String; isConst: Boolean; end;", "TRTTIField");
  compiler.addGlobalType("array of TRTTIField;", "TRTTIFields");
  compiler.Builtins.Add<TNoltTree_InternalMethod_Map>("TMap");
  DeclareStringMapNatives(compiler);
  compiler.Builtins.Add<TNoltTree_InternalMethod_StringMap>("TStringMap");
  compiler.Builtins.Add<TNoltTree_InternalMethod_Heap>("THeap");
  compiler.Builtins.Add<TNoltTree_InternalMethod_ArrayBuffer>("TArrayBuffer");
}
