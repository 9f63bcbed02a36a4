// The call node: the expression that yields the routine, the arguments, and
// once chosen the expression of the overload that fits the arguments. Its
// code places the arguments the way each kind of callee takes them: script
// routines take value arguments on the value stack and the result's address
// last, native routines take every argument as an address.
#pragma once

#include <vector>

#include "engine/compiler/nltree.h"

#include "engine/types/nlvartypes_method.h"

class TNoltType_Method;
class TNoltType_OverloadedMethod;

class TNoltTree_Invoke : public TNoltTree_DestExprBase {
public:
  TNoltTree_Invoke(TNoltTree_ExprBase* methodExpr, TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltTree_Invoke(TNoltTree_ExprBase* methodExpr, const TNoltTree_Base* source);
  // The compiler's global of that name (nil when it is no variable).
  TNoltTree_Invoke(const std::string& name, TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltTree_Invoke(const std::string& name, const TNoltTree_Base* source);
  TNoltTree_Invoke(TNoltGlobalVar* method, const TNoltTree_Base* source);
  ~TNoltTree_Invoke() override;

  TNoltTree_ExprBase* MethodExpr = nullptr;
  TNoltTree_ExprBase* ResolvedIdent = nullptr;
  TNoltExprList Arguments{nullptr, dpAccept, false};
  // When set, a function delivers its result here.
  TResVar ResultVar;

  virtual void setMethodExpr(TNoltTree_ExprBase* node);
  virtual void setResolvedIdent(TNoltTree_ExprBase* node);
  // The chosen overload for an expected result type: nil when none fits
  // and expected was given, the method expression itself when not given.
  virtual TNoltTree_ExprBase* ResolvedExpr(TNoltType* expected);
  virtual TNoltTree_ExprBase* ResolvedExpr() { return ResolvedExpr(nullptr); }
  virtual TNoltTypeArray ArgumentTypes();
  virtual std::string ArgumentTypesText();
  virtual int32_t addArgument(TNoltTree_ExprBase* node);
  // The routine's own type when this call stands for a routine named alone
  // that may be passed as a value instead; nil otherwise.
  virtual TNoltType* RoutineNamedAlone() { return nullptr; }
  // Whether the call changes its object for good (a property write): a
  // copy of a read-only object would lose the change.
  virtual bool ChangesObject() { return false; }

  void DeleteChild(TNoltTree_Base* node) override;
  TNoltTree_Base* setExpectedType(TNoltType* t) override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
  void ClearCache() override;
  bool isConstant() override { return false; }
  TNoltType* GetResultType() override;

protected:
  void ChooseOverload(TNoltType_OverloadedMethod* set, TNoltType* expected);
  // The first overload, in declaration order, whose parameters take the
  // bracketed arguments; -1 for none.
  int32_t OpenArrayOverload(TNoltType_OverloadedMethod* set, TNoltType* expected, bool strict);
  // The overload that takes the routines named alone among the arguments
  // as routine values; -1 for none.
  int32_t RoutineValueOverload(TNoltType_OverloadedMethod* set, TNoltType* expected, TNoltType* objectType);
  // Raises unless the compiled method value can be called.
  void CheckInvokable(TNoltType* methodType);
  // Arguments go on the value stack in parameter order (values by value,
  // the others and the result by address), where the callee's frame starts.
  TResVar CompileScriptCall(TNoltType_Method* method, const TResVar& methodValue, std::vector<TResVar>& values,
                            int32_t implicitCount, int32_t& offset);
  // The call for a routine of a known kind (script or native).
  TResVar CompileCallOfKind(TNoltType_Method* method, const TResVar& methodValue, std::vector<TResVar>& values,
                            int32_t implicitCount, ENoltBaseType kind, int32_t& offset);
  // A routine value of either kind: both calls behind a run-time test.
  TResVar CompileDispatch(TNoltType_Method* method, const TResVar& methodValue, std::vector<TResVar>& values,
                          int32_t implicitCount, int32_t& offset);
  // The self pointer of a method of an object goes first; a read-only
  // object passed to a var self is copied, and the copy is returned.
  TResVar PushSelf(TNoltType_Method* method, const TResVar& methodValue, int32_t& offset);
  TResVar CompileNativeCall(TNoltType_Method* method, const TResVar& methodValue, std::vector<TResVar>& values,
                            int32_t implicitCount, int32_t& offset);
  // The value a parameter's default stands for where the call is: a
  // constant, or a variable of the caller (through the parameter standing
  // for it inside a nested routine).
  TResVar ImplicitArgument(const TNoltParameter& param, const TDocPos& pos);
  // The argument node of parameter i (nil when omitted).
  TNoltTree_ExprBase* ArgumentOf(int32_t i, int32_t implicitCount);
  // The value converted into a temporary (or the value stack) of the
  // parameter's type; "Expected variable of type ..." when it cannot be.
  TResVar ConvertArgument(const TNoltParameter& param, TResVar value, bool toStack, TNoltTree_Base* at,
                          int32_t& offset);
  void PushAddress(const TResVar& value, int32_t& offset, const TDocPos& pos);
  // A wrapping integer operation passed to a 32-bit integer value parameter
  // is computed straight into the argument's stack slot; true when it was.
  // Otherwise value is the result in a temporary, as CompileToTemporary
  // gives it, or untouched when arg is no such operation.
  bool CompileIntoArgument(const TNoltParameter& param, TNoltTree_ExprBase* arg, int32_t& offset, TResVar& value);
};
