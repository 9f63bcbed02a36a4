// Native interop for scripts: which script type becomes which libffi
// descriptor, the call interfaces and wrappers built from script method
// types, the set-up that adds the interop declarations to a compiler, the
// binder of external routines, native method types and the built-ins
// native, Natify and Noltify.
#pragma once

#include <memory>
#include <string>

#include "engine/compiler/nltree_builtin.h"
#include "engine/foundation/nlffiwrappers.h"
#include "engine/types/nlvartypes_method.h"

class TNoltCompiler;

// --- Mapping script types (nlffi_mapping.cpp).
//
// Values travel as the script layout holds them. Strings and dynamic arrays
// are pointers to their first element; an empty one is nil, so a C routine
// gets NULL for ''. Currency is its scaled 64-bit integer. Records become
// structures of their fields' descriptors (with byte fillers where the
// script layout has gaps), so libffi places them in registers the way a C
// compiler does.

// A new manager the caller owns; void for types without a size.
TFFITypeManager* FFITypeOfScriptType(TNoltType* t);
bool ParamTravelsAsPointer(const TNoltParameter& param, TFFIABI abi);
TFFITypeManager* FFITypeOfParam(const TNoltParameter& param, TFFIABI abi);
bool ResultTravelsAsPointer(TNoltType* t, TFFIABI abi);
TFFITypeManager* FFITypeOfResult(TNoltType* t);
TNoltOperatorRoutine ResultConverterOf(TNoltType* t);
// New and unprepared, owned by the caller; nil for a nil method type.
TFFICifManager* CifOfMethodType(TNoltType_Method* method, TFFIABI abi);
// The method type a header such as "function f(a: Int32): Int32" declares.
TNoltType_Method* MethodTypeOfHeader(TNoltCompiler* compiler, const std::string& header);
TFFICifManager* CifOfHeader(TNoltCompiler* compiler, const std::string& header, TFFIABI abi);

std::unique_ptr<TImportClosure> NoltImportWrapper(void* nativeFunc, TNoltType_Method* method, TFFIABI abi);
std::unique_ptr<TImportClosure> NoltImportWrapper(void* nativeFunc, TNoltCompiler* compiler,
                                                  const std::string& header, TFFIABI abi);
// One entry per argument the script method receives: Self, the
// parameters, the result.
std::vector<TExportClosureParamInfo> ExportParamInfo(TNoltType_Method* method);
// Nil for a nil method type.
std::unique_ptr<TExportClosure> NoltExportWrapper(TNoltCodeEmitterBase* code, PCodePos codePos,
                                                  TNoltType_Method* method, TFFIABI abi);

// --- Set-up and external routines (nlffi.cpp).

enum EFFIOption : uint32_t {
  ffiABI = 1,
  ffiNatify = 2,
  ffiNoltify = 4,
  ffiDynamicLibrary = 8,
  ffiExternal = 16,
};
constexpr uint32_t ffiAll = 31;

// Adds the declarations of the chosen features; nothing for a nil compiler.
void InitializeFFI(TNoltCompiler* compiler, uint32_t options);

// Values of this type own a closure object, freed when the value is
// finalised. No operator applies to them.
class TNoltType_ClosureDisposer : public TNoltType {
public:
  explicit TNoltType_ClosureDisposer(TNoltCompilerBase* compiler);
  bool NeedInitialization() override { return true; }
  bool NeedFinalization() override { return true; }
  std::string TypeText() override { return "!ClosureDisposer"; }
  using TNoltType::ResultType;
  TNoltType* ResultType(EOperator, TNoltType*, EEvalFlags) override { return nullptr; }
  TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) override;
  using TNoltType::Eval;
  TResVar Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, int32_t& offset,
               PDocPos pos) override;
  using TNoltType::FinalizeValue;
  void FinalizeValue(TResVar value, int32_t& offset, bool useCompiler, PDocPos pos) override;
};

// Appends a closure to a closure list (the storage of a dynamic array of
// closure disposers); safe from several threads at once.
void AppendClosure(void*& list, TNoltBaseClass* closure);

// --- Native method types and the built-ins (nlffi_native.cpp).

// The type of native entry addresses with the signature of Base.
class TNoltType_NativeMethod : public TNoltType {
public:
  TNoltType_NativeMethod(TNoltType_Method* base, TFFIABI abi, TNoltCompilerBase* compiler,
                         const std::string& name = "", PDocPos docPos = nullptr);
  TNoltType_Method* Base;
  TFFIABI ABI;
  bool Objectify = false;

  int64_t Size() override { return Base->Size(); }
  std::string TypeText() override;
  TNoltType* Clone(bool deepCopy) override;
  // The conventions are not compared.
  bool SameType(TNoltType* other, bool ignoreClass) override;
  std::string ToStringSource(TNoltGlobalVar* toString) override;
  using TNoltType::ResultType;
  TNoltType* ResultType(EOperator op, TNoltType* right, EEvalFlags flags) override;
  TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) override;
  using TNoltType::Eval;
  TResVar Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, int32_t& offset,
               PDocPos pos) override;
};

// native(M[, ABI]): the native method type of M.
class TNoltTree_InternalMethod_Native : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_Native(TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltType* ABIType;
  bool isConstant() override;
  TNoltType* GetResultType() override;
  TNoltGlobalVar* Evaluate() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

protected:
  TNoltType_NativeMethod* NativeType();
  // Raises the convention errors of a native type whose ABI is invalid.
  void CheckABI(TNoltType_NativeMethod* t);
  void CheckArgumentCount();
};

// Natify(P[, ABI]): a native entry address that runs the script routine P.
class TNoltTree_InternalMethod_Natify : public TNoltTree_InternalMethod_Native {
public:
  TNoltTree_InternalMethod_Natify(TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltGlobalVar* Closures;
  TNoltGlobalVar* Evaluate() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// Noltify(N): the routine scripts call for a native entry address N.
class TNoltTree_InternalMethod_Noltify : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_Noltify(TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltGlobalVar* Closures;
  TNoltType* GetResultType() override;
  TNoltGlobalVar* Evaluate() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};
