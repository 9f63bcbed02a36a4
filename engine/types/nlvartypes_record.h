// Record types: named fields at fixed offsets inside one block, laid out by
// the alignment rule, with typed constants as members.
#pragma once

#include <cstdint>

#include "engine/types/nlvartypes.h"

struct TRecordField {
  uint16_t Offset = 65535;
  TNoltType* FieldType = nullptr;
  friend bool operator==(const TRecordField&, const TRecordField&) = default;
};

using TRecordFieldMap = TNoltStringMap<TRecordField>;

class TNoltType_Record : public TNoltType {
public:
  explicit TNoltType_Record(TNoltCompilerBase* compiler, TRecordFieldMap* fieldMap = nullptr,
                            const std::string& name = "", PDocPos docPos = nullptr);
  ~TNoltType_Record() override;

  uint16_t Alignment = 1;
  TRecordFieldMap* FieldMap;
  bool FreeFieldMap;

  int64_t PaddingSize() override;
  int64_t Size() override;
  std::string TypeText() override;
  TNoltType* Clone(bool deepCopy) override;
  void ClearCache() override { TextCache.clear(); }
  std::string ValueToString(const void* value) override;
  using TNoltType::HasMember;
  bool HasMember(const std::string& name) override;
  TNoltType* ResultType(EOperator op, TNoltType* right, EEvalFlags flags) override;
  TNoltType* ResultType(EOperator op, TNoltVar* right, EEvalFlags flags) override;
  TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) override;
  using TNoltType::Eval;
  TResVar Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, int32_t& offset,
               PDocPos pos) override;
  using TNoltType::FinalizeValue;
  void FinalizeValue(TResVar value, int32_t& offset, bool useCompiler, PDocPos pos) override;
  std::string ToStringSource(TNoltGlobalVar* toString) override;

  // Raises "Duplicate declaration" for a name already used, and refuses a
  // field whose offset would not fit the 16-bit offset.
  virtual void addField(TNoltType* fieldType, const std::string& name, uint16_t alignment = 1);
  // A typed constant member, folded from value when one is given.
  void addConstant(TNoltType* constType, TNoltGlobalVar* value, const std::string& name);
  TNoltGlobalVar* NewRecordVar(const std::string& name = "", PDocPos docPos = nullptr) {
    return NewGlobalVar(nullptr, name, docPos);
  }
  // The field of that name (any letter case); offset 65535 and no type when absent.
  TRecordField Field(const std::string& name) const { return FieldMap->getItem(NoltUpperCase(name)); }

protected:
  // Field i of a value described by res, typed as the field.
  TResVar FieldEval(const TResVar& res, const TRecordField& field);
  TResVar FieldByName(TResVar left, const std::string& name, EEvalFlags flags, int32_t& offset, PDocPos pos);
  // The whole value as one unsigned integer of the record's size, or nil.
  TNoltType* WordType();
  // Pushes the addresses of a, b and the size, then calls the native routine.
  void EmitMemoryCall(TNoltGlobalVar* routine, const TResVar& a, const TResVar& b, const TResVar* result,
                      int32_t& offset, PDocPos pos);
  // A view of one field of a record variable: the caller frees it.
  TNoltGlobalVar* FieldView(TNoltGlobalVar* record, const TRecordField& field);
};

// The natural alignment of a field type, given the requested alignment.
int64_t FieldAlignment(TNoltType* fieldType, int64_t alignment);

// All fields at offset 0; no field may hold managed data.
class TNoltType_Union : public TNoltType_Record {
public:
  explicit TNoltType_Union(TNoltCompilerBase* compiler, TRecordFieldMap* fieldMap = nullptr,
                           const std::string& name = "", PDocPos docPos = nullptr);
  std::string TypeText() override;
  TNoltType* Clone(bool deepCopy) override;
  // Raises "Invalid union type" for a managed or missing field type.
  void addField(TNoltType* fieldType, const std::string& name, uint16_t alignment = 1) override;
};
