// Routine types: plain routines, routines bound to an object, methods of a
// type, and overload sets with the choice of the best overload for a call.
#pragma once

#include <functional>

#include "engine/types/nlvartypes.h"

struct TNoltParameter {
  EParameterPassing ParType = ppNormal;
  TNoltType* VarType = nullptr;  // nil: untyped (passed by reference)
  TNoltVar* Default = nullptr;
  friend bool operator==(const TNoltParameter&, const TNoltParameter&) = default;
};

using TNoltParameterList = TNoltList<TNoltParameter>;

inline bool IsByReference(EParameterPassing p) { return p == ppConstRef || p == ppVar || p == ppOut; }

class TNoltType_Method : public TNoltType {
public:
  explicit TNoltType_Method(TNoltCompilerBase* compiler, TNoltParameterList* params = nullptr, TNoltType* res = nullptr,
                            const std::string& name = "", PDocPos docPos = nullptr);
  // One parameter per index; raises "Length of arrays (%s) don't match".
  TNoltType_Method(TNoltCompilerBase* compiler, const TNoltTypeArray& paramTypes,
                   const std::vector<EParameterPassing>& paramKinds, const std::vector<TNoltGlobalVar*>& defaults,
                   TNoltType* res = nullptr, const std::string& name = "", PDocPos docPos = nullptr);
  ~TNoltType_Method() override;

  TNoltParameterList* Params;
  bool FreeParams;
  int32_t ImplicitParams = 0;
  TNoltType* Res;
  EMethodDef MethodDef = mdUnspecified;

  int64_t Size() override { return 8; }
  std::string TypeText() override;
  TNoltType* Clone(bool deepCopy) override;
  bool SameType(TNoltType* other, bool ignoreClass) override;
  std::string ToStringSource(TNoltGlobalVar* toString) override;
  using TNoltType::ResultType;
  TNoltType* ResultType(EOperator op, TNoltType* right, EEvalFlags flags) override;
  TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) override;
  using TNoltType::Eval;
  TResVar Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, int32_t& offset,
               PDocPos pos) override;

  virtual int64_t ParamSize();
  bool ParamsNeedInit();
  virtual bool EqualParams(TNoltType_Method* other, bool skipImplicit, bool ignoreDefaults);
  void addParam(const TNoltParameter& param);
  int32_t ExplicitParamCount() const { return Params->Count() - ImplicitParams; }
  // Gives the variable a copy of this type with the routine kind's base type.
  void setImported(TNoltGlobalVar* var, bool imported);
  TNoltGlobalVar* NewRoutineVar(void* codePtr, const std::string& name = "", PDocPos docPos = nullptr);
  TNoltGlobalVar* NewRoutineVar(TCodePos codePos, const std::string& name = "", PDocPos docPos = nullptr);

protected:
  // Copies what every clone keeps; deepCopy copies the parameter list too.
  void CopyMethodInto(TNoltType_Method* clone, bool deepCopy);
  std::string MethodText();
  // An overload set on the right stands for the member matching this type.
  TNoltType* ReduceOverload(TNoltType* right);
};

class TNoltType_MethodOfObject : public TNoltType_Method {
public:
  explicit TNoltType_MethodOfObject(TNoltCompilerBase* compiler, TNoltParameterList* params = nullptr,
                                    TNoltType* res = nullptr, const std::string& name = "", PDocPos docPos = nullptr);
  TNoltType* TMethodType;

  int64_t Size() override { return 16; }
  std::string TypeText() override;
  TNoltType* Clone(bool deepCopy) override;
  bool SameType(TNoltType* other, bool ignoreClass) override;
  std::string ToStringSource(TNoltGlobalVar* toString) override;
  using TNoltType::ResultType;
  TNoltType* ResultType(EOperator op, TNoltType* right, EEvalFlags flags) override;
  // Comparisons follow the method rule; other operators work on the value
  // as the TMethod record (code, self).
  TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) override;
  using TNoltType::Eval;
  TResVar Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, int32_t& offset,
               PDocPos pos) override;
  int64_t ParamSize() override { return TNoltType_Method::ParamSize() + 8; }
  TNoltGlobalVar* NewRoutineVar(void* codePtr, void* selfPtr, const std::string& name = "", PDocPos docPos = nullptr);

protected:
  // A plain routine value as a value of this type: a forwarding routine of
  // the compiler's objectify set whose object part points at where the
  // routine is kept (a variable of the routine, or a temporary holding it).
  // Empty when the compiler writes no forwarding routine.
  TResVar Objectified(const TResVar& plain, int32_t& offset, PDocPos pos);
};

class TNoltType_MethodOfType : public TNoltType_MethodOfObject {
public:
  TNoltType_MethodOfType(TNoltCompilerBase* compiler, TNoltType* objectType, TNoltParameterList* params = nullptr,
                         TNoltType* res = nullptr, const std::string& name = "", PDocPos docPos = nullptr);
  TNoltType* ObjectType;
  EParameterPassing SelfParam = ppVar;

  std::string TypeText() override;
  TNoltType* Clone(bool deepCopy) override;
  bool SameType(TNoltType* other, bool ignoreClass) override;
  bool EqualParams(TNoltType_Method* other, bool skipImplicit, bool ignoreDefaults) override;
};

class TNoltType_OverloadedMethod : public TNoltType {
public:
  explicit TNoltType_OverloadedMethod(TNoltCompilerBase* compiler, const std::string& name = "",
                                      PDocPos docPos = nullptr);

  int32_t StaticKind = 0;  // 0 empty, 1 plain routines, 2 methods of objects
  std::function<TNoltGlobalVar*(TNoltType_OverloadedMethod* sender, TNoltType* objectType,
                                const TNoltTypeArray& params, TNoltType* result)>
      OnMissingOverload;
  bool ExactMatch = false;
  EMethodDef MethodDef = mdUnspecified;

  void addSubDeclaration(TNoltDeclaration* decl) override;
  std::string TypeText() override;
  TNoltType* Clone(bool deepCopy) override;
  using TNoltType::ResultType;
  TNoltType* ResultType(EOperator, TNoltType*, EEvalFlags) override { return nullptr; }
  TNoltType* ResultType(EOperator op, TNoltVar* right, EEvalFlags flags) override;
  bool IsFoldable(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right) override;
  TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) override;
  using TNoltType::Eval;
  TResVar Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, int32_t& offset,
               PDocPos pos) override;

  int32_t Count() const { return ManagedDecls()->getCount(); }
  TNoltGlobalVar* Member(int32_t index) const { return static_cast<TNoltGlobalVar*>(ManagedDecls()->getItem(index)); }
  TNoltType_Method* MemberType(int32_t index) const;

  virtual void addMethod(TNoltGlobalVar* method, bool doOverride = false);
  virtual TNoltGlobalVar* overrideMethod(TNoltGlobalVar* method);
  virtual int32_t getMethodIndex(TNoltType_Method* aType);
  // Overload resolution by argument types: the lowest weight wins; equal
  // lowest weights are ambiguous (-1).
  virtual int32_t getMethodIndex(const TNoltTypeArray& params, TNoltType* result = nullptr,
                                 TNoltType* objectType = nullptr, PDocPos pos = nullptr);
  TNoltGlobalVar* getMethod(TNoltType_Method* aType);
  TNoltGlobalVar* getMethod(const TNoltTypeArray& params, TNoltType* result = nullptr, TNoltType* objectType = nullptr);
  TNoltGlobalVar* NewSetVar(const std::string& name = "", PDocPos docPos = nullptr);

  // The weight of one member for the arguments; false when it does not fit.
  bool Weigh(TNoltType_Method* m, const TNoltTypeArray& params, TNoltType* result, int64_t& weight);

private:
  void CheckMethod(TNoltGlobalVar* method);
  TNoltGlobalVar* IndexedMember(TNoltGlobalVar* index);
};

// How far a value of type y is from fitting type x (x receives it); lower is
// closer.
int64_t ConversionDistance(TNoltType* x, TNoltType* y);

// A method of a type named through the type itself: the member's own
// routine variable, which is bound to no object.
bool IsUnboundMember(const TNoltVar* var);
bool IsMethodType(const TNoltType* aType);
bool IsProperty(const TNoltType* aType);
bool IsProperty(const TNoltType* aType, bool& hasParameters);
std::string MethodOwnerName(TNoltType* aType);
std::string MethodTypeToString(TNoltType* aType);

// Script overloads of operators ("!op_" + the operator's method name).
bool IsOverloadableOperator(EOperator op);
bool FindOperatorOverload(TNoltCompilerBase* compiler, EOperator op, TNoltType* leftType, TNoltType* rightType,
                          TNoltType*& resultType);
// Raises "Operator "%s" is required for type "%s"" for the first operator
// neither the type nor a script overload supports.
void RequireOperators(TNoltCompilerBase* compiler, std::initializer_list<EOperator> ops, TNoltType* aType,
                      TNoltType* rightType, const TDocPos& docPos);
void RequireOperators(TNoltCompilerBase* compiler, std::initializer_list<EOperator> ops, TNoltType* aType,
                      const TDocPos& docPos);
