// Dynamic arrays (reference-counted, zero-based) and static arrays (elements
// in place over an arbitrary index range). Both are pointers to their first
// element, so element access is pointer arithmetic.
#pragma once

#include "engine/types/nlvartypes_pointer.h"

// Calls a native routine, handing it the address of each argument the way
// imported routines take their parameters.
void EmitNativeProcCall(TNoltCompilerBase* compiler, TNoltGlobalVar* routine, std::initializer_list<TResVar> args,
                        int32_t& offset, PDocPos pos);

class TNoltType_DynArray : public TNoltType_Pointer {
public:
  TNoltType_DynArray(TNoltType* elementType, TNoltCompilerBase* compiler, const std::string& name = "",
                     PDocPos docPos = nullptr);

  TNoltType* ElementType() const { return PType; }

  std::string TypeText() override;
  TNoltType* Clone(bool deepCopy) override;
  std::string ToStringSource(TNoltGlobalVar* toString) override;
  std::string ValueToString(const void* value) override;
  TNoltGlobalVar* LowConstant() override { return LowConstantOf(nullptr); }
  TNoltGlobalVar* HighConstant() override { return HighConstantOf(nullptr); }
  // The bounds of the array whose variable is at value; nil when unknown.
  virtual TNoltGlobalVar* LowConstantOf(const void* value);
  virtual TNoltGlobalVar* HighConstantOf(const void* value);
  using TNoltType_Pointer::ResultType;
  TNoltType* ResultType(EOperator op, TNoltType* right, EEvalFlags flags) override;
  // The helper properties (Length, First, IsEmpty ...) are typed here.
  TNoltType* ResultType(EOperator op, TNoltVar* right, EEvalFlags flags) override;
  TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) override;
  using TNoltType::Eval;
  TResVar Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, int32_t& offset,
               PDocPos pos) override;
  using TNoltType::FinalizeValue;
  void FinalizeValue(TResVar value, int32_t& offset, bool useCompiler, PDocPos pos) override;

  // The compile-time length change of a value in compiler memory.
  virtual void VarSetLength(void*& ptr, int64_t newLength);
  void VarSetLength(TNoltGlobalVar* var, int64_t newLength);
  void CheckConstIndex(TNoltGlobalVar* arrayVar, TNoltVar* indexVar, EEvalFlags flags);
  void RangeCheck(TResVar& arrayRes, TResVar& indexRes, EEvalFlags flags, int32_t& offset, PDocPos pos);
  virtual void AddArrayHelpers();

protected:
  // Code that changes the length of a dynamic array at run time, element
  // by element so that managed elements are copied and released properly.
  // A new zero-filled array of count elements into target: a variable must
  // hold nil already, a temporary's old array is released first.
  void EmitAllocate(const TResVar& target, const TResVar& count, int32_t& offset, PDocPos pos);
  // target[start + k] := source[k] for k in 0 .. count - 1.
  void EmitCopyElements(const TResVar& target, const TResVar& start, const TResVar& source, const TResVar& count,
                        int32_t& offset, PDocPos pos);
  // A new array holding left's elements followed by right's (an array of
  // this type) or by right itself (an element).
  TResVar EmitConcat(TResVar& dest, const TResVar& left, const TResVar& right, bool rightIsArray, int32_t& offset,
                     PDocPos pos);
  // The last element, removed from the array.
  TResVar EmitPop(TResVar left, int32_t& offset, PDocPos pos);
  TResVar EmitLength(const TResVar& array, int32_t& offset, PDocPos pos);
  // Whether the block holds managed values, which the last holder's release
  // finalises by EmitFinalizeContent (value is writeable there).
  virtual bool ContentNeedsFinalization();
  virtual void EmitFinalizeContent(const TResVar& value, int32_t& offset, PDocPos pos);
  // The run-time check of a string or static-array index against bounds
  // that are either known (lo, hi) or read from the value at run time.
  void EmitBoundsCheck(TResVar& arrayRes, TResVar& indexRes, TNoltGlobalVar* lo, TNoltGlobalVar* hi,
                       int32_t& offset, PDocPos pos);
  // Low, High, Length, First, Last and IsEmpty compiled inline.
  TResVar HelperPropertyEval(int32_t helper, TResVar left, int32_t& offset, PDocPos pos);
  // The element at index of the array held directly in ptrRes, as a result
  // variable holding the element's address.
  TResVar IndexEval(TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, int32_t& offset, PDocPos pos);
  TNoltGlobalVar* IndexConst(TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags);
};

class TNoltType_StaticArray : public TNoltType_DynArray {
public:
  TNoltType_StaticArray(int64_t lo, int64_t hi, TNoltType* elementType, TNoltCompilerBase* compiler,
                        const std::string& name = "", PDocPos docPos = nullptr);
  int64_t Lo, Hi;

  int64_t Count() const { return Hi - Lo + 1; }
  int64_t PaddingSize() override;
  int64_t Size() override;
  std::string TypeText() override;
  TNoltType* Clone(bool deepCopy) override;
  std::string ValueToString(const void* value) override;
  TNoltGlobalVar* LowConstantOf(const void* value) override;
  TNoltGlobalVar* HighConstantOf(const void* value) override;
  using TNoltType_Pointer::ResultType;
  TNoltType* ResultType(EOperator op, TNoltType* right, EEvalFlags flags) override;
  TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) override;
  using TNoltType::Eval;
  TResVar Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, int32_t& offset,
               PDocPos pos) override;
  using TNoltType::FinalizeValue;
  void FinalizeValue(TResVar value, int32_t& offset, bool useCompiler, PDocPos pos) override;
  void AddArrayHelpers() override;

private:
  // The dynamic-array view through which an element address is indexed.
  TNoltType_DynArray* ViewType = nullptr;
  // Element k (counted from 0) of a value described by res, as a result of
  // the element type; a global value gets a managed view.
  TResVar ElementAt(const TResVar& res, int64_t k, TNoltType* elementType);
};
