// Object types: a reference to a heap block (the dynamic-array layout) whose
// bytes are the fields, packed in declaration order without padding.
#pragma once

#include "engine/types/nlvartypes_array.h"

struct TObjectField {
  uint16_t Offset = 65535;
  TNoltType* FieldType = nullptr;
  friend bool operator==(const TObjectField&, const TObjectField&) = default;
};

using TObjectFieldMap = TNoltStringMap<TObjectField>;

class TNoltType_Object : public TNoltType_DynArray {
public:
  explicit TNoltType_Object(TNoltCompilerBase* compiler, TObjectFieldMap* fieldMap = nullptr,
                            const std::string& name = "", PDocPos docPos = nullptr);
  ~TNoltType_Object() override;

  TObjectFieldMap* FieldMap;
  int32_t DataSize = 0;
  bool FreeFieldMap;

  std::string TypeText() override;
  TNoltType* Clone(bool deepCopy) override;
  void ClearCache() override { TextCache.clear(); }
  std::string ToStringSource(TNoltGlobalVar* toString) override;
  using TNoltType::HasMember;
  bool HasMember(const std::string& name) override;
  bool HasConstantMember(TNoltGlobalVar* left, const std::string& name) override;
  using TNoltType_DynArray::ResultType;
  TNoltType* ResultType(EOperator op, TNoltVar* right, EEvalFlags flags) override;
  TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) override;
  using TNoltType::Eval;
  TResVar Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, int32_t& offset,
               PDocPos pos) override;
  void AddArrayHelpers() override {}
  // The last holder's release runs the type's Destroy first when a host
  // declared it natively (a script object's instance is freed with it).
  using TNoltType_DynArray::FinalizeValue;
  void FinalizeValue(TResVar value, int32_t& offset, bool useCompiler, PDocPos pos) override;
  // Emptied by its last holder, the block's managed fields are released.
  using TNoltType_DynArray::VarSetLength;
  void VarSetLength(void*& ptr, int64_t newLength) override;

  // Refuses a field that would start past the 16-bit offset range.
  void addField(TNoltType* fieldType, const std::string& name);
  void addConstant(TNoltType* constType, TNoltGlobalVar* value, const std::string& name);
  TObjectField Field(const std::string& name) const { return FieldMap->getItem(NoltUpperCase(name)); }

protected:
  // The object's block is raw bytes: its managed fields are finalised one
  // by one when the last holder lets go.
  bool ContentNeedsFinalization() override;
  void EmitFinalizeContent(const TResVar& value, int32_t& offset, PDocPos pos) override;
};

// Whether values of the type hold a reference-counted object somewhere.
bool TypeHoldsObject(TNoltType* aType);
