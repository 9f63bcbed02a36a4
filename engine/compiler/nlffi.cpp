// The native interop set-up: the declarations scripts use for native code,
// the closure lists that keep every closure alive as long as the compiled
// script, and the binder of routines declared external.
#include "engine/compiler/nlffi.h"

#include <dlfcn.h>

#include <array>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nltree_value.h"
#include "engine/foundation/nlmanaged.h"
#include "engine/foundation/nleval_numeric.h"
#include "engine/foundation/nlopcodes.h"
#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_method.h"

// --- Closure disposers and lists.

TNoltType_ClosureDisposer::TNoltType_ClosureDisposer(TNoltCompilerBase* compiler) : TNoltType(ntPointer, compiler) {}

namespace {

[[noreturn]] void NotCompatible(EOperator op) {
  NoltExceptionFmt("Operator \"%s\" not compatible with \"%s\"", {NoltOperatorToString(op), "!ClosureDisposer"});
}

}  // namespace

TNoltGlobalVar* TNoltType_ClosureDisposer::EvalConst(EOperator op, TNoltGlobalVar*, TNoltGlobalVar*, EEvalFlags) {
  NotCompatible(op);
}

TResVar TNoltType_ClosureDisposer::Eval(EOperator op, TResVar&, TResVar, TResVar, EEvalFlags, int32_t&, PDocPos) {
  NotCompatible(op);
}

void TNoltType_ClosureDisposer::FinalizeValue(TResVar value, int32_t& offset, bool useCompiler, PDocPos pos) {
  if (useCompiler && Compiler != nullptr) {
    TNoltTree_Invoke call("!closuredisposer", Compiler, pos);
    call.addArgument(new TNoltTree_ResVar(value, Compiler, pos));
    call.Compile(offset).Spill(1);
    return;
  }
  if (value.Location == vlGlobalVar && value.GlobalVar != nullptr && value.GlobalVar->Ptr != nullptr) {
    auto** slot = static_cast<TNoltBaseClass**>(value.GlobalVar->Ptr);
    delete *slot;
    *slot = nullptr;
    return;
  }
  if (value.Location == vlNone) return;
  NoltException("It's impossible!");
}

namespace {

// One lock per list: the list's address picks it.
std::array<std::mutex, 16> ListLocks;

std::mutex& ListLock(void* const* list) { return ListLocks[(reinterpret_cast<uintptr_t>(list) >> 4) % ListLocks.size()]; }

}  // namespace

void AppendClosure(void*& list, TNoltBaseClass* closure) {
  std::lock_guard<std::mutex> guard(ListLock(&list));
  const int64_t length = list == nullptr ? 0 : NoltArrayLength(list);
  NoltArraySetLength(list, length + 1, sizeof(void*));
  static_cast<TNoltBaseClass**>(list)[length] = closure;
}

namespace {

TNoltBaseClass* ListItem(void*& list, int64_t index) {
  std::lock_guard<std::mutex> guard(ListLock(&list));
  if (list == nullptr || index < 0 || index >= NoltArrayLength(list)) NoltException("It's impossible!");
  return static_cast<TNoltBaseClass**>(list)[index];
}

// --- Run-time routines (the engine's native calling form).

void DisposeClosure(void** params) {
  auto** slot = static_cast<TNoltBaseClass**>(params[0]);
  delete *slot;
  *slot = nullptr;
}

void*& ListOf(void** params) { return *static_cast<void**>(params[1]); }
int64_t IndexOf(void** params) { return LoadAs<int64_t>(params[2]); }

// A value that is no script routine would run arbitrary code as script.
TCodePos RequireScriptMethod(TExportClosure& templ, uint64_t code) {
  TNoltCodeEmitterBase* emitter = templ.UserData.Runners->Code();
  const uint64_t length = static_cast<uint64_t>(emitter->CodeLength());
  if (code + 4 > length || code + 4 < code || LoadAs<uint32_t>(emitter->CodeAddress() + code) != ocPushTry)
    NoltException("Script method expected");
  return TCodePos{code};
}

void* NatifyCode(void** params, uint64_t code) {
  auto& templ = dynamic_cast<TExportClosure&>(*ListItem(ListOf(params), IndexOf(params)));
  std::unique_ptr<TExportClosure> copy = CopyExportClosure(templ, RequireScriptMethod(templ, code));
  void* entry = copy->Func();
  AppendClosure(ListOf(params), copy.release());
  return entry;
}

void* NoltifyCode(void** params, void* native) {
  auto& templ = dynamic_cast<TImportClosure&>(*ListItem(ListOf(params), IndexOf(params)));
  std::unique_ptr<TImportClosure> copy = CopyImportClosure(templ, native);
  void* entry = copy->Func();
  AppendClosure(ListOf(params), copy.release());
  return entry;
}

void FFINatify(void** params, void* result) { StoreAs<void*>(result, NatifyCode(params, LoadAs<uint64_t>(params[0]))); }

void FFINatifyMethod(void** params, void* result) {
  const auto method = LoadAs<TNoltBoundMethod>(params[0]);
  StoreAs(result, TNoltBoundMethod{NatifyCode(params, reinterpret_cast<uint64_t>(method.Code)), method.Data});
}

void FFINoltify(void** params, void* result) { StoreAs<void*>(result, NoltifyCode(params, LoadAs<void*>(params[0]))); }

void FFINoltifyMethod(void** params, void* result) {
  const auto method = LoadAs<TNoltBoundMethod>(params[0]);
  StoreAs(result, TNoltBoundMethod{NoltifyCode(params, method.Code), method.Data});
}

// --- Dynamic libraries.

std::string StringParam(void* slot) { return std::string(AnsiView(LoadManaged(slot))); }

void ScriptLoadLibrary(void** params, void* result) {
  void* handle = dlopen(StringParam(params[0]).c_str(), RTLD_NOW);
  StoreAs<int64_t>(result, reinterpret_cast<int64_t>(handle));
}

void ScriptGetProcAddress(void** params, void* result) {
  void* handle = reinterpret_cast<void*>(LoadAs<int64_t>(params[0]));
  StoreAs<void*>(result, handle == nullptr ? nullptr : dlsym(handle, StringParam(params[1]).c_str()));
}

void ScriptFreeLibrary(void** params, void* result) {
  void* handle = reinterpret_cast<void*>(LoadAs<int64_t>(params[0]));
  StoreAs<uint8_t>(result, handle != nullptr && dlclose(handle) == 0);
}

// --- External routines.

bool IsStringType(TNoltType* t) {
  return t != nullptr && (t->BaseType == ntShortString || t->BaseType == ntAnsiString ||
                          t->BaseType == ntWideString || t->BaseType == ntUnicodeString);
}

std::string ConstantText(TNoltGlobalVar* value) {
  if (value->VarType->BaseType == ntAnsiString) return std::string(AnsiView(LoadManaged(value->Ptr)));
  TNoltGlobalVar* ansi = value->VarType->Compiler->getBaseType(ntAnsiString)->NewGlobalVar();
  std::unique_ptr<TNoltGlobalVar> owned(ansi);
  ansi->VarType->EvalConst(op_Assign, ansi, value, 0);
  return std::string(AnsiView(LoadManaged(ansi->Ptr)));
}

// "[symbol@]library[ convention]": the symbol after the last "@" is the
// library; a convention follows the last space.
bool BindExternal(TNoltCompiler* c, TNoltGlobalVar* routine) {
  std::string spec;
  {
    std::unique_ptr<TNoltTree_ExprBase> expr(c->ParseExpression({tk_sym_SemiColon}, true, true));
    if (expr != nullptr) {
      if (!IsStringType(expr->GetResultType()) || !expr->isConstant())
        NoltExceptionFmt("%s expected", {"AnsiString"}, c->DocPos());
      spec = ConstantText(expr->Evaluate());
    }
  }
  auto* method = routine != nullptr ? NoltCast<TNoltType_Method>(routine->VarType) : nullptr;
  if (method == nullptr) return false;
  TFFIABI abi = FFI_UNIX64;
  size_t split = spec.find_last_of(" @");
  if (split != std::string::npos && spec[split] == ' ') {
    abi = StringToABI(spec.substr(split + 1));
    if (abi == FFI_UNKNOWN_ABI) NoltException("Invalid cast", c->DocPos());
    spec.erase(split);
    split = spec.find_last_of('@');
  }
  std::string symbol = routine->Name(), library = spec;
  if (split != std::string::npos) {
    symbol = spec.substr(0, split);
    library = spec.substr(split + 1);
  }
  // A library loaded for an external routine stays loaded.
  void* handle = dlopen(library.c_str(), RTLD_NOW);
  void* address = handle != nullptr ? dlsym(handle, symbol.c_str()) : nullptr;
  if (address == nullptr) return false;
  std::unique_ptr<TImportClosure> closure;
  try {
    closure = NoltImportWrapper(address, method, abi);
  } catch (const nlException&) {
    return false;
  }
  void* entry = closure->Func();
  AppendClosure(*static_cast<void**>(c->getGlobalVar("!ffi_noltify_closures")->Ptr), closure.release());
  std::memcpy(routine->Ptr, &entry, sizeof entry);
  return entry != nullptr;
}

std::string ABITypeText() {
  std::string members;
  for (int32_t abi = FFI_UNKNOWN_ABI + 1; abi < FFI_LAST_ABI; ++abi) {
    const std::string name = ABIToString(static_cast<TFFIABI>(abi));
    if (name.empty()) continue;
    members += (members.empty() ? "" : ",") + ("ffi_" + name) + "=" + std::to_string(abi);
  }
  return "(" + members + ")";
}

}  // namespace

void InitializeFFI(TNoltCompiler* compiler, uint32_t options) {
  if (compiler == nullptr) return;
  RequireLibFFI();
  TNoltCompiler& c = *compiler;
  auto has = [options](uint32_t flags) { return (options & flags) != 0; };
  if (has(ffiABI | ffiNoltify | ffiExternal)) c.setOptions(c.getOptions() | CompilerOptionBit(coForeignCallMode));
  if (has(ffiABI | ffiNatify | ffiNoltify)) {
    c.addGlobalType(ABITypeText(), "TFFI_ABI");
    c.addGlobalVar("TFFI_ABI", "TFFI_ABI(" + std::to_string(FFI_UNIX64) + ")", "FFI_DEFAULT_ABI")->setConstant(true);
    c.Builtins.Add<TNoltTree_InternalMethod_Native>("native");
  }
  TNoltType* listType = nullptr;
  if (has(ffiNatify | ffiNoltify | ffiExternal)) {
    TNoltType* disposer = c.addManagedType(new TNoltType_ClosureDisposer(&c));
    listType = c.addManagedType(new TNoltType_DynArray(disposer, &c));
    c.addGlobalFunc({nullptr}, {ppVar}, {nullptr}, reinterpret_cast<void*>(&DisposeClosure), "!closuredisposer");
    c.addGlobalVar(listType, "!ffi_natify_closures");
    c.addGlobalVar(listType, "!ffi_noltify_closures");
  }
  TNoltType* method = c.getGlobalType("TMethod");
  TNoltType* pointer = c.getBaseType(ntPointer);
  auto runtime = [&](const char* name, TNoltType* result, void (*routine)(void**, void*)) {
    c.addGlobalFunc({nullptr, listType, c.getBaseType(ntInt64)}, {ppConstRef, ppVar, ppNormal},
                    {nullptr, nullptr, nullptr}, result, reinterpret_cast<void*>(routine), name);
  };
  if (has(ffiNatify)) {
    runtime("!ffi_natify", pointer, &FFINatify);
    runtime("!ffi_natify_method", method, &FFINatifyMethod);
    c.Builtins.Add<TNoltTree_InternalMethod_Natify>("Natify");
  }
  if (has(ffiNoltify)) {
    runtime("!ffi_noltify", pointer, &FFINoltify);
    runtime("!ffi_noltify_method", method, &FFINoltifyMethod);
    c.Builtins.Add<TNoltTree_InternalMethod_Noltify>("Noltify");
  }
  if (has(ffiDynamicLibrary)) {
    c.addGlobalType("type Int64", "TLibHandle");
    c.addGlobalVar("String", "'so'", "SharedSuffix")->setConstant(true);
    c.addGlobalFunc("function LoadLibrary(const Name: string): TLibHandle;", reinterpret_cast<void*>(&ScriptLoadLibrary));
    c.addGlobalFunc("function GetProcAddress(Lib: TlibHandle; const ProcName: string): ConstPointer;",
                    reinterpret_cast<void*>(&ScriptGetProcAddress));
    c.addGlobalFunc("function FreeLibrary(Lib: TLibHandle): Boolean;", reinterpret_cast<void*>(&ScriptFreeLibrary));
  }
  if (has(ffiExternal)) c.OnHandleExternal = &BindExternal;
}
