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

  // Raises "Duplicate declaration" for a name already used, and refuses a
  // field whose offset would not fit the 16-bit offset.
  virtual void addField(TNoltType* fieldType, const std::string& name, uint16_t alignment = 1);
  TNoltGlobalVar* NewRecordVar(const std::string& name = "", PDocPos docPos = nullptr) {
    return NewGlobalVar(nullptr, name, docPos);
  }
  // The field of that name (any letter case); offset 65535 and no type when absent.
  TRecordField Field(const std::string& name) const { return FieldMap->getItem(NoltUpperCase(name)); }

protected:
  // A view of one field of a record variable: the caller frees it.
  TNoltGlobalVar* FieldView(TNoltGlobalVar* record, const TRecordField& field);
};

// The natural alignment of a field type, given the requested alignment.
int64_t FieldAlignment(TNoltType* fieldType, int64_t alignment);
