// The program's own additions to the compiler, registered before the import
// units: the built-ins SleepUntil and RTTIFields, the record types RTTIFields
// fills, and the generic containers TMap, TStringMap, THeap and TArrayBuffer.
#pragma once

#include "engine/compiler/nltree_builtin.h"
#include "engine/compiler/nltree_operator.h"

class TTavikScript;

void RegisterScriptInternalMethods(TTavikScript& script);

// ImageFromString(Text): the image of a constant "IMG:" string, decoded
// once while the script compiles and kept as a TImage constant that the
// script never frees (the leak report frees it silently after the run).
class TNoltTree_InternalMethod_ImageFromString : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_ImageFromString(TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltType* GetResultType() override;
  bool isConstant() override { return true; }
  TNoltGlobalVar* Evaluate() override;
  // Reached only when folding failed: raises the folding's error.
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t&) override { return TResVar::New(Evaluate()); }
};

// SleepUntil(Condition, Interval, Timeout): compiled in place as
//   Result := False; Deadline := Time() + Timeout;
//   while Time() < Deadline do
//     if Condition = True then begin Result := True; Break; end
//     else Sleep(Interval);
// so the condition is evaluated again on every pass.
class TNoltTree_InternalMethod_SleepUntil : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// The condition test of SleepUntil: its left operand is the call's own
// Condition argument, which stays owned by the call.
class TNoltTree_SleepUntil_Operator : public TNoltTree_Operator {
public:
  using TNoltTree_Operator::TNoltTree_Operator;
  ~TNoltTree_SleepUntil_Operator() override { Left = nullptr; }
  void setLeft(TNoltTree_Base* node) override { Left = node; }
};

// RTTIFields(RecordTypeOrVar): one TRTTIField per field, then per constant,
// of a record type or record value; a type gives its default values.
class TNoltTree_InternalMethod_RTTIFields : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override;
  bool isConstant() override { return false; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};
