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
  std::string ValueToString(const void* value) override;
  std::string ToStringSource(TNoltGlobalVar* toString) override;
  using TNoltType::NewGlobalVarFromString;
  // "nil" in any letter case, else an integer address.
  TNoltGlobalVar* NewGlobalVarFromString(const std::u16string& str, const std::string& name = "",
                                         PDocPos docPos = nullptr) override;
  using TNoltType::NewGlobalVar;
  // asValue: own storage holding value; else storage at value (none for nil).
  TNoltGlobalVar* NewGlobalVar(void* value, const std::string& name, PDocPos docPos, bool asValue);
  using TNoltType::ResultType;
  TNoltType* ResultType(EOperator op, TNoltType* right, EEvalFlags flags) override;
  TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) override;
  using TNoltType::Eval;
  TResVar Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, int32_t& offset,
               PDocPos pos) override;

protected:
  template <class T>
  T* ClonePointer(bool deepCopy);
  // The element size pointer arithmetic steps by: the target's, 1 untyped.
  int64_t ElementSize() const { return PType != nullptr ? PType->Size() : 1; }
};

// A pointer type that accepts only itself and nil.
class TNoltType_StrictPointer : public TNoltType_Pointer {
public:
  using TNoltType_Pointer::TNoltType_Pointer;
  std::string TypeText() override { return "strict Pointer(" + Name() + ")"; }
  TNoltType* Clone(bool deepCopy) override;
  using TNoltType::ResultType;
  TNoltType* ResultType(EOperator op, TNoltType* right, EEvalFlags flags) override;
};

// Label values: code positions; only comparisons apply.
class TNoltType_Label : public TNoltType_Pointer {
public:
  explicit TNoltType_Label(TNoltCompilerBase* compiler, const std::string& name = "", PDocPos docPos = nullptr)
      : TNoltType_Pointer(compiler, nullptr, true, name, docPos) {}
  TNoltType* Clone(bool deepCopy) override;
  using TNoltType::ResultType;
  TNoltType* ResultType(EOperator op, TNoltType* right, EEvalFlags flags) override;
  TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) override;
  using TNoltType::Eval;
  TResVar Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, int32_t& offset,
               PDocPos pos) override;
};

// The type of nil: other types recognise it by its class.
class TNoltType_NilPointer : public TNoltType_Pointer {
public:
  using TNoltType_Pointer::TNoltType_Pointer;
  TNoltType* Clone(bool deepCopy) override;
};

class TNoltType_Enum;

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

// The type value of an enumeration: TEnum.Member names a member.
class TNoltType_TypeEnum : public TNoltType_Type {
public:
  using TNoltType_Type::TNoltType_Type;
  TNoltType* Clone(bool deepCopy) override;
  bool MayHaveMembers() override;
  using TNoltType::HasMember;
  bool HasMember(const std::string& name) override;
  bool HasConstantMember(TNoltGlobalVar* left, const std::string& name) override;
  using TNoltType_Type::ResultType;
  TNoltType* ResultType(EOperator op, TNoltVar* right, EEvalFlags flags) override;
  TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) override;

private:
  TNoltType_Enum* Enum() const;
  bool NamesMember(TNoltVar* right);
};
