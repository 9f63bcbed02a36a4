// Pointer types: typed (^T) or untyped, to variable or to constant data, and
// the type of nil.
#pragma once

#include "engine/types/nlvartypes.h"

class TNoltType_Pointer : public TNoltType {
public:
  explicit TNoltType_Pointer(TNoltCompilerBase* compiler, TNoltType* pType = nullptr, bool pConst = false,
                             const std::string& name = "", PDocPos docPos = nullptr)
      : TNoltType(ntPointer, compiler, name, docPos), PType(pType), PConst(pConst) {}

  TNoltType* PType;
  bool PConst;

  bool HasType() const { return PType != nullptr; }
  std::string TypeText() override;
  TNoltType* Clone(bool deepCopy) override;
  bool SameType(TNoltType* other, bool ignoreClass) override;
  using TNoltType::ResultType;
  TNoltType* ResultType(EOperator op, TNoltType* right, EEvalFlags flags) override;
};

// The type of nil: other types recognise it by its class.
class TNoltType_NilPointer : public TNoltType_Pointer {
public:
  using TNoltType_Pointer::TNoltType_Pointer;
  TNoltType* Clone(bool deepCopy) override;
};

// The type of a type name used as a value; the described type's members are
// its members.
class TNoltType_Type : public TNoltType {
public:
  explicit TNoltType_Type(TNoltType* aType, TNoltCompilerBase* compiler, const std::string& name = "",
                          PDocPos docPos = nullptr);
  TNoltType* TType;
  std::string TypeText() override { return TType ? TType->TypeText() : ""; }
  TNoltType* Clone(bool deepCopy) override;
  bool HasConstantMember(TNoltGlobalVar* left, const std::string& name) override;
  using TNoltType::ResultType;
  TNoltType* ResultType(EOperator, TNoltType*, EEvalFlags) override { return nullptr; }
};
