// The four string types: AnsiString (managed 8-bit text), WideString and
// UnicodeString (one managed UTF-16 representation), built on the dynamic
// array; ShortString (a length byte and up to its capacity of characters),
// built on the static array. Indices count from 1.
#pragma once

#include "engine/types/nlvartypes_array.h"

class TNoltType_String : public TNoltType_DynArray {
public:
  // kind: ntAnsiString, ntWideString or ntUnicodeString.
  TNoltType_String(ENoltBaseType kind, TNoltCompilerBase* compiler, const std::string& name = "",
                   PDocPos docPos = nullptr);

  std::string TypeText() override { return TNoltType::TypeText(); }
  TNoltType* Clone(bool deepCopy) override;
  std::string ValueToString(const void* value) override;
  TNoltGlobalVar* LowConstantOf(const void* value) override;
  TNoltGlobalVar* HighConstantOf(const void* value) override;
  using TNoltType::NewGlobalVarFromString;
  TNoltGlobalVar* NewGlobalVarFromString(const std::u16string& str, const std::string& name = "",
                                         PDocPos docPos = nullptr) override;
  TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) override;
  using TNoltType::Eval;
  TResVar Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, int32_t& offset,
               PDocPos pos) override;
  void AddArrayHelpers() override {}
  void VarSetLength(void*& ptr, int64_t newLength) override;
  using TNoltType_DynArray::VarSetLength;
  // Makes the value the only holder of its characters before one is written.
  void VarUnique(void*& ptr);
  // The same in code: the shared characters are copied before a write.
  void EmitUnique(int32_t& offset, PDocPos pos, const TResVar& strRes);
};

using TNoltType_AnsiString = TNoltType_String;
using TNoltType_WideString = TNoltType_String;
using TNoltType_UnicodeString = TNoltType_String;

class TNoltType_ShortString : public TNoltType_StaticArray {
public:
  explicit TNoltType_ShortString(TNoltCompilerBase* compiler, uint8_t capacity = 255, const std::string& name = "",
                                 PDocPos docPos = nullptr);

  uint8_t Capacity() const { return static_cast<uint8_t>(Hi); }
  std::string TypeText() override;
  TNoltType* Clone(bool deepCopy) override;
  std::string ValueToString(const void* value) override;
  TNoltGlobalVar* LowConstantOf(const void* value) override;
  TNoltGlobalVar* HighConstantOf(const void* value) override;
  using TNoltType::NewGlobalVarFromString;
  // The text cut to the capacity.
  TNoltGlobalVar* NewGlobalVarFromString(const std::u16string& str, const std::string& name = "",
                                         PDocPos docPos = nullptr) override;
  TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) override;
  using TNoltType::Eval;
  TResVar Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, int32_t& offset,
               PDocPos pos) override;
  void VarSetLength(void*& ptr, int64_t newLength) override;
  using TNoltType_DynArray::VarSetLength;
};
